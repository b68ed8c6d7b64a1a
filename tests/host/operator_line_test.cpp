#include "operator_line.h"

#include "printers.h"

#include <gtest/gtest.h>

#include <ostream>

namespace host {
namespace {

struct LineCase {
    const char *name;
    const char *line;
    bool blank;
    bool write;
    const char *label; // of the address, when usable
    const char *bytes; // hex of a write's values
    const char *error; // part of the error; empty: usable
};

std::ostream &operator<<(std::ostream &os, const LineCase &c) {
    return os << c.name;
}

const LineCase kLines[] = {
    {"write", "DM100=1234", false, true, "DM100", "d204", ""},
    {"write_of_a_range", "3:DM10:2=1,2\n", false, true, "3:DM10:2", "01000200", ""},
    {"write_around_spaces", "  IR10.03=1  ", false, true, "IR10.03", "01", ""},
    {"read", "DM5", false, false, "DM5", "", ""},
    {"read_of_a_unit", "2:HR0:4/hex", false, false, "2:HR0:4/hex", "", ""},
    {"blank", "   ", true, false, "", "", ""},
    {"two_requests", "DM1=1 DM2=2", false, false, "", "", "one request a line"},
    {"text_with_blanks", "DM100:2/str=a, b", false, true, "DM100:2/str", "2c616220", ""},
    {"text_after_blank_address", "DM 100:2/str=a b", false, false, "", "", "one request a line"},
    {"bad_address", "XX1", false, false, "", "", "unknown area"},
    {"bad_value", "DM1=70000", false, true, "", "", "DM1"},
    {"no_value", "DM1=", false, true, "", "", "DM1"},
};

class OperatorLine : public ::testing::TestWithParam<LineCase> {};

TEST_P(OperatorLine, Parses) {
    const LineCase &c = GetParam();
    const OperatorItem item = parseOperatorLine(QString::fromLatin1(c.line), WordOrder::LoHi);
    EXPECT_EQ(item.blank, c.blank);
    if (*c.error != '\0') {
        EXPECT_TRUE(item.error.contains(QLatin1String(c.error))) << item.error.toStdString();
        return;
    }
    EXPECT_TRUE(item.error.isEmpty()) << item.error.toStdString();
    if (c.blank) {
        return;
    }
    EXPECT_EQ(item.write, c.write);
    EXPECT_EQ(item.address.label, QLatin1String(c.label));
    EXPECT_EQ(item.bytes, QByteArray::fromHex(c.bytes));
}

INSTANTIATE_TEST_SUITE_P(Table, OperatorLine, ::testing::ValuesIn(kLines),
                         [](const auto &info) { return std::string(info.param.name); });

} // namespace
} // namespace host
