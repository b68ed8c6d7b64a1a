// Address texts to PLC addresses, through the internal conversion and through the exported entry
// point, which must agree on every text. The expectations follow Qt's base-10 toInt (surrounding
// white space allowed, a sign allowed, anything else or an out-of-range number gives 0) and
// split at every ".", empty parts kept.
#include "vars/address.h"

#include <cpmlink/driver.h>

#include <gtest/gtest.h>

#include <QString>

#include <climits>
#include <string>

namespace {

struct AddressCase {
    const char *name;
    int areaType;
    const char *text;
    int expected;
};

class AddressConversion : public ::testing::TestWithParam<AddressCase> {};

TEST_P(AddressConversion, InternalConversion) {
    const AddressCase &c = GetParam();
    EXPECT_EQ(vars::convertAddress(c.areaType, QString::fromUtf8(c.text)), c.expected);
}

TEST_P(AddressConversion, ExportedEntryPoint) {
    const AddressCase &c = GetParam();
    QString text = QString::fromUtf8(c.text);
    const QString before = text;
    EXPECT_EQ(PLCAddressChangeIntef(c.areaType, &text), c.expected);
    EXPECT_EQ(text, before) << "the caller's text is not changed";
}

// clang-format off
const AddressCase kAddressCases[] = {
    // Bit views 0-3: word * 16 + bit.
    {"bit_word_and_bit", 0, "10.3", 163},
    {"bit_first_word_last_bit", 2, "0.15", 15},
    {"bit_second_word", 2, "1.0", 16},
    {"bit_number_runs_into_next_word", 1, "10.16", 176},
    {"bit_next_word_bit_zero", 1, "11.0", 176},
    {"bit_third_part_ignored", 0, "10.3.7", 163},
    {"bit_nothing_after_separator", 0, "10.", 160},
    {"bit_nothing_before_separator", 0, ".5", 5},
    {"bit_separator_only", 0, ".", 0},
    {"bit_two_separators_in_a_row", 0, "10..3", 160},
    {"bit_no_separator", 3, "25", -1},
    {"bit_empty_text", 0, "", -1},
    {"bit_comma_is_no_separator", 1, "10,3", -1},
    {"bit_negative_word", 0, "-1.0", -16},
    {"bit_negative_bit", 0, "1.-1", 15},
    {"bit_letters_count_zero", 0, "ab.cd", 0},
    {"bit_hex_word_not_read", 0, "0x10.3", 3},
    {"bit_word_out_of_int_range", 0, "99999999999.3", 3},
    {"bit_white_space_around_parts", 0, " 10 . 3 ", 163},
    {"bit_signs_allowed", 3, "+10.+3", 163},
    {"bit_area_3_is_bits", 3, "2.1", 33},
    // Word * 16 is int arithmetic: a huge word wraps to a negative address, which callers reject.
    {"bit_word_times_16_wraps", 0, "134217728.0", INT_MIN},
    // Every other area type, negative ones included: the text is one decimal number.
    {"word_area_number", 10, "120", 120},
    {"word_area_decimal_point", 10, "12.5", 0},
    {"word_area_empty_text", 10, "", 0},
    {"word_area_letters", 11, "DM100", 0},
    {"word_area_hex_not_read", 10, "0x1F", 0},
    {"word_area_leading_zeros", 10, "0099", 99},
    {"word_area_white_space", 10, " 42 ", 42},
    {"word_area_sign_apart_from_digits", 10, "- 5", 0},
    {"word_area_plus_sign", 7, "+8", 8},
    {"word_area_negative", 10, "-5", -5},
    {"word_area_int_max", 10, "2147483647", INT_MAX},
    {"word_area_above_int_max", 10, "2147483648", 0},
    {"word_area_int_min", 10, "-2147483648", INT_MIN},
    {"word_area_non_ascii_digits", 10, "\xef\xbc\x91\xef\xbc\x92", 0},
    {"flag_number", 4, "13", 13},
    {"flag_area_5", 5, "16", 16},
    {"flag_area_dot_not_bits", 4, "2.1", 0},
    {"area_4_is_not_a_bit_area", 4, "2", 2},
    {"area_minus_one_like_word_area", -1, "7", 7},
    {"area_12_like_word_area", 12, "7", 7},
    {"area_int_min_like_word_area", INT_MIN, "7", 7},
    {"area_minus_one_no_bit_split", -1, "10.3", 0},
};
// clang-format on

INSTANTIATE_TEST_SUITE_P(Vars, AddressConversion, ::testing::ValuesIn(kAddressCases),
                         [](const ::testing::TestParamInfo<AddressCase> &info) {
                             return std::string(info.param.name);
                         });

TEST(AddressConversionEntryPoint, NullTextIsNoAddress) {
    EXPECT_EQ(PLCAddressChangeIntef(0, nullptr), -1);
    EXPECT_EQ(PLCAddressChangeIntef(10, nullptr), -1);
}

} // namespace
