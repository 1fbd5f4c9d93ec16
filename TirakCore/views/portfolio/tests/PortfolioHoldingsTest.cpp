// The holdings sheet and the holding editor over a real holdings file in a
// temporary folder, through the application's portfolio model.

#include "TirakCore/views/portfolio/PortfolioHoldingEditor.h"
#include "TirakCore/views/portfolio/PortfolioHoldingsSheet.h"
#include "TirakCore/views/portfolio/PortfolioViewModel.h"
#include "TirakCore/views/portfolio/SetAsideNotice.h"

#include "TirakCore/platform/OrderedPool.h"
#include "TirakCore/portfolio/PortfolioStorageError.h"
#include "TirakCore/storage/SetAsideFiles.h"
#include "TirakCore/testing/TempDir.h"
#include "TirakCore/testing/TestValues.h"
#include "TirakCore/views/testing/ViewTesting.h"

#include <QAbstractButton>
#include <QApplication>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <QScrollArea>
#include <QScrollBar>
#include <QTest>
#include <QThreadPool>
#include <QToolButton>
#include <QWindow>

#include <gtest/gtest.h>

#include <filesystem>
#include <functional>
#include <vector>

namespace tirak {
namespace {

using testing::dec;

// The lookup result is dereferenced unchecked, so this takes only ids that `fromID` knows.
MarketInstrument item(const char* id) { return *MarketInstrument::fromID(id); }

// No downloads: the history stays empty.
class NoHistory final : public PortfolioHistoryProvider {
public:
    VersionedHistory cached() override { return {}; }
    VersionedHistory refresh(const InstrumentSet&, Date, std::stop_token) override { return {}; }
    VersionedHistory record(const FiatSnapshot&, Date) override { return {}; }
};

// A test normally calls `open()` first, then builds editors or sheets on `*portfolio`. Calling
// `open()` again on the same folder plays the next start of the application, with whatever files
// the previous run left.
class PortfolioHoldingsTest : public ::testing::Test {
protected:
    // Qt needs an application object before the first widget is constructed, so this has to run
    // ahead of the test bodies.
    void SetUp() override { viewtesting::application(); }

    // The model over "portfolio-holdings.json" in `folder`, starting with `holdings`.
    void open(const PortfolioHoldings& holdings = {})
    {
        // Does nothing when the folder already exists, which lets a test put a file there first or
        // call `open()` twice.
        std::filesystem::create_directories(folder);
        {
            // The seeding store lives in its own scope and is gone before the model's store is
            // created. Seeding through `save` also leaves the file in the format the store itself
            // writes.
            PortfolioStore seed(folder);
            // `save` takes the amount first, the reverse of the order in the map's pairs.
            for (const auto& [instrument, amount] : holdings) seed.save(amount, instrument);
        }
        PortfolioModel::Options options;
        // Tasks run inline on the calling thread, so what the model hands to its runner is
        // finished when the call returns.
        options.runner = [](PortfolioModel::Task task) { task(); };
        model = std::make_shared<PortfolioModel>(std::make_shared<PortfolioStore>(folder),
                                                 std::make_shared<NoHistory>(), options);
        // As the application's start does on a worker: copies no notice told yet.
        model->tellCopiesSetAside();
        // This destroys the view model of an earlier `open()`. Widgets built on that one must be
        // gone by then, which is why the tests that reopen keep their first sheet in an inner
        // scope.
        portfolio = std::make_unique<PortfolioViewModel>(model);
    }

    // What a fresh store reads from the file now.
    PortfolioHoldings onDisk() const { return PortfolioStore(folder).holdings(); }

    // Saving fails from here on: the folder becomes a plain file.
    void breakTheFolder()
    {
        // The directory has to go first, because a file cannot be written under the name of an
        // existing directory. Afterwards no path below `folder` can be opened or created, so a
        // save has nowhere to write.
        std::filesystem::remove_all(folder);
        testing::writeFile(folder, "not a folder");
    }

    // Runs the events and queued calls pending on this thread. Deferred deletions are not among
    // them when no event loop is running.
    static void settle() { QApplication::processEvents(); }

    static QString typed(PortfolioHoldingEditor& editor, const QString& text)
    {
        // As typed (Persian digits too, which key events cannot carry).
        editor.field()->selectAll();
        // `insert` replaces the selection made just before, so the result is exactly `text`: "3"
        // over "2.5" gives "3", not "2.53".
        editor.field()->insert(text);
        return editor.draft();
    }

    // Must stay declared before `folder`, whose initializer reads it. Members are destroyed in
    // reverse order, so the temporary directory also outlives the model and the view model.
    testing::TempDir temp;
    std::filesystem::path folder = temp / "shared";
    std::shared_ptr<PortfolioModel> model;
    std::unique_ptr<PortfolioViewModel> portfolio;
};

TEST_F(PortfolioHoldingsTest, EditorStartsFromTheStoredQuantity)
{
    open({{item("BTC"), dec("2.5")}});
    // The last argument chooses the language: false gives English texts, true Persian ones.
    PortfolioHoldingEditor held(*portfolio, item("BTC"), false);
    EXPECT_EQ(held.draft(), "2.5");
    EXPECT_EQ(held.saveButton()->text(), "Saved");
    EXPECT_FALSE(held.saveButton()->isEnabled());
    // The editor is never shown here, so `isVisible()` would be false for its children in any
    // case. `isHidden()` tells whether the button itself was hidden.
    EXPECT_FALSE(held.removeButton()->isHidden());

    // The button compares the draft with the stored text: "3" differs from "2.5" and can be saved,
    // and typing "2.5" again disables it although the field was edited.
    typed(held, "3");
    EXPECT_EQ(held.saveButton()->text(), "Save");
    EXPECT_TRUE(held.saveButton()->isEnabled());
    typed(held, "2.5");
    EXPECT_EQ(held.saveButton()->text(), "Saved") << "back to the stored text";
    EXPECT_FALSE(held.saveButton()->isEnabled());

    // With nothing held, the empty draft already matches what is stored, so there is nothing to
    // save and nothing to remove.
    PortfolioHoldingEditor none(*portfolio, item("EUR"), true);
    EXPECT_EQ(none.draft(), "");
    EXPECT_EQ(none.saveButton()->text(), "ثبت");
    EXPECT_FALSE(none.saveButton()->isEnabled());
    EXPECT_TRUE(none.removeButton()->isHidden());
    EXPECT_EQ(none.field()->placeholderText(), "0");
    EXPECT_EQ(none.field()->accessibleName(), "مقدار دارایی · EUR");
}

TEST_F(PortfolioHoldingsTest, EditorRefusesInvalidQuantitiesWithTheirMessages)
{
    open();
    // Each row fails for its own reason: a negative number, text that is no number, a fraction of
    // a coin in Latin and in Persian digits, and a valid positive number whose last decimal lies
    // too far out to be kept.
    const struct {
        const char* instrument;
        QString text;
        bool fa;
        QString message;
    } cases[] = {
        {"USD", "-3", false, "Enter a nonnegative amount, such as 2.5."},
        {"USD", "abc", true, "یک مقدار نامنفی وارد کنید، مثلاً ۲٫۵."},
        {"EMAMI", "1.5", false, "Enter a whole number of coins."},
        {"EMAMI", "۱٫۵", true, "تعداد سکه باید عدد صحیح باشد."},
        {"BTC", "1.000000000000000000000000000000000000001", false, "This amount exceeds the available precision."},
    };
    for (const auto& c : cases) {
        // A new editor for each case, so a message left by the previous one cannot satisfy the
        // checks.
        PortfolioHoldingEditor editor(*portfolio, item(c.instrument), c.fa);
        int saves = 0;
        QObject::connect(&editor, &PortfolioHoldingEditor::saved, [&] { ++saves; });
        typed(editor, c.text);
        // Return in the field attempts the save, so this path is covered without the button.
        QTest::keyClick(editor.field(), Qt::Key_Return);
        auto* line = editor.findChild<QLabel*>("portfolio.error");
        ASSERT_TRUE(line);
        EXPECT_FALSE(line->isHidden()) << c.text.toStdString();
        EXPECT_EQ(line->text(), c.message) << c.text.toStdString();
        EXPECT_EQ(editor.draft(), c.text) << "the typed text stays";
        EXPECT_EQ(saves, 0);
        // The message goes on any edit, without a new check of the text: "-3" becomes "-", which
        // is still no amount, yet the line is hidden until the next attempt to save.
        QTest::keyClick(editor.field(), Qt::Key_Backspace);
        EXPECT_TRUE(line->isHidden()) << "typing clears the message";
    }
    // One check after the loop is enough, since the cases share one file and any write would still
    // be in it.
    EXPECT_TRUE(onDisk().empty()) << "nothing was written";
}

TEST_F(PortfolioHoldingsTest, EditorSavesAndRemovesThroughTheFile)
{
    open();
    PortfolioHoldingEditor editor(*portfolio, item("GOLD18K"), false);
    int saves = 0;
    QObject::connect(&editor, &PortfolioHoldingEditor::saved, [&] { ++saves; });
    editor.show();
    // `click()` called from code does not move the focus by itself, so the check after the save is
    // about the editor giving up the field's focus.
    editor.field()->setFocus();
    // The grouping comma is accepted as input but not kept: "1,250.5" is stored as 1250.5, and the
    // draft is then rewritten from the stored value.
    typed(editor, "1,250.5");
    editor.saveButton()->click();
    EXPECT_EQ(saves, 1);
    EXPECT_EQ(editor.draft(), "1250.5") << "the stored quantity's plain text";
    EXPECT_EQ(editor.saveButton()->text(), "Saved");
    EXPECT_FALSE(editor.field()->hasFocus());
    EXPECT_EQ(onDisk(), (PortfolioHoldings{{item("GOLD18K"), dec("1250.5")}}));
    EXPECT_FALSE(editor.removeButton()->isHidden());

    // Removing reports through the same `saved` signal, so the count goes from 1 to 2, and both
    // the file and the view model end up without the holding.
    editor.removeButton()->click();
    EXPECT_EQ(saves, 2);
    EXPECT_EQ(editor.draft(), "");
    EXPECT_TRUE(editor.removeButton()->isHidden());
    EXPECT_TRUE(onDisk().empty());
    EXPECT_TRUE(portfolio->holdings().empty());
}

TEST_F(PortfolioHoldingsTest, EditorShowsAFailedSaveAndKeepsTheText)
{
    open({{item("USD"), dec("100")}});
    PortfolioHoldingEditor editor(*portfolio, item("USD"), false);
    int saves = 0;
    QObject::connect(&editor, &PortfolioHoldingEditor::saved, [&] { ++saves; });
    // Comes after `open()` and the editor's construction, so both have already taken in the 100
    // and only the writing fails.
    breakTheFolder();
    typed(editor, "250");
    editor.saveButton()->click();
    auto* line = editor.findChild<QLabel*>("portfolio.error");
    EXPECT_EQ(line->text(), "Couldn’t save your holding. Try again.");
    EXPECT_FALSE(line->isHidden());
    EXPECT_EQ(editor.draft(), "250");
    EXPECT_EQ(saves, 0);
    // The file is gone, so this 100 comes from memory: a failed save leaves the published holdings
    // as they were.
    EXPECT_EQ(portfolio->holdings(), (PortfolioHoldings{{item("USD"), dec("100")}})) << "nothing published";

    // Removal writes to the same file and fails the same way, with the same message and no `saved`
    // signal.
    editor.removeButton()->click();
    EXPECT_EQ(line->text(), "Couldn’t save your holding. Try again.");
    EXPECT_EQ(saves, 0);
}

TEST_F(PortfolioHoldingsTest, EditorTellsAHoldingsFileOfAnotherVersionApart)
{
    // A stand-in portfolio whose store refuses the file, as a store that cannot move it aside would.
    PortfolioViewModel refusing(PortfolioModel::State{}, [](const Decimal&, const MarketInstrument&) {
        throw PortfolioStorageError::document();
    });
    for (const bool fa : {false, true}) {
        PortfolioHoldingEditor editor(refusing, item("USD"), fa);
        typed(editor, "5");
        editor.saveDraft();
        ASSERT_TRUE(editor.error());
        // A document error gets its own message. The general one asks the user to try again, and
        // the two must stay distinct in both languages.
        EXPECT_NE(*editor.error(), PortfolioHoldingEditor::saveFailure(fa));
        EXPECT_TRUE(editor.error()->contains(fa ? "نسخهٔ دیگری" : "another version")) << editor.error()->toStdString();
    }
}

TEST_F(PortfolioHoldingsTest, EditorFollowsTheStoredQuantityUnlessTyping)
{
    open({{item("USD"), dec("100")}});
    PortfolioHoldingEditor following(*portfolio, item("USD"), false);
    // Both editors watch the same instrument, and only this one gets an unsaved draft. The change
    // to 120 must reach the other and leave the "7" alone.
    PortfolioHoldingEditor typing(*portfolio, item("USD"), false);
    typed(typing, "7");
    portfolio->save(dec("120"), item("USD")); // saved elsewhere through the same portfolio
    EXPECT_EQ(following.draft(), "120");
    EXPECT_EQ(following.saveButton()->text(), "Saved");
    EXPECT_EQ(typing.draft(), "7");
    // Saving zero means holding nothing: the draft becomes empty rather than "0", and the remove
    // button goes.
    portfolio->save(dec("0"), item("USD"));
    EXPECT_EQ(following.draft(), "");
    EXPECT_TRUE(following.removeButton()->isHidden());
}

TEST_F(PortfolioHoldingsTest, OunceNoteOnlyForTheWorldOunce)
{
    open();
    for (const char* id : {"XAU", "GOLD18K", "EMAMI"}) {
        PortfolioHoldingEditor editor(*portfolio, item(id), false);
        // For the other instruments the label must not exist at all; one that was merely hidden
        // would still be found.
        EXPECT_EQ(editor.findChild<QLabel*>("portfolio.ounceNote") != nullptr, std::string(id) == "XAU") << id;
    }
}

TEST_F(PortfolioHoldingsTest, SheetListsHeldThenCatalogueWithoutIndices)
{
    open({{item("ETH"), dec("1")}, {MarketInstrument::crypto(CryptoAsset::ltc), dec("3")}});
    PortfolioHoldingsSheet sheet(*portfolio, false);
    const auto held = sheet.heldList();
    ASSERT_EQ(held.size(), 2u);
    EXPECT_EQ(held[0].id(), "LTC") << "retired coins first";
    EXPECT_EQ(held[1].id(), "ETH");
    // The held section comes first, followed by the five catalogue sections. With nothing held
    // that first title is absent, which leaves the five that the search test counts.
    const QStringList titles{"Your holdings", "Currencies", "Precious assets", "Cryptocurrencies",
                             "Iranian stock market", "World stock markets"};
    EXPECT_EQ(sheet.sectionTitles(), titles);
    for (const auto& section : sheet.catalogSections())
        for (const auto& listed : section.items) {
            EXPECT_FALSE(listed.isIndex()) << listed.id();
            EXPECT_NE(listed.id(), "ETH") << "a held instrument is listed once";
        }
    ASSERT_TRUE(sheet.row(item("ETH")));
    EXPECT_EQ(sheet.row(item("ETH"))->accessibleDescription(), "1 ETH");
    // `row` gives null for an instrument the sheet does not list, and an index is never listed.
    EXPECT_FALSE(sheet.row(*MarketInstrument::fromID("IR-TEDPIX")));

    PortfolioHoldingsSheet persian(*portfolio, true);
    EXPECT_EQ(persian.sectionTitles().front(), "دارایی\u200cهای ثبت\u200cشده");
    EXPECT_EQ(persian.layoutDirection(), Qt::RightToLeft);
    // The field keeps left-to-right layout inside the right-to-left sheet, so its right alignment
    // has to be set explicitly.
    EXPECT_EQ(persian.searchField()->layoutDirection(), Qt::LeftToRight);
    EXPECT_TRUE(persian.searchField()->alignment() & Qt::AlignRight);
}

TEST_F(PortfolioHoldingsTest, SheetSearchFiltersAndClears)
{
    open();
    PortfolioHoldingsSheet sheet(*portfolio, false);
    // The sheet is shown because the checks on the clear button use `isVisible()`, which needs
    // visible ancestors.
    sheet.show();
    QTest::keyClicks(sheet.searchField(), "   ");
    EXPECT_TRUE(sheet.clearButton()->isVisible()) << "blanks show the clear button";
    EXPECT_EQ(sheet.sectionTitles().size(), 5) << "but filter nothing";

    // Key clicks add to the text already there, so without clearing the query would still begin
    // with the three blanks.
    sheet.searchField()->clear();
    QTest::keyClicks(sheet.searchField(), "bitcoin");
    // Sections without a match lose their title too, so a single one is left.
    EXPECT_EQ(sheet.sectionTitles(), QStringList{"Cryptocurrencies"});
    EXPECT_TRUE(sheet.row(item("BTC")));
    EXPECT_FALSE(sheet.row(item("ETH")));

    sheet.searchField()->clear();
    QTest::keyClicks(sheet.searchField(), "zzzz");
    ASSERT_TRUE(sheet.noMatch());
    EXPECT_EQ(sheet.noMatch()->text(), "No matching assets");

    sheet.clearButton()->click();
    EXPECT_EQ(sheet.searchField()->text(), "");
    EXPECT_FALSE(sheet.noMatch());
    // Asks the sheet for its own focus widget, which holds even when the window is not the active
    // one.
    EXPECT_EQ(sheet.focusWidget(), sheet.searchField()) << "the search field takes the focus";
    EXPECT_EQ(sheet.clearButton()->accessibleName(), "Clear search");
}

TEST_F(PortfolioHoldingsTest, SheetUnfoldsOneEditorAndFoldsItOnSave)
{
    open();
    PortfolioHoldingsSheet sheet(*portfolio, false);
    sheet.show();
    sheet.row(item("EUR"))->click();
    ASSERT_TRUE(sheet.editor());
    EXPECT_EQ(sheet.editor()->item(), item("EUR"));
    // Rows and the editor are looked up again at every step instead of being kept in variables,
    // since the sheet may replace those widgets as it folds, filters and regroups.
    sheet.row(item("BTC"))->click();
    EXPECT_EQ(sheet.expanded(), item("BTC")) << "another row closes the first";
    EXPECT_EQ(sheet.editor()->item(), item("BTC"));
    sheet.row(item("BTC"))->click();
    EXPECT_FALSE(sheet.expanded()) << "pressing again folds";

    sheet.row(item("EUR"))->click();
    QTest::keyClicks(sheet.searchField(), "e");
    EXPECT_FALSE(sheet.expanded()) << "typing a query folds";
    // Lifts the filter so that the following steps work on the full list again.
    sheet.searchField()->clear();

    sheet.row(item("EUR"))->click();
    QTest::keyClicks(sheet.editor()->field(), "300");
    QTest::keyClick(sheet.editor()->field(), Qt::Key_Return);
    // Lets anything the save queued run before the fold and the new grouping are checked.
    settle();
    EXPECT_FALSE(sheet.expanded());
    EXPECT_EQ(onDisk(), (PortfolioHoldings{{item("EUR"), dec("300")}}));
    EXPECT_EQ(sheet.sectionTitles().front(), "Your holdings") << "moved into the held section";
    EXPECT_EQ(sheet.heldList(), std::vector<MarketInstrument>{item("EUR")});

    sheet.row(item("EUR"))->click();
    EXPECT_EQ(sheet.editor()->draft(), "300");
    // With its last holding removed the sheet drops the held section, so "Currencies" is first
    // again.
    sheet.editor()->removeButton()->click();
    settle();
    EXPECT_FALSE(sheet.expanded());
    EXPECT_TRUE(sheet.heldList().empty()) << "back in its category";
    EXPECT_EQ(sheet.sectionTitles().front(), "Currencies");
}

TEST_F(PortfolioHoldingsTest, SheetScrollsTheOpenedRowToTheMiddle)
{
    open({{item("BTC"), dec("0.05")}});
    // `pressedFirst`: opened before the sheet comes on screen, as a sheet
    // presented with a row already open is.
    for (const bool pressedFirst : {false, true}) {
        SCOPED_TRACE(pressedFirst ? "opened before showing" : "opened on screen");
        PortfolioHoldingsSheet sheet(*portfolio, false);
        // Qt lays out and treats the sheet as shown without putting a window on the screen.
        sheet.setAttribute(Qt::WA_DontShowOnScreen);
        sheet.resize(460, 540);
        // At this point the sheet has not been shown, so the row can only be centred once the
        // layout is done. Both orders must end at the same scroll position.
        if (pressedFirst) sheet.pressRow(item("GBP"));
        sheet.show();
        settle();
        if (!pressedFirst) {
            sheet.row(item("GBP"))->click();
            settle();
        }
        QWidget* viewport = sheet.list()->viewport();
        // Gives the height of the row's middle in viewport coordinates. In a viewport 400 high the
        // expected value is 200, and the tolerance of 2 accepts 198 to 202 to absorb rounding in
        // the halves.
        auto middleOf = [&](const MarketInstrument& instrument) {
            QAbstractButton* row = sheet.row(instrument);
            return row->mapTo(viewport, QPoint(0, row->height() / 2)).y();
        };
        EXPECT_NEAR(middleOf(item("GBP")), viewport->height() / 2, 2);

        // Another row deeper down: the list follows it to the middle.
        sheet.row(item("CAD"))->click();
        settle();
        EXPECT_NEAR(middleOf(item("CAD")), viewport->height() / 2, 2);
        // The first row cannot come further down than where the list starts.
        sheet.row(item("BTC"))->click();
        settle();
        EXPECT_EQ(sheet.list()->verticalScrollBar()->value(), 0);
    }
}

TEST_F(PortfolioHoldingsTest, SheetKeepsTheRowOpenWhenTheSaveFails)
{
    open();
    PortfolioHoldingsSheet sheet(*portfolio, true);
    sheet.show();
    sheet.row(item("USD"))->click();
    // Broken only after the row is open, so that the save is the step that fails. The row must
    // then stay unfolded, or the typed amount and the message would be lost.
    breakTheFolder();
    QTest::keyClicks(sheet.editor()->field(), "10");
    sheet.editor()->saveButton()->click();
    settle();
    EXPECT_EQ(sheet.expanded(), item("USD"));
    ASSERT_TRUE(sheet.editor()->error());
    EXPECT_EQ(*sheet.editor()->error(), "دارایی ذخیره نشد. دوباره تلاش کنید.");
    EXPECT_EQ(sheet.editor()->draft(), "10");
}

TEST_F(PortfolioHoldingsTest, SheetKeepsTheTypedQuantityWhenTheHoldingsChangeElsewhere)
{
    open();
    PortfolioHoldingsSheet sheet(*portfolio, false);
    sheet.row(item("EUR"))->click();
    QTest::keyClicks(sheet.editor()->field(), "42");
    // A holding saved from outside changes the held section while the EUR editor is open. The list
    // must take in BTC without dropping the editor or its text.
    portfolio->save(dec("5"), item("BTC"));
    settle();
    ASSERT_TRUE(sheet.editor());
    EXPECT_EQ(sheet.editor()->draft(), "42");
    EXPECT_EQ(sheet.heldList(), std::vector<MarketInstrument>{item("BTC")});
}

TEST_F(PortfolioHoldingsTest, SheetTellsOfAHoldingsFileKeptAside)
{
    const auto file = folder / "portfolio-holdings.json";
    const auto keptCopies = [&] { return testing::copiesSetAside(file); };
    open({{item("USD"), dec("1")}});
    // A newer version of the app rewrote the file meanwhile.
    testing::writeFile(file, R"({"version":2,"positions":{}})");
    {
        PortfolioHoldingsSheet sheet(*portfolio, false);
        EXPECT_EQ(sheet.setAsideNotice(), "");
        sheet.row(item("EUR"))->click();
        QTest::keyClicks(sheet.editor()->field(), "5");
        sheet.editor()->saveButton()->click();
        settle();
        EXPECT_FALSE(sheet.expanded()) << "the save went through";
        // The new file holds just the saved EUR. The USD read at the start is not carried over,
        // because the file that replaced it could not be read.
        EXPECT_EQ(onDisk(), (PortfolioHoldings{{item("EUR"), dec("5")}}));
        ASSERT_EQ(keptCopies().size(), 1u) << "the other version's file is kept beside";
        // U+2066 and U+2069 isolate the path as left-to-right text, so its parts keep their order
        // inside a Persian sentence too. The notice must contain both marks.
        EXPECT_EQ(sheet.setAsideNotice().toStdString(),
                  ("Your holdings could not be read and were set aside; a new list was started. The old copy is "
                   "kept at: \u2066"
                   + SetAsideNotice::shownPath(keptCopies()[0]) + "\u2069")
                      .toStdString());
        EXPECT_FALSE(sheet.setAsideNotice().contains("portfolio-holdings.json\" ")) << "no internal file named";
    }
    // `processEvents()` leaves deferred deletions waiting when no event loop runs, so they are
    // delivered here, before `open()` replaces the view model.
    QApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);

    // Unreadable at start: every sheet of the run says it until the user closes it.
    testing::writeFile(file, "{ not json");
    open();
    // One copy from the save above and one from this start; the earlier copy is not overwritten.
    ASSERT_EQ(keptCopies().size(), 2u);
    PortfolioHoldingsSheet persian(*portfolio, true);
    const QString path = SetAsideNotice::shownPath(SetAsideCopies(file).untold().back().keptAs); // the newest
    EXPECT_EQ(persian.setAsideNotice().toStdString(),
              (QStringLiteral("فهرست دارایی\u200cهای شما خوانده نشد و کنار گذاشته شد؛ فهرست تازه\u200cای شروع شد. "
                              "نسخهٔ قبلی در این مسیر نگه داشته شده است: \u2066")
               + path + QChar(0x2069))
                  .toStdString());
    // Both sheets take the notice from the same view model, so closing it in one clears it in the
    // other and keeps it out of sheets built later.
    PortfolioHoldingsSheet again(*portfolio, true);
    EXPECT_EQ(again.setAsideNotice(), persian.setAsideNotice());
    again.setAsideNote()->closeButton()->click();
    settle();
    EXPECT_EQ(again.setAsideNotice(), "");
    EXPECT_EQ(persian.setAsideNotice(), "") << "closed in every view";
    PortfolioHoldingsSheet later(*portfolio, true);
    EXPECT_EQ(later.setAsideNotice(), "");
}

// The narrow sheet broke the copy's name mid-word, the hyphen on the wrong
// side in Persian. The path keeps one left-to-right line, cut in its middle
// when it is wider: the start of the folder and the copy's time stay.
TEST_F(PortfolioHoldingsTest, TheKeptPathStaysOnOneUnbrokenLine)
{
    const auto file = folder / "portfolio-holdings.json";
    // The damaged file has to be there before `open()`, so the folder is made by hand.
    std::filesystem::create_directories(folder);
    testing::writeFile(file, "{ not json");
    open();
    for (const bool fa : {false, true}) {
        SCOPED_TRACE(fa);
        PortfolioHoldingsSheet sheet(*portfolio, fa);
        sheet.resize(PortfolioHoldingsSheet::fixedSize);
        viewtesting::render(sheet, PortfolioHoldingsSheet::fixedSize);
        SetAsideNotice* note = sheet.setAsideNote();
        const QString path = SetAsideNotice::shownPath(testing::copiesSetAside(file)[0]);
        const QString drawn = note->drawnPath();
        EXPECT_FALSE(drawn.contains(QChar('\n')));
        // Either the whole path fits, or it is cut with an ellipsis that leaves at least the first
        // 4 and the last 8 characters.
        EXPECT_TRUE(drawn == path || (drawn.contains(QChar(0x2026)) && drawn.endsWith(path.right(8))
                                      && drawn.startsWith(path.left(4))))
            << drawn.toStdString();
        // Measured with the note's own font, so this holds whatever font the machine supplies.
        EXPECT_LE(note->fontMetrics().horizontalAdvance(drawn), note->width());
    }
}

// Before, the copy counted as told as soon as the store was read at start: a
// start that never opened the sheet never said it. Now only the note on
// screen, or closed, tells it.
TEST_F(PortfolioHoldingsTest, TheNoteOnScreenIsWhatTellsTheCopy)
{
    const auto file = folder / "portfolio-holdings.json";
    std::filesystem::create_directories(folder);
    testing::writeFile(file, "{ not json");
    open();
    // Reads the record anew on each call, so it sees what has been marked as told since.
    const auto untold = [&] { return SetAsideCopies(file).untold().size(); };
    // `open()` has already called `tellCopiesSetAside()`, so a count of 1 shows that this call
    // does not itself mark the copy as told.
    ASSERT_EQ(untold(), 1u);
    {
        PortfolioHoldingsSheet built(*portfolio, false);
        viewtesting::render(built, PortfolioHoldingsSheet::fixedSize);
        settle();
        EXPECT_EQ(untold(), 1u) << "built and drawn off screen: not told";
    }
    open(); // the next start
    // The copy was still untold after the first run, so the next start offers it again.
    ASSERT_TRUE(model->state().holdingsSetAside);
    PortfolioHoldingsSheet sheet(*portfolio, false);
    sheet.show();
    ASSERT_TRUE(QTest::qWaitForWindowExposed(&sheet));
    // The marking follows the paint and is not finished when the window is exposed, so the check
    // waits with events running.
    EXPECT_TRUE(QTest::qWaitFor([&] { return untold() == 0; })) << "on screen: told";
    sheet.close();
}

// Runs `then` once, right after the first paint of `widget` in an exposed
// window, before the calls that paint queued itself.
class AfterFirstPaintOnScreen : public QObject {
public:
    // The widget becomes the parent. An instance on the stack must therefore be declared after the
    // widget, so that it is destroyed first and the parent does not delete it.
    AfterFirstPaintOnScreen(QWidget* widget, std::function<void()> then)
        : QObject(widget), widget_(widget), then_(std::move(then))
    {
        widget->installEventFilter(this); // the last installed runs first
    }
    bool ran() const { return ran_; }

protected:
    bool eventFilter(QObject*, QEvent* event) override
    {
        const QWindow* window = widget_->window()->windowHandle();
        // The window handle is null until a native window exists, and `posted_` limits this to one
        // call however many paints follow.
        if (event->type() != QEvent::Paint || posted_ || !widget_->isVisible() || !window || !window->isExposed())
            return false;
        posted_ = true;
        // Queued, so it runs once the paint is over. This filter sees the event before the widget
        // does, so its call is posted ahead of those the paint posts, and Qt delivers them in that
        // order.
        QMetaObject::invokeMethod(
            this,
            [this] {
                then_();
                // Set after `then_` returns, so whoever waits on `ran()` sees its work completed.
                ran_ = true;
            },
            Qt::QueuedConnection);
        // False lets the paint go on to the widget; the filter only watches.
        return false;
    }

private:
    QWidget* widget_;
    std::function<void()> then_;
    bool posted_ = false;
    bool ran_ = false;
};

// The note told whatever copy it held when the call after its paint ran: a
// newer copy that replaced the painted one in between, and never showed, was
// counted as told, and with it every older one.
TEST_F(PortfolioHoldingsTest, OnlyTheCopyPaintedIsTold)
{
    const auto file = folder / "portfolio-holdings.json";
    std::filesystem::create_directories(folder);
    testing::writeFile(file, "{ not json");
    open();
    const auto painted = model->state().holdingsSetAside;
    ASSERT_TRUE(painted);
    PortfolioHoldingsSheet sheet(*portfolio, false);
    // The note's sentence is found by its text, because its label is the one whose paint counts
    // here.
    QLabel* sentence = nullptr;
    for (auto* label : sheet.setAsideNote()->findChildren<QLabel*>())
        if (label->text() == SetAsideNotice::sentence(SetAsideNotice::Subject::holdings, false)) sentence = label;
    ASSERT_TRUE(sentence);
    // Between the paint and what it starts: a save finds the file damaged
    // again, the note takes the newer copy, and the sheet goes.
    const AfterFirstPaintOnScreen replaced(sentence, [&] {
        testing::writeFile(file, "{ damaged again");
        portfolio->save(dec("1"), item("USD"));
        // Hidden at once, so the newer copy is held by the note but never painted.
        sheet.hide();
    });
    sheet.show();
    ASSERT_TRUE(QTest::qWaitForWindowExposed(&sheet));
    ASSERT_TRUE(QTest::qWaitFor([&] { return replaced.ran(); }));
    const auto newer = sheet.setAsideNote()->copy();
    ASSERT_TRUE(newer);
    ASSERT_NE(newer->keptAs, painted->keptAs);

    const auto untold = [&] {
        std::vector<std::filesystem::path> kept;
        for (const SetAsideFile& copy : SetAsideCopies(file).untold()) kept.push_back(copy.keptAs);
        return kept;
    };
    // Both copies start out untold. Marking the painted one must leave exactly the newer one,
    // where marking "everything up to the current copy" would leave an empty list.
    EXPECT_TRUE(QTest::qWaitFor([&] { return untold() == std::vector{newer->keptAs}; }))
        << "the painted copy is told, the newer one is not";
    settle();
    // Events and then the pool are drained before checking again, so a late marking of the newer
    // copy would still be caught.
    orderedPool().waitForDone();
    EXPECT_EQ(untold(), std::vector{newer->keptAs});
}

TEST_F(PortfolioHoldingsTest, DoneClosesTheSheetWithoutWriting)
{
    open({{item("USD"), dec("1")}});
    PortfolioHoldingsSheet sheet(*portfolio, false);
    sheet.show();
    sheet.row(item("USD"))->click();
    QTest::keyClicks(sheet.editor()->field(), "9");
    // Done drops the unsaved draft: the file must still hold the 1 that was stored before the
    // typing.
    sheet.doneButton()->click();
    EXPECT_FALSE(sheet.isVisible());
    EXPECT_EQ(onDisk(), (PortfolioHoldings{{item("USD"), dec("1")}}));
    EXPECT_EQ(sheet.doneButton()->objectName(), "portfolio.editor.done");
}

} // namespace
} // namespace tirak
