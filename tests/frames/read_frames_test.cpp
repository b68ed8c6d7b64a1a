// Read commands as they go on the line: every byte of the frame, and the reply it expects.
#include "hostlink/frames.h"
#include "support/fixture.h"

#include <gtest/gtest.h>

namespace {

// Checks Host Link read commands from two sides: the exact frame, reply layout and request copy
// that the builder produces, and the limits within which a request can be put into such a command
// at all. The first table runs through buildReadFrame; the second asks only readFits and builds
// nothing.
struct ReadCase {
    const char *name;
    int areaType;
    int address;
    int count;
    int station;
    const char *frame;
    // Eleven characters of framing and end code plus the data: three words give 11 + 12 = 23, two
    // flag groups 11 + 16 = 27.
    int replyLength;
    int dataLength;
};

// Views of one PLC area (0 and 6, 4 and 5) are listed with the same literal on purpose.
const ReadCase kReadCases[] = {
    {"DmOneWordUnit0", 10, 0, 1, 0, "@00RD0000000157*\r", 15, 4},
    {"DmTwoWordsUnit1", 10, 100, 2, 1, "@01RD0100000254*\r", 19, 8},
    {"StatusReadArea4", 4, 8, 1, 0, "@00RG0008000855*\r", 19, 8},
    {"StatusReadArea5", 5, 8, 1, 0, "@00RG0008000855*\r", 19, 8},
    {"StatusReadCountsFlags", 5, 16, 2, 0, "@00RG0016001655*\r", 27, 16},
    {"IrSrBitView", 0, 12, 3, 0, "@00RR0012000340*\r", 23, 12},
    {"IrSrWordView", 6, 12, 3, 0, "@00RR0012000340*\r", 23, 12},
    {"HrBitView", 1, 12, 3, 0, "@00RH001200035A*\r", 23, 12},
    {"HrWordView", 7, 12, 3, 0, "@00RH001200035A*\r", 23, 12},
    {"LrBitView", 2, 12, 3, 0, "@00RL001200035E*\r", 23, 12},
    {"LrWordView", 8, 12, 3, 0, "@00RL001200035E*\r", 23, 12},
    {"ArBitView", 3, 12, 3, 0, "@00RJ0012000358*\r", 23, 12},
    {"ArWordView", 9, 12, 3, 0, "@00RJ0012000358*\r", 23, 12},
    {"DmWords", 10, 12, 3, 0, "@00RD0012000356*\r", 23, 12},
    {"TcPresentValues", 11, 12, 3, 0, "@00RC0012000351*\r", 23, 12},
    {"CountZero", 10, 0, 0, 0, "@00RD0000000056*\r", 11, 0},
    {"Unit16IsHex10", 10, 0, 1, 16, "@10RD0000000156*\r", 15, 4},
    {"Unit10IsHex0A", 10, 0, 1, 10, "@0ARD0000000126*\r", 15, 4},
    {"UnitAbove255SendsLow8Bits", 10, 0, 1, 0x1FF, "@FFRD0000000157*\r", 15, 4},
};

class ReadFrame : public ::testing::TestWithParam<ReadCase> {};

// Unit numbers are written in hexadecimal but address and count in decimal, so unit 10 is "0A"
// while address 100 is "0100". For areas 4 and 5 the count is sent in flags, eight per group: a
// count of 2 goes out as "0016", the address unchanged.
TEST_P(ReadFrame, BytesAndExpectedReply) {
    const ReadCase &c = GetParam();
    VarInfo v;
    // The identifying fields get different values, so that two of them swapped in the copy would
    // show.
    v.requestId = 9;
    v.requestSub = 4;
    v.configTag = 6;
    v.auxText = "aux";
    v.addressText = "D12";
    v.areaType = c.areaType;
    v.address = c.address;
    v.station = c.station;
    v.count = c.count;
    v.bitWriteMark = -1; // the frame's copy is always marked 0
    v.hostWord = 77;

    const SendFrame f = hostlink::buildReadFrame(v);
    EXPECT_EQ(f.frame, QByteArray(c.frame));
    // One start character, two each for unit and header, four each for address and count, two for
    // the FCS, then "*" and CR.
    EXPECT_EQ(f.frameLength, 17);
    EXPECT_EQ(f.replyLength, c.replyLength);
    // The data follows "@", unit, header and end code, 1 + 2 + 2 + 2 characters; a count of zero
    // does not move it.
    EXPECT_EQ(f.dataOffset, 7);
    EXPECT_EQ(f.dataLength, c.dataLength);

    const VarInfo &r = f.request;
    EXPECT_EQ(r.requestId, 9);
    EXPECT_EQ(r.requestSub, 4);
    // Direction 0 is what the reply check needs to take the answer as read data.
    EXPECT_EQ(r.direction, 0);
    EXPECT_EQ(r.configTag, 6);
    EXPECT_EQ(r.auxText, QString("aux"));
    EXPECT_EQ(r.addressText, QString("D12"));
    EXPECT_EQ(r.areaType, c.areaType);
    EXPECT_EQ(r.address, c.address);
    // The copy keeps the caller's unit number, 0x1FF, though the frame sends "FF".
    EXPECT_EQ(r.station, c.station);
    EXPECT_EQ(r.count, c.count);
    EXPECT_EQ(r.bitWriteMark, 0);
    EXPECT_EQ(r.hostWord, 77);
}

INSTANTIATE_TEST_SUITE_P(Hostlink, ReadFrame, ::testing::ValuesIn(kReadCases),
                         [](const auto &info) { return std::string(info.param.name); });

// Which read requests a Host Link command can carry at all; the others are retired unsent.
struct FitsCase {
    const char *name;
    int areaType;
    int address;
    int count;
    int station;
    bool fits;
};

// Each field is judged alone: address 9999 with count 9999 passes, whatever the sum. For flag
// areas the limit falls on eight times the count, since that is the number sent. A unit above 255
// fits because the builder cuts it to eight bits, but a negative one does not.
const FitsCase kFitsCases[] = {
    {"OrdinaryRead", 10, 100, 2, 0, true},
    {"LargestFields", 10, 9999, 9999, 0, true},
    {"UnitAbove255", 10, 0, 1, 0x1FF, true},
    {"AreaTypeTwelve", 12, 0, 1, 0, false},
    {"AreaTypeMinusOne", -1, 0, 1, 0, false},
    {"NegativeUnit", 10, 0, 1, -1, false},
    {"NegativeAddress", 10, -1, 1, 0, false},
    {"AddressOfFiveDigits", 10, 10000, 1, 0, false},
    {"NegativeCount", 10, 0, -1, 0, false},
    {"CountOfFiveDigits", 10, 0, 10000, 0, false},
    {"LargestFlagCount", 4, 0, 1249, 0, true},       // 9992 flags
    {"FlagCountOfFiveDigits", 5, 0, 1250, 0, false}, // 10000 flags
};

class ReadFits : public ::testing::TestWithParam<FitsCase> {};

TEST_P(ReadFits, OnlyFourDigitFieldsOfAKnownArea) {
    const FitsCase &c = GetParam();
    VarInfo v;
    v.areaType = c.areaType;
    v.address = c.address;
    v.count = c.count;
    v.station = c.station;
    EXPECT_EQ(hostlink::readFits(v), c.fits);
}

INSTANTIATE_TEST_SUITE_P(Hostlink, ReadFits, ::testing::ValuesIn(kFitsCases),
                         [](const auto &info) { return std::string(info.param.name); });

} // namespace
