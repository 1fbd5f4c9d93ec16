/*
 * Fills a searchable price list, keeps it current, and opens a separate sheet for the instrument
 * that AppState holds as selected. rebuildList lays out the rows when the search text or the
 * favourites change and ends with refreshPrices, which price and fiat updates call alone so that
 * the rows stay in place. A row press only writes the selection; syncDetail answers the change
 * signal and makes the sheet match, and closing the sheet clears the selection. The portfolio
 * value takes its own path, from a subscription queued onto the page's thread.
 */
#include "TirakApp/legacy/LegacyMarketPage.h"

#include "TirakApp/legacy/LegacyMarketDetail.h"
#include "TirakApp/legacy/LegacyWorkspace.h"
#include "TirakApp/state/AppState.h"
#include "TirakCore/market/MarketFormat.h"
#include "TirakCore/market/MarketPriceDisplay.h"
#include "TirakCore/market/MarketSearch.h"
#include "TirakCore/views/common/WindowSheet.h"
#include "TirakCore/views/kit/TirakFonts.h"
#include "TirakCore/views/prices/MarketFavoriteButton.h"

#include <QHBoxLayout>
#include <QLabel>
#include <QLineEdit>
#include <QPointer>
#include <QPushButton>
#include <QScrollArea>
#include <QVBoxLayout>

#include <algorithm>

namespace tirak {

namespace {

QString pick(bool fa, const char* persian, const char* english)
{
    return QString::fromUtf8(fa ? persian : english);
}

QString qt(std::string_view text) { return QString::fromUtf8(text.data(), qsizetype(text.size())); }

// Plain text is forced because QLabel otherwise guesses the format and would render a text that
// looks like markup.
QLabel* plainLabel(const QString& text, QWidget* parent)
{
    auto* label = new QLabel(text, parent);
    label->setTextFormat(Qt::PlainText);
    return label;
}

} // namespace

// The first fill reads the models directly, because the signals tell only of later changes.
// listLayout_ is built on list_, so list_ must stay declared before it in the class.
LegacyMarketPage::LegacyMarketPage(LegacyWorkspace& workspace, QWidget* parent)
    : QWidget(parent)
    , workspace_(workspace)
    , state_(workspace.state())
    , portfolio_(workspace.state().prices().portfolio())
    , value_(new QLabel(this))
    , refresh_(new QPushButton(this))
    , search_(new QLineEdit(this))
    , list_(new QWidget)
    , listLayout_(new QVBoxLayout(list_))
{
    setObjectName(QStringLiteral("legacy.prices"));
    const bool fa = state_.fa();
    auto* page = new QVBoxLayout(this);
    page->setContentsMargins(0, 0, 0, 0);
    page->setSpacing(10);

    auto* header = new QHBoxLayout;
    auto* heading = plainLabel(pick(fa, "سبد دارایی", "Portfolio"), this);
    tirakFont(heading, TextStyle::headline, fa);
    header->addWidget(heading);
    value_->setObjectName(QStringLiteral("legacy.prices.portfolioValue"));
    value_->setTextFormat(Qt::PlainText);
    header->addWidget(value_);
    header->addStretch(1);
    refresh_->setObjectName(QStringLiteral("legacy.prices.refresh"));
    refresh_->setText(pick(fa, "به\u200cروزرسانی قیمت\u200cها", "Refresh prices"));
    header->addWidget(refresh_);
    page->addLayout(header);

    search_->setObjectName(QStringLiteral("legacy.prices.search"));
    search_->setPlaceholderText(pick(fa, "جست\u200cوجوی قیمت", "Search prices"));
    search_->setAccessibleName(search_->placeholderText());
    search_->setClearButtonEnabled(true);
    page->addWidget(search_);

    auto* scroll = new QScrollArea(this);
    scroll->setWidgetResizable(true);
    scroll->setHorizontalScrollBarPolicy(Qt::ScrollBarAlwaysOff);
    scroll->setWidget(list_);
    listLayout_->setContentsMargins(8, 8, 8, 8);
    listLayout_->setSpacing(4);
    page->addWidget(scroll, 1);

    PriceModel& prices = state_.prices();
    connect(refresh_, &QPushButton::clicked, this, [this] { state_.prices().refresh(true); });
    connect(&prices, &PriceModel::loadingChanged, this, [this](bool loading) { refresh_->setEnabled(!loading); });
    // A load may already be under way, and loadingChanged will not announce its start again.
    refresh_->setEnabled(!prices.loading());
    connect(&prices, &PriceModel::snapshotChanged, this, &LegacyMarketPage::refreshPrices);
    connect(&prices, &PriceModel::fiatChanged, this, &LegacyMarketPage::refreshPrices);
    connect(search_, &QLineEdit::textChanged, this, &LegacyMarketPage::rebuildList);
    connect(&state_, &AppState::marketFavoritesChanged, this, &LegacyMarketPage::rebuildList);
    connect(&state_, &AppState::selectedInstrumentChanged, this, &LegacyMarketPage::syncDetail);

    if (portfolio_) {
        // Portfolio changes arrive on any thread; they are shown on this one.
        subscription_ = portfolio_->subscribe([self = QPointer<LegacyMarketPage>(this)](const PortfolioModel::State&) {
            QMetaObject::invokeMethod(
                self.data(), [self] { if (self) self->refreshPortfolio(); }, Qt::QueuedConnection);
        });
    }
    refreshPortfolio();
    rebuildList();
    // A price link may have chosen the instrument before the page was built.
    QMetaObject::invokeMethod(this, &LegacyMarketPage::syncDetail, Qt::QueuedConnection);
}

// The portfolio is shared and can outlive the page, so the callback has to be withdrawn. The sheet
// belongs to the window, not to the page, and would otherwise stay open after it.
LegacyMarketPage::~LegacyMarketPage()
{
    if (portfolio_ && subscription_) portfolio_->unsubscribe(subscription_);
    if (sheet_) sheet_->deleteLater();
}

// The summary is read here instead of being carried over from the subscription, so several queued
// calls all end on the current value. Without a toman total the label is hidden rather than
// showing zero.
void LegacyMarketPage::refreshPortfolio()
{
    const std::optional<Decimal> toman = portfolio_ ? portfolio_->summary().toman : std::nullopt;
    value_->setVisible(toman.has_value());
    value_->setText(toman ? QString::fromStdString(MarketFormat::readingAmount(MarketFormat::toman(*toman, state_.fa()), state_.fa()))
                          : QString());
}

// Relies on rebuildList detaching the old headers: findChildren then returns only the current
// ones, in the order they were added.
QStringList LegacyMarketPage::sectionTitles() const
{
    QStringList titles;
    for (const QLabel* label : list_->findChildren<QLabel*>(QStringLiteral("legacy.prices.section")))
        titles << label->text();
    return titles;
}

QStringList LegacyMarketPage::rowTexts() const
{
    QStringList rows;
    for (int index = 0; index < listLayout_->count(); ++index) {
        QWidget* widget = listLayout_->itemAt(index)->widget();
        // Section headers and the closing stretch share this layout: the stretch has no widget,
        // and the headers lack the row prefix.
        if (!widget || !widget->objectName().startsWith(QStringLiteral("legacy.prices.row."))) continue;
        const auto* name = widget->findChild<QLabel*>(QStringLiteral("name"));
        const auto* price = widget->findChild<QLabel*>(QStringLiteral("price"));
        rows << name->text() + QLatin1Char('\t') + price->text();
    }
    return rows;
}

// Null when the list holds no row for the instrument, for example because the search filtered it
// out.
QWidget* LegacyMarketPage::row(const MarketInstrument& item) const
{
    return list_->findChild<QWidget*>(QStringLiteral("legacy.prices.row.") + QString::fromStdString(item.id()));
}

LegacyMarketDetail* LegacyMarketPage::detail() const
{
    return sheet_ ? sheet_->findChild<LegacyMarketDetail*>() : nullptr;
}

// Finds the price labels by name and reads the instrument's id from the property set in
// rebuildList, so no map of rows has to be kept. One now serves the whole pass, so the quotes are
// judged against the same moment.
void LegacyMarketPage::refreshPrices()
{
    const bool fa = state_.fa();
    const Date now = workspace_.clock().now();
    const PriceModel& prices = state_.prices();
    for (QLabel* price : list_->findChildren<QLabel*>(QStringLiteral("price"))) {
        const auto item = MarketInstrument::fromID(price->property("instrument").toString().toStdString());
        if (!item) continue;
        price->setText(QString::fromStdString(MarketFormat::readingAmount(
            MarketPriceDisplay::quote(*item, prices.snapshot(), prices.fiat(), now, fa).primary, fa)));
    }
}

void LegacyMarketPage::rebuildList()
{
    const bool fa = state_.fa();
    while (QLayoutItem* item = listLayout_->takeAt(0)) {
        // A heart's own press rebuilds the list: old rows die after it returns.
        if (QWidget* widget = item->widget()) {
            widget->hide();
            // Until deleteLater takes effect the old widget would still be a child of list_, and
            // row(), sectionTitles() and refreshPrices() would find it beside its successor of the
            // same name.
            widget->setParent(nullptr);
            widget->deleteLater();
        }
        delete item;
    }
    const MarketFavorites& favorites = state_.marketFavorites();
    const MarketSearch query(search_->text().toStdString());
    const auto sections =
        query.sections([&favorites](MarketCategory category) { return favorites.catalog(category); });
    for (const MarketSearch::Section& section : sections) {
        auto* header = plainLabel(qt(section.id.title(fa)), list_);
        header->setObjectName(QStringLiteral("legacy.prices.section"));
        tirakFont(header, TextStyle::headline, fa);
        listLayout_->addWidget(header);
        for (const MarketInstrument& item : section.items) {
            auto* row = new QWidget(list_);
            row->setObjectName(QStringLiteral("legacy.prices.row.") + QString::fromStdString(item.id()));
            auto* line = new QHBoxLayout(row);
            line->setContentsMargins(0, 0, 0, 0);
            auto* open = new QPushButton(row);
            open->setObjectName(QStringLiteral("open"));
            open->setFlat(true);
            open->setCursor(Qt::PointingHandCursor);
            // The button has no text of its own and its size hint ignores the layout inside it, so
            // this minimum gives the row its height.
            open->setMinimumHeight(28);
            auto* label = new QHBoxLayout(open);
            label->setContentsMargins(6, 0, 6, 0);
            auto* name = plainLabel(QString::fromStdString(item.name(fa)), open);
            name->setObjectName(QStringLiteral("name"));
            auto* price = plainLabel(QString(), open);
            price->setObjectName(QStringLiteral("price"));
            price->setProperty("instrument", QString::fromStdString(item.id()));
            // Mouse events pass through to the button, so a press on the name or the price counts
            // as one on the row.
            for (QLabel* text : {name, price}) text->setAttribute(Qt::WA_TransparentForMouseEvents);
            label->addWidget(name);
            label->addStretch(1);
            label->addWidget(price);
            // The visible text sits in child labels, so the button would otherwise have no name
            // for a screen reader.
            open->setAccessibleName(name->text());
            // item is captured by copy, since sections is gone by the time of the click.
            connect(open, &QPushButton::clicked, this, [this, item] { state_.setSelectedInstrument(item); });
            line->addWidget(open, 1);

            auto* heart = new MarketFavoriteButton(item, fa, row);
            heart->setObjectName(QStringLiteral("favorite"));
            heart->setFavorite(std::find(favorites.items.begin(), favorites.items.end(), item) != favorites.items.end());
            connect(heart, &MarketFavoriteButton::toggleRequested, this,
                    [this](const MarketInstrument& chosen) { state_.toggleFavorite(chosen); });
            line->addWidget(heart);
            listLayout_->addWidget(row);
        }
    }
    listLayout_->addStretch(1);
    refreshPrices();
}

// Brings the sheet in line with the selection. Choosing B while A is open drops A's sheet and
// opens one for B; a call with A still selected returns early and keeps what was typed there; no
// selection only closes the sheet.
void LegacyMarketPage::syncDetail()
{
    const std::optional<MarketInstrument>& selected = state_.selectedInstrument();
    if (sheet_) {
        const LegacyMarketDetail* shown = detail();
        if (selected && shown && shown->item() == *selected) return;
        WindowSheet* old = sheet_;
        // Cleared before the old sheet is hidden: should hiding it emit finished, the handler
        // below no longer matches and leaves the new selection alone.
        sheet_ = nullptr;
        old->hide();
        old->deleteLater();
    }
    if (!selected) return;
    // Each instrument gets a fresh sheet with fresh fields.
    auto* sheet = new WindowSheet(window());
    sheet->setObjectName(QStringLiteral("legacy.priceDetail"));
    const bool fa = state_.fa();
    sheet->setLayoutDirection(fa ? Qt::RightToLeft : Qt::LeftToRight);
    sheet->setLocale(fa ? QLocale(QStringLiteral("fa_IR")) : QLocale(QStringLiteral("en_US")));
    sheet->setWindowTitle(QString::fromStdString(selected->name(fa)));
    auto* content = new LegacyMarketDetail(*selected, workspace_, sheet);
    auto* layout = new QVBoxLayout(sheet);
    layout->setContentsMargins(0, 0, 0, 0);
    layout->addWidget(content);
    sheet->setFixedSize(LegacyMarketDetail::sheetSize(*selected));
    // Escape, the close button of the window manager: the instrument is deselected.
    connect(sheet, &QDialog::finished, this, [this, sheet] {
        // When the user closes the sheet, sheet_ still points to it and the selection is cleared;
        // that change leads back to syncDetail, which hides the sheet and schedules its deletion.
        // A sheet already replaced fails this test.
        if (sheet_ == sheet) state_.setSelectedInstrument(std::nullopt);
    });
    sheet_ = sheet;
    sheet->present();
}

} // namespace tirak
