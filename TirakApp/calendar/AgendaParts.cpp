/*
 * Builds the small widgets a day's agenda is put together from and keeps the measuring of their
 * text cheap. Layouts ask a label for its height at a width; the base label answers from a short
 * cache and calls the overridable measure only for a new width, text, font, style or content
 * rectangle. The clamped label rests on that cache: it cuts its full text for a width, measures
 * the cut text and puts it in place on resize. The task row holds a copy of its task and only
 * signals the wish to toggle; it changes nothing itself.
 */
#include "TirakApp/calendar/AgendaParts.h"

#include "TirakApp/calendar/DayAgenda.h"
#include "TirakCore/views/kit/AppColorScheme.h"
#include "TirakCore/views/kit/TirakColors.h"

#include <algorithm>

#include <QContextMenuEvent>
#include <QDesktopServices>
#include <QHBoxLayout>
#include <QKeyEvent>
#include <QMenu>
#include <QMouseEvent>
#include <QPainter>
#include <QTextLayout>
#include <QVBoxLayout>

namespace tirak {

MeasuredLabel::MeasuredLabel(QWidget* parent)
    : QLabel(parent)
{
    keepToLeadingEdge();
}

void MeasuredLabel::keepToLeadingEdge()
{
    // Told the side outright: left to itself a label aligns by its own text's
    // script, and an English title in Persian would sit away from its row's bar.
    const Qt::Alignment side = layoutDirection() == Qt::RightToLeft ? Qt::AlignRight : Qt::AlignLeft;
    // AlignAbsolute stops Qt from mirroring the side again in a right-to-left label; the vertical
    // part of the present alignment is kept.
    setAlignment(side | Qt::AlignAbsolute | (alignment() & Qt::AlignVertical_Mask));
}

int MeasuredLabel::heightForWidth(int width) const
{
    // The text is compared at each ask because QLabel::setText() is not virtual, so a new text
    // cannot be caught where it is set.
    if (QString text = measuredText(); text != text_) {
        forgetHeights();
        text_ = std::move(text);
    }
    for (const auto& [measured, height] : heights_)
        if (measured == width)
            return height;
    // A few widths: the column's, and the ones tried while a scroll bar comes and goes.
    if (heights_.size() >= 4)
        heights_.erase(heights_.begin());
    const int height = measureHeight(width);
    heights_.emplace_back(width, height);
    return height;
}

int MeasuredLabel::measureHeight(int width) const { return QLabel::heightForWidth(width); }

void MeasuredLabel::forgetHeights() const { heights_.clear(); }

bool MeasuredLabel::event(QEvent* event)
{
    if (event->type() == QEvent::ContentsRectChange)
        forgetHeights();
    return QLabel::event(event);
}

void MeasuredLabel::changeEvent(QEvent* event)
{
    if (event->type() == QEvent::FontChange || event->type() == QEvent::StyleChange)
        forgetHeights();
    // Made before it joins its row, or moved to a row of the other direction.
    if (event->type() == QEvent::LayoutDirectionChange)
        keepToLeadingEdge();
    QLabel::changeEvent(event);
}

QLabel* agendaLabel(const QString& text, const QFont& font, const QColor& color, bool wrap, QWidget* parent)
{
    auto* label = new MeasuredLabel(parent);
    label->setTextFormat(Qt::PlainText);
    label->setText(text);
    label->setFont(font);
    label->setWordWrap(wrap);
    setTextColor(label, color);
    return label;
}

void setTextColor(QWidget* widget, const QColor& color)
{
    QPalette palette = widget->palette();
    palette.setColor(QPalette::WindowText, color);
    palette.setColor(QPalette::Text, color);
    widget->setPalette(palette);
}

QVBoxLayout* agendaColumn(QWidget* owner, int spacing)
{
    auto* layout = new QVBoxLayout(owner);
    layout->setContentsMargins(0, 0, 0, 0);
    layout->setSpacing(spacing);
    return layout;
}

QString clampToLines(const QString& text, const QFont& font, qreal width, int lines)
{
    // Without a positive width and at least one line there is nothing to cut to, so the text comes
    // back whole.
    if (lines < 1 || width <= 0)
        return text;
    QTextLayout layout(text, font);
    QTextOption option;
    option.setWrapMode(QTextOption::WrapAtWordBoundaryOrAnywhere);
    layout.setTextOption(option);
    std::vector<std::pair<int, int>> spans; // start and length of each line
    layout.beginLayout();
    for (QTextLine line = layout.createLine(); line.isValid(); line = layout.createLine()) {
        line.setLineWidth(width);
        spans.emplace_back(line.textStart(), line.textLength());
    }
    layout.endLayout();
    if (static_cast<int>(spans.size()) <= lines)
        return text;
    QStringList shown;
    // With lines = 3 and a text that wraps into five, the first two wrapped lines are copied and
    // everything from the start of the third goes into the last one.
    for (int i = 0; i + 1 < lines; ++i)
        shown << text.mid(spans[i].first, spans[i].second).trimmed();
    // Takes all the remaining text, because the last line's own wrapped part fits the width and
    // would get no ellipsis.
    const QString rest = text.mid(spans[lines - 1].first).trimmed();
    shown << QFontMetricsF(font).elidedText(rest, Qt::ElideRight, width);
    return shown.join(QLatin1Char('\n'));
}

LineClampLabel::LineClampLabel(const QString& text, int lines, QWidget* parent)
    : MeasuredLabel(parent)
    , full_(text)
    , lines_(lines)
{
    setTextFormat(Qt::PlainText);
    setWordWrap(true);
    setText(text);
}

QString LineClampLabel::shown(int width) const
{
    const QMargins margins = contentsMargins();
    // The cut depends on the room inside the margins, so that is the key: width 200 with margins
    // of 10 on both sides is kept under 180. The text and the line count do not change after
    // construction; a font change resets the key.
    const int room = width - margins.left() - margins.right();
    // Measured at a width, then resized to it: wrapped once.
    if (room != shownRoom_) {
        shownText_ = clampToLines(full_, font(), room, lines_);
        shownRoom_ = room;
    }
    return shownText_;
}

int LineClampLabel::measureHeight(int width) const
{
    // The label may still hold a cut made for another width, and QLabel would measure that one. A
    // differing text is therefore measured directly and the margins added back.
    const QString text = shown(width);
    // What is shown measures as any label's text does.
    if (text == this->text())
        return QLabel::heightForWidth(width);
    const QMargins margins = contentsMargins();
    const QRect box(0, 0, width - margins.left() - margins.right(), 100000);
    return QFontMetrics(font()).boundingRect(box, Qt::TextWordWrap | int(alignment()), text).height() + margins.top()
        + margins.bottom();
}

QSize LineClampLabel::minimumSizeHint() const
{
    // QLabel asks for the height of the text it holds, which before the first cut is the whole
    // text; the clamped height caps it.
    const QSize hint = QLabel::minimumSizeHint();
    return {hint.width(), std::min(hint.height(), heightForWidth(std::max(width(), hint.width())))};
}

void LineClampLabel::resizeEvent(QResizeEvent* event)
{
    // Replacing the displayed text leaves the cached heights alone, since the base compares the
    // full text and not this one.
    setText(shown(width()));
    QLabel::resizeEvent(event);
}

void LineClampLabel::changeEvent(QEvent* event)
{
    if (event->type() == QEvent::FontChange) {
        // The sentinel matches no real room, so the next shown() wraps again in the new font even
        // at the same width. The base class drops the heights afterwards.
        shownRoom_ = unmeasured;
        // Before its first size the label has no width to cut at: its resize does that.
        if (testAttribute(Qt::WA_Resized))
            setText(shown(width()));
    }
    MeasuredLabel::changeEvent(event);
}

OccasionTitle::OccasionTitle(const Occasion& occasion, bool persian, bool selectable, QWidget* parent)
    : MeasuredLabel(parent)
    , persian_(persian)
{
    setTextFormat(Qt::PlainText);
    setText(QString::fromStdString(occasion.title(persian)));
    setWordWrap(true);
    setSizePolicy(QSizePolicy::Preferred, QSizePolicy::Minimum);
    if (selectable)
        setTextInteractionFlags(Qt::TextSelectableByMouse | Qt::TextSelectableByKeyboard);
    // Only a link that passes this check is kept; an empty source_ greys out the menu entry and
    // makes openSource() do nothing.
    if (isOpenableSource(occasion.sourceURL))
        source_ = QUrl(QString::fromStdString(occasion.sourceURL), QUrl::StrictMode);
    setContextMenuPolicy(Qt::DefaultContextMenu);
}

std::function<void(const QUrl&)>& OccasionTitle::opener()
{
    // One function shared by all titles and returned by reference, so assigning to it changes how
    // each of them opens its source.
    static std::function<void(const QUrl&)> open = [](const QUrl& url) { QDesktopServices::openUrl(url); };
    return open;
}

void OccasionTitle::openSource() const
{
    if (source_ && opener())
        opener()(*source_);
}

void OccasionTitle::contextMenuEvent(QContextMenuEvent* event)
{
    QMenu menu(this);
    QAction* view = menu.addAction(QString::fromUtf8(persian_ ? "مشاهدهٔ منبع" : "View source"));
    view->setEnabled(source_.has_value());
    if (menu.exec(event->globalPos()) == view)
        openSource();
    event->accept();
}

Rule::Rule(Qt::Orientation orientation, QWidget* parent)
    : QWidget(parent)
    , orientation_(orientation)
{
    if (orientation == Qt::Horizontal)
        setFixedHeight(1);
    else
        setFixedWidth(1);
    setAttribute(Qt::WA_TransparentForMouseEvents);
}

void Rule::paintEvent(QPaintEvent*)
{
    QPainter painter(this);
    // Read at every paint, not kept, so the line takes the colour of the present appearance
    // without being made again.
    QColor color = TirakColors::line(AppColorScheme::isDark());
    color.setAlphaF(0.35);
    painter.fillRect(rect(), color);
}

ColorBar::ColorBar(QSizeF size, const QColor& color, QWidget* parent)
    : QWidget(parent)
    , size_(size)
    , color_(color)
{
    // The widget takes whole pixels but the capsule is painted at its exact size: 2.5 by 14 gives
    // a 3 by 14 widget and a radius of 1.25.
    setFixedSize(qCeil(size.width()), qCeil(size.height()));
    setAttribute(Qt::WA_TransparentForMouseEvents);
}

QSize ColorBar::sizeHint() const { return {qCeil(size_.width()), qCeil(size_.height())}; }

void ColorBar::paintEvent(QPaintEvent*)
{
    QPainter painter(this);
    painter.setRenderHint(QPainter::Antialiasing);
    painter.setPen(Qt::NoPen);
    painter.setBrush(color_);
    const qreal radius = qMin(size_.width(), size_.height()) / 2;
    painter.drawRoundedRect(QRectF(QPointF(0, 0), size_), radius, radius);
}

SymbolBox::SymbolBox(CalendarSymbol symbol, const QColor& color, qreal symbolSize, qreal width, qreal lineHeight,
                     QWidget* parent)
    : QWidget(parent)
    , symbol_(symbol)
    , color_(color)
    , symbolSize_(symbolSize)
    , width_(width)
    , lineHeight_(lineHeight)
{
    setFixedSize(qCeil(width), qCeil(lineHeight));
    setAttribute(Qt::WA_TransparentForMouseEvents);
}

QSize SymbolBox::sizeHint() const { return {qCeil(width_), qCeil(lineHeight_)}; }

void SymbolBox::paintEvent(QPaintEvent*)
{
    QPainter painter(this);
    // Centred both ways: a symbol of 13 in a box 16 wide and 20 high starts at 1.5, 3.5.
    const QRectF box((width_ - symbolSize_) / 2, (lineHeight_ - symbolSize_) / 2, symbolSize_, symbolSize_);
    paintSymbol(painter, box, symbol_, color_, isRightToLeft());
}

TaskToggleRow::TaskToggleRow(const BoardTask& task, bool persian, const Look& look, QWidget* parent)
    : QWidget(parent)
    , task_(task)
{
    setObjectName(QStringLiteral("agenda.task"));
    setFocusPolicy(Qt::TabFocus);
    setCursor(Qt::PointingHandCursor);
    auto* row = new QHBoxLayout(this);
    row->setContentsMargins(0, 0, 0, 0);
    row->setSpacing(look.spacing);
    const qreal lineHeight = QFontMetricsF(look.font).height();
    row->addWidget(new SymbolBox(done() ? CalendarSymbol::checkmarkCircle : CalendarSymbol::circle,
                                 done() ? look.doneSymbol : look.openSymbol, look.symbolSize, look.symbolWidth,
                                 lineHeight, this),
                   0, Qt::AlignTop);
    QFont font = look.font;
    font.setStrikeOut(done());
    QLabel* title = agendaLabel(QString::fromStdString(task.title), font, look.text, true, this);
    // Mouse events pass through the title to the row, which then sees clicks anywhere on it.
    title->setAttribute(Qt::WA_TransparentForMouseEvents);
    row->addWidget(title, 1);
    setAccessibleName(title->text());
    setAccessibleDescription(QString::fromUtf8(done() ? (persian ? "انجام شده" : "Completed")
                                                      : (persian ? "انجام نشده" : "Incomplete")));
}

void TaskToggleRow::mouseReleaseEvent(QMouseEvent* event)
{
    // Released outside the row, the click counts as taken back.
    if (event->button() == Qt::LeftButton && rect().contains(event->position().toPoint()))
        Q_EMIT toggleRequested(task_);
    event->accept();
}

void TaskToggleRow::keyPressEvent(QKeyEvent* event)
{
    if (event->key() == Qt::Key_Space || event->key() == Qt::Key_Return || event->key() == Qt::Key_Enter) {
        Q_EMIT toggleRequested(task_);
        event->accept();
        return;
    }
    QWidget::keyPressEvent(event);
}

} // namespace tirak
