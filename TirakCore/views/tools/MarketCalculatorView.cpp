/*
 * Builds the calculator card and keeps its widgets in step with model_, which holds the typed
 * amount, the direction and the gold unit. A key click, a unit choice or an accepted character
 * changes model_ first and then calls refresh(), which asks rate_ for a rate and rewrites badges,
 * units, amounts and note from the two. Colours go another way: applyColors() pushes them into the
 * children, once at construction and again on a palette change, while the card and the box behind
 * the amounts read the palette as they paint.
 */
#include "TirakCore/views/tools/MarketCalculatorView.h"

#include "TirakCore/views/common/SegmentLook.h"
#include "TirakCore/views/kit/TirakColors.h"
#include "TirakCore/views/kit/TirakFonts.h"
#include "TirakCore/views/tools/ToolWidgets.h"

#include <QAccessible>
#include <QButtonGroup>
#include <QEvent>
#include <QGridLayout>
#include <QHBoxLayout>
#include <QKeyEvent>
#include <QLabel>
#include <QLocale>
#include <QPainter>
#include <QToolButton>
#include <QVBoxLayout>

namespace tirak {

namespace {

// The length is passed along because a string_view need not end in a null; the bytes are read as
// UTF-8, which the Persian literals below need.
QString qt(std::string_view text) { return QString::fromUtf8(text.data(), static_cast<qsizetype>(text.size())); }

// Replaces the alpha the colour came with, rather than scaling it.
QColor withAlpha(QColor color, qreal alpha)
{
    color.setAlphaF(static_cast<float>(alpha));
    return color;
}

// QLabel guesses the format by default and would show text that looks like HTML as markup; plain
// text rules that out.
QLabel* plainLabel(QWidget* parent)
{
    auto* label = new QLabel(parent);
    label->setTextFormat(Qt::PlainText);
    return label;
}

// The rounded box behind the two amount rows.
class AmountBox : public QWidget {
public:
    using QWidget::QWidget;

protected:
    // The palette is looked up at every paint, so no colour is stored here that applyColors()
    // would have to renew.
    void paintEvent(QPaintEvent*) override
    {
        QPainter painter(this);
        painter.setRenderHint(QPainter::Antialiasing);
        painter.setPen(Qt::NoPen);
        painter.setBrush(withAlpha(TirakColors::ink(isDarkPalette(*this)), 0.055));
        painter.drawRoundedRect(QRectF(rect()), 13, 13);
    }
};

} // namespace

// `item` and `rate` are moved into the members, so the body works through model_ and rate_ alone.
// Both amount rows must be built before the two calls at the end, which use the badges, units and
// amounts without a null check.
MarketCalculatorView::MarketCalculatorView(MarketInstrument item, bool fa, RateSource rate, QWidget* parent)
    : QFrame(parent), model_(std::move(item), fa), rate_(std::move(rate))
{
    setObjectName(QStringLiteral("price.calculator"));
    // Lets the card take the focus by Tab or click, so that keyPressEvent() receives typed digits.
    setFocusPolicy(Qt::StrongFocus);
    setLocale(QLocale(fa ? QStringLiteral("fa_IR") : QStringLiteral("en_US")));
    setLayoutDirection(fa ? Qt::RightToLeft : Qt::LeftToRight);

    auto* card = new QVBoxLayout(this);
    card->setContentsMargins(12, 12, 12, 12);
    card->setSpacing(10);

    // Header: the heading and, for the world ounce, the unit choice.
    auto* header = new QHBoxLayout;
    header->setContentsMargins(4, 0, 4, 0);
    heading_ = plainLabel(this);
    heading_->setText(qt(fa ? "تبدیل قیمت" : "Price calculator"));
    heading_->setFont(TirakFonts::font(TextStyle::headline, fa));
    heading_->setAccessibleName(heading_->text());
    header->addWidget(heading_);
    header->addStretch(1);
    // goldUnits_ and goldGroup_ stay null when the instrument offers no choice, which is why
    // applyColors() and refresh() test them first.
    if (model_.offersGoldUnits()) {
        goldUnits_ = new QWidget(this);
        goldUnits_->setObjectName(QStringLiteral("price.calculator.goldUnit"));
        goldUnits_->setAccessibleName(qt(fa ? "واحد طلا" : "Gold unit"));
        auto* segments = new QHBoxLayout(goldUnits_);
        segments->setContentsMargins(0, 0, 0, 0);
        segments->setSpacing(0);
        goldGroup_ = new QButtonGroup(goldUnits_);
        const std::pair<const char*, const char*> options[] = {{"Troy oz", "اونس"}, {"Gram", "گرم"}};
        for (int i = 0; i < 2; ++i) {
            auto* option = new QToolButton(goldUnits_);
            option->setCheckable(true);
            option->setText(qt(fa ? options[i].second : options[i].first));
            option->setFont(TirakFonts::font(TextStyle::subheadline, fa));
            option->setChecked(i == 0);
            // The index doubles as the button's id: 0 for the ounce, 1 for the gram. The click
            // handler and refresh() both count on that.
            goldGroup_->addButton(option, i);
            segments->addWidget(option);
        }
        // idClicked follows a click but not setChecked(), so refresh() can set the checked button
        // without coming back here.
        connect(goldGroup_, &QButtonGroup::idClicked, this, [this](int id) {
            model_.setPerGram(id == 1);
            refresh();
        });
        header->addWidget(goldUnits_);
    }
    card->addLayout(header);

    // The amounts: typed above, converted below; always left to right.
    amountBox_ = new AmountBox(this);
    amountBox_->setLayoutDirection(Qt::LeftToRight);
    auto* box = new QVBoxLayout(amountBox_);
    box->setContentsMargins(12, 9, 12, 9);
    box->setSpacing(5);
    // Builds one line of the box, badge and unit first, then the amount with the stretch. The flag
    // picks the object names, the weight of the amount and the members that keep the widgets. The
    // box stacks lines in call order, so the input row has to be made before the divider and the
    // result row.
    const auto row = [&](bool inputRow) {
        auto* line = new QHBoxLayout;
        line->setSpacing(8);
        auto* badgeAndUnit = new QHBoxLayout;
        badgeAndUnit->setSpacing(6);
        auto* badge = new InstrumentBadge(amountBox_);
        auto* unit = plainLabel(amountBox_);
        unit->setObjectName(inputRow ? QStringLiteral("price.calculator.inputUnit")
                                     : QStringLiteral("price.calculator.outputUnit"));
        QFont unitFont = TirakFonts::font(TirakFonts::pixelSize(TextStyle::subheadline) + 1, QFont::Medium, fa);
        unit->setFont(unitFont);
        // Minimum treats the size hint as the smallest width, so a long amount cannot squeeze the
        // unit.
        unit->setSizePolicy(QSizePolicy::Minimum, QSizePolicy::Preferred);
        badgeAndUnit->addWidget(badge);
        badgeAndUnit->addWidget(unit);
        line->addLayout(badgeAndUnit);
        auto* amount = new FittedText(0.45, amountBox_);
        amount->setObjectName(inputRow ? QStringLiteral("price.calculator.input")
                                       : QStringLiteral("price.calculator.result"));
        amount->setFont(TirakFonts::font(26, inputRow ? QFont::Medium : QFont::DemiBold, false));
        line->addWidget(amount, 1);
        box->addLayout(line);
        if (inputRow) {
            inputBadge_ = badge;
            inputUnit_ = unit;
            input_ = amount;
        } else {
            outputBadge_ = badge;
            outputUnit_ = unit;
            result_ = amount;
        }
    };
    row(true);
    auto* divider = new QFrame(amountBox_);
    divider->setFrameShape(QFrame::HLine);
    divider->setFrameShadow(QFrame::Plain);
    // applyColors() finds the divider by this name, since no member keeps it.
    divider->setObjectName(QStringLiteral("divider"));
    box->addWidget(divider);
    row(false);
    card->addWidget(amountBox_);

    note_ = plainLabel(this);
    note_->setFont(TirakFonts::font(TextStyle::footnote, fa));
    note_->setWordWrap(true);
    card->addWidget(note_);

    // The keypad, always left to right.
    auto* keypadHost = new QWidget(this);
    keypadHost->setLayoutDirection(Qt::LeftToRight);
    auto* grid = new QGridLayout(keypadHost);
    grid->setContentsMargins(0, 0, 0, 0);
    grid->setSpacing(8);
    const int digitRows[3][3] = {{7, 8, 9}, {4, 5, 6}, {1, 2, 3}};
    for (int r = 0; r < 3; ++r)
        for (int c = 0; c < 3; ++c) {
            // Row 1, column 2 gives 6, for example, under the name price.calculator.6.
            const int digit = digitRows[r][c];
            // `digit` is captured by value because the loop variable is gone by the time the key
            // is clicked.
            addKey(grid, r, c, 1, QStringLiteral("price.calculator.%1").arg(digit), QString::number(digit), 0,
                   QString::number(digit), [this, digit] { model_.pressDigit(digit); });
        }
    // Zero spans columns 0 and 1, which leaves column 2 of the bottom row to the decimal point and
    // column 3 to equals.
    addKey(grid, 3, 0, 2, QStringLiteral("price.calculator.0"), QStringLiteral("0"), 0, QStringLiteral("0"),
           [this] { model_.pressDigit(0); });
    addKey(grid, 0, 3, 1, QStringLiteral("price.calculator.clear"), QStringLiteral("AC"), 0,
           qt(fa ? "پاک کردن همه" : "Clear all"), [this] { model_.clearAll(); });
    addKey(grid, 1, 3, 1, QStringLiteral("price.calculator.delete"), {}, 1, qt(fa ? "حذف یک رقم" : "Delete last digit"),
           [this] { model_.deleteLast(); });
    addKey(grid, 2, 3, 1, QStringLiteral("price.calculator.swap"), {}, 2,
           qt(fa ? "تغییر جهت تبدیل" : "Swap conversion direction"), [this] { model_.swapDirection(); });
    addKey(grid, 3, 2, 1, QStringLiteral("price.calculator.decimal"), QStringLiteral("."), 0,
           qt(fa ? "ممیز" : "Decimal point"), [this] { model_.pressDecimalPoint(); });
    addKey(grid, 3, 3, 1, QStringLiteral("price.calculator.equals"), {}, 3, qt(fa ? "محاسبه" : "Calculate"),
           [this] { model_.calculate(); });
    card->addWidget(keypadHost);
    card->addStretch(1);

    applyColors();
    refresh();
}

// Makes one key and ties its click to `action` followed by refresh(), so callers pass only the
// change to model_. The grid must already sit on a widget, which becomes the key's parent.
QAbstractButton* MarketCalculatorView::addKey(QGridLayout* grid, int row, int column, int span, const QString& id,
                                              const QString& title, int glyph, const QString& label,
                                              const std::function<void()>& action)
{
    // The number is cast straight to the enum, so the 0 to 3 passed by the constructor must stay
    // in line with the values of CapsuleKey::Glyph.
    auto* key = new CapsuleKey(title, static_cast<CapsuleKey::Glyph>(glyph), grid->parentWidget());
    key->setObjectName(id);
    key->setAccessibleName(label);
    key->setFont(TirakFonts::font(TirakFonts::pixelSize(TextStyle::title2) + 3, QFont::Medium, false));
    // `action` is copied into the lambda, as the reference ends with this call.
    connect(key, &QAbstractButton::clicked, this, [this, action] {
        action();
        refresh();
    });
    grid->addWidget(key, row, column, 1, span);
    keys_.append(key);
    return key;
}

void MarketCalculatorView::applyColors()
{
    const bool dark = isDarkPalette(*this);
    const QColor ink = TirakColors::ink(dark);
    const QColor jade = TirakColors::jade(dark);
    if (goldUnits_) SegmentLook::apply(goldUnits_, dark);
    for (QAbstractButton* key : keys_) {
        // The cast relies on addKey() being the one place that fills keys_, with CapsuleKey
        // objects.
        auto* capsule = static_cast<CapsuleKey*>(key);
        if (key->objectName() == QLatin1String("price.calculator.equals"))
            capsule->setColors(Qt::white, TirakColors::selectedFill(dark));
        else if (key->objectName() == QLatin1String("price.calculator.swap"))
            capsule->setColors(jade, withAlpha(ink, 0.075));
        else
            capsule->setColors(ink, withAlpha(ink, 0.075));
    }
    input_->setColor(ink);
    result_->setColor(jade);
    QPalette muted = note_->palette();
    muted.setColor(QPalette::WindowText, TirakColors::muted(dark));
    // The palette goes to the label and not to this widget, so changeEvent() is not set off again
    // from here.
    note_->setPalette(muted);
    if (auto* divider = amountBox_->findChild<QFrame*>(QStringLiteral("divider"))) {
        QPalette line = divider->palette();
        // A plain line frame is drawn in WindowText, so that role carries the divider's colour.
        line.setColor(QPalette::WindowText, withAlpha(ink, 0.12));
        divider->setPalette(line);
    }
}

void MarketCalculatorView::refresh()
{
    // Calling an empty std::function would throw, so a missing source counts as no rate. The one
    // value serves both result and note, which therefore cannot disagree about the price.
    const std::optional<MarketConversionRate> rate = rate_ ? rate_(model_.perGram()) : std::nullopt;
    const bool fromToman = model_.fromToman();
    // No instrument stands for the toman side: converting from toman leaves the input badge
    // without one and gives the item to the output badge.
    inputBadge_->setInstrument(fromToman ? std::nullopt : std::optional<MarketInstrument>(model_.item()));
    outputBadge_->setInstrument(fromToman ? std::optional<MarketInstrument>(model_.item()) : std::nullopt);
    inputUnit_->setText(qt(model_.inputUnit()));
    outputUnit_->setText(qt(model_.outputUnit()));
    input_->setText(qt(model_.groupedInput()));
    result_->setText(qt(model_.result(rate)));
    const std::optional<std::string> note = model_.note(rate);
    note_->setText(note ? qt(*note) : QString());
    // A hidden label takes no room in the layout, so the keypad moves up when there is no note.
    note_->setVisible(note.has_value());
    note_->setObjectName(rate ? QString() : QStringLiteral("price.calculator.unavailable"));
    if (goldGroup_) goldGroup_->button(model_.perGram() ? 1 : 0)->setChecked(true);
}

// Anything not handled goes to the base class, which ignores the event and so lets it travel on to
// the parent widget.
void MarketCalculatorView::keyPressEvent(QKeyEvent* event)
{
    const QString text = event->text();
    bool handled = false;
    if (event->key() == Qt::Key_Backspace || event->key() == Qt::Key_Delete) {
        model_.deleteLast();
        handled = true;
    } else if (event->key() == Qt::Key_Return || event->key() == Qt::Key_Enter) {
        model_.calculate();
        handled = true;
    } else if (event->key() == Qt::Key_Escape) {
        // Escape belongs to the sheet around the calculator; clearing is the AC key's.
        QFrame::keyPressEvent(event);
        return;
    } else {
        // type() stands left of || so that it runs for every character. With the operands swapped,
        // a text of "12" would stop at the 1. A key without text, such as Shift alone, leaves
        // `handled` false.
        for (const char32_t c : text.toUcs4()) handled = model_.type(c) || handled;
    }
    if (!handled) {
        QFrame::keyPressEvent(event);
        return;
    }
    refresh();
    event->accept();
}

void MarketCalculatorView::paintEvent(QPaintEvent*)
{
    // The card: the panel colour inside a rounded rectangle, a faint outline.
    QPainter painter(this);
    painter.setRenderHint(QPainter::Antialiasing);
    const bool dark = isDarkPalette(*this);
    painter.setPen(QPen(withAlpha(TirakColors::line(dark), 0.25), 0.75));
    painter.setBrush(TirakColors::card(dark));
    // The pen is centred on the path and reaches 0.375 to either side, so the inset of 0.5 keeps
    // the outline inside the widget instead of cut at its edge.
    painter.drawRoundedRect(QRectF(rect()).adjusted(0.5, 0.5, -0.5, -0.5), 17, 17);
}

void MarketCalculatorView::changeEvent(QEvent* event)
{
    if (event->type() == QEvent::PaletteChange) applyColors();
    QFrame::changeEvent(event);
}

} // namespace tirak
