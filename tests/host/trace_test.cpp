/*
 * Checks the text that a trace shows for line traffic and the fields read back from a frame. Bytes
 * are made printable first, and the stamped frame line carries that same form after its time and
 * direction. Header and unit are read separately from the raw frame, so one can be missing while
 * the other is found.
 */
#include "trace.h"

#include "printers.h"

#include <gtest/gtest.h>

namespace host {
namespace {

struct PrintableCase {
    const char *name;
    // Built with fromHex() where a row holds a NUL, since a QByteArray made from a plain literal
    // would stop there.
    QByteArray bytes;
    const char *shown;
};

std::ostream &operator<<(std::ostream &os, const PrintableCase &c) {
    return os << c.name;
}

// Escaping "<" as <3C> keeps the output unambiguous: the four characters "<CR>" in the data cannot
// pass for a real carriage return.
const PrintableCase kPrintable[] = {
    {"command_frame", QByteArray("@00RD0000000157*\r"), "@00RD0000000157*<CR>"},
    {"line_feed", QByteArray("ab\n"), "ab<LF>"},
    {"nul_and_high_bytes", QByteArray::fromHex("00ff7f1b"), "<00><FF><7F><1B>"},
    {"less_than_is_escaped", QByteArray("a<CR>"), "a<3C>CR>"},
    {"space_and_tilde", QByteArray(" ~"), " ~"},
    {"binary_frame", QByteArray::fromHex("160700000100"), "<16><07><00><00><01><00>"},
    {"empty", QByteArray(), ""},
};

class PrintableTest : public ::testing::TestWithParam<PrintableCase> {};

TEST_P(PrintableTest, Shows) {
    EXPECT_EQ(printableBytes(GetParam().bytes), QLatin1String(GetParam().shown));
}

INSTANTIATE_TEST_SUITE_P(Table, PrintableTest, ::testing::ValuesIn(kPrintable),
                         [](const auto &info) { return std::string(info.param.name); });

TEST(TraceLine, StampsDirectionAndBytes) {
    // Milliseconds are shown as seconds, padded to six characters: 12345 gives "12.345" and 7
    // gives " 0.007", so the columns stay aligned.
    EXPECT_EQ(traceFrameLine(12345, true, QByteArray("@00SC0250*\r")),
              QLatin1String("+ 12.345 -> @00SC0250*<CR>"));
    EXPECT_EQ(traceFrameLine(7, false, QByteArray()), QLatin1String("+  0.007 <- "));
}

TEST(TraceLine, NamesTheResult) {
    EXPECT_EQ(traceResultLine(1500, 15, 1), QLatin1String("+  1.500    DataCom(15) -> 1 ok"));
    EXPECT_EQ(traceResultLine(1500, 0, 44),
              QLatin1String("+  1.500    DataCom(0) -> 44 gave up: no reply (tag 3)"));
}

struct FrameCase {
    const char *name;
    QByteArray frame;
    const char *header;
    // -1 means no decimal unit could be read: "0A" gives -1 although the header RD is still found,
    // even with "xx" in place of check digits.
    int unit;
};

std::ostream &operator<<(std::ostream &os, const FrameCase &c) {
    return os << c.name;
}

const FrameCase kFrames[] = {
    {"mode_change", QByteArray("@05SC0252*\r"), "SC", 5},
    {"read_unit_12", QByteArray("@12RD0000000154*\r"), "RD", 12},
    {"unit_31", QByteArray("@31WD0000000052*\r"), "WD", 31},
    {"hex_unit_character", QByteArray("@0ARD00000001xx*\r"), "RD", -1},
    {"binary_frame", QByteArray::fromHex("1607000001000a"), "", -1},
    {"too_short", QByteArray("@0"), "", -1},
};

class FrameFieldsTest : public ::testing::TestWithParam<FrameCase> {};

TEST_P(FrameFieldsTest, ReadsHeaderAndUnit) {
    const FrameCase &c = GetParam();
    // An empty header stands for a frame without one, such as binary bytes or a frame cut to "@0".
    EXPECT_EQ(hostLinkHeader(c.frame), QByteArray(c.header));
    EXPECT_EQ(hostLinkUnit(c.frame), c.unit);
}

INSTANTIATE_TEST_SUITE_P(Table, FrameFieldsTest, ::testing::ValuesIn(kFrames),
                         [](const auto &info) { return std::string(info.param.name); });

} // namespace
} // namespace host
