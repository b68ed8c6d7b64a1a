#include "stats.h"

#include <gtest/gtest.h>

#include <ostream>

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
    EXPECT_NEAR(s.utilisationPercent().value_or(-1), 10.0, 0.01);
    EXPECT_TRUE(s.toText().contains(QLatin1String("line load 10.0 % of 9600 bit/s")));
    s.setElapsed(0);
    EXPECT_EQ(s.utilisationPercent(), 0.0);
}

// The bits of a character come from the framing: 8N1 is 10, 8E2 is 12.
TEST(LineStats, UtilisationCountsTheFramesBits) {
    LineStats s;
    s.setLine(9600, 10);
    s.record({17, 15, false, false, 40000, 1});
    s.setElapsed(1000000);
    EXPECT_NEAR(s.utilisationPercent().value_or(-1), 100.0 * 32 * 10 / 9600, 0.001);
    s.setLine(9600, 12);
    EXPECT_NEAR(s.utilisationPercent().value_or(-1), 100.0 * 32 * 12 / 9600, 0.001);
}

// Where the speed is not real the share means nothing: the summary says so, JSON gives null.
struct SpeedCase {
    const char *name;
    bool knownUnpaced;
    qint64 replyUs; // of a 15-character reply at 9600 bit/s 7E2 (17.2 ms of characters)
    bool real;
};

std::ostream &operator<<(std::ostream &os, const SpeedCase &c) {
    return os << c.name;
}

const SpeedCase kSpeeds[] = {
    {"paced_reply", false, 36700, true},
    {"reply_just_at_half_its_characters", false, 8594, true},
    {"reply_at_once", false, 120, false},
    {"known_unpaced_simulator", true, 36700, false},
};

class SpeedTest : public ::testing::TestWithParam<SpeedCase> {};

TEST_P(SpeedTest, LoadOnlyWhereTheSpeedIsReal) {
    const SpeedCase &c = GetParam();
    LineStats s;
    s.setLine(9600, 11);
    if (c.knownUnpaced) {
        s.setUnpaced();
    }
    s.record({17, 15, false, false, c.replyUs, 1});
    s.record({17, 0, false, true, -1, 0}); // a time-out has no reply time and does not count
    s.setElapsed(1000000);
    EXPECT_EQ(s.speedReal(), c.real);
    EXPECT_EQ(s.utilisationPercent().has_value(), c.real);
    EXPECT_EQ(s.toJson().value(QStringLiteral("line_utilisation_percent")).isNull(), !c.real);
    EXPECT_EQ(s.toText().contains(QLatin1String("line load not measured")), !c.real);
}

INSTANTIATE_TEST_SUITE_P(Table, SpeedTest, ::testing::ValuesIn(kSpeeds),
                         [](const auto &info) { return std::string(info.param.name); });

// Many replies at line speed outweigh one that came at once (a late reply of an earlier
// exchange, say).
TEST(LineStats, OneFastReplyDoesNotDecide) {
    LineStats s;
    s.setLine(9600, 11);
    for (int i = 0; i < 10; ++i) {
        s.record({17, 15, false, false, 36700, 1});
    }
    s.record({17, 15, false, false, 50, 1});
    EXPECT_TRUE(s.speedReal());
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
