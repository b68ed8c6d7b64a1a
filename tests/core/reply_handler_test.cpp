// DataCom: how a reply is judged, what each outcome reports, the repeats and the giving up, the
// read cycle, the result record, and read data reaching the image.
#include "exchange_fixture.h"

#include <gtest/gtest.h>

#include <string>

namespace {

// Checks how DataCom turns a reply into a result code and what follows for the queues, the retry
// counters, the read cycle, comResult and the image. Most tests call switchUnit() first, so that
// the next frame is the command under test and not "SC02", then queue a request and answer its
// frame through step() or exchange(). A failure within the retry limit gives 0 and keeps the frame
// for a repeat; past the limit its code is 11 for a refused reply, 41 for none and 71 for a wrong
// length. With retryLimit 0 the first failure therefore shows its code at once.
class ReplyHandler : public ExchangeFixture {};

// The reply is correct in itself, with the right FCS and the word 1234, so the untouched image
// shows that nothing is decoded unless a frame is waiting for it. The retry count of 2 is neither
// raised nor cleared.
TEST_F(ReplyHandler, NothingInFlightChangesNothing) {
    const QByteArray reply("@00RD00123452*\r");
    info.retryCount = 2;
    const ComResult *r = d->DataCom(&reply, reply.size());
    EXPECT_EQ(r, &d->comResult);
    EXPECT_EQ(r->resultCode, 1);
    EXPECT_EQ(info.retryCount, 2);
    EXPECT_EQ(d->lastReplyFailed.load(), 0);
    EXPECT_EQ(d->LocalImage.dmImage[0], 0);
}

TEST_F(ReplyHandler, NullReplyCountsAsNothingReceived) {
    info.retryLimit = 0;
    switchUnit(0);
    d->AddListReadVar(request(0, 10, 0, 1));
    ASSERT_NE(d->ComCommunication(), nullptr);
    // 15 is the length of a correct one-word reply, so the length alone would pass; the null
    // pointer still has to be taken as silence.
    EXPECT_EQ(d->DataCom(nullptr, 15)->resultCode, 41);
}

// Replies to a one-word read of DM 0, handed over as they stand. retryLimit 0: the first
// failure gives up and reports its code.
constexpr int kWholeReply = -1;

struct ReadReplyCase {
    // Used as the gtest name of the case: letters, digits and underscores, with no repeats in the
    // table.
    const char *name;
    QByteArray reply;
    // The length told to DataCom, which may differ from the number of bytes in reply; kWholeReply
    // stands for the true size.
    int reportedLength;
    int code;
    uint16_t dm0; // DM 0 in the image afterwards
};

// A one-word reply has 15 bytes: 11 around the data and 4 hex digits. Any other reported length
// gives 71 before the contents matter, as with the 11 bytes of "@00RD1453*\r". At the right length
// the FCS and the echoed unit and header decide between 1 and 11. The FCS must be in upper case:
// the word 0888 gives 5E, and "5e" is refused. For a read neither the end code nor the terminator
// is judged.
const ReadReplyCase kReadReplyCases[] = {
    {"Correct", "@00RD00BEEF52*\r", kWholeReply, 1, 0xBEEF},
    {"OtherUnitAndHeaderRightFcs", "@05RH00BEEF5B*\r", kWholeReply, 11, 0},
    {"NoTerminatorRightFcs", "@00RD00BEEF52##", kWholeReply, 1, 0xBEEF},
    {"ErrorEndCodeIgnored", "@00RD15BEEF56*\r", kWholeReply, 1, 0xBEEF},
    {"WrongFcs", "@00RD00BEEF53*\r", kWholeReply, 11, 0},
    {"LowercaseFcs", "@00RD0008885e*\r", kWholeReply, 11, 0},
    {"UppercaseOfTheSame", "@00RD0008885E*\r", kWholeReply, 1, 0x0888},
    {"ReportedLengthBeyondBytes", "@00RD00BEEF52*", 15, 11, 0},
    {"ErrorEndCodeWithoutData", "@00RD1453*\r", kWholeReply, 71, 0},
    {"OneByteLonger", "@00RD00BEEF062*\r", kWholeReply, 71, 0},
    {"TruncatedReportedAsItCame", "@00RD00BEEF52", kWholeReply, 71, 0},
    {"NothingReceived", "", 0, 41, 0},
};

class ReadReply : public ExchangeFixture, public ::testing::WithParamInterface<ReadReplyCase> {};

TEST_P(ReadReply, JudgedByLengthFcsAndEcho) {
    const ReadReplyCase &c = GetParam();
    info.retryLimit = 0;
    switchUnit(0);
    d->AddListReadVar(request(0, 10, 0, 1));
    ASSERT_EQ(next(), QByteArray("@00RD0000000157*\r"));
    // The host passes bytes and length separately, so a case can report 15 for the 14 bytes it
    // hands over.
    const int length = c.reportedLength == kWholeReply ? c.reply.size() : c.reportedLength;
    EXPECT_EQ(exchange(c.reply, length), c.code);
    // A refused reply must leave the word at 0 even where its data digits are readable.
    EXPECT_EQ(d->LocalImage.dmImage[0], c.dm0);
    EXPECT_TRUE(d->sendList.isEmpty()) << "answered or given up";
}

INSTANTIATE_TEST_SUITE_P(ReplyHandler, ReadReply, ::testing::ValuesIn(kReadReplyCases),
                         [](const auto &info) { return std::string(info.param.name); });

// A reply that names another unit or another command than the frame in flight is a late or a
// foreign one: refused like a garbled reply, and nothing of it stored. retryLimit 0.
struct EchoCase {
    // Becomes the gtest name of the case, as in the tables above and below.
    const char *name;
    bool multiStation; // the request goes to unit 1 of two; else to unit 0, the only one
    bool write;
    QByteArray reply;
    // 1 when the reply belongs to the frame in flight, 11 when it does not.
    int code;
};

// The replies all have the right length and a right FCS, so an 11 can come only from the unit
// number or the header. "@05RD00BEEF57*\r", for example, is a correct answer from unit 5 to a
// question put to unit 0.
const EchoCase kEchoCases[] = {
    {"ReadOwn", false, false, "@00RD00BEEF52*\r", 1},
    {"ReadOtherUnit", false, false, "@05RD00BEEF57*\r", 11},
    {"ReadOtherHeader", false, false, "@00RH00BEEF5E*\r", 11},
    {"WriteOwn", false, true, "@00WD0053*\r", 1},
    {"WriteOtherUnit", false, true, "@01WD0052*\r", 11},
    {"WriteOtherHeader", false, true, "@00WH005F*\r", 11},
    {"MultiReadOwn", true, false, "@01RD00BEEF53*\r", 1},
    {"MultiReadOtherUnit", true, false, "@00RD00BEEF52*\r", 11},
    {"MultiReadOtherHeader", true, false, "@01RH00BEEF5F*\r", 11},
    {"MultiWriteOwn", true, true, "@01WD0052*\r", 1},
    {"MultiWriteOtherUnit", true, true, "@00WD0053*\r", 11},
    {"MultiWriteOtherHeader", true, true, "@01WH005E*\r", 11},
};

class Echo : public ExchangeFixture, public ::testing::WithParamInterface<EchoCase> {};

TEST_P(Echo, OnlyTheFramesOwnUnitAndHeaderAreTaken) {
    const EchoCase &c = GetParam();
    info.retryLimit = 0;
    info.multiStation = c.multiStation ? 1 : 0;
    const int station = c.multiStation ? 1 : 0;
    // Must come before switchUnit(): the fixture puts only unit 0 on the line, and the switch
    // needs unit 1 to answer.
    if (c.multiStation)
        line.add(1);
    switchUnit(station);
    if (c.write)
        d->AddListWriteVar(wordWrite(10, 100, QByteArray::fromHex("3412"), station), 1);
    else
        d->AddListReadVar(request(0, 10, 0, 1, station));
    ASSERT_FALSE(next().isEmpty());
    EXPECT_EQ(exchange(c.reply), c.code);
    EXPECT_TRUE(d->sendList.isEmpty()) << "answered or given up";
    if (c.write) {
        // Empty in both outcomes: an accepted write is done, and a refused one is given up at once
        // with retryLimit 0.
        EXPECT_TRUE(d->writeList.isEmpty());
        return;
    }
    QByteArray dm0;
    ASSERT_EQ(d->GetRegisterData(10, "0", station, dm0, 1), 1);
    // The image holds a word low byte first, so BEEF reads back as ef be. After a refusal the
    // read-back still succeeds and gives two zero bytes, not an empty array.
    EXPECT_EQ(dm0, c.code == 1 ? QByteArray::fromHex("efbe") : QByteArray(2, '\0'));
}

INSTANTIATE_TEST_SUITE_P(ReplyHandler, Echo, ::testing::ValuesIn(kEchoCases),
                         [](const auto &info) { return std::string(info.param.name); });

// A unit that answers a write with another end code than "00" has not written: the exchange
// failed, and is repeated or given up like any other.
struct RefusedWriteCase {
    const char *name;
    // What the scripted unit puts into its refusals; the full frame expected from it is in reply.
    const char *endCode;
    const char *reply;
};

const RefusedWriteCase kRefusedWriteCases[] = {
    {"RunMode", "01", "@00WD0152*\r"},
    {"AddressOutsideArea", "15", "@00WD1557*\r"},
    {"FrameTooLong", "18", "@00WD185A*\r"},
};

class RefusedWrite : public ExchangeFixture,
                     public ::testing::WithParamInterface<RefusedWriteCase> {};

// With retryLimit 1 both attempts have to fail for the give-up, hence the two faults. The first
// gives 0 and keeps the write, the second gives 11 + 2 = 13, the refusal code plus the requestId.
TEST_P(RefusedWrite, IsAFailedExchange) {
    const RefusedWriteCase &c = GetParam();
    info.retryLimit = 1;
    switchUnit(0);
    unit().errorEndCode = c.endCode;
    unit().failNext(plc::Fault::EndCode, 2);
    VarInfo v = wordWrite(10, 100, QByteArray::fromHex("3412"));
    v.requestId = 2;
    d->AddListWriteVar(v, 1);
    const Step first = step();
    EXPECT_EQ(first.reply, QByteArray(c.reply));
    EXPECT_EQ(first.result, 0) << "repeated";
    EXPECT_EQ(d->writeList.size(), 1);
    const Step second = step();
    EXPECT_EQ(second.frame, first.frame);
    EXPECT_EQ(second.result, 13) << "given up: refused, offset 2";
    EXPECT_TRUE(d->writeList.isEmpty());
    EXPECT_EQ(unit().word('D', 100), 0) << "the unit did not take it";
}

INSTANTIATE_TEST_SUITE_P(ReplyHandler, RefusedWrite, ::testing::ValuesIn(kRefusedWriteCases),
                         [](const auto &info) { return std::string(info.param.name); });

TEST_F(ReplyHandler, UnitTurnedBackToRunGetsItsWritesAfterTheGiveUp) {
    // The unit's key switch puts it back into RUN: its writes are refused until the driver
    // gives up, switches it to MONITOR again and sends the next write.
    info.retryLimit = 1;
    switchUnit(0);
    // Changes the unit behind the driver's back: stationModeMap still says switched, so the write
    // goes out with no "SC02" before it.
    unit().mode = "03";
    d->AddListWriteVar(wordWrite(10, 100, QByteArray::fromHex("3412")), 1);
    d->AddListWriteVar(wordWrite(10, 101, QByteArray::fromHex("7856")), 1);
    EXPECT_EQ(step().result, 0);
    EXPECT_EQ(step().result, 11);
    EXPECT_TRUE(d->writeList.isEmpty()) << "the queued write went with the give-up";
    // The host has to queue the write again, because the give-up dropped it unsent along with the
    // refused one.
    d->AddListWriteVar(wordWrite(10, 101, QByteArray::fromHex("7856")), 1);
    const std::vector<Step> steps = drain();
    // The give-up also forgot the unit's mode, so the drain takes two rounds, the switch and then
    // the write.
    ASSERT_EQ(steps.size(), 2u);
    EXPECT_EQ(steps[0].frame, QByteArray("@00SC0252*\r"));
    EXPECT_EQ(steps[1].result, 1);
    EXPECT_EQ(unit().word('D', 101), 0x5678);
    EXPECT_EQ(unit().word('D', 100), 0);
}

// Result codes once the driver gives up (retryLimit 0), by kind of failure, by whether the
// request's configTag is still the current one, and by the request's requestId.
struct CodeCase {
    const char *name;
    // From 1 to 11 it is added to a failure code; 0, negative values and 12 add nothing.
    int requestId;
    // Adds 100 to a failure code and turns a success into 100.
    bool otherTag;
    plc::Fault fault;
    int code;
};

// The parts add up: a wrong length is 71, with requestId 3 it is 74, and with another tag 174.
// Success takes no offset, so requestId 4 still gives 1, or 100 under another tag. 11 is the last
// id with an offset, as in 41 + 11 = 52, while 12 falls back to 41.
const CodeCase kCodeCases[] = {
    {"Success", 4, false, plc::Fault::None, 1},
    {"NoReplyId0", 0, false, plc::Fault::Silent, 41},
    {"NoReplyId5", 5, false, plc::Fault::Silent, 46},
    {"NoReplyId11", 11, false, plc::Fault::Silent, 52},
    {"NoReplyId12HasNoOffset", 12, false, plc::Fault::Silent, 41},
    {"NoReplyIdMinus1HasNoOffset", -1, false, plc::Fault::Silent, 41},
    {"LengthMismatchId3", 3, false, plc::Fault::ExtraByte, 74},
    {"TruncatedId11", 11, false, plc::Fault::Truncated, 82},
    {"RefusedId2", 2, false, plc::Fault::BadFcs, 13},
    {"RefusedId12", 12, false, plc::Fault::BadFcs, 11},
    {"OtherTagSuccess", 4, true, plc::Fault::None, 100},
    {"OtherTagNoReplyId1", 1, true, plc::Fault::Silent, 142},
    {"OtherTagNoReplyId12", 12, true, plc::Fault::Silent, 141},
    {"OtherTagLengthMismatchId3", 3, true, plc::Fault::ExtraByte, 174},
    {"OtherTagRefusedId4", 4, true, plc::Fault::BadFcs, 115},
    {"OtherTagRefusedIdMinus5", -5, true, plc::Fault::LowercaseFcs, 111},
};

class ResultCode : public ExchangeFixture, public ::testing::WithParamInterface<CodeCase> {};

TEST_P(ResultCode, OfTheExchangeGivenUp) {
    const CodeCase &c = GetParam();
    info.retryLimit = 0;
    switchUnit(0);
    unit().setWord('D', 0, 0x0888); // its FCS has letters, so lowercase differs
    VarInfo v = onceRead(c.requestId, 0, 10, 0, 1);
    d->AddListOnceReadVar(v, 1);
    // Puts the frame in flight under the old tag. It stays queued until it is answered or given
    // up, so step() below gets the same frame and exchanges it under the new tag.
    ASSERT_NE(d->ComCommunication(), nullptr);
    if (c.otherTag)
        info.configTag = 1; // the host changed its settings while the frame was out
    unit().failNext(c.fault);
    const Step s = step();
    EXPECT_EQ(s.result, c.code);
    // The record names the request after a failure too, so a host can tell which one was given up.
    EXPECT_EQ(d->comResult.requestId, c.requestId) << "the request was retired";
    EXPECT_TRUE(d->onceReadList.isEmpty());
}

INSTANTIATE_TEST_SUITE_P(ReplyHandler, ResultCode, ::testing::ValuesIn(kCodeCases),
                         [](const auto &info) { return std::string(info.param.name); });

// The exchange completes with 100, but the word BEEF that the unit sent must not reach an image
// that now belongs to other settings.
TEST_F(ReplyHandler, OtherTagReadIsNotDecoded) {
    switchUnit(0);
    unit().setWord('D', 0, 0xBEEF);
    d->AddListReadVar(request(0, 10, 0, 1));
    ASSERT_NE(d->ComCommunication(), nullptr);
    info.configTag = 1;
    EXPECT_EQ(step().result, 100);
    EXPECT_EQ(d->LocalImage.dmImage[0], 0);
}

// Unlike a plain read, the read half is decoded although the tag has changed, because the write
// half is built from it: 0x0001 with bit 5 set is 0x0021. Without that word bit 0 would be lost in
// the unit. The code 100 appears only when the second frame has been answered.
TEST_F(ReplyHandler, OtherTagBitWriteStillCompletesItsWord) {
    switchUnit(0);
    unit().setWord('H', 12, 0x0001);
    d->AddListWriteVar(bitWrite(1, 197, 1), 1);
    ASSERT_NE(d->ComCommunication(), nullptr);
    info.configTag = 1;
    const Step read = step();
    EXPECT_EQ(read.result, 1) << "the read half is decoded; one frame of two answered";
    EXPECT_EQ(d->LocalImage.hrImage[12], 0x0001);
    const Step write = step();
    EXPECT_EQ(write.frame, QByteArray("@00WH001200215F*\r"));
    EXPECT_EQ(write.result, 100);
    EXPECT_EQ(unit().word('H', 12), 0x0021);
    EXPECT_TRUE(d->writeList.isEmpty());
}

// Writes go first, so the write to DM 100 is the one that fails. With retryLimit 2 it is sent
// three times with the same bytes, giving 0, 0 and 41. Only then are the lists touched: the other
// write and the once-read are dropped as well, though neither was ever sent.
TEST_F(ReplyHandler, FailuresAreRepeatedUpToTheLimitThenGivenUp) {
    info.retryLimit = 2;
    switchUnit(0);
    d->AddListReadVar(request(0, 10, 0, 1));
    d->AddListReadVar(request(0, 10, 10, 1));
    d->AddListWriteVar(wordWrite(10, 100, QByteArray::fromHex("3412")), 1);
    d->AddListWriteVar(wordWrite(10, 101, QByteArray::fromHex("3412")), 1);
    VarInfo once = onceRead(6, 2, 10, 200, 1);
    d->AddListOnceReadVar(once, 1);
    // Set only after switchUnit(), which needs the unit to answer.
    unit().silent = true;

    const Step first = step();
    EXPECT_EQ(first.frame, QByteArray("@00WD0100123456*\r"));
    EXPECT_EQ(first.result, 0);
    EXPECT_EQ(info.retryCount, 1);
    EXPECT_EQ(d->lastReplyFailed.load(), 1);
    EXPECT_EQ(d->sendList.size(), 1) << "kept for the repeat";

    const Step second = step();
    EXPECT_EQ(second.frame, first.frame) << "the same bytes go out again";
    EXPECT_EQ(second.result, 0);
    EXPECT_EQ(info.retryCount, 2);
    EXPECT_EQ(d->writeList.size(), 2);

    const Step third = step();
    EXPECT_EQ(third.frame, first.frame);
    EXPECT_EQ(third.result, 41);
    EXPECT_EQ(info.retryCount, 0);
    EXPECT_EQ(info.commFailed, 1);
    EXPECT_TRUE(d->sendList.isEmpty());
    EXPECT_TRUE(d->stationModeMap.isEmpty()) << "every unit is switched again";
    EXPECT_TRUE(d->writeList.isEmpty());
    EXPECT_TRUE(d->onceReadList.isEmpty());
    EXPECT_EQ(d->readList.size(), 2) << "cyclic reads are never dropped";
    // The once-read with requestId 6 and requestSub 2 is reported as not done, so its caller is
    // not left waiting.
    EXPECT_EQ(recorder.taken(), (std::vector<Notification>{{0, 6, 2, 2}}));
    EXPECT_EQ(d->comResult.address, 100) << "the failed write was retired";

    unit().silent = false;
    // Only the cyclic reads are left to send, and as the mode was forgotten the switch has to go
    // out before them.
    EXPECT_EQ(next(), QByteArray("@00SC0252*\r"));
}

// The retry count runs from one give-up to the next, not per request. Here it goes 1, stays 1 over
// the success, then 2, and the next failure passes the limit of 2.
TEST_F(ReplyHandler, SuccessBetweenFailuresDoesNotClearTheCount) {
    info.retryLimit = 2;
    switchUnit(0);
    d->AddListReadVar(request(0, 10, 0, 1));
    d->AddListReadVar(request(0, 10, 10, 1));
    unit().failNext(plc::Fault::Silent);
    // An entry without a fault lets one exchange through, which places the success between the
    // failures.
    unit().failNext(plc::Fault::None);
    unit().failNext(plc::Fault::Silent);
    unit().failNext(plc::Fault::Silent);
    EXPECT_EQ(step().result, 0);
    EXPECT_EQ(step().result, 1);
    EXPECT_EQ(info.retryCount, 1);
    EXPECT_EQ(step().result, 0);
    EXPECT_EQ(step().result, 41) << "the third failure since the last give-up";
}

// The count is back at 0 after the give-up, so commFailed is what still shows that the exchange
// failed.
TEST_F(ReplyHandler, RetryLimitZeroGivesUpAtTheFirstFailure) {
    info.retryLimit = 0;
    switchUnit(0);
    d->AddListReadVar(request(0, 10, 0, 1));
    unit().failNext(plc::Fault::BadFcs);
    EXPECT_EQ(step().result, 11);
    EXPECT_EQ(info.retryCount, 0);
    EXPECT_EQ(info.commFailed, 1);
}

// A cyclic read is never dropped, so a failing one is moved behind the others instead; left at the
// head it would hold them up. The order 0, 10, 20 becomes 10, 20, 0.
TEST_F(ReplyHandler, GivingUpMovesTheFailedCyclicReadToTheTail) {
    info.retryLimit = 0;
    switchUnit(0);
    d->AddListReadVar(request(0, 10, 0, 1));
    d->AddListReadVar(request(0, 10, 10, 1));
    d->AddListReadVar(request(0, 10, 20, 1));
    unit().failNext(plc::Fault::Silent);
    EXPECT_EQ(step().result, 41);
    ASSERT_EQ(d->readList.size(), 3);
    EXPECT_EQ(d->readList[0]->address, 10);
    EXPECT_EQ(d->readList[1]->address, 20);
    EXPECT_EQ(d->readList[2]->address, 0);
    EXPECT_EQ(next(), QByteArray("@00SC0252*\r")) << "the unit's mode was forgotten";
}

TEST_F(ReplyHandler, RoundOfCyclicReadsFinishesTheCycle) {
    switchUnit(0);
    d->AddListReadVar(request(0, 10, 0, 1));
    d->AddListReadVar(request(0, 10, 10, 1));
    d->AddListReadVar(request(0, 10, 20, 1));
    // switchUnit() has already completed exchanges, so both values are set anew to start the count
    // from a known point.
    info.cycleDone = 0;
    d->cycleReadCount = 0;
    // cycleDone is set when the count passes the number of cyclic reads.
    const int expectedCount[] = {1, 2, 3, 0};
    // With three reads the fourth answer takes the count to 4, past 3, and that sets cycleDone and
    // returns the count to 0.
    const int expectedDone[] = {0, 0, 0, 1};
    for (int i = 0; i < 4; ++i) {
        ASSERT_EQ(step().result, 1);
        EXPECT_EQ(d->cycleReadCount, expectedCount[i]) << "exchange " << i;
        EXPECT_EQ(info.cycleDone, expectedDone[i]) << "exchange " << i;
    }
    // Once done, completed exchanges no longer count.
    EXPECT_EQ(step().result, 1);
    EXPECT_EQ(d->cycleReadCount, 0);
    // The silent exchange has to clear cycleDone, which is still 1 from the finished round.
    unit().failNext(plc::Fault::Silent);
    EXPECT_EQ(step().result, 0);
    EXPECT_EQ(info.cycleDone, 0) << "a failure starts the round again";
    EXPECT_EQ(d->cycleReadCount, 0);
}

// Starts with cycleDone at 0, since a finished cycle counts nothing. The write goes ahead of the
// cyclic read and raises the count to 1; the read then completes as 100 and leaves it there.
TEST_F(ReplyHandler, EveryMatchedExchangeCountsTowardsTheCycle) {
    switchUnit(0);
    d->AddListReadVar(request(0, 10, 0, 1));
    info.cycleDone = 0;
    d->cycleReadCount = 0;
    d->AddListWriteVar(wordWrite(10, 100, QByteArray::fromHex("3412")), 1);
    EXPECT_EQ(step().source, 1);
    EXPECT_EQ(d->cycleReadCount, 1) << "a write counts as well";
    info.configTag = 1; // the cyclic read is now of another tag
    EXPECT_EQ(step().result, 100);
    EXPECT_EQ(d->cycleReadCount, 1) << "other-tag exchanges do not count";
    EXPECT_EQ(info.cycleDone, 0);
}

TEST_F(ReplyHandler, RetiredRequestIsCopiedIntoTheResult) {
    switchUnit(0);
    VarInfo v = onceRead(4, 9, 10, 5, 1);
    v.auxText = "aux";
    v.addressText = "D5";
    v.hostWord = 33;
    // Filled in although this is a read, so that the empty data in the result shows it was left
    // out of the copy.
    v.data = "xx";
    d->AddListOnceReadVar(v, 1);
    ASSERT_EQ(step().result, 1);
    const ComResult &r = d->comResult;
    EXPECT_EQ(r.requestId, 4);
    EXPECT_EQ(r.requestSub, 9);
    EXPECT_EQ(r.direction, 0);
    EXPECT_EQ(r.configTag, 0);
    EXPECT_EQ(r.auxText, QString("aux"));
    EXPECT_EQ(r.addressText, QString("D5"));
    EXPECT_EQ(r.areaType, 10);
    EXPECT_EQ(r.address, 5);
    EXPECT_EQ(r.station, 0);
    EXPECT_EQ(r.count, 1);
    EXPECT_EQ(r.hostWord, 33);
    EXPECT_TRUE(r.data.isEmpty()) << "data is not handed back";
    EXPECT_EQ(r.resultCode, 1);
    // 2 marks a once-read as the source; a write gives 1.
    EXPECT_EQ(r.requestSource, 2);

    // A mode change retires nothing: the record keeps the last retired request.
    d->AddListWriteVar(wordWrite(10, 100, QByteArray::fromHex("3412"), 5), 1);
    // Unit 5 must be on the line before step(), or its switch would go unanswered.
    line.add(5);
    const Step mode = step();
    ASSERT_EQ(mode.frame, QByteArray("@05SC0257*\r"));
    EXPECT_EQ(d->comResult.requestId, 4);
    // Still DM 5 of the once-read, not DM 100 of the write that is waiting for the switch.
    EXPECT_EQ(d->comResult.address, 5);
}

// A bit is set or cleared by reading its word and writing the word back.
struct BitWriteCase {
    const char *name;
    bool multiStation;
    uint16_t word; // the word in the unit
    // 1 sets the bit and 0 clears it; with any other value, such as 2, the word is written back as
    // it was read.
    char value;
    const char *writeHalf;
    uint16_t written;
};

// Bit 197 is bit 5 of word 12, mask 0x0020. Setting it in 0x0000 gives 0x0020, and clearing it in
// 0xFFFF gives 0xFFDF. A bit that is already clear still costs a write of the same word.
const BitWriteCase kBitWriteCases[] = {
    {"SetBit5", false, 0x0000, 1, "@00WH001200205E*\r", 0x0020},
    {"ClearBit5", false, 0xFFFF, 0, "@00WH0012FFDF5E*\r", 0xFFDF},
    {"ClearBitAlreadyClear", false, 0x0000, 0, "@00WH001200005C*\r", 0x0000},
    {"ValueTwoWritesWordBack", false, 0x0021, 2, "@00WH001200215F*\r", 0x0021},
    {"SetBit5MultiStation", true, 0x0000, 1, "@00WH001200205E*\r", 0x0020},
    {"ClearBit5MultiStation", true, 0xFFFF, 0, "@00WH0012FFDF5E*\r", 0xFFDF},
};

class BitWrite : public ExchangeFixture, public ::testing::WithParamInterface<BitWriteCase> {};

// One request makes two frames. The answer to the read half fills in the write half that is
// already queued, and the request leaves writeList only when both frames are answered.
TEST_P(BitWrite, ReadHalfThenCompletedWriteHalf) {
    const BitWriteCase &c = GetParam();
    info.multiStation = c.multiStation ? 1 : 0;
    switchUnit(0);
    unit().setWord('H', 12, c.word);
    d->AddListWriteVar(bitWrite(1, 197, c.value), 1);

    const Step read = step();
    EXPECT_EQ(read.frame, QByteArray("@00RH0012000158*\r"));
    EXPECT_EQ(read.result, 1);
    EXPECT_EQ(d->writeList.size(), 1) << "the request waits for its second frame";
    EXPECT_EQ(info.framesDone, 1);
    EXPECT_EQ(info.framesExpected, 2);
    ASSERT_EQ(d->sendList.size(), 1);
    // Checked before the second round, to show that the word was put into the frame as soon as the
    // read half was answered.
    EXPECT_EQ(d->sendList.first()->frame, QByteArray(c.writeHalf));

    const Step write = step();
    EXPECT_EQ(write.frame, QByteArray(c.writeHalf));
    EXPECT_EQ(write.result, 1);
    EXPECT_TRUE(d->writeList.isEmpty());
    EXPECT_EQ(unit().word('H', 12), c.written);
    // The image holds the word as it was read until a later read.
    QByteArray bits;
    ASSERT_EQ(d->GetRegisterData(1, "12.00", 0, bits, 16), 1);
    ASSERT_EQ(bits.size(), 16);
    unsigned seen = 0;
    // The bits come back one per byte, lowest bit first, so byte b goes to bit b of the rebuilt
    // word.
    for (int b = 0; b < 16; ++b)
        seen |= (bits.at(b) == char(1) ? 1u : 0u) << b;
    // Compared with the word as read, not with c.written: writing does not update the image.
    EXPECT_EQ(seen, c.word);
}

INSTANTIATE_TEST_SUITE_P(ReplyHandler, BitWrite, ::testing::ValuesIn(kBitWriteCases),
                         [](const auto &info) { return std::string(info.param.name); });

// The same two bad replies meet the read half both times, as retryLimit 1 allows one repeat. The
// write half stays behind it in sendList and must never go out, because its 0000 would clear the
// whole word in the unit.
TEST_F(ReplyHandler, FailedReadHalfIsRepeatedAndGivingUpDropsBothHalves) {
    info.retryLimit = 1;
    switchUnit(0);
    d->AddListWriteVar(bitWrite(1, 197, 1), 1);
    unit().failNext(plc::Fault::BadFcs, 2);
    const Step first = step();
    EXPECT_EQ(first.result, 0);
    EXPECT_EQ(d->sendList.size(), 2);
    EXPECT_EQ(d->sendList[1]->frame, QByteArray("@00WH001200005C*\r"))
        << "no word was read, so none is written back";
    const Step second = step();
    EXPECT_EQ(second.frame, QByteArray("@00RH0012000158*\r"));
    EXPECT_EQ(second.result, 11);
    EXPECT_TRUE(d->sendList.isEmpty());
    EXPECT_TRUE(d->writeList.isEmpty());
    // Looks through what the unit really received, since an empty sendList alone would not show
    // that the write half was never sent.
    for (const QByteArray &f : unit().received)
        EXPECT_NE(f.mid(3, 2), QByteArray("WH")) << "nothing was written";
}

TEST_F(ReplyHandler, ShortReplyToTheReadHalfWritesNothingBack) {
    // A host reporting more bytes than it hands over must not complete the write half.
    info.retryLimit = 0;
    switchUnit(0);
    unit().setWord('H', 12, 0xFFFF);
    d->AddListWriteVar(bitWrite(1, 197, 1), 1);
    ASSERT_EQ(next(), QByteArray("@00RH0012000158*\r"));
    // Nine bytes reported as 15 pass the length check, so the refusal has to come from the
    // contents. The give-up then removes the write half too.
    EXPECT_EQ(exchange("@00RH00FF", 15), 11);
    EXPECT_TRUE(d->sendList.isEmpty());
    EXPECT_EQ(d->LocalImage.hrImage[12], 0);
}

// Read data in the image.
TEST_F(ReplyHandler, WordsWithLowercaseDigitsReachDm) {
    switchUnit(0);
    d->AddListReadVar(request(0, 10, 100, 2));
    ASSERT_EQ(next(), QByteArray("@00RD0100000255*\r"));
    // The FCS is taken over the characters as they came, so the lowercase digits need no
    // conversion for it; they are then decoded like uppercase ones, and "00ff" is 0x00FF.
    EXPECT_EQ(exchange("@00RD0012AB00ff56*\r"), 1);
    EXPECT_EQ(d->LocalImage.dmImage[100], 0x12AB);
    EXPECT_EQ(d->LocalImage.dmImage[101], 0x00FF);
}

TEST_F(ReplyHandler, FlagCharactersReachTheirBytes) {
    switchUnit(0);
    d->AddListReadVar(request(0, 5, 16, 2));
    ASSERT_EQ(next(), QByteArray("@00RG0016001655*\r"));
    // A count of 2 asks for 16 flags, one character each, from flag 16 on. Flag 16 is set and
    // lands in byte 16 / 8 = 2, bit 0; the other set character is flag 25, in byte 3, bit 1, hence
    // 0x02.
    EXPECT_EQ(exchange("@00RG00100000000100000055*\r"), 1);
    EXPECT_EQ(d->LocalImage.tcFlagImage5[2], 0x01);
    EXPECT_EQ(d->LocalImage.tcFlagImage5[3], 0x02);
    EXPECT_EQ(d->LocalImage.tcFlagImage4[2], 0x00) << "the other flag image is apart";
}

// With multiStation set, read data goes to the record found by unit, area and address, here 3, 7
// and 5. GetRegisterData must read from the same record.
TEST_F(ReplyHandler, MultiStationWordReachesItsRecord) {
    info.multiStation = 1;
    line.add(3);
    switchUnit(3);
    d->AddListReadVar(request(0, 7, 5, 1, 3));
    ASSERT_EQ(next(), QByteArray("@03RH000500015D*\r"));
    EXPECT_EQ(exchange("@03RH00BEEF5D*\r"), 1);
    const int i = d->stationImage.findStationRecord(3, 7, 5);
    EXPECT_EQ(d->stationImage.at(i).value, QByteArray::fromHex("efbe"));
    QByteArray out;
    ASSERT_EQ(d->GetRegisterData(7, "5", 3, out, 1), 1);
    EXPECT_EQ(out, QByteArray::fromHex("efbe"));
    EXPECT_EQ(d->LocalImage.hrImage[5], 0) << "the plain image is not used";
}

TEST_F(ReplyHandler, ReadOfNoWordsStoresNothing) {
    switchUnit(0);
    // A nonzero word makes a stray store visible; a 0 written over a 0 would go unnoticed.
    d->LocalImage.dmImage[0] = 0x1111;
    d->AddListReadVar(request(0, 10, 0, 0));
    const Step s = step();
    EXPECT_EQ(s.frame, QByteArray("@00RD0000000056*\r"));
    EXPECT_EQ(s.reply, QByteArray("@00RD0056*\r"));
    // With no words the expected length is the 11 bytes around the data, so this short reply is a
    // full success.
    EXPECT_EQ(s.result, 1);
    EXPECT_EQ(d->LocalImage.dmImage[0], 0x1111);
}

// A read that runs past the end of its image array stores the words inside and drops the
// rest; nothing behind the array changes.
struct ArrayEndCase {
    const char *name;
    int areaType;
    char area;     // the unit's area letter
    // The read starts at this word and asks for three, so one word fits and two lie past the end.
    int lastIndex; // the array's last word
    uint16_t *(*last)(image::PlainImage &);
};

// The function in each row gives the address of the array's last word, because the arrays are
// separate members and cannot be reached by area number. lastIndex has to name that same word.
const ArrayEndCase kArrayEndCases[] = {
    {"IrSr", 6, 'R', image::kIrSrWords - 1,
     [](image::PlainImage &i) { return &i.irSrImage[image::kIrSrWords - 1]; }},
    {"Hr", 7, 'H', image::kHrWords - 1,
     [](image::PlainImage &i) { return &i.hrImage[image::kHrWords - 1]; }},
    {"Lr", 8, 'L', image::kLrWords - 1,
     [](image::PlainImage &i) { return &i.lrImage[image::kLrWords - 1]; }},
    {"Ar", 9, 'J', image::kArWords - 1,
     [](image::PlainImage &i) { return &i.arImage[image::kArWords - 1]; }},
    {"TcPresentValues", 11, 'C', image::kTcPvWords - 1,
     [](image::PlainImage &i) { return &i.tcPvImage[image::kTcPvWords - 1]; }},
};

class ArrayEndRead : public ExchangeFixture, public ::testing::WithParamInterface<ArrayEndCase> {};

TEST_P(ArrayEndRead, StaysInsideTheArray) {
    const ArrayEndCase &c = GetParam();
    switchUnit(0);
    uint16_t *last = c.last(d->LocalImage);
    // Every byte from behind the array to the end of the driver object: the other arrays and
    // the members that follow the image.
    const char *behind = reinterpret_cast<const char *>(last + 1);
    // Bytes from behind the array up to the end of the driver object. This relies on the image
    // being a part of the object itself, not allocated apart from it.
    const int span = static_cast<int>(reinterpret_cast<const char *>(d.get() + 1) - behind);
    // A deep copy, taken before the exchange. A driver member placed behind the arrays that
    // changes during a read would also fail the comparison below.
    const QByteArray before(behind, span);
    // Three different nonzero words, so that a word stored past the end would show up in the bytes
    // compared.
    unit().setWord(c.area, c.lastIndex, 0x1234);
    unit().setWord(c.area, c.lastIndex + 1, 0x5678);
    unit().setWord(c.area, c.lastIndex + 2, 0x9ABC);
    d->AddListReadVar(request(0, c.areaType, c.lastIndex, 3));
    EXPECT_EQ(step().result, 1);
    EXPECT_EQ(*last, 0x1234);
    EXPECT_EQ(QByteArray(behind, span), before);
}

INSTANTIATE_TEST_SUITE_P(ReplyHandler, ArrayEndRead, ::testing::ValuesIn(kArrayEndCases),
                         [](const auto &info) { return std::string(info.param.name); });

} // namespace
