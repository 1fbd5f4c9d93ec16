/*
 * Lists the held instruments and the rest of the catalogue in a searchable dialog, with at most
 * one row unfolded into an editor. What is shown depends on the search text, on shownHoldings_, a
 * snapshot of the portfolio's holdings, and on expanded_. A change to one of them leads to
 * rebuild(), which builds a fresh list and swaps it in, carrying an open editor over when its row
 * is still there. Presses on rows go through setExpanded, and portfolio changes arrive through
 * holdingsChanged. Writing is left to the editor, whose saved signal folds the row again.
 */
#include "TirakCore/views/portfolio/PortfolioHoldingsSheet.h"

#include "TirakCore/market/MarketCategory.h"
#include "TirakCore/portfolio/HoldingAmount.h"
#include "TirakCore/views/common/ShrinkingLabel.h"
#include "TirakCore/views/kit/ArtworkPainters.h"
#include "TirakCore/views/kit/ArtworkViews.h"
#include "TirakCore/views/kit/TirakColors.h"
#include "TirakCore/views/kit/TirakFonts.h"
#include "TirakCore/views/portfolio/PortfolioHoldingEditor.h"
#include "TirakCore/views/portfolio/PortfolioViewModel.h"
#include "TirakCore/views/portfolio/SetAsideNotice.h"

#include <QAbstractButton>
#include <QFrame>
#include <QHBoxLayout>
#include <QLabel>
#include <QLineEdit>
#include <QPainter>
#include <QPainterPath>
#include <QPushButton>
#include <QScrollArea>
#include <QScrollBar>
#include <QToolButton>
#include <QVBoxLayout>

#include <utility>

namespace tirak {

namespace {

// Compares the window colour's lightness, on a scale of 0 to 255, with the midpoint.
bool darkPalette(const QWidget& widget) { return widget.palette().color(QPalette::Window).lightness() < 128; }

QString qt(std::string_view text) { return QString::fromUtf8(text.data(), qsizetype(text.size())); }

QFont weighted(TextStyle style, bool fa, QFont::Weight weight)
{
    QFont font = TirakFonts::font(style, fa);
    font.setWeight(weight);
    return TirakFonts::font(font, fa);
}

// Lets mouse events fall through to the widget underneath, so a press on a label inside a row
// counts as a press on the row, and keeps the label out of the focus order.
void decorative(QWidget* widget)
{
    widget->setAttribute(Qt::WA_TransparentForMouseEvents);
    widget->setFocusPolicy(Qt::NoFocus);
}

// Takes the palette by value, so the caller's palette stays as it was until the result is set.
QPalette mutedPalette(QPalette palette)
{
    palette.setColor(QPalette::WindowText, palette.color(QPalette::PlaceholderText));
    return palette;
}

// One instrument's row: emblem, name over id, the held amount and a chevron.
class HoldingRow : public QAbstractButton {
public:
    // The object name is the key by which row() finds this widget again, so the prefix and id must
    // match there. An empty amount means the instrument is not held: the row then has no amount
    // label and its accessible description is empty.
    HoldingRow(const MarketInstrument& item, const QString& amount, bool expanded, bool fa, QWidget* parent)
        : QAbstractButton(parent)
    {
        setObjectName(QStringLiteral("portfolio.asset.") + QString::fromStdString(item.id()));
        setAccessibleName(QString::fromStdString(item.name(fa)));
        setAccessibleDescription(amount);
        setCursor(Qt::PointingHandCursor);
        setMinimumHeight(44);
        setSizePolicy(QSizePolicy::Expanding, QSizePolicy::Fixed);
        auto* row = new QHBoxLayout(this);
        row->setContentsMargins(0, 4, 0, 4);
        row->setSpacing(10);
        auto* artwork = new MarketArtworkView(item, 31, this);
        row->addWidget(artwork);
        auto* names = new QVBoxLayout;
        names->setSpacing(1);
        auto* name = new QLabel(QString::fromStdString(item.name(fa)), this);
        name->setTextFormat(Qt::PlainText);
        name->setFont(weighted(TextStyle::body, fa, QFont::Medium));
        decorative(name);
        names->addWidget(name);
        auto* id = new QLabel(QString::fromStdString(item.id()), this);
        id->setTextFormat(Qt::PlainText);
        QFont mono = TirakFonts::font(TextStyle::caption, false);
        mono.setFamily(QStringLiteral("monospace"));
        mono.setStyleHint(QFont::Monospace);
        id->setFont(mono);
        // A Latin code on the reading side of the row's names.
        id->setAlignment((fa ? Qt::AlignRight : Qt::AlignLeft) | Qt::AlignAbsolute | Qt::AlignVCenter);
        id->setPalette(mutedPalette(id->palette()));
        decorative(id);
        names->addWidget(id);
        row->addLayout(names, 1);
        row->addSpacing(6);
        if (!amount.isEmpty()) {
            auto* shown = new ShrinkingLabel(0.7, this);
            shown->setObjectName(QStringLiteral("portfolio.assetAmount"));
            shown->setFont(TirakFonts::font(TextStyle::subheadline, false));
            // Number and unit keep their left-to-right order even though a Persian sheet lays the
            // row out from right to left.
            shown->setForceLeftToRight(true);
            shown->setText(leftToRightIsolated(amount));
            shown->setAlignment(Qt::AlignTrailing | Qt::AlignVCenter);
            decorative(shown);
            row->addWidget(shown, 0);
        }
        auto* chevron = new QLabel(this);
        chevron->setPixmap(symbolIcon(expanded ? "symbol-chevron.up" : "symbol-chevron.down",
                                      TirakColors::muted(darkPalette(*this)), 11)
                               .pixmap(11, 11));
        decorative(chevron);
        row->addWidget(chevron);
    }

    // The vertical size policy is fixed, so this hint sets the row's height: what the contents
    // need, but at least 44.
    QSize sizeHint() const override { return layout()->sizeHint().expandedTo({0, 44}); }

protected:
    // Names, amount and chevron are child widgets, so the button itself has nothing to paint but
    // the faint hover tint.
    void paintEvent(QPaintEvent*) override
    {
        if (!underMouse()) return;
        QPainter painter(this);
        QColor hover = TirakColors::ink(darkPalette(*this));
        hover.setAlphaF(0.04f);
        painter.fillRect(rect(), hover);
    }
    // The tint is read from underMouse() while painting, so entering and leaving each have to ask
    // for a repaint.
    void enterEvent(QEnterEvent* event) override
    {
        QAbstractButton::enterEvent(event);
        update();
    }
    void leaveEvent(QEvent* event) override
    {
        QAbstractButton::leaveEvent(event);
        update();
    }
};

// The rounded well behind the search field.
class SearchWell : public QWidget {
public:
    using QWidget::QWidget;

protected:
    void paintEvent(QPaintEvent*) override
    {
        QPainter painter(this);
        painter.setRenderHint(QPainter::Antialiasing);
        QPainterPath shape;
        shape.addRoundedRect(QRectF(rect()), 12, 12);
        QColor fill = TirakColors::muted(darkPalette(*this));
        // The factors come to 0.2, so an opaque muted colour gives a fill of one fifth strength.
        fill.setAlphaF(fill.alphaF() * 0.1f * 2);
        painter.fillPath(shape, fill);
    }
};

QString amountText(const Decimal& amount, const MarketInstrument& item, bool fa)
{
    return QString::fromStdString(HoldingAmount::text(amount) + " " + HoldingAmount::unit(item, fa));
}

} // namespace

// shownHoldings_ starts as a copy of the current holdings, to be compared with the portfolio on
// later changes. The first rebuild() comes near the end because it reads search_ and fills list_,
// which must both exist by then.
PortfolioHoldingsSheet::PortfolioHoldingsSheet(PortfolioViewModel& portfolio, bool fa, QWidget* parent)
    : WindowSheet(parent), portfolio_(portfolio), fa_(fa), shownHoldings_(portfolio.holdings())
{
    setObjectName(QStringLiteral("portfolio.holdings"));
    setLayoutDirection(fa ? Qt::RightToLeft : Qt::LeftToRight);
    setLocale(fa ? QLocale(QStringLiteral("fa_IR")) : QLocale(QStringLiteral("en_US")));
    setWindowTitle(fa ? QStringLiteral("دارایی‌های من") : QStringLiteral("My holdings"));
    setFixedSize(fixedSize);
    QPalette tinted = palette();
    tinted.setColor(QPalette::Highlight, TirakColors::jade(darkPalette(*this)));
    setPalette(tinted);

    auto* column = new QVBoxLayout(this);
    column->setContentsMargins(0, 0, 0, 0);
    column->setSpacing(0);

    auto* header = new QHBoxLayout;
    header->setContentsMargins(20, 23, 20, 0);
    header->setSpacing(12);
    auto* title = new QLabel(windowTitle(), this);
    title->setObjectName(QStringLiteral("portfolio.editor.title"));
    title->setTextFormat(Qt::PlainText);
    title->setFont(weighted(TextStyle::title2, fa, QFont::Bold));
    header->addWidget(title);
    header->addStretch(1);
    done_ = new QPushButton(fa ? QStringLiteral("پایان") : QStringLiteral("Done"), this);
    done_->setObjectName(QStringLiteral("portfolio.editor.done"));
    done_->setFont(weighted(TextStyle::body, fa, QFont::DemiBold));
    // Keeps Return, pressed in the search field or an amount box, from pressing Done and closing
    // the sheet.
    done_->setAutoDefault(false);
    done_->setCursor(Qt::PointingHandCursor);
    done_->setStyleSheet(QStringLiteral("QPushButton { border: 1px solid %1; border-radius: 12px; padding: 4px 16px; }")
                             .arg(TirakColors::line(darkPalette(*this)).name()));
    connect(done_, &QPushButton::clicked, this, &QDialog::accept);
    header->addWidget(done_);
    column->addLayout(header);

    auto* well = new SearchWell(this);
    well->setMinimumHeight(44);
    auto* bar = new QHBoxLayout(well);
    bar->setContentsMargins(12, 0, 12, 0);
    bar->setSpacing(8);
    auto* glass = new QLabel(well);
    glass->setPixmap(symbolIcon("symbol-magnifyingglass", TirakColors::muted(darkPalette(*this)), 16).pixmap(16, 16));
    decorative(glass);
    bar->addWidget(glass);
    search_ = new QLineEdit(well);
    search_->setObjectName(QStringLiteral("portfolio.search"));
    search_->setFrame(false);
    search_->setPlaceholderText(fa ? QStringLiteral("جست‌وجوی نام یا نماد") : QStringLiteral("Search name or symbol"));
    search_->setFont(TirakFonts::font(TextStyle::body, fa));
    // Always laid out left to right; Persian text keeps to the right.
    search_->setLayoutDirection(Qt::LeftToRight);
    search_->setAlignment((fa ? Qt::AlignRight : Qt::AlignLeft) | Qt::AlignAbsolute | Qt::AlignVCenter);
    search_->setStyleSheet(QStringLiteral("QLineEdit { background: transparent; }"));
    bar->addWidget(search_, 1);
    clear_ = new QToolButton(well);
    clear_->setObjectName(QStringLiteral("portfolio.search.clear"));
    clear_->setAutoRaise(true);
    clear_->setIcon(symbolIcon("symbol-xmark.circle.fill", TirakColors::muted(darkPalette(*this)), 16));
    clear_->setAccessibleName(fa ? QStringLiteral("پاک کردن جست‌وجو") : QStringLiteral("Clear search"));
    clear_->setCursor(Qt::PointingHandCursor);
    clear_->hide();
    connect(clear_, &QToolButton::clicked, this, [this] {
        search_->clear();
        search_->setFocus();
    });
    bar->addWidget(clear_);
    auto* wellRow = new QHBoxLayout;
    wellRow->setContentsMargins(20, 12, 20, 12);
    wellRow->addWidget(well);
    column->addLayout(wellRow);

    setAside_ = new SetAsideNotice(SetAsideNotice::Subject::holdings, fa, this);
    setAside_->setContentsMargins(20, 0, 20, 10);
    // Connected before showSetAside() first fills the notice, so the portfolio misses no signal
    // the notice sends from then on.
    connect(setAside_, &SetAsideNotice::shown, &portfolio_, &PortfolioViewModel::noticeShown);
    connect(setAside_, &SetAsideNotice::closed, &portfolio_, &PortfolioViewModel::noticeClosed);
    column->addWidget(setAside_);

    auto* divider = new QFrame(this);
    divider->setFrameShape(QFrame::HLine);
    divider->setFixedHeight(1);
    // Takes the line colour at an alpha of 70 out of 255, about 27 percent, and writes it with the
    // alpha included so the style sheet keeps it.
    divider->setStyleSheet(QStringLiteral("QFrame { border: none; background: %1; }")
                               .arg(QColor(TirakColors::line(darkPalette(*this)).red(),
                                           TirakColors::line(darkPalette(*this)).green(),
                                           TirakColors::line(darkPalette(*this)).blue(), 70)
                                        .name(QColor::HexArgb)));
    column->addWidget(divider);

    list_ = new QScrollArea(this);
    list_->setObjectName(QStringLiteral("portfolio.catalog"));
    list_->setFrameShape(QFrame::NoFrame);
    list_->setWidgetResizable(true);
    list_->setHorizontalScrollBarPolicy(Qt::ScrollBarAlwaysOff);
    list_->viewport()->setAutoFillBackground(false); // the sheet's paper shows through
    column->addWidget(list_, 1);

    // Typing folds the open row. expanded_ is reset directly because setExpanded returns early
    // when nothing is open, while a new query needs a new list in either case. With expanded_
    // empty, rebuild() does not carry the editor over, so an unsaved quantity goes with the old
    // list.
    connect(search_, &QLineEdit::textChanged, this, [this](const QString& text) {
        clear_->setVisible(!text.isEmpty());
        expanded_.reset();
        rebuild();
    });
    connect(&portfolio_, &PortfolioViewModel::changed, this, &PortfolioHoldingsSheet::holdingsChanged);
    rebuild();
    showSetAside();
}

QString PortfolioHoldingsSheet::setAsideNotice() const { return setAside_->text(); }

void PortfolioHoldingsSheet::showSetAside() { setAside_->setCopy(portfolio_.state().holdingsSetAside); }

// Walks the stored instruments rather than the holdings, so the rows follow that list's order, and
// a holding missing from it gets no row here.
std::vector<MarketInstrument> PortfolioHoldingsSheet::heldList() const
{
    // Kept in a named variable because the search is built from a view into these bytes.
    const QByteArray query = search_->text().toUtf8();
    const MarketSearch search(std::string_view(query.constData(), std::size_t(query.size())));
    std::vector<MarketInstrument> held;
    for (const auto& item : MarketInstrument::storedInstruments())
        if (shownHoldings_.contains(item) && search.matches(item)) held.push_back(item);
    return held;
}

// Supplies each category's candidates to the search. Indexes are left out, and so are held
// instruments, which already have their row under the holdings heading.
std::vector<MarketSearch::Section> PortfolioHoldingsSheet::catalogSections() const
{
    const QByteArray query = search_->text().toUtf8();
    const MarketSearch search(std::string_view(query.constData(), std::size_t(query.size())));
    return search.sections([this](MarketCategory category) {
        std::vector<MarketInstrument> items;
        for (const auto& item : category.instruments())
            if (!item.isIndex() && !shownHoldings_.contains(item)) items.push_back(item);
        return items;
    });
}

// Pressing the open row folds it; pressing another moves the single expansion there, which folds
// the first. The search field gives up focus but keeps its text, so the filtered list stays.
void PortfolioHoldingsSheet::pressRow(const MarketInstrument& item)
{
    search_->clearFocus();
    setExpanded(expanded_ == item ? std::nullopt : std::optional<MarketInstrument>(item));
}

// An unchanged choice returns before rebuild(), which would otherwise replace the whole list for
// nothing.
void PortfolioHoldingsSheet::setExpanded(std::optional<MarketInstrument> item)
{
    if (item == expanded_) return;
    expanded_ = std::move(item);
    rebuild();
}

void PortfolioHoldingsSheet::holdingsChanged()
{
    // A save may have found the file unreadable and started a new one.
    showSetAside();
    // The notice is refreshed above this check because it can change while the holdings stay
    // equal. The snapshot then spares a rebuild when the portfolio reports a change that does not
    // touch the holdings.
    if (portfolio_.holdings() == shownHoldings_) return;
    // Must be renewed before rebuild(), which takes both the grouping and the amounts from the
    // snapshot and not from the portfolio.
    shownHoldings_ = portfolio_.holdings();
    rebuild();
}

// Looks in the current list only, so the result is null for an instrument that the search filters
// out. The pointer should not be kept, since the next rebuild() replaces the rows.
QAbstractButton* PortfolioHoldingsSheet::row(const MarketInstrument& item) const
{
    if (!list_->widget()) return nullptr;
    return list_->widget()->findChild<QAbstractButton*>(QStringLiteral("portfolio.asset.") +
                                                        QString::fromStdString(item.id()));
}

QLabel* PortfolioHoldingsSheet::noMatch() const
{
    return list_->widget() ? list_->widget()->findChild<QLabel*>(QStringLiteral("portfolio.noMatch")) : nullptr;
}

QStringList PortfolioHoldingsSheet::sectionTitles() const
{
    QStringList titles;
    if (!list_->widget()) return titles;
    for (auto* label : list_->widget()->findChildren<QLabel*>(QStringLiteral("portfolio.section")))
        titles << label->text();
    return titles;
}

// Builds the new content completely before swapping it in. The steps depend on their order: pick
// the editor to keep, create the rows and move that editor into them, then discard the old list
// with whatever is still inside it.
void PortfolioHoldingsSheet::rebuild()
{
    auto* content = new QWidget;
    content->setAutoFillBackground(false);
    auto* rows = new QVBoxLayout(content);
    rows->setContentsMargins(20, 4, 20, 12);
    rows->setSpacing(0);

    // An open editor moves over to the new list, so a quantity being typed survives.
    PortfolioHoldingEditor* keptEditor = nullptr;
    if (editor_ && expanded_ && editor_->item() == *expanded_) keptEditor = editor_;
    // Cleared so that after the rows are made it is set only if an open row was created; the check
    // below compares it with the kept editor to find one left without a row.
    editor_ = nullptr;
    QWidget* expandedRow = nullptr;

    auto addSection = [&](const QString& title) {
        auto* heading = new QLabel(title, content);
        heading->setObjectName(QStringLiteral("portfolio.section"));
        heading->setTextFormat(Qt::PlainText);
        heading->setFont(weighted(TextStyle::caption, fa_, QFont::DemiBold));
        heading->setPalette(mutedPalette(heading->palette()));
        heading->setContentsMargins(0, 12, 0, 4);
        rows->addWidget(heading);
    };
    auto addRow = [&](const MarketInstrument& item) {
        const auto held = shownHoldings_.find(item);
        const QString amount = held == shownHoldings_.end() ? QString() : amountText(held->second, item, fa_);
        const bool open = expanded_ == item;
        auto* row = new HoldingRow(item, amount, open, fa_, content);
        // The item is captured by value, because the vectors it comes from are gone when rebuild()
        // returns, while the row can be clicked long after.
        connect(row, &QAbstractButton::clicked, this, [this, item] { pressRow(item); });
        rows->addWidget(row);
        // Everything below concerns the unfolded row, which gets the editor directly beneath it.
        if (!open) return;
        expandedRow = row;
        PortfolioHoldingEditor* editor = keptEditor;
        if (editor)
            editor->setParent(content);
        else {
            editor = new PortfolioHoldingEditor(portfolio_, item, fa_, content);
            // Connected for a new editor only. A kept one still has its connection, and a second
            // would run the handler twice per save.
            connect(editor, &PortfolioHoldingEditor::saved, this, [this] { setExpanded(std::nullopt); });
        }
        // Moving a widget to a new parent hides it, so a kept editor has to be shown again.
        editor->show();
        editor_ = editor;
        rows->addWidget(editor);
        rows->addSpacing(8);
    };

    // Both lists are made up front because the empty state below depends on neither having a
    // match.
    const auto held = heldList();
    const auto sections = catalogSections();
    if (!held.empty()) {
        addSection(fa_ ? QStringLiteral("دارایی‌های ثبت‌شده") : QStringLiteral("Your holdings"));
        for (const auto& item : held) addRow(item);
    }
    for (const auto& section : sections) {
        addSection(qt(section.id.title(fa_)));
        for (const auto& item : section.items) addRow(item);
    }
    if (held.empty() && sections.empty()) {
        // Together with the stretch after the rows, this one centres the message vertically. With
        // matches there is only the lower stretch, which keeps the rows at the top.
        rows->addStretch(1);
        auto* glass = new QLabel(content);
        glass->setPixmap(symbolIcon("symbol-magnifyingglass", TirakColors::muted(darkPalette(*this)), 32).pixmap(32, 32));
        glass->setAlignment(Qt::AlignCenter);
        rows->addWidget(glass);
        auto* message = new QLabel(fa_ ? QStringLiteral("دارایی پیدا نشد") : QStringLiteral("No matching assets"),
                                   content);
        message->setObjectName(QStringLiteral("portfolio.noMatch"));
        message->setTextFormat(Qt::PlainText);
        message->setAlignment(Qt::AlignCenter);
        message->setFont(weighted(TextStyle::title3, fa_, QFont::DemiBold));
        rows->addWidget(message);
    }
    rows->addStretch(1);

    // An unfolded editor that no longer has a row (the search hides it) goes.
    if (keptEditor && editor_ != keptEditor) keptEditor->deleteLater();
    // The old list is deleted later, not here, because rebuild() can run inside a signal from one
    // of its own widgets, such as a row's click or the editor's saved. A kept editor has already
    // moved to the new content and is not deleted with it.
    if (QWidget* old = list_->takeWidget()) {
        old->hide();
        old->deleteLater();
    }
    list_->setWidget(content);

    // Before the sheet is on screen the list has no height to centre in yet.
    centreOnShow_ = expandedRow && !isVisible();
    if (expandedRow && !centreOnShow_) centreExpandedRow();
}

void PortfolioHoldingsSheet::showEvent(QShowEvent* event)
{
    WindowSheet::showEvent(event);
    // Reading the flag also clears it, so showing the sheet again does not move the list unless a
    // rebuild made while hidden asks for it.
    if (std::exchange(centreOnShow_, false)) centreExpandedRow();
}

// Puts the middle of the open row at the middle of the viewport; the editor below the row is not
// counted. A row at 400 with a height of 44 has its middle at 422, and in a viewport of 500 the
// list scrolls to 422 - 250 = 172. Near the ends the scroll bar limits the value: a middle at 26
// would give -224 and becomes 0.
void PortfolioHoldingsSheet::centreExpandedRow()
{
    QAbstractButton* open = expanded_ ? row(*expanded_) : nullptr;
    QWidget* content = list_->widget();
    // The row may be absent although expanded_ is set, when the current list does not include that
    // instrument.
    if (!open || !content) return;
    // The new list's rows take their places now, not at the next turn of the loop.
    if (content->layout()) content->layout()->activate();
    const int middle = open->mapTo(content, QPoint(0, open->height() / 2)).y();
    list_->verticalScrollBar()->setValue(middle - list_->viewport()->height() / 2);
}

} // namespace tirak
