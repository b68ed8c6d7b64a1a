/*
 * Drives ParkPolicy with made-up millisecond times, so no test sleeps. A unit goes from parked,
 * through release at the end of its park, to on trial; failing again means a longer park, and
 * succeeding clears the count. The table runs check the periods of a unit that keeps failing, and
 * the single tests cover success, the cap and several units at once.
 */
#include "park_policy.h"

#include <gtest/gtest.h>

#include <ostream>
#include <vector>

namespace host {
namespace {

// The park periods one unit gets, park after park, when it fails every time it is tried.
struct ScheduleCase {
    const char *name;
    qint64 firstMs;
    std::vector<qint64> periodsMs;
};

std::ostream &operator<<(std::ostream &os, const ScheduleCase &c) {
    return os << c.name;
}

// 160000 doubles to 320000 and is cut to 300000. A first period already above the cap, such as
// 600000, is kept as it is and does not grow.
const ScheduleCase kSchedules[] = {
    {"ten_seconds_doubles_to_five_minutes",
     10000,
     {10000, 20000, 40000, 80000, 160000, 300000, 300000}},
    {"a_period_that_does_not_divide_five_minutes_is_capped",
     7000,
     {7000, 14000, 28000, 56000, 112000, 224000, 300000, 300000}},
    {"five_minutes_stays", 300000, {300000, 300000}},
    {"longer_than_five_minutes_is_never_shortened", 600000, {600000, 600000}},
    {"zero_stays_zero", 0, {0, 0, 0}},
};

class ParkSchedule : public ::testing::TestWithParam<ScheduleCase> {};

TEST_P(ParkSchedule, DoublesUpToTheLongest) {
    const ScheduleCase &c = GetParam();
    ParkPolicy p(c.firstMs);
    qint64 now = 1000;
    for (size_t i = 0; i < c.periodsMs.size(); ++i) {
        EXPECT_EQ(p.nextPeriod(3), c.periodsMs[i]) << "park " << i + 1;
        const qint64 until = p.park(3, now);
        EXPECT_EQ(until, now + c.periodsMs[i]) << "park " << i + 1;
        EXPECT_TRUE(p.parked(3));
        EXPECT_EQ(p.parksInRow(3), int(i) + 1);
        // Time moves to the very end of the park, which is enough for release() to hand the unit
        // back.
        now = until;
        EXPECT_EQ(p.release(now), QList<int>({3}));
        EXPECT_TRUE(p.onTrial(3)); // tried once, and fails again
    }
}

INSTANTIATE_TEST_SUITE_P(Table, ParkSchedule, ::testing::ValuesIn(kSchedules),
                         [](const auto &info) { return std::string(info.param.name); });

TEST(ParkPolicy, ManyParksInARowDoNotOverflow) {
    ParkPolicy p(1);
    // Doubling 1 ms 200 times would not fit in a qint64, so the period has to stop growing at the
    // cap.
    for (int i = 0; i < 200; ++i) {
        p.park(1, 0);
        p.release(kLongestParkMs);
    }
    EXPECT_EQ(p.nextPeriod(1), kLongestParkMs);
}

TEST(ParkPolicy, ASuccessStartsTheScheduleAgain) {
    ParkPolicy p(10000);
    p.park(2, 0);
    p.release(10000);
    p.park(2, 10000); // 20 s
    p.release(30000);
    EXPECT_EQ(p.nextPeriod(2), 40000);
    p.succeeded(2);
    EXPECT_FALSE(p.onTrial(2));
    EXPECT_EQ(p.parksInRow(2), 0);
    EXPECT_EQ(p.nextPeriod(2), 10000);
}

TEST(ParkPolicy, ASuccessWhileParkedDoesNotEndThePark) {
    // A late answer of a parked unit is no sign that it is back: the park runs to its end.
    ParkPolicy p(10000);
    p.park(2, 0);
    p.succeeded(2);
    EXPECT_TRUE(p.parked(2));
    // The park still counts: the next period is the doubled 20 s, not the first 10 s.
    EXPECT_EQ(p.nextPeriod(2), 20000);
}

TEST(ParkPolicy, UnitsAreReleasedWhenTheirOwnParkEnds) {
    ParkPolicy p(10000);
    p.park(1, 0);
    p.park(4, 5000);
    EXPECT_TRUE(p.anyParked());
    EXPECT_TRUE(p.release(9999).isEmpty());
    EXPECT_EQ(p.release(10000), QList<int>({1}));
    EXPECT_TRUE(p.parked(4));
    EXPECT_FALSE(p.onTrial(4));
    // Unit 4 was parked at 5000 and is due at 15000; a release that comes later still returns it.
    EXPECT_EQ(p.release(20000), QList<int>({4}));
    EXPECT_FALSE(p.anyParked());
    EXPECT_FALSE(p.onTrial(7)); // never parked
}

} // namespace
} // namespace host
