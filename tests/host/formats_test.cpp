#include "formats.h"

#include "printers.h"

#include <QJsonArray>
#include <QJsonDocument>

#include <gtest/gtest.h>

namespace host {
namespace {

// Bytes as GetRegisterData lays them out: words low byte first.
QByteArray hex(const char *h) {
    return QByteArray::fromHex(h);
}

struct DecodeCase {
    const char *name;
    Format format;
    WordOrder order;
    const char *bytes; // hexadecimal
    int values;
    const char *text; // the shown texts joined by "|"
    const char *json; // the JSON values as an array
};

std::ostream &operator<<(std::ostream &os, const DecodeCase &c) {
    return os << c.name;
}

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
};

class DecodeTest : public ::testing::TestWithParam<DecodeCase> {};

TEST_P(DecodeTest, ShowsValues) {
    const DecodeCase &c = GetParam();
    const QList<ShownValue> shown = decodeValues(c.format, hex(c.bytes), c.values, c.order);
    QStringList texts;
    QJsonArray json;
    for (const ShownValue &v : shown) {
        texts << v.text;
        json.append(v.json);
    }
    EXPECT_EQ(texts.join(QLatin1Char('|')), QLatin1String(c.text));
    EXPECT_EQ(QJsonDocument(json).toJson(QJsonDocument::Compact), QByteArray(c.json));
}

INSTANTIATE_TEST_SUITE_P(Table, DecodeTest, ::testing::ValuesIn(kDecode),
                         [](const auto &info) { return std::string(info.param.name); });

struct EncodeCase {
    const char *name;
    Format format;
    WordOrder order;
    const char *typed; // values separated by ","
    int values;
    bool ok;
    const char *bytes; // hexadecimal, for valid rows
    int elements;
};

std::ostream &operator<<(std::ostream &os, const EncodeCase &c) {
    return os << c.name;
}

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
};

class EncodeTest : public ::testing::TestWithParam<EncodeCase> {};

TEST_P(EncodeTest, EncodesValues) {
    const EncodeCase &c = GetParam();
    const EncodedValues e = encodeValues(
        c.format, QString::fromLatin1(c.typed).split(QLatin1Char(',')), c.values, c.order);
    ASSERT_EQ(e.error.isEmpty(), c.ok) << e.error.toStdString();
    if (c.ok) {
        EXPECT_EQ(e.bytes, hex(c.bytes));
        EXPECT_EQ(e.elements, c.elements);
    }
}

INSTANTIATE_TEST_SUITE_P(Table, EncodeTest, ::testing::ValuesIn(kEncode),
                         [](const auto &info) { return std::string(info.param.name); });

// What is written reads back as the same text, in every format and both word orders.
TEST(FormatRoundTrip, WrittenValuesReadBack) {
    struct Row {
        Format format;
        const char *typed;
    };
    const Row rows[] = {{Format::U16, "40000"},  {Format::I16, "-1234"},
                        {Format::Bcd, "9876"},   {Format::U32, "4000000000"},
                        {Format::I32, "-70000"}, {Format::F32, "-0.25"},
                        {Format::Bit, "1"}};
    for (WordOrder order : {WordOrder::LoHi, WordOrder::HiLo}) {
        for (const Row &r : rows) {
            const EncodedValues e = encodeValues(r.format, {QLatin1String(r.typed)}, 1, order);
            ASSERT_TRUE(e.error.isEmpty()) << r.typed;
            const QList<ShownValue> shown = decodeValues(r.format, e.bytes, 1, order);
            ASSERT_EQ(shown.size(), 1);
            EXPECT_EQ(shown[0].text, QLatin1String(r.typed));
        }
    }
}

} // namespace
} // namespace host
