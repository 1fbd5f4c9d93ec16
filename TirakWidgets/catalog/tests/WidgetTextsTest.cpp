/*
 * Checks how the widget gallery's texts are chosen and translated. The first test goes through a
 * world with a stored language and a system language, the second calls the overload that takes
 * both languages directly. Together they fix the order of choice and the fallback to the key
 * itself.
 */
#include "TirakWidgets/catalog/WidgetTexts.h"
#include "TirakWidgets/testing/WidgetTestWorld.h"

#include <gtest/gtest.h>

namespace tirak::widgets {
namespace {

// Serves as both lookup key and expected English text, since the gallery's keys are the English
// texts.
const QString name = QStringLiteral("Task Board");
const QString persianName = QStringLiteral("تخته کارها");

TEST(WidgetGalleryText, FollowsTheApplicationsLanguageThenTheSystems)
{
    const struct {
        const char* name;
        // Empty means that no language is stored at all, which differs from storing an unknown one
        // such as "de".
        std::optional<const char*> stored;
        const char* system;
        QString expected;
    } cases[] = {
        {"no choice, English system", std::nullopt, "en", name},
        {"no choice, Persian system", std::nullopt, "fa", persianName},
        {"Persian on an English system", "fa", "en", persianName},
        {"English on a Persian system", "en", "fa", name},
        {"unknown choice falls back to the system", "de", "fa", persianName},
        {"only exact codes count", "FA", "en", name},
        {"a path is no language", "../fa", "en", name},
    };
    for (const auto& c : cases) {
        // A new world for each case, so a language stored by one row cannot decide the next.
        testing::TestWorld world;
        world.systemLanguage = QString::fromLatin1(c.system);
        if (c.stored) world.defaults().set("language", *c.stored);
        EXPECT_EQ(widgetGalleryText(*world.world, name), c.expected) << c.name;
    }
}

TEST(WidgetGalleryText, EveryGalleryTextHasBothLanguagesAndUnknownKeysShowAsWritten)
{
    // Kept by hand: a new gallery text is checked for its translation only once it is added here.
    const char* keys[] = {
        "Lomarin! Calendar", "See this week or month in the Persian calendar, with your agenda in larger sizes.",
        "Single Price", "Follow one currency, cryptocurrency, gold or coin price.", "Market Prices",
        "Three market prices you choose for this widget.", "Calendar and Markets",
        "The Persian month and three market prices you choose.", "Task Board",
        "See your tasks and move them to the next stage.", "Digital Clock & Prices", "Analog Clock & Prices",
        "Your device time and one to three market prices.", "Price List",
        "Three prices over rotating artwork from your Lomarin theme.", "Rotating Prices",
        "Cycle through three to five prices, or tap the arrow to advance.",
    };
    for (const char* key : keys) {
        const QString english = QString::fromUtf8(key);
        // The system language is the opposite of the chosen one in both calls, so a lookup that
        // used the wrong argument would fail.
        EXPECT_EQ(widgetGalleryText(english, QStringLiteral("en"), QStringLiteral("fa")), english);
        const QString persian = widgetGalleryText(english, QStringLiteral("fa"), QStringLiteral("en"));
        EXPECT_NE(persian, english) << key;
        // Being different from the key is not enough; the text must also read from right to left.
        EXPECT_TRUE(persian.isRightToLeft()) << key;
    }
    EXPECT_EQ(widgetGalleryText(QStringLiteral("No such text"), QStringLiteral("fa"), QStringLiteral("fa")),
              QStringLiteral("No such text"));
}

} // namespace
} // namespace tirak::widgets
