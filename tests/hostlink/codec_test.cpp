// The Host Link character codings, the frame check sequence and the command envelope. Every
// expected frame and FCS here was worked out by hand, outside the code under test.
#include "hostlink/codec.h"
#include "support/fixture.h"

#include <gtest/gtest.h>

#include <QByteArray>

namespace {

// ---------------------------------------------------------------------------------------------
// FCS: exclusive OR of every byte from the "@" up to the last character before the FCS.

struct FcsCase {
    const char *name;
    QByteArray bytes;
    int n; // bytes covered
    uint8_t expected;
};

class CalcFcs : public ::testing::TestWithParam<FcsCase> {};

TEST_P(CalcFcs, IsTheXorOfTheCoveredBytes) {
    const FcsCase &c = GetParam();
    EXPECT_EQ(hostlink::CalcFCS(c.bytes.constData(), static_cast<uint16_t>(c.n)), c.expected);
}

// clang-format off
const FcsCase kFcsCases[] = {
    {"dm_read_one_word", "@00RD00000001", 13, 0x57},
    {"mode_change_unit_5", "@05SC02", 7, 0x57},
    {"mode_change_unit_10", "@0ASC02", 7, 0x23},
    {"word_write_with_data", "@1FWD01001234ABCD", 17, 0x25},
    // Only the first n bytes count: the rest of the buffer is not part of the sum.
    {"covers_only_n_bytes", "@00RD00000001" "57*\r", 13, 0x57},
    {"nothing_covered", "@00", 0, 0x00},
    // The count is a 16-bit number: a frame longer than 255 bytes is summed whole.
    {"count_above_255", QByteArray(256, 'A') + "B", 257, 0x42},
};
// clang-format on
INSTANTIATE_TEST_SUITE_P(Codec, CalcFcs, ::testing::ValuesIn(kFcsCases), caseName<FcsCase>);

// ---------------------------------------------------------------------------------------------
// HexDigitChar: "0"-"9", then "A"-"F".

struct DigitCase {
    const char *name;
    int value;
    char expected;
};

class HexDigitChar : public ::testing::TestWithParam<DigitCase> {};

TEST_P(HexDigitChar, GivesTheDigit) {
    EXPECT_EQ(hostlink::HexDigitChar(GetParam().value), GetParam().expected);
}

// clang-format off
const DigitCase kDigitCases[] = {
    {"zero", 0, '0'},  {"five", 5, '5'},    {"nine", 9, '9'},
    {"ten", 10, 'A'},  {"twelve", 12, 'C'}, {"fifteen", 15, 'F'},
};
// clang-format on
INSTANTIATE_TEST_SUITE_P(Codec, HexDigitChar, ::testing::ValuesIn(kDigitCases),
                         caseName<DigitCase>);

// ---------------------------------------------------------------------------------------------
// HexCharValue: a received byte read as a signed character.

struct CharCase {
    const char *name;
    unsigned char byte;
    int expected;
};

class HexCharValue : public ::testing::TestWithParam<CharCase> {};

TEST_P(HexCharValue, FollowsTheByteClasses) {
    EXPECT_EQ(hostlink::HexCharValue(static_cast<char>(GetParam().byte)), GetParam().expected);
}

// clang-format off
const CharCase kCharCases[] = {
    {"nul", 0x00, 0},
    {"space", 0x20, 0},
    {"slash_just_below_zero", 0x2F, 0},
    {"digit_zero", '0', 0},
    {"digit_seven", '7', 7},
    {"digit_nine", '9', 9},
    {"colon", ':', 10},
    {"semicolon", ';', 11},
    {"less_than", '<', 12},
    {"equals", '=', 13},
    {"greater_than", '>', 14},
    {"question_mark", '?', 15},
    {"at_sign", '@', 0},
    {"upper_a", 'A', 10},
    {"upper_c", 'C', 12},
    {"upper_f", 'F', 15},
    {"upper_g", 'G', 16},
    {"upper_z", 'Z', 35},
    {"lower_a", 'a', 42},
    {"lower_f", 'f', 47},
    {"del_0x7f", 0x7F, 72},
    // Read as a signed character every byte from 0x80 up is negative.
    {"byte_0x80", 0x80, 0},
    {"byte_0xb0_like_a_digit_with_high_bit", 0xB0, 0},
    {"byte_0xc1_like_a_letter_with_high_bit", 0xC1, 0},
    {"byte_0xff", 0xFF, 0},
};
// clang-format on
INSTANTIATE_TEST_SUITE_P(Codec, HexCharValue, ::testing::ValuesIn(kCharCases), caseName<CharCase>);

// ---------------------------------------------------------------------------------------------
// The field encodings D4, H2 and H4.

struct FieldCase {
    const char *name;
    enum Kind { D4, H2, H4 } kind;
    long long value;
    QByteArray expected;
};

class FieldEncoding : public ::testing::TestWithParam<FieldCase> {};

TEST_P(FieldEncoding, RendersTheValue) {
    const FieldCase &c = GetParam();
    QByteArray got;
    switch (c.kind) {
    case FieldCase::D4:
        got = hostlink::D4(static_cast<int>(c.value));
        break;
    case FieldCase::H2:
        got = hostlink::H2(static_cast<unsigned>(c.value));
        break;
    case FieldCase::H4:
        got = hostlink::H4(static_cast<unsigned>(c.value));
        break;
    }
    EXPECT_EQ(got, c.expected);
}

// clang-format off
const FieldCase kFieldCases[] = {
    {"d4_zero", FieldCase::D4, 0, "0000"},
    {"d4_units_only", FieldCase::D4, 7, "0007"},
    {"d4_tens", FieldCase::D4, 42, "0042"},
    {"d4_hundreds", FieldCase::D4, 305, "0305"},
    {"d4_every_digit_distinct", FieldCase::D4, 1234, "1234"},
    {"d4_zero_inside", FieldCase::D4, 1002, "1002"},
    {"d4_largest", FieldCase::D4, 9999, "9999"},
    {"h2_zero", FieldCase::H2, 0x00, "00"},
    {"h2_unit_5", FieldCase::H2, 5, "05"},
    {"h2_unit_10_is_hex", FieldCase::H2, 10, "0A"},
    {"h2_unit_0x12_taken_unchanged", FieldCase::H2, 0x12, "12"},
    {"h2_fcs_uppercase", FieldCase::H2, 0xAB, "AB"},
    {"h2_largest", FieldCase::H2, 0xFF, "FF"},
    {"h2_above_0xff_low_bits", FieldCase::H2, 0x1AB, "AB"},
    {"h2_0x100_is_zero", FieldCase::H2, 0x100, "00"},
    {"h4_zero", FieldCase::H4, 0x0000, "0000"},
    {"h4_nibble_order", FieldCase::H4, 0x1234, "1234"},
    {"h4_letters_uppercase", FieldCase::H4, 0xABCD, "ABCD"},
    {"h4_low_byte_only", FieldCase::H4, 0x00A0, "00A0"},
    {"h4_largest", FieldCase::H4, 0xFFFF, "FFFF"},
};
// clang-format on
INSTANTIATE_TEST_SUITE_P(Codec, FieldEncoding, ::testing::ValuesIn(kFieldCases),
                         caseName<FieldCase>);

// ---------------------------------------------------------------------------------------------
// The command envelope: "@", unit, header, text, FCS, "*", CR.

struct EnvelopeCase {
    const char *name;
    int station;
    const char *header;
    QByteArray text;
    QByteArray expected;
};

class Envelope : public ::testing::TestWithParam<EnvelopeCase> {};

TEST_P(Envelope, WrapsTheText) {
    const EnvelopeCase &c = GetParam();
    const QByteArray frame = hostlink::envelope(c.station, c.header, c.text);
    EXPECT_EQ(frame, c.expected);
    EXPECT_EQ(frame.size(), 9 + c.text.size());
}

// clang-format off
const EnvelopeCase kEnvelopeCases[] = {
    {"dm_read_one_word_unit_0", 0, "RD", "00000001", "@00RD0000000157*\r"},
    {"mode_change_unit_5", 5, "SC", "02", "@05SC0257*\r"},
    {"mode_change_unit_10_as_0a", 10, "SC", "02", "@0ASC0223*\r"},
    {"unit_0x12_read", 0x12, "RD", "01000002", "@12RD0100000256*\r"},
    // Only the low 8 bits of the station reach the line.
    {"station_above_0xff_low_bits", 0x112, "RD", "01000002", "@12RD0100000256*\r"},
    {"station_0x1ff", 0x1FF, "RD", "99990001", "@FFRD9999000157*\r"},
    {"word_write_with_data", 0x1F, "WD", "01001234ABCD", "@1FWD01001234ABCD25*\r"},
    {"ir_read", 0, "RR", "00100001", "@00RR0010000140*\r"},
    {"empty_text", 0, "RD", "", "@00RD" "56*\r"},
};
// clang-format on
INSTANTIATE_TEST_SUITE_P(Codec, Envelope, ::testing::ValuesIn(kEnvelopeCases),
                         caseName<EnvelopeCase>);

} // namespace
