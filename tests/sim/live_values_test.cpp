// The values a running unit keeps changing: DM 0 counter, IR 0 bit 0, the TC 0 timer.

#include "live_values.h"
#include "sim_test_support.h"

#include <gtest/gtest.h>

#include <initializer_list>

namespace {

using sim::Area;

// Passes simulated milliseconds to advance and checks the memory words that change as a result.
// The tests with their own UnitMemory and LiveValues cover the counter, the bit and the timer
// alone; the last group sends time through a whole line, where the unit's mode and the live
// setting decide whether anything moves. Time adds up across the calls within a test, so the order
// and length of the steps matter.
quint16 dm0(const sim::UnitMemory &m) {
    return m.read(Area::Dm, 0);
}
quint16 tc0(const sim::UnitMemory &m) {
    return m.read(Area::TcPresent, 0);
}

TEST(LiveCounter, CountsWholeSeconds) {
    sim::UnitMemory m;
    sim::LiveValues live;
    // 999 ms is one short of a count. The following 1 ms completes it, so the unused part of a
    // second has to survive between calls.
    live.advance(m, 999);
    EXPECT_EQ(dm0(m), 0);
    live.advance(m, 1);
    EXPECT_EQ(dm0(m), 1);
    // One long call counts every second it spans: 1 + 5 = 6.
    live.advance(m, 5000);
    EXPECT_EQ(dm0(m), 6);
    // Small steps add up.
    for (int i = 0; i < 40; ++i) {
        // 40 steps of 25 ms make 1000 ms, so the count goes from 6 to 7 though no single step
        // reaches a second.
        live.advance(m, 25);
    }
    EXPECT_EQ(dm0(m), 7);
}

TEST(LiveCounter, GoesOnFromAWrittenValueAndWraps) {
    sim::UnitMemory m;
    sim::LiveValues live;
    // The highest 16-bit value: the next count wraps to 0 and must not carry into DM 1.
    m.write(Area::Dm, 0, 0xFFFF);
    live.advance(m, 1000);
    EXPECT_EQ(dm0(m), 0x0000);
    EXPECT_EQ(m.read(Area::Dm, 1), 0x0000);
}

TEST(LiveToggle, FlipsBitZeroOfIrZeroOnly) {
    sim::UnitMemory m;
    sim::LiveValues live;
    // Bit 15 is set beforehand to show that the flip leaves the other bits of the word alone.
    m.write(Area::IrSr, 0, 0x8000);
    live.advance(m, 1000);
    EXPECT_EQ(m.read(Area::IrSr, 0), 0x8001);
    live.advance(m, 1000);
    EXPECT_EQ(m.read(Area::IrSr, 0), 0x8000);
    EXPECT_EQ(m.read(Area::IrSr, 1), 0x0000);
}

// One advance of the TC 0 timer and what it should show after it.
struct TimerStep {
    int ms;
    quint16 presentValue;
    bool flag;
};

// Runs the steps in order and checks each; the trace names the step and the time run so far.
void expectTimerSteps(sim::UnitMemory &m, sim::LiveValues &live,
                      std::initializer_list<TimerStep> steps) {
    int step = 0;
    int elapsedMs = 0;
    for (const TimerStep &s : steps) {
        // Added before the trace is built, so the time in a failure message includes the step
        // being checked.
        elapsedMs += s.ms;
        SCOPED_TRACE(testing::Message() << "step " << step++ << ", at " << elapsedMs << " ms");
        live.advance(m, s.ms);
        EXPECT_EQ(tc0(m), s.presentValue);
        EXPECT_EQ(m.flag(0), s.flag);
    }
}

TEST(LiveTimer, CountsDownInBcdThenHoldsWithItsFlagThenRestarts) {
    sim::UnitMemory m;
    sim::LiveValues live;
    // BCD 100 counts of 100 ms each. 900 ms takes 99 to 90, 8900 ms takes 90 to 1, and the next
    // 100 ms reaches 0 and turns the flag on. Zero then holds for 1000 ms before the restart.
    m.write(Area::TcPresent, 0, 0x0100);
    expectTimerSteps(m, live,
                     {
                         {100, 0x0099, false}, // BCD, not 0x00FF
                         {900, 0x0090, false},
                         {8900, 0x0001, false},
                         {100, 0x0000, true},
                         {900, 0x0000, true},
                         {100, 0x0100, false},
                     });
    EXPECT_EQ(m.read(Area::TcPresent, 1), 0x0000);
    EXPECT_FALSE(m.flag(1));
}

TEST(LiveTimer, AtPowerUpItsFlagComesOnAtOnce) {
    sim::UnitMemory m; // present value 0000, flag off
    sim::LiveValues live;
    // The restart loads 0x0100 although this memory never held it, so the reload value does not
    // come from an earlier present value.
    expectTimerSteps(m, live, {{100, 0x0000, true}, {1000, 0x0100, false}});
}

TEST(LiveTimer, GoesOnFromAWrittenPresentValue) {
    sim::UnitMemory m;
    sim::LiveValues live;
    m.write(Area::TcPresent, 0, 0x0010);
    expectTimerSteps(m, live, {{900, 0x0001, false}, {100, 0x0000, true}});
}

// Live values on a whole line of units 0, 1 and 2, by mode and setting.

TEST(LiveLine, RunAndMonitorRunTheProgramButProgramModeStopsIt) {
    sim::Line line = simtest::makeLine({0, 1, 2}, sim::Mode::Run, /*live=*/true);
    line.unit(1)->mode = sim::Mode::Monitor;
    line.unit(2)->mode = sim::Mode::Program;
    line.advance(3000);
    EXPECT_EQ(dm0(line.unit(0)->memory), 3);
    EXPECT_EQ(dm0(line.unit(1)->memory), 3);
    // Had this unit run, its counter would show 3 like the others.
    EXPECT_EQ(dm0(line.unit(2)->memory), 0);
    EXPECT_EQ(tc0(line.unit(2)->memory), 0x0000);
    EXPECT_FALSE(line.unit(2)->memory.flag(0));
}

TEST(LiveLine, SwitchedOffMemoryStandsStill) {
    sim::Line line = simtest::makeLine({0, 1, 2}, sim::Mode::Run, /*live=*/false);
    line.advance(60000);
    for (const sim::Unit &u : line.units()) {
        EXPECT_EQ(dm0(u.memory), 0);
        EXPECT_EQ(u.memory.read(Area::IrSr, 0), 0);
        EXPECT_EQ(tc0(u.memory), 0);
        EXPECT_FALSE(u.memory.flag(0));
    }
}

TEST(LiveLine, HostSeesTheCounterMove) {
    sim::Line line = simtest::makeLine({0, 1, 2}, sim::Mode::Run, /*live=*/true);
    line.advance(1000);
    // The reply holds end code 00 and then the word 0001. Both frames end in 57 because pairs of
    // equal characters cancel in the XOR check, leaving the same remainder.
    EXPECT_EQ(simtest::exchange(line, "@00RD0000000157*\r"), QByteArray("@00RD00000157*\r"));
}

} // namespace
