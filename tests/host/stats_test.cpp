#include "stats.h"

#include <gtest/gtest.h>

namespace host {
namespace {

TEST(LineStats, CountsOutcomesByKind) {
    LineStats s;
    s.record({17, 11, true, false, 5000, 1});    // mode change accepted
    s.record({17, 15, false, false, 10000, 1});  // read
    s.record({17, 0, false, true, -1, 0});       // time-out, repeated
    s.record({17, 0, false, true, -1, 41});      // time-out, given up
    s.record({17, 11, true, false, 3000, 201});  // mode change refused
    s.record({17, 15, false, false, 20000, 74}); // given up, tag 3
    EXPECT_EQ(s.exchanges(), 6);
    EXPECT_EQ(s.retries(), 1);
    EXPECT_EQ(s.giveUps(), 2);
    EXPECT_EQ(s.modeRefusals(), 1);
    EXPECT_EQ(s.failures(), 4);
    EXPECT_EQ(s.modeChanges(), 2);
    EXPECT_EQ(s.timeouts(), 2);
    EXPECT_EQ(s.bytesSent(), 6 * 17);
    EXPECT_EQ(s.bytesReceived(), 11 + 15 + 11 + 15);
    // Time-outs have no reply time.
    EXPECT_DOUBLE_EQ(s.meanReplyMs(), (5 + 10 + 3 + 20) / 4.0);
    EXPECT_DOUBLE_EQ(s.worstReplyMs(), 20.0);
}

TEST(LineStats, UtilisationIsCharactersOnTheLineOverElapsed) {
    LineStats s;
    s.setLine(9600, 11);
    // A one-word read: 17 + 15 characters, 36.7 ms of line at 9600 bit/s 7E2.
    s.record({17, 15, false, false, 40000, 1});
    s.setElapsed(366667);
    EXPECT_NEAR(s.utilisationPercent(), 10.0, 0.01);
    s.setElapsed(0);
    EXPECT_DOUBLE_EQ(s.utilisationPercent(), 0.0);
}

TEST(LineStats, CycleTimes) {
    LineStats s;
    s.recordCycle(100000);
    s.recordCycle(300000);
    EXPECT_EQ(s.cycles(), 2);
    EXPECT_DOUBLE_EQ(s.meanCycleMs(), 200.0);
    EXPECT_DOUBLE_EQ(s.worstCycleMs(), 300.0);
    EXPECT_DOUBLE_EQ(s.lastCycleMs(), 300.0);
}

} // namespace
} // namespace host
