/*
 * Pins down the simulator's command line and the reading of its first output line. Each table row
 * feeds simulatorArguments() and compares the whole list, so order counts: generated options come
 * first, then the caller's pass-through. An option the caller supplies itself, as "--units 7,8" or
 * "--units=7", replaces the generated one.
 */
#include "simulator.h"

#include "printers.h"

#include <gtest/gtest.h>

namespace host {
namespace {

struct ArgsCase {
    const char *name;
    QList<int> units;
    QStringList passThrough;
    QStringList expected;
    // Rows may leave this out: without --pace in the pass-through no line option is expected,
    // whatever the line holds.
    SimulatedLine line = {};
};

std::ostream &operator<<(std::ostream &os, const ArgsCase &c) {
    return os << c.name;
}

// Replacement works option by option: "--baud=4800" and "--parity odd" drop only those two, so the
// 19200 7E2 row still expects "--data-bits 7" and "--stop-bits 2".
const ArgsCase kArgs[] = {
    {"units_from_addresses", {0, 1, 5}, {}, {"--pty", "--units", "0,1,5"}},
    {"pass_through_after", {3}, {"--drop", "0.2"}, {"--pty", "--units", "3", "--drop", "0.2"}},
    {"own_units_win", {0}, {"--units", "7,8"}, {"--pty", "--units", "7,8"}},
    {"own_units_with_equals", {0}, {"--units=7"}, {"--pty", "--units=7"}},
    // The simulator reads unit characters as hexadecimal; the host sends decimal digits.
    {"unit_numbers_pass_unchanged", {1, 12}, {}, {"--pty", "--units", "1,12"}},
    // A paced simulator carries the host's speed and framing; an unpaced one needs none.
    {"unpaced_gets_no_line", {0}, {}, {"--pty", "--units", "0"}, {19200, 7, Parity::Even, 2}},
    {"paced_gets_the_line",
     {0},
     {"--pace"},
     {"--pty", "--units", "0", "--baud", "19200", "--data-bits", "7", "--parity", "even",
      "--stop-bits", "2", "--pace"},
     {19200, 7, Parity::Even, 2}},
    {"paced_8n1",
     {0},
     {"--pace"},
     {"--pty", "--units", "0", "--baud", "9600", "--data-bits", "8", "--parity", "none",
      "--stop-bits", "1", "--pace"},
     {9600, 8, Parity::None, 1}},
    {"paced_own_speed_wins",
     {0},
     {"--pace", "--baud=4800", "--parity", "odd"},
     {"--pty", "--units", "0", "--data-bits", "7", "--stop-bits", "2", "--pace", "--baud=4800",
      "--parity", "odd"},
     {19200, 7, Parity::Even, 2}},
    {"paced_six_data_bits_not_passed",
     {0},
     {"--pace"},
     {"--pty", "--units", "0", "--baud", "9600", "--parity", "even", "--stop-bits", "1", "--pace"},
     {9600, 6, Parity::Mark, 1}},
};

class SimulatorArgsTest : public ::testing::TestWithParam<ArgsCase> {};

TEST_P(SimulatorArgsTest, Builds) {
    EXPECT_EQ(simulatorArguments(GetParam().units, GetParam().passThrough, GetParam().line),
              GetParam().expected);
}

// gtest builds test names from these, so they must be unique and hold only letters, digits and
// underscores.
INSTANTIATE_TEST_SUITE_P(Table, SimulatorArgsTest, ::testing::ValuesIn(kArgs),
                         [](const auto &info) { return std::string(info.param.name); });

TEST(SimulatorFirstLine, NamesThePty) {
    EXPECT_EQ(ptyFromLine("PTY /dev/pts/7\n"), QLatin1String("/dev/pts/7"));
    EXPECT_EQ(ptyFromLine("PTY /dev/pts/12\r\n"), QLatin1String("/dev/pts/12"));
    // Without "PTY" and a path the result compares equal to an empty string.
    EXPECT_EQ(ptyFromLine("listening on /dev/pts/7"), QString());
    EXPECT_EQ(ptyFromLine("PTY"), QString());
}

} // namespace
} // namespace host
