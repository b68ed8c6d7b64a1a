#include "scan_clock.h"

#include <gtest/gtest.h>

namespace host {
namespace {

// Serves `reads` cyclic reads that each take `readMs`, starting at `now`; returns the time the
// last one ended. Expects the clock to let each of them go.
qint64 serveCycle(ScanClock &c, qint64 now, int reads, qint64 readMs) {
    for (int i = 0; i < reads; ++i) {
        EXPECT_TRUE(c.cyclicAllowed(now)) << "read " << i << " at " << now;
        now += readMs;
        EXPECT_EQ(c.retired(), i == reads - 1) << "read " << i;
    }
    return now;
}

TEST(ScanClock, ZeroIsBackToBack) {
    ScanClock c(0);
    EXPECT_FALSE(c.paced());
    c.setReads(3);
    for (qint64 t = 0; t < 10; ++t) {
        EXPECT_TRUE(c.cyclicAllowed(t));
        EXPECT_EQ(c.waitMs(t), 0);
        c.retired();
    }
}

TEST(ScanClock, ACycleStartsAtMostOnceAPeriod) {
    ScanClock c(1000);
    c.setReads(3);
    const qint64 end = serveCycle(c, 0, 3, 50);
    EXPECT_EQ(end, 150);
    EXPECT_FALSE(c.cyclicAllowed(end));
    EXPECT_EQ(c.waitMs(end), 850);
    EXPECT_FALSE(c.cyclicAllowed(999));
    EXPECT_EQ(c.waitMs(999), 1);
    // Started late (the loop was busy with writes until 1200): the next is due 1000 ms after
    // this start, not after the one that was due.
    serveCycle(c, 1200, 3, 50);
    EXPECT_EQ(c.cycleStartMs(), 1200);
    EXPECT_FALSE(c.cyclicAllowed(2199));
    EXPECT_TRUE(c.cyclicAllowed(2200));
}

TEST(ScanClock, ACycleLongerThanThePeriodIsFollowedAtOnce) {
    ScanClock c(100);
    c.setReads(2);
    const qint64 end = serveCycle(c, 0, 2, 80);
    EXPECT_EQ(c.waitMs(end), 0);
    EXPECT_TRUE(c.cyclicAllowed(end));
}

TEST(ScanClock, AReadServedBetweenCyclesIsNotCounted) {
    // After a burst of writes the driver gives one cyclic read a turn even while they wait.
    ScanClock c(1000);
    c.setReads(2);
    serveCycle(c, 0, 2, 10);
    EXPECT_FALSE(c.retired());
    EXPECT_FALSE(c.cyclicAllowed(500));
    serveCycle(c, 1000, 2, 10); // the next cycle is whole all the same
}

TEST(ScanClock, ARebuiltListIsCountedAfresh) {
    ScanClock c(1000);
    c.setReads(3);
    EXPECT_TRUE(c.cyclicAllowed(0));
    c.retired();
    c.setReads(2); // a unit parked mid-cycle: the driver serves the new list from its head
    EXPECT_FALSE(c.retired());
    EXPECT_TRUE(c.retired());
    EXPECT_EQ(c.cycleStartMs(), 0);
    EXPECT_EQ(c.waitMs(20), 980);
}

TEST(ScanClock, NoCyclicReadsNoCycle) {
    ScanClock c(1000);
    c.setReads(0);
    EXPECT_FALSE(c.cyclicAllowed(0));
    EXPECT_FALSE(c.cyclicAllowed(5000));
}

} // namespace
} // namespace host
