#pragma once

// Text drawn over the scenery: the scenic heading (white with a soft shadow,
// or plain ink under the plain-surface rule or on a heading plate), the page
// heading built on it, the heading plate, and the small section caption. All
// show their text verbatim, never as rich text.

#include <QColor>
#include <QLabel>
#include <QWidget>

#include <optional>

class QHBoxLayout;

namespace tirak {

class ScenicHeading : public QWidget {
    Q_OBJECT
public:
    // `persian` none: the script follows the widget's locale.
    ScenicHeading(QString text, qreal pixelSize, int weight, std::optional<bool> persian = std::nullopt,
                  QWidget* parent = nullptr);

    QString text() const { return text_; }
    void setText(const QString& text);
    // Stands on a `HeadingPlate`: drawn in ink, without the shadow.
    void setOnPlate(bool onPlate);
    // The colour its words are drawn in now.
    QColor ink() const;
    QFont headingFont() const;
    QSize sizeHint() const override;
    QSize minimumSizeHint() const override;

protected:
    void paintEvent(QPaintEvent* event) override;
    void changeEvent(QEvent* event) override;

private:
    QString text_;
    qreal pixelSize_;
    int weight_;
    std::optional<bool> persian_;
    bool onPlate_ = false;
};

// A small plate of the price cards' paper behind a heading's row over the
// scenery: white words keep 4.5:1 over a dark dome but not over a pale sky,
// ink on the plate keeps it over both. Under the plain-surface rule the page
// is plain paper and the plate is not drawn.
class HeadingPlate : public QWidget {
    Q_OBJECT
public:
    explicit HeadingPlate(QWidget* parent = nullptr);

    QHBoxLayout* row() const { return row_; }

protected:
    void paintEvent(QPaintEvent* event) override;

private:
    QHBoxLayout* row_;
};

// The title line at the top of a main-window page: 28 px semibold.
class PageHeading : public ScenicHeading {
    Q_OBJECT
public:
    explicit PageHeading(QString title, QWidget* parent = nullptr);
};

// A small caption over a group: 11 px semibold in the secondary text colour.
class SectionCaption : public QLabel {
    Q_OBJECT
public:
    explicit SectionCaption(const QString& text, QWidget* parent = nullptr);

protected:
    void changeEvent(QEvent* event) override;

private:
    void restyle();
};

} // namespace tirak
