#include "TirakCore/views/kit/TirakColors.h"

#include "TirakCore/testing/DesktopTesting.h"

#include <gtest/gtest.h>

namespace tirak {
namespace {

QColor over(const QColor& top, const QColor& below)
{
    const double a = top.alphaF();
    return QColor::fromRgbF(float(top.redF() * a + below.redF() * (1 - a)),
                            float(top.greenF() * a + below.greenF() * (1 - a)),
                            float(top.blueF() * a + below.blueF() * (1 - a)));
}

// Secondary text ("Unavailable", units, captions) stays readable on every
// surface it is drawn on, in both appearances.
TEST(TirakColors, MutedTextReadsOnPaperCardsAndPanels)
{
    for (const bool dark : {false, true}) {
        for (const QColor& surface : {TirakColors::paper(dark), TirakColors::card(dark), TirakColors::panel(dark)}) {
            const QColor text = over(TirakColors::muted(dark), surface);
            EXPECT_GE(testing::contrastRatio(text, surface), 4.5)
                << (dark ? "dark " : "light ") << text.name().toStdString() << " on " << surface.name().toStdString();
        }
    }
}

} // namespace
} // namespace tirak
