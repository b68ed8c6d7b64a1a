// NotifyCallback: when a one-shot host read is reported, with which outcome, that every read
// dropped by a give-up is reported once, and that the callback may queue new work.
#include "exchange_fixture.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <functional>
#include <string>

namespace {

class Callbacks : public ExchangeFixture {
protected:
    // A host one-shot read of `count` DM words from `address`, split into blocks by the driver.
    void hostRead(int requestId, int requestSub, int address, int count, int station = 0) {
        VarInfo v = onceRead(requestId, requestSub, 10, 0, count, station);
        v.addressText = QString::number(address);
        ASSERT_GT(d->AddListOnceReadVar(v, 0), 0);
    }
};

TEST_F(Callbacks, LastBlockOfAHostReadReportsIt) {
    info.notifyArg = 77;
    switchUnit(0);
    hostRead(4, 1, 100, 15); // blockSize 10: two blocks
    ASSERT_EQ(d->onceReadList.size(), 2);
    EXPECT_EQ(step().result, 1);
    EXPECT_TRUE(recorder.taken().empty()) << "the first block is not the last";
    EXPECT_EQ(step().result, 1);
    EXPECT_EQ(recorder.taken(), (std::vector<Notification>{{77, 4, 1, 1}}));
}

TEST_F(Callbacks, ReadGivenUpOnReportsFailure) {
    info.retryLimit = 1;
    switchUnit(0);
    hostRead(4, 1, 100, 5);
    unit().silent = true;
    EXPECT_EQ(step().result, 0);
    EXPECT_TRUE(recorder.taken().empty()) << "still being repeated";
    EXPECT_EQ(step().result, 45);
    EXPECT_EQ(recorder.taken(), (std::vector<Notification>{{0, 4, 1, 2}}));
}

TEST_F(Callbacks, ReadOfAnotherTagIsNeverReported) {
    info.retryLimit = 0;
    switchUnit(0);
    hostRead(4, 1, 100, 5);
    hostRead(5, 1, 200, 5);
    info.configTag = 3;
    EXPECT_EQ(step().result, 100);
    unit().silent = true;
    EXPECT_EQ(step().result, 146);
    EXPECT_TRUE(d->onceReadList.isEmpty());
    EXPECT_TRUE(recorder.taken().empty());
}

// Every host one-shot read that a give-up drops is reported once, whichever request failed.
struct GiveUpCase {
    const char *name;
    bool failingWrite; // the failed exchange is a write; else the first block of read 1
};

const GiveUpCase kGiveUpCases[] = {
    {"FailedWrite", true},
    {"FailedFirstBlockOfARead", false},
};

class GiveUpReports : public Callbacks, public ::testing::WithParamInterface<GiveUpCase> {};

TEST_P(GiveUpReports, EveryDroppedHostReadOnce) {
    info.retryLimit = 0;
    switchUnit(0);
    if (GetParam().failingWrite)
        d->AddListWriteVar(wordWrite(10, 100, QByteArray::fromHex("3412")), 1);
    hostRead(1, 0, 100, 25); // three blocks
    hostRead(2, 0, 300, 5);
    VarInfo old = onceRead(3, 0, 10, 400, 1);
    old.configTag = 9; // made under settings the host has since changed
    d->AddListOnceReadVar(old, 1);
    unit().silent = true;
    EXPECT_EQ(step().result, GetParam().failingWrite ? 41 : 42);
    EXPECT_TRUE(d->onceReadList.isEmpty());
    EXPECT_TRUE(d->writeList.isEmpty());
    EXPECT_EQ(recorder.taken(), (std::vector<Notification>{{0, 1, 0, 2}, {0, 2, 0, 2}}));
}

INSTANTIATE_TEST_SUITE_P(Callbacks, GiveUpReports, ::testing::ValuesIn(kGiveUpCases),
                         [](const auto &info) { return std::string(info.param.name); });

// A host read that runs past the last address a frame can carry still ends with one report:
// the part no frame can carry is retired unsent and fails the read, the part before it goes
// on the line, and the request queued behind (another unit's) is served.
struct PastTheAreaCase {
    const char *name;
    int blockSize;
    int address;
    int count;
    std::vector<QByteArray> unit0Frames; // the distinct frames unit 0 receives
};

const PastTheAreaCase kPastTheAreaCases[] = {
    {"OneWordAt10000", 10, 10000, 1, {}},
    // The unit refuses a read past its memory with end code 15: repeated, then given up.
    {"TwentyWordsFrom9995", 10, 9995, 20, {"@00RD999500105B*\r"}},
    {"FirstBlockWithinTheArea", 5, 9995, 10, {"@00RD999500055F*\r"}},
};

class PastTheArea : public Callbacks, public ::testing::WithParamInterface<PastTheAreaCase> {};

TEST_P(PastTheArea, OneFailureReportAndTheNextRequestServed) {
    const PastTheAreaCase &c = GetParam();
    info.blockSize = c.blockSize;
    info.multiStation = 1;
    line.add(1);
    switchUnit(0);
    switchUnit(1);
    hostRead(4, 0, c.address, c.count, 0);
    hostRead(5, 0, 100, 1, 1);

    std::vector<QByteArray> unit0;
    for (const Step &s : drain()) {
        if (s.frame.startsWith("@00") &&
            std::find(unit0.begin(), unit0.end(), s.frame) == unit0.end())
            unit0.push_back(s.frame);
    }
    EXPECT_EQ(unit0, c.unit0Frames);
    EXPECT_EQ(unit(1).received.last(), QByteArray("@01RD0100000157*\r"));
    EXPECT_EQ(recorder.taken(), (std::vector<Notification>{{0, 4, 0, 2}, {0, 5, 0, 1}}));
    EXPECT_TRUE(d->onceReadList.isEmpty());
}

INSTANTIATE_TEST_SUITE_P(Callbacks, PastTheArea, ::testing::ValuesIn(kPastTheAreaCases),
                         [](const auto &info) { return std::string(info.param.name); });

// The callback runs with no driver lock held, so it may queue new work on the same thread.
enum class Path { Completed, GivenUp, RetiredUnsent };

struct ReentryCase {
    const char *name;
    Path path;
    std::function<void(Omron_C_CPM_Series &)> queue;
    std::function<bool(const Omron_C_CPM_Series &)> queued;
};

void queueOnceRead(Omron_C_CPM_Series &d) {
    VarInfo v;
    v.requestId = 50;
    v.areaType = 10;
    v.addressText = "500";
    v.count = 1;
    d.AddListOnceReadVar(v, 0);
}
bool onceReadQueued(const Omron_C_CPM_Series &d) {
    for (const VarInfo *v : d.onceReadList)
        if (v->requestId == 50)
            return true;
    return false;
}
void queueWrite(Omron_C_CPM_Series &d) {
    VarInfo v;
    v.direction = 1;
    v.areaType = 10;
    v.address = 600;
    v.count = 1;
    v.data = QByteArray(2, '\x01');
    d.AddListWriteVar(v, 1);
}
bool writeQueued(const Omron_C_CPM_Series &d) {
    for (const VarInfo *v : d.writeList)
        if (v->address == 600)
            return true;
    return false;
}
void setData(Omron_C_CPM_Series &d) {
    d.SetRegisterData("", 10, "700", 0, QByteArray::fromHex("3412"), 1, 0, 0);
}
bool setDataQueued(const Omron_C_CPM_Series &d) {
    for (const VarInfo *v : d.writeList)
        if (v->address == 700)
            return true;
    return false;
}
void rebuildReadList(Omron_C_CPM_Series &d) {
    ReadVarDef def;
    def.areaType = 10;
    def.addressText = "800";
    def.length = 1;
    d.ReCreatReadVarList({&def});
}
bool readListRebuilt(const Omron_C_CPM_Series &d) {
    return d.readList.size() == 1 && d.readList.first()->address == 800;
}

const ReentryCase kReentryCases[] = {
    {"CompletedQueuesOnceRead", Path::Completed, queueOnceRead, onceReadQueued},
    {"CompletedQueuesWrite", Path::Completed, queueWrite, writeQueued},
    {"CompletedSetsRegisterData", Path::Completed, setData, setDataQueued},
    {"CompletedRebuildsReadList", Path::Completed, rebuildReadList, readListRebuilt},
    {"GivenUpQueuesOnceRead", Path::GivenUp, queueOnceRead, onceReadQueued},
    {"GivenUpSetsRegisterData", Path::GivenUp, setData, setDataQueued},
    {"RetiredUnsentQueuesOnceRead", Path::RetiredUnsent, queueOnceRead, onceReadQueued},
    {"RetiredUnsentRebuildsReadList", Path::RetiredUnsent, rebuildReadList, readListRebuilt},
};

class Reentry : public Callbacks, public ::testing::WithParamInterface<ReentryCase> {};

TEST_P(Reentry, CallbackMayQueueWork) {
    const ReentryCase &c = GetParam();
    info.retryLimit = 0;
    info.writeMode = 2;
    switchUnit(0);
    bool locksFree = false;
    bool called = false;
    recorder.onCall = [&] {
        called = true;
        // A held lock would deadlock the call below; see it without blocking.
        const bool lists = d->listLock.tryLock();
        if (lists)
            d->listLock.unlock();
        const bool image = d->imageLock.tryLock();
        if (image)
            d->imageLock.unlock();
        locksFree = lists && image;
        if (locksFree)
            c.queue(*d);
    };
    VarInfo v = onceRead(7, 0, c.path == Path::RetiredUnsent ? 12 : 10, 0, 1);
    d->AddListOnceReadVar(v, 1);
    if (c.path == Path::RetiredUnsent) {
        d->ComCommunication();
    } else {
        unit().silent = c.path == Path::GivenUp;
        step();
    }
    ASSERT_TRUE(called);
    EXPECT_TRUE(locksFree) << "the callback ran under a driver lock";
    EXPECT_TRUE(c.queued(*d));
}

INSTANTIATE_TEST_SUITE_P(Callbacks, Reentry, ::testing::ValuesIn(kReentryCases),
                         [](const auto &info) { return std::string(info.param.name); });

} // namespace
