// Binary request frames on the line: each area read and written through the gateway, the frames
// that get no answer, and binary frames and Host Link text on one stream. The frames and the
// replies are worked out by hand from the frame layout, the byte sum and the FCS.

#include "binary_gateway.h"
#include "sim_test_support.h"

#include <gtest/gtest.h>

#include <random>
#include <string>

namespace {

using sim::Area;
using sim::Mode;
using simtest::exchange;

QByteArray bin(const char *hex) {
    return QByteArray::fromHex(hex);
}

// Units 0 and 13 in RUN mode, as a line starts, with a few words set in unit 0.
sim::Line presetLine() {
    sim::Line line = simtest::makeLine({0, 13}, Mode::Run);
    sim::UnitMemory &m = line.unit(0)->memory;
    m.write(Area::IrSr, 10, 0x0008);
    m.write(Area::Hr, 5, 0x8001);
    m.write(Area::Lr, 2, 0x00F0);
    m.write(Area::Ar, 3, 0x1000);
    m.write(Area::Dm, 100, 0x1234);
    m.write(Area::Dm, 101, 0xABCD);
    m.write(Area::TcPresent, 5, 0x0123);
    m.setFlag(8, true);
    m.setFlag(10, true);
    line.unit(13)->memory.write(Area::Dm, 100, 0x1313);
    return line;
}

// One frame to the preset line, the reply expected, and one word of unit 0 to look at after it
// (index -1: nothing to look at).
struct GatewayCase {
    const char *name;
    const char *frameHex;
    const char *reply;
    Area area;
    int index;
    quint16 value;
};

class Gateway : public testing::TestWithParam<GatewayCase> {};

TEST_P(Gateway, AnswersInTheHostLinkReplyForm) {
    const GatewayCase &c = GetParam();
    sim::Line line = presetLine();
    EXPECT_EQ(exchange(line, bin(c.frameHex)), QByteArray(c.reply));
    if (c.index >= 0) {
        EXPECT_EQ(line.unit(0)->memory.read(c.area, c.index), c.value);
    }
}

const GatewayCase kGatewayCases[] = {
    // Reads: bit areas are read by the word, flags by groups of eight.
    {"ir_bits_read_as_words", "160000000000000000000A0001000000000000000021", "@00RR00000848*\r",
     Area::IrSr, -1, 0},
    {"hr_bits", "1600000000000100000005000100000000000000001D", "@00RH00800153*\r", Area::Hr, -1,
     0},
    {"lr_bits", "1600000000000200000002000100000000000000001B", "@00RL0000F028*\r", Area::Lr, -1,
     0},
    {"ar_bits", "1600000000000300000003000100000000000000001D", "@00RJ00100059*\r", Area::Ar, -1,
     0},
    {"flags_one_group", "16000000000004000000080001000000000000000023", "@00RG001010000055*\r",
     Area::TcFlag, -1, 0},
    {"flags_second_image_two_groups", "16000000000005000000080002000000000000000025",
     "@00RG00101000000000000055*\r", Area::TcFlag, -1, 0},
    {"ir_words", "160000000000060000000A0002000000000000000028", "@00RR000008000048*\r", Area::IrSr,
     -1, 0},
    {"hr_words", "16000000000007000000050001000000000000000023", "@00RH00800153*\r", Area::Hr, -1,
     0},
    {"lr_words", "16000000000008000000020001000000000000000021", "@00RL0000F028*\r", Area::Lr, -1,
     0},
    {"ar_words", "16000000000009000000030001000000000000000023", "@00RJ00100059*\r", Area::Ar, -1,
     0},
    {"dm_words", "16E8000000000A00000064000200000000000000006E", "@00RD001234ABCD56*\r", Area::Dm,
     -1, 0},
    {"tc_present_values", "1600000000000B000000050001000000000000000027", "@00RC00012351*\r",
     Area::TcPresent, -1, 0},
    {"other_unit_by_its_bcd_station", "1600000013000A000000640001000000000000000098",
     "@13RD00131354*\r", Area::Dm, -1, 0},
    // Reads the unit refuses: the short end-code reply.
    {"read_past_the_area", "16000000000007000000630002000000000000000082", "@00RH155E*\r", Area::Hr,
     -1, 0},
    {"read_of_nothing", "1600000000000A000000640000000000000000000084", "@00RD1552*\r", Area::Dm,
     -1, 0},
    {"address_beyond_four_digits", "1600000000000A000027100001000000000000000058", "@00RD1552*\r",
     Area::Dm, -1, 0},
    // No answer at all.
    {"wrong_checksum", "1600000000000A000000640001000000000000000084", "", Area::Dm, -1, 0},
    {"cut_short", "1600000000000A0000006400010000000000000000", "", Area::Dm, -1, 0},
    {"unit_not_on_the_line", "1600000007000A00000064000100000000000000008C", "", Area::Dm, -1, 0},
    {"station_not_decimal", "160000000A000A00000064000100000000000000008F", "", Area::Dm, -1, 0},
    {"data_shorter_than_the_count", "1800010000000A000000640002000000000000000001008A", "",
     Area::Dm, 100, 0x1234},
    // Writes, to a unit in RUN mode: the gateway switches it to MONITOR first.
    {"dm_words_write", "1AD0010000000A000000C8000200000000000000003412CDAB7D", "@00WD0053*\r",
     Area::Dm, 201, 0xABCD},
    {"ir_words_write", "180001000000060000001400010000000000000000FF0033", "@00WR0045*\r",
     Area::IrSr, 20, 0x00FF},
    {"hr_words_write", "18000100000007000000060001000000000000000002012A", "@00WH005F*\r", Area::Hr,
     6, 0x0102},
    {"lr_words_write", "180001000000080000000700010000000000000000040330", "@00WL005B*\r", Area::Lr,
     7, 0x0304},
    {"ar_words_write", "180001000000090000000800010000000000000000060536", "@00WJ005D*\r", Area::Ar,
     8, 0x0506},
    {"tc_present_value_write", "1800010000000B000000060001000000000000000023014F", "@00WC0054*\r",
     Area::TcPresent, 6, 0x0123},
    {"ir_bit_set", "17000100000000000000A50001000000000000000001BF", "@00WR0045*\r", Area::IrSr, 10,
     0x0028},
    {"hr_bit_clear", "170001000000010000005F000100000000000000000079", "@00WH005F*\r", Area::Hr, 5,
     0x0001},
    {"lr_bit_set", "170001000000020000002000010000000000000000013C", "@00WL005B*\r", Area::Lr, 2,
     0x00F1},
    {"ar_bit_clear", "170001000000030000003C000100000000000000000058", "@00WJ005D*\r", Area::Ar, 3,
     0x0000},
    {"flag_set", "1700010000000400000009000100000000000000000127", "@00WG0050*\r", Area::TcFlag, 9,
     1},
    {"flag_clear_second_image", "1700010000000500000008000100000000000000000026", "@00WG0050*\r",
     Area::TcFlag, 8, 0},
    // Writes refused: nothing changes.
    {"present_value_not_bcd", "1800010000000B0000000500010000000000000000AB00D5", "@00WC1550*\r",
     Area::TcPresent, 5, 0x0123},
    {"bit_value_two", "17000100000000000000A30001000000000000000002BE", "@00WR1541*\r", Area::IrSr,
     10, 0x0008},
    {"write_without_data", "1600010000000A000000640001000000000000000086", "@00WD1456*\r", Area::Dm,
     100, 0x1234},
    {"write_past_the_area", "1A00010000000A0000270F000200000000000000000100020060", "@00WD1557*\r",
     Area::Dm, 9999, 0},
};

INSTANTIATE_TEST_SUITE_P(Binary, Gateway, testing::ValuesIn(kGatewayCases),
                         [](const testing::TestParamInfo<GatewayCase> &info) {
                             return std::string(info.param.name);
                         });

// The 22 bytes of a one-word DM 100 read from unit 0, and the 24 of a write of 0x00FF to IR 20.
const QByteArray kRead = bin("1600000000000A000000640001000000000000000085");
const QByteArray kReadReply = "@00RD00123452*\r";
const QByteArray kWrite = bin("180001000000060000001400010000000000000000FF0033");

TEST(GatewayModes, WriteSwitchesARunUnitToMonitor) {
    sim::Line line = presetLine();
    EXPECT_EQ(exchange(line, kWrite), QByteArray("@00WR0045*\r"));
    EXPECT_EQ(line.unit(0)->mode, Mode::Monitor);
    EXPECT_EQ(line.unit(13)->mode, Mode::Run); // only the unit written to
}

TEST(GatewayModes, ReadLeavesTheModeAlone) {
    sim::Line line = presetLine();
    EXPECT_EQ(exchange(line, kRead), kReadReply);
    EXPECT_EQ(line.unit(0)->mode, Mode::Run);
}

TEST(GatewayModes, UnitThatRefusesTheModeChangeRefusesTheWrite) {
    sim::LineConfig config;
    config.live = false;
    config.units = {sim::UnitConfig{0, false, sim::EndCode::NotInRunMode}};
    sim::Line line(config);
    EXPECT_EQ(exchange(line, kWrite), QByteArray("@00WR0144*\r"));
    EXPECT_EQ(line.unit(0)->memory.read(Area::IrSr, 20), 0);
    EXPECT_EQ(line.unit(0)->mode, Mode::Run);
}

TEST(GatewayUnits, DeadUnitNeverAnswers) {
    sim::LineConfig config;
    config.live = false;
    config.units = {sim::UnitConfig{0, true, {}}};
    sim::Line line(config);
    EXPECT_EQ(exchange(line, kRead), QByteArray());
    EXPECT_EQ(line.stats().ignored, 1);
    EXPECT_EQ(line.stats().binaryFrames, 1);
}

TEST(GatewayReplies, LongReadIsOneFrame) {
    sim::Line line = presetLine();
    // DM 100, 40 words: more than a Host Link reply frame holds, but the host reads it whole.
    const QByteArray reply = exchange(line, bin("1600000000000A0000006400280000000000000000AC"));
    EXPECT_EQ(reply.size(), 11 + 4 * 40);
    EXPECT_TRUE(reply.startsWith("@00RD001234ABCD0000"));
    EXPECT_EQ(reply.count('\r'), 1);
}

TEST(GatewayReplies, FaultsHitBinaryRepliesToo) {
    sim::LineConfig config;
    config.live = false;
    config.units = {sim::UnitConfig{0, false, {}}};
    config.faults.dropPercent = 100;
    sim::Line line(config);
    EXPECT_EQ(exchange(line, kRead), QByteArray());
    EXPECT_EQ(line.faults().count(sim::FaultKind::Drop), 1);
}

// --- binary frames and Host Link text on one stream -------------------------------------------

TEST(Stream, BinaryAndHostLinkFramesInOneRead) {
    sim::Line line = presetLine();
    line.unit(0)->mode = Mode::Monitor;
    EXPECT_EQ(exchange(line, kRead + "@00RD0100000156*\r" + kRead),
              kReadReply + "@00RD00123452*\r" + kReadReply);
    EXPECT_EQ(line.stats().binaryFrames, 2);
    EXPECT_EQ(line.stats().framesReceived, 3);
}

TEST(Stream, BinaryFrameByteByByteIsAnsweredAtItsLastByte) {
    sim::Line line = presetLine();
    for (int i = 0; i + 1 < kRead.size(); ++i) {
        EXPECT_EQ(exchange(line, kRead.mid(i, 1)), QByteArray()) << "byte " << i;
    }
    EXPECT_EQ(exchange(line, kRead.right(1)), kReadReply);
}

// Host Link keeps its timing: however a frame is cut into reads, the answer comes with the read
// that brings its CR, not later.
TEST(Stream, HostLinkFrameInTwoReadsIsAnsweredWithItsCr) {
    const QByteArray frame = "@00RD0100000156*\r";
    for (int cut = 1; cut < frame.size(); ++cut) {
        sim::Line line = presetLine();
        EXPECT_EQ(exchange(line, frame.left(cut)), QByteArray()) << "cut at " << cut;
        EXPECT_EQ(exchange(line, frame.mid(cut)), QByteArray("@00RD00123452*\r"))
            << "cut at " << cut;
    }
}

// Any printable text with CRs, cut anywhere: it comes out unchanged, none of it as a binary frame,
// and after each read everything up to its last CR has come out, unless that CR follows a lone
// character at the start of a frame (the line decides that one, see below).
TEST(Stream, HostLinkTextPassesUnchangedAndNeverWaitsPastACr) {
    std::mt19937 rng(20240601);
    for (int round = 0; round < 200; ++round) {
        QByteArray input;
        const int size = 1 + static_cast<int>(rng() % 200);
        for (int i = 0; i < size; ++i) {
            input += rng() % 8 == 0 ? '\r' : static_cast<char>(0x20 + rng() % 95);
        }
        sim::BinarySplitter splitter;
        QByteArray out;
        for (int at = 0; at < input.size();) {
            const int n = 1 + static_cast<int>(rng() % 5);
            for (const sim::LinePiece &piece : splitter.feed(input.mid(at, n))) {
                EXPECT_FALSE(piece.binary);
                out += piece.bytes;
            }
            at += n;
            const QByteArray read = input.left(at);
            const int lastCr = read.lastIndexOf('\r');
            const bool lone = read.size() >= 2 && lastCr == read.size() - 1 &&
                              read.at(lastCr - 1) != '\r' &&
                              (lastCr < 2 || read.at(lastCr - 2) == '\r');
            EXPECT_GE(out.size(), lone ? lastCr - 1 : lastCr + 1)
                << "round " << round << " after " << at;
        }
        EXPECT_TRUE(input.startsWith(out)) << "round " << round;
    }
}

TEST(Stream, OneCharacterLaterFrameOfASplitWriteIsAnsweredAtOnce) {
    sim::Line line = presetLine();
    line.unit(0)->mode = Mode::Monitor;
    EXPECT_EQ(exchange(line, "@00WD0100123456\r"), QByteArray("\r"));
    EXPECT_EQ(exchange(line, "0\r"), QByteArray("@00WDA426*\r"));
}

// A 5-word write is 32 bytes, its length byte a space; with request id 13 its second byte is a CR.
// Arriving byte by byte, as from a slow serial port, it is still taken whole.
TEST(Stream, WriteWithRequestId13ByteByByte) {
    sim::Line line = presetLine();
    line.unit(0)->mode = Mode::Monitor;
    const QByteArray write =
        bin("200D010000000A000000640005000000000000000001000200030004000500B0");
    for (int i = 0; i + 1 < write.size(); ++i) {
        EXPECT_EQ(exchange(line, write.mid(i, 1)), QByteArray()) << "byte " << i;
    }
    EXPECT_EQ(exchange(line, write.right(1)), QByteArray("@00WD0053*\r"));
    EXPECT_EQ(line.unit(0)->memory.read(Area::Dm, 104), 5);
}

TEST(Stream, FrameCutShortIsPassedOverForTheWholeOneBehindIt) {
    sim::Line line = presetLine();
    EXPECT_EQ(exchange(line, kRead.left(10)), QByteArray());
    EXPECT_EQ(exchange(line, kRead), kReadReply);
    EXPECT_EQ(exchange(line, kRead), kReadReply); // in step again
}

TEST(Stream, FrameWithAWrongChecksumIsPassedOver) {
    sim::Line line = presetLine();
    QByteArray bad = kRead;
    bad[bad.size() - 1] = static_cast<char>(bad.at(bad.size() - 1) + 1);
    EXPECT_EQ(exchange(line, bad + kRead), kReadReply);
    EXPECT_EQ(line.stats().binaryFrames, 1);
}

// A 21-word write is 64 bytes long: its length byte is "@", the start of a Host Link frame.
TEST(Stream, WriteWhoseLengthByteIsAnAtSign) {
    sim::Line line = presetLine();
    line.unit(0)->mode = Mode::Monitor;
    const QByteArray write =
        bin("4005010000000A0000012C00150000000000000000000102030405060708090A0B0C0D0E0F10111213141"
            "5161718191A1B1C1D1E1F20212223242526272829EF");
    ASSERT_EQ(write.at(0), '@');
    EXPECT_EQ(exchange(line, "@00RD0100000156*\r" + write),
              QByteArray("@00RD00123452*\r@00WD0053*\r"));
    EXPECT_EQ(line.unit(0)->memory.read(Area::Dm, 300), 0x0100);
    EXPECT_EQ(line.unit(0)->memory.read(Area::Dm, 320), 0x2928);
}

} // namespace
