/*
 * Draws one task as a card, a row of stage button, title with due day, and actions button, and
 * passes clicks on to the callbacks in TaskTileActions. titleLayoutHeight is the core: given a
 * painter it draws the title, and without one it only measures. The title button uses it for both,
 * and heightFor uses it to tell a card's height without building any widget. The measured and the
 * drawn height agree only while all of them go through it and through tileMetrics.
 */
#include "TirakApp/board/TaskTile.h"

#include "TirakApp/board/BoardSurface.h"
#include "TirakApp/style/Digits.h"
#include "TirakApp/style/SurfaceLook.h"
#include "TirakCore/views/common/ShrinkingLabel.h"
#include "TirakCore/views/kit/ArtworkPainters.h"
#include "TirakCore/views/kit/TirakColors.h"
#include "TirakCore/views/kit/TirakFonts.h"

#include <QAbstractButton>
#include <QContextMenuEvent>
#include <QHBoxLayout>
#include <QMenu>
#include <QPainter>
#include <QTextLayout>
#include <QToolButton>

#include <algorithm>
#include <array>
#include <utility>

namespace tirak {

QString taskStageAction(TaskColumn column, bool fa)
{
    switch (column) {
    case TaskColumn::todo: return fa ? QStringLiteral("شروع کار") : QStringLiteral("Start task");
    case TaskColumn::inProgress: return fa ? QStringLiteral("انجام شد") : QStringLiteral("Mark complete");
    case TaskColumn::done: return fa ? QStringLiteral("بازگرداندن کار") : QStringLiteral("Reopen task");
    }
    return {};
}

QString taskDueLabel(const CivilDay& day, bool fa)
{
    return digits(day.day(), fa) + QLatin1Char(' ') + QString::fromStdString(day.monthName(fa));
}

// Adds the year, which the card itself leaves out; the accessible text is built on this one and so
// carries it too.
QString taskDueTooltip(const CivilDay& day, bool fa)
{
    return taskDueLabel(day, fa) + QLatin1Char(' ') + digits(day.year(), fa);
}

QString taskDueAccessibleText(const CivilDay& day, bool fa)
{
    return (fa ? QStringLiteral("موعد ") : QStringLiteral("Due ")) + taskDueTooltip(day, fa);
}

namespace {

QFont titleFont(const QString& title, bool compact, bool fa)
{
    // The title's own script decides the typeface.
    bool persianScript = false;
    // One letter of Arabic script is enough, so a mixed title gets the Persian face as a whole.
    for (const QChar c : title)
        if (c.script() == QChar::Script_Arabic) {
            persianScript = true;
            break;
        }
    // The interface language counts only for an empty title; a Latin title keeps the Latin face in
    // a Persian interface.
    return TirakFonts::font(compact ? 12 : 14, QFont::Medium, persianScript || (fa && title.isEmpty()));
}

// Lays the title's lines and the due day out in `width`; paints them when a
// painter is given. The height it returns is the title button's.
qreal titleLayoutHeight(const BoardTask& task, const QString& title, bool compact, bool fa, bool rtl, int width,
                        QPainter* painter)
{
    const bool dark = SurfaceLook::current().dark;
    const bool done = task.column == TaskColumn::done;
    const QFont font = titleFont(title, compact, fa);
    QTextLayout layout(title, font);
    // The side is already chosen from the direction. AlignAbsolute stops Qt from mirroring it a
    // second time in right-to-left text.
    const Qt::Alignment leading = (rtl ? Qt::AlignRight : Qt::AlignLeft) | Qt::AlignAbsolute;
    QTextOption option(leading);
    // Breaks inside a word only when the word alone is wider than the line, so a long unbroken
    // title still wraps.
    option.setWrapMode(QTextOption::WrapAtWordBoundaryOrAnywhere);
    option.setTextDirection(rtl ? Qt::RightToLeft : Qt::LeftToRight);
    layout.setTextOption(option);
    layout.beginLayout();
    qreal y = 0;
    int lines = 0;
    // A regular card has no limit and grows with its title; a compact one stops after three lines.
    const int maxLines = compact ? 3 : INT_MAX;
    QList<QTextLine> shown;
    while (true) {
        QTextLine line = layout.createLine();
        if (!line.isValid())
            break;
        // Keeps the width positive even when the card is narrower than its margins and buttons.
        line.setLineWidth(qMax(1, width));
        line.setPosition(QPointF(0, y));
        y += line.height();
        shown << line;
        if (++lines >= maxLines)
            break;
    }
    layout.endLayout();
    if (painter) {
        painter->setPen(done ? TirakColors::muted(dark) : TirakColors::ink(dark));
        for (int i = 0; i < shown.size(); ++i) {
            QTextLine line = shown[i];
            // True only when the line limit cut the title short. If the third line starts at 50
            // and holds 22 characters of a 90-character title, it ends at 72 and text is left
            // over.
            const bool last = i == shown.size() - 1 && line.textStart() + line.textLength() < title.size();
            if (last) {
                // The third line of a compact card ends in an ellipsis.
                const QString rest = title.mid(line.textStart());
                // Elides everything from the start of this line, not just the characters that
                // fitted, so the ellipsis stands for the whole remainder.
                const QString elided = QFontMetricsF(font).elidedText(rest, Qt::ElideRight, width);
                painter->setFont(font);
                painter->drawText(QRectF(0, line.y(), width, line.height()),
                                  leading | Qt::AlignVCenter | Qt::TextSingleLine, elided);
            } else {
                line.draw(painter, QPointF(0, 0));
            }
            if (done) {
                QColor strike = TirakColors::muted(dark);
                strike.setAlphaF(strike.alphaF() * 0.6);
                painter->setPen(QPen(strike, 1));
                // strikeOutPos is measured upwards from the baseline: a line at y 20 with ascent
                // 14 and strikeOutPos 4 is struck at 30.
                const qreal mid = line.y() + line.ascent() - QFontMetricsF(font).strikeOutPos();
                // The strike covers the words, not the empty rest of the line. Text 150 wide in a
                // width of 200 is struck from 50 to 200 when right to left, and from 0 to 150
                // otherwise.
                const qreal lineWidth = qMin<qreal>(line.naturalTextWidth(), width);
                const qreal x = rtl ? width - lineWidth : 0;
                painter->drawLine(QPointF(x, mid), QPointF(x + lineWidth, mid));
                // Puts the text colour back, or the next line's words would be drawn in the
                // fainter strike colour.
                painter->setPen(TirakColors::muted(dark));
            }
        }
    }
    if (task.dueDate) {
        // The gap and the caption's height are added with or without a painter; this keeps the
        // measured height equal to the drawn one.
        y += 4;
        const QFont caption = TirakFonts::font(TextStyle::caption, fa);
        const QFontMetricsF metrics(caption);
        if (painter) {
            painter->setFont(caption);
            painter->setPen(TirakColors::muted(dark));
            painter->drawText(QRectF(0, y, width, metrics.height()), leading | Qt::TextSingleLine,
                              taskDueLabel(*task.dueDate, fa));
        }
        y += metrics.height();
    }
    return y;
}

// The card's margins, spacing and fixed buttons, by size.
struct TileMetrics {
    // The values in tileMetrics follow this order, so a new field has to be added in the same
    // place in both sets.
    int horizontal, vertical, spacing, stageWidth, stageHeight, menuWidth, menuHeight;
};

TileMetrics tileMetrics(bool compact)
{
    return compact ? TileMetrics{6, 5, 4, 17, 23, 16, 22} : TileMetrics{10, 8, 8, 22, 23, 16, 22};
}

// The title and, below it, the due day; wraps the title to the width it gets.
class TitleButton : public QAbstractButton {
public:
    TitleButton(const BoardTask& task, bool compact, bool fa, QWidget* parent)
        : QAbstractButton(parent), task_(task), title_(QString::fromStdString(task.title)), compact_(compact), fa_(fa)
    {
        // The text is set for the button's own uses, where an ampersand would otherwise become a
        // shortcut. Painting uses title_ and keeps the title as typed.
        setText(withoutMnemonic(title_));
        setFocusPolicy(Qt::NoFocus);
        setCursor(Qt::PointingHandCursor);
        setToolTip(fa ? QStringLiteral("ویرایش کار") : QStringLiteral("Edit task"));
        QSizePolicy policy(QSizePolicy::Expanding, QSizePolicy::Preferred);
        policy.setHeightForWidth(true);
        setSizePolicy(policy);
        if (task.dueDate)
            setAccessibleDescription(taskDueAccessibleText(*task.dueDate, fa));
    }

    bool hasHeightForWidth() const override { return true; }
    int heightForWidth(int width) const override
    {
        // The card's layout asks at a few widths, again and again: each answer
        // is a text layout.
        for (const auto& [known, height] : heights_)
            if (known == width)
                return height;
        // Rounded up, so a height of 33.2 becomes 34 and the last line is not clipped.
        const int height = int(std::ceil(layoutHeight(width, nullptr)));
        // The four slots are reused in turn, so a fifth width replaces the oldest one. Unused
        // slots hold width -1, which no real width matches.
        heights_[nextHeight_] = {width, height};
        nextHeight_ = (nextHeight_ + 1) % heights_.size();
        return height;
    }
    QSize sizeHint() const override { return {160, heightForWidth(160)}; }
    // The height at a roomy width: at the narrowest width a long title would
    // ask for a column of single words, and a scrolling lane would scroll that.
    QSize minimumSizeHint() const override { return {40, heightForWidth(400)}; }

protected:
    void paintEvent(QPaintEvent*) override
    {
        QPainter painter(this);
        painter.setRenderHint(QPainter::Antialiasing);
        layoutHeight(width(), &painter);
    }

private:
    qreal layoutHeight(int width, QPainter* painter) const
    {
        return titleLayoutHeight(task_, title_, compact_, fa_, layoutDirection() == Qt::RightToLeft, width, painter);
    }

    BoardTask task_;
    QString title_;
    bool compact_;
    bool fa_;
    mutable std::array<std::pair<int, int>, 4> heights_{{{-1, 0}, {-1, 0}, {-1, 0}, {-1, 0}}};
    mutable std::size_t nextHeight_ = 0;
};

// The actions button: its symbol alone, with no frame or menu arrow. Painted
// here rather than by a style sheet, which every card would parse and polish.
class ActionsButton : public QToolButton {
public:
    using QToolButton::QToolButton;

protected:
    void paintEvent(QPaintEvent*) override
    {
        QPainter painter(this);
        icon().paint(&painter, rect(), Qt::AlignCenter, isEnabled() ? QIcon::Normal : QIcon::Disabled);
    }
};

// The stage symbol in its colour.
class StageButton : public QAbstractButton {
public:
    StageButton(TaskColumn column, bool compact, QWidget* parent) : QAbstractButton(parent), column_(column), compact_(compact)
    {
        setFocusPolicy(Qt::NoFocus);
        setCursor(Qt::PointingHandCursor);
        const TileMetrics metrics = tileMetrics(compact);
        setFixedSize(metrics.stageWidth, metrics.stageHeight);
    }

protected:
    void paintEvent(QPaintEvent*) override
    {
        QPainter painter(this);
        const bool dark = SurfaceLook::current().dark;
        const QColor color = column_ == TaskColumn::inProgress ? TirakColors::jade(dark) : TirakColors::muted(dark);
        const int size = compact_ ? 14 : 17;
        // Made at each paint from the current look, so the symbol's colour follows a change of
        // theme.
        const QIcon icon = symbolIcon("symbol-" + laneSymbol(column_).toStdString(), color, size);
        const QRect box(QPoint(0, 0), QSize(size, size));
        // Centres the symbol by moving one centre onto the other. In a compact card the 14-pixel
        // box has its centre at (6, 6) and the 17 by 23 button at (8, 11), which gives a shift of
        // (2, 5).
        icon.paint(&painter, box.translated(rect().center() - box.center()), Qt::AlignCenter);
    }

private:
    TaskColumn column_;
    bool compact_;
};

} // namespace

TaskTile::TaskTile(const BoardTask& task, bool compact, bool fa, TaskTileActions actions, QWidget* parent)
    : QWidget(parent), task_(task), compact_(compact), fa_(fa), actions_(std::move(actions))
{
    setObjectName(QStringLiteral("taskCard"));
    const QString title = QString::fromStdString(task.title);
    const TileMetrics metrics = tileMetrics(compact);
    auto* row = new QHBoxLayout(this);
    row->setSpacing(metrics.spacing);
    row->setContentsMargins(metrics.horizontal, metrics.vertical, metrics.horizontal, metrics.vertical);

    stage_ = new StageButton(task.column, compact, this);
    const QString stage = taskStageAction(task.column, fa);
    stage_->setToolTip(stage);
    stage_->setAccessibleName(stage + QStringLiteral(" · ") + title);
    connect(stage_, &QAbstractButton::clicked, this, [this] {
        if (actions_.advance)
            actions_.advance();
    });
    // Held at the top, as the actions button is, so both stay beside the first line when the title
    // wraps.
    row->addWidget(stage_, 0, Qt::AlignTop);

    title_ = new TitleButton(task, compact, fa, this);
    title_->setAccessibleName(title);
    connect(title_, &QAbstractButton::clicked, this, [this] {
        if (actions_.edit)
            actions_.edit();
    });
    row->addWidget(title_, 1);

    menu_ = new ActionsButton(this);
    menu_->setAutoRaise(true);
    menu_->setPopupMode(QToolButton::InstantPopup);
    menu_->setFixedSize(metrics.menuWidth, metrics.menuHeight);
    menu_->setFocusPolicy(Qt::NoFocus);
    menu_->setIcon(symbolIcon("symbol-ellipsis", TirakColors::muted(SurfaceLook::current().dark), 14));
    menu_->setAccessibleName((fa ? QStringLiteral("گزینه\u200cهای ") : QStringLiteral("Actions for ")) + title);
    auto* menu = new QMenu(menu_);
    // Filled at each opening, so the entries match the lane at that moment. Clearing first deletes
    // the entries of the last opening, which would otherwise pile up.
    connect(menu, &QMenu::aboutToShow, this, [this, menu] {
        menu->clear();
        fillMenu(*menu);
    });
    menu_->setMenu(menu);
    row->addWidget(menu_, 0, Qt::AlignTop);
}

int TaskTile::heightFor(const BoardTask& task, bool compact, bool fa, int width)
{
    const TileMetrics metrics = tileMetrics(compact);
    // What the row leaves for the title: a compact card 200 wide has 200 - 12 - 17 - 16 - 8 = 147.
    // It must match the margins, spacing and fixed sizes set in the constructor.
    const int titleWidth = width - 2 * metrics.horizontal - metrics.stageWidth - metrics.menuWidth - 2 * metrics.spacing;
    // The direction only places the lines; it never changes their height.
    const int title = int(std::ceil(
        titleLayoutHeight(task, QString::fromStdString(task.title), compact, fa, fa, std::max(1, titleWidth), nullptr)));
    // The buttons set a floor: a compact card is at least 10 + 23 = 33 high and a regular one 16 +
    // 23 = 39. A title 40 high makes the compact card 50.
    return 2 * metrics.vertical + std::max({title, metrics.stageHeight, metrics.menuHeight});
}

void TaskTile::fillMenu(QMenu& menu) const
{
    if (actions_.actions)
        actions_.actions(menu);
}

void TaskTile::paintEvent(QPaintEvent*)
{
    QPainter painter(this);
    const SurfaceLook look = SurfaceLook::current();
    // Denser than over a blurring material, so the scenery never crosses a title.
    const BoardSurfaceStyle style{TirakColors::card(look.dark), 0.85, compact_ ? 8.0 : 10.0};
    paintBoardSurfaceFill(painter, QRectF(rect()), style, look.reduceTransparency);
    paintBoardSurfaceOutline(painter, QRectF(rect()), style, look.dark, look.increasedContrast);
}

void TaskTile::contextMenuEvent(QContextMenuEvent* event)
{
    QMenu menu(this);
    // Offers the same entries as the actions button. With no callback set the menu stays empty and
    // is not opened.
    fillMenu(menu);
    if (!menu.isEmpty())
        menu.exec(event->globalPos());
    // Accepted even when no menu was shown, so the event does not travel on to the parent widget.
    event->accept();
}

} // namespace tirak
