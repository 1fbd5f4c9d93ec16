#pragma once

// The buttons of the calendars' title rows: the month title that opens the
// month jump, and the month arrows. Both are chrome-less and painted; on the
// calendar page they take the scenic heading look (white with a soft shadow
// over the scenery, plain ink under the plain-surface rule).

#include "TirakApp/calendar/CalendarSymbols.h"

#include <QAbstractButton>

namespace tirak {

class MonthTitleButton : public QAbstractButton {
    Q_OBJECT
public:
    struct Look {
        qreal nameSize = 20;
        int nameWeight = 600;
        qreal yearSize = 20;      // the year's own size; equal to nameSize: one text
        int yearWeight = 600;
        qreal yearOpacity = 1;
        qreal chevronSize = 9;
        bool chevronMuted = true; // else the text colour at 0.85
        int spacing = 5;
        qreal minimumScale = 0.75;
        bool scenic = false;
    };

    explicit MonthTitleButton(const Look& look, QWidget* parent = nullptr);
    void setTitle(const QString& monthName, const QString& year, bool persian);

    QSize sizeHint() const override;
    QSize minimumSizeHint() const override;

protected:
    void paintEvent(QPaintEvent* event) override;

private:
    QFont nameFont(qreal scale) const;
    QFont yearFont(qreal scale) const;
    qreal naturalWidth(qreal scale) const;

    Look look_;
    QString name_;
    QString year_;
    bool persian_ = false;
};

class MonthArrowButton : public QAbstractButton {
    Q_OBJECT
public:
    // `backward`: the previous month; the chevron mirrors under right to left.
    MonthArrowButton(bool backward, QSize frame, qreal symbolSize, bool scenic, QWidget* parent = nullptr);
    QSize sizeHint() const override { return frame_; }

protected:
    void paintEvent(QPaintEvent* event) override;

private:
    bool backward_;
    QSize frame_;
    qreal symbolSize_;
    bool scenic_;
};

} // namespace tirak
