// Dump ranges and the lines a test reads back from the simulator.

#include "dump.h"
#include "sim_test_support.h"

#include <gtest/gtest.h>

namespace {

// ranges is compared only when the text is accepted. A refused row's 0 goes unread; the check
// there is that error holds some text.
struct RangeCase {
    const char *name;
    const char *text;
    bool valid;
    int ranges;
};

class DumpRangeText : public testing::TestWithParam<RangeCase> {};

TEST_P(DumpRangeText, IsReadOrRefused) {
    const RangeCase &c = GetParam();
    QString error;
    const std::optional<QList<sim::DumpRange>> ranges =
        sim::parseDumpRanges(QString::fromLatin1(c.text), &error);
    EXPECT_EQ(ranges.has_value(), c.valid) << error.toStdString();
    if (ranges) {
        EXPECT_EQ(ranges->size(), c.ranges);
    } else {
        EXPECT_FALSE(error.isEmpty());
    }
}

// DM:0:10000 takes words 0 to 9999, so DM:10000:1 starts one past the end, and IR:511:2 would need
// words 511 and 512. The comma closing EmptyPart leaves a second part with nothing in it, and that
// refuses the whole text.
const RangeCase kRanges[] = {
    {"OneRange", "DM:100:20", true, 1},
    {"SeveralRanges", "DM:0:1,IR:0:2,LR:63:1,HR:99:1,AR:27:1,TC:511:1,TCF:0:512", true, 7},
    {"SrIsIr", "SR:0:1", true, 1},
    {"LowercaseArea", "dm:0:1", true, 1},
    {"WholeDm", "DM:0:10000", true, 1},
    {"PastIr", "IR:511:2", false, 0},
    {"PastDm", "DM:10000:1", false, 0},
    {"CountZero", "DM:0:0", false, 0},
    {"NegativeStart", "DM:-1:1", false, 0},
    {"NotNumbers", "DM:a:b", false, 0},
    {"UnknownArea", "EM:0:1", false, 0},
    {"TwoFields", "DM:0", false, 0},
    {"FourFields", "DM:0:1:2", false, 0},
    {"EmptyPart", "DM:0:1,", false, 0},
};

INSTANTIATE_TEST_SUITE_P(Dump, DumpRangeText, testing::ValuesIn(kRanges),
                         [](const testing::TestParamInfo<RangeCase> &info) {
                             return std::string(info.param.name);
                         });

TEST(DumpLines, UnitByUnitInTheGivenOrder) {
    // The units are given as 5 then 0, so the expected lines show that the output follows this
    // order and not the unit numbers. Within a unit the ranges keep their own order, and a flag is
    // printed as a four-digit word, 0001 when on.
    sim::Line line = simtest::makeLine({5, 0}, sim::Mode::Monitor);
    line.unit(0)->memory.write(sim::Area::Dm, 100, 0x1A2B);
    line.unit(5)->memory.write(sim::Area::TcPresent, 3, 0x0123);
    line.unit(5)->memory.setFlag(3, true);
    const QList<sim::DumpRange> ranges = {
        {sim::Area::Dm, 100, 2}, {sim::Area::TcPresent, 3, 1}, {sim::Area::TcFlag, 3, 1}};
    EXPECT_EQ(sim::dumpLines(line, ranges),
              QStringList({"5:DM100=0000", "5:DM101=0000", "5:TC3=0123", "5:TCF3=0001",
                           "0:DM100=1A2B", "0:DM101=0000", "0:TC3=0000", "0:TCF3=0000"}));
}

TEST(DumpLines, DmGapShowsZero) {
    sim::Line line = simtest::makeLine({0}, sim::Mode::Monitor);
    // DM 6656 lies in a gap that reads as zero, so the FFFF written here must not turn up in the
    // dump.
    line.unit(0)->memory.write(sim::Area::Dm, 6656, 0xFFFF);
    EXPECT_EQ(sim::dumpLines(line, {{sim::Area::Dm, 6656, 1}}), QStringList({"0:DM6656=0000"}));
}

} // namespace
