/*
 * Drives the calculator view as a user does, by clicking keys found by object name or by sending
 * key events, and reads the shown texts back. The view gets its rate from a closure over the
 * fixture's fields, so a test changes those fields and calls refresh to simulate a new, stale or
 * absent rate. Editing the amount leaves a dash as the result until equals is pressed. The
 * expected results follow from the default rate of 82,350.
 */
#include "TirakCore/views/tools/MarketCalculatorView.h"

#include "TirakCore/views/testing/ViewTesting.h"
#include "TirakCore/views/tools/ToolWidgets.h"

#include <QAbstractButton>
#include <QApplication>
#include <QKeyEvent>
#include <QLabel>

#include <gtest/gtest.h>

namespace tirak {
namespace {

Decimal dec(const char* text) { return *Decimal::parse(text); }

class MarketCalculatorViewTest : public ::testing::Test {
protected:
    void SetUp() override { viewtesting::application(); }

    // The id must be a known instrument, as the lookup is dereferenced. The closure captures the
    // fixture and reads rate and stale anew at each call, so they can change after the view is
    // made.
    std::unique_ptr<MarketCalculatorView> make(const char* id, bool fa = false)
    {
        return std::make_unique<MarketCalculatorView>(*MarketInstrument::fromID(id), fa,
                                                      [this](bool perGram) -> std::optional<MarketConversionRate> {
                                                          askedPerGram = perGram;
                                                          if (!rate) return std::nullopt;
                                                          return MarketConversionRate{*rate, stale, false};
                                                      });
    }

    // ASSERT_NE leaves only this helper, so after a missing key the test itself runs on with the
    // failure recorded.
    static void press(MarketCalculatorView& view, const char* id)
    {
        auto* key = view.findChild<QAbstractButton*>(QString::fromLatin1(id));
        ASSERT_NE(key, nullptr) << id;
        key->click();
    }

    // One call reads both kinds of text widget: FittedText is tried first, then QLabel. An unknown
    // name is recorded as a failure and gives an empty string.
    static QString shown(const MarketCalculatorView& view, const char* id)
    {
        if (auto* text = view.findChild<FittedText*>(QString::fromLatin1(id))) return text->text();
        if (auto* label = view.findChild<QLabel*>(QString::fromLatin1(id))) return label->text();
        ADD_FAILURE() << "nothing named " << id;
        return {};
    }

    std::optional<Decimal> rate = dec("82350");
    bool stale = false;
    bool askedPerGram = false;
};

TEST_F(MarketCalculatorViewTest, KeysConvertOnCalculate)
{
    auto view = make("USD");
    EXPECT_EQ(shown(*view, "price.calculator.input"), "0");
    EXPECT_EQ(shown(*view, "price.calculator.result"), "\u2014");
    EXPECT_EQ(shown(*view, "price.calculator.inputUnit"), "USD");
    EXPECT_EQ(shown(*view, "price.calculator.outputUnit"), "toman");
    EXPECT_EQ(view->findChild<QWidget*>("price.calculator.goldUnit"), nullptr);

    press(*view, "price.calculator.1");
    press(*view, "price.calculator.2");
    EXPECT_EQ(shown(*view, "price.calculator.result"), "\u2014"); // not before calculate
    press(*view, "price.calculator.equals");
    // 12 × 82,350 = 988,200. The delete that follows takes the last digit and discards this
    // result, since it belonged to 12.
    EXPECT_EQ(shown(*view, "price.calculator.result"), "988,200");
    press(*view, "price.calculator.delete");
    EXPECT_EQ(shown(*view, "price.calculator.input"), "1");
    EXPECT_EQ(shown(*view, "price.calculator.result"), "\u2014");

    press(*view, "price.calculator.swap");
    EXPECT_EQ(shown(*view, "price.calculator.inputUnit"), "toman");
    // The swap drops the typed amount instead of converting it. The 411,750 toman typed next are
    // divided by the rate: 411,750 / 82,350 = 5.
    EXPECT_EQ(shown(*view, "price.calculator.input"), "0");
    for (const char* key : {"price.calculator.4", "price.calculator.1", "price.calculator.1", "price.calculator.7",
                            "price.calculator.5", "price.calculator.0", "price.calculator.equals"})
        press(*view, key);
    EXPECT_EQ(shown(*view, "price.calculator.input"), "411,750");
    EXPECT_EQ(shown(*view, "price.calculator.result"), "5");
    press(*view, "price.calculator.clear");
    EXPECT_EQ(shown(*view, "price.calculator.input"), "0");
}

TEST_F(MarketCalculatorViewTest, TypedDigitsOfAnyScript)
{
    auto view = make("USD", true);
    for (const QString& text : {QStringLiteral("\u06F2"), QStringLiteral("\u0665"), QStringLiteral("\u066B"),
                                QStringLiteral("5")}) {
        // The key code is 0, so the view has to recognise the character by the event's text: a
        // Persian 2, an Arabic 5, the Arabic decimal separator and a Latin 5 make 25.5.
        QKeyEvent key(QEvent::KeyPress, 0, Qt::NoModifier, text);
        QApplication::sendEvent(view.get(), &key);
    }
    EXPECT_EQ(shown(*view, "price.calculator.input"), "25.5");
    QKeyEvent enter(QEvent::KeyPress, Qt::Key_Return, Qt::NoModifier, QStringLiteral("\r"));
    QApplication::sendEvent(view.get(), &enter);
    // 25.5 × 82,350 = 2,099,925; Return acts as the equals key.
    EXPECT_EQ(shown(*view, "price.calculator.result"), "2,099,925");
    // Persian labels, Latin digits.
    EXPECT_EQ(shown(*view, "price.calculator.outputUnit"), "تومان");
}

TEST_F(MarketCalculatorViewTest, MissingAndStaleRates)
{
    rate.reset();
    auto missing = make("USD");
    press(*missing, "price.calculator.7");
    press(*missing, "price.calculator.equals");
    EXPECT_EQ(shown(*missing, "price.calculator.result"), "\u2014");
    auto* note = missing->findChild<QLabel*>("price.calculator.unavailable");
    ASSERT_NE(note, nullptr);
    EXPECT_EQ(note->text(), "Toman conversion rate unavailable.");

    rate = dec("82350");
    stale = true;
    // Refresh is enough without pressing equals again: the 7 is still entered, so the view shows 7
    // × 82,350 = 576,450 even from a stale rate, and the note goes.
    missing->refresh();
    EXPECT_EQ(shown(*missing, "price.calculator.result"), "576,450");
    EXPECT_EQ(missing->findChild<QLabel*>("price.calculator.unavailable"), nullptr);

    rate = dec("0");
    missing->refresh();
    EXPECT_EQ(shown(*missing, "price.calculator.result"), "\u2014");
}

TEST_F(MarketCalculatorViewTest, WorldOunceByTheGram)
{
    auto view = make("XAU");
    auto* picker = view->findChild<QWidget*>("price.calculator.goldUnit");
    ASSERT_NE(picker, nullptr);
    EXPECT_EQ(shown(*view, "price.calculator.inputUnit"), "troy oz");
    press(*view, "price.calculator.2");
    press(*view, "price.calculator.equals");
    EXPECT_EQ(shown(*view, "price.calculator.result"), "164,700");
    auto buttons = picker->findChildren<QAbstractButton*>();
    ASSERT_EQ(buttons.size(), 2);
    // The second button selects the gram. The amount stays at 2 but the result goes, since it was
    // the price of two ounces. The closure returns the same rate for both units, so the recorded
    // flag is what proves the per-gram request.
    buttons[1]->click();
    EXPECT_TRUE(askedPerGram);
    EXPECT_EQ(shown(*view, "price.calculator.inputUnit"), "g");
    EXPECT_EQ(shown(*view, "price.calculator.input"), "2");
    EXPECT_EQ(shown(*view, "price.calculator.result"), "\u2014");
}

TEST_F(MarketCalculatorViewTest, KeysCarryTheirNames)
{
    auto view = make("USD", true);
    const std::pair<const char*, const char*> keys[] = {
        {"price.calculator.clear", "پاک کردن همه"}, {"price.calculator.delete", "حذف یک رقم"},
        {"price.calculator.swap", "تغییر جهت تبدیل"}, {"price.calculator.decimal", "ممیز"},
        {"price.calculator.equals", "محاسبه"},       {"price.calculator.7", "7"},
    };
    for (const auto& [id, name] : keys) {
        auto* key = view->findChild<QAbstractButton*>(id);
        ASSERT_NE(key, nullptr) << id;
        EXPECT_EQ(key->accessibleName(), QString::fromUtf8(name)) << id;
    }
    // Rendered, the keypad runs left to right even in Persian: 7 left of 9.
    viewtesting::render(*view, {360, 460});
    // Positions are read after rendering and mapped to the view, so both x values share one
    // origin.
    EXPECT_LT(view->findChild<QWidget*>("price.calculator.7")->mapTo(view.get(), QPoint()).x(),
              view->findChild<QWidget*>("price.calculator.9")->mapTo(view.get(), QPoint()).x());
}

} // namespace
} // namespace tirak
