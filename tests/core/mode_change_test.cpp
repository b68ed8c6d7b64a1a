// The switch of each unit to MONITOR before its first command: the reply that completes it,
// refusals counted as failed exchanges, and several units whose switches overlap.
#include "exchange_fixture.h"

#include <gtest/gtest.h>

#include <string>

namespace {

// Plays the switch to MONITOR that goes out ahead of a unit's first command, and checks what its
// reply does to the unit's entry in stationModeMap, the retry counters and the queued requests. A
// test queues requests, then takes a frame and has its reply judged, either by step() with a
// scripted unit or by next() and exchange() with reply bytes written out. A refusal gives 201 and
// leaves the requests queued until the retry limit is passed; giving up then drops writes and
// once-reads, while cyclic reads stay in the list.
class ModeChange : public ExchangeFixture {};

// The reply to "@00SC0252*\r": eleven bytes, "@", end code "00", "*", CR; nothing else counts.
struct ModeReplyCase {
    const char *name;
    QByteArray reply;
    // 1 for an accepted switch, 201 for a refused one. A refusal reports 201 even when it will be
    // repeated, unlike a read or write command, which reports 0 until it is given up.
    int code;
};

// clang-format off
const ModeReplyCase kModeReplyCases[] = {
    {"Normal", "@00SC0050*\r", 1},
    {"WrongFcs", "@00SC0077*\r", 1},
    {"OtherUnit", "@1FSC0050*\r", 1},
    {"EndCode01", "@00SC0151*\r", 201},
    {"EndCode14", "@00SC1455*\r", 201},
    {"TenBytes", "@00SC005*\r", 201},
    {"TwelveBytes", "@00SC00500*\r", 201},
    {"NoTerminator", "@00SC0050\r\r", 201},
    {"NothingReceived", "", 201},
};
// clang-format on

class ModeReply : public ExchangeFixture, public ::testing::WithParamInterface<ModeReplyCase> {};

// The queued read is what makes the driver send the switch. next() leaves that frame in flight, so
// exchange() can answer it with the case's own bytes.
TEST_P(ModeReply, AcceptedOrRefused) {
    const ModeReplyCase &c = GetParam();
    d->AddListReadVar(request(0, 10, 0, 1));
    ASSERT_EQ(next(), QByteArray("@00SC0252*\r"));
    EXPECT_EQ(exchange(c.reply), c.code);
    EXPECT_TRUE(d->sendList.isEmpty());
    const bool accepted = c.code == 1;
    // 0 means switched and 1 means still waiting for an accepted reply; -1 would show that the
    // unit has no entry at all.
    EXPECT_EQ(d->stationModeMap.value(0, -1), accepted ? 0 : 1);
    EXPECT_EQ(info.commFailed, accepted ? 0 : 1);
    EXPECT_EQ(info.retryCount, accepted ? 0 : 1) << "a refusal is a failed exchange";
    EXPECT_EQ(d->lastReplyFailed.load(), accepted ? 0 : 1);
    // Either way the cyclic read is next in line: as a command, or behind another "SC02".
    EXPECT_EQ(next(), QByteArray(accepted ? "@00RD0000000157*\r" : "@00SC0252*\r"));
    // The switch goes out on behalf of the read without taking it off the list, so the read keeps
    // its place at the head.
    EXPECT_EQ(d->readList.first()->address, 0);
}

// The case name becomes part of the gtest name, so it must be unique in the table and made of
// letters, digits or underscores.
INSTANTIATE_TEST_SUITE_P(ModeChange, ModeReply, ::testing::ValuesIn(kModeReplyCases),
                         [](const auto &info) { return std::string(info.param.name); });

// Both values start at 1 so that the zeros at the end can come only from the refusal.
TEST_F(ModeChange, RefusalClearsTheReadCycle) {
    d->AddListReadVar(request(0, 10, 0, 1));
    d->cycleReadCount = 1;
    info.cycleDone = 1;
    unit().refuseModeChange = true;
    const Step s = step();
    EXPECT_EQ(s.reply, QByteArray("@00SC1455*\r"));
    EXPECT_EQ(s.result, 201);
    EXPECT_EQ(d->cycleReadCount, 0);
    EXPECT_EQ(info.cycleDone, 0);
}

// With retryLimit 2 the first two refusals count up to 1 and 2 and change no list. The third
// passes the limit: the count returns to 0, the unit's mode is forgotten, and both writes and the
// once-read go.
TEST_F(ModeChange, RepeatedRefusalsGiveUpAndDropTheWork) {
    info.retryLimit = 2;
    d->AddListReadVar(request(0, 10, 0, 1));
    d->AddListReadVar(request(0, 10, 10, 1));
    d->AddListWriteVar(wordWrite(10, 100, QByteArray::fromHex("3412")), 1);
    d->AddListWriteVar(wordWrite(10, 101, QByteArray::fromHex("3412")), 1);
    VarInfo once = onceRead(6, 3, 10, 200, 1);
    d->AddListOnceReadVar(once, 1);
    unit().refuseModeChange = true;

    for (int i = 1; i <= 2; ++i) {
        const Step s = step();
        EXPECT_EQ(s.frame, QByteArray("@00SC0252*\r"));
        EXPECT_EQ(s.result, 201);
        EXPECT_EQ(info.retryCount, i);
        EXPECT_EQ(d->writeList.size(), 2) << "refusal " << i << " is repeated";
    }
    const Step last = step();
    EXPECT_EQ(last.frame, QByteArray("@00SC0252*\r"));
    EXPECT_EQ(last.result, 201);
    EXPECT_EQ(info.retryCount, 0);
    EXPECT_EQ(info.commFailed, 1);
    EXPECT_TRUE(d->stationModeMap.isEmpty());
    EXPECT_TRUE(d->writeList.isEmpty());
    EXPECT_TRUE(d->onceReadList.isEmpty());
    // The dropped once-read is reported to the host with its requestId 6 and requestSub 3; the
    // closing 2 marks it as not done.
    EXPECT_EQ(recorder.taken(), (std::vector<Notification>{{0, 6, 3, 2}}));
    ASSERT_EQ(d->readList.size(), 2);
    EXPECT_EQ(d->readList.first()->address, 0) << "the failed request was a write";
}

// With retryLimit 1 the second refusal gives up. The read of DM 0 that asked for the switch then
// goes to the tail, so the read of DM 10 is sent first once the unit accepts.
TEST_F(ModeChange, RefusingUnitsCyclicReadMovesOn) {
    info.retryLimit = 1;
    d->AddListReadVar(request(0, 10, 0, 1));
    d->AddListReadVar(request(0, 10, 10, 1));
    unit().refuseModeChange = true;
    EXPECT_EQ(step().result, 201);
    EXPECT_EQ(d->readList.first()->address, 0) << "repeated first";
    EXPECT_EQ(step().result, 201);
    ASSERT_EQ(d->readList.size(), 2);
    EXPECT_EQ(d->readList[0]->address, 10);
    EXPECT_EQ(d->readList[1]->address, 0);
    unit().refuseModeChange = false;
    EXPECT_EQ(step().result, 1);
    EXPECT_EQ(step().frame, QByteArray("@00RD0010000156*\r"));
}

TEST_F(ModeChange, OneUnitsRefusalLeavesTheOthersRepliesAlone) {
    // Unit 1 refuses every switch; unit 2 is switched and read in between. Unit 2's replies are
    // judged as what they answer, and only unit 2's state changes when its switch is accepted.
    info.multiStation = 1;
    // High enough that no give-up falls within the twelve rounds; one would forget the modes and
    // disturb the trace.
    info.retryLimit = 1000;
    line.add(1).refuseModeChange = true;
    line.add(2).setWord('D', 7, 0xBEEF);
    d->AddListReadVar(request(0, 10, 7, 1, 2));
    d->AddListWriteVar(wordWrite(10, 100, QByteArray::fromHex("3412"), 1), 1);

    std::vector<Step> steps;
    for (int i = 0; i < 12; ++i)
        steps.push_back(step());
    std::string trace;
    for (const Step &s : steps)
        trace += s.frame.left(5).toStdString() + "=" + std::to_string(s.result) + " ";
    // Unit 1's write is tried five times in a row, then the cyclic read of unit 2 gets one round:
    // first for its switch, and after five more tries for the read itself.
    EXPECT_EQ(trace, "@01SC=201 @01SC=201 @01SC=201 @01SC=201 @01SC=201 @02SC=1 "
                     "@01SC=201 @01SC=201 @01SC=201 @01SC=201 @01SC=201 @02RD=1 ");
    EXPECT_EQ(d->LocalImage.dmImage[7], 0) << "multi-station: the plain image is not used";
    QByteArray out;
    ASSERT_EQ(d->GetRegisterData(10, "7", 2, out, 1), 1);
    EXPECT_EQ(out, QByteArray::fromHex("efbe"));
    EXPECT_EQ(d->stationModeMap.value(1, -1), 1) << "unit 1 is still waiting";
    EXPECT_EQ(d->stationModeMap.value(2, -1), 0);
}

// The setting changes while the switch is out. The reply must be judged by the frame that was
// sent, not by the mode now set.
TEST_F(ModeChange, SwitchInFlightIsJudgedAsOneAfterBinaryModeWasSet) {
    d->AddListReadVar(request(0, 10, 0, 1));
    ASSERT_EQ(next(), QByteArray("@00SC0252*\r"));
    info.binaryMode = 1;
    EXPECT_EQ(exchange("@00SC0050*\r"), 1);
    EXPECT_EQ(d->stationModeMap.value(0, -1), 0);
    EXPECT_EQ(info.commFailed, 0);
}

// Bit 197 is bit 5 of word 12, as 12 * 16 + 5 = 197, hence the 0020 written at the end. The
// request stays whole in writeList until the switch is accepted, and its two frames follow.
TEST_F(ModeChange, BitWriteWaitsBehindARefusedSwitch) {
    d->AddListWriteVar(bitWrite(1, 197, 1), 1);
    unit().refuseModeChange = true;
    EXPECT_EQ(step().result, 201);
    EXPECT_EQ(d->writeList.size(), 1);
    EXPECT_TRUE(d->sendList.isEmpty()) << "no half of the bit write was built";
    unit().refuseModeChange = false;
    EXPECT_EQ(step().result, 1);
    EXPECT_EQ(step().frame, QByteArray("@00RH0012000158*\r"));
    EXPECT_EQ(step().frame, QByteArray("@00WH001200205E*\r"));
    EXPECT_TRUE(d->writeList.isEmpty());
    EXPECT_EQ(unit().word('H', 12), 0x0020);
}

} // namespace
