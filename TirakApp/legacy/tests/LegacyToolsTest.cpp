/*
 * Opens the legacy window on its converter or tools page, works the real widgets and compares what
 * they show with the workspace, the application state and the stored preferences. A test gets its
 * page from the fixture's helper, which opens the window in a language, navigates and looks the
 * page up among the window's children. The date pickers react to values set by code, while the
 * appearance and language pickers need their user signal emitted by hand. After a language change
 * or a page switch the page is looked up again, since the earlier object may be gone.
 */
#include "TirakApp/legacy/LegacyConverterPage.h"
#include "TirakApp/legacy/LegacyDatePicker.h"
#include "TirakApp/legacy/LegacyToolsPage.h"
#include "TirakApp/legacy/tests/LegacyFixture.h"
#include "TirakApp/style/ControlStyle.h"

#include <QComboBox>
#include <QLabel>
#include <QPlainTextEdit>
#include <QPushButton>
#include <QLineEdit>
#include <QSpinBox>
#include <QStyleOptionFrame>
#include <QTest>

#include <gtest/gtest.h>

namespace tirak {
namespace {

class LegacyToolsTest : public ::testing::Test, public testing::LegacyFixture {
protected:
    // Finds the page by its type, so Page must be the widget class that the destination shows. The
    // window owns the result, and the reference holds only until that page is rebuilt.
    template <typename Page>
    Page& page(const char* language, Destination destination)
    {
        // Opening comes first because it creates the window and the state that the next lines use.
        open(language);
        state->navigate(destination, false);
        QCoreApplication::processEvents();
        auto* shown = window->findChild<Page*>();
        EXPECT_TRUE(shown);
        return *shown;
    }
};

// Starts from the fixture's day, 23 Azar 1405 or 14 December 2026, and changes one side at a time.
// The other side, the label and the workspace must all follow.
TEST_F(LegacyToolsTest, ConverterPickersFollowEachOther)
{
    auto& converter = page<LegacyConverterPage>("en", Destination::converter);
    EXPECT_EQ(converter.agendaLabel()->text(), "Monday, 23 Azar (December 14)");
    EXPECT_EQ(converter.gregorianLabel()->text(), "December 14, 2026");

    // 1 Farvardin 1405 in the Solar Hijri picker.
    LegacyDatePicker* persian = converter.persianPicker();
    // Month indexes count from 0, so index 0 is Farvardin. The year field is left at 1405, and 1
    // Farvardin 1405 is 21 March 2026.
    persian->monthField()->setCurrentIndex(0);
    persian->dayField()->setValue(1);
    EXPECT_EQ(persian->day(), *CivilDay::validated(1405, 1, 1));
    EXPECT_EQ(converter.gregorianPicker()->day(), *CivilDay::validated(1405, 1, 1));
    EXPECT_EQ(converter.gregorianPicker()->monthField()->currentText(), "March");
    EXPECT_EQ(converter.gregorianPicker()->dayField()->value(), 21);
    EXPECT_EQ(converter.gregorianLabel()->text(), "March 21, 2026");
    // The workspace keeps a point in time rather than a day, so it is read back in the clock's
    // zone; another zone could give a neighbouring day.
    EXPECT_EQ(CivilDay::from(workspace().conversionDate, clock->zone()), *CivilDay::validated(1405, 1, 1));

    // And back from the Gregorian side: 31 February does not exist, it lands on the 28th.
    LegacyDatePicker* gregorian = converter.gregorianPicker();
    // The 31 has to go in while March is still shown, as March has that many days. The change to
    // February then has to shorten it, to 28 because 2026 is not a leap year.
    gregorian->dayField()->setValue(31);
    gregorian->monthField()->setCurrentIndex(1);
    EXPECT_EQ(gregorian->day(), *CivilDay::fromGregorian(2026, 2, 28));
    EXPECT_EQ(persian->day(), *CivilDay::fromGregorian(2026, 2, 28));
}

// Each calendar's years begin and end on different days, so a year that one picker offers can lie
// partly outside the common range. A day outside it must land on the nearest end, and both pickers
// must agree on that day.
TEST_F(LegacyToolsTest, ConverterPickersAgreeAtTheEdgeOfTheirRange)
{
    struct Case {
        const char* name;
        LegacyDatePicker::Calendar side;
        int year, month, day; // in the picker's own calendar
        // Built from Solar Hijri numbers whichever side is typed into, so one value serves to
        // check both pickers.
        CivilDay expected;
    };
    const Case cases[] = {
        {"10 Jan 1921 is before 1 Farvardin 1300", LegacyDatePicker::Calendar::gregorian, 1921, 1, 10,
         *CivilDay::validated(1300, 1, 1)},
        {"21 Mar 1921 is 1 Farvardin 1300", LegacyDatePicker::Calendar::gregorian, 1921, 3, 21,
         *CivilDay::validated(1300, 1, 1)},
        {"10 Esfand 1500 lies in 2122", LegacyDatePicker::Calendar::persian, 1500, 12, 10,
         *CivilDay::validated(1500, 12, 10)},
        {"the last Gregorian year ends after 1500", LegacyDatePicker::Calendar::gregorian, 2122, 12, 31,
         LegacyDatePicker::lastDay()},
    };
    auto& converter = page<LegacyConverterPage>("en", Destination::converter);
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        const bool persianSide = c.side == LegacyDatePicker::Calendar::persian;
        LegacyDatePicker* picker = persianSide ? converter.persianPicker() : converter.gregorianPicker();
        LegacyDatePicker* other = persianSide ? converter.gregorianPicker() : converter.persianPicker();
        // Day 1 exists in every month, so a day left by the case before cannot be shortened while
        // the year and month change. The wanted day goes in last, once its month is set.
        picker->dayField()->setValue(1);
        picker->yearField()->setValue(c.year);
        picker->monthField()->setCurrentIndex(c.month - 1);
        picker->dayField()->setValue(c.day);
        EXPECT_EQ(picker->day(), c.expected);
        EXPECT_EQ(other->day(), c.expected);
        // Each shows its day in its own fields.
        for (LegacyDatePicker* shown : {picker, other}) {
            // In the first case 10 January 1921 is typed, yet the Gregorian fields must end at
            // 1921, 3, 21 and the Solar Hijri ones at 1300, 1, 1. This catches a picker that
            // corrects its day but leaves the typed numbers standing.
            const bool persian = shown->calendar() == LegacyDatePicker::Calendar::persian;
            const GregorianDate gregorian = c.expected.gregorian();
            EXPECT_EQ(shown->yearField()->value(), persian ? int(c.expected.year()) : int(gregorian.year));
            EXPECT_EQ(shown->monthField()->currentIndex() + 1, persian ? int(c.expected.month()) : int(gregorian.month));
            EXPECT_EQ(shown->dayField()->value(), persian ? int(c.expected.day()) : int(gregorian.day));
        }
    }
}

// The width a spin box's field leaves its text: the style's contents rect
// less the field's own margin of 2 on each side.
int textRoom(QSpinBox& field)
{
    auto* edit = field.findChild<QLineEdit*>();
    QStyleOptionFrame option;
    option.initFrom(edit);
    option.rect = edit->rect();
    // The line edit inside a spin box has no frame of its own, so no frame width may be taken off
    // here.
    option.lineWidth = 0;
    return edit->style()->subElementRect(QStyle::SE_LineEditContents, &option, edit).width() - 4;
}

// Every value of the four date fields shows whole, in the application's own
// style (its fields keep a padding inside their frame).
void expectDateFieldsFitTheirValues(LegacyConverterPage& converter)
{
    for (LegacyDatePicker* picker : {converter.persianPicker(), converter.gregorianPicker()}) {
        const bool persian = picker->calendar() == LegacyDatePicker::Calendar::persian;
        for (QSpinBox* field : {picker->dayField(), picker->yearField()}) {
            // Taken from each field, because on the Persian page the two pickers write different
            // digits, which differ in width.
            QLocale locale = field->locale();
            // The fields show years without a separator; measuring 1,405 in place of 1405 would
            // ask for too much room.
            locale.setNumberOptions(QLocale::OmitGroupSeparator);
            const QFontMetrics metrics(field->findChild<QLineEdit*>()->font());
            const int room = textRoom(*field);
            // The day field is measured up to 31 whatever its maximum is for the month on show.
            const int last = field == picker->dayField() ? 31 : field->maximum();
            for (int value = field->minimum(); value <= last; ++value) {
                const QString text = locale.toString(value);
                // A fatal assertion leaves this function at the first value that is too wide, so
                // one narrow field does not report hundreds of values.
                ASSERT_LE(metrics.horizontalAdvance(text), room)
                    << (persian ? "Solar Hijri " : "Gregorian ") << field->objectName().toStdString() << " "
                    << text.toStdString();
            }
        }
    }
}

// The application's control style for one test.
struct WithControlStyle {
    // The member below is initialised before this body runs, so it still reads the style that was
    // in use earlier.
    WithControlStyle() { applyControlStyle(); }
    ~WithControlStyle() { QApplication::setStyle(previous); }
    // Kept by name, not by pointer, because QApplication deletes the old style object when a new
    // one is set.
    const QString previous = QApplication::style()->name();
};

TEST_F(LegacyToolsTest, PersianConverterDateFieldFitsValue)
{
    // Must stand before the page is made, so that the fields are laid out in this style. It ends
    // with the test body, while the fixture's window still exists.
    const WithControlStyle style;
    expectDateFieldsFitTheirValues(page<LegacyConverterPage>("fa", Destination::converter));
}

TEST_F(LegacyToolsTest, EnglishConverterDateFieldFitsValue)
{
    const WithControlStyle style;
    expectDateFieldsFitTheirValues(page<LegacyConverterPage>("en", Destination::converter));
}

// Only the Solar Hijri side turns Persian: the Gregorian picker keeps its English month name and
// Latin digits on the Persian page.
TEST_F(LegacyToolsTest, PersianConverterTexts)
{
    auto& converter = page<LegacyConverterPage>("fa", Destination::converter);
    EXPECT_EQ(converter.agendaLabel()->text(), QStringLiteral("دوشنبه ۲۳ آذر برابر با ۱۴ دسامبر"));
    EXPECT_EQ(converter.persianPicker()->monthField()->currentText(), QStringLiteral("آذر"));
    EXPECT_EQ(converter.persianPicker()->dayField()->text(), QStringLiteral("۲۳"));
    EXPECT_EQ(converter.gregorianPicker()->monthField()->currentText(), "December");
    EXPECT_EQ(converter.gregorianPicker()->dayField()->text(), "14");
}

TEST_F(LegacyToolsTest, ColorModeAndLanguageAreStored)
{
    auto& tools = page<LegacyToolsPage>("en", Destination::tools);
    QComboBox* mode = tools.colorModePicker();
    ASSERT_EQ(mode->count(), 3);
    EXPECT_EQ(mode->itemText(0), "Follow Device");
    EXPECT_EQ(mode->currentIndex(), 0) << "system when nothing is stored";
    mode->setCurrentIndex(2);
    // Setting the index from code does not emit activated, which Qt keeps for a choice by the
    // user, so the test sends it.
    Q_EMIT mode->activated(2);
    EXPECT_EQ(preferences->string("appearance.colorMode"), "dark");
    // Going back to the first entry must store the word "system" over "dark".
    mode->setCurrentIndex(0);
    Q_EMIT mode->activated(0);
    EXPECT_EQ(preferences->string("appearance.colorMode"), "system");

    QComboBox* language = tools.languagePicker();
    EXPECT_EQ(language->currentText(), "English");
    language->setCurrentIndex(0);
    Q_EMIT language->activated(0);
    QCoreApplication::processEvents();
    EXPECT_EQ(state->language(), "fa");
    // The language change builds the page anew, so the pickers fetched above must not be used from
    // here on.
    auto* persian = window->findChild<LegacyToolsPage*>();
    ASSERT_TRUE(persian);
    EXPECT_EQ(persian->colorModePicker()->itemText(0), QStringLiteral("پیروی از دستگاه"));
    EXPECT_EQ(persian->languagePicker()->currentText(), QStringLiteral("فارسی"));
}

TEST_F(LegacyToolsTest, PersianKeypadReadsLeftToRightAndDrivesTheCalculator)
{
    auto& tools = page<LegacyToolsPage>("fa", Destination::tools);
    LegacyCalculatorKeys* keys = tools.calculator();
    EXPECT_EQ(keys->layoutDirection(), Qt::LeftToRight);
    EXPECT_EQ(keys->key(U'7')->text(), QStringLiteral("۷"));
    EXPECT_EQ(keys->key(U'.')->text(), ".");
    // Positions are compared within the keypad itself; a mirrored layout would put 9 to the left
    // of 7.
    EXPECT_LT(keys->key(U'7')->mapTo(keys, QPoint()).x(), keys->key(U'9')->mapTo(keys, QPoint()).x());
    EXPECT_LT(keys->key(U'0')->mapTo(keys, QPoint()).x(), keys->key(U'=')->mapTo(keys, QPoint()).x());

    // The erase key U+232B takes the 3 off 123, which leaves 12, and 12 + 4 gives 16.
    for (const char32_t key : {U'1', U'2', U'3', U'\u232B', U'+', U'4', U'='})
        QTest::mouseClick(keys->key(key), Qt::LeftButton);
    EXPECT_EQ(keys->display()->text(), QStringLiteral("۱۶"));
    EXPECT_EQ(keys->expressionLine()->text().isEmpty(), false) << "the completed sum stays on show";
    // The calculator holds plain digits; only the display turns 16 into Persian ones.
    EXPECT_EQ(workspace().calculator.input(), "16");

    QTest::mouseClick(keys->key(U'C'), Qt::LeftButton);
    EXPECT_EQ(keys->display()->text(), QStringLiteral("۰"));

    // The calculation outlives a page switch.
    QTest::mouseClick(keys->key(U'5'), Qt::LeftButton);
    // The 5 is still being typed when the page is left. It must come back on a page that is looked
    // up afresh.
    state->navigate(Destination::calendar, false);
    state->navigate(Destination::tools, false);
    EXPECT_EQ(window->findChild<LegacyToolsPage*>()->calculator()->display()->text(), QStringLiteral("۵"));
}

TEST_F(LegacyToolsTest, QuickNoteIsTheSharedNote)
{
    // Set before the page exists, so the editor has to fetch the text when it is built and not
    // merely follow later changes.
    note->setText("milk");
    auto& tools = page<LegacyToolsPage>("en", Destination::tools);
    EXPECT_EQ(tools.noteEditor()->toPlainText(), "milk");
    tools.noteEditor()->setPlainText("milk and eggs");
    EXPECT_EQ(note->text(), "milk and eggs");
    // A change is otherwise written after a delay; flush writes it now, so the next line can read
    // the store.
    EXPECT_TRUE(note->flush());
    EXPECT_EQ(appPreferences->string("tirak.quickNote.text"), "milk and eggs");
    note->setText("from the panel");
    EXPECT_EQ(tools.noteEditor()->toPlainText(), "from the panel");
}

} // namespace
} // namespace tirak
