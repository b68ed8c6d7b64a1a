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
};

std::ostream &operator<<(std::ostream &os, const ArgsCase &c) {
    return os << c.name;
}

const ArgsCase kArgs[] = {
    {"units_from_addresses", {0, 1, 5}, {}, {"--pty", "--units", "0,1,5"}},
    {"pass_through_after", {3}, {"--drop", "0.2"}, {"--pty", "--units", "3", "--drop", "0.2"}},
    {"own_units_win", {0}, {"--units", "7,8"}, {"--pty", "--units", "7,8"}},
    {"own_units_with_equals", {0}, {"--units=7"}, {"--pty", "--units=7"}},
    // The simulator reads unit characters as hexadecimal; the host sends decimal digits.
    {"unit_numbers_pass_unchanged", {1, 12}, {}, {"--pty", "--units", "1,12"}},
};

class SimulatorArgsTest : public ::testing::TestWithParam<ArgsCase> {};

TEST_P(SimulatorArgsTest, Builds) {
    EXPECT_EQ(simulatorArguments(GetParam().units, GetParam().passThrough), GetParam().expected);
}

INSTANTIATE_TEST_SUITE_P(Table, SimulatorArgsTest, ::testing::ValuesIn(kArgs),
                         [](const auto &info) { return std::string(info.param.name); });

TEST(SimulatorFirstLine, NamesThePty) {
    EXPECT_EQ(ptyFromLine("PTY /dev/pts/7\n"), QLatin1String("/dev/pts/7"));
    EXPECT_EQ(ptyFromLine("PTY /dev/pts/12\r\n"), QLatin1String("/dev/pts/12"));
    EXPECT_EQ(ptyFromLine("listening on /dev/pts/7"), QString());
    EXPECT_EQ(ptyFromLine("PTY"), QString());
}

} // namespace
} // namespace host
