/*
 * Pins down the geometry and the texts a clock face is drawn from, with numbers worked out by
 * hand. Ticks, clearances, hand turns, numeral centres and the clock's side are plain values, so
 * most checks are arithmetic within a small tolerance. Angles are fractions of a full turn,
 * clockwise from twelve, with y growing downwards. The ticks are tested twice, once bare and once
 * with the clearances that leave some of them out, and a helper turns tick lines back into minute
 * numbers for that comparison. The last tests compare date and time strings exactly.
 */
#include "TirakWidgets/faces/clocks/ClockGeometry.h"

#include <QTimeZone>

#include <gtest/gtest.h>

#include <cmath>
#include <numbers>

namespace tirak::widgets::clock {
namespace {

constexpr double tolerance = 1e-9;

// Recovers the minute from the outer end of a tick. Swapping the arguments of atan2 and negating y
// puts zero at twelve and makes the angle grow clockwise. The left half comes out negative and is
// shifted by one turn: a tick pointing at nine gives -0.25, then 0.75, then 45. The final
// remainder turns a rounded 60 back into 0.
int minuteOf(const QLineF& tick, const QPointF& centre)
{
    const QPointF v = tick.p2() - centre;
    double turn = std::atan2(v.x(), -v.y()) / (2 * std::numbers::pi);
    if (turn < 0) turn += 1;
    return static_cast<int>(std::lround(turn * 60)) % 60;
}

// A set lets the tests ask for a minute by number, whatever index its tick has once others have
// been left out.
std::set<int> minutes(const std::vector<QLineF>& ticks, const QPointF& centre)
{
    std::set<int> result;
    for (const auto& tick : ticks) result.insert(minuteOf(tick, centre));
    return result;
}

TEST(ClockGeometry, TicksLieOnTheRoundedSquareWithoutClearances)
{
    const QRectF square(0, 0, 200, 200);
    const auto major = minuteTicks(square, true, {});
    const auto minor = minuteTicks(square, false, {});
    ASSERT_EQ(major.size(), 12u);
    ASSERT_EQ(minor.size(), 48u);
    // For a side of 200 this is 95.2, so a major tick is 9.996 long and a minor one 5.236.
    const double r = 0.476 * 200;
    // Twelve o'clock: straight up, at r, length 0.105 r.
    EXPECT_NEAR(major[0].p2().x(), 100, tolerance);
    EXPECT_NEAR(major[0].p2().y(), 100 - r, tolerance);
    EXPECT_NEAR(major[0].length(), 0.105 * r, tolerance);
    EXPECT_NEAR(minor[0].length(), 0.055 * r, tolerance);
    // Every outer end satisfies |x|⁴ + |y|⁴ = r⁴: farther out on the diagonals.
    for (const auto& tick : minor) {
        const QPointF v = tick.p2() - square.center();
        // The tolerance is relative here because r⁴ is about 8.2e7, where rounding in a double is
        // already coarser than 1e-9.
        EXPECT_NEAR(std::pow(std::abs(v.x()), 4) + std::pow(std::abs(v.y()), 4), std::pow(r, 4), std::pow(r, 4) * 1e-9);
    }
    // Minute 7/8 on the diagonal region is farther than the axis tick.
    EXPECT_GT(QLineF(square.center(), minor[6].p2()).length(), r);
}

TEST(ClockGeometry, TheMarkAndTheDateClearTheirTicks)
{
    const double s = 134;
    const QSizeF dateText(50, 11);
    const auto clearances = analogClearances(s, 0.05, 0.955, dateText);
    ASSERT_EQ(clearances.size(), 2u);
    // With s = 134 the mark is 42.88 wide and a third of that high. Its clearance adds 3 on each
    // side and 2 above and below, so it spans 42.56 to 91.44 across and starts at about -2.45,
    // just above the square.
    const double markWidth = 0.32 * s;
    EXPECT_NEAR(clearances[0].left(), 0.5 * s - markWidth / 2 - 3, tolerance);
    EXPECT_NEAR(clearances[0].width(), markWidth + 6, tolerance);
    EXPECT_NEAR(clearances[0].top(), 0.05 * s - markWidth / 6 - 2, tolerance);
    EXPECT_NEAR(clearances[0].height(), markWidth / 3 + 4, tolerance);
    // The date is centred on 0.955 s = 127.97; half its height of 11 and the margin of 2 put the
    // top at 120.47.
    EXPECT_NEAR(clearances[1].top(), 0.955 * s - 5.5 - 2, tolerance);
    EXPECT_NEAR(clearances[1].width(), 56, tolerance);

    const QRectF square(0, 0, s, s);
    const auto major = minutes(minuteTicks(square, true, clearances), square.center());
    const auto minor = minutes(minuteTicks(square, false, clearances), square.center());
    // Twelve and six o'clock are replaced by the mark and the date.
    EXPECT_FALSE(major.contains(0));
    EXPECT_FALSE(major.contains(30));
    EXPECT_EQ(major.size(), 10u);
    // The minor ticks beside them go as far as the mark and the date reach...
    for (const int gone : {59, 1, 29, 31}) EXPECT_FALSE(minor.contains(gone)) << gone;
    // ...and no farther.
    for (const int kept : {10, 20, 40, 50}) EXPECT_TRUE(major.contains(kept)) << kept;
    for (const int kept : {5 - 1, 15 + 1, 44, 56}) EXPECT_TRUE(minor.contains(kept)) << kept;
    // A tick is left out exactly when its enlarged box meets a clearance.
    for (const bool isMajor : {true, false}) {
        const auto all = minuteTicks(square, isMajor, {});
        const auto kept = minuteTicks(square, isMajor, clearances);
        const double margin = (isMajor ? majorTickWidth : minorTickWidth) / 2;
        std::size_t meeting = 0;
        for (const auto& tick : all) {
            // An upright tick has a box of no width, which QRectF::intersects reports as meeting
            // nothing, so half the stroke width is added on each side. Normalizing comes first
            // because the outer end may lie left of or above the inner one.
            const QRectF box = QRectF(tick.p1(), tick.p2()).normalized().adjusted(-margin, -margin, margin, margin);
            for (const auto& clear : clearances)
                if (box.intersects(clear)) {
                    ++meeting;
                    // A tick that met both clearances would still be one tick left out.
                    break;
                }
        }
        EXPECT_EQ(kept.size(), all.size() - meeting);
    }
}

TEST(ClockGeometry, HandsTurnWithTheLocalTime)
{
    // The hour hand moves on with the minutes: 3:30 is 3.5 / 12 = 7 / 24 of a turn. 15:30 must
    // give the same, as the dial has twelve hours.
    const struct {
        int hour, minute;
        double hourTurn, minuteTurn;
    } cases[]{
        {3, 30, 7.0 / 24, 0.5}, {15, 30, 7.0 / 24, 0.5}, {0, 0, 0, 0}, {12, 0, 0, 0}, {23, 59, (11 + 59 / 60.0) / 12, 59 / 60.0},
    };
    for (const auto& c : cases) {
        const auto turns = handTurns(c.hour, c.minute);
        EXPECT_NEAR(turns.hour, c.hourTurn, tolerance) << c.hour << ":" << c.minute;
        EXPECT_NEAR(turns.minute, c.minuteTurn, tolerance) << c.hour << ":" << c.minute;
    }
    // A quarter turn points at three o'clock; the tail reaches behind the centre.
    const QLineF hand = handLine(100, 0.25, 38, 8);
    EXPECT_NEAR(hand.p2().x(), 88, tolerance);
    EXPECT_NEAR(hand.p2().y(), 50, tolerance);
    EXPECT_NEAR(hand.p1().x(), 42, tolerance);
    EXPECT_NEAR(hand.p1().y(), 50, tolerance);
}

TEST(ClockGeometry, TheSecondHandCountsFractionalSecondsFromTwoThousandOne)
{
    // 2026-05-12T06:30:42.7Z
    const Date date = dateFromSecondsSince1970(1'778'567'442) + std::chrono::milliseconds(700);
    EXPECT_NEAR(secondTurn(date), 42.7 / 60, 1e-6);
    const Date reference = std::chrono::sys_days{std::chrono::year{2001} / 1 / 1};
    EXPECT_NEAR(secondTurn(reference), 0, tolerance);
    // Before the reference the remainder must wrap to 59 / 60 and not become -1 / 60.
    EXPECT_NEAR(secondTurn(reference - std::chrono::seconds(1)), 59.0 / 60, tolerance);
}

TEST(ClockGeometry, NumeralsSitOnTheSuperellipse)
{
    const double s = 200;
    const auto numerals = hourNumerals(s);
    ASSERT_EQ(numerals.size(), 10u);
    std::vector<int> hours;
    for (const auto& n : numerals) hours.push_back(n.hour);
    // Six and twelve have no numeral, so from seven on the index trails the hour by two: index 7
    // is nine and index 8 is ten.
    EXPECT_EQ(hours, (std::vector<int>{1, 2, 3, 4, 5, 7, 8, 9, 10, 11}));
    EXPECT_NEAR(numerals[2].centre.x(), 100 + 0.36 * s, tolerance); // 3
    EXPECT_NEAR(numerals[2].centre.y(), 100, tolerance);
    const double one = QLineF(QPointF(100, 100), numerals[0].centre).length();
    EXPECT_GT(one, 0.36 * s); // pushed outward at 30°
    EXPECT_NEAR(numerals[7].centre.x(), 100 - 0.36 * s, tolerance); // 9
    // Ten o'clock is 300° clockwise from twelve; its sine is negative, which puts the numeral left
    // of the centre.
    const double ten = 10 * std::numbers::pi / 6;
    EXPECT_NEAR(numerals[8].centre.x(), 100 + 0.36 * s * superellipseFactor(ten) * std::sin(ten), tolerance);
}

TEST(ClockGeometry, ClockSideBesideTheCards)
{
    // The rows expecting 120 and 145.6 equal 0.4 of their widths, 300 and 364. A height of 10 must
    // give 0, not a negative side.
    const struct {
        double width, height;
        int cards;
        double side;
    } cases[]{
        {300, 150, 1, 117}, {300, 150, 2, 120}, {300, 150, 3, 120}, {300, 100, 1, 84}, {300, 100, 3, 84},
        {300, 10, 0, 0}, {364, 170, 0, 145.6},
    };
    for (const auto& c : cases)
        EXPECT_NEAR(clockSide(c.width, c.height, c.cards), c.side, tolerance) << c.width << "x" << c.height << " " << c.cards;
}

TEST(ClockGeometry, DateLabelsInBothLanguages)
{
    const auto day = *CivilDay::validated(1405, 1, 12); // a Wednesday
    // The weekday names come from the day itself, so these checks cover how the label is put
    // together and not how a weekday is spelled.
    const QString weekdayFa = QString::fromStdString(day.weekdayName(true));
    const QString weekdayEn = QString::fromStdString(day.weekdayName(false));
    EXPECT_EQ(clockDateLabel(day, true), weekdayFa + QStringLiteral(" ۱۲ فروردین"));
    EXPECT_EQ(clockDateLabel(day, false), weekdayEn + QStringLiteral(", 12 Farvardin"));
    EXPECT_EQ(analogDateText(day, false), weekdayEn.left(3) + QStringLiteral(", 12 Farvardin"));
    EXPECT_EQ(analogDateText(day, true), clockDateLabel(day, true));
    // Guards the check of the shortened weekday above, which would prove nothing if the full name
    // had three letters or fewer.
    EXPECT_EQ(weekdayEn.size() > 3, true);
}

TEST(ClockGeometry, TimeTextFollowsTheDeviceLocale)
{
    // Both times are in UTC, so the zone of the machine running the test has no influence. 21:05
    // tells a 12-hour clock from a 24-hour one, and 9:41 shows whether the hour is padded.
    const QDateTime evening(QDate(2026, 5, 12), QTime(21, 5), QTimeZone::utc());
    const QDateTime morning(QDate(2026, 5, 12), QTime(9, 41), QTimeZone::utc());
    // Asking for the day period changes the text just where the locale uses a 12-hour clock: en_GB
    // expects 21:05 either way.
    const struct {
        const char* locale;
        QDateTime time;
        bool dayPeriod;
        QString expected;
    } cases[]{
        {"en_US", evening, false, QStringLiteral("9:05")},
        {"en_US", evening, true, QStringLiteral("9:05 PM")},
        {"en_US", morning, true, QStringLiteral("9:41 AM")},
        {"en_GB", evening, false, QStringLiteral("21:05")},
        {"en_GB", evening, true, QStringLiteral("21:05")},
        {"de_DE", morning, false, QStringLiteral("09:41")},
        {"fa_IR", evening, false, QStringLiteral("۲۱:۰۵")},
    };
    // The locale's own short format is printed on failure, since the expected texts depend on the
    // locale data Qt brings along.
    for (const auto& c : cases)
        EXPECT_EQ(clockTimeText(c.time, QLocale(QString::fromLatin1(c.locale)), c.dayPeriod), c.expected)
            << c.locale << " " << QLocale(QString::fromLatin1(c.locale)).timeFormat(QLocale::ShortFormat).toStdString();
}

} // namespace
} // namespace tirak::widgets::clock
