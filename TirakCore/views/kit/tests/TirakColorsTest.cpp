#include "TirakCore/views/kit/TirakColors.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>

namespace tirak {
namespace {

QColor over(const QColor& top, const QColor& below)
{
    const double a = top.alphaF();
    return QColor::fromRgbF(float(top.redF() * a + below.redF() * (1 - a)),
                            float(top.greenF() * a + below.greenF() * (1 - a)),
                            float(top.blueF() * a + below.blueF() * (1 - a)));
}

double contrast(const QColor& a, const QColor& b)
{
    const auto luminance = [](const QColor& c) {
        const auto channel = [](double v) { return v <= 0.04045 ? v / 12.92 : std::pow((v + 0.055) / 1.055, 2.4); };
        return 0.2126 * channel(c.redF()) + 0.7152 * channel(c.greenF()) + 0.0722 * channel(c.blueF());
    };
    const double x = luminance(a);
    const double y = luminance(b);
    return (std::max(x, y) + 0.05) / (std::min(x, y) + 0.05);
}

// Secondary text ("Unavailable", units, captions) stays readable on every
// surface it is drawn on, in both appearances.
TEST(TirakColors, MutedTextReadsOnPaperCardsAndPanels)
{
    for (const bool dark : {false, true}) {
        for (const QColor& surface : {TirakColors::paper(dark), TirakColors::card(dark), TirakColors::panel(dark)}) {
            const QColor text = over(TirakColors::muted(dark), surface);
            EXPECT_GE(contrast(text, surface), 4.5)
                << (dark ? "dark " : "light ") << text.name().toStdString() << " on " << surface.name().toStdString();
        }
    }
}

} // namespace
} // namespace tirak
