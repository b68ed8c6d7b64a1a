// The cyclic read list, observed as the host sees it: ReCreatReadVarList on a driver object, then
// the entries left in readList.
#include "support/fixture.h"

#include <gtest/gtest.h>

#include <QList>
#include <QString>

#include <deque>
#include <memory>
#include <ostream>
#include <string>
#include <vector>

namespace {

constexpr int kDefaultStation = 7;

// One host variable definition. `aux` names the record; the entry a record opens carries it.
struct Def {
    int areaType;
    const char *text;
    int length;
    int station;
    const char *aux;
};

// One expected readList entry; `opener` is the aux of the record that opened it.
struct Entry {
    int areaType;
    int address;
    int count;
    int station;
    const char *opener;
    bool operator==(const Entry &o) const {
        return areaType == o.areaType && address == o.address && count == o.count &&
               station == o.station && std::string(opener) == o.opener;
    }
};
std::ostream &operator<<(std::ostream &os, const Entry &e) {
    return os << "{area " << e.areaType << ", " << e.address << "/" << e.count << ", station "
              << e.station << ", opened by " << e.opener << "}";
}

class ReadListFixture : public DriverFixture {
protected:
    ReadListFixture() { info.defaultStation = kDefaultStation; }

    // Builds the host's list; the records live as long as the fixture.
    QList<ReadVarDef *> defs(const std::vector<Def> &input) {
        QList<ReadVarDef *> list;
        for (const Def &def : input) {
            auto record = std::make_unique<ReadVarDef>();
            record->areaType = static_cast<uint8_t>(def.areaType);
            record->station = static_cast<uint8_t>(def.station);
            record->addressText = QString::fromUtf8(def.text);
            record->auxText = QString::fromUtf8(def.aux);
            record->length = def.length;
            list.append(record.get());
            records.push_back(std::move(record));
        }
        return list;
    }
    int rebuild(const std::vector<Def> &input) { return d->ReCreatReadVarList(defs(input)); }

    std::vector<Entry> entries() const {
        std::vector<Entry> out;
        for (const VarInfo *v : d->readList) {
            auxTexts.push_back(v->auxText.toStdString());
            out.push_back({v->areaType, v->address, v->count, v->station, auxTexts.back().c_str()});
        }
        return out;
    }

    std::vector<std::unique_ptr<ReadVarDef>> records;
    mutable std::deque<std::string> auxTexts; // keeps the opener names alive for comparisons
};

// ---------------------------------------------------------------------------------------------
// Splitting, merging and ordering.

struct MergeCase {
    const char *name;
    int blockSize;
    int multiStation;
    std::vector<Def> input;
    std::vector<Entry> expected;
};

class ReadListMerge : public ReadListFixture, public ::testing::WithParamInterface<MergeCase> {};

TEST_P(ReadListMerge, BuildsTheExpectedEntries) {
    const MergeCase &c = GetParam();
    info.blockSize = c.blockSize;
    info.multiStation = c.multiStation;
    const int result = rebuild(c.input);
    const std::vector<Entry> got = entries();
    EXPECT_EQ(got, c.expected);
    EXPECT_EQ(result, static_cast<int>(c.expected.size()));

    // Every entry carries the texts of the record that opened it.
    for (const VarInfo *v : d->readList) {
        const Def *opener = nullptr;
        for (const Def &def : c.input)
            if (v->auxText == QString::fromUtf8(def.aux))
                opener = &def;
        ASSERT_NE(opener, nullptr) << v->auxText.toStdString();
        EXPECT_EQ(v->addressText, QString::fromUtf8(opener->text)) << opener->aux;
    }
}

constexpr int S = kDefaultStation;

// clang-format off
const MergeCase kMergeCases[] = {
    // Word merge, one station.
    {"word_gaps_read_along", 10, 0,
     {{10, "100", 2, 0, "a"}, {10, "103", 1, 0, "b"}, {10, "105", 4, 0, "c"}},
     {{10, 100, 9, S, "a"}}},
    {"word_range_beyond_block_opens_second", 10, 0,
     {{10, "100", 2, 0, "a"}, {10, "103", 1, 0, "b"}, {10, "105", 4, 0, "c"},
      {10, "115", 3, 0, "d"}},
     {{10, 100, 9, S, "a"}, {10, 115, 3, S, "d"}}},
    {"word_covered_range_dropped", 10, 0,
     {{10, "100", 4, 0, "a"}, {10, "101", 1, 0, "b"}},
     {{10, 100, 4, S, "a"}}},
    {"word_overlap_extends_block", 10, 0,
     {{10, "100", 4, 0, "a"}, {10, "102", 4, 0, "b"}},
     {{10, 100, 6, S, "a"}}},
    {"word_span_equal_to_block", 10, 0,
     {{10, "0", 5, 0, "a"}, {10, "5", 5, 0, "b"}},
     {{10, 0, 10, S, "a"}}},
    {"word_span_over_block", 10, 0,
     {{10, "0", 10, 0, "a"}, {10, "10", 10, 0, "b"}},
     {{10, 0, 10, S, "a"}, {10, 10, 10, S, "b"}}},
    {"word_long_range_split", 10, 0,
     {{10, "0", 25, 0, "a"}},
     {{10, 0, 10, S, "a"}, {10, 10, 10, S, "a"}, {10, 20, 5, S, "a"}}},
    {"word_sorted_before_merge", 10, 0,
     {{10, "105", 4, 0, "c"}, {10, "100", 2, 0, "a"}, {10, "103", 1, 0, "b"}},
     {{10, 100, 9, S, "a"}}},
    // Of two ranges at one address the one listed first opens the block.
    {"equal_addresses_keep_input_order", 10, 0,
     {{10, "5", 2, 0, "first"}, {10, "5", 4, 0, "second"}},
     {{10, 5, 4, S, "first"}}},
    {"equal_addresses_other_order", 10, 0,
     {{10, "5", 4, 0, "second"}, {10, "5", 2, 0, "first"}},
     {{10, 5, 4, S, "second"}}},
    {"equal_addresses_across_views", 10, 0,
     {{6, "10", 1, 0, "words"}, {0, "10.0", 16, 0, "bits"}},
     {{6, 10, 1, S, "words"}}},

    // Bit views: bits in words, exact in single-station mode.
    {"bits_within_one_word", 10, 0, {{0, "10.3", 5, 0, "a"}}, {{0, 10, 1, S, "a"}}},
    {"bits_across_a_word_boundary", 10, 0, {{0, "10.12", 8, 0, "a"}}, {{0, 10, 2, S, "a"}}},
    {"bits_whole_word", 10, 0, {{0, "10.0", 16, 0, "a"}}, {{0, 10, 1, S, "a"}}},
    {"bits_whole_word_multi_station_one_more", 10, 1,
     {{0, "10.0", 16, 3, "a"}},
     {{0, 10, 2, 3, "a"}}},
    {"bits_within_one_word_multi_station", 10, 1,
     {{2, "10.3", 5, 3, "a"}},
     {{2, 10, 1, 3, "a"}}},
    {"bits_long_range_multi_station", 10, 1,
     {{1, "0.0", 400, 3, "a"}},
     {{1, 0, 10, 3, "a"}, {1, 10, 10, 3, "a"}, {1, 20, 6, 3, "a"}}},
    {"bits_long_range_single_station", 10, 0,
     {{3, "0.0", 400, 0, "a"}},
     {{3, 0, 10, S, "a"}, {3, 10, 10, S, "a"}, {3, 20, 5, S, "a"}}},
    {"two_views_under_lowest_range", 10, 0,
     {{0, "10.3", 5, 0, "bits"}, {6, "11", 1, 0, "words"}},
     {{0, 10, 2, S, "bits"}}},
    {"two_views_word_view_lowest", 10, 0,
     {{1, "11.0", 16, 0, "bits"}, {7, "10", 1, 0, "words"}},
     {{7, 10, 2, S, "words"}}},

    // Flags: flag numbers aligned to groups of eight, counts in bytes.
    {"flags_aligned_to_group", 10, 0, {{4, "13", 5, 0, "a"}}, {{4, 8, 2, S, "a"}}},
    {"flags_merged_range_grows", 10, 0,
     {{4, "13", 5, 0, "a"}, {4, "20", 10, 0, "b"}},
     {{4, 8, 3, S, "a"}}},
    {"flags_covered_range_dropped", 10, 0,
     {{5, "8", 16, 0, "a"}, {5, "10", 3, 0, "b"}},
     {{5, 8, 2, S, "a"}}},
    {"flags_block_opened_off_group_holds_b_plus_1", 10, 0,
     {{4, "3", 80, 0, "a"}},
     {{4, 0, 11, S, "a"}}},
    {"flags_span_over_block_opens_second", 2, 0,
     {{4, "0", 8, 0, "a"}, {4, "20", 1, 0, "b"}},
     {{4, 0, 1, S, "a"}, {4, 16, 1, S, "b"}}},
    {"flags_long_range_block_4", 4, 0,
     {{4, "0", 100, 0, "a"}},
     {{4, 0, 4, S, "a"}, {4, 32, 4, S, "a"}, {4, 64, 4, S, "a"}, {4, 96, 1, S, "a"}}},
    {"flags_multi_station", 10, 1,
     {{4, "13", 5, 2, "a"}, {4, "16", 8, 2, "b"}},
     {{4, 8, 2, 2, "a"}, {4, 16, 2, 2, "b"}}},

    // Multi-station: one request per block, duplicates dropped, input order kept.
    {"multi_station_same_station_duplicate", 10, 1,
     {{10, "100", 4, 2, "a"}, {10, "100", 4, 2, "b"}},
     {{10, 100, 4, 2, "a"}}},
    {"multi_station_two_stations_in_input_order", 10, 1,
     {{10, "100", 4, 3, "a"}, {10, "100", 4, 2, "b"}},
     {{10, 100, 4, 3, "a"}, {10, 100, 4, 2, "b"}}},
    {"multi_station_nothing_merged", 10, 1,
     {{10, "102", 2, 1, "a"}, {10, "100", 2, 1, "b"}},
     {{10, 102, 2, 1, "a"}, {10, 100, 2, 1, "b"}}},
    {"multi_station_duplicate_block_of_longer_range", 10, 1,
     {{10, "0", 25, 1, "a"}, {10, "10", 10, 1, "b"}},
     {{10, 0, 10, 1, "a"}, {10, 10, 10, 1, "a"}, {10, 20, 5, 1, "a"}}},
    {"multi_station_same_range_other_area", 10, 1,
     {{10, "100", 4, 2, "a"}, {11, "100", 4, 2, "b"}},
     {{10, 100, 4, 2, "a"}, {11, 100, 4, 2, "b"}}},

    // Length 0.
    {"length_0_single_station", 10, 0,
     {{10, "5", 0, 0, "w"}, {4, "13", 0, 0, "f"}, {0, "10.3", 0, 0, "b"},
      {1, "10.0", 0, 0, "z"}},
     {{0, 10, 1, S, "b"}}},
    {"length_0_multi_station", 10, 1,
     {{10, "5", 0, 1, "w"}, {4, "13", 0, 1, "f"}, {0, "10.0", 0, 1, "b"}},
     {{4, 8, 1, 1, "f"}, {0, 10, 1, 1, "b"}}},

    // Group order: flags 4, flags 5, then IR, HR, LR, AR, DM, TC; each group ascending.
    {"group_order", 10, 0,
     {{11, "5", 1, 0, "tc"},
      {10, "50", 1, 0, "dm50"},
      {10, "5", 1, 0, "dm5"},
      {9, "5", 1, 0, "ar"},
      {2, "5.0", 16, 0, "lr"},
      {7, "5", 1, 0, "hr"},
      {6, "5", 1, 0, "ir"},
      {5, "40", 8, 0, "tf5"},
      {4, "96", 8, 0, "tf4b"},
      {4, "0", 8, 0, "tf4a"}},
     {{4, 0, 1, S, "tf4a"},
      {4, 96, 1, S, "tf4b"},
      {5, 40, 1, S, "tf5"},
      {6, 5, 1, S, "ir"},
      {7, 5, 1, S, "hr"},
      {2, 5, 1, S, "lr"},
      {9, 5, 1, S, "ar"},
      {10, 5, 1, S, "dm5"},
      {10, 50, 1, S, "dm50"},
      {11, 5, 1, S, "tc"}}},
    {"multi_station_keeps_input_order_across_areas", 10, 1,
     {{11, "5", 1, 1, "tc"}, {4, "0", 8, 1, "tf"}, {6, "5", 1, 1, "ir"}},
     {{11, 5, 1, 1, "tc"}, {4, 0, 2, 1, "tf"}, {6, 5, 1, 1, "ir"}}},

    // Records left out, and settings outside the usual range.
    {"area_above_11_left_out_single_station", 10, 0,
     {{12, "5", 1, 0, "x"}, {10, "5", 1, 0, "dm"}},
     {{10, 5, 1, S, "dm"}}},
    {"area_above_11_word_area_multi_station", 2, 1,
     {{12, "5", 3, 4, "x"}},
     {{12, 5, 2, 4, "x"}, {12, 7, 1, 4, "x"}}},
    {"rejected_address_texts_left_out", 10, 0,
     {{0, "25", 1, 0, "nodot"}, {0, "-1.0", 4, 0, "neg"}, {10, "5", 1, 0, "dm"}},
     {{10, 5, 1, S, "dm"}}},
    {"rejected_address_texts_left_out_multi_station", 10, 1,
     {{3, "25", 1, 1, "nodot"}, {10, "-5", 2, 1, "neg"}, {10, "5", 1, 1, "dm"}},
     {{10, 5, 1, 1, "dm"}}},
    {"block_size_0_taken_as_1", 0, 0,
     {{10, "0", 3, 0, "a"}},
     {{10, 0, 1, S, "a"}, {10, 1, 1, S, "a"}, {10, 2, 1, S, "a"}}},
    {"block_size_negative_taken_as_1", -5, 0,
     {{10, "0", 3, 0, "a"}},
     {{10, 0, 1, S, "a"}, {10, 1, 1, S, "a"}, {10, 2, 1, S, "a"}}},
    {"block_size_0_flags_taken_as_1", 0, 0,
     {{4, "0", 16, 0, "a"}},
     {{4, 0, 1, S, "a"}, {4, 8, 1, S, "a"}}},
    {"block_size_0_multi_station_flags", 0, 1,
     {{4, "0", 16, 1, "a"}},
     {{4, 0, 1, 1, "a"}, {4, 8, 1, 1, "a"}, {4, 16, 1, 1, "a"}}},
    {"negative_length_left_out", 10, 0,
     {{10, "5", -3, 0, "neg"}, {0, "10.3", -1, 0, "negbits"}, {10, "20", 1, 0, "dm"}},
     {{10, 20, 1, S, "dm"}}},
    {"negative_length_left_out_multi_station", 10, 1,
     {{10, "5", -3, 1, "neg"}, {4, "13", -1, 1, "negflags"}, {10, "20", 1, 1, "dm"}},
     {{10, 20, 1, 1, "dm"}}},
    {"no_block_starts_past_9999", 10, 0,
     {{10, "9995", 30, 0, "a"}},
     {{10, 9995, 10, S, "a"}}},
};
// clang-format on
INSTANTIATE_TEST_SUITE_P(Vars, ReadListMerge, ::testing::ValuesIn(kMergeCases),
                         [](const ::testing::TestParamInfo<MergeCase> &info) {
                             return std::string(info.param.name);
                         });

// ---------------------------------------------------------------------------------------------
// The fields every rebuilt entry takes from the template.

class ReadListTemplate : public ReadListFixture, public ::testing::WithParamInterface<int> {};

TEST_P(ReadListTemplate, FillsEveryEntryFromTheTemplate) {
    info.multiStation = GetParam();
    info.binaryMode = 1;
    info.configTag = 0x5A;
    ASSERT_EQ(rebuild({{10, "100", 25, 3, "aux dm"}, {4, "13", 5, 3, "aux tc"}}), 4);
    for (const VarInfo *v : d->readList) {
        EXPECT_EQ(v->requestId, 0);
        EXPECT_EQ(v->requestSub, -1);
        EXPECT_EQ(v->direction, 0);
        EXPECT_EQ(v->binaryMode, 1);
        EXPECT_EQ(v->configTag, 0x5A);
        EXPECT_EQ(v->station, info.multiStation ? 3 : kDefaultStation);
        EXPECT_EQ(v->bitWriteMark, 0);
        EXPECT_EQ(v->hostWord, 0);
        EXPECT_TRUE(v->data.isEmpty());
        EXPECT_EQ(v->requestSource, 0);
        EXPECT_EQ(v->writeBurst, 0);
        EXPECT_EQ(v->onceBurst, 0);
        if (v->areaType == 10) {
            EXPECT_EQ(v->addressText, QString("100"));
            EXPECT_EQ(v->auxText, QString("aux dm"));
        } else {
            EXPECT_EQ(v->areaType, 4);
            EXPECT_EQ(v->addressText, QString("13"));
            EXPECT_EQ(v->auxText, QString("aux tc"));
        }
    }
}

TEST_P(ReadListTemplate, TakesTheSettingsOfTheRebuild) {
    info.multiStation = GetParam();
    info.configTag = 1;
    ASSERT_EQ(rebuild({{10, "100", 1, 3, "a"}}), 1);
    info.configTag = 2;
    ASSERT_EQ(rebuild({{10, "100", 1, 3, "a"}}), 1);
    EXPECT_EQ(d->readList[0]->configTag, 2);
}

INSTANTIATE_TEST_SUITE_P(Vars, ReadListTemplate, ::testing::Values(0, 1),
                         [](const ::testing::TestParamInfo<int> &info) {
                             return std::string(info.param ? "multi_station" : "single_station");
                         });

// ---------------------------------------------------------------------------------------------
// The rebuild as a whole: result, counters, what it replaces.

class ReadListRebuild : public ReadListFixture {};

TEST_F(ReadListRebuild, EmptyInputLeavesTheCycleCounters) {
    ASSERT_EQ(rebuild({{10, "0", 25, 0, "a"}}), 3);
    d->cycleReadCount = 5;
    info.cycleDone = 1;
    EXPECT_EQ(rebuild({}), 0);
    EXPECT_TRUE(d->readList.isEmpty());
    EXPECT_EQ(d->cycleReadCount, 5);
    EXPECT_EQ(info.cycleDone, 1);
}

TEST_F(ReadListRebuild, NonEmptyInputRestartsTheCycle) {
    d->cycleReadCount = 5;
    info.cycleDone = 1;
    EXPECT_EQ(rebuild({{10, "0", 1, 0, "a"}}), 1);
    EXPECT_EQ(d->cycleReadCount, 0);
    EXPECT_EQ(info.cycleDone, 0);
}

TEST_F(ReadListRebuild, InputThatYieldsNothingStillRestartsTheCycle) {
    ASSERT_EQ(rebuild({{10, "0", 1, 0, "a"}}), 1);
    d->cycleReadCount = 5;
    info.cycleDone = 1;
    EXPECT_EQ(rebuild({{0, "25", 1, 0, "nodot"}}), 0);
    EXPECT_TRUE(d->readList.isEmpty());
    EXPECT_EQ(d->cycleReadCount, 0);
    EXPECT_EQ(info.cycleDone, 0);
}

TEST_F(ReadListRebuild, ReplacesThePreviousList) {
    ASSERT_EQ(rebuild({{10, "0", 25, 0, "a"}}), 3);
    EXPECT_EQ(rebuild({{11, "7", 1, 0, "b"}}), 1);
    EXPECT_EQ(entries(), (std::vector<Entry>{{11, 7, 1, kDefaultStation, "b"}}));
}

TEST_F(ReadListRebuild, LeavesTheHostRecordsAlone) {
    const QList<ReadVarDef *> list = defs({{0, "10.3", 5, 2, "a"}, {4, "13", 5, 2, "b"}});
    ASSERT_EQ(d->ReCreatReadVarList(list), 2);
    EXPECT_EQ(list[0]->areaType, 0);
    EXPECT_EQ(list[0]->station, 2);
    EXPECT_EQ(list[0]->addressText, QString("10.3"));
    EXPECT_EQ(list[0]->auxText, QString("a"));
    EXPECT_EQ(list[0]->length, 5);
    EXPECT_EQ(list[1]->addressText, QString("13"));
    EXPECT_EQ(list[1]->length, 5);
}

TEST_F(ReadListRebuild, HugeExtentMakesNoBlockPastTheLargestAddress) {
    EXPECT_EQ(rebuild({{10, "0", 2000000000, 0, "a"}}), 1000);
    EXPECT_EQ(d->readList.last()->address, 9990);
    info.multiStation = 1;
    EXPECT_EQ(rebuild({{10, "0", 2000000000, 1, "a"}}), 1000);
}

// Short lists would keep their order under almost any sort; forty ranges at one address, some
// behind ranges at higher addresses, show that the first one listed still opens the block.
TEST_F(ReadListRebuild, ManyRangesAtOneAddressKeepTheirInputOrder) {
    std::vector<std::string> names;
    for (int i = 0; i < 40; ++i)
        names.push_back("r" + std::to_string(i));
    std::vector<Def> input;
    for (int i = 0; i < 40; ++i) {
        input.push_back({10, "5", 1 + i % 3, 0, names[i].c_str()});
        if (i % 4 == 0)
            input.push_back({10, "500", 1, 0, "high"});
    }
    ASSERT_EQ(rebuild(input), 2);
    EXPECT_EQ(entries(), (std::vector<Entry>{{10, 5, 3, kDefaultStation, "r0"},
                                             {10, 500, 1, kDefaultStation, "high"}}));
}

TEST_F(ReadListRebuild, AddListReadVarAppendsCopiesUntilTheNextRebuild) {
    ASSERT_EQ(rebuild({{10, "0", 1, 0, "a"}}), 1);
    VarInfo v;
    v.requestId = 9;
    v.requestSub = 4;
    v.areaType = 11;
    v.address = 300;
    v.count = 3;
    v.station = 12;
    v.bitWriteMark = -1;
    v.hostWord = 77;
    v.auxText = "aux";
    v.addressText = "300";
    v.data = QByteArray("\x01\x02", 2);
    EXPECT_EQ(d->AddListReadVar(v), 2);
    // No merge or duplicate test: the same record again is another entry.
    EXPECT_EQ(d->AddListReadVar(v), 3);
    v.address = 301; // the caller keeps its record; the copies are the driver's
    const VarInfo *copy = d->readList[1];
    EXPECT_NE(copy, &v);
    EXPECT_EQ(copy->requestId, 9);
    EXPECT_EQ(copy->requestSub, 4);
    EXPECT_EQ(copy->areaType, 11);
    EXPECT_EQ(copy->address, 300);
    EXPECT_EQ(copy->count, 3);
    EXPECT_EQ(copy->station, 12);
    EXPECT_EQ(copy->bitWriteMark, -1);
    EXPECT_EQ(copy->hostWord, 77);
    EXPECT_EQ(copy->auxText, QString("aux"));
    EXPECT_EQ(copy->addressText, QString("300"));
    EXPECT_EQ(copy->data, QByteArray("\x01\x02", 2));

    EXPECT_EQ(rebuild({{10, "0", 1, 0, "a"}}), 1);
    EXPECT_EQ(entries(), (std::vector<Entry>{{10, 0, 1, kDefaultStation, "a"}}));
}

} // namespace
