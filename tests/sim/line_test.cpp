// The line as a whole: multi-drop addressing, split responses with the CR handshake, split
// writes, unit setups and the counts. Frames are worked out by hand from the protocol.

#include "sim_test_support.h"

#include <gtest/gtest.h>

#include <cstddef>
#include <vector>

namespace {

using sim::Mode;
using simtest::exchange;

// --- multi-drop ----------------------------------------------------------------------------

TEST(MultiDrop, EachUnitAnswersOnlyItsOwnDecimalNumber) {
    // 10 and 16 are chosen because 16 is "10" in hexadecimal. A line that read unit numbers as hex
    // would send the frame for "10" to the wrong unit.
    sim::Line line = simtest::makeLine({0, 10, 16}, Mode::Monitor);
    // A unit number is two decimal digits on the line: unit 10 is "10", unit 16 is "16".
    EXPECT_EQ(exchange(line, "@10RD0000000156*\r"), QByteArray("@10RD00000057*\r"));
    EXPECT_EQ(exchange(line, "@16RD0000000150*\r"), QByteArray("@16RD00000051*\r"));
    EXPECT_EQ(exchange(line, "@00RD0000000157*\r"), QByteArray("@00RD00000056*\r"));
}

TEST(MultiDrop, FramesForOtherUnitsGetNoAnswer) {
    sim::Line line = simtest::makeLine({0, 10, 16}, Mode::Monitor);
    EXPECT_EQ(exchange(line, "@22RD0000000157*\r"), QByteArray());
    EXPECT_EQ(exchange(line, "@05RD0000000152*\r"), QByteArray());
    // "0A" would be hexadecimal for 10, and unit 10 is on this line, so an answer here would mean
    // the number was read as hex.
    EXPECT_EQ(exchange(line, "@0ARD0000000126*\r"), QByteArray()); // not a decimal number
    EXPECT_EQ(line.stats().ignored, 3);
    // The line is still in step afterwards.
    EXPECT_EQ(exchange(line, "@10RD0000000156*\r"), QByteArray("@10RD00000057*\r"));
}

TEST(MultiDrop, UnitsHaveTheirOwnMemory) {
    sim::Line line = simtest::makeLine({0, 10}, Mode::Monitor);
    EXPECT_EQ(exchange(line, "@00WD0100123456*\r"), QByteArray("@00WD0053*\r"));
    // Reads the address just written in unit 0, so 1234 in this reply would mean the two units
    // share their words.
    EXPECT_EQ(exchange(line, "@10RD0100000157*\r"), QByteArray("@10RD00000057*\r"));
    EXPECT_EQ(exchange(line, "@00RD0100000156*\r"), QByteArray("@00RD00123452*\r"));
}

TEST(MultiDrop, UnitsHaveTheirOwnMode) {
    sim::Line line = simtest::makeLine({0, 10}, Mode::Run);
    // SC with 02 moves unit 0 out of Run mode. Unit 10 gets no such command and still refuses a
    // write with end code 01, while the same write to unit 0 now succeeds.
    EXPECT_EQ(exchange(line, "@00SC0252*\r"), QByteArray("@00SC0050*\r"));
    EXPECT_EQ(exchange(line, "@10WD0100123457*\r"), QByteArray("@10WD0153*\r"));
    EXPECT_EQ(exchange(line, "@00WD0100123456*\r"), QByteArray("@00WD0053*\r"));
}

TEST(MultiDrop, NewLineStartsEveryUnitInRunMode) {
    sim::LineConfig config;
    config.units = {sim::UnitConfig{0, false, {}}, sim::UnitConfig{3, false, {}}};
    sim::Line line(config);
    for (const sim::Unit &u : line.units()) {
        EXPECT_EQ(u.mode, Mode::Run) << "unit " << u.config.number;
    }
}

// --- unit setups -----------------------------------------------------------------------------

TEST(UnitSetup, DeadUnitNeverAnswers) {
    sim::LineConfig config;
    config.live = false;
    // The fields are the unit number, whether the unit is dead, and the end code with which it
    // refuses a mode change; an empty one means it does not refuse.
    config.units = {sim::UnitConfig{0, false, {}}, sim::UnitConfig{5, true, {}}};
    sim::Line line(config);
    EXPECT_EQ(exchange(line, "@05RD0000000152*\r"), QByteArray());
    EXPECT_EQ(exchange(line, "@05RD0000000153*\r"), QByteArray()); // not even an FCS error
    EXPECT_EQ(exchange(line, "@00RD0000000157*\r"), QByteArray("@00RD00000056*\r"));
    // Frames for a dead unit are counted as ignored, just like those for a number that is not on
    // the line.
    EXPECT_EQ(line.stats().ignored, 2);
}

TEST(UnitSetup, RefusingUnitAnswersModeChangeWithItsCodeAndStaysInRun) {
    sim::LineConfig config;
    config.live = false;
    config.units = {sim::UnitConfig{1, false, sim::EndCode::NotInRunMode}};
    sim::Line line(config);
    EXPECT_EQ(exchange(line, "@01SC0253*\r"), QByteArray("@01SC0150*\r"));
    EXPECT_EQ(line.unit(1)->mode, Mode::Run);
    // This 01 has another source than the one above: the refused change left the unit in Run mode,
    // and there a write is not allowed.
    EXPECT_EQ(exchange(line, "@01WD0100123457*\r"), QByteArray("@01WD0153*\r"));
}

TEST(UnitSetup, RefusalCodeIsTheConfiguredOne) {
    sim::LineConfig config;
    config.live = false;
    // The cast puts in a code of the test's own choosing. It has to appear in the reply as the two
    // hex digits 21, so a fixed refusal code would be caught.
    config.units = {sim::UnitConfig{1, false, static_cast<sim::EndCode>(0x21)}};
    sim::Line line(config);
    EXPECT_EQ(exchange(line, "@01SC0253*\r"), QByteArray("@01SC2152*\r"));
}

// --- split responses -------------------------------------------------------------------------

// Word i of DM 100.. holds 0x1000 + i.
void fillDm100(sim::Line &line, int count) {
    // Each word differs from its neighbours, so a word lost or repeated at a frame boundary shows.
    // The 31st word, i = 30, is 101E.
    for (int i = 0; i < count; ++i) {
        line.unit(0)->memory.write(sim::Area::Dm, 100 + i, static_cast<quint16>(0x1000 + i));
    }
}

// Completion flag i is on when i is a multiple of 3.
void fillFlags(sim::Line &line) {
    // A pattern with a period of 3 makes a split that is off by one flag visible in the data.
    for (int i = 0; i < 512; ++i) {
        line.unit(0)->memory.setFlag(i, i % 3 == 0);
    }
}

// Gives fillDm100 the one-argument form that the fill pointer in the table below needs.
void fill31Words(sim::Line &line) {
    fillDm100(line, 31);
}

// One boundary of a split response each: the unit's first frame, the frames it sends for each
// later CR of the host, and silence for a CR after the last frame. The first frame of a split
// response ends with FCS and a bare CR, no "*"; a later frame waits for the host's CR and carries
// only data and its own FCS.
struct SplitBoundaryCase {
    const char *name;
    void (*fill)(sim::Line &);
    const char *command;
    const char *first;
    int firstSize; // characters in the first frame: never more than 131
    // Empty when the whole response fits into the first frame.
    std::vector<const char *> later;
};

class SplitResponseBoundary : public testing::TestWithParam<SplitBoundaryCase> {};

TEST_P(SplitResponseBoundary, FramesThenSilence) {
    const SplitBoundaryCase &c = GetParam();
    sim::Line line = simtest::makeLine({0}, Mode::Run);
    c.fill(line);
    const QByteArray first = exchange(line, c.command);
    EXPECT_EQ(first, QByteArray(c.first));
    EXPECT_EQ(first.size(), c.firstSize);
    for (std::size_t i = 0; i < c.later.size(); ++i) {
        SCOPED_TRACE(testing::Message() << "later frame " << i);
        EXPECT_EQ(exchange(line, "\r"), QByteArray(c.later[i]));
    }
    // After the last frame the transfer is over, so one more CR must find nothing to send.
    EXPECT_EQ(exchange(line, "\r"), QByteArray());
}

// Thirty words make 7 + 120 + 2 + 2 = 131 characters: header, data, FCS, "*" and CR. A 31st word
// would not fit, so it goes into a second frame and the first, now without "*", has 130. Without
// the "*" there is room for 121 flags, as with 128 flags, which split into 121 and 7. With exactly
// 121 the first frame takes only 120, because the last frame must carry at least one.
const SplitBoundaryCase kSplitBoundaryCases[] = {
    {"ThirtyWordsFitInOneFrameOf131Characters",
     fill31Words,
     "@00RD0100003054*\r",
     "@00RD001000100110021003100410051006100710081009100A100B100C100D"
     "100E100F1010101110121013101410151016101710181019101A101B101C101D"
     "55*\r",
     131,
     {}},
    {"ThirtyOneWordsComeInTwoFramesWithTheCrHandshake",
     fill31Words,
     "@00RD0100003155*\r",
     "@00RD001000100110021003100410051006100710081009100A100B100C100D"
     "100E100F1010101110121013101410151016101710181019101A101B101C101D"
     "55\r",
     130,
     {"101E75*\r"}},
    {"HundredTwentyFlagsFitInOneFrame",
     fillFlags,
     "@00RG0000012056*\r",
     "@00RG0010010010010010010010010010010010010010010010010010010010010010010"
     "010010010010010010010010010010010010010010010010010010055*\r",
     131,
     {}},
    {"OneFlagTooManyForOneFrameLeavesOneForTheLast",
     fillFlags,
     "@00RG0000012157*\r",
     "@00RG0010010010010010010010010010010010010010010010010010010010010010010"
     "010010010010010010010010010010010010010010010010010010055\r",
     130,
     {"131*\r"}},
    {"FlagsFill121InTheFirstFrame",
     fillFlags,
     "@00RG000001285E*\r",
     "@00RG0010010010010010010010010010010010010010010010010010010010010010010"
     "0100100100100100100100100100100100100100100100100100100164\r",
     131,
     {"001001030*\r"}},
};

INSTANTIATE_TEST_SUITE_P(Line, SplitResponseBoundary, testing::ValuesIn(kSplitBoundaryCases),
                         [](const testing::TestParamInfo<SplitBoundaryCase> &info) {
                             return std::string(info.param.name);
                         });

TEST(SplitResponse, NothingMoreIsSentWithoutTheCr) {
    sim::Line line = simtest::makeLine({0}, Mode::Run);
    fillDm100(line, 31);
    // receive is used here and not exchange, because the number of replies matters and not just
    // their bytes.
    const QList<sim::Exchange> first = line.receive("@00RD0100003155*\r");
    ASSERT_EQ(first.size(), 1);
    EXPECT_EQ(first.first().replies.size(), 1);
}

TEST(SplitResponse, ANewCommandAbandonsTheRest) {
    sim::Line line = simtest::makeLine({0}, Mode::Run);
    fillDm100(line, 31);
    ASSERT_TRUE(exchange(line, "@00RD0100003155*\r").endsWith("55\r"));
    EXPECT_EQ(exchange(line, "@00RD0000000157*\r"), QByteArray("@00RD00000056*\r"));
    // The new command has dropped the waiting word 101E, so this CR must not bring it out.
    EXPECT_EQ(exchange(line, "\r"), QByteArray());
}

TEST(SplitResponse, PresentValuesSplitLikeWords) {
    sim::Line line = simtest::makeLine({0}, Mode::Run);
    const QByteArray first = exchange(line, "@00RC0000003153*\r");
    EXPECT_EQ(first.size(), 130); // 7 + 4 x 30 + FCS + CR
    EXPECT_TRUE(first.startsWith("@00RC00"));
    // Four zeros of data, then the FCS 00, since equal characters cancel in pairs under XOR.
    EXPECT_EQ(exchange(line, "\r"), QByteArray("000000*\r"));
}

// An XOR written here, apart from the simulator's own.
QByteArray xorHex(const QByteArray &text) {
    // For "101E" the result is 75, the FCS of the second frame in the table above. The padding
    // keeps a leading zero, so a value of 2 becomes "02". The cast to unsigned char keeps a
    // negative char from setting the upper bits.
    unsigned x = 0;
    for (char c : text) {
        x ^= static_cast<unsigned char>(c);
    }
    return QByteArray::number(x, 16).toUpper().rightJustified(2, '0');
}

TEST(SplitResponse, WholeDmAreaForCountZero) {
    sim::Line line = simtest::makeLine({0}, Mode::Run);
    for (int i = 0; i < 10000; ++i) {
        // The cast wraps values above 65535: word 9363 would be 65541 and is stored as 5. The
        // check at the end applies the same cast.
        line.unit(0)->memory.write(sim::Area::Dm, i, static_cast<quint16>(i * 7));
    }
    QList<QByteArray> frames;
    frames.append(exchange(line, "@00RD0000000056*\r"));
    // The limit of 1000 ends the loop if a frame closed by "*" does not come, for instance when
    // the line falls silent.
    while (!frames.last().endsWith("*\r") && frames.size() < 1000) {
        frames.append(exchange(line, "\r"));
    }
    // 30 words in the first frame, 31 in each later one: 1 + ceil(9970 / 31) frames.
    ASSERT_EQ(frames.size(), 323);
    EXPECT_TRUE(frames.first().startsWith("@00RD00"));
    QByteArray data;
    for (int f = 0; f < frames.size(); ++f) {
        const QByteArray &frame = frames.at(f);
        SCOPED_TRACE(testing::Message() << "frame " << f);
        const bool last = f == frames.size() - 1;
        EXPECT_LE(frame.size(), 131);
        EXPECT_EQ(frame.endsWith("*\r"), last);
        // The last frame ends in FCS, "*" and CR, 4 characters; the earlier ones have no "*", so
        // 3. What remains is exactly the text the FCS covers.
        const QByteArray body = frame.left(frame.size() - (last ? 4 : 3));
        EXPECT_EQ(frame.mid(body.size(), 2), xorHex(body));
        // Only the first frame has the 7-character header "@00RD00"; later ones are pure data, and
        // joining them gives 4 digits for each of the 10000 words.
        data += f == 0 ? body.mid(7) : body;
    }
    ASSERT_EQ(data.size(), 40000);
    // 29 and 30 lie on either side of the first frame boundary, 6655 and 6656 at the start of the
    // gap, 6999 and 7000 at its end.
    for (int i : {0, 29, 30, 6655, 6656, 6999, 7000, 9999}) {
        // Words 6656 to 6999 were written like the rest but must read as zero.
        const quint16 expected = i >= 6656 && i < 7000 ? 0 : static_cast<quint16>(i * 7);
        EXPECT_EQ(data.mid(i * 4, 4),
                  QByteArray::number(expected, 16).toUpper().rightJustified(4, '0'))
            << "DM " << i;
    }
}

// --- split writes ----------------------------------------------------------------------------

struct SplitWriteCase {
    const char *name;
    const char *later;      // the second frame, after "@00WD010011112222" + FCS + CR
    const char *reply;      // the unit's answer to it
    const char *afterwards; // answer to a further later frame "555500*\r" (nullptr: silence)
};

class SplitWriteLaterFrame : public testing::TestWithParam<SplitWriteCase> {};

TEST_P(SplitWriteLaterFrame, AnswersAndKeepsWhatCameBefore) {
    const SplitWriteCase &c = GetParam();
    sim::Line line = simtest::makeLine({0}, Mode::Monitor);
    // The missing "*" marks this frame as not the last. The unit answers with a bare CR, which
    // asks for the next one.
    ASSERT_EQ(exchange(line, "@00WD01001111222252\r"), QByteArray("\r"));
    EXPECT_EQ(exchange(line, c.later), QByteArray(c.reply));
    // What the first frame carried is written whatever became of the second.
    EXPECT_EQ(line.unit(0)->memory.read(sim::Area::Dm, 100), 0x1111);
    EXPECT_EQ(line.unit(0)->memory.read(sim::Area::Dm, 101), 0x2222);
    // Tells whether the transfer is still open. After a last frame or an error the text belongs to
    // nothing and gets silence; after MiddleFrame it is the closing frame and brings the normal
    // end code.
    EXPECT_EQ(exchange(line, "555500*\r"), QByteArray(c.afterwards == nullptr ? "" : c.afterwards));
}

// Each faulty row is wrong in one way. 3333 has FCS 00, so 01 gives A3. 123 has the right FCS 30
// but is not a whole word, and "0" is shorter than an FCS: both give A4. 12G4 has the right FCS 70
// but G is no hex digit, giving A5. The 132 zeros have the right FCS 00, so only the length is at
// fault, giving A8.
const SplitWriteCase kSplitWriteCases[] = {
    {"LastFrame", "444400*\r", "@00WD0053*\r", nullptr},
    {"MiddleFrame", "333300\r", "\r", "@00WD0053*\r"},
    {"FcsError", "333301*\r", "@00WDA321*\r", nullptr},
    {"FormatError", "12330*\r", "@00WDA426*\r", nullptr},
    {"NoRoomForFcs", "0*\r", "@00WDA426*\r", nullptr},
    {"EntryNumberError", "12G470*\r", "@00WDA527*\r", nullptr},
    {"FrameLengthError", // 132 zeros, FCS, "*", CR: 136 characters
     "000000000000000000000000000000000000000000000000000000000000000000"
     "00000000000000000000000000000000000000000000000000000000000000000000*\r",
     "@00WDA82A*\r", nullptr},
};

INSTANTIATE_TEST_SUITE_P(Line, SplitWriteLaterFrame, testing::ValuesIn(kSplitWriteCases),
                         [](const testing::TestParamInfo<SplitWriteCase> &info) {
                             return std::string(info.param.name);
                         });

TEST(SplitWrite, ThreeFramesWriteConsecutiveWords) {
    sim::Line line = simtest::makeLine({0}, Mode::Monitor);
    EXPECT_EQ(exchange(line, "@00WD01001111222252\r"), QByteArray("\r"));
    EXPECT_EQ(exchange(line, "333300\r"), QByteArray("\r"));
    EXPECT_EQ(exchange(line, "444400*\r"), QByteArray("@00WD0053*\r"));
    // The later frames carry no address: the unit goes on from where the previous frame ended, 100
    // and 101, then 102, then 103. Word 104 shows that nothing was written beyond that.
    const sim::UnitMemory &m = line.unit(0)->memory;
    EXPECT_EQ(m.read(sim::Area::Dm, 102), 0x3333);
    EXPECT_EQ(m.read(sim::Area::Dm, 103), 0x4444);
    EXPECT_EQ(m.read(sim::Area::Dm, 104), 0x0000);
}

TEST(SplitWrite, LaterFrameRunningPastTheAreaIsAnEntryNumberError) {
    sim::Line line = simtest::makeLine({0}, Mode::Monitor);
    // 9999 is the last DM word, so the first frame fits exactly and the next word would land on
    // 10000. The error comes only with that later frame, and the word already written stays.
    EXPECT_EQ(exchange(line, "@00WD9999111153\r"), QByteArray("\r"));
    EXPECT_EQ(exchange(line, "222200*\r"), QByteArray("@00WDA527*\r"));
    EXPECT_EQ(line.unit(0)->memory.read(sim::Area::Dm, 9999), 0x1111);
}

TEST(SplitWrite, PresentValuesAreCheckedAsBcdInLaterFrames) {
    sim::Line line = simtest::makeLine({0}, Mode::Monitor);
    EXPECT_EQ(exchange(line, "@00WC0000000155\r"), QByteArray("\r"));
    // 12A4 is good hexadecimal and its FCS 76 is right, but A is no decimal digit. A present value
    // must be BCD, so the unit refuses with A5 and leaves the second value at zero.
    EXPECT_EQ(exchange(line, "12A476*\r"), QByteArray("@00WCA520*\r"));
    EXPECT_EQ(line.unit(0)->memory.read(sim::Area::TcPresent, 0), 0x0001);
    EXPECT_EQ(line.unit(0)->memory.read(sim::Area::TcPresent, 1), 0x0000);
}

TEST(SplitWrite, PresentValuesInTwoFrames) {
    sim::Line line = simtest::makeLine({0}, Mode::Monitor);
    EXPECT_EQ(exchange(line, "@00WC0000000155\r"), QByteArray("\r"));
    EXPECT_EQ(exchange(line, "000202*\r"), QByteArray("@00WC0054*\r"));
    EXPECT_EQ(line.unit(0)->memory.read(sim::Area::TcPresent, 1), 0x0002);
}

struct SplitFirstCase {
    const char *name;
    Mode mode;
    const char *first; // a first frame ending with FCS and a bare CR
    const char *reply;
};

class SplitFirstFrame : public testing::TestWithParam<SplitFirstCase> {};

TEST_P(SplitFirstFrame, IsRefusedAndStartsNoTransfer) {
    const SplitFirstCase &c = GetParam();
    sim::Line line = simtest::makeLine({0}, c.mode);
    // The refusal is a complete reply closed by "*", not the bare CR that would invite another
    // frame.
    EXPECT_EQ(exchange(line, c.first), QByteArray(c.reply));
    // Had the refused frame opened a transfer, this text would be taken as its closing frame and
    // answered.
    EXPECT_EQ(exchange(line, "555500*\r"), QByteArray());
    EXPECT_EQ(line.unit(0)->memory.read(sim::Area::Dm, 100), 0x0000);
}

// The first three frames have a correct FCS, and their commands are refused with 14 merely for
// coming without "*". A DM write may be split, so in RunMode the mode is what refuses it, with 01.
// In FcsError the sum should be 52 and 00 is sent, giving 13.
const SplitFirstCase kSplitFirstCases[] = {
    {"ReadMayNotBeSplit", Mode::Monitor, "@00RD0000000157\r", "@00RD1453*\r"},
    {"FlagWriteMayNotBeSplit", Mode::Monitor, "@00WG0000161\r", "@00WG1455*\r"},
    {"ModeChangeMayNotBeSplit", Mode::Run, "@00SC0252\r", "@00SC1455*\r"},
    {"RunMode", Mode::Run, "@00WD0100111152\r", "@00WD0152*\r"},
    {"FcsError", Mode::Monitor, "@00WD0100111100\r", "@00WD1351*\r"},
};

INSTANTIATE_TEST_SUITE_P(Line, SplitFirstFrame, testing::ValuesIn(kSplitFirstCases),
                         [](const testing::TestParamInfo<SplitFirstCase> &info) {
                             return std::string(info.param.name);
                         });

TEST(SplitWrite, TextWithoutATransferIsIgnored) {
    sim::Line line = simtest::makeLine({0}, Mode::Monitor);
    EXPECT_EQ(exchange(line, "555500*\r"), QByteArray());
    EXPECT_EQ(line.stats().ignored, 1);
}

// --- stream and counts -----------------------------------------------------------------------

TEST(Stream, FrameArrivingByteByByteIsAnsweredOnceAtTheCr) {
    sim::Line line = simtest::makeLine({0}, Mode::Run);
    const QByteArray frame("@00RD0000000157*\r");
    QByteArray sent;
    for (int i = 0; i < frame.size(); ++i) {
        const QByteArray reply = exchange(line, frame.mid(i, 1));
        // A reply is allowed only after the last byte, the CR. An answer to any earlier byte would
        // mean the unit did not wait for the end of the frame.
        EXPECT_TRUE(i == frame.size() - 1 || reply.isEmpty()) << "after byte " << i;
        sent += reply;
    }
    EXPECT_EQ(sent, QByteArray("@00RD00000056*\r"));
}

TEST(Stream, NoiseBeforeTheFrameIsSkipped) {
    sim::Line line = simtest::makeLine({0}, Mode::Run);
    // The length 3 is needed because the text starts with a zero byte, at which a plain C string
    // would end. The noise would then be empty and the test would check nothing.
    EXPECT_EQ(exchange(line, QByteArray("\x00\xff#", 3) + "@00RD0000000157*\r"),
              QByteArray("@00RD00000056*\r"));
}

TEST(Stream, FrameCutShortByTheNextOneIsDropped) {
    sim::Line line = simtest::makeLine({0}, Mode::Run);
    // The cut frame has no CR, so the second "@" discards it, and just one reply comes back.
    EXPECT_EQ(exchange(line, "@00RD000@00RD0000000157*\r"), QByteArray("@00RD00000056*\r"));
}

TEST(Stream, CountsWhatCameAndWhatWent) {
    sim::Line line = simtest::makeLine({0}, Mode::Run);
    fillDm100(line, 31);
    (void)exchange(line, "@00RD0100003155*\r"); // two frames out, one CR in
    (void)exchange(line, "\r");
    (void)exchange(line, "@05RD0000000152*\r"); // another unit's
    (void)exchange(line, "\r");                 // nothing to continue
    (void)exchange(line, "@00XX000040*\r");     // IC
    // Three frames began with "@": the read, the one for unit 5 and the unknown command. Of the
    // two CRs the first fetched a frame and the second found nothing, so it counts as ignored
    // together with the frame for unit 5. The three answers are both parts of the split read and
    // the reply to the unknown command.
    const sim::LineStats &s = line.stats();
    EXPECT_EQ(s.framesReceived, 3);
    EXPECT_EQ(s.delimiters, 2);
    EXPECT_EQ(s.ignored, 2);
    EXPECT_EQ(s.answered, 3);
}

} // namespace
