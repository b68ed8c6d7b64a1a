// The values a running unit keeps changing: DM 0 counter, IR 0 bit 0, the TC 0 timer.

#include "live_values.h"
#include "sim_test_support.h"

#include <gtest/gtest.h>

namespace {

using sim::Area;

quint16 dm0(const sim::UnitMemory &m) {
    return m.read(Area::Dm, 0);
}
quint16 tc0(const sim::UnitMemory &m) {
    return m.read(Area::TcPresent, 0);
}

TEST(LiveCounter, CountsWholeSeconds) {
    sim::UnitMemory m;
    sim::LiveValues live;
    live.advance(m, 999);
    EXPECT_EQ(dm0(m), 0);
    live.advance(m, 1);
    EXPECT_EQ(dm0(m), 1);
    live.advance(m, 5000);
    EXPECT_EQ(dm0(m), 6);
    // Small steps add up.
    for (int i = 0; i < 40; ++i) {
        live.advance(m, 25);
    }
    EXPECT_EQ(dm0(m), 7);
}

TEST(LiveCounter, GoesOnFromAWrittenValueAndWraps) {
    sim::UnitMemory m;
    sim::LiveValues live;
    m.write(Area::Dm, 0, 0xFFFF);
    live.advance(m, 1000);
    EXPECT_EQ(dm0(m), 0x0000);
    EXPECT_EQ(m.read(Area::Dm, 1), 0x0000);
}

TEST(LiveToggle, FlipsBitZeroOfIrZeroOnly) {
    sim::UnitMemory m;
    sim::LiveValues live;
    m.write(Area::IrSr, 0, 0x8000);
    live.advance(m, 1000);
    EXPECT_EQ(m.read(Area::IrSr, 0), 0x8001);
    live.advance(m, 1000);
    EXPECT_EQ(m.read(Area::IrSr, 0), 0x8000);
    EXPECT_EQ(m.read(Area::IrSr, 1), 0x0000);
}

TEST(LiveTimer, CountsDownInBcdThenHoldsWithItsFlagThenRestarts) {
    sim::UnitMemory m;
    sim::LiveValues live;
    m.write(Area::TcPresent, 0, 0x0100);
    live.advance(m, 100);
    EXPECT_EQ(tc0(m), 0x0099); // BCD, not 0x00FF
    live.advance(m, 900);
    EXPECT_EQ(tc0(m), 0x0090);
    EXPECT_FALSE(m.flag(0));
    live.advance(m, 8900);
    EXPECT_EQ(tc0(m), 0x0001);
    EXPECT_FALSE(m.flag(0));
    live.advance(m, 100);
    EXPECT_EQ(tc0(m), 0x0000);
    EXPECT_TRUE(m.flag(0));
    live.advance(m, 900);
    EXPECT_EQ(tc0(m), 0x0000);
    EXPECT_TRUE(m.flag(0));
    live.advance(m, 100);
    EXPECT_EQ(tc0(m), 0x0100);
    EXPECT_FALSE(m.flag(0));
    EXPECT_EQ(m.read(Area::TcPresent, 1), 0x0000);
    EXPECT_FALSE(m.flag(1));
}

TEST(LiveTimer, AtPowerUpItsFlagComesOnAtOnce) {
    sim::UnitMemory m; // present value 0000, flag off
    sim::LiveValues live;
    live.advance(m, 100);
    EXPECT_TRUE(m.flag(0));
    live.advance(m, 1000);
    EXPECT_EQ(tc0(m), 0x0100);
    EXPECT_FALSE(m.flag(0));
}

TEST(LiveTimer, GoesOnFromAWrittenPresentValue) {
    sim::UnitMemory m;
    sim::LiveValues live;
    m.write(Area::TcPresent, 0, 0x0010);
    live.advance(m, 900);
    EXPECT_EQ(tc0(m), 0x0001);
    live.advance(m, 100);
    EXPECT_TRUE(m.flag(0));
}

// Live values on a whole line, by mode and setting.
sim::Line liveLine(bool live) {
    sim::LineConfig config;
    config.live = live;
    config.units = {sim::UnitConfig{0, false, {}}, sim::UnitConfig{1, false, {}},
                    sim::UnitConfig{2, false, {}}};
    return sim::Line(config);
}

TEST(LiveLine, RunAndMonitorRunTheProgramButProgramModeStopsIt) {
    sim::Line line = liveLine(true);
    line.unit(1)->mode = sim::Mode::Monitor;
    line.unit(2)->mode = sim::Mode::Program;
    line.advance(3000);
    EXPECT_EQ(dm0(line.unit(0)->memory), 3);
    EXPECT_EQ(dm0(line.unit(1)->memory), 3);
    EXPECT_EQ(dm0(line.unit(2)->memory), 0);
    EXPECT_EQ(tc0(line.unit(2)->memory), 0x0000);
    EXPECT_FALSE(line.unit(2)->memory.flag(0));
}

TEST(LiveLine, SwitchedOffMemoryStandsStill) {
    sim::Line line = liveLine(false);
    line.advance(60000);
    for (const sim::Unit &u : line.units()) {
        EXPECT_EQ(dm0(u.memory), 0);
        EXPECT_EQ(u.memory.read(Area::IrSr, 0), 0);
        EXPECT_EQ(tc0(u.memory), 0);
        EXPECT_FALSE(u.memory.flag(0));
    }
}

TEST(LiveLine, HostSeesTheCounterMove) {
    sim::Line line = liveLine(true);
    line.advance(1000);
    EXPECT_EQ(simtest::exchange(line, "@00RD0000000157*\r"), QByteArray("@00RD00000157*\r"));
}

} // namespace
