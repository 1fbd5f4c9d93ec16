#include "TirakApp/calendar/AgendaParts.h"

#include "TirakApp/calendar/DayAgenda.h"
#include "TirakCore/views/kit/AppColorScheme.h"
#include "TirakCore/views/kit/TirakColors.h"

#include <QContextMenuEvent>
#include <QDesktopServices>
#include <QHBoxLayout>
#include <QKeyEvent>
#include <QMenu>
#include <QMouseEvent>
#include <QPainter>

namespace tirak {

QLabel* agendaLabel(const QString& text, const QFont& font, const QColor& color, bool wrap, QWidget* parent)
{
    auto* label = new QLabel(parent);
    label->setTextFormat(Qt::PlainText);
    label->setText(text);
    label->setFont(font);
    label->setWordWrap(wrap);
    QPalette palette = label->palette();
    palette.setColor(QPalette::WindowText, color);
    palette.setColor(QPalette::Text, color);
    label->setPalette(palette);
    return label;
}

OccasionTitle::OccasionTitle(const Occasion& occasion, bool persian, bool selectable, QWidget* parent)
    : QLabel(parent)
    , persian_(persian)
{
    setTextFormat(Qt::PlainText);
    setText(QString::fromStdString(occasion.title(persian)));
    setWordWrap(true);
    setSizePolicy(QSizePolicy::Preferred, QSizePolicy::Minimum);
    if (selectable)
        setTextInteractionFlags(Qt::TextSelectableByMouse | Qt::TextSelectableByKeyboard);
    if (isOpenableSource(occasion.sourceURL))
        source_ = QUrl(QString::fromStdString(occasion.sourceURL), QUrl::StrictMode);
    setContextMenuPolicy(Qt::DefaultContextMenu);
}

std::function<void(const QUrl&)>& OccasionTitle::opener()
{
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
    QColor color = TirakColors::line(AppColorScheme::isDark());
    color.setAlphaF(0.35);
    painter.fillRect(rect(), color);
}

ColorBar::ColorBar(QSizeF size, const QColor& color, QWidget* parent)
    : QWidget(parent)
    , size_(size)
    , color_(color)
{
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
    title->setAttribute(Qt::WA_TransparentForMouseEvents);
    row->addWidget(title, 1);
    setAccessibleName(title->text());
    setAccessibleDescription(QString::fromUtf8(done() ? (persian ? "انجام شده" : "Completed")
                                                      : (persian ? "انجام نشده" : "Incomplete")));
}

void TaskToggleRow::mouseReleaseEvent(QMouseEvent* event)
{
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
