/*
 * Edits the held quantity of one instrument and writes it through the portfolio. Typed text goes
 * through saveDraft, which parses it, and then persist, which stores it; Remove calls persist
 * directly with zero. stored_ mirrors the portfolio's amount and is renewed by followStoredAmount
 * when the portfolio reports a change. The buttons are derived in refresh from comparing the box's
 * text with the text of stored_, so stored_ has to be up to date before refresh runs. The saved
 * signal comes last, after the box and the message are settled.
 */
#include "TirakCore/views/portfolio/PortfolioHoldingEditor.h"

#include "TirakCore/portfolio/HoldingAmount.h"
#include "TirakCore/portfolio/PortfolioStorageError.h"
#include "TirakCore/views/kit/TirakColors.h"
#include "TirakCore/views/kit/TirakFonts.h"
#include "TirakCore/views/portfolio/PortfolioViewModel.h"

#include <QEvent>
#include <QHBoxLayout>
#include <QLabel>
#include <QLineEdit>
#include <QPainter>
#include <QPainterPath>
#include <QPushButton>
#include <QVBoxLayout>

namespace tirak {

namespace {

// Lightness runs from 0 to 255, so a window colour in the lower half counts as dark.
bool darkPalette(const QWidget& widget) { return widget.palette().color(QPalette::Window).lightness() < 128; }

QString qt(std::string_view text) { return QString::fromUtf8(text.data(), qsizetype(text.size())); }

QString heading(bool fa) { return fa ? QStringLiteral("مقدار دارایی") : QStringLiteral("Amount held"); }

// Nothing held gives an empty string, the same text as an empty box, so the two compare as equal.
QString amountText(const std::optional<Decimal>& amount)
{
    return amount ? QString::fromStdString(HoldingAmount::text(*amount)) : QString();
}

// The quantity box's rounded fill and its edge, jade while the field is being typed in.
class QuantityBox : public QWidget {
public:
    explicit QuantityBox(QWidget* parent) : QWidget(parent) {}
    // Set by the editor once the line edit exists; the box paints its resting edge while this is
    // null.
    QLineEdit* field = nullptr;

protected:
    void paintEvent(QPaintEvent*) override
    {
        QPainter painter(this);
        painter.setRenderHint(QPainter::Antialiasing);
        const bool dark = darkPalette(*this);
        const bool editing = field && field->hasFocus();
        const qreal line = editing ? 1.5 : 0.75;
        QPainterPath shape;
        // A stroke is centred on its path, so the shape is inset by half the line width. The 1.5
        // wide editing edge is inset by 0.75 and stays inside the widget instead of being cut off.
        shape.addRoundedRect(QRectF(rect()).adjusted(line / 2, line / 2, -line / 2, -line / 2), 10, 10);
        QColor fill = TirakColors::ink(dark);
        fill.setAlphaF(0.045f);
        painter.fillPath(shape, fill);
        QColor edge = editing ? TirakColors::jade(dark) : TirakColors::muted(dark);
        // Scales the alpha instead of replacing it, which keeps any transparency the muted colour
        // already has.
        if (!editing) edge.setAlphaF(edge.alphaF() * 0.3f);
        painter.strokePath(shape, QPen(edge, line));
    }
};

QFont semibold(TextStyle style, bool fa)
{
    QFont font = TirakFonts::font(style, fa);
    font.setWeight(QFont::DemiBold);
    return TirakFonts::font(font, fa);
}

} // namespace

QString PortfolioHoldingEditor::saveFailure(bool fa)
{
    return fa ? QStringLiteral("دارایی ذخیره نشد. دوباره تلاش کنید.")
              : QStringLiteral("Couldn’t save your holding. Try again.");
}

// The parameter item is moved from in the initialiser list, so everything after it must read
// item_. stored_ is declared after portfolio_ and item_ and can therefore be initialised from
// both.
PortfolioHoldingEditor::PortfolioHoldingEditor(PortfolioViewModel& portfolio, MarketInstrument item, bool fa,
                                               QWidget* parent)
    : QWidget(parent), portfolio_(portfolio), item_(std::move(item)), fa_(fa), stored_(portfolio.amount(item_))
{
    setObjectName(QStringLiteral("portfolio.editor.") + QString::fromStdString(item_.id()));
    auto* column = new QVBoxLayout(this);
    column->setContentsMargins(0, 0, 0, 0);
    column->setSpacing(8);

    auto* headingRow = new QHBoxLayout;
    auto* title = new QLabel(heading(fa), this);
    title->setTextFormat(Qt::PlainText);
    title->setFont(semibold(TextStyle::subheadline, fa));
    headingRow->addWidget(title);
    headingRow->addStretch(1);
    remove_ = new QPushButton(fa ? QStringLiteral("حذف") : QStringLiteral("Remove"), this);
    remove_->setObjectName(QStringLiteral("portfolio.remove"));
    remove_->setFlat(true);
    remove_->setCursor(Qt::PointingHandCursor);
    remove_->setFont(TirakFonts::font(TextStyle::subheadline, fa));
    remove_->setStyleSheet(QStringLiteral("QPushButton { border: none; padding: 2px 4px; color: %1; }")
                               .arg(TirakColors::holiday(darkPalette(*this)).name()));
    // Removal skips the draft and its parsing, so it works whatever is typed in the box.
    connect(remove_, &QPushButton::clicked, this, [this] { persist(Decimal(0)); });
    headingRow->addWidget(remove_);
    column->addLayout(headingRow);

    // The box and its unit read left to right in both languages.
    auto* box = new QuantityBox(this);
    box_ = box;
    box_->setLayoutDirection(Qt::LeftToRight);
    box_->setMinimumSize(100, 44);
    auto* boxRow = new QHBoxLayout(box_);
    boxRow->setContentsMargins(11, 0, 11, 0);
    boxRow->setSpacing(8);
    field_ = new QLineEdit(box_);
    // The box paints its edge from this field's focus, and the event filter installed below tells
    // it when to repaint.
    box->field = field_;
    field_->setObjectName(QStringLiteral("portfolio.amount"));
    field_->setFrame(false);
    field_->setPlaceholderText(QStringLiteral("0"));
    field_->setAlignment(Qt::AlignLeft | Qt::AlignVCenter);
    field_->setLayoutDirection(Qt::LeftToRight);
    field_->setFont(TirakFonts::font(TextStyle::body, false));
    field_->setStyleSheet(QStringLiteral("QLineEdit { background: transparent; }"));
    const QString unit = QString::fromStdString(HoldingAmount::unit(item_, fa));
    field_->setAccessibleName(heading(fa) + QStringLiteral(" \u00b7 ") + unit);
    field_->installEventFilter(this);
    boxRow->addWidget(field_, 1);
    auto* unitLabel = new QLabel(unit, box_);
    unitLabel->setTextFormat(Qt::PlainText);
    unitLabel->setFont(TirakFonts::font(TextStyle::subheadline, fa));
    QPalette muted = unitLabel->palette();
    muted.setColor(QPalette::WindowText, muted.color(QPalette::PlaceholderText));
    unitLabel->setPalette(muted);
    unitLabel->setSizePolicy(QSizePolicy::Fixed, QSizePolicy::Preferred);
    boxRow->addWidget(unitLabel);

    save_ = new QPushButton(this);
    save_->setObjectName(QStringLiteral("portfolio.save"));
    save_->setDefault(false);
    // The box's returnPressed already runs saveDraft, so Save stays out of a dialog's own handling
    // of Return, which would press it a second time.
    save_->setAutoDefault(false);
    save_->setFont(semibold(TextStyle::subheadline, fa));
    save_->setMinimumSize(43, 27);
    save_->setCursor(Qt::PointingHandCursor);
    const bool dark = darkPalette(*this);
    const QColor fill = TirakColors::selectedFill(dark);
    // Disabled, the button gives up its colour: a faint grey plate with muted text
    // (a paler teal read as enabled on dark paper, and white on it was unreadable on light).
    QColor idle = TirakColors::ink(dark);
    idle.setAlphaF(0.08);
    // The two disabled colours are written with their alpha, because the plain name() would drop
    // it and make the faint plate opaque.
    save_->setStyleSheet(QStringLiteral("QPushButton { background: %1; color: white; border: none; border-radius: 10px;"
                                        " padding: 6px 14px; }"
                                        "QPushButton:disabled { background: %2; color: %3; }")
                             .arg(fill.name(), idle.name(QColor::HexArgb),
                                  TirakColors::muted(dark).name(QColor::HexArgb)));
    connect(save_, &QPushButton::clicked, this, &PortfolioHoldingEditor::saveDraft);

    // The direction is only a starting point; arrange() turns the row into a column when the
    // editor is too narrow.
    controls_ = new QBoxLayout(QBoxLayout::LeftToRight);
    controls_->setSpacing(8);
    controls_->addWidget(box_, 1);
    controls_->addWidget(save_);
    column->addLayout(controls_);

    // Both code and kind are checked, so an instrument of another kind that shares the code does
    // not get the gram note.
    if (item_.id() == "XAU" && item_.kind() == MarketInstrument::Kind::metal) {
        auto* note = new QLabel(fa ? QStringLiteral("هر اونس تروا برابر با ۳۱٫۱۰۳۴۷۶۸ گرم است.")
                                   : QStringLiteral("1 troy ounce = 31.1034768 grams."),
                                this);
        note->setObjectName(QStringLiteral("portfolio.ounceNote"));
        note->setTextFormat(Qt::PlainText);
        note->setWordWrap(true);
        note->setFont(TirakFonts::font(TextStyle::caption, fa));
        note->setPalette(muted);
        column->addWidget(note);
    }

    errorLabel_ = new QLabel(this);
    errorLabel_->setObjectName(QStringLiteral("portfolio.error"));
    errorLabel_->setTextFormat(Qt::PlainText);
    errorLabel_->setWordWrap(true);
    errorLabel_->setFont(TirakFonts::font(TextStyle::caption, fa));
    QPalette red = errorLabel_->palette();
    red.setColor(QPalette::WindowText, TirakColors::holiday(darkPalette(*this)));
    errorLabel_->setPalette(red);
    errorLabel_->hide();
    column->addWidget(errorLabel_);

    // The text is set before textChanged is connected, so filling the box does not run the
    // handler; the refresh() at the end sets up the buttons instead.
    field_->setText(savedText());
    // Any edit withdraws the last message, since it spoke about the previous text.
    connect(field_, &QLineEdit::textChanged, this, [this] {
        setError(std::nullopt);
        refresh();
    });
    connect(field_, &QLineEdit::returnPressed, this, &PortfolioHoldingEditor::saveDraft);
    connect(&portfolio_, &PortfolioViewModel::changed, this, &PortfolioHoldingEditor::followStoredAmount);
    refresh();
}

QString PortfolioHoldingEditor::draft() const { return field_->text(); }
void PortfolioHoldingEditor::setDraft(const QString& text) { field_->setText(text); }
QString PortfolioHoldingEditor::savedText() const { return amountText(stored_); }
// An empty box with nothing held matches savedText() but is not a saved state: the button then
// reads Save and is disabled, rather than claiming something was stored.
bool PortfolioHoldingEditor::isSavedState() const { return stored_ && draft() == savedText(); }

void PortfolioHoldingEditor::saveDraft()
{
    // The parser is given a view into these bytes, so they are kept in a named variable that
    // outlives the call.
    const QByteArray typed = draft().toUtf8();
    const auto parsed = HoldingAmount::parse(std::string_view(typed.constData(), std::size_t(typed.size())), item_);
    // A refused quantity stops here with the parser's own message; the box keeps its text and
    // nothing is written.
    if (!parsed) {
        setError(qt(parsed.error().message(fa_)));
        return;
    }
    persist(parsed.value());
}

// Stores first and touches the box only on success, so a failure returns with the typed text
// intact and saved() not emitted.
void PortfolioHoldingEditor::persist(const Decimal& amount)
{
    try {
        portfolio_.save(amount, item_);
    } catch (const PortfolioStorageError& failure) {
        // A file from another version is not fixed by trying again.
        if (failure.kind() == PortfolioStorageError::Kind::document)
            setError(fa_ ? QStringLiteral("فایل دارایی‌ها با نسخهٔ دیگری از برنامه ذخیره شده و اینجا قابل تغییر نیست.")
                         : QStringLiteral("Your holdings file was saved by another version of the app and can’t be "
                                          "changed here."));
        else
            setError(saveFailure(fa_));
        return;
    } catch (const std::exception&) {
        setError(saveFailure(fa_));
        return;
    }
    // Replaces what was typed with the amount's standard text, and zero with an empty box, which
    // is how savedText() shows a holding that is gone.
    field_->setText(amount.isZero() ? QString() : QString::fromStdString(HoldingAmount::text(amount)));
    // Needed even though textChanged clears the message too: that signal is not sent when the new
    // text equals the old, for example on a retry that succeeds with the same text.
    setError(std::nullopt);
    field_->clearFocus();
    Q_EMIT saved();
}

// The old text is taken before stored_ changes, because it tells whether the box was untouched. If
// the stored text goes from "2" to "3", a box showing "2" follows to "3", while a box showing "25"
// stays and Save remains enabled. stored_ is updated before setText, whose textChanged handler
// runs refresh() and must compare with the new amount.
void PortfolioHoldingEditor::followStoredAmount()
{
    const auto now = portfolio_.amount(item_);
    if (now == stored_) return;
    const QString oldText = amountText(stored_);
    stored_ = now;
    // A quantity being typed is never overwritten.
    if (draft() == oldText) {
        field_->setText(amountText(now));
        setError(std::nullopt);
    }
    refresh();
}

void PortfolioHoldingEditor::setError(std::optional<QString> error)
{
    error_ = std::move(error);
    errorLabel_->setText(error_.value_or(QString()));
    errorLabel_->setVisible(error_.has_value());
}

// Save is enabled whenever the box differs from the stored text, so emptying the box of a held
// instrument enables it too. The layout is checked last because the button's width depends on the
// label just set.
void PortfolioHoldingEditor::refresh()
{
    remove_->setVisible(stored_.has_value());
    const bool savedState = isSavedState();
    save_->setText(savedState ? (fa_ ? QStringLiteral("ثبت شد") : QStringLiteral("Saved"))
                              : (fa_ ? QStringLiteral("ثبت") : QStringLiteral("Save")));
    save_->setEnabled(draft() != savedText());
    arrange();
}

void PortfolioHoldingEditor::arrange()
{
    // With a box needing 150, a spacing of 8 and a button of 60, the limit is 218: at 218 they
    // share a row, at 217 the button drops below. A width of 0 means the editor has not been laid
    // out yet and keeps the row.
    const int sideBySide = box_->minimumSizeHint().width() + controls_->spacing() + save_->sizeHint().width();
    const auto direction = width() >= sideBySide || width() == 0 ? QBoxLayout::LeftToRight : QBoxLayout::TopToBottom;
    if (controls_->direction() != direction) controls_->setDirection(direction);
}

void PortfolioHoldingEditor::resizeEvent(QResizeEvent* event)
{
    QWidget::resizeEvent(event);
    arrange();
}

// Focus changes in the line edit do not repaint its parent, so the box is updated by hand. The
// event itself is passed on, not consumed.
bool PortfolioHoldingEditor::eventFilter(QObject* watched, QEvent* event)
{
    if (watched == field_ && (event->type() == QEvent::FocusIn || event->type() == QEvent::FocusOut)) box_->update();
    return QWidget::eventFilter(watched, event);
}

} // namespace tirak
