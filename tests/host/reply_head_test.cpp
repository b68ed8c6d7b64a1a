// The unit and header a reply must carry to answer a command, Host Link or binary.
#include "reply_head.h"

#include "printers.h"

#include <gtest/gtest.h>

#include <string>

namespace host {
namespace {

struct HeadCase {
    const char *name;
    QByteArray command;
    QByteArray head;
};

std::ostream &operator<<(std::ostream &os, const HeadCase &c) {
    return os << c.name;
}

const HeadCase kHeads[] = {
    {"host_link_read", "@00RD0000000157*\r", "00RD"},
    {"host_link_mode_change", "@13SC0252*\r", "13SC"},
    // Binary frames, worked out by hand: length, id, direction, tag, station, area, address...
    {"binary_dm_read", QByteArray::fromHex("1607000001000A000000640004000000000000000090"), "01RD"},
    {"binary_dm_write", QByteArray::fromHex("1A07010001000A000000640002000000000000000034127856A7"),
     "01WD"},
    {"binary_flag_read_unit_13",
     QByteArray::fromHex("16000000130004000000080001000000000000000036"), "13RG"},
    {"binary_bit_write_hr", QByteArray::fromHex("170001000000010000005F000100000000000000000079"),
     "00WH"},
    {"binary_tc_present_value_read",
     QByteArray::fromHex("1600000000000B000000050001000000000000000027"), "00RC"},
    // A 21-word write is 64 bytes: its length byte is "@", its third byte the direction 1.
    {"binary_write_starting_with_at",
     QByteArray::fromHex("4005010000000A0000012C00150000000000000000000102030405060708090A0B0C0D0E0"
                         "F101112131415161718191A1B1C1D1E1F20212223242526272829EF"),
     "00WD"},
    {"binary_area_code_out_of_range",
     QByteArray::fromHex("1600000000000C000000050001000000000000000028"), ""},
    {"too_short_for_either", QByteArray::fromHex("16000000"), ""},
};

class ReplyHead : public ::testing::TestWithParam<HeadCase> {};

TEST_P(ReplyHead, NamesTheUnitAndHeaderOfTheReply) {
    EXPECT_EQ(expectedReplyHead(GetParam().command), GetParam().head);
}

INSTANTIATE_TEST_SUITE_P(Table, ReplyHead, ::testing::ValuesIn(kHeads),
                         [](const auto &info) { return std::string(info.param.name); });

} // namespace
} // namespace host
