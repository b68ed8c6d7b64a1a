/*
 * Checks whether a finished read request brings new data for a watched address. Each row turns the
 * request's raw numbers into one ReadSpan and the parsed operator address into another, then asks
 * refreshes() about the pair. An overlap is enough; the request need not cover the whole watched
 * range.
 */
#include "read_span.h"

#include <gtest/gtest.h>

namespace host {
namespace {

// A retired read request (as ComResult reports it) against a watched address.
struct Case {
    const char *name;
    int areaType; // of the request
    int address;  // in read units: a word, or a flag number
    int count;    // words, or bytes of eight flags
    int station;
    const char *watched;
    int watchedStation;
    bool multiStation;
    bool refreshed;
};

std::ostream &operator<<(std::ostream &os, const Case &c) {
    return os << c.name;
}

// The block rows turn on the last word read: 72 with 29 words ends at 100 and touches DM100, while
// 71 ends at 99 and misses it. IR10.12:8 runs from bit 12 of word 10 to bit 3 of word 11, so a
// read of word 11 alone refreshes it. One flag byte from 0 holds flags 0 to 7; two reach 15 and so
// include TCF13.
const Case kCases[] = {
    {"same_word", 10, 100, 1, 0, "DM100", 0, false, true},
    {"inside_block", 10, 90, 29, 0, "DM100:5", 0, false, true},
    {"block_before", 10, 0, 29, 0, "DM100", 0, false, false},
    {"block_ends_at_it", 10, 72, 29, 0, "DM100", 0, false, true},
    {"block_ends_before_it", 10, 71, 29, 0, "DM100", 0, false, false},
    {"first_block_of_long_range", 10, 0, 29, 0, "DM0:100", 0, false, true},
    {"other_area", 7, 100, 1, 0, "DM100", 0, false, false},
    {"bit_in_word_read", 0, 10, 1, 0, "IR10.03", 0, false, true},
    {"bits_across_words_second_word", 0, 11, 1, 0, "IR10.12:8", 0, false, true},
    {"bit_view_read_serves_word_view", 0, 10, 2, 0, "IR11", 0, false, true},
    {"word_view_read_serves_bit_view", 6, 10, 1, 0, "IR10.03", 0, false, true},
    {"views_separate_with_stations", 6, 10, 1, 0, "IR10.03", 0, true, false},
    {"flags_in_group", 4, 0, 1, 0, "TCF5", 0, false, true},
    {"flags_next_group", 4, 8, 1, 0, "TCF5", 0, false, false},
    {"flags_long_block", 4, 0, 2, 0, "TCF13", 0, false, true},
    {"flag_views_keep_their_own_image", 5, 0, 1, 0, "TCF5", 0, false, false},
    {"tc_present_values_not_flags", 11, 5, 1, 0, "TCF5", 0, false, false},
    {"other_station", 10, 100, 1, 0x05, "5:DM100", 0x01, true, false},
    {"same_station", 10, 100, 1, 0x05, "5:DM100", 0x05, true, true},
};

class ReadSpanTest : public ::testing::TestWithParam<Case> {};

TEST_P(ReadSpanTest, Refreshes) {
    const Case &c = GetParam();
    const AddressResult w = parseOperatorAddress(QLatin1String(c.watched));
    ASSERT_TRUE(w.ok()) << c.watched;
    const ReadSpan request = spanOfRequest(c.areaType, c.address, c.count, c.station);
    // The station comes from the row, not from the prefix in the text: "5:DM100" is paired with
    // station 0x01 in one row to get a mismatch.
    const ReadSpan watched = spanOfAddress(w.address, c.watchedStation);
    EXPECT_EQ(refreshes(request, watched, c.multiStation), c.refreshed);
}

INSTANTIATE_TEST_SUITE_P(Table, ReadSpanTest, ::testing::ValuesIn(kCases),
                         [](const auto &info) { return std::string(info.param.name); });

} // namespace
} // namespace host
