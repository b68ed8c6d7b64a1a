/*
 * Checks how an operator's address text becomes the area type, address text and element count that
 * the driver is given. One table drives the parser: valid rows compare every part of the result,
 * invalid rows only look for a telling piece of the error message. A separate test covers whether
 * the result is shown as a list or as one value.
 */
#include "address.h"

#include "printers.h"

#include <gtest/gtest.h>

namespace host {
namespace {

// For rows with ok false only text and error matter; the other columns are fillers that the test
// never compares.
struct Case {
    const char *name;
    const char *text;
    bool ok;
    int unit; // -1: none written
    int areaType;
    // The text is normalised for the driver: unit, area letters, count and format are gone, and
    // the bit loses its leading zero, so "IR10.03" becomes "10.3".
    const char *driverText; // what the driver's parser is given
    int driverAddress;      // what that parser makes of it (word * 16 + bit for bit views)
    // Counts words for word areas, bits for bit views and flags for TCF. A written count of values
    // is multiplied by the words each takes: three f32 values are 3 * 2 = 6.
    int elements;           // count in the driver's unit
    Format format;
    const char *error; // a part of the message for invalid rows
};

// GoogleTest prints a parameter through this operator, which it finds because it stands in the
// namespace of Case; without it a failure would show the raw bytes of the struct.
std::ostream &operator<<(std::ostream &os, const Case &c) {
    return os << c.name;
}

// Bit views use the word area's type less 6: IR is 6 for words and 0 for bits, HR 7 and 1, LR 8
// and 2, AR 9 and 3. Bit addresses run on across words, so IR10.12:8 starts at 10 * 16 + 12 = 172
// and ends at 179, bit 3 of word 11. Range checks look at the last element, not the first:
// DM9995:10 ends at 10004, DM9997/u64 at 10000 and TCF510:3 at 512, and each is refused although
// its start is valid.
const Case kCases[] = {
    // Words of every area, with the default formats.
    {"dm_word", "DM100", true, -1, 10, "100", 100, 1, Format::U16, ""},
    {"dm_range", "DM100:10", true, -1, 10, "100", 100, 10, Format::U16, ""},
    {"ir_word", "IR10", true, -1, 6, "10", 10, 1, Format::U16, ""},
    {"sr_is_ir", "SR253", true, -1, 6, "253", 253, 1, Format::U16, ""},
    {"hr_word", "HR5", true, -1, 7, "5", 5, 1, Format::U16, ""},
    {"lr_word", "LR2", true, -1, 8, "2", 2, 1, Format::U16, ""},
    {"ar_word", "AR3", true, -1, 9, "3", 3, 1, Format::U16, ""},
    {"tc_present_value_is_bcd", "TC5", true, -1, 11, "5", 5, 1, Format::Bcd, ""},
    {"lower_case_area", "dm7", true, -1, 10, "7", 7, 1, Format::U16, ""},
    // Bits and flags.
    {"ir_bit_two_digits", "IR10.03", true, -1, 0, "10.3", 163, 1, Format::Bit, ""},
    {"hr_bit", "HR5.01", true, -1, 1, "5.1", 81, 1, Format::Bit, ""},
    {"lr_bit", "LR2.00", true, -1, 2, "2.0", 32, 1, Format::Bit, ""},
    {"ar_bit_15", "AR3.15", true, -1, 3, "3.15", 63, 1, Format::Bit, ""},
    {"bit_range_across_words", "IR10.12:8", true, -1, 0, "10.12", 172, 8, Format::Bit, ""},
    {"completion_flag", "TCF5", true, -1, 4, "5", 5, 1, Format::Bit, ""},
    {"completion_flags", "TCF5:8", true, -1, 4, "5", 5, 8, Format::Bit, ""},
    // Formats; a count of a two-word format counts values.
    {"hex", "DM100/hex", true, -1, 10, "100", 100, 1, Format::Hex, ""},
    {"i16_upper_case", "DM100/I16", true, -1, 10, "100", 100, 1, Format::I16, ""},
    {"u32_two_words", "DM100/u32", true, -1, 10, "100", 100, 2, Format::U32, ""},
    {"f32_values", "DM100:3/f32", true, -1, 10, "100", 100, 6, Format::F32, ""},
    {"tc_as_u16", "TC5/u16", true, -1, 11, "5", 5, 1, Format::U16, ""},
    {"lbcd_two_words", "DM100/lbcd", true, -1, 10, "100", 100, 2, Format::Lbcd, ""},
    {"u64_four_words", "DM100/u64", true, -1, 10, "100", 100, 4, Format::U64, ""},
    {"i64_values", "DM100:2/i64", true, -1, 10, "100", 100, 8, Format::I64, ""},
    {"f64_upper_case", "HR0/F64", true, -1, 7, "0", 0, 4, Format::F64, ""},
    // Texts: the count is words of one text.
    {"str_one_word", "DM100/str", true, -1, 10, "100", 100, 1, Format::Str, ""},
    {"str_ten_words", "DM100:10/str", true, -1, 10, "100", 100, 10, Format::Str, ""},
    {"strlo", "DM100:10/strlo", true, -1, 10, "100", 100, 10, Format::StrLo, ""},
    {"str_to_last_word", "DM9990:10/str", true, -1, 10, "9990", 9990, 10, Format::Str, ""},
    // Units.
    {"unit_prefix", "3:DM100", true, 3, 10, "100", 100, 1, Format::U16, ""},
    {"unit_31", "31:HR0.00", true, 31, 1, "0.0", 0, 1, Format::Bit, ""},
    // Range ends.
    {"dm_last_word", "DM9999", true, -1, 10, "9999", 9999, 1, Format::U16, ""},
    {"dm_range_to_last", "DM9990:10", true, -1, 10, "9990", 9990, 10, Format::U16, ""},
    {"tc_last", "TC511", true, -1, 11, "511", 511, 1, Format::Bcd, ""},
    {"ir_last_image_word", "IR3189.15", true, -1, 0, "3189.15", 3189 * 16 + 15, 1, Format::Bit, ""},

    {"unknown_area", "XY10", false, -1, -1, "", 0, 0, Format::U16, "unknown area"},
    {"no_number", "DM", false, -1, -1, "", 0, 0, Format::U16, "not an address"},
    {"empty", "", false, -1, -1, "", 0, 0, Format::U16, "not an address"},
    {"negative", "DM-1", false, -1, -1, "", 0, 0, Format::U16, "not an address"},
    {"value_in_address", "DM100=5", false, -1, -1, "", 0, 0, Format::U16, "not an address"},
    {"dm_beyond_four_digits", "DM10000", false, -1, -1, "", 0, 0, Format::U16, "outside DM 0-9999"},
    {"dm_range_beyond", "DM9995:10", false, -1, -1, "", 0, 0, Format::U16, "10004"},
    {"u32_range_beyond", "DM9999/u32", false, -1, -1, "", 0, 0, Format::U16, "outside DM"},
    {"u64_range_beyond", "DM9997/u64", false, -1, -1, "", 0, 0, Format::U16, "word 10000"},
    {"lbcd_range_beyond", "LR511/lbcd", false, -1, -1, "", 0, 0, Format::U16, "outside LR"},
    {"str_range_beyond", "DM9991:10/str", false, -1, -1, "", 0, 0, Format::U16, "word 10000"},
    {"format_on_flags", "TCF5/str", false, -1, -1, "", 0, 0, Format::U16, "take no format"},
    {"bit_16", "IR10.16", false, -1, -1, "", 0, 0, Format::U16, "bit 16"},
    {"ir_beyond_image", "IR3190", false, -1, -1, "", 0, 0, Format::U16, "outside IR 0-3189"},
    {"bit_range_beyond", "IR3189.15:2", false, -1, -1, "", 0, 0, Format::U16, "outside IR"},
    {"hr_beyond_image", "HR6144", false, -1, -1, "", 0, 0, Format::U16, "outside HR"},
    {"lr_beyond_image", "LR512", false, -1, -1, "", 0, 0, Format::U16, "outside LR"},
    {"ar_beyond_image", "AR960", false, -1, -1, "", 0, 0, Format::U16, "outside AR"},
    {"tc_beyond_511", "TC512", false, -1, -1, "", 0, 0, Format::U16, "timer/counter 512"},
    {"flags_beyond_511", "TCF510:3", false, -1, -1, "", 0, 0, Format::U16, "timer/counter 512"},
    {"dm_has_no_bits", "DM100.01", false, -1, -1, "", 0, 0, Format::U16, "no bit addresses"},
    {"tc_has_no_bits", "TC5.1", false, -1, -1, "", 0, 0, Format::U16, "no bit addresses"},
    {"flags_have_no_bits", "TCF5.1", false, -1, -1, "", 0, 0, Format::U16, "no bit addresses"},
    {"count_zero", "DM100:0", false, -1, -1, "", 0, 0, Format::U16, "at least 1"},
    {"unknown_format", "DM100/abc", false, -1, -1, "", 0, 0, Format::U16, "unknown format"},
    {"bit_format_on_word", "DM100/bit", false, -1, -1, "", 0, 0, Format::U16, "unknown format"},
    {"format_on_bit", "IR10.03/hex", false, -1, -1, "", 0, 0, Format::U16, "take no format"},
    {"unit_32", "32:DM100", false, -1, -1, "", 0, 0, Format::U16, "unit 32"},
    {"huge_word", "DM99999999999", false, -1, -1, "", 0, 0, Format::U16, "outside DM"},
};

class AddressTest : public ::testing::TestWithParam<Case> {};

// Runs one row, taking the invalid ones only as far as their message.
TEST_P(AddressTest, Parses) {
    const Case &c = GetParam();
    const AddressResult r = parseOperatorAddress(QString::fromLatin1(c.text));
    // Must stop the test on a mismatch, since what follows reads either the address or the error
    // depending on this outcome. The parser's message is printed to show why a row meant to be
    // valid was refused.
    ASSERT_EQ(r.ok(), c.ok) << r.error.toStdString();
    if (!c.ok) {
        // Looks for a part of the message only, so its wording may change as long as the piece in
        // the row stays, such as the word number 10004 that DM9995:10 would reach.
        EXPECT_TRUE(r.error.contains(QLatin1String(c.error))) << r.error.toStdString();
        return;
    }
    const OperatorAddress &a = r.address;
    // A unit of -1 means that the text named none, which differs from a written unit 0.
    EXPECT_EQ(a.unit, c.unit);
    EXPECT_EQ(a.areaType, c.areaType);
    // Text and number are checked separately, because the driver parses the text itself: "10.3"
    // has to lead to 163, the number the host expects.
    EXPECT_EQ(a.driverText(), QLatin1String(c.driverText));
    EXPECT_EQ(a.driverAddress(), c.driverAddress);
    EXPECT_EQ(a.elements(), c.elements);
    EXPECT_EQ(a.format, c.format);
    // The label keeps the operator's own spelling, so "dm7" stays in lower case and a count or
    // format remains part of it.
    EXPECT_EQ(a.label, QLatin1String(c.text));
}

// The row names become test names, so a new row needs a name of its own made of letters, digits
// and underscores.
INSTANTIATE_TEST_SUITE_P(Table, AddressTest, ::testing::ValuesIn(kCases),
                         [](const auto &info) { return std::string(info.param.name); });

// A written count shows a list, but a text's count only sizes the one text.
TEST(AddressShape, ListOrOneValue) {
    // The written count decides, not the number of values: DM100:1 is a list of one, while plain
    // DM100 is a single value. DM100:2/u64 is a list of two values, though it spans eight words.
    const struct {
        const char *text;
        bool list;
    } rows[] = {{"DM100", false},        {"DM100:10", true},        {"DM100:1", true},
                {"DM100:10/str", false}, {"DM100:10/strlo", false}, {"DM100:2/u64", true}};
    for (const auto &r : rows) {
        const AddressResult a = parseOperatorAddress(QLatin1String(r.text));
        // Stops at the first text that does not parse, as its address would say nothing about the
        // shape.
        ASSERT_TRUE(a.ok()) << r.text;
        EXPECT_EQ(a.address.shownAsList(), r.list) << r.text;
    }
}

} // namespace
} // namespace host
