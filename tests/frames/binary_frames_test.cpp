// Binary request frames: the request's fields at fixed positions, big-endian, closed by the sum
// of the bytes before it; and the Host Link reply each expects.
#include "binlink/frames.h"
#include "support/fixture.h"

#include <gtest/gtest.h>

namespace {

// Checks the bytes of binary read and write requests, the reply layout they announce and the
// request copy each frame carries. A table row becomes a VarInfo, goes through the builder its
// write flag selects, and is compared field by field. A separate test sends a write longer than
// 255 bytes, where the one-byte length can no longer hold the size.
struct BinaryCase {
    const char *name;
    bool write;
    int requestId;
    int direction;
    int configTag;
    int station;
    int areaType;
    int address;
    int count;
    int bitWriteMark;
    int hostWord;
    const char *dataHex;
    const char *frameHex;
    int replyLength;
    int dataOffset;
    int dataLength;
};

// Bytes 0 to 6 are length, request id, direction, tag, station, a zero and area type; then four
// bytes of address, two of count, four of bit mark, four of host word, the data and the sum. The
// first row has 22 bytes, so it opens with 0x16. A read reply takes 11 characters plus 4 per word
// or 8 per flag group: four words or two groups both give 27.
const BinaryCase kBinaryCases[] = {
    {"ReadFourDmWords", false, 7, 0, 0, 1, 10, 100, 4, 0, 0, "",
     "1607000001000a000000640004000000000000000090", 27, 7, 16},
    {"WriteTwoDmWords", true, 7, 1, 0, 1, 10, 100, 2, 0, 0, "34127856",
     "1a07010001000a000000640002000000000000000034127856a7", 11, 0, 0},
    {"ReadTwoFlagGroups", false, 0, 0, 0, 0, 4, 8, 2, 0, 0, "",
     "16000000000004000000080002000000000000000024", 27, 7, 16},
    {"WriteWithoutData", true, 3, 1, 0, 2, 10, 50, 0, 0, 0, "",
     "1603010002000a000000320000000000000000000058", 11, 0, 0},
    // Fields narrower than their source keep the low-order bytes.
    {"ReadFieldsKeepLowBytes", false, 0x1234, 1, 0x1FF, 0x102, 11, 0x01020304, 0x10005, -1,
     0x0A0B0C0D, "", "163401ff02000b010203040005ffffffff0a0b0c0d90", 4 * 0x10005 + 11, 7,
     4 * 0x10005},
    {"WriteFieldsKeepLowBytes", true, 0x1234, 1, 0x1FF, 0x102, 11, 0x01020304, 0x10005, -1,
     0x0A0B0C0D, "ff80", "183401ff02000b010203040005ffffffff0a0b0c0dff8011", 11, 0, 0},
};

// The sub-id and address text are fixed and appear nowhere in the expected bytes; they are there
// to show that the frame's request copy keeps them.
VarInfo requestOf(const BinaryCase &c) {
    VarInfo v;
    v.requestId = c.requestId;
    v.requestSub = 8;
    v.direction = c.direction;
    v.binaryMode = 1;
    v.configTag = c.configTag;
    v.addressText = "D100";
    v.areaType = c.areaType;
    v.address = c.address;
    v.station = c.station;
    v.count = c.count;
    v.bitWriteMark = c.bitWriteMark;
    v.hostWord = c.hostWord;
    v.data = QByteArray::fromHex(c.dataHex);
    return v;
}

class BinaryFrame : public ::testing::TestWithParam<BinaryCase> {};

TEST_P(BinaryFrame, BytesAndExpectedReply) {
    const BinaryCase &c = GetParam();
    const VarInfo v = requestOf(c);
    const SendFrame f =
        c.write ? binlink::buildBinaryWriteFrame(v) : binlink::buildBinaryReadFrame(v);
    const QByteArray expected = QByteArray::fromHex(c.frameHex);
    EXPECT_EQ(f.frame, expected);
    // This is the true size, not the length byte, which keeps only the low eight bits.
    EXPECT_EQ(f.frameLength, expected.size());
    EXPECT_EQ(f.replyLength, c.replyLength);
    EXPECT_EQ(f.dataOffset, c.dataOffset);
    EXPECT_EQ(f.dataLength, c.dataLength);
    // The frame's request is the request itself; the reply is judged by it.
    EXPECT_EQ(f.request.requestId, c.requestId);
    EXPECT_EQ(f.request.requestSub, 8);
    EXPECT_EQ(f.request.direction, c.direction);
    EXPECT_EQ(f.request.addressText, QString("D100"));
    EXPECT_EQ(f.request.areaType, c.areaType);
    EXPECT_EQ(f.request.address, c.address);
    EXPECT_EQ(f.request.station, c.station);
    // The copy keeps the full count: 0x10005 stays whole although the frame carries 0005, and the
    // reply length follows the full value.
    EXPECT_EQ(f.request.count, c.count);
    EXPECT_EQ(f.request.bitWriteMark, c.bitWriteMark);
    EXPECT_EQ(f.request.hostWord, c.hostWord);
    EXPECT_EQ(f.request.data, v.data);
}

INSTANTIATE_TEST_SUITE_P(Binlink, BinaryFrame, ::testing::ValuesIn(kBinaryCases),
                         [](const auto &info) { return std::string(info.param.name); });

TEST(BinaryFrames, LengthByteOfALongWriteWrapsAndTheSumCoversEveryByte) {
    VarInfo v;
    v.requestId = 1;
    v.direction = 1;
    v.areaType = 10;
    v.count = 150;
    v.data = QByteArray(300, '\x01');
    const SendFrame f = binlink::buildBinaryWriteFrame(v);
    // A shorter frame must end the test here, because byte 321 is indexed below.
    ASSERT_EQ(f.frame.size(), 322);
    EXPECT_EQ(f.frameLength, 322);
    EXPECT_EQ(f.frame.left(21), QByteArray::fromHex("4201010000000a0000000000960000000000000000"))
        << "322 bytes: the length byte holds 322 mod 256";
    EXPECT_EQ(f.frame.mid(21, 300), v.data);
    // The header bytes add up to 228 and the data to 300; 528 mod 256 is 0x10.
    EXPECT_EQ(static_cast<uint8_t>(f.frame[321]), 0x10);
    EXPECT_EQ(f.replyLength, 11);
}

} // namespace
