// The check of an ordinary reply: its FCS at the positions its reported length gives, the
// direction of the request it answers and, for a write, the end code "00"; and apart from it,
// whether the reply repeats the unit and header of the command it is taken to answer.
#include "hostlink/reply.h"
#include "support/fixture.h"

#include <gtest/gtest.h>

namespace {

using hostlink::ReplyCheck;

constexpr int kWholeReply = -1;

struct ReplyCase {
    const char *name;
    QByteArray reply;
    int length; // the length the host reports; kWholeReply for the reply's size
    int direction;
    ReplyCheck expected;
};

const ReplyCase kReplyCases[] = {
    {"ReadReply", "@00RD00123452*\r", kWholeReply, 0, ReplyCheck::ReadData},
    {"WriteReply", "@00WD0053*\r", kWholeReply, 1, ReplyCheck::WriteDone},
    // A unit that did not write answers with another end code: that is no completed write.
    {"WriteRefusedInRun", "@00WD0152*\r", kWholeReply, 1, ReplyCheck::Refused},
    {"WriteAddressOutsideArea", "@00WD1557*\r", kWholeReply, 1, ReplyCheck::Refused},
    {"WriteFrameTooLong", "@00WD185A*\r", kWholeReply, 1, ReplyCheck::Refused},
    {"ReadEndCodeNotJudged", "@00RD15123456*\r", kWholeReply, 0, ReplyCheck::ReadData},
    // Judged by answersCommand, against the frame in flight.
    {"OtherUnitAndHeaderWithRightFcs", "@05RH0012345B*\r", kWholeReply, 0, ReplyCheck::ReadData},
    {"NoTerminatorButRightFcs", "@00RD00123452#\n", kWholeReply, 0, ReplyCheck::ReadData},
    {"NoStartCharacterButRightFcs", "#00RD00123431*\r", kWholeReply, 0, ReplyCheck::ReadData},
    {"WrongFcs", "@00RD00123453*\r", kWholeReply, 0, ReplyCheck::Refused},
    {"FcsDigitsSwapped", "@05RH001234B5*\r", kWholeReply, 0, ReplyCheck::Refused},
    {"LowercaseFcs", "@05RH0012345b*\r", kWholeReply, 0, ReplyCheck::Refused},
    {"DirectionTwo", "@00RD00123452*\r", kWholeReply, 2, ReplyCheck::Refused},
    {"DirectionMinusOne", "@00RD00123452*\r", kWholeReply, -1, ReplyCheck::Refused},
    // The FCS is looked for where the reported length puts it, whatever follows.
    {"BytesBeyondReportedLength", "@00RD00123452*\rGARBAGE", 15, 0, ReplyCheck::ReadData},
    {"ReportedLengthBeyondBytes", "@00RD00123452*\r", 17, 0, ReplyCheck::Refused},
    {"HalfAReplyReportedWhole", "@00RD00123", 15, 0, ReplyCheck::Refused},
    {"FcsPositionsJustOutside", "@00RD00123452", 15, 0, ReplyCheck::Refused},
    {"ShorterThanAnyReply", "@00WD063*\r", kWholeReply, 1, ReplyCheck::Refused},
};

class ReplyCheckTable : public ::testing::TestWithParam<ReplyCase> {};

TEST_P(ReplyCheckTable, FcsAndDirectionOnly) {
    const ReplyCase &c = GetParam();
    const int length = c.length == kWholeReply ? c.reply.size() : c.length;
    EXPECT_EQ(hostlink::validateReply(c.reply, length, c.direction), c.expected);
}

INSTANTIATE_TEST_SUITE_P(Hostlink, ReplyCheckTable, ::testing::ValuesIn(kReplyCases),
                         [](const auto &info) { return std::string(info.param.name); });

TEST(ReplyCheck, EveryShorterCutOfAGoodReplyIsRefusedAtItsLength) {
    // The host says 15 bytes came, but hands over fewer: no cut may pass.
    const QByteArray good("@00RD00123452*\r");
    for (int n = 0; n < good.size(); ++n)
        EXPECT_EQ(hostlink::validateReply(good.left(n), good.size(), 0), ReplyCheck::Refused)
            << n << " bytes";
}

struct EchoCase {
    const char *name;
    QByteArray reply;
    bool answers;
};

const EchoCase kEchoCases[] = {
    {"SameUnitAndHeader", "@00RD00123452*\r", true},
    {"OtherUnit", "@05RD00123457*\r", false},
    {"OtherHeader", "@00RH0012345E*\r", false},
    {"StartCharacterNotJudged", "#00RD00123431*\r", true},
    {"CutInsideTheHeader", "@00R", false},
    {"Empty", "", false},
};

class ReplyEcho : public ::testing::TestWithParam<EchoCase> {};

TEST_P(ReplyEcho, UnitAndHeaderOfTheCommand) {
    const EchoCase &c = GetParam();
    EXPECT_EQ(hostlink::answersCommand(c.reply, "@00RD0000000157*\r"), c.answers);
}

INSTANTIATE_TEST_SUITE_P(Hostlink, ReplyEcho, ::testing::ValuesIn(kEchoCases),
                         [](const auto &info) { return std::string(info.param.name); });

} // namespace
