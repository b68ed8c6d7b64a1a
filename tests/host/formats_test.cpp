/*
 * Checks the conversion between register bytes and the texts and JSON values the host shows,
 * without a driver, a simulator or a line. Tables of cases drive decodeValues in one direction and
 * encodeValues in the other, with whole texts in a table of their own because they are not split
 * at commas. Expected bytes are written in hexadecimal and go through hex(). The last test joins
 * both directions: it encodes a typed value, decodes the bytes and expects the typed text again.
 */
#include "formats.h"

#include "printers.h"

#include <QJsonArray>
#include <QJsonDocument>

#include <gtest/gtest.h>

namespace host {
namespace {

// Bytes as GetRegisterData lays them out: words low byte first.
QByteArray hex(const char *h) {
    // fromHex skips characters that are not hexadecimal, so a typing error in a table gives a
    // shorter array and not an error. "d204" becomes the bytes D2 04, which is the word 0x04D2 or
    // 1234.
    return QByteArray::fromHex(h);
}

struct DecodeCase {
    const char *name;
    Format format;
    // Orders the words of a value, never the two bytes within a word. 305419896 is 0x12345678:
    // LoHi puts the word 5678 first, giving 78 56 34 12, and HiLo puts 1234 first, giving 34 12 78
    // 56. One-word formats, bits and texts do not depend on it.
    WordOrder order;
    // Words take two bytes each, but bits take a whole byte each: "010001" is three bits. The
    // array may be shorter than the values need.
    const char *bytes; // hexadecimal
    // The number of values, not of words, except for texts: there it counts words, and one value
    // comes out whatever the count.
    int values;
    // Texts are shown in quotes with control characters escaped, and digits that are not BCD are
    // shown as the raw hexadecimal word or words.
    const char *text; // the shown texts joined by "|"
    // Differs from the text where JSON has no fitting number. NaN, infinity and words that are not
    // BCD become null, and 64-bit integers too large for an exact double become strings.
    const char *json; // the JSON values as an array
};

std::ostream &operator<<(std::ostream &os, const DecodeCase &c) {
    return os << c.name;
}

// The pairs of rows mark where the behaviour changes. 9007199254740992 is 2^53 and stays a number,
// while the next integer cannot be held exactly by a double and becomes a string. In the text rows
// "4241" is the word 0x4142, so Str reads "A" from the high byte and "B" from the low one, and
// StrLo reads the bytes as they stand. Spaces and NULs are dropped at the end of a text but kept
// before its last other character, and a word missing from the array reads as 0.
const DecodeCase kDecode[] = {
    {"u16", Format::U16, WordOrder::LoHi, "d204", 1, "1234", "[1234]"},
    {"u16_high", Format::U16, WordOrder::LoHi, "ffff", 1, "65535", "[65535]"},
    {"i16_negative", Format::I16, WordOrder::LoHi, "fbff", 1, "-5", "[-5]"},
    {"i16_lowest", Format::I16, WordOrder::LoHi, "0080", 1, "-32768", "[-32768]"},
    {"hex", Format::Hex, WordOrder::LoHi, "cdab", 1, "0xABCD", "[\"0xABCD\"]"},
    {"hex_pads", Format::Hex, WordOrder::LoHi, "0f00", 1, "0x000F", "[\"0x000F\"]"},
    {"bin", Format::Bin, WordOrder::LoHi, "0880", 1, "1000000000001000", "[\"1000000000001000\"]"},
    {"bcd", Format::Bcd, WordOrder::LoHi, "3412", 1, "1234", "[1234]"},
    {"bcd_leading_zero", Format::Bcd, WordOrder::LoHi, "0900", 1, "9", "[9]"},
    {"bcd_invalid_digit", Format::Bcd, WordOrder::LoHi, "2b1a", 1, "0x1A2B(not BCD)", "[null]"},
    {"u32_lohi", Format::U32, WordOrder::LoHi, "78563412", 1, "305419896", "[305419896]"},
    {"u32_hilo", Format::U32, WordOrder::HiLo, "34127856", 1, "305419896", "[305419896]"},
    {"i32_negative", Format::I32, WordOrder::LoHi, "feffffff", 1, "-2", "[-2]"},
    {"f32_lohi", Format::F32, WordOrder::LoHi, "0000c03f", 1, "1.5", "[1.5]"},
    {"f32_hilo", Format::F32, WordOrder::HiLo, "c03f0000", 1, "1.5", "[1.5]"},
    {"f32_nan_has_no_number", Format::F32, WordOrder::LoHi, "0000c07f", 1, "nan", "[null]"},
    {"several_words", Format::U16, WordOrder::LoHi, "010002000300", 3, "1|2|3", "[1,2,3]"},
    {"two_u32", Format::U32, WordOrder::LoHi, "0100000002000000", 2, "1|2", "[1,2]"},
    {"bits", Format::Bit, WordOrder::LoHi, "010001", 3, "1|0|1", "[1,0,1]"},
    {"bit_not_zero_is_one", Format::Bit, WordOrder::LoHi, "02", 1, "1", "[1]"},
    {"short_array_reads_zero", Format::U16, WordOrder::LoHi, "05", 2, "5|0", "[5,0]"},
    // Eight BCD digits in two words.
    {"lbcd_lohi", Format::Lbcd, WordOrder::LoHi, "78563412", 1, "12345678", "[12345678]"},
    {"lbcd_hilo", Format::Lbcd, WordOrder::HiLo, "34127856", 1, "12345678", "[12345678]"},
    {"lbcd_high_word_not_bcd", Format::Lbcd, WordOrder::LoHi, "00000a00", 1, "0x000A0000(not BCD)",
     "[null]"},
    {"lbcd_low_word_not_bcd", Format::Lbcd, WordOrder::HiLo, "0000f000", 1, "0x000000F0(not BCD)",
     "[null]"},
    // Four-word values: lohi puts the lowest 16 bits first, hilo the highest.
    {"u64_lohi", Format::U64, WordOrder::LoHi, "0100020003000400", 1, "1125912791875585",
     "[1125912791875585]"},
    {"u64_hilo", Format::U64, WordOrder::HiLo, "0400030002000100", 1, "1125912791875585",
     "[1125912791875585]"},
    {"u64_largest_exact_number", Format::U64, WordOrder::LoHi, "0000000000002000", 1,
     "9007199254740992", "[9007199254740992]"},
    {"u64_beyond_doubles_is_a_string", Format::U64, WordOrder::LoHi, "0100000000002000", 1,
     "9007199254740993", "[\"9007199254740993\"]"},
    {"u64_max", Format::U64, WordOrder::LoHi, "ffffffffffffffff", 1, "18446744073709551615",
     "[\"18446744073709551615\"]"},
    {"i64_minus_one", Format::I64, WordOrder::LoHi, "ffffffffffffffff", 1, "-1", "[-1]"},
    {"i64_lowest", Format::I64, WordOrder::HiLo, "0080000000000000", 1, "-9223372036854775808",
     "[\"-9223372036854775808\"]"},
    {"f64_lohi", Format::F64, WordOrder::LoHi, "000000000000f83f", 1, "1.5", "[1.5]"},
    {"f64_hilo", Format::F64, WordOrder::HiLo, "f83f000000000000", 1, "1.5", "[1.5]"},
    {"f64_shortest_text", Format::F64, WordOrder::LoHi, "9a9999999999b93f", 1, "0.1", "[0.1]"},
    {"f64_infinity_has_no_number", Format::F64, WordOrder::LoHi, "000000000000f07f", 1, "inf",
     "[null]"},
    {"two_i64", Format::I64, WordOrder::LoHi, "0500000000000000feffffffffffffff", 2, "5|-2",
     "[5,-2]"},
    // Texts: the count is words, the value one text without its trailing padding.
    {"str_high_byte_first", Format::Str, WordOrder::LoHi, "4241444300000000", 4, "\"ABCD\"",
     "[\"ABCD\"]"},
    {"strlo_low_byte_first", Format::StrLo, WordOrder::LoHi, "4142434400000000", 4, "\"ABCD\"",
     "[\"ABCD\"]"},
    {"str_odd_length", Format::Str, WordOrder::LoHi, "42410043", 2, "\"ABC\"", "[\"ABC\"]"},
    {"str_trailing_spaces_dropped", Format::Str, WordOrder::LoHi, "204120200000", 3, "\"A\"",
     "[\"A\"]"},
    {"str_leading_space_kept", Format::Str, WordOrder::LoHi, "4120", 1, "\" A\"", "[\" A\"]"},
    {"str_inner_nul_kept", Format::Str, WordOrder::LoHi, "0041004200", 3, "\"A\\x00B\"",
     "[\"A\\u0000B\"]"},
    {"str_all_padding_is_empty", Format::Str, WordOrder::LoHi, "00002020", 2, "\"\"", "[\"\"]"},
    {"str_word_order_has_no_say", Format::Str, WordOrder::HiLo, "4241", 1, "\"AB\"", "[\"AB\"]"},
    {"str_control_characters_escaped", Format::Str, WordOrder::LoHi, "5b1b", 1, "\"\\x1B[\"",
     "[\"\\u001b[\"]"},
    {"str_quote_and_backslash_escaped", Format::Str, WordOrder::LoHi, "5c22", 1, "\"\\\"\\\\\"",
     "[\"\\\"\\\\\"]"},
    {"str_latin1_byte", Format::Str, WordOrder::LoHi, "00e9", 1, "\"\xc3\xa9\"", "[\"\xc3\xa9\"]"},
};

class DecodeTest : public ::testing::TestWithParam<DecodeCase> {};

TEST_P(DecodeTest, ShowsValues) {
    const DecodeCase &c = GetParam();
    // The order of the arguments follows the meaning of the count: c.values tells how much to take
    // from the bytes, even if fewer are there.
    const QList<ShownValue> shown = decodeValues(c.format, hex(c.bytes), c.values, c.order);
    QStringList texts;
    QJsonArray json;
    // Both forms are collected over the whole list, so a missing or surplus value fails the
    // comparison as well as a wrong one.
    for (const ShownValue &v : shown) {
        texts << v.text;
        json.append(v.json);
    }
    // The table holds UTF-8: the Latin-1 byte E9 is expected as the two bytes C3 A9.
    EXPECT_EQ(texts.join(QLatin1Char('|')), QString::fromUtf8(c.text));
    // Comparing the serialized text tells the number 1 from the string "1". Compact output has no
    // spaces, so the table must have none either.
    EXPECT_EQ(QJsonDocument(json).toJson(QJsonDocument::Compact), QByteArray(c.json));
}

INSTANTIATE_TEST_SUITE_P(Table, DecodeTest, ::testing::ValuesIn(kDecode),
                         [](const auto &info) { return std::string(info.param.name); });

struct EncodeCase {
    const char *name;
    Format format;
    WordOrder order;
    // The test splits this at each comma, as in "1,2,3" for three values, so it cannot hold a text
    // that contains commas.
    const char *typed; // values separated by ","
    // The length of the range. A single typed value fills it, as "7" for 3 gives 7 three times;
    // otherwise the number of typed values must match, so two values are refused for a range of 3
    // and for a range of 1.
    int values;
    bool ok;
    // Not compared for refused rows, which leave it empty.
    const char *bytes; // hexadecimal, for valid rows
    // Counts words, or bits for Format::Bit, and not typed values: one u32 gives 2, two u64 give 8
    // and four bits give 4.
    int elements;
};

std::ostream &operator<<(std::ostream &os, const EncodeCase &c) {
    return os << c.name;
}

// Accepted and refused rows stand on both sides of a limit: 65535 and 65536 for u16, and 2^64 - 1
// and 2^64 for u64. Leading zeros do not mean octal, so "010" is ten and gives 0a 00, while the
// prefix 0x selects hexadecimal. The digit limits follow from the size: a word holds 4 hexadecimal
// or BCD digits or 16 binary ones, and lbcd holds 8 digits in its two words. In "1.5,-2" each f32
// keeps its low word first, so 0xC0000000 ends as 00 00 00 c0.
const EncodeCase kEncode[] = {
    {"u16", Format::U16, WordOrder::LoHi, "1234", 1, true, "d204", 1},
    {"u16_hex_prefix", Format::U16, WordOrder::LoHi, "0x1234", 1, true, "3412", 1},
    {"u16_leading_zero_is_decimal", Format::U16, WordOrder::LoHi, "010", 1, true, "0a00", 1},
    {"u16_max", Format::U16, WordOrder::LoHi, "65535", 1, true, "ffff", 1},
    {"u16_too_big", Format::U16, WordOrder::LoHi, "65536", 1, false, "", 0},
    {"u16_negative", Format::U16, WordOrder::LoHi, "-1", 1, false, "", 0},
    {"u16_text", Format::U16, WordOrder::LoHi, "abc", 1, false, "", 0},
    {"i16_negative", Format::I16, WordOrder::LoHi, "-5", 1, true, "fbff", 1},
    {"i16_too_low", Format::I16, WordOrder::LoHi, "-32769", 1, false, "", 0},
    {"hex", Format::Hex, WordOrder::LoHi, "ABCD", 1, true, "cdab", 1},
    {"hex_prefix_lower", Format::Hex, WordOrder::LoHi, "0xbeef", 1, true, "efbe", 1},
    {"hex_five_digits", Format::Hex, WordOrder::LoHi, "12345", 1, false, "", 0},
    {"hex_not_hex", Format::Hex, WordOrder::LoHi, "12G4", 1, false, "", 0},
    {"bin", Format::Bin, WordOrder::LoHi, "1000000000001000", 1, true, "0880", 1},
    {"bin_seventeen_digits", Format::Bin, WordOrder::LoHi, "10000000000010000", 1, false, "", 0},
    {"bcd", Format::Bcd, WordOrder::LoHi, "1234", 1, true, "3412", 1},
    {"bcd_small", Format::Bcd, WordOrder::LoHi, "7", 1, true, "0700", 1},
    {"bcd_too_big", Format::Bcd, WordOrder::LoHi, "10000", 1, false, "", 0},
    {"bcd_hex_digit", Format::Bcd, WordOrder::LoHi, "12A4", 1, false, "", 0},
    {"u32_lohi", Format::U32, WordOrder::LoHi, "305419896", 1, true, "78563412", 2},
    {"u32_hilo", Format::U32, WordOrder::HiLo, "305419896", 1, true, "34127856", 2},
    {"u32_too_big", Format::U32, WordOrder::LoHi, "4294967296", 1, false, "", 0},
    {"i32_negative", Format::I32, WordOrder::LoHi, "-2", 1, true, "feffffff", 2},
    {"f32_lohi", Format::F32, WordOrder::LoHi, "1.5", 1, true, "0000c03f", 2},
    {"f32_hilo", Format::F32, WordOrder::HiLo, "1.5", 1, true, "c03f0000", 2},
    {"f32_text", Format::F32, WordOrder::LoHi, "one", 1, false, "", 0},
    {"bit_one", Format::Bit, WordOrder::LoHi, "1", 1, true, "01", 1},
    {"bit_zero", Format::Bit, WordOrder::LoHi, "0", 1, true, "00", 1},
    {"bit_two", Format::Bit, WordOrder::LoHi, "2", 1, false, "", 0},
    {"list", Format::U16, WordOrder::LoHi, "1,2,3", 3, true, "010002000300", 3},
    {"one_value_fills_range", Format::U16, WordOrder::LoHi, "7", 3, true, "070007000700", 3},
    {"bits_list", Format::Bit, WordOrder::LoHi, "1,0,1,1", 4, true, "01000101", 4},
    {"too_few_values", Format::U16, WordOrder::LoHi, "1,2", 3, false, "", 0},
    {"too_many_values", Format::U16, WordOrder::LoHi, "1,2", 1, false, "", 0},
    {"empty_value", Format::U16, WordOrder::LoHi, "", 1, false, "", 0},
    {"two_f32", Format::F32, WordOrder::LoHi, "1.5,-2", 2, true, "0000c03f000000c0", 4},
    {"lbcd_lohi", Format::Lbcd, WordOrder::LoHi, "12345678", 1, true, "78563412", 2},
    {"lbcd_hilo", Format::Lbcd, WordOrder::HiLo, "12345678", 1, true, "34127856", 2},
    {"lbcd_small", Format::Lbcd, WordOrder::LoHi, "7", 1, true, "07000000", 2},
    {"lbcd_nine_digits", Format::Lbcd, WordOrder::LoHi, "123456789", 1, false, "", 0},
    {"lbcd_hex_digit", Format::Lbcd, WordOrder::LoHi, "1234567A", 1, false, "", 0},
    {"lbcd_negative", Format::Lbcd, WordOrder::LoHi, "-1", 1, false, "", 0},
    {"u64_lohi", Format::U64, WordOrder::LoHi, "1125912791875585", 1, true, "0100020003000400", 4},
    {"u64_hilo", Format::U64, WordOrder::HiLo, "0x0004000300020001", 1, true, "0400030002000100",
     4},
    {"u64_max", Format::U64, WordOrder::LoHi, "18446744073709551615", 1, true, "ffffffffffffffff",
     4},
    {"u64_too_big", Format::U64, WordOrder::LoHi, "18446744073709551616", 1, false, "", 0},
    {"u64_negative", Format::U64, WordOrder::LoHi, "-1", 1, false, "", 0},
    {"i64_lowest", Format::I64, WordOrder::HiLo, "-9223372036854775808", 1, true,
     "0080000000000000", 4},
    {"i64_too_big", Format::I64, WordOrder::LoHi, "9223372036854775808", 1, false, "", 0},
    {"f64_hilo", Format::F64, WordOrder::HiLo, "1.5", 1, true, "f83f000000000000", 4},
    {"f64_out_of_range", Format::F64, WordOrder::LoHi, "1e400", 1, false, "", 0},
    {"f64_text", Format::F64, WordOrder::LoHi, "one", 1, false, "", 0},
    {"two_u64", Format::U64, WordOrder::LoHi, "1,2", 2, true, "01000000000000000200000000000000",
     8},
};

class EncodeTest : public ::testing::TestWithParam<EncodeCase> {};

TEST_P(EncodeTest, EncodesValues) {
    const EncodeCase &c = GetParam();
    const EncodedValues e = encodeValues(
        c.format, QString::fromLatin1(c.typed).split(QLatin1Char(',')), c.values, c.order);
    // An empty error is the sign of success, so this one check covers accepted and refused rows.
    // It stops the test, since the bytes mean nothing when the outcome is already wrong.
    ASSERT_EQ(e.error.isEmpty(), c.ok) << e.error.toStdString();
    if (c.ok) {
        EXPECT_EQ(e.bytes, hex(c.bytes));
        EXPECT_EQ(e.elements, c.elements);
    }
}

INSTANTIATE_TEST_SUITE_P(Table, EncodeTest, ::testing::ValuesIn(kEncode),
                         [](const auto &info) { return std::string(info.param.name); });

// Texts are taken whole (commas and spaces are characters) and padded with NULs to the count.
struct TextCase {
    const char *name;
    Format format;
    const char *typed; // UTF-8, as the command line gives it
    // Each word holds two characters, so 10 words take 20 and the row with 21 is refused. Shorter
    // texts are filled up to this size.
    int words;
    // The null pointer, not the error column, decides which branch of the test a row takes.
    const char *bytes; // hexadecimal; nullptr where the text is refused
    const char *error; // a part of the message for refused rows
};

std::ostream &operator<<(std::ostream &os, const TextCase &c) {
    return os << c.name;
}

// "a, b" shows the layout with the high byte first: "a" and "," form the word 0x612C, stored as 2c
// 61, and the space and "b" form 0x2062, stored as 62 20. The length counts characters and not
// UTF-8 bytes, so the two bytes c3 a9 are a single character and need half a word.
const TextCase kTexts[] = {
    {"str_padded_with_nuls", Format::Str, "ABC", 3, "424100430000", ""},
    {"strlo_padded_with_nuls", Format::StrLo, "ABC", 3, "414243000000", ""},
    {"str_exact_fit", Format::Str, "ABCD", 2, "42414443", ""},
    {"str_commas_and_spaces_kept", Format::Str, "a, b", 2, "2c616220", ""},
    {"str_empty_clears", Format::Str, "", 2, "00000000", ""},
    {"str_latin1", Format::Str, "\xc3\xa9", 1, "00e9", ""},
    {"str_one_too_long", Format::Str, "ABCDE", 2, nullptr, "5 characters"},
    {"str_twenty_one_in_ten_words", Format::Str, "ABCDEFGHIJKLMNOPQRSTU", 10, nullptr,
     "longer than the 20"},
    {"str_not_one_byte", Format::Str, "\xe2\x82\xac", 2, nullptr, "Latin-1"},
};

class TextTest : public ::testing::TestWithParam<TextCase> {};

TEST_P(TextTest, EncodesWholeText) {
    const TextCase &c = GetParam();
    // The text is passed as the only element of the list, with no split at commas, unlike in
    // EncodesValues.
    const EncodedValues e =
        encodeValues(c.format, {QString::fromUtf8(c.typed)}, c.words, WordOrder::LoHi);
    if (c.bytes == nullptr) {
        EXPECT_TRUE(e.error.contains(QLatin1String(c.error))) << e.error.toStdString();
        // A refused text must leave no bytes behind, so that a part of it cannot be written by
        // mistake.
        EXPECT_TRUE(e.bytes.isEmpty());
        return;
    }
    ASSERT_TRUE(e.error.isEmpty()) << e.error.toStdString();
    EXPECT_EQ(e.bytes, hex(c.bytes));
    // The padding counts too: "ABC" in 3 words gives 3 elements, although two words would hold it.
    EXPECT_EQ(e.elements, c.words);
}

INSTANTIATE_TEST_SUITE_P(Table, TextTest, ::testing::ValuesIn(kTexts),
                         [](const auto &info) { return std::string(info.param.name); });

// What is written reads back as the same text, in every format and both word orders.
TEST(FormatRoundTrip, WrittenValuesReadBack) {
    struct Row {
        Format format;
        // Must be typed just as decodeValues shows it, because the texts are compared: "-0.25"
        // works, but "-.25" or a number with leading zeros would come back in another form.
        const char *typed;
    };
    // The unsigned values have their top bit set (40000 is above 32767, 4000000000 above 2^31 and
    // 18000000000000000000 above 2^63), so a signed reading would show them as negative. -70000
    // does not fit in one word, so both words matter, and -0.1 has no exact binary form, so it
    // needs the shortest text that still gives the same double.
    const Row rows[] = {{Format::U16, "40000"},
                        {Format::I16, "-1234"},
                        {Format::Bcd, "9876"},
                        {Format::U32, "4000000000"},
                        {Format::I32, "-70000"},
                        {Format::F32, "-0.25"},
                        {Format::Bit, "1"},
                        {Format::Lbcd, "98765432"},
                        {Format::U64, "18000000000000000000"},
                        {Format::I64, "-5000000000"},
                        {Format::F64, "-0.1"}};
    for (WordOrder order : {WordOrder::LoHi, WordOrder::HiLo}) {
        for (const Row &r : rows) {
            // Encoding and decoding must use the same word order; with different orders the words
            // of the longer formats would come back swapped.
            const EncodedValues e = encodeValues(r.format, {QLatin1String(r.typed)}, 1, order);
            ASSERT_TRUE(e.error.isEmpty()) << r.typed;
            const QList<ShownValue> shown = decodeValues(r.format, e.bytes, 1, order);
            // Guards the access to shown[0] below.
            ASSERT_EQ(shown.size(), 1);
            EXPECT_EQ(shown[0].text, QLatin1String(r.typed));
        }
    }
    // Texts run once with a fixed order because the word order has no effect on them. The 10
    // characters fill only half of the 10 words, so the NULs added by the encoder must be dropped
    // by the decoder, while the comma and the spaces inside stay.
    for (Format text : {Format::Str, Format::StrLo}) {
        const EncodedValues e =
            encodeValues(text, {QStringLiteral("Pump 3, ok")}, 10, WordOrder::LoHi);
        ASSERT_TRUE(e.error.isEmpty());
        const QList<ShownValue> shown = decodeValues(text, e.bytes, 10, WordOrder::LoHi);
        ASSERT_EQ(shown.size(), 1);
        // The JSON value is compared here because the shown text has quotes around it.
        EXPECT_EQ(shown[0].json, QJsonValue(QStringLiteral("Pump 3, ok")));
    }
}

} // namespace
} // namespace host
