/*
 * Checks what deriveLineSettings() makes of the operator's addresses and options: block size,
 * default unit, multi-station mode, the units in use and the notes to show. Each row builds a
 * LineRequest from parsed addresses and compares the result, or only the error text if the request
 * is unusable. A separate test covers the unit number's station code in both directions.
 */
#include "settings.h"

#include "printers.h"

#include <gtest/gtest.h>

namespace host {
namespace {

struct Case {
    const char *name;
    std::vector<const char *> addresses;
    int unit;
    // Negative stands for an explicit block size of 0, since 0 itself is taken for "not given".
    int blockSize; // 0: not given
    bool multiStation;
    bool binary;
    int dataBits;
    // Expected.
    const char *error; // empty: usable
    int expectBlock;
    int expectDefaultUnit;
    bool expectMulti;
    std::vector<int> expectUnits;
    std::vector<const char *> notes; // parts of the notes, in order
};

std::ostream &operator<<(std::ostream &os, const Case &c) {
    return os << c.name;
}

// A single prefixed unit replaces the default and leaves multi-station mode off; a second unit
// turns it on. With "DM0" and "4:DM0" under unit option 2, the units are 2 and 4. Each word takes
// four characters, so the write frame grows from 133 at 30 words to 137 at 31. The read reply
// needs 135 at 31 words, thus 131 at 30, where only the write draws a note.
const Case kCases[] = {
    {"defaults", {"DM100"}, 0, 0, false, false, 7, "", 29, 0, false, {0}, {}},
    {"one_prefixed_unit_becomes_default",
     {"3:DM100", "3:IR10.03"},
     0,
     0,
     false,
     false,
     7,
     "",
     29,
     3,
     false,
     {3},
     {}},
    {"several_units_turn_multi_on",
     {"0:DM0", "1:DM0", "5:DM0"},
     0,
     0,
     false,
     false,
     7,
     "",
     29,
     0,
     true,
     {0, 1, 5},
     {"3 units named, multi-station mode on"}},
    {"unprefixed_goes_to_unit_option",
     {"DM0", "4:DM0"},
     2,
     0,
     false,
     false,
     7,
     "",
     29,
     2,
     true,
     {2, 4},
     {"multi-station mode on"}},
    {"multi_asked_for_one_unit", {"DM0"}, 6, 0, true, false, 7, "", 29, 6, true, {6}, {}},
    {"flags_lower_the_block",
     {"TCF5"},
     0,
     0,
     false,
     false,
     7,
     "",
     14,
     0,
     false,
     {0},
     {"block size 14 instead of 29"}},
    {"flags_with_given_block_warn",
     {"TCF0:200"},
     0,
     20,
     false,
     false,
     7,
     "",
     20,
     0,
     false,
     {0},
     {"completion-flag block may hold 21 groups"}},
    {"flags_with_block_14_is_quiet", {"TCF0"}, 0, 14, false, false, 7, "", 14, 0, false, {0}, {}},
    {"block_29_is_quiet", {"DM0"}, 0, 29, false, false, 7, "", 29, 0, false, {0}, {}},
    {"block_30_write_too_long",
     {"DM0"},
     0,
     30,
     false,
     false,
     7,
     "",
     30,
     0,
     false,
     {0},
     {"30-word write frame needs 133"}},
    {"block_31_both_too_long",
     {"DM0"},
     0,
     31,
     false,
     false,
     7,
     "",
     31,
     0,
     false,
     {0},
     {"31-word read reply needs 135", "31-word write frame needs 137"}},
    {"block_zero",
     {"DM0"},
     0,
     -1,
     false,
     false,
     7,
     "--block-size must be at least 1",
     0,
     0,
     false,
     {},
     {}},
    {"binary_on_seven_bits",
     {"DM0"},
     0,
     0,
     false,
     true,
     7,
     "",
     29,
     0,
     false,
     {0},
     {"binary frames carry 8-bit bytes"}},
    {"binary_on_eight_bits", {"DM0"}, 0, 0, false, true, 8, "", 29, 0, false, {0}, {}},
    {"unit_out_of_range", {"DM0"}, 32, 0, false, false, 7, "--unit 32", 0, 0, false, {}, {}},
};

class SettingsTest : public ::testing::TestWithParam<Case> {};

TEST_P(SettingsTest, Derives) {
    const Case &c = GetParam();
    LineRequest request;
    for (const char *text : c.addresses) {
        const AddressResult r = parseOperatorAddress(QLatin1String(text));
        ASSERT_TRUE(r.ok()) << text;
        request.addresses << r.address;
    }
    request.defaultUnit = c.unit;
    // A block size of 0 in the row leaves the request's field untouched, so the derived default
    // applies: 29, or 14 once completion flags are watched.
    if (c.blockSize > 0) {
        request.blockSize = c.blockSize;
    } else if (c.blockSize < 0) {
        request.blockSize = 0;
    }
    request.multiStation = c.multiStation;
    request.binary = c.binary;
    request.dataBits = c.dataBits;

    const LineSettings s = deriveLineSettings(request);
    if (*c.error != '\0') {
        EXPECT_TRUE(s.error.contains(QLatin1String(c.error))) << s.error.toStdString();
        // Nothing else is compared for an unusable request, so the remaining expected values in
        // such a row have no effect.
        return;
    }
    ASSERT_TRUE(s.error.isEmpty()) << s.error.toStdString();
    EXPECT_EQ(s.blockSize, c.expectBlock);
    EXPECT_EQ(s.defaultUnit, c.expectDefaultUnit);
    EXPECT_EQ(s.multiStation, c.expectMulti);
    EXPECT_EQ(std::vector<int>(s.units.begin(), s.units.end()), c.expectUnits);
    // The count must match exactly, so an unexpected extra note fails the row. It also stops the
    // test before the loop could index past the end of the notes.
    ASSERT_EQ(s.notes.size(), int(c.notes.size())) << s.notes.join(QLatin1Char('\n')).toStdString();
    for (size_t i = 0; i < c.notes.size(); ++i) {
        // Only a part of each note is compared, which leaves its other wording free to change.
        EXPECT_TRUE(s.notes[int(i)].contains(QLatin1String(c.notes[i])))
            << s.notes[int(i)].toStdString();
    }
}

INSTANTIATE_TEST_SUITE_P(Table, SettingsTest, ::testing::ValuesIn(kCases),
                         [](const auto &info) { return std::string(info.param.name); });

// The driver writes the station as two hexadecimal characters; a unit number must come out as
// its two decimal digits.
TEST(StationCode, UnitTravelsAsItsDecimalDigits) {
    struct Row {
        int unit;
        int station;
    };
    // Unit 12 becomes 0x12, which is 18 as a number; passed on unchanged it would be written as
    // 0C. Units below 10 look the same either way, so the rows from 10 up are the ones that tell
    // the two apart.
    for (const Row r : {Row{0, 0x00}, Row{5, 0x05}, Row{10, 0x10}, Row{12, 0x12}, Row{31, 0x31}}) {
        EXPECT_EQ(stationCode(r.unit), r.station) << r.unit;
        EXPECT_EQ(unitOfStation(r.station), r.unit) << r.unit;
    }
}

} // namespace
} // namespace host
