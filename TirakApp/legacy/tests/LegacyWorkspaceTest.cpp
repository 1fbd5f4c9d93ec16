/*
 * Opens the legacy window and checks its frame: the language choice, the page picker, error
 * alerts, links, live changes of appearance and the minimum size. Most tests open the window in a
 * language, act through a click or through the application state, let queued events run, and then
 * read the widgets. The appearance tests grab pixels or collect text colours, because a widget can
 * hold the right palette and still be drawn wrongly. Appearance belongs to the whole application
 * and not to one window, so these tests set it before they open a window.
 */
#include "TirakApp/legacy/LegacyMarketDetail.h"
#include "TirakApp/legacy/LegacyMarketPage.h"
#include "TirakApp/legacy/tests/LegacyFixture.h"
#include "TirakApp/shell/ErrorAlert.h"
#include "TirakCore/views/testing/ViewTesting.h"
#include "TirakCore/views/common/SegmentLook.h"
#include "TirakCore/views/kit/AppColorScheme.h"

#include <QAbstractButton>
#include <QLabel>
#include <QLineEdit>
#include <QMessageBox>
#include <QPushButton>
#include <QTest>

#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <optional>

namespace tirak {
namespace {

class LegacyWorkspaceTest : public ::testing::Test, public testing::LegacyFixture {};

// Lists the titles in the order of the destinations. It needs the picker to be there: before a
// language is chosen, segment() returns null.
QStringList segmentTitles(const LegacyWorkspace& workspace)
{
    QStringList titles;
    for (const Destination destination : allDestinations) titles << workspace.segment(destination)->text();
    return titles;
}

TEST_F(LegacyWorkspaceTest, LanguageGateThenPersianThenEnglish)
{
    // With no language given the window starts at the language choice and has neither pages nor a
    // page picker.
    LegacyWindow& window = open();
    LegacyWorkspace& space = workspace();
    EXPECT_EQ(window.windowTitle(), "Lomarin!");
    EXPECT_EQ(space.productTitle()->text(), "Lomarin!");
    EXPECT_EQ(space.languageToggle()->text(), QStringLiteral("فارسی"));
    EXPECT_FALSE(space.languageToggle()->isVisibleTo(&space)) << "the choice alone decides the language";
    EXPECT_TRUE(find<QLabel>("legacy.languagePrompt.en"));
    EXPECT_FALSE(space.findChild<QWidget*>(QStringLiteral("settings.support")))
        << "no support form while the maker's server is unavailable";
    ASSERT_TRUE(space.languageChoice());
    // The layout has to run first, or the two buttons would not have their final geometry yet.
    QCoreApplication::processEvents();
    const QRect persian = find<QPushButton>("legacy.language.fa")->geometry();
    const QRect english = find<QPushButton>("legacy.language.en")->geometry();
    EXPECT_EQ(persian.top(), english.top());
    EXPECT_EQ(persian.height(), english.height()) << "one row of two buttons, whatever the script";
    EXPECT_EQ(space.layoutDirection(), Qt::LeftToRight);
    EXPECT_EQ(space.segment(Destination::calendar), nullptr) << "no page picker before the choice";
    EXPECT_EQ(space.currentPage(), nullptr);

    QTest::mouseClick(find<QPushButton>("legacy.language.fa"), Qt::LeftButton);
    QCoreApplication::processEvents();
    EXPECT_EQ(state->language(), "fa");
    EXPECT_EQ(widgets->count("*"), 1) << "every widget follows the language";
    EXPECT_EQ(space.languageChoice(), nullptr);
    EXPECT_EQ(space.layoutDirection(), Qt::RightToLeft);
    EXPECT_EQ(space.locale().name(), "fa_IR");
    EXPECT_EQ(space.productTitle()->text(), QStringLiteral("لومارین!"));
    EXPECT_EQ(window.windowTitle(), QStringLiteral("لومارین!")) << "the window's title follows the language";
    EXPECT_EQ(space.languageToggle()->text(), "English");
    EXPECT_EQ(segmentTitles(space),
              (QStringList{QStringLiteral("تقویم"), QStringLiteral("کارها"), QStringLiteral("قیمت\u200cها"),
                           QStringLiteral("تبدیل تاریخ"), QStringLiteral("تنظیمات")}));
    ASSERT_TRUE(space.currentPage());
    EXPECT_TRUE(space.currentPage()->findChild<QWidget*>("legacy.calendar"));

    // The toggle names the language it leads to, not the current one, so "English" on it switches
    // the Persian window to English.
    QTest::mouseClick(space.languageToggle(), Qt::LeftButton);
    QCoreApplication::processEvents();
    EXPECT_EQ(state->language(), "en");
    EXPECT_EQ(space.layoutDirection(), Qt::LeftToRight);
    EXPECT_EQ(space.locale().name(), "en_US");
    EXPECT_EQ(space.languageToggle()->text(), QStringLiteral("فارسی"));
    EXPECT_EQ(window.windowTitle(), "Lomarin!");
    EXPECT_EQ(segmentTitles(space), (QStringList{"Calendar", "Tasks", "Prices", "Date converter", "Settings"}));
}

// Here the language is known from the start, so no language change happens that could set the
// title later.
TEST_F(LegacyWorkspaceTest, WindowOpenedInPersianIsTitledInPersian)
{
    EXPECT_EQ(open("fa").windowTitle(), QStringLiteral("لومارین!"));
}

// A stored value the window has no texts for counts as a choice made: the language question stays
// away and English is used.
TEST_F(LegacyWorkspaceTest, AnyStoredLanguageButPersianIsEnglish)
{
    open("de");
    EXPECT_EQ(workspace().languageChoice(), nullptr);
    EXPECT_EQ(workspace().layoutDirection(), Qt::LeftToRight);
    EXPECT_EQ(workspace().languageToggle()->text(), QStringLiteral("فارسی"));
    EXPECT_EQ(workspace().segment(Destination::board)->text(), "Tasks");
}

TEST_F(LegacyWorkspaceTest, PickerFollowsTheScreenBothWays)
{
    open("en");
    QTest::mouseClick(workspace().segment(Destination::converter), Qt::LeftButton);
    EXPECT_EQ(state->screen(), Destination::converter);
    // findChild looks only below an object, so the name of the page itself is checked as well.
    EXPECT_TRUE(workspace().currentPage()->findChild<QWidget*>("legacy.converter") ||
                workspace().currentPage()->objectName() == "legacy.converter");

    // A command or link that sets the screen turns the page of this window too.
    state->navigate(Destination::tools, false);
    EXPECT_TRUE(workspace().segment(Destination::tools)->isChecked());
    EXPECT_TRUE(workspace().currentPage()->findChild<QWidget*>("legacy.tools"));
}

TEST_F(LegacyWorkspaceTest, ErrorAlertOverAPageAndDismissal)
{
    LegacyWindow& window = open("fa");
    state->navigate(Destination::board, false);
    // Kept to compare pointers later: an equal address shows that the alert did not replace the
    // page.
    QWidget* page = workspace().currentPage();
    state->setError("disk full");
    QMessageBox* box = window.errorAlert()->box();
    ASSERT_TRUE(box);
    // The alert's title has no exclamation mark, unlike the window's.
    EXPECT_EQ(box->windowTitle(), QStringLiteral("لومارین"));
    EXPECT_EQ(box->text(), "disk full");
    // Accepting the box must also clear the error in the state, which is what the check below
    // reads.
    box->accept();
    QCoreApplication::processEvents();
    EXPECT_TRUE(state->error().isEmpty());
    EXPECT_EQ(workspace().currentPage(), page) << "the page stays as it was";

    state->setError("again");
    ASSERT_TRUE(window.errorAlert()->box()) << "a later failure presents the alert again";
}

TEST_F(LegacyWorkspaceTest, PriceLinkOpensThePageWithTheDetailAndBringsTheWindowForward)
{
    LegacyWindow& window = open("en");
    // Hidden first, so that being visible afterwards can only come from the link.
    window.hide();
    state->open("lomarin://prices/usd");
    QCoreApplication::processEvents();
    EXPECT_TRUE(window.isVisible());
    EXPECT_EQ(state->screen(), Destination::prices);
    auto* page = workspace().currentPage()->findChild<LegacyMarketPage*>();
    // The current page may be the market page itself and not a holder around it, and findChild
    // does not return the object it is called on.
    if (!page) page = qobject_cast<LegacyMarketPage*>(workspace().currentPage());
    ASSERT_TRUE(page);
    ASSERT_TRUE(page->detail());
    EXPECT_EQ(page->detail()->item(), MarketInstrument::fiat(FiatCurrency::usd));
}

// Relative luminance as WCAG defines it: each sRGB channel is made linear and then weighted. Black
// gives 0 and white gives 1.
double luminance(QColor color)
{
    const auto channel = [](double value) {
        return value <= 0.03928 ? value / 12.92 : std::pow((value + 0.055) / 1.055, 2.4);
    };
    return 0.2126 * channel(color.redF()) + 0.7152 * channel(color.greenF()) + 0.0722 * channel(color.blueF());
}

// The order of the colours does not matter. Equal colours give 1, and black on white gives 1.05 /
// 0.05 = 21, the highest value.
double contrast(QColor a, QColor b)
{
    const double first = luminance(a);
    const double second = luminance(b);
    return (std::max(first, second) + 0.05) / (std::min(first, second) + 0.05);
}

// The strongest contrast of what is drawn inside `widget` against the fill
// just inside its leading padding, and that fill, in a grab of the window.
std::pair<double, QColor> inkContrast(QWidget& window, const QWidget& widget)
{
    const QImage image = window.grab().toImage();
    // These are widget coordinates used directly as pixel positions, which match at a device pixel
    // ratio of 1.
    const QRect box(widget.mapTo(&window, QPoint(0, 0)), widget.size());
    const QColor fill = image.pixelColor(box.left() + 5, box.center().y());
    // 1 is the lowest ratio there is, so a button with nothing drawn in it returns 1 and fails a
    // minimum.
    double strongest = 1;
    // The margins keep the button's edge, and whatever lies beyond it, from being counted as ink.
    for (int y = box.top() + 3; y < box.bottom() - 3; ++y)
        for (int x = box.left() + 6; x < box.right() - 6; ++x)
            strongest = std::max(strongest, contrast(image.pixelColor(x, y), fill));
    return {strongest, fill};
}

TEST_F(LegacyWorkspaceTest, PickerLabelsTakeALiveSwitchOfAppearance)
{
    // Sets the starting point, as an earlier test may have left the application dark.
    AppColorScheme::applyToApplication(false);
    LegacyWindow& window = open("en");
    QAbstractButton* other = workspace().segment(Destination::board);
    // The checks below are for an unselected segment, so the window must not have opened on this
    // page.
    ASSERT_FALSE(other->isChecked());
    // Light, then a live switch to dark, then back.
    for (const bool dark : {false, true, false}) {
        SCOPED_TRACE(dark ? "dark" : "light");
        AppColorScheme::applyToApplication(dark);
        QCoreApplication::processEvents();
        EXPECT_EQ(other->palette().color(QPalette::ButtonText), SegmentLook::text(dark));
        const auto [ink, fill] = inkContrast(window, *other);
        // Lightness runs from 0 to 255: the fill must be in the lower half when dark and in the
        // upper half when light.
        EXPECT_EQ(fill.lightness() < 128, dark) << "the groove lies on this appearance's paper";
        // 4.5 is the WCAG AA minimum for text of normal size.
        EXPECT_GE(ink, 4.5) << "the unselected titles read on it";
    }
}

// Lets rebuilt pages show their new children and their day prices come in.
void settle()
{
    // One turn is not enough: handling events can start new background work, whose results need a
    // further turn to arrive.
    for (int turn = 0; turn < 6; ++turn) {
        waitForBackgroundWork();
        QCoreApplication::processEvents();
    }
}

struct PageCase {
    const char* name;
    Destination destination;
    // Empty for the page alone; otherwise the instrument whose detail is opened on it.
    std::optional<MarketInstrument> detail;
};

// Compares two ways to the same appearance: a window switched live, and its pages built anew after
// the switch. A text colour that was fixed when the widget was made shows up as a difference.
TEST_F(LegacyWorkspaceTest, EveryTextTakesALiveSwitchOfAppearanceAsIfBuiltInIt)
{
    const PageCase cases[] = {
        {"calendar", Destination::calendar, std::nullopt},
        {"tasks", Destination::board, std::nullopt},
        {"prices", Destination::prices, std::nullopt},
        {"price detail", Destination::prices, MarketInstrument::fiat(FiatCurrency::usd)},
        {"converter", Destination::converter, std::nullopt},
        {"settings", Destination::tools, std::nullopt},
    };
    for (const PageCase& c : cases) {
        for (const bool dark : {true, false}) {
            SCOPED_TRACE(std::string(c.name) + (dark ? ", to dark" : ", to light"));
            // The window is built in the opposite appearance, so the call further down is a real
            // switch.
            AppColorScheme::applyToApplication(!dark);
            LegacyWindow& shown = open("en");
            state->navigate(c.destination, false);
            if (c.detail) state->setSelectedInstrument(*c.detail);
            settle();
            const std::string before = viewtesting::textInks(shown);

            AppColorScheme::applyToApplication(dark);
            QCoreApplication::processEvents();
            const std::string switched = viewtesting::textInks(shown);
            // Without this, a window that ignored the switch could go unnoticed here.
            EXPECT_NE(switched, before);

            // A language switch builds every page anew in the appearance on show.
            for (const char* language : {"fa", "en"}) {
                // Goes through Persian and back to English, so the pages are rebuilt but end with
                // the same texts as in the first reading.
                state->setLanguage(language);
                settle();
            }
            EXPECT_EQ(switched, viewtesting::textInks(shown));
            // The window goes before the state it shows, and the next round opens both afresh.
            window.reset();
            state.reset();
        }
    }
    // The appearance outlives this test, so it is put back to light for those that follow.
    AppColorScheme::applyToApplication(false);
}

TEST_F(LegacyWorkspaceTest, WindowCannotShrinkBelowItsMinimum)
{
    LegacyWindow& window = open("en");
    EXPECT_EQ(window.minimumSize(), QSize(515, 420));
    // Both sides are below the minimum, so each has to be held back on its own.
    window.resize(300, 200);
    EXPECT_GE(window.width(), 515);
    EXPECT_GE(window.height(), 420);
}

} // namespace
} // namespace tirak
