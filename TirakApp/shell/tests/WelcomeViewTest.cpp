/*
 * Drives the language choice in its full and compact forms and checks the wording, the title font,
 * the button order and the signal each button sends. The first test renders each form at a fixed
 * size and clicks both buttons; the second compares measures and card size hints without showing
 * either view.
 */
#include "TirakApp/shell/WelcomeView.h"
#include "TirakCore/views/kit/TirakFonts.h"
#include "TirakCore/views/testing/ViewTesting.h"

#include <QLabel>
#include <QPushButton>
#include <QSignalSpy>
#include <QTest>

#include <gtest/gtest.h>

namespace tirak {
namespace {

TEST(WelcomeView, BothLanguagesAskedAndChosen)
{
    viewtesting::application();
    for (const bool compact : {false, true}) {
        WelcomeView view(compact);
        view.setLayoutDirection(Qt::LeftToRight);
        viewtesting::render(view, compact ? QSize(520, 315) : QSize(900, 550));
        const auto* title = view.findChild<QLabel*>(QStringLiteral("welcome.title"));
        const auto* subtitle = view.findChild<QLabel*>(QStringLiteral("welcome.subtitle"));
        // findChild gives null when no child has that object name, so this stops the test before
        // either label is dereferenced.
        ASSERT_TRUE(title && subtitle);
        EXPECT_EQ(title->text(), QStringLiteral("زبان را انتخاب کنید"));
        EXPECT_EQ(subtitle->text(), QStringLiteral("Choose your language"));
        EXPECT_EQ(title->textFormat(), Qt::PlainText);
        EXPECT_EQ(title->font(), TirakFonts::font(WelcomeMeasures::of(compact).titleSize, QFont::DemiBold, true));

        // No language yet means left to right: Persian is the left button.
        EXPECT_LT(view.persianButton()->geometry().center().x(), view.englishButton()->geometry().center().x());
        EXPECT_GE(view.persianButton()->width(), 72);
        EXPECT_GE(view.englishButton()->width(), 72);

        // One spy records both clicks in order, so index 0 belongs to the Persian button and index
        // 1 to the English one. The count is asserted first because at() must not go past the end.
        QSignalSpy chosen(&view, &WelcomeView::languageChosen);
        QTest::mouseClick(view.persianButton(), Qt::LeftButton);
        QTest::mouseClick(view.englishButton(), Qt::LeftButton);
        ASSERT_EQ(chosen.count(), 2);
        EXPECT_EQ(chosen.at(0).at(0).toString(), "fa");
        EXPECT_EQ(chosen.at(1).at(0).toString(), "en");
    }
}

TEST(WelcomeView, CompactIsSmaller)
{
    EXPECT_EQ(WelcomeMeasures::of(false).markSize, 84);
    EXPECT_EQ(WelcomeMeasures::of(true).markSize, 64);
    viewtesting::application();
    WelcomeView full(false);
    WelcomeView compact(true);
    const QWidget* fullCard = full.findChild<QWidget*>(QStringLiteral("welcome.card"));
    const QWidget* compactCard = compact.findChild<QWidget*>(QStringLiteral("welcome.card"));
    ASSERT_TRUE(fullCard && compactCard);
    EXPECT_LT(compactCard->sizeHint().height(), fullCard->sizeHint().height());
    // 315 is also the height at which the first test renders the compact form.
    EXPECT_LE(compactCard->sizeHint().height(), 315) << "fits the panel before a language is chosen";
}

} // namespace
} // namespace tirak
