#include "TirakApp/legacy/LegacyMarketDetail.h"
#include "TirakApp/legacy/LegacyMarketPage.h"
#include "TirakApp/legacy/tests/LegacyFixture.h"
#include "TirakApp/shell/ErrorAlert.h"

#include <QAbstractButton>
#include <QLabel>
#include <QMessageBox>
#include <QPushButton>
#include <QTest>

#include <gtest/gtest.h>

namespace tirak {
namespace {

class LegacyWorkspaceTest : public ::testing::Test, public testing::LegacyFixture {};

QStringList segmentTitles(const LegacyWorkspace& workspace)
{
    QStringList titles;
    for (const Destination destination : allDestinations) titles << workspace.segment(destination)->text();
    return titles;
}

TEST_F(LegacyWorkspaceTest, LanguageGateThenPersianThenEnglish)
{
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
    EXPECT_EQ(space.languageToggle()->text(), "English");
    EXPECT_EQ(segmentTitles(space),
              (QStringList{QStringLiteral("تقویم"), QStringLiteral("کارها"), QStringLiteral("قیمت\u200cها"),
                           QStringLiteral("تبدیل تاریخ"), QStringLiteral("تنظیمات")}));
    ASSERT_TRUE(space.currentPage());
    EXPECT_TRUE(space.currentPage()->findChild<QWidget*>("legacy.calendar"));

    QTest::mouseClick(space.languageToggle(), Qt::LeftButton);
    QCoreApplication::processEvents();
    EXPECT_EQ(state->language(), "en");
    EXPECT_EQ(space.layoutDirection(), Qt::LeftToRight);
    EXPECT_EQ(space.locale().name(), "en_US");
    EXPECT_EQ(space.languageToggle()->text(), QStringLiteral("فارسی"));
    EXPECT_EQ(segmentTitles(space), (QStringList{"Calendar", "Tasks", "Prices", "Date converter", "Settings"}));
}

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
    QWidget* page = workspace().currentPage();
    state->setError("disk full");
    QMessageBox* box = window.errorAlert()->box();
    ASSERT_TRUE(box);
    EXPECT_EQ(box->windowTitle(), QStringLiteral("لومارین"));
    EXPECT_EQ(box->text(), "disk full");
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
    window.hide();
    state->open("lomarin://prices/usd");
    QCoreApplication::processEvents();
    EXPECT_TRUE(window.isVisible());
    EXPECT_EQ(state->screen(), Destination::prices);
    auto* page = workspace().currentPage()->findChild<LegacyMarketPage*>();
    if (!page) page = qobject_cast<LegacyMarketPage*>(workspace().currentPage());
    ASSERT_TRUE(page);
    ASSERT_TRUE(page->detail());
    EXPECT_EQ(page->detail()->item(), MarketInstrument::fiat(FiatCurrency::usd));
}

TEST_F(LegacyWorkspaceTest, WindowCannotShrinkBelowItsMinimum)
{
    LegacyWindow& window = open("en");
    EXPECT_EQ(window.minimumSize(), QSize(515, 420));
    window.resize(300, 200);
    EXPECT_GE(window.width(), 515);
    EXPECT_GE(window.height(), 420);
}

} // namespace
} // namespace tirak
