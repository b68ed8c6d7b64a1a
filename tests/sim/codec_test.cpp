// Field encodings of the protocol: FCS, hexadecimal, decimal and BCD fields, frame sealing.

#include "sim_test_support.h"

#include <gtest/gtest.h>

namespace {

TEST(Fcs, XorOfEveryCharacter) {
    EXPECT_EQ(sim::fcsOf("@00RD00000001"), 0x57);
    EXPECT_EQ(sim::fcsOf("@00RH00120001"), 0x58);
    EXPECT_EQ(sim::fcsOf("3333"), 0x00); // pairs cancel
    EXPECT_EQ(sim::fcsOf(""), 0x00);
}

TEST(Fcs, SealedFrameEndsWithStarAndCrOnlyWhenLast) {
    EXPECT_EQ(sim::sealFrame("@00RD00000001", true), QByteArray("@00RD0000000157*\r"));
    EXPECT_EQ(sim::sealFrame("@00RD00000001", false), QByteArray("@00RD0000000157\r"));
    EXPECT_EQ(sim::sealFrame("101E", true), QByteArray("101E75*\r"));
}

TEST(Hex, UppercaseDigitsHighNibbleFirst) {
    EXPECT_EQ(sim::hex2(0x00), QByteArray("00"));
    EXPECT_EQ(sim::hex2(0x0A), QByteArray("0A"));
    EXPECT_EQ(sim::hex2(0xAF), QByteArray("AF"));
    EXPECT_EQ(sim::hex4(0x1234), QByteArray("1234"));
    EXPECT_EQ(sim::hex4(0xABCD), QByteArray("ABCD"));
    EXPECT_EQ(sim::hex4(0x00F0), QByteArray("00F0"));
    QByteArray data("@00RD00");
    sim::appendHex4(data, 0xFFFF);
    sim::appendHex4(data, 0x0001);
    EXPECT_EQ(data, QByteArray("@00RD00FFFF0001"));
}

struct FieldCase {
    const char *name;
    const char *text;
    int decimal; // -1: not four decimal digits
    int hex;     // -1: not four uppercase hexadecimal digits
    int bcd;     // -1: not four BCD digits
};

class FourCharField : public testing::TestWithParam<FieldCase> {};

TEST_P(FourCharField, ParsesOnlyItsOwnDigits) {
    const FieldCase &c = GetParam();
    const QByteArray text(c.text);
    const std::optional<int> decimal = sim::parseDecimal(text, 0, 4);
    const std::optional<quint16> hex = sim::parseHex4(text, 0);
    const std::optional<quint16> bcd = sim::parseBcd4(text, 0);
    EXPECT_EQ(decimal.value_or(-1), c.decimal);
    EXPECT_EQ(hex ? int(*hex) : -1, c.hex);
    EXPECT_EQ(bcd ? int(*bcd) : -1, c.bcd);
}

const FieldCase kFields[] = {
    {"Zeros", "0000", 0, 0x0000, 0x0000},
    {"Nines", "9999", 9999, 0x9999, 0x9999},
    {"Digits", "1234", 1234, 0x1234, 0x1234},
    {"HexLetterInside", "00A0", -1, 0x00A0, -1},
    {"HexLetters", "ABCD", -1, 0xABCD, -1},
    {"LastHexLetter", "FFFF", -1, 0xFFFF, -1},
    {"LowercaseHex", "abcd", -1, -1, -1},
    {"LetterBeyondF", "12G4", -1, -1, -1},
    {"ColonAfterNine", "12:4", -1, -1, -1}, // ":" follows "9" in ASCII
    {"Space", "12 4", -1, -1, -1},
    {"Sign", "-123", -1, -1, -1},
    {"TooShort", "123", -1, -1, -1},
};

INSTANTIATE_TEST_SUITE_P(Codec, FourCharField, testing::ValuesIn(kFields),
                         [](const testing::TestParamInfo<FieldCase> &info) {
                             return std::string(info.param.name);
                         });

TEST(Fields, ReadAtAnOffsetWithinBounds) {
    EXPECT_EQ(sim::parseDecimal("RD01000002", 2, 4).value_or(-1), 100);
    EXPECT_EQ(sim::parseDecimal("RD01000002", 6, 4).value_or(-1), 2);
    EXPECT_FALSE(sim::parseDecimal("RD01000002", 7, 4));
    EXPECT_FALSE(sim::parseDecimal("0000", -1, 4));
    EXPECT_FALSE(sim::parseHex4("ABC", 0));
    EXPECT_FALSE(sim::parseHex4("00ABCD", 3));
}

TEST(Bcd, ConvertsBothWays) {
    EXPECT_EQ(sim::bcdValue(0x1234), 1234);
    EXPECT_EQ(sim::bcdValue(0x0099), 99);
    EXPECT_EQ(sim::toBcd(99), 0x0099);
    EXPECT_EQ(sim::toBcd(100), 0x0100);
    EXPECT_EQ(sim::toBcd(9999), 0x9999);
    EXPECT_EQ(sim::toBcd(0), 0x0000);
}

TEST(Printable, ShowsControlCharactersEscaped) {
    EXPECT_EQ(sim::printable("@00*\r"), QByteArray("@00*\\r"));
    EXPECT_EQ(sim::printable(QByteArray("\n\x01\xff\\", 4)), QByteArray("\\n\\x01\\xFF\\\\"));
}

} // namespace
