// ComCommunication: which request goes on the line next, the frames it becomes, the mode change
// before a unit's first command, the fairness between the queues, and requests no frame can
// carry.
#include "exchange_fixture.h"

#include <gtest/gtest.h>

#include <string>

namespace {

class Scheduler : public ExchangeFixture {};

TEST_F(Scheduler, EmptyQueuesGiveNothingAndFinishTheCycle) {
    // Cleared beforehand, so that the 1 expected below can only come from the call.
    info.cycleDone = 0;
    EXPECT_EQ(d->ComCommunication(), nullptr);
    EXPECT_EQ(info.cycleDone, 1);
    EXPECT_TRUE(d->sendList.isEmpty());
    EXPECT_EQ(d->comResult.requestSource, 100) << "nothing has been served yet";
}

TEST_F(Scheduler, PendingFrameIsHandedOutAgainUnchanged) {
    // Unit 3 has not been switched yet, so the frame pending here is its mode change, and the
    // write stays in its list through both calls.
    d->AddListWriteVar(wordWrite(10, 100, QByteArray::fromHex("3412"), 3), 1);
    const SendFrame *first = d->ComCommunication();
    ASSERT_NE(first, nullptr);
    const QByteArray bytes = first->frame;
    // These are copies, because the second call could alter the result, the map and the counter in
    // place and a reference would then compare equal to itself.
    const ComResult before = d->comResult;
    const QMap<int, int> modes = d->stationModeMap;
    const int expected = info.framesExpected;

    const SendFrame *again = d->ComCommunication();
    EXPECT_EQ(again, first);
    EXPECT_EQ(again->frame, bytes);
    EXPECT_EQ(d->sendList.size(), 1);
    // A frame handed out again must not count as a new turn. Otherwise repeating it would use up
    // the queue's five turns in a row and pass the line on to the next queue.
    EXPECT_EQ(d->comResult.writeBurst, before.writeBurst);
    EXPECT_EQ(d->comResult.onceBurst, before.onceBurst);
    EXPECT_EQ(d->comResult.requestSource, before.requestSource);
    EXPECT_EQ(d->stationModeMap, modes);
    EXPECT_EQ(info.framesExpected, expected);
    EXPECT_EQ(d->writeList.size(), 1);
}

TEST_F(Scheduler, FirstWriteToAUnitSwitchesItToMonitorFirst) {
    // The line gives no reply for a unit it does not hold, so unit 3 has to exist before it can
    // take the switch.
    line.add(3);
    d->AddListWriteVar(wordWrite(10, 100, QByteArray::fromHex("3412"), 3), 1);

    const SendFrame *f = d->ComCommunication();
    ASSERT_NE(f, nullptr);
    // The text is "@03", the header "SC" and the mode "02", and the XOR of those seven characters
    // is 0x51. Checksum, '*' and carriage return bring it to 11 characters. The reply is as long,
    // because a two-digit end code stands where the mode stood.
    EXPECT_EQ(f->frame, QByteArray("@03SC0251*\r"));
    EXPECT_EQ(f->frameLength, 11);
    EXPECT_EQ(f->replyLength, 11);
    EXPECT_EQ(f->dataOffset, 0);
    EXPECT_EQ(f->dataLength, 0);
    EXPECT_EQ(d->writeList.size(), 1) << "the write waits for the switch";
    // The entry is 1 while the mode change is out and becomes 0 once its reply is accepted below.
    // After that the next call builds the write.
    EXPECT_EQ(d->stationModeMap, (QMap<int, int>{{3, 1}}));

    const QByteArray reply = line.transact(f->frame);
    EXPECT_EQ(d->DataCom(&reply, reply.size())->resultCode, 1);
    EXPECT_EQ(d->stationModeMap, (QMap<int, int>{{3, 0}}));
    EXPECT_EQ(info.commFailed, 0);
    EXPECT_EQ(unit(3).mode, QByteArray("02"));

    const Step write = step();
    // Request data holds the low byte first, so the bytes 34 12 leave as the text "1234" and reach
    // the unit as the word 0x1234.
    EXPECT_EQ(write.frame, QByteArray("@03WD0100123455*\r"));
    EXPECT_EQ(write.result, 1);
    EXPECT_TRUE(d->writeList.isEmpty());
    EXPECT_EQ(unit(3).word('D', 100), 0x1234);
}

// What the host is handed for each kind of request, once the unit is switched.
enum class Queue { Cyclic, Once, Write };

struct ServedCase {
    const char *name;
    Queue queue;
    int areaType;
    int address;
    int count;
    const char *dataHex;
    const char *frame;
    int replyLength;
    int dataOffset;
    int dataLength;
    int framesExpected;
    int requestSource;
};

// A reply is seven characters (unit, header, end code), then the data, then four for checksum and
// terminator. One word gives 7 + 4 + 4 = 15, one group of eight status flags 7 + 8 + 4 = 19, and a
// write, which gets no data back, 11. Bit 197 is bit 5 of word 12 (12 * 16 + 5). It is written
// through its word, so word 12 is read first and two frames are expected.
const ServedCase kServedCases[] = {
    {"CyclicWordRead", Queue::Cyclic, 10, 0, 1, "", "@00RD0000000157*\r", 15, 7, 4, 1, 0},
    {"OneShotStatusRead", Queue::Once, 4, 8, 1, "", "@00RG0008000855*\r", 19, 7, 8, 1, 2},
    {"WordWrite", Queue::Write, 10, 100, 2, "3412cdab", "@00WD01001234ABCD52*\r", 11, 0, 0, 1, 1},
    {"FlagWrite", Queue::Write, 4, 3, 1, "01", "@00WG0003162*\r", 11, 0, 0, 1, 1},
    {"BitWriteStartsWithItsRead", Queue::Write, 1, 197, 1, "01", "@00RH0012000158*\r", 15, 7, 4, 2,
     1},
};

class ServedFrame : public ExchangeFixture, public ::testing::WithParamInterface<ServedCase> {};

TEST_P(ServedFrame, HostIsHandedTheBuildersFrame) {
    const ServedCase &c = GetParam();
    // With unit 0 already switched, the first frame is the request's own and not a mode change.
    switchUnit(0);
    VarInfo v = request(c.queue == Queue::Write ? 1 : 0, c.areaType, c.address, c.count);
    v.data = QByteArray::fromHex(c.dataHex);
    switch (c.queue) {
    case Queue::Cyclic:
        d->AddListReadVar(v);
        break;
    case Queue::Once:
        d->AddListOnceReadVar(v, 1);
        break;
    case Queue::Write:
        d->AddListWriteVar(v, 1);
        break;
    }
    const SendFrame *f = d->ComCommunication();
    ASSERT_NE(f, nullptr);
    EXPECT_EQ(f->frame, QByteArray(c.frame));
    EXPECT_EQ(f->frameLength, f->frame.size());
    EXPECT_EQ(f->replyLength, c.replyLength);
    EXPECT_EQ(f->dataOffset, c.dataOffset);
    EXPECT_EQ(f->dataLength, c.dataLength);
    EXPECT_EQ(info.framesExpected, c.framesExpected);
    EXPECT_EQ(info.framesDone, 0);
    // Building a bit write lists both of its frames at once, although the call hands out just the
    // first.
    EXPECT_EQ(d->sendList.size(), c.framesExpected);
    EXPECT_EQ(d->comResult.requestSource, c.requestSource);
}

INSTANTIATE_TEST_SUITE_P(Scheduler, ServedFrame, ::testing::ValuesIn(kServedCases),
                         [](const auto &info) { return std::string(info.param.name); });

// Seven writes and three one-shot reads, every frame answered at once. The letters name the
// queue each round served ('W' writes, 'O' one-shot reads, 'R' cyclic reads, '-' nothing); the
// pairs are writeBurst and onceBurst after each round.
struct FairnessCase {
    const char *name;
    bool cyclicRead;
    const char *served;
    const char *bursts;
};

// Five writes bring writeBurst to 5, which holds back the two that are left. The one-shot reads
// then take three rounds and run out, so round nine falls to the cyclic reads and both counters
// return to 0. That reset also happens when there is no cyclic read and the round stays empty, and
// it is what frees the last two writes.
const FairnessCase kFairnessCases[] = {
    {"WithCyclicRead", true, "WWWWWOOORWWRR", "10 20 30 40 50 51 52 53 00 10 20 00 00"},
    {"WithoutCyclicRead", false, "WWWWWOOO-WW--", "10 20 30 40 50 51 52 53 00 10 20 00 00"},
};

class Fairness : public ExchangeFixture, public ::testing::WithParamInterface<FairnessCase> {};

TEST_P(Fairness, FiveInARowThenTheNextQueue) {
    const FairnessCase &c = GetParam();
    switchUnit(0);
    if (c.cyclicRead)
        d->AddListReadVar(request(0, 10, 500, 1));
    for (int i = 0; i < 7; ++i)
        d->AddListWriteVar(wordWrite(10, 100 + i, QByteArray::fromHex("0100")), 1);
    for (int i = 0; i < 3; ++i) {
        VarInfo once = onceRead(i + 1, 0, 10, 200 + i, 1);
        d->AddListOnceReadVar(once, 1);
    }

    std::string served;
    std::string bursts;
    // The expected string sets the number of rounds. Its 13 rounds outlast the ten queued
    // requests, so the run also covers what follows once both queues are empty.
    for (size_t i = 0; i < std::string(c.served).size(); ++i) {
        const Step s = step();
        if (!s.sent())
            served += '-';
        else
            served += s.source == 1 ? 'W' : s.source == 2 ? 'O' : s.source == 0 ? 'R' : '?';
        if (!bursts.empty())
            bursts += ' ';
        bursts += std::to_string(d->comResult.writeBurst) + std::to_string(d->comResult.onceBurst);
        // A round without a frame has no reply whose result could be checked.
        if (s.sent()) {
            EXPECT_EQ(s.result, 1) << "round " << i;
        }
    }
    EXPECT_EQ(served, c.served);
    EXPECT_EQ(bursts, c.bursts);
    EXPECT_TRUE(d->writeList.isEmpty());
    EXPECT_TRUE(d->onceReadList.isEmpty());
}

INSTANTIATE_TEST_SUITE_P(Scheduler, Fairness, ::testing::ValuesIn(kFairnessCases),
                         [](const auto &info) { return std::string(info.param.name); });

TEST_F(Scheduler, ModeChangeFrameCountsAsATurnOfItsQueue) {
    // Five writes: the first turn goes to the unit's "SC02", so the fifth write waits for the
    // cyclic read.
    d->AddListReadVar(request(0, 10, 500, 1));
    for (int i = 0; i < 5; ++i)
        d->AddListWriteVar(wordWrite(10, 100 + i, QByteArray::fromHex("0100")), 1);
    std::string served;
    for (int i = 0; i < 7; ++i) {
        const Step s = step();
        // The two characters after '@' and the unit number are the header, which tells a mode
        // change, a write and a read apart.
        served += s.frame.mid(3, 2).toStdString() + " ";
    }
    // "SC" and four writes make up the five turns, so the read gets the sixth and the last write
    // the seventh.
    EXPECT_EQ(served, "SC WD WD WD WD RD WD ");
}

// Requests that no frame can carry are retired without being sent, and the request behind
// them is served in the same call.
struct UnsentCase {
    const char *name;
    Queue queue;
    bool binary;
    int areaType;
    int address;
    int count;
    int station;
    const char *dataHex;
    bool sameHostRequest; // the request behind is another block of the same one-shot read
    bool reported;        // a callback with outcome 2 for the retired one-shot read
};

// Address and count take four decimal digits each in a Host Link frame, so 10000 and negative
// values cannot be written there. Flag reads count in groups of eight, which makes 1250 groups
// 10000 flags, again one digit too many. Area types -1 and 12 lie just outside 0 to 11 and are
// turned down in both modes.
const UnsentCase kUnsentCases[] = {
    {"CyclicAreaTypeTwelve", Queue::Cyclic, false, 12, 0, 1, 0, "", false, false},
    {"CyclicAreaTypeMinusOne", Queue::Cyclic, false, -1, 0, 1, 0, "", false, false},
    {"CyclicAddressOfFiveDigits", Queue::Cyclic, false, 10, 10000, 1, 0, "", false, false},
    {"CyclicNegativeAddress", Queue::Cyclic, false, 10, -1, 1, 0, "", false, false},
    {"CyclicCountOfFiveDigits", Queue::Cyclic, false, 10, 0, 10000, 0, "", false, false},
    {"CyclicNegativeCount", Queue::Cyclic, false, 10, 0, -1, 0, "", false, false},
    {"CyclicFlagCountOfFiveDigits", Queue::Cyclic, false, 4, 0, 1250, 0, "", false, false},
    {"CyclicNegativeUnit", Queue::Cyclic, false, 10, 0, 1, -1, "", false, false},
    {"WriteAreaTypeTwelve", Queue::Write, false, 12, 0, 1, 0, "0000", false, false},
    {"WriteWordAddressOfFiveDigits", Queue::Write, false, 10, 10000, 1, 0, "0000", false, false},
    {"WriteFlagValueTwo", Queue::Write, false, 4, 3, 1, 0, "02", false, false},
    {"WriteFlagWithoutValue", Queue::Write, false, 4, 3, 1, 0, "", false, false},
    {"WriteNegativeTcNumber", Queue::Write, false, 4, -1, 1, 0, "01", false, false},
    {"WriteNegativeBit", Queue::Write, false, 1, -1, 1, 0, "01", false, false},
    {"WriteNegativeUnit", Queue::Write, false, 10, 0, 1, -1, "0000", false, false},
    {"OnceAreaTypeTwelve", Queue::Once, false, 12, 0, 1, 0, "", false, true},
    {"OnceNegativeAddress", Queue::Once, false, 10, -1, 1, 0, "", false, true},
    {"OnceNegativeUnit", Queue::Once, false, 10, 0, 1, -1, "", false, true},
    {"OnceNotLastBlockOfItsRead", Queue::Once, false, 12, 0, 1, 0, "", true, false},
    {"BinaryCyclicAreaTypeTwelve", Queue::Cyclic, true, 12, 0, 1, 0, "", false, false},
    {"BinaryWriteAreaTypeMinusOne", Queue::Write, true, -1, 0, 1, 0, "0000", false, false},
    {"BinaryOnceAreaTypeTwelve", Queue::Once, true, 12, 0, 1, 0, "", false, true},
};

// The frame of the good request queued behind the unsendable one.
QByteArray goodFrame(const UnsentCase &c) {
    // A binary frame opens with its own length, 0x18 = 24 bytes for the write and 0x16 = 22 for
    // the read, and ends with the low byte of the sum of the bytes before it. The second byte, 09,
    // equals the id the test gives the good request. Word data keeps its byte order here, 34 12,
    // where Host Link turns it into "1234".
    if (c.binary)
        return QByteArray::fromHex(c.queue == Queue::Write
                                       ? "1809010000000a00000064000100000000000000003412d7"
                                       : "1609000000000a00000000000100000000000000002a");
    return c.queue == Queue::Write ? "@00WD0100123456*\r" : "@00RD0000000157*\r";
}

class UnsentRequest : public ExchangeFixture, public ::testing::WithParamInterface<UnsentCase> {};

TEST_P(UnsentRequest, IsRetiredAndTheNextOneServed) {
    const UnsentCase &c = GetParam();
    // Binary mode has no mode change to get past, so just the Host Link cases need the unit
    // switched.
    if (c.binary)
        info.binaryMode = 1;
    else
        switchUnit(0);

    VarInfo bad =
        request(c.queue == Queue::Write ? 1 : 0, c.areaType, c.address, c.count, c.station);
    bad.data = QByteArray::fromHex(c.dataHex);
    bad.requestId = 8;
    bad.requestSub = 1;
    VarInfo good = c.queue == Queue::Write ? wordWrite(10, 100, QByteArray::fromHex("3412"))
                                           : request(0, 10, 0, 1);
    // With the shared id 8 another block of the same read is still to come, so no callback is due
    // for the retired one. With id 9 the bad request is the last block of its read, and the
    // failure is reported.
    good.requestId = c.sameHostRequest ? 8 : 9;
    good.requestSub = 1;
    const QByteArray expectedFrame = goodFrame(c);
    switch (c.queue) {
    case Queue::Cyclic:
        d->AddListReadVar(bad);
        d->AddListReadVar(good);
        break;
    case Queue::Once:
        d->AddListOnceReadVar(bad, 1);
        d->AddListOnceReadVar(good, 1);
        break;
    case Queue::Write:
        d->AddListWriteVar(bad, 1);
        d->AddListWriteVar(good, 1);
        break;
    }

    // A single call has to pass over the bad request and build the good one. Returning null in
    // between would cost the good request a round.
    const SendFrame *f = d->ComCommunication();
    ASSERT_NE(f, nullptr);
    EXPECT_EQ(f->frame, expectedFrame);
    EXPECT_EQ(d->sendList.size(), 1);
    EXPECT_FALSE(d->stationModeMap.contains(-1)) << "no unit was switched for it";
    switch (c.queue) {
    case Queue::Cyclic:
        ASSERT_EQ(d->readList.size(), 2) << "cyclic reads stay listed";
        // The reads were added as bad, good and must now stand as good, bad. Left at the head, the
        // bad read would be tried first again on the next search.
        EXPECT_EQ(d->readList.last()->areaType, c.areaType) << "moved to the tail";
        EXPECT_EQ(d->readList.last()->address, c.address);
        EXPECT_EQ(d->readList.last()->station, c.station);
        break;
    case Queue::Once:
        ASSERT_EQ(d->onceReadList.size(), 1);
        EXPECT_EQ(d->onceReadList.first()->areaType, 10);
        break;
    case Queue::Write:
        // The bad write is gone for good, while the good one is still listed because its frame is
        // out and not yet answered.
        ASSERT_EQ(d->writeList.size(), 1);
        EXPECT_EQ(d->writeList.first()->areaType, 10);
        EXPECT_EQ(d->writeList.first()->address, 100);
        break;
    }
    // The one callback carries the bad request's id 8 and sub-id 1, followed by outcome 2.
    const std::vector<Notification> expected =
        c.reported ? std::vector<Notification>{{0, 8, 1, 2}} : std::vector<Notification>{};
    EXPECT_EQ(recorder.taken(), expected);
}

INSTANTIATE_TEST_SUITE_P(Scheduler, UnsentRequest, ::testing::ValuesIn(kUnsentCases),
                         [](const auto &info) { return std::string(info.param.name); });

TEST_F(Scheduler, CyclicListOfUnsendableReadsGivesNothing) {
    switchUnit(0);
    d->AddListReadVar(request(0, 12, 0, 1));
    d->AddListReadVar(request(0, 10, 0, 1, -1));
    // Cyclic reads stay listed even when no frame can carry them, so the search must end after
    // trying each one instead of circling the list without end.
    EXPECT_EQ(d->ComCommunication(), nullptr);
    EXPECT_EQ(d->readList.size(), 2);
    EXPECT_TRUE(d->sendList.isEmpty());
}

TEST_F(Scheduler, BinaryModeSendsNoModeChange) {
    info.binaryMode = 1;
    d->AddListReadVar(request(0, 10, 0, 1));
    const SendFrame *f = d->ComCommunication();
    ASSERT_NE(f, nullptr);
    // Area type 10 appears as 0a and the count as 01. The last byte is the sum 0x16 + 0x0a + 0x01
    // = 0x21.
    EXPECT_EQ(f->frame, QByteArray::fromHex("1600000000000a000000000001000000000000000021"));
    EXPECT_TRUE(d->stationModeMap.isEmpty());
    EXPECT_EQ(f->replyLength, 15);
}

// When a written value reaches the image: at once when its frame is built, unless the line
// has just failed (Host Link), always (binary), and never for a bit written through its word.
struct StoreAtBuildCase {
    const char *name;
    bool binary;
    bool afterGiveUp;
    int areaType;
    int address;
    const char *dataHex;
    int stored; // the image's word (or flag) right after the frame is built
};

// After a give-up the Host Link rows expect 0 although the unit answers a mode change before the
// write is built, so that reply alone does not bring back storing at build. The bit row expects 0
// because the first frame built for it just reads word 12.
const StoreAtBuildCase kStoreAtBuildCases[] = {
    {"HostLinkWordWrite", false, false, 10, 100, "3412", 0x1234},
    {"HostLinkWordWriteAfterGiveUp", false, true, 10, 100, "3412", 0},
    {"HostLinkFlagWrite", false, false, 4, 3, "01", 1},
    {"HostLinkFlagWriteAfterGiveUp", false, true, 4, 3, "01", 0},
    {"HostLinkBitWrite", false, false, 1, 197, "01", 0},
    {"BinaryWordWrite", true, false, 10, 100, "3412", 0x1234},
    {"BinaryWordWriteAfterGiveUp", true, true, 10, 100, "3412", 0x1234},
};

class StoreAtBuild : public ExchangeFixture,
                     public ::testing::WithParamInterface<StoreAtBuildCase> {};

TEST_P(StoreAtBuild, WrittenValueInTheImage) {
    const StoreAtBuildCase &c = GetParam();
    info.binaryMode = c.binary ? 1 : 0;
    // With no retries allowed, the single silent step below is enough to give up.
    info.retryLimit = 0;
    if (c.afterGiveUp) {
        d->AddListReadVar(request(0, 10, 0, 1));
        unit().silent = true;
        const Step failed = step();
        ASSERT_NE(failed.result, 1);
        ASSERT_EQ(d->lastReplyFailed.load(), 1);
        d->ReCreatReadVarList({});
        unit().silent = false;
    }
    if (!c.binary && !c.afterGiveUp)
        switchUnit(0);
    VarInfo v = request(1, c.areaType, c.address, 1);
    v.data = QByteArray::fromHex(c.dataHex);
    d->AddListWriteVar(v, 1);
    const SendFrame *f = d->ComCommunication();
    ASSERT_NE(f, nullptr);
    if (!c.binary && c.afterGiveUp) {
        // The unit is switched again first; the write is built afterwards.
        ASSERT_EQ(f->frame.mid(3, 4), QByteArray("SC02"));
        // The mode change has to be answered through DataCom first. While it is pending,
        // ComCommunication would hand out the same frame again and the write would not be built.
        const QByteArray reply = line.transact(f->frame);
        ASSERT_EQ(d->DataCom(&reply, reply.size())->resultCode, 1);
        f = d->ComCommunication();
        ASSERT_NE(f, nullptr);
    }
    ASSERT_EQ(f->request.areaType, c.areaType);
    QByteArray out;
    // The image addresses bit areas as word and bit, so bit number 197 is asked for as "12.05".
    // The string is fixed, so a further bit case with another address would need its own.
    const QString address = c.areaType <= 3 ? QString("12.05") : QString::number(c.address);
    ASSERT_EQ(d->GetRegisterData(c.areaType, address, 0, out, 1), 1);
    // Word areas come back as two bytes, low byte first: 34 12 gives 0x34 | 0x12 << 8 = 0x1234.
    // Flags and bits come back as one byte.
    const int got = c.areaType >= 6
                        ? static_cast<uint8_t>(out[0]) | static_cast<uint8_t>(out[1]) << 8
                        : static_cast<uint8_t>(out[0]);
    EXPECT_EQ(got, c.stored);
}

INSTANTIATE_TEST_SUITE_P(Scheduler, StoreAtBuild, ::testing::ValuesIn(kStoreAtBuildCases),
                         [](const auto &info) { return std::string(info.param.name); });

} // namespace
