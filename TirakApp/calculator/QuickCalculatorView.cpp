/*
 * Shows a calculator page and turns clicks and typed characters into presses on a QuickCalculator
 * that it holds by reference. Both routes end in press(), which changes the calculator, refreshes
 * the display card and emits changed(). Typed keys come through an event filter on the whole
 * application, installed when the page is shown, so handleKey has to turn down keys that belong
 * elsewhere. The texts are asked from the calculator when needed and not kept here, so a language
 * switch can rebuild the widgets without losing a calculation.
 */
#include "TirakApp/calculator/QuickCalculatorView.h"

#include "TirakApp/style/DesktopSurfaces.h"
#include "TirakApp/style/Digits.h"
#include "TirakApp/style/SurfaceLook.h"
#include "TirakCore/views/kit/ArtworkPainters.h"
#include "TirakCore/views/kit/TirakColors.h"
#include "TirakCore/views/kit/TirakFonts.h"

#include <QAbstractSpinBox>
#include <QApplication>
#include <QComboBox>
#include <QGridLayout>
#include <QKeyEvent>
#include <QLineEdit>
#include <QPainter>
#include <QPainterPath>
#include <QPlainTextEdit>
#include <QTextEdit>
#include <QTimer>
#include <QVBoxLayout>

#include <algorithm>
#include <cmath>

namespace tirak {

using Kind = CalculatorKey::Kind;

// A place in these rows is a place in the grid, since rebuild() walks them by row and column. Row
// 4, column 1 becomes button 4 * 4 + 1 = 17, the decimal key.
CalculatorKeyRows standardCalculatorKeys()
{
    const auto op = CalculatorKey::operationKey;
    const auto d = CalculatorKey::digitKey;
    const auto k = CalculatorKey::of;
    return {
        {k(Kind::clear), k(Kind::negate), k(Kind::percent), op(CalculatorOperation::divide)},
        {d(7), d(8), d(9), op(CalculatorOperation::multiply)},
        {d(4), d(5), d(6), op(CalculatorOperation::subtract)},
        {d(1), d(2), d(3), op(CalculatorOperation::add)},
        {d(0), k(Kind::decimal), k(Kind::delete_), k(Kind::equals)},
    };
}

QString calculatorKeySymbol(const CalculatorKey& key, bool persian)
{
    switch (key.kind) {
    case Kind::digit: return digits(key.digit, persian);
    case Kind::operation: return QString::fromUtf8(rawValue(key.operation).data(), qsizetype(rawValue(key.operation).size()));
    case Kind::decimal: return persian ? QStringLiteral("٫") : QStringLiteral(".");
    case Kind::negate: return QStringLiteral("±");
    case Kind::percent: return persian ? QStringLiteral("٪") : QStringLiteral("%");
    case Kind::equals: return QStringLiteral("=");
    case Kind::delete_: return {};
    case Kind::clear: return persian ? QStringLiteral("پاک") : QStringLiteral("AC");
    }
    return {};
}

QString calculatorKeyLabel(const CalculatorKey& key, bool persian)
{
    switch (key.kind) {
    case Kind::digit: return calculatorKeySymbol(key, persian);
    case Kind::operation:
        switch (key.operation) {
        case CalculatorOperation::add: return persian ? QStringLiteral("جمع") : QStringLiteral("Add");
        case CalculatorOperation::subtract: return persian ? QStringLiteral("تفریق") : QStringLiteral("Subtract");
        case CalculatorOperation::multiply: return persian ? QStringLiteral("ضرب") : QStringLiteral("Multiply");
        case CalculatorOperation::divide: return persian ? QStringLiteral("تقسیم") : QStringLiteral("Divide");
        }
        break;
    case Kind::decimal: return persian ? QStringLiteral("ممیز") : QStringLiteral("Decimal point");
    case Kind::negate: return persian ? QStringLiteral("تغییر علامت") : QStringLiteral("Change sign");
    case Kind::percent: return persian ? QStringLiteral("درصد") : QStringLiteral("Percent");
    case Kind::equals: return persian ? QStringLiteral("مساوی") : QStringLiteral("Equals");
    case Kind::delete_: return persian ? QStringLiteral("حذف رقم آخر") : QStringLiteral("Delete last digit");
    case Kind::clear: return persian ? QStringLiteral("پاک کردن همه") : QStringLiteral("Clear all");
    }
    return {};
}

// The four editing keys are decided by key code, whatever text the event carries. Everything else
// goes by the text alone, so a layout that types a Persian digit works whatever key code comes
// with it.
std::optional<char32_t> typedCharacter(const QKeyEvent& event)
{
    switch (event.key()) {
    case Qt::Key_Return: return U'\r';
    case Qt::Key_Enter: return U'\x03';
    case Qt::Key_Backspace: return U'\b';
    case Qt::Key_Delete: return U'\xF728';
    default: break;
    }
    // Counts code points, so a character stored as a surrogate pair is still one. A bare modifier
    // press has no text, counts 0 and is refused like a text of two.
    const QList<uint> codes = event.text().toUcs4();
    if (codes.size() != 1)
        return std::nullopt;
    return char32_t(codes.front());
}

namespace {

// Text inputs keep their typing; the calculator never takes it from them.
bool isTextInput(const QWidget* widget)
{
    if (!widget)
        return false;
    if (qobject_cast<const QLineEdit*>(widget) || qobject_cast<const QTextEdit*>(widget)
        || qobject_cast<const QPlainTextEdit*>(widget) || qobject_cast<const QAbstractSpinBox*>(widget))
        return true;
    // A combo box that is not editable takes no text, so it does not hold keys back from the
    // calculator.
    if (const auto* combo = qobject_cast<const QComboBox*>(widget))
        return combo->isEditable();
    // The viewport of a text edit may hold the focus proxy.
    return widget->parentWidget() && (qobject_cast<const QTextEdit*>(widget->parentWidget())
                                      || qobject_cast<const QPlainTextEdit*>(widget->parentWidget()));
}

// Paints the expression above the current number, asking the view for both at each paint, so
// update() is enough after a change. The fonts in minimumSizeHint and paintEvent must match, or
// the reserved height no longer fits the lines.
class DisplayCard : public QWidget {
public:
    explicit DisplayCard(const QuickCalculatorView& view) : view_(view)
    {
        setAttribute(Qt::WA_TranslucentBackground);
    }

    bool persian = false;
    // Keeps the expression's glyphs off the card's rounded top edge.
    static constexpr int linePadding = 4;

    // At least 65 high with the card's padding, and never less than its two lines.
    QSize minimumSizeHint() const override
    {
        QFont small = TirakFonts::font(TextStyle::caption, persian);
        small.setWeight(QFont::Medium);
        const qreal lines = QFontMetricsF(small).height() + QFontMetricsF(TirakFonts::font(36, QFont::Medium, persian)).height();
        // The card's 65 less 6 above and 6 below leaves 53. Lines that add up to 50.2 need 51 + 8
        // = 59, which wins; lines of 40 need 48, and 53 stands.
        return {0, std::max(65 - 2 * 6, static_cast<int>(std::ceil(lines)) + 2 * linePadding)};
    }
    QSize sizeHint() const override { return {200, minimumSizeHint().height()}; }

protected:
    void paintEvent(QPaintEvent*) override
    {
        QPainter painter(this);
        painter.setRenderHint(QPainter::TextAntialiasing);
        painter.setLayoutDirection(Qt::LeftToRight);
        const bool dark = SurfaceLook::current().dark;
        const QRectF area = QRectF(rect()).adjusted(6, linePadding, -6, -linePadding);

        QFont small = TirakFonts::font(TextStyle::caption, persian);
        small.setWeight(QFont::Medium);
        const QFontMetricsF smallMetrics(small);
        QString expression = view_.expressionText();
        if (expression.isEmpty())
            expression = QStringLiteral(" ");
        // The start of a long expression gives way.
        expression = smallMetrics.elidedText(expression, Qt::ElideLeft, area.width());
        painter.setFont(small);
        painter.setPen(TirakColors::muted(dark));
        const qreal lineHeight = smallMetrics.height();

        QFont big = TirakFonts::font(36, QFont::Medium, persian);
        QString display = view_.displayText();
        // Shrinks down to 0.55 of its size before it is cut.
        for (qreal scale = 1.0; scale >= 0.55; scale -= 0.05) {
            // Sizes are rounded to whole pixels: 36, then 34 from 34.2, 32 from 32.4, 31 from 30.6
            // and so on. The first that fits ends the loop; if none does, the last one tried stays
            // and the text is elided below.
            big.setPixelSize(qRound(36 * scale));
            if (QFontMetricsF(big).horizontalAdvance(display) <= area.width())
                break;
        }
        const QFontMetricsF bigMetrics(big);
        display = bigMetrics.elidedText(display, Qt::ElideRight, area.width());
        const qreal total = lineHeight + bigMetrics.height();
        const qreal top = area.top() + qMax<qreal>(0, (area.height() - total) / 2);
        // Numbers and expressions read left to right in both languages, at the right edge.
        QTextOption right(Qt::AlignRight | Qt::AlignAbsolute | Qt::AlignVCenter);
        right.setTextDirection(Qt::LeftToRight);
        // Token by token from the left, so Persian digits keep the order they were typed in.
        {
            const QStringList tokens = expression.split(QLatin1Char(' '));
            const qreal space = smallMetrics.horizontalAdvance(QLatin1Char(' '));
            // Starts one space short because the loop also adds a space after the last token.
            // Tokens 12, 8 and 6 wide with a space of 4 give -4 + 16 + 12 + 10 = 34: the 26 of the
            // tokens plus two gaps.
            qreal width = -space;
            for (const QString& token : tokens)
                width += smallMetrics.horizontalAdvance(token) + space;
            qreal x = area.right() - width;
            QTextOption left(Qt::AlignLeft | Qt::AlignAbsolute | Qt::AlignVCenter);
            left.setTextDirection(Qt::LeftToRight);
            for (const QString& token : tokens) {
                const qreal w = smallMetrics.horizontalAdvance(token);
                // The extra pixel leaves room for rounding, so a token is not wrapped or cut by a
                // rectangle exactly as wide as its advance.
                painter.drawText(QRectF(x, top, w + 1, lineHeight), token, left);
                x += w + space;
            }
        }
        painter.setFont(big);
        painter.setPen(TirakColors::ink(dark));
        painter.drawText(QRectF(area.left(), top + lineHeight, area.width(), bigMetrics.height()), display, right);
    }

private:
    const QuickCalculatorView& view_;
};

// Draws its whole face itself, since QAbstractButton has no look of its own. It does not touch the
// calculator: rebuild() connects its click to press().
class KeyButton : public QAbstractButton {
public:
    KeyButton(const CalculatorKey& key, bool persian, QWidget* parent) : QAbstractButton(parent), key_(key), persian_(persian)
    {
        // A click leaves the focus where it was, so using the mouse does not change what handleKey
        // sees as the focused widget.
        setFocusPolicy(Qt::NoFocus);
        setMinimumHeight(38);
        setSizePolicy(QSizePolicy::Expanding, QSizePolicy::Fixed);
        setText(calculatorKeySymbol(key, persian));
        setAccessibleName(calculatorKeyLabel(key, persian));
        setCursor(Qt::PointingHandCursor);
    }

    QSize sizeHint() const override { return {60, 38}; }

protected:
    void paintEvent(QPaintEvent*) override
    {
        QPainter painter(this);
        painter.setRenderHint(QPainter::Antialiasing);
        const SurfaceLook look = SurfaceLook::current();
        const bool dark = look.dark;
        QColor fill;
        QColor label;
        switch (key_.kind) {
        case Kind::digit:
        case Kind::decimal: fill = TirakColors::card(dark); label = TirakColors::ink(dark); break;
        case Kind::operation: fill = TirakColors::card(dark); label = TirakColors::jade(dark); break;
        case Kind::equals: fill = TirakColors::selectedFill(dark); label = Qt::white; break;
        default: fill = TirakColors::panel(dark); label = TirakColors::ink(dark); break;
        }
        // Half a pixel in, so the 1-pixel border centred on this path stays within the widget
        // instead of losing its outer half.
        const QRectF shape = QRectF(rect()).adjusted(0.5, 0.5, -0.5, -0.5);
        QPainterPath path;
        path.addRoundedRect(shape, 8, 8);
        // Nearly opaque: without a blurring material the scenery's bars would cross the labels.
        painter.setOpacity(key_.kind == Kind::equals || look.reduceTransparency ? 1.0 : 0.92);
        painter.fillPath(path, fill);
        // Back to full opacity, or the border and the label would be drawn faded as well.
        painter.setOpacity(1);
        if (key_.kind != Kind::equals) {
            QColor border = TirakColors::line(dark);
            border.setAlphaF(look.increasedContrast ? 0.7 : 0.2);
            painter.setPen(QPen(border, 1));
            painter.drawPath(path);
        }
        if (isDown()) {
            QColor pressed = TirakColors::ink(dark);
            pressed.setAlphaF(0.13);
            painter.fillPath(path, pressed);
        }
        if (key_.kind == Kind::delete_) {
            // Without an icon the code falls through to the ⌫ character below, because text() is
            // empty for this key.
            const QIcon icon = symbolIcon("symbol-delete.left", label, 20);
            if (!icon.isNull()) {
                icon.paint(&painter, rect().adjusted(0, 0, 0, 0), Qt::AlignCenter);
                return;
            }
        }
        QFont font = TirakFonts::font(key_.kind == Kind::clear ? 15 : 19, QFont::Medium, persian_);
        painter.setFont(font);
        painter.setPen(label);
        painter.drawText(rect(), Qt::AlignCenter, key_.kind == Kind::delete_ ? QStringLiteral("⌫") : text());
    }

private:
    CalculatorKey key_;
    bool persian_;
};

} // namespace

QuickCalculatorView::QuickCalculatorView(QuickCalculator& calculator, bool persian, CalculatorKeyRows keys,
                                         QWidget* parent)
    : QWidget(parent), calculator_(calculator), persian_(persian), keys_(std::move(keys))
{
    setObjectName(QStringLiteral("quickCalculator"));
    // A desk calculator's order in both languages: the number at the right.
    setLayoutDirection(Qt::LeftToRight);
    auto* layout = new QVBoxLayout(this);
    layout->setContentsMargins(17, 0, 17, 14);
    layout->setSpacing(9);
    rebuild();
}

QuickCalculatorView::~QuickCalculatorView()
{
    // The page may still be listening at this point, since hideEvent keeps the listener when the
    // whole panel is hidden.
    stopListening();
}

void QuickCalculatorView::rebuild()
{
    auto* layout = static_cast<QVBoxLayout*>(this->layout());
    // takeAt hands over the layout item but not the widget, so the two are freed separately; the
    // stretch has no widget at all. Old widgets stay children of the view until control returns to
    // the event loop.
    while (auto* item = layout->takeAt(0)) {
        if (auto* w = item->widget())
            w->deleteLater();
        delete item;
    }
    setLocale(QLocale(persian_ ? QStringLiteral("fa_IR") : QStringLiteral("en_US")));

    auto* card = new ScenicGlass(0, 16, this);
    auto* display = new DisplayCard(*this);
    display->persian = persian_;
    display->setObjectName(QStringLiteral("calculatorDisplay"));
    display->setAccessibleName(persian_ ? QStringLiteral("نتیجه") : QStringLiteral("Result"));
    display->setAccessibleDescription(displayText());
    card->setContent(display);
    card->setMinimumHeight(65);
    // press() works through this pointer, so it must name the new card before the old one is
    // deleted.
    display_ = display;
    layout->addWidget(card);

    grid_ = new QWidget(this);
    auto* grid = new QGridLayout(grid_);
    grid->setContentsMargins(0, 0, 0, 0);
    grid->setHorizontalSpacing(6);
    grid->setVerticalSpacing(5);
    for (int row = 0; row < int(keys_.size()); ++row) {
        for (int column = 0; column < int(keys_[row].size()); ++column) {
            const CalculatorKey key = keys_[row][column];
            auto* button = new KeyButton(key, persian_, grid_);
            connect(button, &QAbstractButton::clicked, this, [this, key] { press(key); });
            grid->addWidget(button, row, column);
        }
    }
    layout->addWidget(grid_);
    layout->addStretch(1);
}

void QuickCalculatorView::setPersian(bool persian)
{
    if (persian == persian_)
        return;
    persian_ = persian;
    rebuild();
}

// Clicks and typed keys meet here. The order matters: the calculator changes first, the
// description and the repaint then pick up the new text, and receivers of changed() run last and
// find the display already refreshed.
void QuickCalculatorView::press(const CalculatorKey& key)
{
    calculator_.press(key);
    if (display_) {
        display_->setAccessibleDescription(displayText());
        display_->update();
    }
    Q_EMIT changed();
}

QString QuickCalculatorView::expressionText() const
{
    return QString::fromStdString(calculator_.expression(persian_));
}

QString QuickCalculatorView::displayText() const
{
    return QString::fromStdString(calculator_.display(persian_));
}

// Works as a row of refusals: false leaves the event to its normal delivery, and a key that passes
// them all presses the calculator. With no text field focused, Ctrl+C stops at the modifier test
// while a plain 5 goes through.
bool QuickCalculatorView::handleKey(QObject* receiver, QKeyEvent& event)
{
    QWidget* window = this->window();
    // window == this means the view stands alone with no panel around it, and then it takes no
    // keys.
    if (!listening_ || !window || window == this)
        return false;
    if (!window->isVisible() || !window->isActiveWindow() || !isVisible())
        return false;
    // Qt delivers a key to the QWindow before the widget. The cast turns that first delivery down,
    // and the one to the widget that follows is the one that counts.
    auto* target = qobject_cast<QWidget*>(receiver);
    if (!target || target->window() != window)
        return false;
    // An open popup (a menu, a completer) and a text input keep their keys.
    if (QApplication::activePopupWidget())
        return false;
    // A key that a field ignores, such as Return in a QLineEdit, is offered to its parent next.
    // The receiver is then the panel, and it takes the focused widget to show that the key was
    // meant for the field.
    if (isTextInput(QApplication::focusWidget()) || isTextInput(target))
        return false;
    if (event.key() == Qt::Key_Escape || (event.modifiers() & (Qt::ControlModifier | Qt::MetaModifier)))
        return false;
    const auto character = typedCharacter(event);
    if (!character || *character == U'\x1b')
        return false;
    if ((event.modifiers() & Qt::AltModifier) && *character != U'±')
        return false;
    const auto key = CalculatorKey::fromCharacter(*character);
    if (!key)
        return false;
    press(*key);
    event.accept();
    return true;
}

bool QuickCalculatorView::eventFilter(QObject* watched, QEvent* event)
{
    // The type is tested first, which makes the cast to QKeyEvent valid. Key releases pass through
    // untouched.
    if (event->type() == QEvent::KeyPress && handleKey(watched, *static_cast<QKeyEvent*>(event)))
        return true;
    return QWidget::eventFilter(watched, event);
}

void QuickCalculatorView::startListening()
{
    // The flag keeps a repeated show event from installing the filter again, and handleKey refuses
    // keys without it.
    if (listening_ || !qApp)
        return;
    qApp->installEventFilter(this);
    listening_ = true;
}

void QuickCalculatorView::stopListening()
{
    if (!listening_)
        return;
    if (qApp)
        qApp->removeEventFilter(this);
    listening_ = false;
}

void QuickCalculatorView::showEvent(QShowEvent* event)
{
    QWidget::showEvent(event);
    startListening();
}

void QuickCalculatorView::hideEvent(QHideEvent* event)
{
    QWidget::hideEvent(event);
    // Hiding the whole panel keeps the listener; the rule ignores an inactive window.
    if (!window()->isVisible())
        return;
    // Reached when the page is hidden while its window stays up, as on a switch to another tab.
    stopListening();
}

} // namespace tirak
