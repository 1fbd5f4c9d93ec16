/*
 * Builds the main window's content and keeps it in step with AppState. rebuild() replaces the
 * whole widget tree when the language or the light/dark look changes; showScreen() brings up the
 * page AppState names, made on its first visit and kept until the next rebuild. Sidebar clicks
 * only call navigate(), and screenChanged leads back to showScreen(), so AppState decides what is
 * shown and the list follows. MainWindow wraps this in a titled window with the error alert and a
 * callback that brings it forward.
 */
#include "TirakApp/shell/MainWindow.h"

#include "TirakApp/shell/ErrorAlert.h"
#include "TirakApp/shell/FirstPaint.h"
#include "TirakApp/shell/Pages.h"
#include "TirakApp/shell/RootLook.h"
#include "TirakApp/shell/SettledFrames.h"
#include "TirakApp/shell/ShellTables.h"
#include "TirakApp/shell/SidebarRows.h"
#include "TirakApp/shell/WelcomeView.h"
#include "TirakApp/state/AppState.h"
#include "TirakApp/style/DesktopSurfaces.h"
#include "TirakApp/style/LayeredView.h"
#include "TirakApp/style/SurfaceLookWatch.h"
#include "TirakCore/views/kit/ArtworkPainters.h"
#include "TirakCore/views/kit/TirakColors.h"
#include "TirakCore/views/kit/TirakFonts.h"

#include <QDialog>
#include <QListWidget>
#include <QSplitter>
#include <QStackedWidget>
#include <QToolButton>
#include <QVBoxLayout>

namespace tirak {
namespace {

constexpr int sidebarMinimum = 186;
constexpr int sidebarIdeal = 211;
constexpr int sidebarMaximum = 244;
constexpr int destinationRole = Qt::UserRole + 1;
// What preparePages() builds ahead, in order.
constexpr Destination preparedPages[] = {Destination::board, Destination::prices};

QString titleText(bool fa)
{
    return fa ? QStringLiteral("لومارین!") : QStringLiteral("Lomarin!");
}

} // namespace

WindowRoot::WindowRoot(AppState& state, QWidget* parent) : QWidget(parent), state_(state)
{
    setObjectName(QStringLiteral("window.root"));
    setMinimumSize(900, 550);
    auto* layout = new QVBoxLayout(this);
    layout->setContentsMargins(0, 0, 0, 0);

    connect(&state_, &AppState::languageChanged, this, &WindowRoot::rebuild);
    connect(&state_, &AppState::screenChanged, this, &WindowRoot::showScreen);
    // Light and dark colours are chosen when the page area is built.
    new SurfaceLookWatch(this, [this](const SurfaceLook& before, const SurfaceLook& now) {
        // Only a light/dark flip needs new widgets, since their palettes and icons were coloured
        // at build time. Other look changes just renew the scene, and on the welcome view scenery_
        // is null, leaving only the repaint.
        if (before.dark != now.dark)
            rebuild();
        else if (scenery_)
            scenery_->setScene(scene(state_.screen(), storedTheme()));
        update();
    });
    // Under the launch animation the window's first frame shows none of it.
    if (FirstPaint::waiting())
        FirstPaint::then(this, [this] { rebuild(); });
    else
        rebuild();
}

// Null on the welcome view and before the first rebuild(), as neither has a page stack.
QWidget* WindowRoot::currentPage() const
{
    return detail_ ? detail_->currentWidget() : nullptr;
}

// Tears down the old tree, if there is one, then builds either the welcome view or the sidebar
// with its pages. The current screen survives because it lives in AppState; whatever a page keeps
// only in its widgets is lost.
void WindowRoot::rebuild()
{
    // An editor open in the old page area is cancelled, never cut off mid-edit;
    // the old area itself goes once the current event is over.
    if (content_) {
        for (QWidget* widget : content_->findChildren<QWidget*>()) {
            if (auto* page = dynamic_cast<CancelsEditing*>(widget))
                page->cancelEditing();
        }
        // Dialogs may hang from the window itself and would then outlive content_, so they are
        // looked for there. The error alert is passed over by its object name: rejecting it would
        // finish the box and so clear an error the user has not dismissed.
        for (QDialog* dialog : window()->findChildren<QDialog*>()) {
            if (dialog->isVisible() && dialog->objectName() != QLatin1String("window.error"))
                dialog->reject();
        }
        content_->hide();
        // A rebuild can start inside a signal from this very tree, as when the welcome view's
        // languageChosen sets the language. Deleting at once would destroy the sender while it is
        // still emitting.
        content_->deleteLater();
        releaseOldLook();
    }
    // These point into the tree just given up. The welcome branch returns without setting them
    // again, and showScreen(), prepareAhead() and currentPage() take a null detail_ to mean that
    // there are no pages.
    split_ = nullptr;
    sidebar_ = nullptr;
    today_ = nullptr;
    detail_ = nullptr;
    scenery_ = nullptr;
    // The map holds plain pointers to pages owned by the old stack; a leftover entry would make
    // page() hand out a dying widget.
    pages_.clear();

    const bool fa = state_.fa();
    applyRootLook(this, fa);
    auto* root = new LayeredView;
    root->addLayer(new WorkspaceBackdrop(false));

    // With no language chosen there is only the welcome view. The choice goes to AppState, whose
    // languageChanged runs rebuild() again, this time past this branch.
    if (state_.language().isEmpty()) {
        root->addLayer(new SceneryView(IranScene::damavand, false));
        auto* welcome = new WelcomeView(false);
        connect(welcome, &WelcomeView::languageChosen, &state_, &AppState::setLanguage);
        root->addLayer(welcome);
        content_ = root;
        layout()->addWidget(root);
        return;
    }

    split_ = new QSplitter(Qt::Horizontal);
    split_->setObjectName(QStringLiteral("window.split"));
    // Dragging the handle can then narrow the sidebar to its minimum width of 186 but not fold it
    // away.
    split_->setChildrenCollapsible(false);
    split_->setHandleWidth(1);

    // Sidebar: the four pages, a gap, then settings; the Today button below.
    auto* side = new QWidget;
    side->setObjectName(QStringLiteral("window.sidebar"));
    side->setMinimumWidth(sidebarMinimum);
    side->setMaximumWidth(sidebarMaximum);
    auto* sideColumn = new QVBoxLayout(side);
    sideColumn->setContentsMargins(6, 5, 6, 8);
    sideColumn->setSpacing(0);
    sidebar_ = new QListWidget;
    sidebar_->setObjectName(QStringLiteral("sidebar.list"));
    sidebar_->setAccessibleName(titleText(fa));
    sidebar_->setFrameShape(QFrame::NoFrame);
    sidebar_->setAttribute(Qt::WA_TranslucentBackground);
    sidebar_->viewport()->setAutoFillBackground(false);
    sidebar_->setIconSize(QSize(23, 23));
    sidebar_->setSpacing(1);
    sidebar_->setSelectionMode(QAbstractItemView::SingleSelection);
    sidebar_->setHorizontalScrollBarPolicy(Qt::ScrollBarAlwaysOff);
    const QFont rowFont = TirakFonts::font(15, QFont::Medium, fa);
    auto addRow = [&](Destination destination) {
        auto* item = new QListWidgetItem(pageTitle(destination, fa));
        item->setData(destinationRole, int(destination));
        item->setFont(rowFont);
        item->setSizeHint(QSize(0, 42));
        item->setData(Qt::AccessibleTextRole, pageTitle(destination, fa));
        sidebar_->addItem(item);
    };
    for (const Destination destination : sidebarPages)
        addRow(destination);
    // The gap carries no destinationRole value, which is how the loops over the rows tell it from
    // a page, and with no item flags it can be neither selected nor reached by keyboard.
    auto* gap = new QListWidgetItem;
    gap->setFlags(Qt::NoItemFlags);
    gap->setSizeHint(QSize(0, 14));
    sidebar_->addItem(gap);
    for (const Destination destination : sidebarSettings)
        addRow(destination);
    sidebar_->setItemDelegate(new SidebarRowDelegate(sidebar_));
    sidebar_->setAttribute(Qt::WA_Hover);
    QPalette listPalette = sidebar_->palette();
    listPalette.setColor(QPalette::Text, TirakColors::ink(SurfaceLook::current().dark));
    sidebar_->setPalette(listPalette);
    connect(sidebar_, &QListWidget::itemSelectionChanged, this, &WindowRoot::sidebarSelectionChanged);
    sideColumn->addWidget(sidebar_, 1);

    today_ = new QToolButton;
    today_->setObjectName(QStringLiteral("sidebar.today"));
    today_->setAutoRaise(true);
    today_->setText(fa ? QStringLiteral("امروز") : QStringLiteral("Today"));
    today_->setToolTip(fa ? QStringLiteral("نمایش امروز در تقویم") : QStringLiteral("Open today in the calendar"));
    today_->setAccessibleName(today_->text());
    today_->setFont(TirakFonts::font(TextStyle::callout, fa));
    today_->setFixedHeight(34);
    today_->setToolButtonStyle(Qt::ToolButtonTextBesideIcon);
    today_->setIcon(symbolIcon("symbol-calendar.badge.clock", TirakColors::muted(SurfaceLook::current().dark)));
    QPalette todayPalette = today_->palette();
    todayPalette.setColor(QPalette::ButtonText, TirakColors::muted(SurfaceLook::current().dark));
    today_->setPalette(todayPalette);
    connect(today_, &QToolButton::clicked, this, &WindowRoot::openToday);
    auto* todayRow = new QHBoxLayout;
    todayRow->setContentsMargins(14, 0, 14, 10);
    todayRow->addWidget(today_);
    todayRow->addStretch();
    sideColumn->addLayout(todayRow);

    auto* detail = new LayeredView;
    detail->setObjectName(QStringLiteral("window.detail"));
    scenery_ = new SceneryView(scene(state_.screen(), storedTheme()), false);
    detail->addLayer(scenery_);
    detail_ = new QStackedWidget;
    detail->addLayer(detail_);

    split_->addWidget(side);
    split_->addWidget(detail);
    // When the window is resized the page area takes up the difference, while the sidebar keeps
    // its width within 186 to 244.
    split_->setStretchFactor(0, 0);
    split_->setStretchFactor(1, 1);
    split_->setSizes({sidebarIdeal, 10000});
    root->addLayer(split_);
    content_ = root;
    layout()->addWidget(root);
    // The new stack is still empty here; this call makes the current page and sets the scene,
    // selection and icons to match.
    showScreen();
}

// Brings everything that depends on the current screen into line with AppState. It runs after a
// rebuild and on each screenChanged, so it must be harmless to repeat for the same screen.
void WindowRoot::showScreen()
{
    if (!detail_)
        return;
    const Destination screen = state_.screen();
    // page() comes first because setCurrentWidget() needs a widget that is already in the stack.
    detail_->setCurrentWidget(page(screen));
    scenery_->setScene(scene(screen, storedTheme()));
    today_->setVisible(screen != Destination::calendar);
    syncSelection();
    refreshIcons();
    // The list lays its rows out again on a timer after their icons change,
    // which painted the window a second time just after the page's first paint.
    sidebar_->doItemsLayout();
}

// Returns the page for a destination, building it on the first request. The stack owns the widget
// and pages_ only remembers it, so later visits get the same page with its state intact.
QWidget* WindowRoot::page(Destination destination)
{
    auto found = pages_.find(destination);
    if (found == pages_.end()) {
        QWidget* made = makeWindowPage(destination, state_);
        detail_->addWidget(made);
        found = pages_.emplace(destination, made).first;
    }
    return found->second;
}

void WindowRoot::preparePages()
{
    AheadQueue::instance().add(this);
}

// Does at most one page a call and returns true if it built one, false when nothing is left. With
// the calendar open, the first call makes the board, the second the prices and the third returns
// false; had prices been visited already, the second would return false.
bool WindowRoot::prepareAhead()
{
    // The welcome view has no stack to add pages to. Past this check scenery_ is set too, since
    // rebuild() makes both together.
    if (!detail_)
        return false;
    for (const Destination destination : preparedPages) {
        if (pages_.count(destination))
            continue;
        page(destination);
        // Its scenery too: reading or decoding it was most of a first visit.
        scenery_->prepare(scene(destination, storedTheme()));
        // The next one on a later turn.
        return true;
    }
    return false;
}

// Makes the list show AppState's screen as selected. If no row stands for that screen, the
// selection is left as it was.
void WindowRoot::syncSelection()
{
    // Without this, selecting the row would emit itemSelectionChanged and call navigate() from
    // inside the update that navigation caused. Only the list is silenced; its selection model
    // still signals, so the rows repaint.
    const QSignalBlocker blocker(sidebar_);
    for (int row = 0; row < sidebar_->count(); ++row) {
        QListWidgetItem* item = sidebar_->item(row);
        const QVariant value = item->data(destinationRole);
        // Validity is tested first because toInt() on the gap's empty value gives 0, which would
        // pass for a real destination.
        if (value.isValid() && Destination(value.toInt()) == state_.screen()) {
            sidebar_->setCurrentItem(item);
            item->setSelected(true);
            return;
        }
    }
}

// The user's side of the selection: a valid row is handed to AppState, and the page changes only
// when screenChanged comes back.
void WindowRoot::sidebarSelectionChanged()
{
    const QList<QListWidgetItem*> selected = sidebar_->selectedItems();
    if (selected.isEmpty() || !selected.front()->data(destinationRole).isValid()) {
        // An empty selection is ignored: the current page stays selected.
        syncSelection();
        return;
    }
    state_.navigate(Destination(selected.front()->data(destinationRole).toInt()), false);
}

void WindowRoot::refreshIcons()
{
    const bool dark = SurfaceLook::current().dark;
    for (int row = 0; row < sidebar_->count(); ++row) {
        QListWidgetItem* item = sidebar_->item(row);
        const QVariant value = item->data(destinationRole);
        if (!value.isValid())
            continue;
        const Destination destination = Destination(value.toInt());
        // Taken from AppState and not from the list's selection, so the highlighted icon matches
        // the page on show even while the two differ.
        const bool selected = destination == state_.screen();
        item->setIcon(symbolIcon(glyphFor(destination).imageName(selected),
                                 selected ? TirakColors::jade(dark) : TirakColors::ink(dark), 23));
    }
}

// The day is checked before it is read, and the calendar is pointed at it before the page is
// opened, so a calendar page made by this click already starts from today.
void WindowRoot::openToday()
{
    state_.checkDay();
    const CivilDay today = state_.today();
    state_.setCalendarNavigation(CalendarNavigation(today));
    state_.navigate(Destination::calendar, false);
}

// AppState is held by reference and must outlive the window, whose destructor still writes to it.
MainWindow::MainWindow(AppState& state, QWidget* parent) : QMainWindow(parent), state_(state)
{
    setObjectName(QStringLiteral("main"));
    // A month step changes the grid's rows and the month card's height, laid
    // out a level a turn: a frame between showed the grid cut short or the
    // card at the previous month's height.
    SettledFrames::watch(this);
    root_ = new WindowRoot(state_, this);
    setCentralWidget(root_);
    resize(openingSize);
    alert_ = new ErrorAlert(state_, this);
    // Called once by hand, as the connection below covers only later language changes.
    retitle();
    connect(&state_, &AppState::languageChanged, this, &MainWindow::retitle);
    state_.showWindow = [this] { bringForward(); };
}

MainWindow::~MainWindow()
{
    // The callback captures this window; left in place, a later call through AppState would reach
    // a destroyed object.
    state_.showWindow = nullptr;
}

void MainWindow::bringForward()
{
    // show() alone leaves a minimized window minimized. showNormal() is kept to that case because
    // it would also undo a maximized window.
    if (isMinimized())
        showNormal();
    else
        show();
    raise();
    activateWindow();
}

void MainWindow::retitle()
{
    const bool fa = state_.fa();
    setWindowTitle(titleText(fa));
    // Child widgets without a direction of their own inherit this one, so the sidebar changes
    // sides with the language.
    setLayoutDirection(fa ? Qt::RightToLeft : Qt::LeftToRight);
}

} // namespace tirak
