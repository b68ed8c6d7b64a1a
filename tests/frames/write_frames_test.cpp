// Write commands as they go on the line: word writes, "WG" flag writes and the read-modify-write
// pair that sets or clears one bit.
#include "hostlink/frames.h"
#include "support/fixture.h"

#include <gtest/gtest.h>

namespace {

// Fills the fields with distinct non-zero values, so that one lost or swapped in a frame's copy
// shows up. The station keeps its default, which the expected frames carry as unit 00; WriteFits
// sets its own.
VarInfo writeRequest(int areaType, int address, int count, const QByteArray &data) {
    VarInfo v;
    v.requestId = 5;
    v.requestSub = 2;
    v.direction = 1;
    v.configTag = 3;
    v.addressText = "100";
    v.areaType = areaType;
    v.address = address;
    v.count = count;
    v.data = data;
    v.bitWriteMark = -1; // never carried into a write frame's copy
    return v;
}

// Holds for word and flag writes alike. Their reply brings an end code but no data, so the data
// offset and length are 0, and the request kept in the frame must match the source field by field
// except for bitWriteMark.
void expectWriteFrameFields(const SendFrame &f, const VarInfo &v) {
    EXPECT_EQ(f.frameLength, f.frame.size());
    // A write reply is "@", two unit digits, two header letters, two end code digits, two checksum
    // digits, "*" and CR: 1 + 2 + 2 + 2 + 2 + 2 = 11.
    EXPECT_EQ(f.replyLength, 11);
    EXPECT_EQ(f.dataOffset, 0);
    EXPECT_EQ(f.dataLength, 0);
    EXPECT_EQ(f.request.requestId, v.requestId);
    EXPECT_EQ(f.request.requestSub, v.requestSub);
    EXPECT_EQ(f.request.direction, 1);
    EXPECT_EQ(f.request.configTag, v.configTag);
    EXPECT_EQ(f.request.addressText, v.addressText);
    EXPECT_EQ(f.request.areaType, v.areaType);
    EXPECT_EQ(f.request.address, v.address);
    EXPECT_EQ(f.request.count, v.count);
    EXPECT_EQ(f.request.data, v.data);
    // The source holds -1, so copying the whole request unchanged would fail here. Of the frames
    // tested, only the read half of a bit write carries -1.
    EXPECT_EQ(f.request.bitWriteMark, 0);
}

struct WordWriteCase {
    const char *name;
    int areaType;
    int address;
    int count;
    const char *dataHex; // low byte first, as the host hands words over
    const char *frame;
};

// The two digits before "*" are the XOR of every character from "@" on. "@00WD0100" gives 52, and
// 1234ABCD adds nothing because its characters cancel out, so the first two rows end alike. The
// host's bytes 34 12 go out as the word 1234.
const WordWriteCase kWordWriteCases[] = {
    {"DmTwoWords", 10, 100, 2, "3412cdab", "@00WD01001234ABCD52*\r"},
    {"CountZeroCarriesNoWords", 10, 100, 0, "", "@00WD010052*\r"},
    {"IrSr", 6, 5, 1, "3412", "@00WR0005123444*\r"},
    {"Hr", 7, 5, 1, "3412", "@00WH000512345E*\r"},
    {"Lr", 8, 5, 1, "3412", "@00WL000512345A*\r"},
    {"Ar", 9, 5, 1, "3412", "@00WJ000512345C*\r"},
    {"Dm", 10, 5, 1, "3412", "@00WD0005123452*\r"},
    {"TcPresentValue", 11, 5, 1, "3412", "@00WC0005123455*\r"},
    {"MissingBytesGoAsZeros", 10, 5, 2, "34", "@00WD00050034000051*\r"},
};

class WordWriteFrame : public ::testing::TestWithParam<WordWriteCase> {};

TEST_P(WordWriteFrame, BytesAndExpectedReply) {
    const WordWriteCase &c = GetParam();
    // The hex may hold fewer bytes than the count asks for: "34" with a count of 2 is half a word,
    // and the frame must still carry two full words, 0034 and 0000.
    const VarInfo v = writeRequest(c.areaType, c.address, c.count, QByteArray::fromHex(c.dataHex));
    const SendFrame f = hostlink::buildWordWriteFrame(v);
    EXPECT_EQ(f.frame, QByteArray(c.frame));
    // Thirteen characters are fixed: five up to the header, four address digits, two checksum
    // digits, "*" and CR. Each word adds four hex digits, so two words give 21 and a count of 0
    // gives 13.
    EXPECT_EQ(f.frameLength, 13 + 4 * c.count);
    expectWriteFrameFields(f, v);
}

// GoogleTest makes the row's name part of the test name, so names must be unique within a table
// and use only letters, digits and underscores.
INSTANTIATE_TEST_SUITE_P(Hostlink, WordWriteFrame, ::testing::ValuesIn(kWordWriteCases),
                         [](const auto &info) { return std::string(info.param.name); });

struct FlagWriteCase {
    const char *name;
    int areaType;
    int tc;
    char value;
    const char *frame;
};

// The command carries a four-digit number and one digit for the value, but not the area type, so 4
// and 5 give the same text. Up to the number 0003 the XOR is 53; the digit "1" turns it into 62
// and "0" into 63.
const FlagWriteCase kFlagWriteCases[] = {
    {"SetFlag3OfArea4", 4, 3, 1, "@00WG0003162*\r"},
    {"ResetFlag3OfArea4", 4, 3, 0, "@00WG0003063*\r"},
    {"Area5GivesTheSameCommand", 5, 3, 1, "@00WG0003162*\r"},
    {"ResetFlag5", 5, 5, 0, "@00WG0005065*\r"},
};

class FlagWriteFrame : public ::testing::TestWithParam<FlagWriteCase> {};

TEST_P(FlagWriteFrame, BytesAndExpectedReply) {
    const FlagWriteCase &c = GetParam();
    // The value is a byte of 0 or 1, not the character; the builder turns it into the digit on the
    // line.
    const VarInfo v = writeRequest(c.areaType, c.tc, 1, QByteArray(1, c.value));
    const SendFrame f = hostlink::buildTcStatusWriteFrame(v);
    EXPECT_EQ(f.frame, QByteArray(c.frame));
    // Five characters up to the header, four for the number, one for the value, two checksum
    // digits, "*" and CR.
    EXPECT_EQ(f.frameLength, 14);
    expectWriteFrameFields(f, v);
}

INSTANTIATE_TEST_SUITE_P(Hostlink, FlagWriteFrame, ::testing::ValuesIn(kFlagWriteCases),
                         [](const auto &info) { return std::string(info.param.name); });

TEST(BitWriteFrames, ReadHalfThenPlaceholderWriteHalf) {
    // Bit 5 of HR word 12.
    const VarInfo v = writeRequest(1, 197, 1, QByteArray(1, 1));
    // Address 197 is 12 * 16 + 5. Both halves are built at once, before the word's present value
    // is known, so the write half can hold only a placeholder.
    const hostlink::BitWriteFrames halves = hostlink::buildBitWriteFrames(v);

    const SendFrame &read = halves.readHalf;
    EXPECT_EQ(read.frame, QByteArray("@00RH0012000158*\r"));
    EXPECT_EQ(read.frameLength, 17);
    // A one-word read reply is the 11 characters of a write reply plus four hex digits. The digits
    // start after the seven characters "@00RH00", hence offset 7.
    EXPECT_EQ(read.replyLength, 15);
    EXPECT_EQ(read.dataOffset, 7);
    EXPECT_EQ(read.dataLength, 4);
    EXPECT_EQ(read.request.direction, 0) << "its reply is judged as a read";
    EXPECT_EQ(read.request.address, 12) << "the word that holds the bit";
    EXPECT_EQ(read.request.bitWriteMark, -1);
    EXPECT_EQ(read.request.requestId, 5);
    EXPECT_EQ(read.request.data, QByteArray(1, 1));

    const SendFrame &write = halves.writeHalf;
    // The word is 0000 and the checksum 5C belongs to those zeros, so filling in another word
    // means renewing the checksum too.
    EXPECT_EQ(write.frame, QByteArray("@00WH001200005C*\r"));
    EXPECT_EQ(write.frameLength, 17);
    EXPECT_EQ(write.replyLength, 11);
    EXPECT_EQ(write.dataOffset, 0);
    EXPECT_EQ(write.dataLength, 0);
    EXPECT_EQ(write.request.direction, 1);
    EXPECT_EQ(write.request.address, 197) << "the bit number stays in the write half";
    EXPECT_EQ(write.request.bitWriteMark, 0);
}

struct BitCompletionCase {
    const char *name;
    uint16_t wordRead;
    QByteArray value; // the request's data
    const char *writeHalf;
};

// QByteArray(1, 0) is one byte of value 0 and clears the bit; QByteArray() has no byte and leaves
// the word alone, as does any value other than 0 or 1 here. Bit 5 is mask 0020, so 0000 becomes
// 0020 and FFFF becomes FFDF.
const BitCompletionCase kBitCompletionCases[] = {
    {"SetBit5OfZeroWord", 0x0000, QByteArray(1, 1), "@00WH001200205E*\r"},
    {"SetBitAlreadySet", 0x0021, QByteArray(1, 1), "@00WH001200215F*\r"},
    {"ResetBitAlreadyZero", 0x0000, QByteArray(1, 0), "@00WH001200005C*\r"},
    {"ResetBit5OfFullWord", 0xFFFF, QByteArray(1, 0), "@00WH0012FFDF5E*\r"},
    {"ValueTwoSendsWordBack", 0x0021, QByteArray(1, 2), "@00WH001200215F*\r"},
    {"NoValueSendsWordBack", 0xFFFF, QByteArray(), "@00WH0012FFFF5C*\r"},
};

class BitCompletion : public ::testing::TestWithParam<BitCompletionCase> {};

TEST_P(BitCompletion, WriteHalfCarriesTheChangedWord) {
    const BitCompletionCase &c = GetParam();
    const VarInfo v = writeRequest(1, 197, 1, c.value);
    const hostlink::BitWriteFrames halves = hostlink::buildBitWriteFrames(v);
    // Pass the original request, whose address 197 still names bit 5; the read half's copy holds
    // only the word number 12.
    const uint16_t word = hostlink::applyBitWrite(c.wordRead, v);
    EXPECT_EQ(hostlink::completeBitWriteFrame(halves.writeHalf.frame, word),
              QByteArray(c.writeHalf));
}

INSTANTIATE_TEST_SUITE_P(Hostlink, BitCompletion, ::testing::ValuesIn(kBitCompletionCases),
                         [](const auto &info) { return std::string(info.param.name); });

struct WriteFitsCase {
    const char *name;
    int areaType;
    int address;
    int count;
    int station;
    QByteArray data;
    bool fits;
};

// Addresses and counts must fit four decimal digits. A bit address is limited by its word: 159999
// is bit 15 of word 9999, while 160000 would need word 10000. A flag value must be 0 or 1 since it
// is sent as it is, but a bit value of 2 fits because the word read is written back unchanged.
const WriteFitsCase kWriteFitsCases[] = {
    {"WordWrite", 10, 100, 1, 0, QByteArray(2, 0), true},
    {"WordAddressOfFiveDigits", 10, 10000, 1, 0, QByteArray(2, 0), false},
    {"NegativeWordAddress", 10, -1, 1, 0, QByteArray(2, 0), false},
    {"CountOfFiveDigits", 10, 0, 10000, 0, QByteArray(2, 0), false},
    {"NegativeCount", 10, 0, -1, 0, QByteArray(), false},
    {"FlagSet", 4, 3, 1, 0, QByteArray(1, 1), true},
    {"FlagReset", 5, 3, 1, 0, QByteArray(1, 0), true},
    {"FlagValueTwo", 4, 3, 1, 0, QByteArray(1, 2), false},
    {"FlagWithoutValue", 4, 3, 1, 0, QByteArray(), false},
    {"TcNumberOfFiveDigits", 4, 10000, 1, 0, QByteArray(1, 1), false},
    {"NegativeTcNumber", 4, -1, 1, 0, QByteArray(1, 1), false},
    {"BitOfLastWord", 1, 9999 * 16 + 15, 1, 0, QByteArray(1, 1), true},
    {"BitPastLastWord", 1, 10000 * 16, 1, 0, QByteArray(1, 1), false},
    {"NegativeBit", 1, -1, 1, 0, QByteArray(1, 1), false},
    {"BitValueTwoIsSentBack", 1, 197, 1, 0, QByteArray(1, 2), true},
    {"AreaTypeTwelve", 12, 0, 1, 0, QByteArray(2, 0), false},
    {"AreaTypeMinusOne", -1, 0, 1, 0, QByteArray(2, 0), false},
    {"NegativeUnit", 10, 0, 1, -1, QByteArray(2, 0), false},
};

class WriteFits : public ::testing::TestWithParam<WriteFitsCase> {};

TEST_P(WriteFits, OnlyWhatACommandCanCarry) {
    const WriteFitsCase &c = GetParam();
    VarInfo v = writeRequest(c.areaType, c.address, c.count, c.data);
    v.station = c.station;
    EXPECT_EQ(hostlink::writeFits(v), c.fits);
}

INSTANTIATE_TEST_SUITE_P(Hostlink, WriteFits, ::testing::ValuesIn(kWriteFitsCases),
                         [](const auto &info) { return std::string(info.param.name); });

} // namespace
