/*
 * Checks how classifyResult() splits a driver's integer result code into an outcome, a tag and an
 * other-tag mark, and which outcomes isGiveUp() accepts. Codes outside the known bands must come
 * out as Unknown, with tag 0 and no give-up.
 */
#include "result_codes.h"

#include <gtest/gtest.h>

namespace host {
namespace {

struct Case {
    const char *name;
    int code;
    Outcome outcome;
    bool otherTag;
    int tag;
    bool giveUp;
};

std::ostream &operator<<(std::ostream &os, const Case &c) {
    return os << c.name;
}

// Within a band the tag is the distance from the band's first code: 46 is 41 + 5, so nothing
// received with tag 5. The other-tag bands lie 100 higher: 143 is 141 + 2 and 182 is 171 + 11. The
// rows at 10, 23, 130 and 202 hold the edges and gaps, where a loose range check would show.
const Case kCases[] = {
    {"retry", 0, Outcome::Retry, false, 0, false},
    {"success", 1, Outcome::Success, false, 0, false},
    {"success_other_tag", 100, Outcome::SuccessOtherTag, true, 0, false},
    {"refused", 11, Outcome::Refused, false, 0, true},
    {"refused_tag_11", 22, Outcome::Refused, false, 11, true},
    {"nothing", 41, Outcome::NothingReceived, false, 0, true},
    {"nothing_tag_5", 46, Outcome::NothingReceived, false, 5, true},
    {"length", 71, Outcome::LengthMismatch, false, 0, true},
    {"length_tag_3", 74, Outcome::LengthMismatch, false, 3, true},
    {"refused_other", 111, Outcome::Refused, true, 0, true},
    {"nothing_other_tag_2", 143, Outcome::NothingReceived, true, 2, true},
    {"length_other_tag_11", 182, Outcome::LengthMismatch, true, 11, true},
    {"mode_refused", 201, Outcome::ModeRefused, false, 0, false},
    {"between_bands", 23, Outcome::Unknown, false, 0, false},
    {"below_refused", 10, Outcome::Unknown, false, 0, false},
    {"between_other_bands", 130, Outcome::Unknown, false, 0, false},
    {"above_all", 202, Outcome::Unknown, false, 0, false},
    {"negative", -1, Outcome::Unknown, false, 0, false},
};

class ResultCodeTest : public ::testing::TestWithParam<Case> {};

TEST_P(ResultCodeTest, Classifies) {
    const Case &c = GetParam();
    const ResultInfo r = classifyResult(c.code);
    EXPECT_EQ(r.outcome, c.outcome);
    EXPECT_EQ(r.otherTag, c.otherTag);
    EXPECT_EQ(r.tag, c.tag);
    // A refused mode change is a failure but not a give-up, as are unknown codes.
    EXPECT_EQ(isGiveUp(r.outcome), c.giveUp);
}

INSTANTIATE_TEST_SUITE_P(Table, ResultCodeTest, ::testing::ValuesIn(kCases),
                         [](const auto &info) { return std::string(info.param.name); });

} // namespace
} // namespace host
