// The host's menus, lists and dialogs in the stored language's direction:
// what they draw, not only what they are set to, since a painter takes the
// application's direction rather than its widget's.

#include "TirakCore/storage/SharedSpace.h"
#include "TirakCore/testing/TempDir.h"
#include "TirakWidgets/host/ConfigurationDialog.h"
#include "TirakWidgets/host/DesktopWidgetWindow.h"
#include "TirakWidgets/host/HostFonts.h"
#include "TirakWidgets/host/HostTexts.h"
#include "TirakWidgets/host/WidgetGallery.h"
#include "TirakWidgets/host/WidgetHostController.h"
#include "TirakWidgets/host/tests/HostTesting.h"

#include <gtest/gtest.h>

#include <QComboBox>
#include <QDialogButtonBox>
#include <QFormLayout>
#include <QGuiApplication>
#include <QJsonArray>
#include <QLabel>
#include <QListWidget>
#include <QMenu>
#include <QPushButton>
#include <QStyleOptionComboBox>
#include <QTextLayout>
#include <QToolButton>

#include <algorithm>
#include <cstdlib>
#include <optional>

namespace tirak::widgets {
namespace {


// The columns of `area` that hold ink: pixels far in lightness from the
// area's first pixel (its background).
struct Ink {
    int left = 0;
    int right = 0;
};

// Returns the leftmost and rightmost ink columns, both inclusive and in the image's own
// coordinates, so callers compare them with the rectangle they passed. An area outside the image,
// or one without enough contrast, gives nullopt.
std::optional<Ink> inkIn(const QImage& image, const QRect& area)
{
    const QRect box = area & image.rect();
    if (box.isEmpty()) return std::nullopt;
    // The first pixel stands for the whole background, so callers shrink their rectangle by a
    // pixel or two to keep a frame or neighbouring row out of that corner.
    const int background = image.pixelColor(box.topLeft()).lightness();
    std::optional<Ink> ink;
    for (int x = box.left(); x <= box.right(); ++x)
        for (int y = box.top(); y <= box.bottom(); ++y) {
            // The cut-off drops faint antialiased edges and light shading: on a background of
            // lightness 250 a pixel of 170 (80 away) is skipped and one of 160 (90 away) counts.
            if (std::abs(image.pixelColor(x, y).lightness() - background) < 90) continue;
            if (!ink) ink = Ink{x, x};
            ink->left = std::min(ink->left, x);
            ink->right = std::max(ink->right, x);
        }
    return ink;
}

// Where "…" lies in `text` laid out as one line of `direction`: at the
// line's left end, its right end, or inside.
enum class End { left, right, inside };

// `text` must contain "…", since its index is used as a cursor position without a test for -1. The
// outcome depends on bidirectional reordering, so the text is really laid out instead of being
// judged by its last character.
End ellipsisEnd(const QString& text, const QFont& font, Qt::LayoutDirection direction)
{
    QTextLayout layout(text, font);
    QTextOption option;
    option.setTextDirection(direction);
    layout.setTextOption(option);
    layout.beginLayout();
    // No line width is set, so the whole text stays on this one line and the ellipsis can't wrap
    // away from it.
    QTextLine line = layout.createLine();
    layout.endLayout();
    const int at = static_cast<int>(text.indexOf(QChar(0x2026)));
    // The cursor positions before and after "…" are its two edges. In a right-to-left run the
    // later position is the smaller x, hence the min and max below.
    const qreal a = line.cursorToX(at), b = line.cursorToX(at + 1);
    const QRectF drawn = line.naturalTextRect();
    // Half a pixel of slack absorbs fractional glyph positions.
    if (std::min(a, b) <= drawn.left() + 0.5) return End::left;
    if (std::max(a, b) >= drawn.right() - 0.5) return End::right;
    return End::inside;
}

// The columns of a button's icon (pure red ink) and of its text (grey ink).
struct LabelInk {
    std::optional<Ink> icon;
    std::optional<Ink> text;
};

// Like inkIn, but sorts the ink by colour. `area` must overlap the image, because its first pixel
// is read at once as the background. A part that is not found stays nullopt.
LabelInk labelInkIn(const QImage& image, const QRect& area)
{
    const QRect box = area & image.rect();
    const int background = image.pixelColor(box.topLeft()).lightness();
    LabelInk ink;
    const auto add = [](std::optional<Ink>& into, int x) {
        if (!into) into = Ink{x, x};
        into->left = std::min(into->left, x);
        into->right = std::max(into->right, x);
    };
    for (int x = box.left(); x <= box.right(); ++x)
        for (int y = box.top(); y <= box.bottom(); ++y) {
            const QColor pixel = image.pixelColor(x, y);
            // Red is tested first because it would also pass the contrast test: its lightness is
            // about 127, so on a background of 240 it lies 113 away and would be counted as text.
            if (pixel.red() > 200 && pixel.green() < 60 && pixel.blue() < 60) add(ink.icon, x);
            else if (std::abs(pixel.lightness() - background) >= 90) add(ink.text, x);
        }
    return ink;
}

struct Language {
    const char* name;
    Qt::LayoutDirection direction;
};
constexpr Language languages[] = {{"fa", Qt::RightToLeft}, {"en", Qt::LeftToRight}};

// Has one entry in `prices`, because the dialog keeps Ok disabled while that list is empty, and a
// disabled button would draw its icon faded instead of in the pure red that labelInkIn looks for.
const WidgetConfiguration validSteps{{QStringLiteral("price"), QStringLiteral("USD")},
                                     {QStringLiteral("prices"), QJsonArray{QStringLiteral("USD")}}};

// Each test gets its own controller over an instance store in a temporary folder, while the
// plug-in is shared by the process. The controller is declared last, so it is destroyed before the
// folder its store lies in.
class WidgetHostMenus : public ::testing::Test {
protected:
    WidgetHostMenus()
    {
        // The application exists by now: initialising `plugin` goes through testPlugin(), which
        // makes it before this body runs.
        registerBundledFonts();
        controller = std::make_unique<WidgetHostController>(*plugin.bundle, *plugin.services,
                                                            WidgetInstanceStore(dir / "instances.json"));
        controller->start();
    }
    ~WidgetHostMenus() override
    {
        // The stored language and the application's direction outlive the fixture, so both are put
        // back for later tests. The language goes first, so that the direction is applied without
        // it.
        SharedSpace::defaults().remove("language");
        applyHostDirection();
    }

    const testing::TestPlugin& plugin = testing::testPlugin();
    tirak::testing::TempDir dir;
    std::unique_ptr<WidgetHostController> controller;
};

// Draws the menu, the dialog and its list into images and measures the ink, once per language. The
// same checks run mirrored: `rtl` swaps which edge counts as leading.
TEST_F(WidgetHostMenus, RightToLeftInPersian)
{
    struct Case {
        const char* language;
        Qt::LayoutDirection direction;
    };
    for (const Case c : {Case{"fa", Qt::RightToLeft}, Case{"en", Qt::LeftToRight}}) {
        SCOPED_TRACE(c.language);
        const bool rtl = c.direction == Qt::RightToLeft;
        // set() gives back something that tests true on failure, so ASSERT_FALSE means the
        // language was stored.
        ASSERT_FALSE(SharedSpace::defaults().set("language", c.language));
        // Made after the language is stored, since the next line expects the application to have
        // that language's direction already. It lives for one pass, and the next pass makes its
        // own.
        const HostDirection direction;
        EXPECT_EQ(QGuiApplication::layoutDirection(), c.direction);

        // The context menu: its texts, of different lengths, line up at the
        // leading edge; "…" ends a text in reading order (at its left in
        // Persian, whatever the direction of the line that draws it).
        const QString id = controller->addWidget(QStringLiteral("test.steps"), WidgetFamily::systemSmall, {0, 0});
        DesktopWidgetWindow window(*controller, id, {});
        const auto menu = window.makeContextMenu();
        EXPECT_EQ(menu->layoutDirection(), c.direction);
        const QImage drawn = menu->grab().toImage();
        std::vector<int> leading, trailing;
        for (QAction* action : menu->actions()) {
            if (action->isSeparator()) continue;
            const std::string text = action->text().toStdString();
            // The inset of 2 px keeps the item's border out of the sample, above all out of the
            // corner pixel taken as the background.
            const auto ink = inkIn(drawn, menu->actionGeometry(action).adjusted(2, 2, -2, -2));
            ASSERT_TRUE(ink) << text;
            leading.push_back(rtl ? ink->right : ink->left);
            trailing.push_back(rtl ? ink->left : ink->right);
            if (!action->text().contains(QChar(0x2026))) continue;
            const End end = rtl ? End::left : End::right;
            EXPECT_EQ(ellipsisEnd(action->text(), menu->font(), c.direction), end) << text;
            // "…" has no direction of its own: at the end of a left-to-right line it would
            // normally go to the right. This holds only if the text itself keeps it within its
            // right-to-left run.
            if (rtl) { EXPECT_EQ(ellipsisEnd(action->text(), menu->font(), Qt::LeftToRight), end) << text; }
        }
        // Separators were skipped, so three texts remain. The count also keeps `spread` from
        // dereferencing the end of an empty vector.
        ASSERT_EQ(leading.size(), 3u);
        const auto spread = [](const std::vector<int>& edges) {
            const auto [low, high] = std::minmax_element(edges.begin(), edges.end());
            return *high - *low;
        };
        // The leading edges may differ by a few pixels, because glyphs begin at slightly different
        // distances from their origin.
        EXPECT_LE(spread(leading), 3);
        // Proves the check above means something: with texts of equal length both edges would line
        // up, and a menu aligned to the wrong side would pass too.
        EXPECT_GT(spread(trailing), 10);

        // The edit dialog: labels on the leading side of their fields, and
        // the instrument lists' items at their leading edge.
        ConfigurationDialog dialog(plugin.kind(QStringLiteral("test.steps")), {});
        dialog.show();
        // Goes through children at every depth, because a widget given a direction of its own no
        // longer takes its parent's.
        for (const auto* child : dialog.findChildren<QWidget*>())
            EXPECT_EQ(child->layoutDirection(), c.direction) << child->metaObject()->className();
        auto* form = dialog.findChild<QFormLayout*>();
        ASSERT_TRUE(form);
        for (int row = 0; row < form->rowCount(); ++row) {
            // Each row must have a widget in both roles; a row spanning the form would give no
            // item here.
            const QWidget* label = form->itemAt(row, QFormLayout::LabelRole)->widget();
            const QWidget* field = form->itemAt(row, QFormLayout::FieldRole)->widget();
            EXPECT_EQ(label->x() > field->x(), rtl) << qobject_cast<const QLabel*>(label)->text().toStdString();
        }
        auto* results = dialog.findChild<QListWidget*>(QStringLiteral("results"));
        ASSERT_TRUE(results && results->count() > 0);
        // The viewport is grabbed, not the list, because visualItemRect answers in viewport
        // coordinates; the list's frame would shift the picture against them.
        const QImage list = results->viewport()->grab().toImage();
        for (int i = 0; i < results->count(); ++i) {
            const QRect row = results->visualItemRect(results->item(i));
            const auto ink = inkIn(list, row.adjusted(1, 1, -1, -1));
            ASSERT_TRUE(ink) << results->item(i)->text().toStdString();
            // Compares the free space on both sides. In a row from 0 to 199 with ink from 120 to
            // 190, 9 px are free on the right and 120 on the left, so the text sits at the right.
            if (rtl)
                EXPECT_LT(row.right() - ink->right, ink->left - row.left()) << results->item(i)->text().toStdString();
            else
                EXPECT_LT(ink->left - row.left(), row.right() - ink->right) << results->item(i)->text().toStdString();
        }

        // The gallery's previews start at its leading edge.
        WidgetGallery gallery(*controller, {});
        gallery.show();
        const auto* large = gallery.findChild<QToolButton*>(QStringLiteral("widget.gallery.test.live.systemLarge"));
        ASSERT_TRUE(large);
        const QWidget* row = large->parentWidget();
        // Compared within its parent, so the test depends on neither the gallery's width nor its
        // scroll position.
        EXPECT_EQ(large->geometry().center().x() > row->width() / 2, rtl);

        // The controller outlives the pass, so this language's widget is taken out before the next
        // pass adds its own.
        controller->removeWidget(id);
    }
}

// The edit dialog's buttons as Qt lays out a dialog's buttons in their
// direction: icon and text together in the middle, the icon leading. A
// right-to-left painter once sent the text to the far edge.
TEST_F(WidgetHostMenus, TheEditDialogsButtonsDrawTheirIconBesideTheirText)
{
    for (const Language language : languages) {
        SCOPED_TRACE(language.name);
        ASSERT_FALSE(SharedSpace::defaults().set("language", language.name));
        const HostDirection direction;
        ConfigurationDialog dialog(plugin.kind(QStringLiteral("test.steps")), validSteps);
        auto* box = dialog.findChild<QDialogButtonBox*>();
        ASSERT_TRUE(box);
        // An icon as a desktop theme gives dialog buttons, in a colour no text has.
        QPixmap red(16, 16);
        red.fill(Qt::red);
        const QDialogButtonBox::StandardButton buttons[] = {QDialogButtonBox::Ok, QDialogButtonBox::Cancel};
        // Set before the dialog is shown, so its layout already makes room for the icons.
        for (const auto which : buttons) box->button(which)->setIcon(QIcon(red));
        dialog.show();
        for (const auto which : buttons) {
            QPushButton* button = box->button(which);
            SCOPED_TRACE(button->text().toStdString());
            ASSERT_TRUE(button->isEnabled());
            EXPECT_EQ(button->layoutDirection(), language.direction);
            // Leaves out the button's frame, whose dark outline would count as text ink and
            // stretch to both edges.
            const QRect inside = button->rect().adjusted(4, 4, -4, -4);
            const LabelInk ink = labelInkIn(button->grab().toImage(), inside);
            ASSERT_TRUE(ink.icon && ink.text);
            // The margins around icon and text taken together. With `inside` from 4 to 95, an icon
            // at 30 to 45 and text at 50 to 70, left is 26, right is 25 and the gap below is 5.
            const int left = std::min(ink.icon->left, ink.text->left) - inside.left();
            const int right = inside.right() - std::max(ink.icon->right, ink.text->right);
            // Centred but for the glyphs' side bearings.
            EXPECT_LE(std::abs(left - right), 6) << left << " " << right;
            const bool iconOnTheRight = ink.icon->left > ink.text->right;
            EXPECT_EQ(iconOnTheRight, language.direction == Qt::RightToLeft);
            const int gap = iconOnTheRight ? ink.icon->left - ink.text->right : ink.text->left - ink.icon->right;
            EXPECT_LE(gap, 8) << "Qt leaves 4 px between them";
        }
    }
}

// Every text of the edit dialog fits where it is shown, in both languages:
// the dialog is as wide as its widest text needs.
TEST_F(WidgetHostMenus, TheEditDialogHoldsItsTexts)
{
    for (const Language language : languages) {
        SCOPED_TRACE(language.name);
        ASSERT_FALSE(SharedSpace::defaults().set("language", language.name));
        const HostDirection direction;
        ConfigurationDialog dialog(plugin.kind(QStringLiteral("test.steps")), {});
        dialog.show();
        for (const auto* label : dialog.findChildren<QLabel*>()) {
            // A wrapping label may be narrower than its text, since it breaks it over several
            // lines, and a hidden one has no settled width.
            if (!label->isVisible() || label->wordWrap()) continue;
            EXPECT_GE(label->contentsRect().width(), label->fontMetrics().horizontalAdvance(label->text()))
                << label->text().toStdString();
        }
        for (auto* combo : dialog.findChildren<QComboBox*>()) {
            // initFrom copies what all widgets share, such as rectangle, direction and font, but
            // not whether the box is editable, which the style may use to place the edit field.
            QStyleOptionComboBox option;
            option.initFrom(combo);
            option.editable = combo->isEditable();
            // The width without the frame and arrow. Each item is measured against it, not just
            // the current one, as the user may choose any of them.
            const int field =
                combo->style()->subControlRect(QStyle::CC_ComboBox, &option, QStyle::SC_ComboBoxEditField, combo).width();
            for (int i = 0; i < combo->count(); ++i)
                EXPECT_GE(field, combo->fontMetrics().horizontalAdvance(combo->itemText(i)))
                    << combo->itemText(i).toStdString();
        }
        for (const auto* button : dialog.findChildren<QPushButton*>())
            EXPECT_GE(button->width(), button->sizeHint().width()) << button->text().toStdString();
        EXPECT_GE(dialog.width(), dialog.minimumSizeHint().width());
    }
}

// Unlike the tests above, one HostDirection lives through a change of language here, so it has to
// notice the change by itself.
TEST_F(WidgetHostMenus, TheDirectionSwitchesWithTheStoredLanguage)
{
    ASSERT_FALSE(SharedSpace::defaults().set("language", "en"));
    const HostDirection direction;
    DesktopWidgetWindow window(*controller, controller->addWidget(QStringLiteral("test.steps"), WidgetFamily::systemSmall, {0, 0}), {});
    ASSERT_EQ(window.makeContextMenu()->layoutDirection(), Qt::LeftToRight);
    ASSERT_FALSE(SharedSpace::defaults().set("language", "fa"));
    // The switch may need the event loop, which waitUntil runs while it polls.
    EXPECT_TRUE(testing::waitUntil([] { return QGuiApplication::layoutDirection() == Qt::RightToLeft; }));
    EXPECT_EQ(window.makeContextMenu()->layoutDirection(), Qt::RightToLeft);
    // The window was made in English and stays open, so it must turn around without being made
    // again.
    EXPECT_EQ(window.layoutDirection(), Qt::RightToLeft);
}

} // namespace
} // namespace tirak::widgets
