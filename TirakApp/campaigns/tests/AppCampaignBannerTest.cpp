/*
 * Checks when a slot counts as seen, and what the banner widget then shows, asks for and reports.
 * The first fixture puts a plain widget into a scroll area of a real window and compares the
 * anchor's answers as windows, ancestors and scroll positions change. The second builds the banner
 * over a fake backend and hand-moved time, sets the model's visibility directly, answers recorded
 * requests by their index, and looks at pixels, sizes and accessible names. Where a test depends
 * on the window system or the session bus, it polls with a time limit.
 */
#include "TirakApp/campaigns/AppCampaignBanner.h"
#include "TirakApp/campaigns/BannerWindowAnchor.h"
#include "TirakApp/campaigns/HouseBanner.h"
#include "TirakApp/campaigns/tests/FakeBannerBackend.h"
#include "TirakCore/testing/DesktopTesting.h"
#include "TirakCore/testing/ManualTimers.h"
#include "TirakCore/platform/Preferences.h"
#include "TirakCore/testing/TempDir.h"
#include "TirakCore/views/testing/FakeDesktopPortal.h"
#include "TirakCore/views/testing/ViewTesting.h"

#include <QApplication>
#include <QScrollArea>
#include <QScrollBar>
#include <QElapsedTimer>
#include <QMouseEvent>
#include <QPainter>
#include <QVBoxLayout>
#include <QWindow>

#include <gtest/gtest.h>

#include <map>

namespace tirak {
namespace {

using namespace std::chrono_literals;
using testing::FakeBannerBackend;

// Lets queued evaluations and posted events run.
void settle()
{
    // One pass may not be enough: an event can schedule an evaluation through a zero timer, which
    // runs only on a later pass.
    for (int i = 0; i < 5; ++i) QApplication::processEvents();
}

// Activation is up to the window system and may come late, so this waits up to five seconds. The
// settle afterwards lets the anchor evaluate the new state before the caller looks at it.
bool becameActive(QWidget& window)
{
    window.show();
    window.activateWindow();
    QApplication::setActiveWindow(&window);
    QElapsedTimer waited;
    waited.start();
    while (!window.isActiveWindow() && waited.elapsed() < 5000) QApplication::processEvents(QEventLoop::AllEvents, 20);
    settle();
    return window.isActiveWindow();
}

// Runs the event loop until `done` holds; false if it never does.
bool until(const std::function<bool()>& done)
{
    // Gives up after five seconds. The condition is asked once more at the end, so one that came
    // true just at the limit still counts.
    QElapsedTimer waited;
    waited.start();
    while (!done() && waited.elapsed() < 5000) QApplication::processEvents(QEventLoop::AllEvents, 20);
    return done();
}

// Sends the events straight to the widget, so neither the real pointer nor the window's focus
// matters. The release names the left button as its cause but lists no button as still held.
void click(QWidget* widget, QPoint at)
{
    QMouseEvent press(QEvent::MouseButtonPress, at, widget->mapToGlobal(at), Qt::LeftButton, Qt::LeftButton, {});
    QApplication::sendEvent(widget, &press);
    QMouseEvent release(QEvent::MouseButtonRelease, at, widget->mapToGlobal(at), Qt::LeftButton, Qt::NoButton, {});
    QApplication::sendEvent(widget, &release);
}

// The slot is 480 x 80 at row 100 of a page 2,000 rows tall, inside a window of only 400, so it
// can be scrolled out of view.
class BannerVisibilityTest : public ::testing::Test {
protected:
    // Members are built before the constructor's body runs, and a QWidget needs the application to
    // exist. This member must therefore stay declared ahead of the window.
    struct ApplicationFirst {
        ApplicationFirst() { viewtesting::application(); }
    } application_;

    BannerVisibilityTest()
    {
        viewtesting::application();
        window.resize(600, 400);
        auto* layout = new QVBoxLayout(&window);
        scroll = new QScrollArea;
        // Keeps the page at its own size; fitted to the viewport, it would have nothing to scroll.
        scroll->setWidgetResizable(false);
        layout->addWidget(scroll);
        auto* content = new QWidget;
        content->resize(540, 2000);
        slot = new QWidget(content);
        slot->setGeometry(10, 100, 480, 80);
        scroll->setWidget(content);
        // Created once the slot sits in its final chain of parents, so the first watch reaches up
        // to the window. The slot owns it.
        anchor = new BannerWindowAnchor(slot);
    }


    // A failed assertion here leaves only this helper, and the calling test goes on.
    void showActive() { ASSERT_TRUE(becameActive(window)); }

    QWidget window;
    QScrollArea* scroll = nullptr;
    QWidget* slot = nullptr;
    BannerWindowAnchor* anchor = nullptr;
};

TEST_F(BannerVisibilityTest, ShownInTheActiveWindowCounts)
{
    // The rule is asked directly, before the window was ever shown.
    EXPECT_FALSE(BannerWindowAnchor::evaluate(slot));
    showActive();
    EXPECT_TRUE(BannerWindowAnchor::evaluate(slot));
    EXPECT_TRUE(anchor->visible());
}

TEST_F(BannerVisibilityTest, HiddenSlotOrAncestorDoesNot)
{
    showActive();
    // The slot itself is not hidden by this call, only the page that holds it, so this covers the
    // ancestor half of the rule.
    slot->parentWidget()->hide();
    settle();
    EXPECT_FALSE(anchor->visible());
    slot->parentWidget()->show();
    settle();
    EXPECT_TRUE(anchor->visible());
    slot->hide();
    settle();
    EXPECT_FALSE(anchor->visible());
}

TEST_F(BannerVisibilityTest, MinimisedOrHiddenWindowDoesNot)
{
    showActive();
    window.showMinimized();
    settle();
    EXPECT_FALSE(BannerWindowAnchor::evaluate(slot));
    window.showNormal();
    window.hide();
    settle();
    EXPECT_FALSE(anchor->visible());
}

// The slot covers rows 100 to 180 of the page, so scrolling to 120 cuts off 20 of its rows and
// scrolling to 150 cuts off 50. The limit lies at 140, where half is left.
TEST_F(BannerVisibilityTest, ScrolledOutDoesNotAndHalfInDoes)
{
    showActive();
    ASSERT_TRUE(anchor->visible());
    const int viewport = scroll->viewport()->height();
    // 60 of 80 rows inside the viewport: more than half.
    scroll->verticalScrollBar()->setValue(120);
    settle();
    EXPECT_TRUE(anchor->visible());
    // 30 of 80 rows inside.
    scroll->verticalScrollBar()->setValue(150);
    settle();
    EXPECT_FALSE(anchor->visible());
    // Below the viewport.
    scroll->verticalScrollBar()->setValue(0);
    slot->move(10, viewport + 10);
    settle();
    EXPECT_FALSE(anchor->visible());
}

// The first window stays shown and its slot unclipped; losing the active state is enough to end
// the view.
TEST_F(BannerVisibilityTest, ASecondActiveWindowTakesItAway)
{
    showActive();
    QWidget other;
    other.resize(200, 100);
    ASSERT_TRUE(becameActive(other));
    EXPECT_FALSE(anchor->visible());
}

class AppCampaignBannerTest : public ::testing::Test {
protected:
    AppCampaignBannerTest() { viewtesting::application(); }

    // The network is up but the window is not yet reported visible, so no offer is asked for until
    // a test calls setWindowVisible.
    std::unique_ptr<AppCampaignBanner> make(bool houseBanner = true)
    {
        auto slot = std::make_unique<AppCampaignBanner>(BannerPlacement::dashboard, false, backend, clock, timers);
        slot->setDefaultBannerEnabled(houseBanner);
        slot->model().setConnected(true);
        return slot;
    }

    // Valid for one hour from the clock's present time, and always with the same token.
    BannerOffer offer(std::string alt = "", bool hasLink = true) const
    {
        return {"tok", "https://maker.example/a.png", hasLink, std::move(alt), clock->now() + 3600s};
    }

    std::shared_ptr<ManualClock> clock = std::make_shared<ManualClock>();
    // Built on the clock above, so that expiry and waits share one time; the clock must stay
    // declared first.
    std::shared_ptr<testing::ManualTimers> timers = std::make_shared<testing::ManualTimers>(clock);
    std::shared_ptr<FakeBannerBackend> backend = std::make_shared<FakeBannerBackend>();
};

TEST_F(AppCampaignBannerTest, BoxIsSixToOneAndCarriesThePlacement)
{
    auto slot = make();
    EXPECT_EQ(slot->objectName(), "banner.dashboard");
    EXPECT_EQ(slot->heightForWidth(480), 80);
    slot->resize(600, 300);
    // The width limits this box: 600 / 6 gives 100 rows, centred with 100 free above and below. In
    // the next one the height limits: 50 x 6 gives 300 columns, with 150 free on either side.
    EXPECT_EQ(slot->boxRect(), QRect(0, 100, 600, 100));
    slot->resize(600, 50);
    EXPECT_EQ(slot->boxRect(), QRect(150, 0, 300, 50));
}

TEST_F(AppCampaignBannerTest, LoadingPlaceholderThenBannerThenHouseBanner)
{
    auto slot = make();
    const QImage loading = viewtesting::render(*slot, {480, 80});
    EXPECT_EQ(loading.pixel(240, 40), AppCampaignBanner::placeholderColor(false).rgb());
    EXPECT_FALSE(slot->sheenRunning()); // not in view: no sheen

    slot->model().setWindowVisible(true);
    EXPECT_TRUE(slot->sheenRunning());
    // An offer alone shows nothing; the banner appears when the artwork is answered as well.
    backend->serves.at(0).done(std::optional(offer()));
    backend->artworks.at(0).done(FakeBannerBackend::picture());
    EXPECT_FALSE(slot->sheenRunning());
    const QImage banner = viewtesting::render(*slot, {480, 80});
    EXPECT_EQ(banner.pixel(240, 40), QColor(0x33, 0x66, 0xCC).rgb());
    EXPECT_EQ(slot->accessibleName(), "Lomarin!");

    // Just the time an unbroken view must last before the impression is sent; its acceptance makes
    // the banner clickable, and the accessible name changes with that.
    timers->advance(250ms);
    backend->impressions.at(0).done(true);
    EXPECT_EQ(slot->accessibleName(), "Open banner");
    slot->setPersian(true);
    EXPECT_EQ(slot->accessibleName(), QStringLiteral(u"مشاهدهٔ بنر"));

    // Withdrawn: the house banner fills the box.
    timers->advance(3600s);
    // The offer's hour is over, so the loop has dropped the banner and asked a second time. This
    // error sends it to the fallback.
    backend->serves.at(1).done(BannerError::of(BannerFailure::invalid));
    const auto house = BannerArtwork::fallback();
    ASSERT_TRUE(house);
    ASSERT_TRUE(slot->drawnPicture());
    // Equal cache keys mean that both images share the same data, which is stricter than having
    // equal pixels.
    EXPECT_EQ(slot->drawnPicture()->cacheKey(), house->firstFrame().cacheKey());
    // Drawn from the kept picture: the house banner scaled into the box, the same every time.
    const QImage drawn = viewtesting::render(*slot, {480, 80});
    const QImage picture = house->firstFrame().scaled(480, 80, Qt::KeepAspectRatioByExpanding, Qt::SmoothTransformation);
    const QColor middle = picture.pixelColor(picture.width() / 2, picture.height() / 2);
    const QColor shown = drawn.pixelColor(240, 40);
    // The tolerance allows for small differences between the slot's scaling and the one made here.
    EXPECT_NEAR(shown.red(), middle.red(), 24);
    EXPECT_NEAR(shown.green(), middle.green(), 24);
    EXPECT_NEAR(shown.blue(), middle.blue(), 24);
    EXPECT_EQ(viewtesting::render(*slot, {480, 80}), drawn);
}

// With nothing to show the slot keeps one row and can still come into view. That starts the fetch,
// and a banner that arrives gives the slot its full height back.
TEST_F(AppCampaignBannerTest, HouseBannerSwitchedOffCollapsesTheSlot)
{
    auto slot = make(false);
    EXPECT_TRUE(slot->collapsed());
    EXPECT_EQ(slot->heightForWidth(480), 1);
    EXPECT_FALSE(slot->drawnPicture());

    slot->model().setWindowVisible(true); // the 1 px line still counts as in view
    ASSERT_EQ(backend->serves.size(), 1u);
    backend->serves[0].done(std::optional(offer("Spring sale")));
    backend->artworks.at(0).done(FakeBannerBackend::picture());
    EXPECT_FALSE(slot->collapsed());
    EXPECT_EQ(slot->heightForWidth(480), 80);
    EXPECT_EQ(slot->accessibleName(), "Spring sale");
}

TEST_F(AppCampaignBannerTest, SlotLaidOutNarrowWhileHiddenTakesItsHeightWhenShownWide)
{
    // A page lays out its column before it shows it: the slot is given a
    // width too narrow to read, which it hears of only as a pending resize;
    // its hints are read again (a font set on the page asks for that), then
    // the column takes its real width.
    QWidget column;
    auto* layout = new QVBoxLayout(&column);
    layout->setContentsMargins(0, 0, 0, 0);
    auto* slot = new AppCampaignBanner(BannerPlacement::calendar, false, backend, clock, timers);
    slot->setDefaultBannerEnabled(true);
    // Offline, so no server answer plays a part and only the house banner can fill the slot.
    slot->model().setConnected(false);
    layout->addWidget(slot);
    layout->addStretch(1);
    column.resize(98, 400);
    layout->activate();
    QFont font = column.font();
    font.setPixelSize(15);
    column.setFont(font);
    column.resize(237, 400);
    layout->activate();
    column.show();
    settle();
    EXPECT_FALSE(slot->collapsed());
    // A sixth of 237 is 39.5, which gives 40 rows.
    EXPECT_EQ(slot->size(), QSize(237, 40));
    EXPECT_EQ(slot->boxRect(), slot->rect());

    // And a slot that has nothing to show folds up whatever its width.
    slot->setDefaultBannerEnabled(false);
    settle();
    EXPECT_EQ(slot->height(), 1);
    slot->setDefaultBannerEnabled(true);
    settle();
    EXPECT_EQ(slot->height(), 40);
}

// Tries the widths on either side of the limit. One pixel below it the slot folds up and the model
// is told it is out of view, so an unreadable banner neither loads nor counts; at the limit both
// turn round.
TEST_F(AppCampaignBannerTest, TooNarrowToReadStaysEmptyAndUncounted)
{
    auto slot = make();
    slot->model().setWindowVisible(true);
    viewtesting::render(*slot, {AppCampaignBanner::legibleWidth - 1, 60});
    EXPECT_TRUE(slot->collapsed());
    EXPECT_EQ(slot->heightForWidth(AppCampaignBanner::legibleWidth - 1), 1);
    EXPECT_FALSE(slot->drawnPicture());
    EXPECT_FALSE(slot->model().visible());

    viewtesting::render(*slot, {AppCampaignBanner::legibleWidth, 60});
    EXPECT_FALSE(slot->collapsed());
    EXPECT_TRUE(slot->model().visible());
    // The host's own switch takes the slot out of view even at a readable width.
    slot->setCampaignBannersVisible(false);
    EXPECT_FALSE(slot->model().visible());
}

TEST_F(AppCampaignBannerTest, HouseBannerWritesItsTaglinesOnlyWhereTheyRead)
{
    // The slots of the hosts: the calendar page's side column, the price
    // sheet and the panel (about 400 wide), and wider pages. Left out, the
    // taglines leave the names and the emblem.
    struct Case {
        BannerPlacement placement;
        int width;
        bool taglines;
    };
    // A tagline is an eighth of the box's height and needs 9 pixels, so a box 72 high and 432
    // wide. At 424 the height is about 71 and the tagline just under 8.9, so it is left out; at
    // 480 it is 80 high and the tagline 10.
    const Case cases[] = {{BannerPlacement::calendar, 179, false},   {BannerPlacement::calendar, 250, false},
                          {BannerPlacement::priceDetail, 400, false}, {BannerPlacement::dashboard, 424, false},
                          {BannerPlacement::priceDetail, 480, true},  {BannerPlacement::calendar, 720, true},
                          {BannerPlacement::priceDetail, 1440, true}};
    const auto house = BannerArtwork::fallback();
    ASSERT_TRUE(house);
    for (const Case& c : cases) {
        SCOPED_TRACE(c.width);
        AppCampaignBanner slot(c.placement, false, backend, clock, timers);
        slot.setDefaultBannerEnabled(true);
        slot.model().setConnected(false); // offline: the house banner at once
        viewtesting::render(slot, {c.width, slot.heightForWidth(c.width)});
        ASSERT_FALSE(slot.collapsed());
        const QImage drawn = viewtesting::ownPainting(slot, Qt::transparent);
        const QRect box = slot.boxRect();
        // The picture alone: where the words are drawn, the slot differs from it.
        QImage picture(slot.size(), QImage::Format_ARGB32_Premultiplied);
        picture.fill(Qt::transparent);
        {
            QPainter painter(&picture);
            slot.paintBox(painter, box, house->firstFrame());
        }
        const std::vector<HouseBanner::Word> words = HouseBanner::words(box.size());
        int names = 0;
        int taglines = 0;
        QRect inked;
        for (const HouseBanner::Word& word : words) {
            SCOPED_TRACE(word.text.toStdString());
            (word.kind == HouseBanner::Kind::name ? names : taglines) += 1;
            if (word.kind == HouseBanner::Kind::tagline) {
                EXPECT_GE(HouseBanner::pixelSize(word.font), HouseBanner::smallestTagline);
            }
            const QImage alone = viewtesting::paint(slot.size(), [&](QPainter& painter) {
                HouseBanner::paint(painter, QRectF(box), word);
            });
            // Grows to the smallest rectangle around the word's pixels, its faint smoothed edges
            // included, since an alpha above zero is enough.
            QRect ink;
            for (int y = 0; y < alone.height(); ++y)
                for (int x = 0; x < alone.width(); ++x)
                    if (qAlpha(alone.pixel(x, y)) > 0) ink |= QRect(x, y, 1, 1);
            ASSERT_TRUE(box.contains(ink));
            inked |= ink;
            // Measured on the picture without words, as the slot's own drawing already holds the
            // word's pixels in that rectangle.
            EXPECT_GE(testing::leastContrast(picture, ink, word.color), 4.5);
        }
        EXPECT_EQ(names, 2);
        EXPECT_EQ(taglines, c.taglines ? 2 : 0);
        // What the slot draws over its picture is these words and nothing else.
        QRect changed;
        for (int y = 0; y < drawn.height(); ++y)
            for (int x = 0; x < drawn.width(); ++x)
                if (drawn.pixel(x, y) != picture.pixel(x, y)) changed |= QRect(x, y, 1, 1);
        // Checked both ways: no change lies outside the words' area, and the words reach as far as
        // the changes do. The second check allows one pixel, because a faint edge can blend into
        // the picture without altering its colour.
        EXPECT_TRUE(inked.contains(changed));
        EXPECT_TRUE(changed.adjusted(-1, -1, 1, 1).contains(inked));
    }
}

// The same state without this setting runs the sheen, as the loading test shows.
TEST_F(AppCampaignBannerTest, ReduceMotionStillsTheSheen)
{
    auto slot = make();
    slot->setReduceMotion(true);
    slot->model().setWindowVisible(true);
    EXPECT_FALSE(slot->sheenRunning());
}

TEST_F(AppCampaignBannerTest, ReduceMotionFollowsTheDesktop)
{
    viewtesting::FakePortal portal;
    if (!portal.registerOnBus()) GTEST_SKIP() << "no session bus";
    testing::TempDir folder;
    Preferences defaults(folder / "shared.json");
    // Set before the settings are built, so that they start with animations off.
    portal.values[{"org.gnome.desktop.interface", "enable-animations"}] = QVariant(false);
    AppearanceSettings settings(defaults, portal.portal);

    // Declared after the settings it follows, so it is destroyed before them.
    auto slot = make();
    slot->followAppearance(settings);
    slot->model().setWindowVisible(true);
    EXPECT_FALSE(slot->sheenRunning());

    portal.change("org.gnome.desktop.interface", "enable-animations", QVariant(true));
    // The change travels over the bus and arrives only while the event loop runs, hence the wait
    // of up to ten seconds.
    QElapsedTimer waited;
    waited.start();
    while (!slot->sheenRunning() && waited.elapsed() < 10'000) QApplication::processEvents(QEventLoop::AllEvents, 20);
    EXPECT_TRUE(slot->sheenRunning());
}

// Counts the paints of the widgets it is installed on.
class PaintCount : public QObject {
public:
    int of(const QObject* widget) const { return painted_.count(widget) ? painted_.at(widget) : 0; }
    void reset() { painted_.clear(); }

protected:
    bool eventFilter(QObject* watched, QEvent* event) override
    {
        if (event->type() == QEvent::Paint) ++painted_[watched];
        // Returning false passes the event on, so the widget still paints while being counted.
        return false;
    }

private:
    std::map<const QObject*, int> painted_;
};

// The panel's slot comes into view at each opening, and the server is asked again.
TEST_F(AppCampaignBannerTest, RepaintsOnlyWhenWhatItShowsChanges)
{
    QWidget window;
    window.resize(480, 90);
    // The window becomes its parent in the next statement and deletes it from then on.
    AppCampaignBanner* slot = make().release();
    slot->setParent(&window);
    slot->setGeometry(0, 0, 480, 80);
    // Painted after a change, it shows that the window was repainted since.
    auto* witness = new QWidget(&window);
    witness->setGeometry(0, 80, 480, 10);
    PaintCount paints;
    slot->installEventFilter(&paints);
    witness->installEventFilter(&paints);
    window.show();
    ASSERT_TRUE(until([&] { return window.windowHandle() && window.windowHandle()->isExposed(); }));
    // Clears the counts, makes the change and forces the witness to repaint. Qt paints a window's
    // pending areas together, so a count of 0 means the slot asked for no repaint, not that one is
    // still to come.
    const auto repaintsAfter = [&](const std::function<void()>& change) {
        paints.reset();
        change();
        witness->update();
        EXPECT_TRUE(until([&] { return paints.of(witness) > 0; }));
        return paints.of(slot);
    };
    // Leaving and returning within one turn restarts the model's loop, which asks the server again
    // if no banner is held.
    const auto inViewAgain = [&] {
        slot->model().setWindowVisible(false);
        slot->model().setWindowVisible(true);
    };

    // The count is ignored here; this step only brings the slot to its house banner.
    repaintsAfter([&] {
        slot->model().setWindowVisible(true);
        backend->serves.at(0).done(BannerError::of(BannerFailure::invalid));
    });
    ASSERT_TRUE(slot->drawnPicture()) << "the house banner";
    // With no banner held, fetch leaves showsFallback_ set, so the house banner stays up while the
    // server is asked and after it fails again. Nothing visible changes.
    EXPECT_EQ(repaintsAfter([&] {
                  inViewAgain();
                  backend->serves.at(1).done(BannerError::of(BannerFailure::invalid));
              }),
              0);
    EXPECT_GT(repaintsAfter([&] {
                  inViewAgain();
                  backend->serves.at(2).done(std::optional(offer()));
                  // This is the third request for an offer but the first for artwork, since the
                  // two earlier ones failed before reaching it.
                  backend->artworks.at(0).done(FakeBannerBackend::picture());
              }),
              0);
    QImage shown(slot->size(), QImage::Format_ARGB32_Premultiplied);
    shown.fill(Qt::transparent);
    slot->render(&shown);
    EXPECT_EQ(shown.pixel(240, 40), QColor(0x33, 0x66, 0xCC).rgb());
}

TEST_F(AppCampaignBannerTest, ClickOnAConfirmedBannerIsFollowed)
{
    auto slot = make();
    viewtesting::render(*slot, {480, 80});
    slot->model().setWindowVisible(true);
    backend->serves.at(0).done(std::optional(offer()));
    backend->artworks.at(0).done(FakeBannerBackend::picture());
    // The banner is already drawn here, but its impression has not been accepted, so the model
    // ignores the click.
    click(slot.get(), QPoint(240, 40));
    EXPECT_TRUE(backend->follows.empty()); // not confirmed yet
    timers->advance(250ms);
    backend->impressions.at(0).done(true);
    // The same click now passes, as the accepted impression has set the confirmed token to this
    // offer's.
    click(slot.get(), QPoint(240, 40));
    EXPECT_EQ(backend->follows.size(), 1u);
}

} // namespace
} // namespace tirak
