/*
 * Tests the quick note and its page against real preference files in temporary folders. The note
 * tests cover saving on destruction, on the timer and before a kill, and the size limit. The page
 * tests send key events to the editor and check what arrives in the note, in the file and on
 * screen, including undo, failed writes, language and colours. What was saved is read through a
 * separate Preferences object, so text held only in the note's memory cannot make a test pass.
 */
#include "TirakApp/note/QuickNote.h"
#include "TirakApp/note/QuickNoteView.h"
#include "TirakCore/testing/ChildProcess.h"
#include "TirakCore/testing/TempDir.h"
#include "TirakCore/views/kit/TirakColors.h"
#include "TirakCore/views/testing/ViewTesting.h"

#include <QApplication>
#include <QKeyEvent>
#include <QLabel>
#include <QStackedWidget>
#include <QTest>

#include <gtest/gtest.h>

#include <algorithm>
#include <chrono>
#include <csignal>
#include <filesystem>
#include <fstream>
#include <thread>

namespace tirak {
namespace {

using namespace std::chrono_literals;

// Each call makes a new store object on the file, so two notes on one path share nothing but the
// file itself.
std::shared_ptr<Preferences> storeAt(const std::filesystem::path& file)
{
    return std::make_shared<Preferences>(file);
}

std::string stored(const std::filesystem::path& file)
{
    return Preferences(file).string(QuickNote::preferenceKey).value_or("<none>");
}

// Types any script the way a keyboard layout does: one key event per character.
void typeText(QWidget* target, const QString& text)
{
    // Works by UTF-16 unit: the eight characters of the Persian sample give eight press and
    // release pairs, while a character outside the basic plane would arrive as two halves.
    for (const QChar c : text) {
        QKeyEvent press(QEvent::KeyPress, Qt::Key_unknown, Qt::NoModifier, QString(c));
        QApplication::sendEvent(target, &press);
        QKeyEvent release(QEvent::KeyRelease, Qt::Key_unknown, Qt::NoModifier, QString(c));
        QApplication::sendEvent(target, &release);
    }
}

// Types into a note page and then idles until it is killed.
TIRAK_CHILD_ROLE("quick-note-typist")
{
    // The first argument is the preferences file, the second the marker file that tells the parent
    // the typing is done.
    auto& app = viewtesting::application();
    QuickNote note(storeAt(args.at(0)));
    QuickNoteView view(note, true);
    view.resize(360, 300);
    view.show();
    typeText(view.editor(), QStringLiteral("خرید نان"));
    // Written after the typing, so that the parent's one-second wait starts with the text already
    // in the note. The save timer then fires inside exec().
    std::ofstream(args.at(1)) << "typed";
    return app.exec();
}

TEST(QuickNote, KeptAcrossARestart)
{
    viewtesting::application();
    testing::TempDir dir;
    const auto file = dir / "preferences.json";
    {
        QuickNote note(storeAt(file));
        EXPECT_EQ(note.text(), QString());
        note.setText(QStringLiteral("first line\nsecond"));
        EXPECT_TRUE(note.hasPendingSave());
    } // quitting writes what is pending
    // The inner scope has destroyed the note without an event loop having run, so this text can
    // only come from the write on destruction.
    EXPECT_EQ(stored(file), "first line\nsecond");
    QuickNote again(storeAt(file));
    EXPECT_EQ(again.text(), QStringLiteral("first line\nsecond"));
}

TEST(QuickNote, KeptWhenTheProcessIsKilledASecondAfterTyping)
{
    testing::TempDir dir;
    const auto file = dir / "preferences.json";
    const auto marker = dir / "typed";
    auto child = testing::ChildProcess::start("quick-note-typist", {file.string(), marker.string()});
    const auto deadline = std::chrono::steady_clock::now() + 60s;
    while (!std::filesystem::exists(marker) && std::chrono::steady_clock::now() < deadline)
        std::this_thread::sleep_for(20ms);
    ASSERT_TRUE(std::filesystem::exists(marker));
    // One second leaves ample room for the 300 ms save delay. SIGKILL lets no destructor or quit
    // handler run, so the timer's write is the one being tested.
    std::this_thread::sleep_for(1s);
    ::kill(child.pid(), SIGKILL);
    // A child ended by a signal is reported as 128 plus the signal number, here 128 + 9 = 137.
    EXPECT_EQ(child.wait(), 128 + SIGKILL);
    EXPECT_EQ(stored(file), "خرید نان");
}

TEST(QuickNote, WrittenWithinASecondOfTyping)
{
    viewtesting::application();
    testing::TempDir dir;
    const auto file = dir / "preferences.json";
    QuickNote note(storeAt(file));
    note.setText(QStringLiteral("a"));
    note.setText(QStringLiteral("ab"));
    // No event loop has run since setText, so the timer cannot have fired yet. Both changes then
    // go out together and the file gets the later text, "ab".
    EXPECT_EQ(stored(file), "<none>");
    EXPECT_TRUE(QTest::qWaitFor([&] { return !note.hasPendingSave(); }, 1000));
    EXPECT_EQ(stored(file), "ab");
}

TEST(QuickNote, HoldsAtMostOneMebibyteAndNeverSplitsACharacter)
{
    viewtesting::application();
    // "ن" is two bytes in UTF-8, "😀" four (a surrogate pair).
    const QString persian(QuickNote::maximumBytes / 2 + 10, QChar(0x0646));
    // The input is 524,298 two-byte characters, or 1,048,596 bytes; the cut falls exactly on the
    // limit of 1,048,576.
    EXPECT_EQ(QuickNote::clipped(persian).toUtf8().size(), QuickNote::maximumBytes);
    // After 1,048,574 one-byte characters 2 bytes are left, too few for the 4-byte emoji, so it is
    // dropped whole.
    QString emoji = QString(QuickNote::maximumBytes - 2, QLatin1Char('x')) + QString::fromUtf8("😀");
    EXPECT_EQ(QuickNote::clipped(emoji), QString(QuickNote::maximumBytes - 2, QLatin1Char('x')));
    EXPECT_EQ(QuickNote::clipped(QStringLiteral("short")), QStringLiteral("short"));

    testing::TempDir dir;
    const auto file = dir / "preferences.json";
    // A note stored too long elsewhere is cut on reading too.
    Preferences(file).set(QuickNote::preferenceKey, std::string(QuickNote::maximumBytes + 5, 'y'));
    QuickNote note(storeAt(file));
    EXPECT_EQ(note.text().size(), QuickNote::maximumBytes);
    // One byte over the limit is enough for setText to report a cut.
    EXPECT_TRUE(note.setText(QString(QuickNote::maximumBytes + 1, QLatin1Char('z'))));
    EXPECT_EQ(note.text().size(), QuickNote::maximumBytes);
}

TEST(QuickNoteView, TypingSavesAndUndoStaysInTheNote)
{
    viewtesting::application();
    testing::TempDir dir;
    const auto file = dir / "preferences.json";
    QuickNote note(storeAt(file));
    QuickNoteView view(note, false);
    view.resize(360, 300);
    view.show();
    EXPECT_EQ(view.editor()->placeholderText(), QStringLiteral("Write a note…"));
    QTest::keyClicks(view.editor(), QStringLiteral("milk"));
    EXPECT_EQ(note.text(), QStringLiteral("milk"));
    // A single undo takes back the whole typed word, and the emptied text reaches the note through
    // the same path as typing.
    QTest::keyClick(view.editor(), Qt::Key_Z, Qt::ControlModifier);
    EXPECT_EQ(note.text(), QString());
    ASSERT_TRUE(note.flush());
    EXPECT_EQ(stored(file), "");

    // A fresh page starts with an empty undo history.
    QTest::keyClicks(view.editor(), QStringLiteral("tea"));
    // The second page loads "tea" from the shared note with setPlainText, which leaves nothing to
    // undo, although the first page still has its own history.
    QuickNoteView other(note, false);
    EXPECT_EQ(other.editor()->toPlainText(), QStringLiteral("tea"));
    EXPECT_FALSE(other.editor()->document()->isUndoAvailable());
}

TEST(QuickNoteView, UndoHistoryEndsWhenTheTabIsLeftButNotWhenThePanelHides)
{
    viewtesting::application();
    testing::TempDir dir;
    QuickNote note(storeAt(dir / "preferences.json"));
    QWidget panel;
    auto* tabs = new QStackedWidget(&panel);
    auto* view = new QuickNoteView(note, false);
    auto* other = new QWidget;
    tabs->addWidget(view);
    tabs->addWidget(other);
    panel.resize(360, 300);
    tabs->resize(360, 300);
    panel.show();
    QTest::keyClicks(view->editor(), QStringLiteral("milk"));
    // The page's hide event arrives while its window is already invisible, so the history must
    // survive.
    panel.hide();
    panel.show();
    EXPECT_TRUE(view->editor()->document()->isUndoAvailable());
    // Here the panel stays visible while the stack hides the page, which is the case that clears
    // the history.
    tabs->setCurrentWidget(other);
    tabs->setCurrentWidget(view);
    EXPECT_FALSE(view->editor()->document()->isUndoAvailable());
    EXPECT_EQ(view->editor()->toPlainText(), QStringLiteral("milk"));
}

TEST(QuickNoteView, NoteSaveFailureIsShownOnceAndTheTextKept)
{
    viewtesting::application();
    testing::TempDir dir;
    // A file where the preferences folder should be: every write fails.
    std::ofstream(dir / "blocked") << "x";
    auto preferences = storeAt(dir / "blocked" / "preferences.json");
    QuickNote note(preferences);
    // Keeps the rescue file inside the temporary folder instead of the home folder.
    note.setRescueFolder(dir.path());
    QuickNoteView view(note, false);
    view.resize(360, 300);
    view.show();
    int failures = 0;
    QObject::connect(&note, &QuickNote::saveFailureChanged, [&] { ++failures; });

    QTest::keyClicks(view.editor(), QStringLiteral("milk"));
    EXPECT_FALSE(note.flush());
    EXPECT_TRUE(view.saveFailure()->isVisibleTo(&view));
    EXPECT_EQ(view.saveFailure()->text(),
              QStringLiteral("The note couldn't be saved. The text stays here and is saved again with your next change."));
    EXPECT_FALSE(note.hasScheduledSave()) << "no busy retry";
    QTest::keyClicks(view.editor(), QStringLiteral(" tea"));
    EXPECT_FALSE(note.flush());
    // The second failed write leaves the failure state as it was, so saveFailureChanged is not
    // emitted again.
    EXPECT_EQ(failures, 1) << "shown once";
    EXPECT_EQ(note.text(), QStringLiteral("milk tea"));
    EXPECT_TRUE(note.hasPendingSave());

    // Quitting while the store still refuses leaves the text in a rescue file.
    const auto rescued = note.flushOrRescue();
    ASSERT_TRUE(rescued);
    std::ifstream in(*rescued);
    EXPECT_EQ(std::string(std::istreambuf_iterator<char>(in), {}), "milk tea");

    // Once the folder can be written the next change saves and the message goes.
    std::filesystem::remove(dir / "blocked");
    QTest::keyClicks(view.editor(), QStringLiteral("!"));
    EXPECT_TRUE(note.flush());
    EXPECT_FALSE(view.saveFailure()->isVisibleTo(&view));
    EXPECT_EQ(stored(dir / "blocked" / "preferences.json"), "milk tea!");
    // One signal for the first failure and one for the recovery.
    EXPECT_EQ(failures, 2);
}

TEST(QuickNoteView, LanguageSwitchKeepsTheTextAndWritesNothing)
{
    viewtesting::application();
    testing::TempDir dir;
    const auto file = dir / "preferences.json";
    Preferences(file).set(QuickNote::preferenceKey, std::string("note"));
    QuickNote note(storeAt(file));
    QuickNoteView view(note, false);
    // The page's signals are connected by now, so the switch runs with editorChanged listening;
    // the last check shows that none of it was taken for an edit.
    view.setPersian(true);
    EXPECT_EQ(view.layoutDirection(), Qt::RightToLeft);
    EXPECT_EQ(view.editor()->placeholderText(), QStringLiteral("یادداشتی بنویسید…"));
    EXPECT_EQ(view.editor()->accessibleName(), QStringLiteral("یادداشت سریع"));
    EXPECT_EQ(view.editor()->toPlainText(), QStringLiteral("note"));
    EXPECT_FALSE(note.hasPendingSave());
}

TEST(QuickNoteView, PersianHintSitsOnTheRightWhateverTheApplicationsDirection)
{
    viewtesting::application();
    // With the application left to right, a hint on the right can only come from the page's own
    // language setting.
    ASSERT_EQ(QApplication::layoutDirection(), Qt::LeftToRight);
    testing::TempDir dir;
    QuickNote note(storeAt(dir / "preferences.json"));
    QuickNoteView view(note, true);
    QPalette paper = view.palette();
    paper.setColor(QPalette::Window, Qt::white);
    view.setPalette(paper);
    view.setAutoFillBackground(true);
    const QImage image = viewtesting::render(view, {400, 200});
    // The hint's ink lies in the right half of the editor only.
    int left = 0, right = 0;
    // The scan stays clear of the card's edges. On white paper a gray below 200 counts as ink, and
    // x = 200 is the middle of the 400-pixel image.
    for (int y = 20; y < 80; ++y)
        for (int x = 30; x < 370; ++x)
            if (qGray(image.pixel(x, y)) < 200) ++(x < 200 ? left : right);
    EXPECT_GT(right, 20);
    EXPECT_EQ(left, 0);
}

TEST(QuickNoteView, HintIsMutedWhileTypedTextIsInk)
{
    viewtesting::application();
    testing::TempDir dir;
    QuickNote note(storeAt(dir / "preferences.json"));
    QuickNoteView view(note, false);
    QPalette paper = view.palette();
    paper.setColor(QPalette::Window, Qt::white);
    view.setPalette(paper);
    view.setAutoFillBackground(true);
    // The darkest pixel of the editor's first lines is the text's own colour over white.
    const auto darkest = [&] {
        const QImage image = viewtesting::render(view, {400, 200});
        int gray = 255;
        for (int y = 15; y < 60; ++y)
            for (int x = 25; x < 375; ++x) gray = std::min(gray, qGray(image.pixel(x, y)));
        return gray;
    };
    // Blends a colour over white using its red channel, so it suits nearly neutral colours. Red
    // 100 at alpha 0.6 gives 255 * 0.4 + 60 = 162.
    const auto over = [](QColor ink) { return qRound(255 * (1 - ink.alphaF()) + ink.red() * ink.alphaF()); };
    const int hint = darkest();
    // The margin of 12 gray levels allows for text smoothing, as thin strokes may not reach the
    // full colour.
    EXPECT_NEAR(hint, over(TirakColors::muted(false)), 12) << "the hint is drawn muted";
    QTest::keyClicks(view.editor(), QStringLiteral("milk"));
    EXPECT_LT(darkest(), hint - 40) << "typed text is ink, clearly darker than the hint";
}

TEST(QuickNoteView, ShowsANoteWrittenByTheOtherProgram)
{
    viewtesting::application();
    testing::TempDir dir;
    const auto file = dir / "preferences.json";
    QuickNote note(storeAt(file));
    QuickNoteView view(note, false);
    // A separate store object writes the file, as another program would. The note has to notice
    // this by itself and pass it on to the page, which qWaitFor allows by running the event loop.
    Preferences(file).set(QuickNote::preferenceKey, std::string("from the workspace"));
    EXPECT_TRUE(QTest::qWaitFor([&] { return view.editor()->toPlainText() == "from the workspace"; }, 10000));
}

} // namespace
} // namespace tirak
