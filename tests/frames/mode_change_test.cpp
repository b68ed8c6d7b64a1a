// "SC02", which switches a unit to MONITOR before its first command, and the rule by which its
// reply is taken.
#include "hostlink/frames.h"
#include "support/fixture.h"

#include <gtest/gtest.h>

namespace {

// Checks the mode change command for several unit numbers, and separately which replies count as a
// successful switch. The two tables are independent: the first goes through the frame builder, the
// second hands literal replies to the acceptance rule, which sees the reply alone and not the
// command.
struct ModeFrameCase {
    const char *name;
    int station;
    const char *frame;
};

// The unit number goes out as two hexadecimal digits, so 16 is "10" and 0x103 keeps only "03". The
// FCS is the XOR of all characters before it: changing the last unit digit from 0 to 3 turns 52
// into 51.
const ModeFrameCase kModeFrameCases[] = {
    {"Unit0", 0, "@00SC0252*\r"},
    {"Unit3", 3, "@03SC0251*\r"},
    {"Unit16IsHex10", 16, "@10SC0253*\r"},
    {"Unit10IsHex0A", 10, "@0ASC0223*\r"},
    {"UnitAbove255SendsLow8Bits", 0x103, "@03SC0251*\r"},
    {"Unit255", 0xFF, "@FFSC0252*\r"},
};

class ModeChangeFrame : public ::testing::TestWithParam<ModeFrameCase> {};

TEST_P(ModeChangeFrame, BytesAndExpectedReply) {
    const ModeFrameCase &c = GetParam();
    const SendFrame f = hostlink::buildModeChangeFrame(c.station);
    EXPECT_EQ(f.frame, QByteArray(c.frame));
    EXPECT_EQ(f.frameLength, 11);
    EXPECT_EQ(f.replyLength, 11);
    EXPECT_EQ(f.dataOffset, 0);
    EXPECT_EQ(f.dataLength, 0);
    // The frame serves no request: its request part is all zeros and empty texts.
    EXPECT_EQ(f.request.requestId, 0);
    EXPECT_EQ(f.request.direction, 0);
    // Stays 0 even for unit 16: the unit number is found only in the frame's bytes.
    EXPECT_EQ(f.request.station, 0);
    EXPECT_EQ(f.request.areaType, 0);
    EXPECT_EQ(f.request.count, 0);
    EXPECT_TRUE(f.request.addressText.isEmpty());
    EXPECT_TRUE(f.request.data.isEmpty());
}

INSTANTIATE_TEST_SUITE_P(Hostlink, ModeChangeFrame, ::testing::ValuesIn(kModeFrameCases),
                         [](const auto &info) { return std::string(info.param.name); });

struct ModeReplyCase {
    const char *name;
    QByteArray reply;
    bool accepted;
};

// Accepted are exactly eleven bytes with "@" first, "00" at bytes 5 and 6, and "*" and CR last.
// Unit, header and FCS do not count, and a right FCS does not rescue another end code.
const ModeReplyCase kModeReplyCases[] = {
    {"Normal", "@00SC0050*\r", true},
    {"WrongFcs", "@00SC0099*\r", true},
    {"OtherUnit", "@07SC0050*\r", true},
    {"OtherHeader", "@00XY0050*\r", true},
    {"NonHexFcs", "@00SC00??*\r", true},
    {"EndCode01", "@00SC0151*\r", false},
    {"EndCode10", "@00SC1051*\r", false},
    {"EndCode14", "@00SC1455*\r", false},
    {"TenBytes", "@00SC005*\r", false},
    {"TwelveBytes", "@00SC00500*\r", false},
    {"NoStartCharacter", "#00SC0050*\r", false},
    {"NoTerminator", "@00SC0050#\r", false},
    {"NoCarriageReturn", "@00SC0050*\n", false},
    {"Nothing", "", false},
};

class ModeChangeReply : public ::testing::TestWithParam<ModeReplyCase> {};

TEST_P(ModeChangeReply, ElevenBytesWithEndCode00) {
    const ModeReplyCase &c = GetParam();
    EXPECT_EQ(hostlink::acceptModeChangeReply(c.reply), c.accepted);
}

INSTANTIATE_TEST_SUITE_P(Hostlink, ModeChangeReply, ::testing::ValuesIn(kModeReplyCases),
                         [](const auto &info) { return std::string(info.param.name); });

} // namespace
