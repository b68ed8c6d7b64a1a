// Unit memory: area sizes and the single checked access to it.

#include "memory.h"

#include <climits>
#include <gtest/gtest.h>

namespace {

using sim::Area;

// Checks the edges of unit memory: entries inside an area keep their value, while writes outside
// it are dropped and reads there give 0. One parameterised test runs the same edge checks over the
// rows of kSizes, including whether fitsArea agrees with read and write. Separate tests cover the
// gap inside Dm, the on/off flags and the lookup of areas by name.
struct SizeCase {
    const char *name;
    Area area;
    int size;
};

class AreaSize : public testing::TestWithParam<SizeCase> {};

TEST_P(AreaSize, LastEntryHoldsAValueAndTheNextIsOutside) {
    const SizeCase &c = GetParam();
    sim::UnitMemory m;
    // The value 1 suits every row, since TcFlag entries cannot hold anything above 1.
    m.write(c.area, c.size - 1, 1);
    m.write(c.area, c.size, 1); // outside: ignored
    m.write(c.area, -1, 1);
    EXPECT_EQ(m.read(c.area, c.size - 1), 1);
    EXPECT_EQ(m.read(c.area, c.size), 0);
    EXPECT_EQ(m.read(c.area, -1), 0);
    EXPECT_TRUE(sim::fitsArea(c.area, 0, c.size));
    // An empty range may start just past the last entry.
    EXPECT_TRUE(sim::fitsArea(c.area, c.size, 0));
    EXPECT_FALSE(sim::fitsArea(c.area, 0, c.size + 1));
    EXPECT_FALSE(sim::fitsArea(c.area, c.size - 1, 2));
    EXPECT_FALSE(sim::fitsArea(c.area, 1, INT_MAX)); // no overflow into a small sum
    EXPECT_FALSE(sim::fitsArea(c.area, INT_MAX, 1));
    EXPECT_FALSE(sim::fitsArea(c.area, -1, 1));
    EXPECT_FALSE(sim::fitsArea(c.area, 0, -1));
}

const SizeCase kSizes[] = {
    {"IrSr", Area::IrSr, 512},     {"Lr", Area::Lr, 64},    {"Hr", Area::Hr, 100},
    {"Ar", Area::Ar, 28},          {"Dm", Area::Dm, 10000}, {"TcPresent", Area::TcPresent, 512},
    {"TcFlag", Area::TcFlag, 512},
};

INSTANTIATE_TEST_SUITE_P(Memory, AreaSize, testing::ValuesIn(kSizes),
                         [](const testing::TestParamInfo<SizeCase> &info) {
                             // GoogleTest uses this as the test's suffix, so row names must be
                             // unique and free of spaces and punctuation.
                             return std::string(info.param.name);
                         });

TEST(Memory, DmGapTakesNoValue) {
    sim::UnitMemory m;
    // Each edge of the gap is tested from both sides: 6655 and 7000 keep the value, 6656 and 6999
    // do not.
    for (int i : {6655, 6656, 6999, 7000}) {
        m.write(Area::Dm, i, 0xBEEF);
    }
    EXPECT_EQ(m.read(Area::Dm, 6655), 0xBEEF);
    EXPECT_EQ(m.read(Area::Dm, 6656), 0x0000);
    EXPECT_EQ(m.read(Area::Dm, 6999), 0x0000);
    EXPECT_EQ(m.read(Area::Dm, 7000), 0xBEEF);
    // 6656 + 344 = 7000, so this range is exactly the gap.
    EXPECT_TRUE(sim::fitsArea(Area::Dm, 6656, 344)); // addressable, reads 0000
}

TEST(Memory, FlagsHoldOnlyOnOrOff) {
    sim::UnitMemory m;
    // Any nonzero value would do here; it reads back as 1, not as written.
    m.write(Area::TcFlag, 4, 0x1234);
    EXPECT_EQ(m.read(Area::TcFlag, 4), 1);
    EXPECT_TRUE(m.flag(4));
    m.setFlag(4, false);
    EXPECT_FALSE(m.flag(4));
}

TEST(Memory, AreasByName) {
    EXPECT_EQ(sim::areaByName("DM"), Area::Dm);
    EXPECT_EQ(sim::areaByName("IR"), Area::IrSr);
    EXPECT_EQ(sim::areaByName("SR"), Area::IrSr);
    EXPECT_EQ(sim::areaByName("TC"), Area::TcPresent);
    EXPECT_EQ(sim::areaByName("TCF"), Area::TcFlag);
    EXPECT_FALSE(sim::areaByName("dm"));
    EXPECT_FALSE(sim::areaByName("EM"));
}

} // namespace
