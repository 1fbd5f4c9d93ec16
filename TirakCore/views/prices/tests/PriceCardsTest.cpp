/*
 * Exercises the price cards, rows, amounts and heart by building them from the fixture snapshots
 * and inspecting their child widgets and painted pixels. A helper makes a card for one instrument,
 * language and size; layout checks render it first, since positions and fitted texts depend on the
 * size it is given. Many expected texts come from the instrument, the quote or marketUnit(), so
 * rewording those does not break the layout checks. The cards share the fixture's preferences and
 * appearance objects.
 */
#include "TirakCore/views/prices/MarketAmount.h"
#include "TirakCore/views/prices/MarketFavoriteButton.h"
#include "TirakCore/views/prices/MarketPriceTile.h"
#include "TirakCore/views/prices/PriceFixture.h"
#include "TirakCore/views/prices/PriceLabels.h"

#include "TirakCore/platform/Preferences.h"
#include "TirakCore/testing/DesktopTesting.h"
#include "TirakCore/testing/TempDir.h"
#include "TirakCore/views/common/ShrinkingLabel.h"
#include "TirakCore/views/kit/AppColorScheme.h"
#include "TirakCore/views/kit/AppearanceSettings.h"
#include "TirakCore/views/kit/TirakColors.h"
#include "TirakCore/views/kit/ArtworkViews.h"
#include "TirakCore/views/testing/ViewTesting.h"


#include <gtest/gtest.h>

#include <unistd.h>

namespace tirak {
namespace {

using std::chrono::seconds;

MarketInstrument instrument(const char* id) { return *MarketInstrument::fromID(id); }

class PriceCardsTest : public ::testing::Test {
protected:
    void SetUp() override
    {
        viewtesting::application();
        // Fixes light mode, so that the colours do not depend on the desktop the tests run on.
        defaults.set("appearance.colorMode", "light");
    }

    // The card gets the same moment the snapshots were dated from, so a quote's age equals its
    // offset in the fixture: USD is 60 seconds old, EUR 4000.
    std::unique_ptr<MarketPriceTile> tile(const char* id, bool fa, bool compact)
    {
        return std::make_unique<MarketPriceTile>(instrument(id), prices, pricefixture::moment(), fa, compact, defaults,
                                                 appearance);
    }

    testing::TempDir folder;
    // Members are built top to bottom: the preferences file lies in folder, and appearance refers
    // to defaults. Moving one up would hand over an object that does not exist yet.
    Preferences defaults{folder / "shared.json"};
    AppearanceSettings appearance{defaults, {QStringLiteral("app.tirak.test.NoPortal%1").arg(::getpid()),
                                             QStringLiteral("/org/freedesktop/portal/desktop")}};
    std::shared_ptr<const PriceSnapshots> prices = pricefixture::snapshots();
};

struct KindCase {
    const char* id;
    bool available;
    const char* note; // a phrase of the English spoken value, or empty
};

// A fresh currency, a stale one, an estimated coin, a fresh metal, the
// world ounce, an index, a listed stock, a commodity, and a missing price.
const KindCase kindCases[] = {
    {"USD", true, "Change from previous trading day"}, {"EUR", true, "Delayed price"},
    {"ETH", true, "Delayed conversion rate"},          {"GOLD18K", true, "24-hour change"},
    {"XAU", true, ""},                                 {"IR-TEDPIX", true, ""},
    {"AAPL", true, ""},                                {"BRENT", true, "24-hour change"},
    {"CAD", false, "Unavailable"},                     {"SOL", false, "Unavailable"},
};

TEST_F(PriceCardsTest, ShareUnitLineReadsInItsLanguageSymbolFirst)
{
    // "فولاد · Toman per share": the Persian symbol first also in an English line.
    for (const bool fa : {false, true}) {
        const QString unit = marketUnit(instrument("IR-FOOLAD"), fa);
        auto full = tile("IR-FOOLAD", fa, false);
        const ShrinkingLabel* line = nullptr;
        for (auto* text : full->findChildren<ShrinkingLabel*>())
            if (text->text() == unit) line = text;
        ASSERT_NE(line, nullptr) << fa;
        EXPECT_EQ(line->readingDirection(), fa ? Qt::RightToLeft : Qt::LeftToRight) << unit.toStdString();
    }
}

// Runs ten instruments in two languages, and for each pair builds the full card, the compact card
// and the row. SCOPED_TRACE adds the instrument and language to a failure, without which the
// twenty passes would look alike.
TEST_F(PriceCardsTest, EveryKindAsFullCardCompactCardAndRowInBothLanguages)
{
    for (const KindCase& c : kindCases) {
        for (const bool fa : {false, true}) {
            SCOPED_TRACE(std::string(c.id) + (fa ? " fa" : " en"));
            const QString id = QString::fromLatin1(c.id);
            auto full = tile(c.id, fa, false);
            EXPECT_EQ(full->objectName(), QStringLiteral("markets.quote.") + id);
            EXPECT_EQ(full->height(), 140);
            EXPECT_EQ(full->layoutDirection(), Qt::LeftToRight);
            EXPECT_EQ(full->quote().asOf.has_value(), c.available);
            ASSERT_NE(full->favoriteButton(), nullptr);
            EXPECT_EQ(full->accessibleName(), QString::fromStdString(instrument(c.id).name(fa)));
            const auto* amount = full->findChild<MarketAmount*>();
            ASSERT_NE(amount, nullptr);
            EXPECT_EQ(amount->available(), c.available);
            if (!c.available) { EXPECT_EQ(amount->shownText(), fa ? QString::fromUtf8("در دسترس نیست") : QStringLiteral("Unavailable")); }
            // An empty note means there is no phrase to look for, and Persian cards are left out
            // as the phrases are English.
            if (!fa && *c.note) { EXPECT_TRUE(full->spokenValue().contains(QString::fromLatin1(c.note))) << full->spokenValue().toStdString(); }
            // The unit line names the listing's unit.
            bool unitShown = false;
            // The comparison binds tighter than |=, so one matching label is enough and later ones
            // cannot undo it.
            for (auto* text : full->findChildren<ShrinkingLabel*>()) unitShown |= text->text() == marketUnit(instrument(c.id), fa);
            EXPECT_TRUE(unitShown);

            // Rendering gives the card its size and runs the layout; the positions checked below
            // depend on it.
            const QImage image = viewtesting::render(*full, {260, 140});
            // Artwork on the left, name on the right, heart at the bottom right, in both languages.
            const auto* artwork = full->findChild<MarketArtworkView*>();
            ASSERT_NE(artwork, nullptr);
            EXPECT_LT(artwork->geometry().center().x(), 130);
            // The heart must end within the last 40 of 260 pixels across and, below, the last 20
            // of 140 down.
            EXPECT_GT(full->favoriteButton()->geometry().right(), 220);
            EXPECT_GT(full->favoriteButton()->geometry().bottom(), 120);
            EXPECT_FALSE(image.isNull());

            auto compact = tile(c.id, fa, true);
            EXPECT_EQ(compact->objectName(), QStringLiteral("menu.quote.") + id);
            EXPECT_EQ(compact->height(), 78);
            EXPECT_EQ(compact->favoriteButton(), nullptr);
            bool compactName = false;
            // Name, change and second line; no unit line.
            EXPECT_EQ(compact->findChildren<ShrinkingLabel*>().size(), 3);
            // The extra label of the full card is the unit line, so adding a label to either form
            // changes these counts.
            EXPECT_EQ(full->findChildren<ShrinkingLabel*>().size(), 4);
            for (auto* text : compact->findChildren<ShrinkingLabel*>())
                compactName |= text->text() == QString::fromStdString(instrument(c.id).compactName(fa));
            EXPECT_TRUE(compactName);
            viewtesting::render(*compact, {120, 78});

            MarketPriceRow row(instrument(c.id), full->quote(), fa);
            EXPECT_EQ(row.button()->objectName(), QStringLiteral("markets.quote.") + id);
            // The row stays left to right as a widget in both languages, so the mirrored order
            // checked below comes from how its parts are placed and not from the direction of the
            // row itself.
            EXPECT_EQ(row.layoutDirection(), Qt::LeftToRight);
            viewtesting::render(row, {520, 60});
            EXPECT_GE(row.button()->height(), 51);
            const auto* rowAmount = row.findChild<MarketAmount*>();
            const auto* rowArtwork = row.findChild<MarketArtworkView*>();
            ASSERT_NE(rowAmount, nullptr);
            ASSERT_NE(rowArtwork, nullptr);
            // Persian: price on the left, emblem and heart on the right; English mirrors it.
            const int amountX = rowAmount->mapTo(&row, QPoint(0, 0)).x();
            // mapTo gives both positions in the row's coordinates, whatever widget they sit in;
            // plain x() would be relative to each one's own parent.
            const int artworkX = rowArtwork->mapTo(&row, QPoint(0, 0)).x();
            if (fa) {
                EXPECT_LT(amountX, artworkX);
                EXPECT_LT(artworkX, row.favoriteButton()->x());
            } else {
                EXPECT_GT(amountX, artworkX);
                EXPECT_GT(artworkX, row.favoriteButton()->x());
            }
        }
    }
}

TEST_F(PriceCardsTest, CompactCardShrinksUnavailableInsteadOfCuttingIt)
{
    // The panel's narrowest card: three in a row across the 440-wide panel.
    for (const bool fa : {true, false}) {
        auto card = tile("CAD", fa, true);
        viewtesting::render(*card, {110, MarketPriceTile::measures(true).height});
        const auto* amount = card->findChild<MarketAmount*>();
        ASSERT_TRUE(amount);
        // drawnUnavailable() gives what is painted at that width; equality with the whole text
        // means that nothing was cut off.
        EXPECT_EQ(amount->drawnUnavailable(amount->width()), amount->shownText()) << (fa ? "fa" : "en");
    }
}

TEST_F(PriceCardsTest, CompactAmountsAndEstimatesShrinkWholeWithTheirUnitAtPanelWidths)
{
    // The panel's three columns: the long index keeps "pts", the pound its
    // "toman", the coin's estimate its "billion toman", all without an ellipsis.
    for (const char* id : {"GBP", "IR-TEDPIX", "BTC", "USD", "XAU"}) {
        for (const bool fa : {false, true}) {
            for (const int width : {104, 112, 120, 132}) {
                SCOPED_TRACE(std::string(id) + (fa ? " fa " : " en ") + std::to_string(width));
                auto card = tile(id, fa, true);
                viewtesting::render(*card, {width, MarketPriceTile::measures(true).height});
                const auto* amount = card->findChild<MarketAmount*>();
                ASSERT_NE(amount, nullptr);
                const MarketAmount::Runs runs = amount->styledAmount();
                // The number and the unit must come back whole, and the next check keeps the
                // painted area from running past the right edge, so the text cannot stay whole by
                // overflowing.
                EXPECT_EQ(amount->drawnText(), runs.number + runs.unit);
                EXPECT_LE(amount->drawnArea().right(), amount->width());
                if (!card->quote().secondary) continue;
                const QString estimate = QString::fromStdString(*card->quote().secondary);
                for (auto* text : card->findChildren<ShrinkingLabel*>()) {
                    // The label may wrap its text in direction isolates, invisible marks that
                    // would make a plain comparison with the quote fail.
                    if (withoutIsolates(text->text()) == estimate) {
                        EXPECT_EQ(text->drawnText(text->width()), estimate);
                    }
                }
            }
        }
    }
}

// Covers 16 instruments, two forms, two languages and two colour modes, 128 cards in total. For
// each text it takes the picture of the card painted without that text, finds the box where the
// text is drawn, and demands the contrast even at the worst point of that box.
TEST_F(PriceCardsTest, TextsOnTheArtworkReadAtFourAndAHalfToOne)
{
    // Each text and the heart against the pixels the card paints behind it
    // (picture, code, coin, chart line and whatever paper keeps them apart),
    // read from the card drawn without that text.
    struct Form {
        const char* name;
        bool compact;
        QSize size;
    };
    const Form forms[] = {{"full", false, {268, 140}}, {"compact", true, {116, 78}}};
    const char* ids[] = {"USD", "EUR", "GBP", "BTC", "ETH", "DOGE", "EMAMI", "HALFCOIN", "GOLD18K", "XAU",
                         "IR-TEDPIX", "IR-FOOLAD", "SPX", "AAPL", "BRENT", "CAD"};
    // A destructor does the reset because a failed ASSERT returns from the test at once; otherwise
    // dark mode would stay on for the tests that follow in the same process.
    const struct LightAgain {
        ~LightAgain() { AppColorScheme::applyToApplication(false); }
    } restore;
    for (const bool dark : {false, true}) {
        // Switched before the card is built, so the card starts out in the mode whose colours it
        // is judged by.
        AppColorScheme::applyToApplication(dark);
        for (const Form& form : forms) {
            for (const char* id : ids) {
                for (const bool fa : {false, true}) {
                    SCOPED_TRACE(std::string(form.name) + " " + id + (fa ? " fa" : " en") + (dark ? " dark" : " light"));
                    auto card = tile(id, fa, form.compact);
                    viewtesting::render(*card, form.size);
                    ASSERT_TRUE(card->showsArtworkBackdrop());
                    std::vector<std::pair<QWidget*, QColor>> texts;
                    const QList<ShrinkingLabel*> labels = card->findChildren<ShrinkingLabel*>();
                    for (auto* text : labels) {
                        if (!text->isVisible() || text->text().isEmpty()) continue;
                        // The expected colour is worked out from the label's text: the name is
                        // judged in ink, the change in its movement colour and the rest in muted.
                        // Compact cards show their own form of the name, hence the choice by form.
                        const bool name = withoutIsolates(text->text()) == QString::fromStdString(
                                                                             form.compact ? instrument(id).compactName(fa)
                                                                                          : instrument(id).name(fa));
                        const bool change = card->quote().change && text->text() == QString::fromStdString(*card->quote().change);
                        texts.emplace_back(text, name     ? TirakColors::ink(dark)
                                                 : change ? marketMovementColor(card->quote(), dark)
                                                          : TirakColors::muted(dark));
                    }
                    // The amount and the heart are not ShrinkingLabels, so the loop above did not
                    // collect them.
                    texts.emplace_back(card->findChild<MarketAmount*>(), TirakColors::muted(dark));
                    if (card->favoriteButton()) texts.emplace_back(card->favoriteButton(), TirakColors::muted(dark));
                    for (const auto& [text, ink] : texts) {
                        const QImage behind = viewtesting::paintingWithout(*card, *text, TirakColors::paper(dark));
                        // The box is cut to the picture so that no pixel outside it is read; a
                        // text lying wholly outside leaves an empty box and is skipped.
                        const QRect box = viewtesting::drawnBox(*text, *card) & behind.rect();
                        if (box.isEmpty()) continue;
                        // 4.5 to 1 is the WCAG AA minimum for text of normal size.
                        EXPECT_GE(testing::leastContrast(behind, box, ink), 4.5)
                            << text->metaObject()->className() << " " << text->accessibleName().toStdString();
                    }
                }
            }
        }
    }
}

TEST_F(PriceCardsTest, AmountsAreIsolatedForAccessibilityAndSecondLinesReadLeftToRight)
{
    auto btc = tile("BTC", true, false);
    ASSERT_TRUE(btc->quote().secondary.has_value());
    bool found = false;
    for (auto* text : btc->findChildren<ShrinkingLabel*>())
        if (text->text() == leftToRightIsolated(QString::fromStdString(*btc->quote().secondary))) found = true;
    EXPECT_TRUE(found);
    const auto* amount = btc->findChild<MarketAmount*>();
    // U+2066 is the left-to-right isolate, which keeps the amount's own order inside Persian text.
    EXPECT_TRUE(amount->accessibleName().startsWith(QChar(0x2066)));
}

TEST_F(PriceCardsTest, TimeDependentTextsFollowTheMomentWithoutNewData)
{
    auto usd = tile("USD", false, false);
    EXPECT_FALSE(usd->quote().isStale);
    // USD goes from 60 to 3660 seconds old; the snapshots stay the same, so the change comes from
    // the moment alone.
    usd->setNow(pricefixture::moment() + seconds(3600));
    EXPECT_TRUE(usd->quote().isStale) << "an hour later the same snapshot reads as delayed";
    EXPECT_TRUE(usd->spokenValue().contains(QStringLiteral("Delayed price")));
}

TEST_F(PriceCardsTest, BackdropFollowsTheSimpleCardsSwitch)
{
    auto usd = tile("USD", false, false);
    EXPECT_TRUE(usd->showsArtworkBackdrop());
    // Written after the card was built: the card must answer by the present setting and not by one
    // remembered from its construction.
    defaults.set("appearance.simplePriceCards", true);
    EXPECT_FALSE(usd->showsArtworkBackdrop());
}

TEST_F(PriceCardsTest, ACardIsCutToItsRoundedCornersInTheColoursOfItsMode)
{
    for (const bool compact : {false, true}) {
        for (const bool simple : {true, false}) {
            defaults.set("appearance.simplePriceCards", simple);
            for (const bool dark : {false, true}) {
                auto usd = tile("USD", false, compact);
                usd->setPalette(AppColorScheme::palette(dark));
                usd->resize(compact ? 132 : 240, usd->height());
                QImage under(usd->size(), QImage::Format_ARGB32_Premultiplied);
                // Magenta under the card marks the pixels that the card leaves unpainted.
                under.fill(Qt::magenta);
                // Leaving out DrawWindowBackground matters: with it, the widget's background would
                // be filled first and cover the magenta in the corners.
                usd->render(&under, QPoint(), QRegion(), QWidget::DrawChildren);
                const auto context = [&] {
                    return ::testing::Message() << "compact " << compact << " simple " << simple << " dark " << dark;
                };
                // One pixel in from each edge, which lies outside the rounding of the corner.
                for (const QPoint corner : {QPoint(1, 1), QPoint(usd->width() - 2, 1), QPoint(1, usd->height() - 2),
                                            QPoint(usd->width() - 2, usd->height() - 2)})
                    EXPECT_EQ(under.pixelColor(corner), QColor(Qt::magenta)) << context();
                // Inside the top edge, clear of the border and the content: the card's paper.
                const QColor paper = under.pixelColor(usd->width() / 2, 3);
                // A simple card has one flat colour to compare with; on an artwork card the
                // picture may tint this point, so it is enough that something was painted.
                if (simple)
                    EXPECT_EQ(paper, TirakColors::card(dark)) << context();
                else
                    EXPECT_NE(paper, QColor(Qt::magenta)) << context();
            }
        }
    }
}

TEST_F(PriceCardsTest, TooltipIsTheNoteOrTheHint)
{
    auto missing = tile("CAD", false, false);
    EXPECT_EQ(missing->toolTip(), QStringLiteral("Show price details"));
    auto listed = tile("AAPL", false, false);
    // The note depends on the quote, so the tooltip is compared when there is one.
    if (listed->quote().primaryNote) {
        EXPECT_EQ(listed->toolTip(), QString::fromStdString(*listed->quote().primaryNote));
    }
}

TEST_F(PriceCardsTest, HeartAsksItsOwnerAndShowsTheAnswer)
{
    MarketFavoriteButton heart(instrument("SPX"), false);
    EXPECT_EQ(heart.objectName(), QStringLiteral("markets.favorite.SPX"));
    EXPECT_EQ(heart.accessibleName(),
              QStringLiteral("Add to favorites \u00B7 ") + QString::fromStdString(instrument("SPX").name(false)));
    int asked = 0;
    QObject::connect(&heart, &MarketFavoriteButton::toggleRequested, [&] { ++asked; });
    // A click asks and changes nothing by itself; setFavorite() below plays the owner's answer.
    // This keeps the heart from showing a favourite that the owner did not accept.
    heart.click();
    ASSERT_EQ(asked, 1);
    EXPECT_FALSE(heart.isFavorite()) << "only the owner's answer turns it on";
    EXPECT_FALSE(heart.isChecked());
    heart.setFavorite(true);
    EXPECT_TRUE(heart.isChecked());
    EXPECT_EQ(heart.toolTip(), QStringLiteral("Remove from favorites"));
    MarketFavoriteButton persian(instrument("SPX"), true);
    EXPECT_EQ(persian.actionText(), QString::fromUtf8("افزودن به علاقه\u200cمندی\u200cها"));
}

} // namespace
} // namespace tirak
