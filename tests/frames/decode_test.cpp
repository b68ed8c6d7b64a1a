// Taking the data field of a read reply apart: words of four characters, groups of eight
// completion flags, and items that the reply does not hold.
#include "hostlink/reply.h"
#include "support/fixture.h"

#include <gtest/gtest.h>

#include <optional>
#include <vector>

namespace {

// Feeds literal replies to the word decoder or the flag decoder, as the row's kind selects, and
// compares the items that come back. Data offset and length are given by hand, so a reply may hold
// fewer characters than the length promises.
enum class Items { Words, FlagGroups };
// Decoded items are 16-bit unsigned, so -1 cannot be mistaken for a value.
constexpr int kAbsent = -1;

struct DecodeCase {
    const char *name;
    Items kind;
    QByteArray reply;
    int dataOffset;
    int dataLength;
    std::vector<int> expected; // kAbsent for an item past the end of the reply
};

// Letters count on from 'A' as ten and are cut to four bits: 'G' is 16 and gives 0, 'Z' is 35 and
// gives 3. A length of 6 yields one word, the odd two characters being dropped. The first flag
// character is bit 0, so "01000000" is 0x02.
const DecodeCase kDecodeCases[] = {
    {"TwoWordsUpperAndLowerDigits", Items::Words, "@00RD0012AB00ff56*\r", 7, 8, {0x12AB, 0x00FF}},
    {"LowercaseInsideAWord", Items::Words, "@00RD0000a007*\r", 7, 4, {0x00A0}},
    {"ColonToQuestionMarkAreTenToFifteen", Items::Words, "@00RD00:;<=56*\r", 7, 4, {0xABCD}},
    {"NonHexCharactersAreCutToFourBits", Items::Words, "@00RD00G@Z03B*\r", 7, 4, {0x0030}},
    {"DataLengthZero", Items::Words, "@00RD0056*\r", 7, 0, {}},
    {"DataLengthOfAPartWord", Items::Words, "@00RD00123452*\r", 7, 6, {0x1234}},
    {"SecondWordPastTheEnd", Items::Words, "@00RD001234", 7, 8, {0x1234, kAbsent}},
    {"WordCutShort", Items::Words, "@00RD00123", 7, 4, {kAbsent}},
    {"TwoFlagGroups", Items::FlagGroups, "@00RG00100000000100000055*\r", 7, 16, {0x01, 0x02}},
    {"FlagTakesLowestBitOnly", Items::FlagGroups, "@00RG003000000056*\r", 7, 8, {0x01}},
    {"FlagOfEvenDigitIsOff", Items::FlagGroups, "@00RG002111111156*\r", 7, 8, {0xFE}},
    {"FlagGroupCutShort", Items::FlagGroups, "@00RG001111111", 7, 8, {kAbsent}},
    {"FlagDataLengthZero", Items::FlagGroups, "@00RG0055*\r", 7, 0, {}},
};

class DecodeTable : public ::testing::TestWithParam<DecodeCase> {};

TEST_P(DecodeTable, ItemsOfTheDataField) {
    const DecodeCase &c = GetParam();
    const hostlink::ReplyItems items =
        c.kind == Items::Words ? hostlink::decodeWords(c.reply, c.dataOffset, c.dataLength)
                               : hostlink::decodeFlagGroups(c.reply, c.dataOffset, c.dataLength);
    std::vector<int> got;
    for (const std::optional<uint16_t> &item : items)
        got.push_back(item ? *item : kAbsent);
    // Comparing whole vectors also checks the item count: a cut item must stay in its place as
    // absent, not vanish.
    EXPECT_EQ(got, c.expected);
}

INSTANTIATE_TEST_SUITE_P(Hostlink, DecodeTable, ::testing::ValuesIn(kDecodeCases),
                         [](const auto &info) { return std::string(info.param.name); });

} // namespace
