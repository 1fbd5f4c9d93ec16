/*
 * Builds the prices page and keeps it in step with the application state. Search text, favourites
 * and the layout choice meet in regroup, which hands each section's instruments to its grid or its
 * list and empties the other. Scrolling, resizing and rearranged flows meet in revealVisible,
 * which makes views near the viewport through tileFor and rowFor; these cache them by instrument
 * id. New prices replace the shared snapshots and are pushed to the views already made and to the
 * open sheet. A selected instrument is scrolled to and opened by handleSelection once the page has
 * been shown.
 */
#include "TirakApp/pricepages/PricesView.h"

#include "TirakApp/pricepages/MarketDetail.h"
#include "TirakApp/pricepages/PriceFlow.h"
#include "TirakApp/state/AppState.h"
#include "TirakApp/style/Headings.h"
#include "TirakApp/style/SurfaceLook.h"
#include "TirakCore/views/common/PeriodicTicker.h"
#include "TirakCore/views/common/SegmentLook.h"
#include "TirakCore/views/common/SegmentedControl.h"
#include "TirakCore/views/history/MarketHistoryChartView.h"
#include "TirakCore/views/kit/ArtworkPainters.h"
#include "TirakCore/views/kit/ArtworkViews.h"
#include "TirakCore/views/kit/TirakColors.h"
#include "TirakCore/views/kit/TirakFonts.h"
#include "TirakCore/views/prices/MarketFavoriteButton.h"

#include <QAction>
#include <QBoxLayout>
#include <QKeyEvent>
#include <QLabel>
#include <QLineEdit>
#include <QPainter>
#include <QPainterPath>
#include <QRadialGradient>
#include <QScrollArea>
#include <QScrollBar>
#include <QStackedWidget>
#include <QTimer>
#include <QToolButton>

#include <algorithm>

namespace tirak {
namespace {

QString pick(bool fa, const char* persian, const char* english)
{
    return fa ? QString::fromUtf8(persian) : QString::fromUtf8(english);
}

bool contains(const std::vector<MarketInstrument>& items, const MarketInstrument& item)
{
    return std::find(items.begin(), items.end(), item) != items.end();
}

// The search field's capsule: glass tinted with paper, or a plain card with a
// hairline where transparency is reduced or contrast increased.
class SearchCapsule : public QWidget {
public:
    using QWidget::QWidget;

protected:
    void paintEvent(QPaintEvent*) override
    {
        QPainter painter(this);
        painter.setRenderHint(QPainter::Antialiasing);
        const SurfaceLook look = SurfaceLook::current();
        // Half a pixel in on each side, so the one-pixel edge falls on whole pixels and is not cut
        // off at the widget's border.
        const QRectF box = QRectF(rect()).adjusted(0.5, 0.5, -0.5, -0.5);
        const qreal radius = box.height() / 2;
        QPainterPath capsule;
        capsule.addRoundedRect(box, radius, radius);
        if (!look.reduceTransparency && !look.increasedContrast) {
            QColor glass = look.dark ? QColor(30, 34, 40, 150) : QColor(255, 255, 255, 150);
            painter.fillPath(capsule, glass);
            QColor tint = TirakColors::paper(look.dark);
            tint.setAlphaF(0.17f);
            painter.fillPath(capsule, tint);
            QColor edge = look.dark ? QColor(255, 255, 255, 40) : QColor(255, 255, 255, 140);
            painter.setPen(QPen(edge, 1));
            painter.drawPath(capsule);
            return;
        }
        painter.fillPath(capsule, TirakColors::card(look.dark));
        painter.setPen(QPen(TirakColors::line(look.dark), 1));
        painter.drawPath(capsule);
    }
};

// The short rule after a section title, in the heading's colour at half
// strength.
class HeadingRule : public QWidget {
public:
    HeadingRule(const ScenicHeading& heading, QWidget* parent) : QWidget(parent), heading_(heading)
    {
        setFixedSize(32, 1);
    }

protected:
    void paintEvent(QPaintEvent*) override
    {
        QColor color = heading_.ink();
        // Scales the ink's own alpha instead of setting it, so an ink already at 0.8 is drawn at
        // 0.4.
        color.setAlphaF(color.alphaF() * 0.5f);
        QPainter(this).fillRect(rect(), color);
    }

private:
    // Read again at each paint, so the colour follows the heading. The heading has to live as long
    // as the rule is painted; buildSection gives both the same plate as parent.
    const ScenicHeading& heading_;
};

// The empty search's message stands on a soft shade of the scenery: its
// white words and glyph keep 4.5:1 over a light sky as over a dark dome.
// Nothing under the plain-surface rule, where the words are in ink.
class EmptyShade : public QWidget {
public:
    using QWidget::QWidget;

protected:
    void paintEvent(QPaintEvent*) override
    {
        if (SurfaceLook::current().plainHeading()) return;
        QPainter painter(this);
        painter.setRenderHint(QPainter::Antialiasing);
        const QRectF area = QRectF(rect());
        const QPointF centre = area.center();
        const qreal across = std::min<qreal>(area.width() / 2, 260);
        const qreal down = area.height() / 2;
        // The gradient is defined on a unit circle and stretched by the painter's scale into an
        // ellipse. An area of 800 by 200 gives radii of 260 and 100, so the shade fades out inside
        // the widget whatever its proportions.
        QRadialGradient shade(QPointF(0, 0), 1);
        shade.setColorAt(0, QColor(0, 0, 0, 130));
        shade.setColorAt(0.45, QColor(0, 0, 0, 110));
        shade.setColorAt(0.75, QColor(0, 0, 0, 40));
        shade.setColorAt(1, QColor(0, 0, 0, 0));
        painter.translate(centre);
        painter.scale(across, down);
        painter.setPen(Qt::NoPen);
        painter.setBrush(shade);
        painter.drawEllipse(QPointF(0, 0), 1, 1);
    }
};

} // namespace

PricesView::PricesView(AppState& state, PricePageServices services, QWidget* parent)
    : QWidget(parent), state_(state), services_(std::move(services)), fa_(state.fa())
{
    setObjectName(QStringLiteral("markets"));
    setLayoutDirection(fa_ ? Qt::RightToLeft : Qt::LeftToRight);
    setLocale(fa_ ? QLocale(QStringLiteral("fa_IR")) : QLocale(QStringLiteral("en_US")));
    // Both values are needed by the builders below: the title row sets its switch from
    // listLayout_, and the list flows take rowHeight_ as their slot height. With no stored
    // preference the page starts as cards.
    listLayout_ = services_.defaults->boolValue(listLayoutKey).value_or(false);
    rowHeight_ = measuredRowHeight();

    auto* page = new QVBoxLayout(this);
    page->setContentsMargins(24, 20, 24, 20);
    page->setSpacing(18);
    page->addWidget(buildTitleRow());

    results_ = new QScrollArea(this);
    results_->setObjectName(QStringLiteral("markets.results"));
    results_->setWidgetResizable(true);
    results_->setFrameShape(QFrame::NoFrame);
    results_->setHorizontalScrollBarPolicy(Qt::ScrollBarAlwaysOff);
    results_->setAutoFillBackground(false);
    results_->viewport()->setAutoFillBackground(false);
    auto* content = new QWidget(results_);
    results_->setWidget(content);
    // Over the page scenery: setWidget turns the fill on.
    content->setAutoFillBackground(false);
    column_ = new QVBoxLayout(content);
    column_->setContentsMargins(0, 0, 0, 4);
    column_->setSpacing(22);

    portfolioSlot_ = new QWidget(content);
    portfolioSlot_->setObjectName(QStringLiteral("markets.portfolio"));
    auto* slotLayout = new QVBoxLayout(portfolioSlot_);
    slotLayout->setContentsMargins(0, 0, 0, 0);
    portfolioSlot_->hide();
    column_->addWidget(portfolioSlot_);
    // A section is built for each category up front and stays hidden until regroup finds items for
    // it, so the order on the page is that of allCases whatever the search returns.
    for (MarketCategory category : MarketCategory::allCases()) {
        sectionViews_[category] = buildSection(category, content);
        column_->addWidget(sectionViews_[category].view);
    }

    empty_ = new EmptyShade(content);
    empty_->setObjectName(QStringLiteral("markets.empty"));
    auto* emptyStack = new QVBoxLayout(empty_);
    emptyStack->setContentsMargins(0, 48, 0, 48);
    emptyStack->setSpacing(10);
    auto* glass = new QLabel(empty_);
    glass->setPixmap(
        symbolIcon("symbol-magnifyingglass",
                   SurfaceLook::current().plainHeading() ? TirakColors::muted(SurfaceLook::current().dark)
                                                         : QColor(255, 255, 255, 230),
                   40)
            .pixmap(40, 40));
    glass->setAlignment(Qt::AlignCenter);
    emptyStack->addWidget(glass);
    auto* emptyTitle = new ScenicHeading(pick(fa_, "قیمتی پیدا نشد", "No matching prices"),
                                         TirakFonts::pixelSize(TextStyle::title2), QFont::DemiBold, fa_, empty_);
    emptyTitle->setObjectName(QStringLiteral("markets.empty.title"));
    emptyStack->addWidget(emptyTitle, 0, Qt::AlignHCenter);
    empty_->hide();
    column_->addWidget(empty_);
    column_->addStretch(1);
    page->addWidget(results_, 1);

    findPrice_ = new QAction(pick(fa_, "یافتن قیمت", "Find Price"), this);
    findPrice_->setObjectName(QStringLiteral("markets.findPrice"));
    findPrice_->setShortcut(QKeySequence::Find);
    // Works wherever the focus is in the window. openDetail disables the action while a sheet is
    // open.
    findPrice_->setShortcutContext(Qt::WindowShortcut);
    connect(findPrice_, &QAction::triggered, this, [this] { search_->setFocus(Qt::ShortcutFocusReason); });
    addAction(findPrice_);

    results_->viewport()->installEventFilter(this);
    // Scrolling changes which slots are near the viewport without moving any of them, so the flows
    // do not emit arranged for it.
    connect(results_->verticalScrollBar(), &QScrollBar::valueChanged, this, &PricesView::revealVisible);

    ticker_ = new PeriodicTicker(results_, services_.clock);
    connect(ticker_, &PeriodicTicker::ticked, this, &PricesView::tick);
    // The starting moment counts as already shown by the rows, so a tick carrying this same moment
    // does not evaluate them again.
    rowsAt_ = ticker_->now();

    PriceModel& prices = state_.prices();
    connect(&prices, &PriceModel::snapshotChanged, this, &PricesView::pricesChanged);
    connect(&prices, &PriceModel::fiatChanged, this, &PricesView::pricesChanged);
    connect(&prices, &PriceModel::loadingChanged, this, &PricesView::loadingChanged);
    connect(&state_, &AppState::marketFavoritesChanged, this, &PricesView::favoritesChanged);
    // Before the first show the selection is left where it is; showEvent picks it up once the page
    // has a layout to scroll in.
    connect(&state_, &AppState::selectedInstrumentChanged, this, [this] {
        if (shown_) handleSelection();
    });
    // The sheet belongs to the page: another page, or a prices link naming no
    // price, leaves none over the window.
    connect(&state_, &AppState::screenChanged, this, [this] {
        if (state_.screen() != Destination::prices) closeDetail();
    });
    connect(&state_, &AppState::priceSelectionCleared, this, &PricesView::closeDetail);

    // Set before regroup, because the tiles and rows that a reveal makes read their prices from
    // here.
    prices_ = std::make_shared<PriceSnapshots>(PriceSnapshots{prices.snapshot(), prices.fiat()});
    loadingChanged(prices.loading());
    regroup();
    AheadQueue::instance().add(this);
}

// Does the costly drawing before the page is first shown, in turns. The first turn lays out and
// draws the hidden page at its parent's size and collects the views near the viewport; the later
// ones prepare a few pictures each. True means that work is left. Once the page has been shown, or
// while it has no parent with a size, the list is dropped and the answer is false.
bool PricesView::prepareAhead()
{
    QWidget* area = parentWidget();
    if (shown_ || isVisible() || !area || area->size().isEmpty()) {
        picturesAhead_.clear();
        return false;
    }
    if (!laidOutAhead_) {
        laidOutAhead_ = true;
        resize(area->size());
        // The first drawing lays the hidden page out; then its cards can be placed and drawn.
        Warm::render(*this);
        // Lets revealVisible past its visibility check for this one call, since the page is still
        // hidden. The second drawing then includes the cards just made.
        preparing_ = true;
        revealVisible();
        preparing_ = false;
        Warm::render(*this);
        // A card's backdrop and emblem take a few milliseconds each to make:
        // those of the cards in view and a card's height around it.
        QWidget* viewport = results_->viewport();
        // The same margin as in revealVisible, so the pictures prepared belong to the views that a
        // reveal would make.
        const QRect near = viewport->rect().adjusted(0, -revealMargin, 0, revealMargin);
        const auto inView = [&](QWidget* view) {
            return !view->isHidden() && viewport->isAncestorOf(view) &&
                   near.intersects(QRect(view->mapTo(viewport, QPoint(0, 0)), view->size()));
        };
        for (const auto& [id, tile] : tiles_)
            if (inView(tile)) picturesAhead_.emplace_back(tile);
        for (const auto& [id, row] : rows_)
            if (inView(row)) picturesAhead_.emplace_back(row);
        return !picturesAhead_.empty();
    }
    // The pop is in the loop's step, so an entry that is null or hidden by now is dropped without
    // counting towards cardsAheadPerTurn. A turn therefore ends after that many prepared views or
    // with an empty list.
    for (int made = 0; made < cardsAheadPerTurn && !picturesAhead_.empty(); picturesAhead_.pop_front()) {
        if (QWidget* view = picturesAhead_.front(); view && !view->isHidden()) {
            // Tiles have a picture of their own to prepare; the emblems inside are prepared for
            // tiles and rows alike.
            if (auto* tile = qobject_cast<MarketPriceTile*>(view)) tile->prepare();
            for (const MarketArtworkView* emblem : view->findChildren<MarketArtworkView*>()) emblem->prepare();
            ++made;
        }
    }
    return !picturesAhead_.empty();
}

PricesView::~PricesView()
{
    // The sheet goes first, while detail_ and detailTicker_, which its handlers use, still exist.
    // Left to the base class it would be deleted after them.
    if (detail_) delete detail_.data();
    // The children outlive this object's members: nothing they send may reach it any more.
    results_->verticalScrollBar()->disconnect(this);
    results_->viewport()->removeEventFilter(this);
    search_->removeEventFilter(this);
    search_->disconnect(this);
    for (auto& [category, section] : sectionViews_) {
        section.grid->disconnect(this);
        section.list->disconnect(this);
    }
}

// Besides the row itself this creates search_, clear_, layoutSwitch_, refresh_ and refreshFace_.
// It has to run before loadingChanged and regroup, which use them without a null check.
QWidget* PricesView::buildTitleRow()
{
    auto* row = new QWidget(this);
    auto* line = new QHBoxLayout(row);
    line->setContentsMargins(0, 0, 0, 0);
    line->addWidget(new PageHeading(pick(fa_, "قیمت\u200cها", "Prices"), row));
    line->addStretch(1);

    const bool dark = SurfaceLook::current().dark;
    auto* capsule = new SearchCapsule(row);
    capsule->setMinimumSize(130, 32);
    capsule->setMaximumWidth(235);
    capsule->setSizePolicy(QSizePolicy::Preferred, QSizePolicy::Fixed);
    auto* field = new QHBoxLayout(capsule);
    field->setContentsMargins(12, 0, 12, 0);
    field->setSpacing(6);
    auto* glass = new QLabel(capsule);
    glass->setPixmap(symbolIcon("symbol-magnifyingglass", TirakColors::muted(dark), 14).pixmap(14, 14));
    glass->setAccessibleName(QString());
    field->addWidget(glass);
    search_ = new QLineEdit(capsule);
    search_->setObjectName(QStringLiteral("markets.search"));
    search_->setFrame(false);
    search_->setPlaceholderText(pick(fa_, "جست\u200cوجوی قیمت", "Search prices"));
    search_->setAccessibleName(search_->placeholderText());
    search_->setFont(TirakFonts::font(TextStyle::body, fa_));
    search_->setAttribute(Qt::WA_MacShowFocusRect, false);
    search_->setStyleSheet(QStringLiteral("QLineEdit { background: transparent; }"));
    // From here on eventFilter can be called for the field, which is before results_ has been
    // created.
    search_->installEventFilter(this);
    field->addWidget(search_, 1);
    auto* clear = new QToolButton(capsule);
    clear->setObjectName(QStringLiteral("markets.search.clear"));
    clear->setAutoRaise(true);
    clear->setIcon(symbolIcon("symbol-xmark.circle.fill", TirakColors::muted(dark), 14));
    clear->setIconSize(QSize(14, 14));
    clear->setAccessibleName(pick(fa_, "پاک کردن جست\u200cوجو", "Clear search"));
    clear->setToolTip(clear->accessibleName());
    clear->setCursor(Qt::ArrowCursor);
    clear->hide();
    clear_ = clear;
    field->addWidget(clear);
    // Emptying the text goes through textChanged, which hides this button and regroups; only the
    // focus has to be given back by hand.
    connect(clear, &QToolButton::clicked, this, [this] {
        setQuery(QString());
        search_->setFocus(Qt::OtherFocusReason);
    });
    // Runs for typing and for setQuery alike, so the sections follow the text whichever way it
    // changes.
    connect(search_, &QLineEdit::textChanged, this, [this](const QString& text) {
        clear_->setVisible(!text.isEmpty());
        regroup();
    });
    line->addWidget(capsule, 2);

    layoutSwitch_ = new SegmentedControl(QString(), QString(), row);
    layoutSwitch_->setObjectName(QStringLiteral("markets.layout"));
    layoutSwitch_->setAccessibleName(pick(fa_, "نمایش قیمت\u200cها", "Price layout"));
    layoutSwitch_->setToolTip(layoutSwitch_->accessibleName());
    layoutSwitch_->setFixedWidth(76);
    const char* symbols[] = {"symbol-square.grid.2x2", "symbol-list.bullet"};
    const QString labels[] = {pick(fa_, "کارت\u200cها", "Cards"), pick(fa_, "فهرست", "List")};
    for (int i = 0; i < 2; ++i) {
        QToolButton* segment = layoutSwitch_->segment(i);
        // The selected segment's glyph takes the selection's text colour.
        QIcon icon = symbolIcon(symbols[i], SegmentLook::text(dark), 14);
        const QIcon selected = symbolIcon(symbols[i], SegmentLook::selectedText(dark), 14);
        // Adds the glyph for the checked state at 14 and 28 device pixels, so it stays sharp on a
        // display of scale 2.
        for (const qreal scale : {1.0, 2.0})
            icon.addPixmap(selected.pixmap(QSize(14, 14), scale), QIcon::Normal, QIcon::On);
        segment->setIcon(icon);
        segment->setToolButtonStyle(Qt::ToolButtonIconOnly);
        segment->setAccessibleName(labels[i]);
    }
    layoutSwitch_->setSegmentToolTips(labels[0], labels[1]);
    // Set before the connection below, so showing the stored choice does not run setListLayout.
    layoutSwitch_->setSelected(listLayout_ ? 1 : 0);
    connect(layoutSwitch_, &SegmentedControl::selectedChanged, this, [this](int index) { setListLayout(index == 1); });
    line->addWidget(layoutSwitch_);

    auto* refresh = new QToolButton(row);
    refresh->setObjectName(QStringLiteral("markets.refresh"));
    refresh->setAutoRaise(true);
    refresh->setFixedSize(28, 28);
    refresh->setAccessibleName(pick(fa_, "به\u200cروزرسانی قیمت\u200cها", "Refresh prices"));
    refresh->setToolTip(refresh->accessibleName());
    auto* face = new QStackedWidget(refresh);
    // The face covers most of the button. Without this its area would take the clicks meant for
    // the button beneath.
    face->setAttribute(Qt::WA_TransparentForMouseEvents);
    face->setGeometry(4, 4, 20, 20);
    auto* arrow = new QLabel(face);
    arrow->setPixmap(symbolIcon("symbol-arrow.clockwise", TirakColors::ink(dark), 16).pixmap(16, 16));
    arrow->setAlignment(Qt::AlignCenter);
    // The order of adding matters: loadingChanged shows index 0, the arrow, when idle and index 1,
    // the busy indicator, while loading.
    face->addWidget(arrow);
    auto* busy = new BusyIndicator(face);
    face->addWidget(busy);
    refreshFace_ = face;
    refresh_ = refresh;
    connect(refresh, &QToolButton::clicked, this, [this] { state_.prices().refresh(true); });
    line->addWidget(refresh);
    return row;
}

// Makes one section with a heading and two flows, a grid and a list, of which regroup shows one at
// a time. The widgets belong to section.view through their parents; the returned struct just
// points at them.
PricesView::Section PricesView::buildSection(MarketCategory category, QWidget* parent)
{
    Section section;
    section.view = new QWidget(parent);
    section.view->setObjectName(QStringLiteral("markets.section.") + QString::number(int(category)));
    auto* stack = new QVBoxLayout(section.view);
    stack->setContentsMargins(0, 0, 0, 0);
    stack->setSpacing(9);
    // The title and its rule on a plate, so they read wherever the scroll
    // leaves them over the scenery.
    auto* header = new QHBoxLayout;
    auto* plate = new HeadingPlate(section.view);
    plate->setObjectName(QStringLiteral("markets.section.heading"));
    auto* title =
        new ScenicHeading(QString::fromUtf8(category.title(fa_).data(), qsizetype(category.title(fa_).size())),
                          TirakFonts::pixelSize(TextStyle::headline), QFont::DemiBold, fa_, plate);
    title->setAccessibleName(title->text());
    title->setOnPlate(true);
    plate->row()->addWidget(title);
    plate->row()->addWidget(new HeadingRule(*title, plate), 0, Qt::AlignVCenter);
    header->addWidget(plate);
    header->addStretch(1);
    stack->addLayout(header);
    // Both flows start empty, so neither asks for a view before the constructor has stored this
    // section in sectionViews_, where tileFor and rowFor look up the parent for a new view.
    section.grid = new PriceFlow(
        PriceFlow::Mode::grid, MarketPriceTile::measures(false).height,
        [this](const MarketInstrument& item) { return tileFor(item); }, section.view);
    section.list = new PriceFlow(
        PriceFlow::Mode::list, rowHeight_, [this](const MarketInstrument& item) { return rowFor(item); }, section.view);
    connect(section.grid, &PriceFlow::arranged, this, &PricesView::revealVisible);
    connect(section.list, &PriceFlow::arranged, this, &PricesView::revealVisible);
    stack->addWidget(section.grid);
    stack->addWidget(section.list);
    section.view->hide();
    return section;
}

MarketDetail* PricesView::detail() const { return detail_; }

QString PricesView::query() const { return search_->text(); }

// The regrouping happens inside this call, through textChanged; setting the text that is already
// there changes nothing.
void PricesView::setQuery(const QString& query) { search_->setText(query); }

// Called by the switch and usable from code. The last line brings the switch into line; should
// that echo back through selectedChanged, the layout already matches and nothing is done twice.
void PricesView::setListLayout(bool list)
{
    if (list != listLayout_) {
        listLayout_ = list;
        // A failed save is reported through the state, but the new layout is still applied to the
        // page.
        if (const auto failure = services_.defaults->set(listLayoutKey, list))
            state_.setError(QString::fromStdString(failure->message));
        regroup();
    }
    layoutSwitch_->setSelected(list ? 1 : 0);
}

// Evaluates at the page ticker's moment, not at the time of the call, so rows made between two
// ticks agree with those already there.
MarketPriceDisplay PricesView::quoteFor(const MarketInstrument& item) const
{
    return MarketPriceDisplay::quote(item, prices_->crypto, prices_->fiat, now(), fa_);
}

Date PricesView::now() const { return ticker_->now(); }

// Returns the cached tile or makes one. A tile takes the shared snapshots and a moment and is kept
// current by pricesChanged and tick, so one hidden by a search is up to date when it is revealed
// again.
QWidget* PricesView::tileFor(const MarketInstrument& item)
{
    const std::string id = item.id();
    if (auto found = tiles_.find(id); found != tiles_.end()) return found->second;
    auto* tile = new MarketPriceTile(item, prices_, now(), fa_, false, *services_.defaults, *services_.appearance,
                                     sectionViews_[item.category()].grid);
    tile->setToolTip(MarketPriceTile::hint(fa_));
    // favoritesChanged reaches just the tiles that exist at the time, so a new one needs its heart
    // set here.
    tile->favoriteButton()->setFavorite(contains(state_.marketFavorites().items, item));
    connect(tile->favoriteButton(), &MarketFavoriteButton::toggleRequested, &state_, &AppState::toggleFavorite);
    // The item is captured by value, because the reference passed in need not outlive this call
    // while the tile does.
    connect(tile, &QAbstractButton::clicked, this, [this, item] { openDetail(item); });
    tiles_.emplace(id, tile);
    return tile;
}

// The counterpart of tileFor for the list layout. A row is given a finished quote instead of the
// snapshots, so pricesChanged and tick have to work out a new one for it.
QWidget* PricesView::rowFor(const MarketInstrument& item)
{
    const std::string id = item.id();
    if (auto found = rows_.find(id); found != rows_.end()) return found->second;
    auto* row = new MarketPriceRow(item, quoteFor(item), fa_, sectionViews_[item.category()].list);
    row->setFixedHeight(rowHeight_);
    row->favoriteButton()->setFavorite(contains(state_.marketFavorites().items, item));
    connect(row->favoriteButton(), &MarketFavoriteButton::toggleRequested, &state_, &AppState::toggleFavorite);
    connect(row, &MarketPriceRow::clicked, this, [this, item] { openDetail(item); });
    rows_.emplace(id, row);
    return row;
}

// Works out again which instruments each section shows, from the search text and the favourites'
// catalogue, and moves them into the flow of the current layout. Made views stay in tiles_ and
// rows_ and are reused by the next reveal.
void PricesView::regroup()
{
    const std::string text = search_->text().toStdString();
    const MarketSearch search(text);
    const MarketFavorites& favorites = state_.marketFavorites();
    sections_ = search.sections([&favorites](MarketCategory category) { return favorites.catalog(category); });

    for (auto& [category, section] : sectionViews_) {
        const auto shown = std::find_if(sections_.begin(), sections_.end(),
                                        [category = category](const auto& s) { return s.id == category; });
        PriceFlow* active = listLayout_ ? section.list : section.grid;
        PriceFlow* other = listLayout_ ? section.grid : section.list;
        // Emptying the unused flow hides its views and brings its height to 0. After a switch of
        // layout it is filled again from the new sections.
        other->setItems({});
        other->hide();
        if (shown == sections_.end()) {
            active->setItems({});
            section.view->hide();
            continue;
        }
        // This may emit arranged while the section is still hidden, and revealVisible skips hidden
        // sections; the call at the end of regroup covers those.
        active->setItems(shown->items);
        active->show();
        section.view->show();
    }
    // The portfolio card gives way as soon as something is searched for, so that the results start
    // at the top.
    portfolioSlot_->setVisible(search.isEmpty() && portfolio_);
    empty_->setVisible(sections_.empty());
    revealVisible();
}

// One measured figure serves as the slot height of the list flows and as the fixed height of each
// row, so a row fills its slot exactly.
int PricesView::measuredRowHeight() const
{
    // A row with a second line is the tallest a row gets.
    MarketPriceDisplay sample;
    sample.primary = "1";
    sample.secondary = "1";
    sample.change = "1";
    sample.asOf = Date{};
    MarketPriceRow row(*MarketInstrument::fromID("USD"), sample, fa_);
    return std::max(row.sizeHint().height(), row.minimumSizeHint().height());
}

void PricesView::revealVisible()
{
    // Nothing is made for a page not on screen (its sizes are not known yet)
    // unless it is being prepared in its place.
    if (!results_->isVisible() && !preparing_) return;
    QWidget* viewport = results_->viewport();
    for (auto& [category, section] : sectionViews_) {
        // isHidden tells whether regroup hid the section itself. isVisible would also be false for
        // a shown section on a page that is still being prepared off screen.
        if (section.view->isHidden()) continue;
        PriceFlow* flow = listLayout_ ? section.list : section.grid;
        // About a card's height ahead in both directions, so a scroll finds the next cards made.
        QRect area(flow->mapFrom(viewport, QPoint(0, 0)), viewport->size());
        area.adjust(0, -revealMargin, 0, revealMargin);
        flow->reveal(area);
    }
}

// Looks in the current layout's flow only, and gives null for an item that is filtered out or
// whose slot has not been revealed.
QWidget* PricesView::itemView(const MarketInstrument& item) const { return sectionFlow(item.category())->view(item); }

PriceFlow* PricesView::sectionFlow(MarketCategory category) const
{
    // at() relies on the constructor having built a section for each category.
    const Section& section = sectionViews_.at(category);
    return listLayout_ ? section.list : section.grid;
}

QWidget* PricesView::sectionView(MarketCategory category) const { return sectionViews_.at(category).view; }

// Takes the card over: the layout makes it a child of the slot, and a card set earlier is deleted.
// Null removes the card, and regroup then hides the slot. Passing the present card again must not
// reach the delete, hence the early return.
void PricesView::setPortfolioCard(QWidget* card)
{
    if (portfolio_ == card) return;
    delete portfolio_.data();
    portfolio_ = card;
    if (card) portfolioSlot_->layout()->addWidget(card);
    regroup();
}

// Puts a new snapshot object in place instead of changing the old one, then passes it on. The rows
// come after the assignment because quoteFor reads prices_, and so does updateDetail.
void PricesView::pricesChanged()
{
    const PriceModel& prices = state_.prices();
    prices_ = std::make_shared<PriceSnapshots>(PriceSnapshots{prices.snapshot(), prices.fiat()});
    for (auto& [id, tile] : tiles_) tile->setPrices(prices_);
    for (auto& [id, row] : rows_) row->setQuote(quoteFor(row->item()));
    updateDetail();
}

// Only the moment changes here, the snapshots stay. The open sheet is not touched, as it has a
// ticker of its own.
void PricesView::tick(Date now)
{
    for (auto& [id, tile] : tiles_) tile->setNow(now);
    // Rows made at this very moment already show it.
    if (now == rowsAt_) return;
    rowsAt_ = now;
    for (auto& [id, row] : rows_) row->setQuote(quoteFor(row->item()));
}

void PricesView::loadingChanged(bool loading)
{
    refresh_->setEnabled(!loading);
    refreshFace_->setCurrentIndex(loading ? 1 : 0);
}

// A click on a heart goes to the state first and comes back here as a change, so tile and row of
// the same instrument stay alike. The regrouping is needed because the sections are drawn from the
// favourites' catalogue.
void PricesView::favoritesChanged()
{
    const auto& favorites = state_.marketFavorites().items;
    for (auto& [id, tile] : tiles_) tile->favoriteButton()->setFavorite(contains(favorites, tile->item()));
    for (auto& [id, row] : rows_) row->favoriteButton()->setFavorite(contains(favorites, row->item()));
    regroup();
}

void PricesView::showEvent(QShowEvent* event)
{
    QWidget::showEvent(event);
    // Needed at each show, since reveals asked for while the page was hidden did nothing.
    revealVisible();
    if (shown_) return;
    // From now on a new selection is handled directly. If one is handled before the timer fires,
    // the timer finds the selection empty and does nothing.
    shown_ = true;
    // A link that arrived before the page existed; after the first layout so the
    // scroll lands.
    QTimer::singleShot(0, this, [this] { handleSelection(); });
}

void PricesView::handleSelection()
{
    const std::optional<MarketInstrument> selected = state_.selectedInstrument();
    if (!selected) return;
    const MarketInstrument item = *selected;
    // A query that filters the item out is cleared first. This regroups at once, so the item has a
    // slot by the time scrollToCentre looks for it.
    if (!MarketSearch(search_->text().toStdString()).matches(item)) setQuery(QString());
    scrollToCentre(item);
    openDetail(item);
    // Cleared once used. If this raises the selection signal again, the nested call finds no
    // selection and returns at the top.
    state_.setSelectedInstrument(std::nullopt);
}

void PricesView::scrollToCentre(const MarketInstrument& item)
{
    // A regroup just before may have left the layout pending; without this the flow's position
    // would be the old one and the scroll would miss.
    results_->widget()->layout()->activate();
    PriceFlow* flow = sectionFlow(item.category());
    if (const auto index = flow->indexOf(item)) {
        const QPoint centre = flow->mapTo(results_->widget(), flow->slotRect(*index).center());
        QScrollBar* bar = results_->verticalScrollBar();
        // A slot centred at y = 1500 in a viewport 600 high asks for 1200. Near the ends of the
        // page the clamp wins and the slot sits off centre.
        bar->setValue(std::clamp(centre.y() - results_->viewport()->height() / 2, bar->minimum(), bar->maximum()));
    }
    // valueChanged is not emitted when the bar already stands at the wanted value, so the views
    // are revealed here as well.
    revealVisible();
}

void PricesView::closeDetail()
{
    // The rest is done by the finished handler from openDetail, which clears the pointers and
    // enables Find Price again.
    if (detail_) detail_->close();
}

// Keeps at most one current sheet. Asking for the instrument already shown raises its sheet with
// its state intact; another instrument replaces the sheet.
void PricesView::openDetail(const MarketInstrument& item)
{
    if (detail_) {
        if (detail_->item() == item) {
            detail_->raise();
            return;
        }
        MarketDetail* old = detail_;
        // Forgotten and disconnected before it closes, so the old sheet's finished handler cannot
        // enable Find Price while the new sheet is opening.
        detail_ = nullptr;
        old->disconnect(this);
        old->close();
        old->deleteLater();
    }
    // Taken from the clock, not from the page's ticker, whose moment may date from the last tick;
    // the sheet opens with the quote as of now.
    const Date at = services_.clock->now();
    auto* sheet =
        new MarketDetail(item, state_, MarketPriceDisplay::quote(item, prices_->crypto, prices_->fiat, at, fa_),
                         state_.prices().lastChecked(item), at, services_, this);
    sheet->setAttribute(Qt::WA_DeleteOnClose);
    detail_ = sheet;
    // Tied to the sheet, so its ticks run apart from the page's.
    detailTicker_ = new PeriodicTicker(sheet, services_.clock);
    connect(detailTicker_, &PeriodicTicker::ticked, this, [this](Date) { updateDetail(); });
    connect(sheet, &QDialog::finished, this, [this, sheet] {
        // Acts for the current sheet alone; a signal from any other must not clear the pointers
        // that now belong to its successor.
        if (detail_ != sheet) return;
        detail_ = nullptr;
        detailTicker_ = nullptr;
        findPrice_->setEnabled(true);
    });
    findPrice_->setEnabled(false);
    sheet->present();
}

// Reached from the sheet's ticker and from pricesChanged. Both pointers are tested because prices
// also change while no sheet is open.
void PricesView::updateDetail()
{
    if (!detail_ || !detailTicker_) return;
    const MarketInstrument& item = detail_->item();
    const Date at = detailTicker_->now();
    detail_->update(MarketPriceDisplay::quote(item, prices_->crypto, prices_->fiat, at, fa_),
                    state_.prices().lastChecked(item), at);
}

bool PricesView::eventFilter(QObject* watched, QEvent* event)
{
    // A resized viewport can uncover slots without any scrolling. results_ is tested first because
    // the search field is filtered before the scroll area is made.
    if (results_ && watched == results_->viewport() && event->type() == QEvent::Resize) revealVisible();
    if (watched == search_ && event->type() == QEvent::KeyPress
        && static_cast<QKeyEvent*>(event)->key() == Qt::Key_Escape) {
        // The first Escape empties the query and a second one leaves the field. Returning true
        // keeps the key from the field and from the widgets around it in both cases.
        if (!search_->text().isEmpty())
            setQuery(QString());
        else
            search_->clearFocus();
        return true;
    }
    return QWidget::eventFilter(watched, event);
}

} // namespace tirak
