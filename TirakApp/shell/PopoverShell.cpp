/*
 * Builds and paints the status panel: a tab bar over a stack of pages, or the welcome view while
 * no language is set. A click on the picker goes to AppState::setMenuTab, and the menuTabChanged
 * signal leads to showTab(), which builds a page on its first visit and keeps it in builtPages_. A
 * change of language or of the dark look replaces the content through rebuild(), so pointers into
 * it hold only until then. The shell paints the backdrop, scenery and rim itself; CornerClip,
 * stacked over the content, erases the corners and asks CompositorWatch whether the window needs a
 * mask.
 */
#include "TirakApp/shell/PopoverShell.h"

#include "TirakApp/campaigns/AppCampaignBanner.h"
#include "TirakApp/shell/MenuTabPicker.h"
#include "TirakApp/shell/Pages.h"
#include "TirakApp/shell/RootLook.h"
#include "TirakApp/shell/ShellTables.h"
#include "TirakApp/shell/WelcomeView.h"
#include "TirakApp/shell/X11Connection.h"
#include "TirakApp/state/AppState.h"
#include "TirakApp/style/DesktopSurfaces.h"
#include "TirakApp/style/GlassButton.h"
#include "TirakApp/style/SurfaceLookWatch.h"
#include "TirakCore/views/history/CalendarMarketSummaryView.h"
#include "TirakCore/views/kit/ArtworkPainters.h"
#include "TirakCore/views/kit/PaintedLayers.h"
#include "TirakCore/views/kit/TirakColors.h"
#include "TirakCore/views/kit/TirakFonts.h"
#include "TirakCore/views/tools/ToolWidgets.h"

#include <QEvent>
#include <QGuiApplication>
#include <QHBoxLayout>
#include <QtGui/qguiapplication_platform.h>
#include <QLabel>
#include <QLinearGradient>
#include <QPainter>
#include <QPainterPath>
#include <QScrollArea>
#include <QStackedWidget>
#include <QStyle>
#include <QTimer>
#include <QToolButton>
#include <QVBoxLayout>

#include <xcb/xcb.h>
#include <xcb/xcbext.h>

#include <cmath>
#include <cstdlib>
#include <functional>

namespace tirak {
namespace {

constexpr qreal cornerRadius = 22;

// The selection a compositing manager of this screen owns, _NET_WM_CM_S<screen>;
// none when it cannot be named. Asked of the server once: a name's atom stays
// (made if no manager made it yet, so that one starting later is seen).
xcb_atom_t compositorSelection(xcb_connection_t* c)
{
    static xcb_atom_t atom = [c] {
        char* host = nullptr;
        int display = 0;
        int screen = 0;
        // A null name makes xcb read the DISPLAY variable. With ":0.1" the screen is 1 and the
        // selection becomes _NET_WM_CM_S1; if parsing fails, screen stays 0 and there is no host
        // string to free.
        if (xcb_parse_display(nullptr, &host, &display, &screen))
            std::free(host);
        const QByteArray name = "_NET_WM_CM_S" + QByteArray::number(screen);
        xcb_intern_atom_reply_t* reply =
            xcb_intern_atom_reply(c, xcb_intern_atom(c, 0, uint16_t(name.size()), name.constData()), nullptr);
        const xcb_atom_t found = reply ? reply->atom : xcb_atom_t(XCB_ATOM_NONE);
        std::free(reply);
        return found;
    }();
    return atom;
}

// Whether an X screen has no compositing manager (nobody owns the selection).
// The first answer is waited for; after that the last answer stands while
// the next question is on its way, so that showing the panel never waits for
// the server, and `changed` is called once an answer differs.
class CompositorWatch {
public:
    bool uncomposited()
    {
        if (!known_) {
            known_ = true;
            uncomposited_ = askNow();
        }
        return uncomposited_;
    }

    // Sends the question and returns at once; collect() picks up the answer from the event loop. A
    // call while a question is still open does nothing. The context must not outlive this watch,
    // since the timers capture both and are cancelled only by the context's destruction;
    // CornerClip passes itself and owns the watch as a member.
    void askAgain(QObject* context, std::function<void()> changed)
    {
        xcb_connection_t* c = x11Connection();
        if (!c || pending_)
            return;
        const xcb_atom_t selection = compositorSelection(c);
        if (selection == XCB_ATOM_NONE)
            return;
        pending_ = true;
        const unsigned int sequence = xcb_get_selection_owner(c, selection).sequence;
        QTimer::singleShot(0, context, [this, context, sequence, changed = std::move(changed)] {
            collect(context, sequence, changed, 0);
        });
    }

private:
    // Waits for the server's answer. Without an X11 connection, a selection name or a reply it
    // says false, which means no mask is put on the window.
    static bool askNow()
    {
        xcb_connection_t* c = x11Connection();
        if (!c)
            return false;
        const xcb_atom_t selection = compositorSelection(c);
        if (selection == XCB_ATOM_NONE)
            return false;
        xcb_get_selection_owner_reply_t* owner =
            xcb_get_selection_owner_reply(c, xcb_get_selection_owner(c, selection), nullptr);
        const bool unowned = owner && owner->owner == XCB_WINDOW_NONE;
        std::free(owner);
        return unowned;
    }

    // Takes the answer once it is in, without waiting for it.
    void collect(QObject* context, unsigned int sequence, const std::function<void()>& changed, int tries)
    {
        xcb_connection_t* c = x11Connection();
        void* reply = nullptr;
        xcb_generic_error_t* error = nullptr;
        // Polling returns 0 while the answer is still on its way, and otherwise fills in either
        // the reply or the error.
        if (c && !xcb_poll_for_reply(c, sequence, &reply, &error)) {
            // Tries 0 to 99 each schedule another look 10 ms later, so the wait is given up after
            // roughly a second.
            if (tries < 100) {
                QTimer::singleShot(10, context, [this, context, sequence, changed, tries] {
                    collect(context, sequence, changed, tries + 1);
                });
                return;
            }
            // Tells xcb to throw away an answer that arrives after the wait was given up; nobody
            // would collect and free it otherwise.
            xcb_discard_reply(c, sequence);
        }
        // Cleared on every path that ends the question, an error or a timeout included, or
        // askAgain() would refuse all later questions.
        pending_ = false;
        std::free(error);
        // An error or a timeout brings no news: the last known answer stands and the callback is
        // not run.
        if (!reply)
            return;
        const bool unowned = static_cast<xcb_get_selection_owner_reply_t*>(reply)->owner == XCB_WINDOW_NONE;
        std::free(reply);
        if (unowned == uncomposited_)
            return;
        // Stored before the callback runs, because shapeWindow() reads it back through
        // uncomposited().
        uncomposited_ = unowned;
        changed();
    }

    bool known_ = false;
    bool uncomposited_ = false;
    bool pending_ = false;
};

// Erases what the content draws outside the rounded shape: children paint over
// their parent, so the shell's own clip cannot hold them back. Painted last,
// on top, in a translucent window only (elsewhere the window is square anyway).
class CornerClip final : public QWidget {
public:
    explicit CornerClip(QWidget* shell) : QWidget(shell)
    {
        // The clip covers the whole panel, so clicks have to pass through it to the content
        // beneath.
        setAttribute(Qt::WA_TransparentForMouseEvents);
        setAttribute(Qt::WA_NoSystemBackground);
        setGeometry(shell->rect());
        shell->installEventFilter(this);
    }

protected:
    // Watches the shell, not this widget. Returning false lets the shell handle the events as
    // usual.
    bool eventFilter(QObject*, QEvent* event) override
    {
        // Content added by a rebuild is stacked above this widget, so it is raised again on a new
        // child or layout request as well as on a resize; below the content it could not erase
        // anything.
        if (event->type() == QEvent::Resize || event->type() == QEvent::ChildAdded ||
            event->type() == QEvent::LayoutRequest) {
            setGeometry(parentWidget()->rect());
            raise();
        }
        // The mask depends on the shell's size, and on showing the last known compositor answer is
        // applied at once; the fresh question below corrects it if the answer has changed.
        if (event->type() == QEvent::Resize || event->type() == QEvent::Show)
            shapeWindow();
        // A compositing manager may have come or gone while the panel was hidden.
        if (event->type() == QEvent::Show)
            compositor_.askAgain(this, [this] { shapeWindow(); });
        return false;
    }
    // Without a compositing manager an X server shows a translucent window's
    // transparent corners black; the window's shape keeps them off the screen.
    void shapeWindow()
    {
        QWidget* shell = parentWidget();
        QWidget* top = shell->window();
        // Nothing to shape when the shell is itself the window or when the window around it is
        // opaque.
        if (top == shell || !top->testAttribute(Qt::WA_TranslucentBackground))
            return;
        if (!x11Connection() || !compositor_.uncomposited()) {
            // With a compositing manager the translucent corners are blended smoothly, so a mask
            // left from before is taken off.
            top->clearMask();
            return;
        }
        QPainterPath shape;
        shape.addRoundedRect(QRectF(shell->rect()), cornerRadius, cornerRadius);
        // A mask is made of whole pixels and counts in the window's coordinates, hence the
        // rounding to an integer polygon and the shift by the shell's place in the window.
        top->setMask(QRegion(shape.toFillPolygon().toPolygon()).translated(shell->mapTo(top, QPoint(0, 0))));
    }
    void paintEvent(QPaintEvent*) override
    {
        if (!window()->testAttribute(Qt::WA_TranslucentBackground))
            return;
        QPainter painter(this);
        // In this mode the painted alpha is taken away from what is already there: opaque black
        // clears a pixel, and the half-covered pixels of the antialiased edge are cleared in part.
        painter.setCompositionMode(QPainter::CompositionMode_DestinationOut);
        // What lies outside the shape lies in the four corner squares: each is
        // erased with a finished layer of its piece.
        const int side = int(std::ceil(cornerRadius));
        // With a radius of 22 the squares are 22 wide, so in a panel of 400 by 500 the last one
        // starts at 378, 478.
        const QPoint corners[] = {{0, 0}, {width() - side, 0}, {0, height() - side}, {width() - side, height() - side}};
        for (int i = 0; i < 4; ++i) {
            const QPoint at = corners[i];
            // The key tells the cached pieces apart by corner and by panel size, since the drawing
            // below depends on both.
            const QString key = QStringLiteral("panel.corner|%1|%2x%3").arg(i).arg(width()).arg(height());
            PaintedLayers::draw(painter, at, key, QSize(side, side), [&](QPainter& layer) {
                layer.setRenderHint(QPainter::Antialiasing);
                // Shifts the small layer so that the path can be given in the panel's coordinates;
                // what falls outside this corner's square is cut off by the layer's edge.
                layer.translate(-at);
                QPainterPath outside;
                outside.addRect(rect());
                QPainterPath shape;
                shape.addRoundedRect(QRectF(rect()), cornerRadius, cornerRadius);
                layer.fillPath(outside.subtracted(shape), Qt::black);
            });
        }
    }

private:
    CompositorWatch compositor_;
};

// Wraps a page's content in a vertically scrolling area, which takes ownership of it. The content
// follows the width of the viewport, so a horizontal scroll bar is not needed, and no layer paints
// a fill of its own.
QScrollArea* feed(const QString& name, QWidget* content)
{
    auto* scroll = new QScrollArea;
    scroll->setObjectName(name);
    scroll->setFrameShape(QFrame::NoFrame);
    scroll->setWidgetResizable(true);
    scroll->setHorizontalScrollBarPolicy(Qt::ScrollBarAlwaysOff);
    scroll->setAttribute(Qt::WA_TranslucentBackground);
    scroll->viewport()->setAutoFillBackground(false);
    scroll->setWidget(content);
    // setWidget() turns the fill on; the panel's backdrop must show through.
    content->setAutoFillBackground(false);
    return scroll;
}

// A heading on a plate of the panel's colour: the scenery behind the
// prices tab is a light sky, on which the dark appearance's light ink is
// lost (3:1), and the light appearance's dark ink on its darker bands.
class HeadingPlate : public QWidget {
public:
    explicit HeadingPlate(QLabel* heading)
    {
        auto* layout = new QHBoxLayout(this);
        layout->setContentsMargins(padding, 2, padding, 2);
        layout->addWidget(heading);
        // Maximum stops the plate from growing past its size hint, so it stays as wide as the
        // heading and does not fill the row.
        setSizePolicy(QSizePolicy::Maximum, QSizePolicy::Fixed);
    }
    static constexpr int padding = 8;

protected:
    void paintEvent(QPaintEvent*) override
    {
        QPainter painter(this);
        painter.setRenderHint(QPainter::Antialiasing);
        QColor plate = TirakColors::panel(isDarkPalette(*this));
        plate.setAlphaF(0.88f);
        painter.setPen(Qt::NoPen);
        painter.setBrush(plate);
        const QRectF box = QRectF(rect());
        // A radius of half the height rounds the ends fully: a plate 24 high gets a radius of 12.
        painter.drawRoundedRect(box, box.height() / 2, box.height() / 2);
    }
};

// A widget inset by margins in its own holder.
QWidget* inset(QWidget* widget, int left, int top, int right, int bottom)
{
    auto* holder = new QWidget;
    auto* layout = new QVBoxLayout(holder);
    layout->setContentsMargins(left, top, right, bottom);
    layout->addWidget(widget);
    return holder;
}

// 48 high, full width: the picker centred (at most 360 wide, 40 narrower
// than the panel on each side), the open-in-window button 9 from the trailing edge.
class TabBar : public QWidget {
public:
    explicit TabBar(int panelWidth) : panelWidth_(panelWidth)
    {
        setFixedHeight(48);
        picker = new MenuTabPicker(this);
        openButton = new QToolButton(this);
        openButton->setObjectName(QStringLiteral("menu.openInWindow"));
        openButton->setAutoRaise(true);
        openButton->setIcon(symbolIcon("symbol-arrow.up.forward.app", TirakColors::muted(SurfaceLook::current().dark), 16));
        openButton->setIconSize(QSize(16, 16));
        openButton->setFixedSize(28, 28);
    }
    void setPanelWidth(int width)
    {
        panelWidth_ = width;
        // Placed at once for the new panel width, although the bar itself may not have been
        // resized yet; resizeEvent() then centres the picker again in the final width.
        place();
    }

    MenuTabPicker* picker = nullptr;
    QToolButton* openButton = nullptr;

protected:
    void resizeEvent(QResizeEvent*) override { place(); }

private:
    void place()
    {
        // A panel 400 wide gives a picker of 320 starting at 40; one 500 wide reaches the limit of
        // 360 and starts at 70.
        const int width = std::min(panelWidth_ - 80, 360);
        picker->setGeometry((this->width() - width) / 2, 10, width, 28);
        const QRect trailing(this->width() - 9 - 28, 10, 28, 28);
        // The rectangle is worked out for left to right and mirrored for right to left: in a bar
        // 400 wide the button goes from x 363 to x 9. The centred picker needs no mirroring.
        openButton->setGeometry(QStyle::visualRect(layoutDirection(), rect(), trailing));
    }

    int panelWidth_;
};

} // namespace

PopoverShell::PopoverShell(AppState& state, QWidget* parent) : PopoverShell(state, Options{}, parent) {}

PopoverShell::PopoverShell(AppState& state, Options options, QWidget* parent)
    : QWidget(parent), state_(state), options_(options)
{
    setObjectName(QStringLiteral("menu.shell"));
    setAttribute(Qt::WA_TranslucentBackground);
    auto* layout = new QVBoxLayout(this);
    layout->setContentsMargins(0, 0, 0, 0);
    layout->setSpacing(0);

    // The new content is built first, and a changed size is announced after that.
    connect(&state_, &AppState::languageChanged, this, [this] {
        rebuild();
        sizeChanged();
    });
    connect(&state_, &AppState::menuTabChanged, this, [this] {
        showTab();
        update();
    });
    connect(&state_, &AppState::menuPanelHeightChanged, this, &PopoverShell::sizeChanged);
    connect(&state_, &AppState::menuPanelSizeChanged, this, &PopoverShell::sizeChanged);
    // Icons and style sheets take their colours when they are built, so a switch between light and
    // dark needs new content. For other changes of the look a repaint of the shell is enough here.
    new SurfaceLookWatch(this, [this](const SurfaceLook& before, const SurfaceLook& now) {
        if (before.dark != now.dark)
            rebuild();
        update();
    });
    rebuild();
    // The starting size is recorded directly, without panelSizeChanged: sizeChanged() compares
    // against it later.
    lastSize_ = panelSize();
    setFixedSize(lastSize_);
    // Made after the first content, so it starts on top; its event filter keeps it there after
    // later rebuilds.
    new CornerClip(this);
}

// The width comes from the stored panel size but the height from menuPanelHeight(), which is why
// both change signals lead to sizeChanged().
QSize PopoverShell::panelSize() const
{
    return {state_.menuPanelSize().width(), state_.menuPanelHeight()};
}

void PopoverShell::sizeChanged()
{
    const QSize size = panelSize();
    // Both size signals and a language change end up here, so panelSizeChanged goes out only when
    // the result really differs.
    if (size == lastSize_)
        return;
    lastSize_ = size;
    setFixedSize(size);
    Q_EMIT panelSizeChanged(size);
}

QWidget* PopoverShell::currentPage() const
{
    return pages_ ? pages_->currentWidget() : nullptr;
}

// Asks the market summaries in the pages built so far to load early and returns whether at least
// one of them began. The callback runs at the next rowsChanged of each view that began, so with
// two views it can run twice; when the result is false it is not connected at all.
bool PopoverShell::loadAhead(const std::function<void()>& loaded)
{
    bool loads = false;
    for (CalendarMarketSummaryView* prices : findChildren<CalendarMarketSummaryView*>()) {
        if (!prices->loadAhead())
            continue;
        loads = true;
        connect(prices, &CalendarMarketSummaryView::rowsChanged, this, loaded, Qt::SingleShotConnection);
    }
    return loads;
}

// Replaces the whole content. It can run inside a signal sent by that very content, such as the
// welcome view's languageChosen, so the old widget is hidden at once and deleted later from the
// event loop; deleting it here would destroy the sender in the middle of its signal.
void PopoverShell::rebuild()
{
    const bool fa = state_.fa();
    applyRootLook(this, fa);
    if (content_) {
        content_->hide();
        content_->deleteLater();
        releaseOldLook();
    }
    // These pointed into the old content. While the welcome view shows they stay null, which
    // showTab() and currentPage() test through pages_.
    picker_ = nullptr;
    openButton_ = nullptr;
    pages_ = nullptr;
    // The pages go with the old stack, so the map must forget them or showTab() would select
    // deleted widgets.
    builtPages_.clear();

    if (state_.language().isEmpty()) {
        auto* welcome = new WelcomeView(true);
        connect(welcome, &WelcomeView::languageChosen, &state_, &AppState::setLanguage);
        content_ = welcome;
        layout()->addWidget(welcome);
        update();
        return;
    }

    auto* content = new QWidget;
    auto* column = new QVBoxLayout(content);
    column->setContentsMargins(0, 0, 0, 0);
    column->setSpacing(0);

    auto* bar = new TabBar(state_.menuPanelSize().width());
    picker_ = bar->picker;
    openButton_ = bar->openButton;
    picker_->setPersian(fa);
    picker_->setSelection(state_.menuTab());
    // The loop closes without repeating: the state's change reaches showTab(), which calls
    // setSelection() with the tab the picker already has, and that returns early without emitting.
    connect(picker_, &MenuTabPicker::tabSelected, &state_, &AppState::setMenuTab);
    const QString openLabel = fa ? QStringLiteral("باز کردن لومارین!") : QStringLiteral("Open Lomarin!");
    openButton_->setToolTip(openLabel);
    openButton_->setAccessibleName(openLabel);
    connect(openButton_, &QToolButton::clicked, this,
            [this] { state_.navigate(windowPage(state_.menuTab()), true); });
    // The bar is the context object, so the connection disappears with it; repeated rebuilds would
    // otherwise leave callbacks holding deleted bars.
    connect(&state_, &AppState::menuPanelSizeChanged, bar, [bar](QSize size) { bar->setPanelWidth(size.width()); });
    column->addWidget(bar);

    pages_ = new QStackedWidget;
    column->addWidget(pages_, 1);
    content_ = content;
    layout()->addWidget(content);
    // Needs picker_ and pages_ to be set, and builds just the page of the current tab.
    showTab();
    update();
}

// Makes a new page without a parent for the given tab; showTab() hands it to the stack, which owns
// it from then on. Texts and icon colours are fixed here, so a change of language or appearance
// means building again.
QWidget* PopoverShell::buildPage(MenuTab tab)
{
    const bool fa = state_.fa();
    switch (tab) {
    case MenuTab::calendar: {
        auto* body = new QWidget;
        auto* stack = new QVBoxLayout(body);
        stack->setContentsMargins(0, 0, 0, 0);
        stack->setSpacing(0);
        auto* card = new ScenicGlass(0, 14);
        card->setKeepsPicture(true);
        card->setContent(makePanelCalendar(state_));
        stack->addWidget(inset(card, 6, 0, 6, 0));
        if (options_.campaignBanner)
            stack->addWidget(inset(new AppCampaignBanner(BannerPlacement::dashboard, fa), 8, 8, 8, 0));
        if (QWidget* markets = makePopoverMarkets(state_, true))
            stack->addWidget(markets);
        stack->addStretch();
        return feed(QStringLiteral("menu.calendar.feed"), body);
    }
    case MenuTab::prices: {
        auto* body = new QWidget;
        auto* stack = new QVBoxLayout(body);
        stack->setContentsMargins(0, 8, 0, 8);
        stack->setSpacing(5);
        auto* heading = new QLabel(fa ? QStringLiteral("قیمت\u200cهای منتخب") : QStringLiteral("Favorite prices"));
        heading->setObjectName(QStringLiteral("menu.prices.heading"));
        heading->setTextFormat(Qt::PlainText);
        heading->setFont(TirakFonts::font(TextStyle::headline, fa));
        // The text keeps its 16 from the edge; the plate reaches past it.
        auto* headingRow = new QHBoxLayout;
        // The row's margin is 16 - 8 = 8, and the plate's own padding adds the other 8.
        headingRow->setContentsMargins(16 - HeadingPlate::padding, 0, 16 - HeadingPlate::padding, 0);
        headingRow->addWidget(new HeadingPlate(heading));
        headingRow->addStretch();
        stack->addLayout(headingRow);
        if (QWidget* markets = makePopoverMarkets(state_, false))
            stack->addWidget(markets);
        auto* all = new QToolButton;
        all->setObjectName(QStringLiteral("menu.prices.all"));
        all->setAutoRaise(true);
        all->setText(fa ? QStringLiteral("همهٔ قیمت\u200cها") : QStringLiteral("All prices"));
        all->setToolButtonStyle(Qt::ToolButtonTextBesideIcon);
        all->setIcon(symbolIcon("symbol-arrow.up.forward.app", TirakColors::jade(SurfaceLook::current().dark), 14));
        all->setFont(TirakFonts::font(TextStyle::callout, fa));
        // On its own glass: the scenery band below the prices is dark in both appearances.
        lomarinDesktopGlassButton(all);
        connect(all, &QToolButton::clicked, this, [this] { state_.navigate(Destination::prices, true); });
        auto* row = new QHBoxLayout;
        row->setContentsMargins(16, 0, 16, 0);
        row->addWidget(all);
        row->addStretch();
        stack->addLayout(row);
        stack->addStretch();
        return feed(QStringLiteral("menu.prices.feed"), body);
    }
    case MenuTab::board:
        return makeCompactBoard(state_);
    case MenuTab::calculator: {
        // The engine is a member of the shell and not of the page, so a calculation survives the
        // rebuild that replaces this view.
        QWidget* calculator = makeQuickCalculator(state_, calculator_);
        calculator->setMaximumWidth(400);
        auto* holder = new QWidget;
        auto* row = new QHBoxLayout(holder);
        row->setContentsMargins(0, 0, 0, 0);
        row->addWidget(calculator);
        return holder;
    }
    case MenuTab::note:
        return makeQuickNote(state_);
    }
    return new QWidget;
}

void PopoverShell::showTab()
{
    if (!pages_)
        return;
    const MenuTab tab = state_.menuTab();
    picker_->setSelection(tab);
    auto found = builtPages_.find(tab);
    // A page is built on the first visit to its tab and reused afterwards, so it keeps its widget
    // state while the user moves between tabs.
    if (found == builtPages_.end()) {
        QWidget* page = buildPage(tab);
        pages_->addWidget(page);
        found = builtPages_.emplace(tab, page).first;
    }
    pages_->setCurrentWidget(found->second);
}

void PopoverShell::paintEvent(QPaintEvent*)
{
    const SurfaceLook look = SurfaceLook::current();
    const TirakTheme theme = storedTheme();
    const IranScene scene = sceneFor(state_.menuTab(), theme);
    const bool rtl = layoutDirection() == Qt::RightToLeft;
    QPainter painter(this);
    // The backdrop, the scenery and the rim change only with the tab, the
    // size and the look: one finished layer for each, instead of gradient
    // fills and a clipped picture on every paint.
    const QString key = QStringLiteral("panel.backdrop|%1|%2|%3%4%5%6%7")
                            .arg(QString::fromUtf8(theme.rawValue().data(), qsizetype(theme.rawValue().size())),
                                 QString::fromUtf8(scene.rawValue().data(), qsizetype(scene.rawValue().size())))
                            .arg(look.dark)
                            .arg(look.simpleApp)
                            .arg(look.reduceTransparency)
                            .arg(look.increasedContrast)
                            .arg(rtl);
    PaintedLayers::draw(painter, QPointF(), key, size(), [&](QPainter& layer) {
        layer.setRenderHint(QPainter::Antialiasing);
        const QRectF bounds = rect();
        paintWorkspaceBackdrop(layer, bounds, true, look);
        QPainterPath shape;
        shape.addRoundedRect(bounds, cornerRadius, cornerRadius);
        layer.save();
        // The clip holds the scenery inside the rounded shape; restore() lifts it again before the
        // rim is drawn.
        layer.setClipPath(shape);
        paintPageScenery(layer, bounds, scene, theme, true, look);
        layer.restore();
        // Leaves only the layer's drawing function: the backdrop and scenery are kept, and the rim
        // is left out.
        if (look.reduceTransparency)
            return;
        // The rim: a thin inner border lit from the top-leading corner.
        const QRectF rim = bounds.adjusted(0.375, 0.375, -0.375, -0.375);
        QLinearGradient light(rtl ? rim.topRight() : rim.topLeft(), rtl ? rim.bottomLeft() : rim.bottomRight());
        light.setColorAt(0, QColor(255, 255, 255, qRound(255 * 0.38)));
        light.setColorAt(0.5, QColor(255, 255, 255, qRound(255 * 0.09)));
        light.setColorAt(1, QColor(0, 0, 0, qRound(255 * 0.12)));
        layer.setPen(QPen(QBrush(light), 0.75));
        layer.setBrush(Qt::NoBrush);
        // The pen is 0.75 wide, so a path inset by half of that, 0.375, puts the stroke's outer
        // edge on the panel's edge. The radius shrinks by the same amount, 22 to 21.625, to keep
        // the curves parallel.
        layer.drawRoundedRect(rim, cornerRadius - 0.375, cornerRadius - 0.375);
    });
}

} // namespace tirak
