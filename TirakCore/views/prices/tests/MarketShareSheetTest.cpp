/*
 * Drives the share sheet for one price through its buttons and methods, without real dialogs. The
 * fixture's hooks stand between the sheet and the desktop: they answer from chosen and replace and
 * record what the sheet asked for. A test sets those two fields, calls save() or send(), and then
 * reads the recorded lists. Saved pictures go into a temporary folder and are read back to check
 * their size.
 */
#include "TirakCore/views/prices/MarketShareSheet.h"

#include "TirakCore/testing/TempDir.h"
#include "TirakCore/views/prices/PriceFixture.h"
#include "TirakCore/views/testing/ViewTesting.h"

#include <QAbstractButton>
#include <QApplication>
#include <QClipboard>
#include <QFile>
#include <QImage>
#include <QKeyEvent>
#include <QKeySequence>
#include <QPushButton>

#include <gtest/gtest.h>

namespace tirak {
namespace {

using Style = MarketShareSheet::Style;

class MarketShareSheetTest : public ::testing::Test {
protected:
    void SetUp() override
    {
        // Qt needs its application object before the first widget is created.
        viewtesting::application();
        window = std::make_unique<QWidget>();
    }

    // The id must have a price in the fixture, because the content is dereferenced after a check
    // that does not stop the test. The hooks capture this and the sheet is given window, so it
    // must not outlive the fixture; tests hold it in a local, which is gone first.
    std::unique_ptr<MarketShareSheet> sheet(const char* id, bool fa)
    {
        const auto prices = pricefixture::snapshots();
        const MarketInstrument item = *MarketInstrument::fromID(id);
        auto content = MarketShareContent::make(
            item, MarketPriceDisplay::quote(item, prices->crypto, prices->fiat, pricefixture::moment(), fa), fa);
        EXPECT_TRUE(content.has_value());
        MarketShareSheet::Hooks hooks;
        hooks.chooseSaveFile = [this](const QString& suggested) -> std::optional<QString> {
            suggestedNames.push_back(suggested);
            return chosen;
        };
        hooks.report = [this](const QString& title, const QString& message) { reports.push_back(title + ": " + message); };
        hooks.open = [this](const QString& file) {
            opened.push_back(file);
            return true;
        };
        hooks.confirmReplace = [this](const QString& file) {
            asked.push_back(file);
            return replace;
        };
        return std::make_unique<MarketShareSheet>(*content, window.get(), hooks);
    }

    std::unique_ptr<QWidget> window;
    testing::TempDir folder;
    // Answer of the save dialog; empty stands for a cancelled one.
    std::optional<QString> chosen;
    std::vector<QString> suggestedNames;
    std::vector<QString> reports;
    std::vector<QString> opened;
    std::vector<QString> asked;
    // Answer to the overwrite question, declining unless a test says otherwise.
    bool replace = false;
};

TEST_F(MarketShareSheetTest, FormatsDecideNameAndActions)
{
    auto share = sheet("USD", false);
    EXPECT_EQ(share->selection(), Style::card);
    EXPECT_EQ(share->filename(), QStringLiteral("Lomarin-USD"));
    EXPECT_EQ(share->copyTitle(), QStringLiteral("Copy caption"));
    // present() is not called here, so isVisible() could not tell the buttons apart; isHidden()
    // reports a button's own hiding.
    EXPECT_FALSE(share->copyButton()->isHidden());
    EXPECT_FALSE(share->saveButton()->isHidden());
    share->copyText();
    EXPECT_EQ(QApplication::clipboard()->text().toStdString(), MarketShareContent::make(
        *MarketInstrument::fromID("USD"), MarketPriceDisplay::quote(*MarketInstrument::fromID("USD"),
            pricefixture::snapshots()->crypto, pricefixture::snapshots()->fiat, pricefixture::moment(), false), false)->text());
    EXPECT_EQ(share->copyTitle(), QStringLiteral("Copied"));
    share->formatButton(Style::story)->click();
    EXPECT_EQ(share->selection(), Style::story);
    EXPECT_EQ(share->filename(), QStringLiteral("Lomarin-USD-Story"));
    EXPECT_TRUE(share->copyButton()->isHidden()) << "a story is never copied";
    // Changing the format drops the copied state, so coming back to the card offers copying anew.
    EXPECT_FALSE(share->copied());
    share->select(Style::card);
    EXPECT_EQ(share->copyTitle(), QStringLiteral("Copy caption"));
    share->select(Style::text);
    EXPECT_EQ(share->copyTitle(), QStringLiteral("Copy text"));
    EXPECT_TRUE(share->saveButton()->isHidden()) << "a message is never saved";
    EXPECT_EQ(share->findChild<QWidget*>(QStringLiteral("price.share.preview.text"))->objectName(),
              QStringLiteral("price.share.preview.text"));
    EXPECT_EQ(MarketShareSheet::fromRawValue(QStringLiteral("story")), Style::story);
    EXPECT_FALSE(MarketShareSheet::fromRawValue(QStringLiteral("Story")).has_value());
}

TEST_F(MarketShareSheetTest, AmpersandOfAFormatTitleIsNoShortcut)
{
    auto share = sheet("USD", false);
    // "Card & caption" shows its "&" and grabs no Alt key.
    QAbstractButton* card = share->formatButton(Style::card);
    // Qt reads a single & as a shortcut mark and && as a plain ampersand; mnemonic() comes back
    // empty when no shortcut was made.
    EXPECT_TRUE(QKeySequence::mnemonic(card->text()).isEmpty()) << card->text().toStdString();
    EXPECT_TRUE(card->text().startsWith(QStringLiteral("Card && caption")));
}

TEST_F(MarketShareSheetTest, SavesBothPictureSizesAndReportsAFailedSave)
{
    auto share = sheet("BTC", true);
    // Named without a suffix so that the sheet has to add .png itself.
    chosen = QString::fromStdString((folder / "card").string());
    share->save();
    ASSERT_TRUE(reports.empty());
    EXPECT_EQ(suggestedNames.back(), QStringLiteral("Lomarin-BTC.png"));
    EXPECT_TRUE(share->saved());
    EXPECT_EQ(QImage(*chosen + ".png").size(), QSize(1080, 1080)) << "a suggested name gets .png";

    share->select(Style::story);
    EXPECT_FALSE(share->saved());
    chosen = QString::fromStdString((folder / "story.png").string());
    share->save();
    EXPECT_EQ(suggestedNames.back(), QStringLiteral("Lomarin-BTC-Story.png"));
    EXPECT_EQ(QImage(*chosen).size(), QSize(1080, 1920));

    share->select(Style::card);
    // Neither parent folder exists, so the file cannot be created there.
    chosen = QString::fromStdString((folder / "missing" / "folder" / "x.png").string());
    share->save();
    EXPECT_FALSE(share->saved()) << "a failed save never reads as saved";
    // Counts exactly the failed save: the two earlier ones reported nothing.
    ASSERT_EQ(reports.size(), 1u);
    EXPECT_TRUE(reports[0].startsWith(QString::fromUtf8("اشتراک قیمت انجام نشد")));

    chosen.reset();
    share->save();
    EXPECT_EQ(reports.size(), 1u) << "cancelling says nothing";
    EXPECT_FALSE(share->saved());
}

TEST_F(MarketShareSheetTest, OverwriteOfAFileNamedWithoutItsSuffixIsAskedFirst)
{
    auto share = sheet("BTC", false);
    const QString existing = QString::fromStdString((folder / "card.png").string());
    {
        QFile file(existing);
        ASSERT_TRUE(file.open(QIODevice::WriteOnly));
        // The inner scope closes the file, so these bytes are written out before the sheet looks
        // at the path.
        file.write("keep");
    }
    chosen = QString::fromStdString((folder / "card").string());
    share->save();
    // The dialog answered with "card", so it could not see the clash with card.png; the question
    // names the full path with the suffix.
    ASSERT_EQ(asked, std::vector<QString>{existing});
    EXPECT_FALSE(share->saved());
    QFile kept(existing);
    ASSERT_TRUE(kept.open(QIODevice::ReadOnly));
    EXPECT_EQ(kept.readAll(), QByteArray("keep")) << "declined: the file stays";

    replace = true;
    share->save();
    EXPECT_TRUE(share->saved());
    EXPECT_EQ(QImage(existing).size(), QSize(1080, 1080));

    // A name with its suffix was checked by the dialog itself: no second question.
    chosen = existing;
    share->save();
    // Still two: one question that was declined and one that was accepted.
    EXPECT_EQ(asked.size(), 2u);
    EXPECT_TRUE(reports.empty());
}

TEST_F(MarketShareSheetTest, SendWritesThePictureToThePrivateFolderAndOpensIt)
{
    testing::TempDir runtime;
    // Set before the sheet is built, so the sending that follows finds this temporary folder.
    qputenv("XDG_RUNTIME_DIR", QByteArray::fromStdString(runtime.path().string()));
    auto share = sheet("USD", false);
    share->select(Style::story);
    share->send();
    ASSERT_EQ(opened.size(), 1u) << (reports.empty() ? "" : reports[0].toStdString());
    EXPECT_TRUE(opened[0].endsWith(QStringLiteral("Lomarin-USD-Story.png"))) << opened[0].toStdString();
    EXPECT_TRUE(opened[0].contains(QStringLiteral("LomarinSharedPrices")));
}

TEST_F(MarketShareSheetTest, SheetSizeFollowsTheScreen)
{
    EXPECT_EQ(MarketShareSheet::sizeFor(std::nullopt), QSize(590, 420));
    // Width is 500 less 24. On the next screen the height is 500 less 165; the same cut here would
    // leave 215, below the expected 220.
    EXPECT_EQ(MarketShareSheet::sizeFor(QRect(0, 0, 500, 380)), QSize(476, 220));
    EXPECT_EQ(MarketShareSheet::sizeFor(QRect(0, 0, 1920, 500)), QSize(590, 335));
}

TEST_F(MarketShareSheetTest, EscapeClosesTheSheet)
{
    window->show();
    auto share = sheet("EUR", true);
    EXPECT_EQ(share->layoutDirection(), Qt::RightToLeft);
    share->present();
    QKeyEvent escape(QEvent::KeyPress, Qt::Key_Escape, Qt::NoModifier);
    // sendEvent delivers at once and does not take the event over, so it can live on the stack and
    // the result be checked on the next line.
    QApplication::sendEvent(share.get(), &escape);
    EXPECT_FALSE(share->isVisible());
}

} // namespace
} // namespace tirak
