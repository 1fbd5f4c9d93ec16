#pragma once

// Three labelled fields for a typed date: year, month and day, in the
// window's reading order. The texts belong to the owner: the fields show and
// edit them and never filter or reformat what is typed. Digits are typed and
// read left to right in both languages.

#include <QWidget>

class QLabel;
class QLineEdit;

namespace tirak {

class DateFields : public QWidget {
    Q_OBJECT
public:
    // `prominent`: the converter's large fields; else the task editor's regular ones.
    explicit DateFields(bool prominent, QWidget* parent = nullptr);

    void setPersian(bool persian);
    // Replaces the three texts without reporting them as edits.
    void setTexts(const QString& year, const QString& month, const QString& day);

    QString year() const;
    QString month() const;
    QString day() const;
    QLineEdit* yearField() const { return fields_[0]; }
    QLineEdit* monthField() const { return fields_[1]; }
    QLineEdit* dayField() const { return fields_[2]; }

Q_SIGNALS:
    // The user changed one of the texts.
    void edited();

private:
    bool prominent_;
    QLabel* labels_[3];
    QLineEdit* fields_[3];
};

} // namespace tirak
