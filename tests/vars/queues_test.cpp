// The write queue and the one-shot read queue, through the driver's entry points.
#include "support/fixture.h"

#include <gtest/gtest.h>

#include <QString>

#include <ostream>
#include <string>
#include <vector>

namespace {

VarInfo writeRequest(int station, int areaType, int address, int count, int tag) {
    VarInfo v;
    v.requestId = tag;
    v.requestSub = tag + 1000;
    v.direction = 1;
    v.station = station;
    v.areaType = areaType;
    v.address = address;
    v.count = count;
    v.addressText = QString::number(address);
    v.auxText = QString("write %1").arg(tag);
    v.data = QByteArray(2 * count, static_cast<char>(tag));
    return v;
}

// A queue entry seen by the place it names and the tag of the write that filled it.
struct Queued {
    int station, areaType, address, count, tag;
    bool operator==(const Queued &o) const {
        return station == o.station && areaType == o.areaType && address == o.address &&
               count == o.count && tag == o.tag;
    }
};
std::ostream &operator<<(std::ostream &os, const Queued &q) {
    return os << "{station " << q.station << ", area " << q.areaType << ", " << q.address << "/"
              << q.count << ", tag " << q.tag << "}";
}

std::vector<Queued> queued(const QList<VarInfo *> &list) {
    std::vector<Queued> out;
    for (const VarInfo *v : list)
        out.push_back({v->station, v->areaType, v->address, v->count, v->requestId});
    return out;
}

// ---------------------------------------------------------------------------------------------
// Write queue.

class WriteQueue : public DriverFixture {};

// Scripts of one-word writes to station 1, area 10: the queue length each call returns, then
// the queue. The head is the write in flight, which a later write never replaces.
struct WriteStep {
    int address, tag, mode, returns;
};

struct ScriptCase {
    const char *name;
    std::vector<WriteStep> steps;
    std::vector<Queued> expected;
};

class WriteQueueScript : public DriverFixture, public ::testing::WithParamInterface<ScriptCase> {};

TEST_P(WriteQueueScript, EndsWithTheQueue) {
    const ScriptCase &c = GetParam();
    for (size_t i = 0; i < c.steps.size(); ++i) {
        const WriteStep &s = c.steps[i];
        EXPECT_EQ(d->AddListWriteVar(writeRequest(1, 10, s.address, 1, s.tag), s.mode), s.returns)
            << "step " << i << ": tag " << s.tag << " to " << s.address << ", mode " << s.mode;
    }
    EXPECT_EQ(queued(d->writeList), c.expected);
    // Each entry holds the data of the write whose tag it carries.
    for (const VarInfo *e : d->writeList)
        EXPECT_EQ(e->data, QByteArray(2, static_cast<char>(e->requestId)))
            << "tag " << e->requestId;
}

// clang-format off
const ScriptCase kScriptCases[] = {
    {"empty_queue_appends",
     {{5, 1, 0, 1}},
     {{1, 10, 5, 1, 1}}},
    {"queue_holding_only_the_head_gets_a_second_entry",
     {{5, 1, 0, 1}, {5, 2, 0, 2}},
     {{1, 10, 5, 1, 1}, {1, 10, 5, 1, 2}}},
    {"later_waiting_entry_is_found_too",
     {{5, 1, 0, 1}, {7, 2, 0, 2}, {9, 3, 0, 3}, {9, 4, 0, 3}},
     {{1, 10, 5, 1, 1}, {1, 10, 7, 1, 2}, {1, 10, 9, 1, 4}}},
    {"head_is_never_touched",
     {{5, 1, 0, 1}, {7, 2, 0, 2}, {5, 3, 0, 3}},
     {{1, 10, 5, 1, 1}, {1, 10, 7, 1, 2}, {1, 10, 5, 1, 3}}},
    {"mode_one_appends_and_mode_zero_then_replaces_the_first_of_the_two",
     {{5, 1, 0, 1}, {7, 2, 0, 2}, {7, 3, 1, 3}, {7, 4, 0, 3}},
     {{1, 10, 5, 1, 1}, {1, 10, 7, 1, 4}, {1, 10, 7, 1, 3}}},
    {"any_mode_other_than_one_coalesces",
     {{5, 1, 0, 1}, {7, 2, 0, 2}, {7, 3, 2, 2}, {7, 4, -1, 2}},
     {{1, 10, 5, 1, 1}, {1, 10, 7, 1, 4}}},
};
// clang-format on
INSTANTIATE_TEST_SUITE_P(Vars, WriteQueueScript, ::testing::ValuesIn(kScriptCases),
                         caseName<ScriptCase>);

TEST_F(WriteQueue, WaitingWriteTakesEveryFieldOfTheNewOneInPlace) {
    ASSERT_EQ(d->AddListWriteVar(writeRequest(1, 10, 5, 1, 1), 0), 1);
    ASSERT_EQ(d->AddListWriteVar(writeRequest(1, 10, 7, 1, 2), 0), 2);
    ASSERT_EQ(d->AddListWriteVar(writeRequest(1, 10, 9, 1, 3), 0), 3);
    const VarInfo *slot = d->writeList[1];

    VarInfo v = writeRequest(1, 10, 7, 1, 4);
    v.binaryMode = 1;
    v.configTag = 33;
    v.resultCode = 5;
    v.bitWriteMark = -1;
    v.hostWord = 44;
    v.addressText = "7 again";
    v.auxText = "replacement";
    v.data = QByteArray("\x34\x12", 2);
    EXPECT_EQ(d->AddListWriteVar(v, 0), 3);

    EXPECT_EQ(queued(d->writeList),
              (std::vector<Queued>{{1, 10, 5, 1, 1}, {1, 10, 7, 1, 4}, {1, 10, 9, 1, 3}}));
    const VarInfo &e = *d->writeList[1];
    EXPECT_EQ(&e, slot) << "the entry keeps its place";
    EXPECT_EQ(e.requestSub, 1004);
    EXPECT_EQ(e.direction, 1);
    EXPECT_EQ(e.binaryMode, 1);
    EXPECT_EQ(e.configTag, 33);
    EXPECT_EQ(e.resultCode, 5);
    EXPECT_EQ(e.bitWriteMark, -1);
    EXPECT_EQ(e.hostWord, 44);
    EXPECT_EQ(e.addressText, QString("7 again"));
    EXPECT_EQ(e.auxText, QString("replacement"));
    EXPECT_EQ(e.data, QByteArray("\x34\x12", 2));
}

// A write that differs from a waiting one in a single compared field is queued on its own.
struct PlaceCase {
    const char *name;
    int station, areaType, address, count;
};

class WriteQueueOtherPlace : public DriverFixture,
                             public ::testing::WithParamInterface<PlaceCase> {};

TEST_P(WriteQueueOtherPlace, IsQueuedSeparately) {
    const PlaceCase &c = GetParam();
    ASSERT_EQ(d->AddListWriteVar(writeRequest(1, 10, 100, 2, 1), 0), 1);
    ASSERT_EQ(d->AddListWriteVar(writeRequest(1, 10, 5, 2, 2), 0), 2);
    EXPECT_EQ(d->AddListWriteVar(writeRequest(c.station, c.areaType, c.address, c.count, 3), 0), 3);
    EXPECT_EQ(d->writeList[1]->requestId, 2);
    EXPECT_EQ(d->writeList[2]->requestId, 3);
}

// clang-format off
const PlaceCase kPlaceCases[] = {
    {"other_count", 1, 10, 5, 1},
    {"other_area", 1, 11, 5, 2},
    {"other_station", 2, 10, 5, 2},
    {"other_address", 1, 10, 6, 2},
};
// clang-format on
INSTANTIATE_TEST_SUITE_P(Vars, WriteQueueOtherPlace, ::testing::ValuesIn(kPlaceCases),
                         [](const ::testing::TestParamInfo<PlaceCase> &info) {
                             return std::string(info.param.name);
                         });

TEST_F(WriteQueue, FullQueueDropsNewWritesButStillTakesMatchingOnes) {
    for (int i = 0; i < 1024; ++i)
        ASSERT_EQ(d->AddListWriteVar(writeRequest(1, 10, i, 1, 1), 0), i + 1);
    EXPECT_EQ(d->AddListWriteVar(writeRequest(1, 10, 5000, 1, 2), 0), 1024);
    EXPECT_EQ(d->writeList.last()->address, 1023);

    EXPECT_EQ(d->AddListWriteVar(writeRequest(1, 10, 500, 1, 3), 0), 1024);
    EXPECT_EQ(d->writeList[500]->requestId, 3);
    EXPECT_EQ(d->writeList[500]->data, QByteArray(2, '\x03'));

    // The forced append knows no limit.
    EXPECT_EQ(d->AddListWriteVar(writeRequest(1, 10, 5000, 1, 4), 1), 1025);
}

TEST_F(WriteQueue, NegativeCountQueuesNothing) {
    EXPECT_EQ(d->AddListWriteVar(writeRequest(1, 10, 5, -1, 1), 0), 0);
    EXPECT_TRUE(d->writeList.isEmpty());
}

TEST_F(WriteQueue, CallerKeepsItsRecord) {
    VarInfo v = writeRequest(1, 10, 5, 1, 1);
    ASSERT_EQ(d->AddListWriteVar(v, 0), 1);
    v.address = 99;
    v.data = "changed";
    EXPECT_EQ(d->writeList[0]->address, 5);
    EXPECT_EQ(d->writeList[0]->data, QByteArray(2, '\x01'));
}

// ---------------------------------------------------------------------------------------------
// One-shot read queue.

VarInfo onceRead(int areaType, const char *text, int count, int requestId = 1, int requestSub = 0) {
    VarInfo v;
    v.requestId = requestId;
    v.requestSub = requestSub;
    v.areaType = areaType;
    v.addressText = text;
    v.count = count;
    v.station = 3;
    return v;
}

class OnceReadQueue : public DriverFixture {
protected:
    OnceReadQueue() { info.defaultStation = 6; }
};

TEST_F(OnceReadQueue, CutsIntoBlocksAndQueuesEachOncePerHostRequest) {
    VarInfo v = onceRead(10, "0", 25);
    EXPECT_EQ(d->AddListOnceReadVar(v, 0), 3);
    EXPECT_EQ(queued(d->onceReadList),
              (std::vector<Queued>{{6, 10, 0, 10, 1}, {6, 10, 10, 10, 1}, {6, 10, 20, 5, 1}}));

    VarInfo again = onceRead(10, "0", 25);
    EXPECT_EQ(d->AddListOnceReadVar(again, 0), 3);

    VarInfo other = onceRead(10, "0", 25, 2);
    EXPECT_EQ(d->AddListOnceReadVar(other, 0), 6);
    EXPECT_EQ(queued(d->onceReadList), (std::vector<Queued>{{6, 10, 0, 10, 1},
                                                            {6, 10, 10, 10, 1},
                                                            {6, 10, 20, 5, 1},
                                                            {6, 10, 0, 10, 2},
                                                            {6, 10, 10, 10, 2},
                                                            {6, 10, 20, 5, 2}}));

    VarInfo otherSub = onceRead(10, "0", 25, 1, 1);
    EXPECT_EQ(d->AddListOnceReadVar(otherSub, 0), 9);
}

TEST_F(OnceReadQueue, DuplicateTestIncludesTheHead) {
    VarInfo v = onceRead(11, "40", 2);
    ASSERT_EQ(d->AddListOnceReadVar(v, 0), 1);
    VarInfo again = onceRead(11, "40", 2);
    EXPECT_EQ(d->AddListOnceReadVar(again, 0), 1);
}

TEST_F(OnceReadQueue, OverlappingBlocksOfOneRequestAreNotDuplicates) {
    VarInfo v = onceRead(10, "0", 25);
    ASSERT_EQ(d->AddListOnceReadVar(v, 0), 3);
    VarInfo shifted = onceRead(10, "10", 15);
    // 10/10 is queued already; 20/5 too.
    EXPECT_EQ(d->AddListOnceReadVar(shifted, 0), 3);
    VarInfo longer = onceRead(10, "20", 10);
    EXPECT_EQ(d->AddListOnceReadVar(longer, 0), 4);
}

// Conversion of one read to read units, one row per area kind.
struct OnceCase {
    const char *name;
    int blockSize;
    int areaType;
    const char *text;
    int count;
    std::vector<Queued> expected; // tag 1, station 6 (the default station)
};

class OnceReadBlocks : public OnceReadQueue, public ::testing::WithParamInterface<OnceCase> {};

TEST_P(OnceReadBlocks, QueuesTheBlocks) {
    const OnceCase &c = GetParam();
    info.blockSize = c.blockSize;
    VarInfo v = onceRead(c.areaType, c.text, c.count);
    EXPECT_EQ(d->AddListOnceReadVar(v, 0), static_cast<int>(c.expected.size()));
    EXPECT_EQ(queued(d->onceReadList), c.expected);
    for (const VarInfo *e : d->onceReadList) {
        EXPECT_EQ(e->addressText, QString(c.text));
        EXPECT_EQ(e->requestSub, 0);
    }
}

// clang-format off
const OnceCase kOnceCases[] = {
    {"bits_within_one_word", 10, 0, "10.3", 5, {{6, 0, 10, 1, 1}}},
    {"bits_across_a_word_boundary", 10, 0, "10.12", 8, {{6, 0, 10, 2, 1}}},
    {"bits_whole_word_exact", 10, 1, "10.0", 16, {{6, 1, 10, 1, 1}}},
    {"bits_long_range", 2, 3, "0.8", 40, {{6, 3, 0, 2, 1}, {6, 3, 2, 1, 1}}},
    {"flags_aligned_to_group", 10, 4, "13", 5, {{6, 4, 8, 2, 1}}},
    {"flags_block_size_1", 1, 4, "13", 5, {{6, 4, 8, 1, 1}, {6, 4, 16, 1, 1}}},
    {"flags_area_5", 10, 5, "16", 8, {{6, 5, 16, 1, 1}}},
    {"flags_count_0_off_group_still_one_byte", 10, 4, "13", 0, {{6, 4, 8, 1, 1}}},
    {"flags_count_0_on_group_nothing", 10, 4, "16", 0, {}},
    {"words_count_0_nothing", 10, 10, "5", 0, {}},
    {"bits_count_0_on_word_boundary_nothing", 10, 0, "10.0", 0, {}},
    {"area_12_read_as_words", 10, 12, "5", 3, {{6, 12, 5, 3, 1}}},
    {"negative_area_read_as_words", 10, -1, "5", 3, {{6, -1, 5, 3, 1}}},
    {"block_size_0_taken_as_1", 0, 10, "5", 3,
     {{6, 10, 5, 1, 1}, {6, 10, 6, 1, 1}, {6, 10, 7, 1, 1}}},
    {"block_size_negative_taken_as_1", -3, 4, "0", 16, {{6, 4, 0, 1, 1}, {6, 4, 8, 1, 1}}},
    // The first block past 9999 is queued so that the read is reported; none after it.
    {"first_block_past_9999_kept", 10, 10, "9995", 30, {{6, 10, 9995, 10, 1}, {6, 10, 10005, 10, 1}}},
    {"start_past_9999_one_block", 10, 10, "10000", 1, {{6, 10, 10000, 1, 1}}},
    {"block_past_int_range_held_within_it", 2147483646, 10, "9999", 2147483647,
     {{6, 10, 9999, 2147483646, 1}, {6, 10, 2147483647, 1, 1}}},
};
// clang-format on
INSTANTIATE_TEST_SUITE_P(Vars, OnceReadBlocks, ::testing::ValuesIn(kOnceCases),
                         [](const ::testing::TestParamInfo<OnceCase> &info) {
                             return std::string(info.param.name);
                         });

TEST_F(OnceReadQueue, CallersRecordHoldsTheLastBlock) {
    VarInfo v = onceRead(10, "0", 25);
    v.bitWriteMark = -1;
    v.hostWord = 12;
    ASSERT_EQ(d->AddListOnceReadVar(v, 0), 3);
    EXPECT_EQ(v.address, 20);
    EXPECT_EQ(v.count, 5);
    EXPECT_EQ(v.bitWriteMark, 0);
    EXPECT_EQ(v.hostWord, 0);
    EXPECT_EQ(v.station, 6);
    EXPECT_EQ(v.addressText, QString("0"));
    for (const VarInfo *e : d->onceReadList) {
        EXPECT_EQ(e->bitWriteMark, 0);
        EXPECT_EQ(e->hostWord, 0);
    }
}

TEST_F(OnceReadQueue, CallersRecordHoldsTheLastFlagBlock) {
    info.blockSize = 1;
    VarInfo v = onceRead(4, "13", 5);
    ASSERT_EQ(d->AddListOnceReadVar(v, 0), 2);
    EXPECT_EQ(v.address, 16);
    EXPECT_EQ(v.count, 1);
}

TEST_F(OnceReadQueue, MultiStationKeepsTheCallersStation) {
    info.multiStation = 1;
    VarInfo v = onceRead(10, "0", 5);
    ASSERT_EQ(d->AddListOnceReadVar(v, 0), 1);
    EXPECT_EQ(v.station, 3);
    EXPECT_EQ(d->onceReadList[0]->station, 3);
    // The same range for another station is another block.
    VarInfo other = onceRead(10, "0", 5);
    other.station = 4;
    EXPECT_EQ(d->AddListOnceReadVar(other, 0), 2);
}

TEST_F(OnceReadQueue, SingleStationReplacesTheStationBeforeTheDuplicateTest) {
    VarInfo v = onceRead(10, "0", 5);
    ASSERT_EQ(d->AddListOnceReadVar(v, 0), 1);
    VarInfo other = onceRead(10, "0", 5);
    other.station = 4;
    EXPECT_EQ(d->AddListOnceReadVar(other, 0), 1);
    EXPECT_EQ(other.station, 6);
}

TEST_F(OnceReadQueue, RejectedTextQueuesNothingAndLeavesTheRecord) {
    VarInfo v = onceRead(2, "10", 5);
    v.address = 77;
    v.bitWriteMark = -1;
    EXPECT_EQ(d->AddListOnceReadVar(v, 0), 0);
    EXPECT_TRUE(d->onceReadList.isEmpty());
    EXPECT_EQ(v.address, 77);
    EXPECT_EQ(v.count, 5);
    EXPECT_EQ(v.station, 3);
    EXPECT_EQ(v.bitWriteMark, -1);
}

TEST_F(OnceReadQueue, RejectedTextReturnsZeroAlsoWithAQueue) {
    VarInfo v = onceRead(10, "0", 5);
    ASSERT_EQ(d->AddListOnceReadVar(v, 0), 1);
    VarInfo bad = onceRead(0, "-1.0", 5);
    EXPECT_EQ(d->AddListOnceReadVar(bad, 0), 0);
    EXPECT_EQ(d->onceReadList.size(), 1);
}

TEST_F(OnceReadQueue, NoUnitsReturnsTheQueueSize) {
    VarInfo v = onceRead(10, "0", 25);
    ASSERT_EQ(d->AddListOnceReadVar(v, 0), 3);
    VarInfo empty = onceRead(11, "5", 0, 9);
    EXPECT_EQ(d->AddListOnceReadVar(empty, 0), 3);
    EXPECT_EQ(d->onceReadList.size(), 3);
}

TEST_F(OnceReadQueue, NegativeCountQueuesNothing) {
    VarInfo v = onceRead(10, "5", -4);
    d->AddListOnceReadVar(v, 0);
    EXPECT_TRUE(d->onceReadList.isEmpty());
    VarInfo bits = onceRead(0, "10.3", -1);
    d->AddListOnceReadVar(bits, 0);
    EXPECT_TRUE(d->onceReadList.isEmpty());
}

TEST_F(OnceReadQueue, ModeOneAppendsTheRecordUnchanged) {
    VarInfo v = onceRead(0, "no address at all", 5);
    v.address = 123;
    v.station = 9;
    v.bitWriteMark = -1;
    v.hostWord = 8;
    EXPECT_EQ(d->AddListOnceReadVar(v, 1), 1);
    EXPECT_EQ(d->AddListOnceReadVar(v, 1), 2) << "no duplicate test";
    const VarInfo &e = *d->onceReadList[0];
    EXPECT_EQ(e.address, 123);
    EXPECT_EQ(e.count, 5);
    EXPECT_EQ(e.station, 9);
    EXPECT_EQ(e.bitWriteMark, -1);
    EXPECT_EQ(e.hostWord, 8);
    EXPECT_EQ(e.addressText, QString("no address at all"));
    EXPECT_EQ(v.address, 123);
    EXPECT_EQ(v.station, 9);
}

TEST_F(OnceReadQueue, FullQueueDropsFurtherBlocks) {
    info.blockSize = 1;
    VarInfo v = onceRead(10, "0", 2000);
    EXPECT_EQ(d->AddListOnceReadVar(v, 0), 1024);
    VarInfo other = onceRead(11, "0", 1, 2);
    EXPECT_EQ(d->AddListOnceReadVar(other, 0), 1024);
    EXPECT_EQ(d->onceReadList.last()->requestId, 1);
    // The forced append knows no limit.
    EXPECT_EQ(d->AddListOnceReadVar(other, 1), 1025);
}

} // namespace
