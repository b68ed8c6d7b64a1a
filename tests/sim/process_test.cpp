// The built program on a pseudo-terminal: a host's view of it. Every wait is bounded by a
// deadline; nothing sleeps for a fixed time.

#include "sim_process.h"

#include <csignal>
#include <gtest/gtest.h>
#include <string>

namespace {

using sim_test::Clock;
using sim_test::SimProcess;

TEST(Process, AnswersAFrameOnItsPty) {
    SimProcess sim;
    ASSERT_TRUE(sim.start({"--pty", "--no-live", "--seconds", "60"}));
    ASSERT_TRUE(sim.connect());
    EXPECT_EQ(sim.transact("@00RD0000000157*\r"), "@00RD00000056*\r");
    EXPECT_EQ(sim.stop(), 0);
    EXPECT_NE(sim.err().find("frames received 1,"), std::string::npos) << sim.err();
    EXPECT_NE(sim.err().find("answered 1,"), std::string::npos) << sim.err();
}

// On a paced line a character reaches the host once all its bits have passed, and the command's
// own characters come first: the reply can end no sooner than both frames' characters take.
// Only the lower bound is checked, which a loaded machine cannot break.
TEST(Process, PacedReplyEndsAfterBothFramesHavePassed) {
    SimProcess sim;
    ASSERT_TRUE(sim.start({"--pty", "--no-live", "--pace", "--baud", "1200", "--seconds", "60"}));
    ASSERT_TRUE(sim.connect());
    const std::string command = "@00RD0000000157*\r";
    const std::string expected = "@00RD00000056*\r";
    const auto sent = Clock::now();
    EXPECT_EQ(sim.transact(command), expected);
    const double seconds = std::chrono::duration<double>(Clock::now() - sent).count();
    const double characters = static_cast<double>(command.size() + expected.size());
    EXPECT_GE(seconds, characters * 11.0 / 1200.0);
    EXPECT_EQ(sim.stop(), 0);
}

TEST(Process, DumpAtExitShowsWhatTheHostWrote) {
    SimProcess sim;
    ASSERT_TRUE(sim.start(
        {"--pty", "--no-live", "--units", "0,3", "--dump-at-exit", "DM:100:2", "--seconds", "60"}));
    ASSERT_TRUE(sim.connect());
    EXPECT_EQ(sim.transact("@03SC0251*\r"), "@03SC0053*\r");
    EXPECT_EQ(sim.transact("@03WD0100ABCD123451*\r"), "@03WD0050*\r");
    EXPECT_EQ(sim.stop(SIGINT), 0);
    EXPECT_EQ(sim.out(), "0:DM100=0000\n0:DM101=0000\n3:DM100=ABCD\n3:DM101=1234\n");
}

TEST(Process, SplitResponseOverThePty) {
    SimProcess sim;
    ASSERT_TRUE(sim.start({"--pty", "--no-live", "--seconds", "60"}));
    ASSERT_TRUE(sim.connect());
    const std::string first = sim.transact("@00RD0100003155*\r");
    EXPECT_EQ(first.size(), 130u);
    EXPECT_EQ(first.substr(0, 7), "@00RD00");
    EXPECT_EQ(sim.transact("\r"), "000000*\r");
    EXPECT_EQ(sim.stop(), 0);
}

TEST(Process, Sigusr2DumpsWhileRunning) {
    SimProcess sim;
    ASSERT_TRUE(sim.start({"--pty", "--no-live", "--dump-at-exit", "HR:5:1", "--seconds", "60"}));
    ASSERT_TRUE(sim.connect());
    kill(sim.pid(), SIGUSR2);
    EXPECT_TRUE(sim.waitForStdout("0:HR5=0000\n"));
    EXPECT_EQ(sim.stop(), 0);
}

TEST(Process, SecondsEndsTheRunByItself) {
    SimProcess sim;
    ASSERT_TRUE(sim.start({"--pty", "--seconds", "0.2"}));
    ASSERT_TRUE(sim.connect());
    EXPECT_EQ(sim.stop(0), 0);
    EXPECT_NE(sim.err().find("frames received 0,"), std::string::npos) << sim.err();
}

TEST(Process, BadOptionExitsWithUsageError) {
    SimProcess sim;
    ASSERT_TRUE(sim.start({"--pty", "--drop", "200"}));
    EXPECT_EQ(sim.waitForExit(), 2);
    EXPECT_NE(sim.err().find("--drop"), std::string::npos) << sim.err();
}

TEST(Process, HelpNamesTheLiveAddresses) {
    SimProcess sim;
    ASSERT_TRUE(sim.start({"--help"}));
    EXPECT_EQ(sim.waitForExit(), 0);
    for (const char *text :
         {"--dump-at-exit", "--faults-for-seconds", "DM 0", "IR 0 bit 0", "TC 0", "SIGUSR1"}) {
        EXPECT_NE(sim.out().find(text), std::string::npos) << text;
    }
}

} // namespace
