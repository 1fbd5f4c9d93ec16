#include "TirakCore/views/kit/AppColorScheme.h"

#include "TirakCore/views/kit/TirakColors.h"
#include "TirakCore/views/testing/ViewTesting.h"

#include <QCoreApplication>
#include <QLabel>

#include <gtest/gtest.h>

#include <memory>

namespace tirak {
namespace {

// A label that holds its own muted ink, as captions do.
void mute(QLabel* label, int& calls)
{
    const auto paint = [label, &calls](bool dark) {
        ++calls;
        QPalette muted = label->palette();
        muted.setColor(QPalette::WindowText, TirakColors::muted(dark));
        label->setPalette(muted);
    };
    paint(AppColorScheme::isDark());
    AppColorScheme::followPalette(label, paint);
}

TEST(AppColorScheme, HeldColoursFollowEverySwitchInWindowsAndTheirChildren)
{
    viewtesting::application();
    AppColorScheme::applyToApplication(false);
    // A window of its own (a popover) and a label inside another window.
    auto popover = std::make_unique<QLabel>(QStringLiteral("popover"));
    QWidget page;
    auto* caption = new QLabel(QStringLiteral("caption"), &page);
    int popoverCalls = 0;
    int captionCalls = 0;
    mute(popover.get(), popoverCalls);
    mute(caption, captionCalls);
    popover->show();
    page.show();
    // A window built and hidden meanwhile, shown after the switch.
    QLabel later(QStringLiteral("later"));
    int laterCalls = 0;
    mute(&later, laterCalls);

    for (const bool dark : {true, false, true}) {
        SCOPED_TRACE(dark ? "dark" : "light");
        const int before = popoverCalls;
        AppColorScheme::applyToApplication(dark);
        QCoreApplication::processEvents();
        later.show();
        for (const QLabel* label : {static_cast<const QLabel*>(popover.get()), static_cast<const QLabel*>(caption),
                                    static_cast<const QLabel*>(&later)})
            EXPECT_EQ(label->palette().color(QPalette::WindowText), TirakColors::muted(dark)) << label->text().toStdString();
        // Its own new palette does not call it again and again.
        EXPECT_GE(popoverCalls, before + 1);
        EXPECT_LE(popoverCalls, before + 2);
        EXPECT_EQ(page.palette().color(QPalette::Window), TirakColors::paper(dark)) << "the rest comes with the palette";
        later.hide();
    }
    // A follower goes with its widget.
    popover.reset();
    AppColorScheme::applyToApplication(false);
    QCoreApplication::processEvents();
    EXPECT_EQ(caption->palette().color(QPalette::WindowText), TirakColors::muted(false));
    EXPECT_GE(captionCalls, 4);
}

} // namespace
} // namespace tirak
