// The local image: which array each area type uses, how bits and words of one area alias, and
// how the per-station image keeps every element of every station apart. Values go in and out
// the way the host moves them (SetRegisterData with a writeMode other than 2, GetRegisterData);
// out-of-range elements are also stored through the image functions directly.
#include "image/access.h"
#include "image_fixture.h"

#include <gtest/gtest.h>

namespace {

// The sixteen bits of 0xA5C3, bit 0 first.
const QByteArray kBitsOfA5C3 = bytes({1, 1, 0, 0, 0, 0, 1, 1, 1, 0, 1, 0, 0, 1, 0, 1});

// ---------------------------------------------------------------------------------------------
// Bit and word views of one area.

struct ViewCase {
    // Pairs the two area types that look at the same words. In the table the word type is the bit
    // type plus 6, and both use the same word number in their address texts.
    const char *name;
    int wordArea;
    int bitArea;
};

// Runs the same three checks on the four areas that can be addressed both as words and as bits.
class ViewAliasing : public ImageFixture, public ::testing::WithParamInterface<ViewCase> {};

// Bytes C3 A5 make the word 0xA5C3, whose bits differ between the two halves, so swapped bytes or
// reversed bits would both be caught. The bits just before and just after the word must stay
// clear.
TEST_P(ViewAliasing, PlainImageShowsAWordAsItsSixteenBits) {
    const ViewCase &c = GetParam();
    ASSERT_EQ(set(c.wordArea, "10", bytes({0xC3, 0xA5}), 1), 1);
    EXPECT_EQ(get(c.bitArea, "10.0", 16), kBitsOfA5C3);
    EXPECT_EQ(get(c.bitArea, "9.15", 1), bytes({0}));
    EXPECT_EQ(get(c.bitArea, "11.0", 1), bytes({0}));
}

// Bit 9 is bit 1 of the high byte, so the word reads as 00 02. Reading words 11 to 13 shows that
// neither neighbour was touched.
TEST_P(ViewAliasing, PlainImageShowsABitInItsWord) {
    const ViewCase &c = GetParam();
    ASSERT_EQ(set(c.bitArea, "12.9", bytes({1}), 1), 1);
    EXPECT_EQ(get(c.wordArea, "12", 1), bytes({0x00, 0x02}));
    EXPECT_EQ(get(c.wordArea, "11", 3), bytes({0, 0, 0x00, 0x02, 0, 0}));
}

// Station records are keyed by area type too, so the word type and the bit type of one area have
// separate records. A word written through one is therefore invisible through the other, in both
// directions, which is the opposite of the plain image.
TEST_P(ViewAliasing, PerStationImageKeepsTheViewsApart) {
    const ViewCase &c = GetParam();
    info.multiStation = 1;
    ASSERT_EQ(set(c.wordArea, "10", bytes({0xC3, 0xA5}), 1, 1), 1);
    EXPECT_EQ(get(c.bitArea, "10.0", 16, 1), QByteArray(16, '\0'));
    EXPECT_EQ(get(c.wordArea, "10", 1, 1), bytes({0xC3, 0xA5}));

    ASSERT_EQ(set(c.bitArea, "12.9", bytes({1}), 1, 1), 1);
    EXPECT_EQ(get(c.wordArea, "12", 1, 1), bytes({0, 0}));
    EXPECT_EQ(get(c.bitArea, "12.9", 1, 1), bytes({1}));
}

// clang-format off
const ViewCase kViewCases[] = {
    {"ir_sr", 6, 0},
    {"hr", 7, 1},
    {"lr", 8, 2},
    {"ar", 9, 3},
};
// clang-format on
INSTANTIATE_TEST_SUITE_P(Image, ViewAliasing, ::testing::ValuesIn(kViewCases), caseName<ViewCase>);

// A value stored through one area type is not seen through another that has its own array.
struct SeparateCase {
    // A value with the place it is written to and a second place that must still read as zero. The
    // two texts name the same element number, so it is the area type alone that separates them.
    const char *name;
    int written;
    const char *writtenText;
    QByteArray value;
    int read;
    const char *readText;
    int count;
};

// Uses the plain image, where a wrong array choice would make two area types overlap.
class SeparateArrays : public ImageFixture, public ::testing::WithParamInterface<SeparateCase> {};

// The first read proves that the value did arrive; without it, a store that did nothing would pass
// the zero check as well.
TEST_P(SeparateArrays, DoNotShareValues) {
    const SeparateCase &c = GetParam();
    ASSERT_EQ(set(c.written, c.writtenText, c.value, c.count), 1);
    EXPECT_EQ(get(c.written, c.writtenText, c.count), c.value);
    // Area types from 6 up are words and return two bytes per element; those below are bits or
    // flags and return one.
    const int width = c.read >= 6 ? 2 : 1;
    EXPECT_EQ(get(c.read, c.readText, c.count), QByteArray(width * c.count, '\0'));
}

// clang-format off
const SeparateCase kSeparateCases[] = {
    {"flags_4_and_5", 4, "13", bytes({1}), 5, "13", 1},
    {"flags_5_and_4", 5, "13", bytes({1}), 4, "13", 1},
    {"dm_and_tc_present_values", 10, "5", bytes({0x34, 0x12}), 11, "5", 1},
    {"tc_present_values_and_dm", 11, "5", bytes({0x34, 0x12}), 10, "5", 1},
    {"ir_and_hr", 6, "5", bytes({0x34, 0x12}), 7, "5", 1},
    {"lr_and_ar", 8, "5", bytes({0x34, 0x12}), 9, "5", 1},
    {"ir_and_dm", 6, "5", bytes({0x34, 0x12}), 10, "5", 1},
    {"hr_bits_and_lr_bits", 1, "5.3", bytes({1}), 2, "5.3", 1},
};
// clang-format on
INSTANTIATE_TEST_SUITE_P(Image, SeparateArrays, ::testing::ValuesIn(kSeparateCases),
                         caseName<SeparateCase>);

TEST_F(ImageFixture, FlagsAreBitsOfBytesInOrder) {
    // Flags 13 to 16: bits 5, 6 and 7 of byte 1, then bit 0 of byte 2.
    ASSERT_EQ(set(4, "13", bytes({1, 1, 0, 1}), 4), 1);
    // Flags 13 and 14 give 0x20 + 0x40 = 0x60 in byte 13 / 8 = 1, and flag 16 opens the next byte.
    EXPECT_EQ(d->LocalImage.tcFlagImage4[1], 0x60);
    EXPECT_EQ(d->LocalImage.tcFlagImage4[2], 0x01);
    // The read starts one flag before the store and ends one after it, so a shift by one position
    // would be seen at either end.
    EXPECT_EQ(get(4, "12", 6), bytes({0, 1, 1, 0, 1, 0}));
}

// The raw array is checked as well as the read, because a byte order that was wrong in both
// directions would cancel out in a round trip.
TEST_F(ImageFixture, WordsAreLowByteFirst) {
    ASSERT_EQ(set(10, "100", bytes({0x34, 0x12, 0xCD, 0xAB}), 2), 1);
    EXPECT_EQ(d->LocalImage.dmImage[100], 0x1234);
    EXPECT_EQ(d->LocalImage.dmImage[101], 0xABCD);
    EXPECT_EQ(get(10, "100", 2), bytes({0x34, 0x12, 0xCD, 0xAB}));
}

// ---------------------------------------------------------------------------------------------
// Stations.

TEST_F(ImageFixture, PlainImageSharesOneValueAmongStations) {
    // The last member selects the organisation: false means the plain arrays, true the station
    // records. Both stores name a station, but the plain arrays ignore it, so the second value
    // (0x22) replaces the first for everyone.
    image::LocalImageView plain{d->LocalImage, d->stationImage, false};
    VarInfo v;
    v.areaType = 10;
    v.address = 40;
    v.count = 1;
    v.station = 1;
    v.data = bytes({0x11, 0x00});
    image::storeVarToImage(plain, v);
    v.station = 2;
    v.data = bytes({0x22, 0x00});
    image::storeVarToImage(plain, v);
    EXPECT_EQ(get(10, "40", 1, 1), bytes({0x22, 0x00}));
    EXPECT_EQ(get(10, "40", 1, 2), bytes({0x22, 0x00}));
    EXPECT_EQ(d->stationImage.size(), 0);
}

// Station 3 was never written and reads zeros rather than a neighbour's value. The plain image
// stays untouched, because the two organisations do not share storage.
TEST_F(ImageFixture, PerStationImageKeepsStationsApart) {
    info.multiStation = 1;
    ASSERT_EQ(set(10, "40", bytes({0x11, 0x00}), 1, 1), 1);
    ASSERT_EQ(set(10, "40", bytes({0x22, 0x00}), 1, 2), 1);
    EXPECT_EQ(get(10, "40", 1, 1), bytes({0x11, 0x00}));
    EXPECT_EQ(get(10, "40", 1, 2), bytes({0x22, 0x00}));
    EXPECT_EQ(get(10, "40", 1, 3), bytes({0x00, 0x00}));
    EXPECT_TRUE(plainImageIsZero());
}

// Changing multiStation neither copies nor clears anything; it takes effect with the next access.
// After switching back, the old 0x11 reappears, not the 0x22 written in between, so a value does
// not follow a change of mode.
TEST_F(ImageFixture, OrganisationsKeepTheirContentsWhenTheModeChanges) {
    ASSERT_EQ(set(10, "40", bytes({0x11, 0x00}), 1), 1);
    info.multiStation = 1;
    ASSERT_EQ(set(10, "40", bytes({0x22, 0x00}), 1, 0), 1);
    EXPECT_EQ(get(10, "40", 1, 0), bytes({0x22, 0x00}));
    info.multiStation = 0;
    EXPECT_EQ(get(10, "40", 1, 0), bytes({0x11, 0x00}));
}

// ---------------------------------------------------------------------------------------------
// Stores with too little data, and bit values other than 0 and 1.

struct ShortDataCase {
    // A store whose count and data length disagree, made over known contents so that untouched
    // elements can be told from elements set to zero.
    const char *name;
    int multiStation;
    int areaType;
    const char *text;
    QByteArray preset; // stored first, with as many elements as it gives
    QByteArray data;
    int count;
    QByteArray expected; // read back over the preset's elements
};

// Most cases come in a plain and a per-station form, since the two organisations must treat short
// data alike.
class ShortData : public ImageFixture, public ::testing::WithParamInterface<ShortDataCase> {};

// The count is an upper limit and the data decides how far the store gets. With three bytes for
// two words, the first word is stored and the second keeps 0x2222, because half a word is not
// written. The return value is 1 regardless.
TEST_P(ShortData, StoresOnlyTheElementsThatHaveData) {
    const ShortDataCase &c = GetParam();
    info.multiStation = c.multiStation;
    // The preset's element count follows from its length: two bytes per element for word types,
    // one for the others.
    const int width = c.areaType >= 6 ? 2 : 1;
    const int elements = c.preset.size() / width;
    ASSERT_EQ(set(c.areaType, c.text, c.preset, elements, 1), 1);
    ASSERT_EQ(set(c.areaType, c.text, c.data, c.count, 1), 1);
    EXPECT_EQ(get(c.areaType, c.text, elements, 1), c.expected);
}

// clang-format off
const ShortDataCase kShortDataCases[] = {
    {"words_count_beyond_data", 0, 10, "0", bytes({0x11, 0x11, 0x22, 0x22, 0x33, 0x33}),
     bytes({0x01, 0x00, 0x02, 0x00}), 3, bytes({0x01, 0x00, 0x02, 0x00, 0x33, 0x33})},
    {"words_count_beyond_data_per_station", 1, 10, "0", bytes({0x11, 0x11, 0x22, 0x22, 0x33, 0x33}),
     bytes({0x01, 0x00, 0x02, 0x00}), 3, bytes({0x01, 0x00, 0x02, 0x00, 0x33, 0x33})},
    {"words_odd_byte_count", 0, 7, "3", bytes({0x11, 0x11, 0x22, 0x22}),
     bytes({0x01, 0x02, 0x03}), 2, bytes({0x01, 0x02, 0x22, 0x22})},
    {"words_odd_byte_count_per_station", 1, 7, "3", bytes({0x11, 0x11, 0x22, 0x22}),
     bytes({0x01, 0x02, 0x03}), 2, bytes({0x01, 0x02, 0x22, 0x22})},
    {"words_single_byte_stores_nothing", 0, 11, "0", bytes({0x11, 0x11}), bytes({0x05}), 1,
     bytes({0x11, 0x11})},
    {"bits_count_beyond_data", 0, 0, "2.14", bytes({1, 1, 1, 1, 1}), bytes({0, 0}), 5,
     bytes({0, 0, 1, 1, 1})},
    {"bits_count_beyond_data_per_station", 1, 0, "2.14", bytes({1, 1, 1, 1, 1}), bytes({0, 0}), 5,
     bytes({0, 0, 1, 1, 1})},
    {"flags_count_beyond_data", 0, 5, "6", bytes({1, 1, 1, 1}), bytes({0}), 4,
     bytes({0, 1, 1, 1})},
    {"flags_count_beyond_data_per_station", 1, 5, "6", bytes({1, 1, 1, 1}), bytes({0}), 4,
     bytes({0, 1, 1, 1})},
    {"data_beyond_count_not_stored", 0, 10, "0", bytes({0x11, 0x11, 0x22, 0x22}),
     bytes({0x01, 0x00, 0x02, 0x00}), 1, bytes({0x01, 0x00, 0x22, 0x22})},
    {"count_zero_stores_nothing", 0, 10, "0", bytes({0x11, 0x11}), bytes({0x01, 0x00}), 0,
     bytes({0x11, 0x11})},
    {"negative_count_stores_nothing", 1, 2, "0.0", bytes({1}), bytes({0}), -1, bytes({1})},
};
// clang-format on
INSTANTIATE_TEST_SUITE_P(Image, ShortData, ::testing::ValuesIn(kShortDataCases),
                         caseName<ShortDataCase>);

// One bit or flag value in one organisation. The table records a real difference between them, so
// expected cannot be worked out from value alone.
struct BitValueCase {
    const char *name;
    int multiStation;
    int areaType;
    const char *text;
    int value;
    int expected; // the bit after a store of `value` over a set bit
};

// Covers bits and flags in both organisations with 0 and with values that are neither 0 nor 1.
class BitValues : public ImageFixture, public ::testing::WithParamInterface<BitValueCase> {};

// In the plain image 2 and 0xFF clear the bit, as 0 does. In a station's word record they leave a
// bit as it was, while a station's flags are cleared by them. Code that passes on raw host bytes
// should therefore reduce them to 0 or 1 first.
TEST_P(BitValues, StoreOverASetBit) {
    const BitValueCase &c = GetParam();
    info.multiStation = c.multiStation;
    ASSERT_EQ(set(c.areaType, c.text, bytes({1}), 1, 1), 1);
    // The bit must be known to be set here, or the cases that expect it to survive would prove
    // nothing.
    ASSERT_EQ(get(c.areaType, c.text, 1, 1), bytes({1}));
    ASSERT_EQ(set(c.areaType, c.text, bytes({c.value}), 1, 1), 1);
    EXPECT_EQ(get(c.areaType, c.text, 1, 1), bytes({c.expected}));
}

// clang-format off
const BitValueCase kBitValueCases[] = {
    {"plain_bits_one_sets", 0, 0, "4.9", 1, 1},
    {"plain_bits_zero_clears", 0, 0, "4.9", 0, 0},
    {"plain_bits_two_clears", 0, 0, "4.9", 2, 0},
    {"plain_bits_ff_clears", 0, 3, "4.9", 0xFF, 0},
    {"plain_flags_two_clears", 0, 4, "21", 2, 0},
    {"plain_flags_ff_clears", 0, 5, "21", 0xFF, 0},
    {"station_bits_zero_clears", 1, 1, "4.9", 0, 0},
    {"station_bits_two_unchanged", 1, 0, "4.9", 2, 1},
    {"station_bits_ff_unchanged", 1, 3, "4.9", 0xFF, 1},
    {"station_flags_zero_clears", 1, 4, "21", 0, 0},
    {"station_flags_two_clears", 1, 4, "21", 2, 0},
    {"station_flags_ff_clears", 1, 5, "21", 0xFF, 0},
};
// clang-format on
INSTANTIATE_TEST_SUITE_P(Image, BitValues, ::testing::ValuesIn(kBitValueCases),
                         caseName<BitValueCase>);

// Together with the case over a set bit, this shows that 2 is neither a set nor a clear for a
// station's bit: whichever state was there remains.
TEST_F(ImageFixture, PerStationBitValueTwoOverAClearBitLeavesItClear) {
    info.multiStation = 1;
    ASSERT_EQ(set(0, "4.9", bytes({2}), 1, 1), 1);
    EXPECT_EQ(get(0, "4.9", 1, 1), bytes({0}));
}

// ---------------------------------------------------------------------------------------------
// Station records.

TEST_F(ImageFixture, LoadOfANeverWrittenWordCreatesOneZeroRecord) {
    // A load adds the records it does not find, so reading changes stationImage and needs the same
    // protection as writing.
    info.multiStation = 1;
    EXPECT_EQ(get(10, "300", 1, 4), bytes({0, 0}));
    ASSERT_EQ(d->stationImage.size(), 1);
    const image::StationRecord &r = d->stationImage.at(0);
    EXPECT_EQ(r.station, 4);
    EXPECT_EQ(r.areaType, 10);
    EXPECT_EQ(r.elementNo, 300);
    // A new record starts with four zero bytes, although a word uses just the first two.
    EXPECT_EQ(r.value, QByteArray(4, '\0'));
    EXPECT_EQ(get(10, "300", 1, 4), bytes({0, 0}));
    EXPECT_EQ(d->stationImage.size(), 1) << "the record is found again, not made twice";
}

// Bits 10.3 to 10.5 share the record of word 10. Four bits from 10.14 run on into 11.1, so one
// more record is made, for word 11. elementNo is a word number here, not a bit number.
TEST_F(ImageFixture, RecordsAreKeyedByWordAndByGroupOfEightFlags) {
    info.multiStation = 1;
    EXPECT_EQ(get(1, "10.3", 3, 2), bytes({0, 0, 0}));
    EXPECT_EQ(d->stationImage.size(), 1);
    EXPECT_EQ(d->stationImage.at(0).elementNo, 10);
    EXPECT_EQ(get(1, "10.14", 4, 2), bytes({0, 0, 0, 0}));
    EXPECT_EQ(d->stationImage.size(), 2);
    EXPECT_EQ(d->stationImage.at(1).elementNo, 11);

    // Flags 13 to 17 touch the groups 8-15 and 16-23. A group is keyed by its first flag, so
    // elementNo is 8 and 16, not the group's index 1 and 2.
    EXPECT_EQ(get(4, "13", 5, 2), bytes({0, 0, 0, 0, 0}));
    EXPECT_EQ(d->stationImage.size(), 4);
    EXPECT_EQ(d->stationImage.at(2).elementNo, 8);
    EXPECT_EQ(d->stationImage.at(3).elementNo, 16);
}

TEST_F(ImageFixture, FlagStoreIntoANewRecordLeavesOneByte) {
    info.multiStation = 1;
    ASSERT_EQ(set(4, "13", bytes({1}), 1, 2), 1);
    // The lookup would create the record if it were absent, so its key (station 2, area type 4,
    // first flag 8) is right only if the size is still 1 afterwards.
    const int i = d->stationImage.findStationRecord(2, 4, 8);
    EXPECT_EQ(d->stationImage.size(), 1);
    // The four bytes of a new record shrink to the one byte that holds eight flags. Flag 13 is bit
    // 13 - 8 = 5, which is 0x20.
    EXPECT_EQ(d->stationImage.at(i).value, bytes({0x20}));
    EXPECT_EQ(get(4, "8", 8, 2), bytes({0, 0, 0, 0, 0, 1, 0, 0}));
}

// A word store replaces the record's value as a whole, so the length drops from four bytes to two.
// Code reading a record has to go by its actual length.
TEST_F(ImageFixture, WordStoreIntoANewRecordLeavesTwoBytes) {
    info.multiStation = 1;
    ASSERT_EQ(set(8, "5", bytes({0x34, 0x12}), 1, 2), 1);
    ASSERT_EQ(d->stationImage.size(), 1);
    EXPECT_EQ(d->stationImage.at(0).value, bytes({0x34, 0x12}));
}

// Bit 9 lies in the second byte as 0x02. Other than a word store, a bit store edits the record in
// place, so the check is limited to the two bytes that make up the word.
TEST_F(ImageFixture, BitStoreChangesOneByteOfTheWordRecord) {
    info.multiStation = 1;
    ASSERT_EQ(set(0, "5.9", bytes({1}), 1, 2), 1);
    ASSERT_EQ(d->stationImage.size(), 1);
    EXPECT_EQ(d->stationImage.at(0).elementNo, 5);
    EXPECT_EQ(d->stationImage.at(0).value.left(2), bytes({0x00, 0x02}));
}

// Two bits from 5.15 belong to words 5 and 6. Both records are created although there is no data
// to store, and their bits stay clear.
TEST_F(ImageFixture, BitStoreWithoutDataStillFindsTheRecord) {
    info.multiStation = 1;
    ASSERT_EQ(set(0, "5.15", QByteArray(), 2, 2), 1);
    EXPECT_EQ(d->stationImage.size(), 2);
    EXPECT_EQ(get(0, "5.15", 2, 2), bytes({0, 0}));
}

// Records of one unit made out of order: the record after the one just found is taken for
// the next element only when station, area type and element all match.
TEST_F(ImageFixture, LoadFindsEachRecordByItsWholeKey) {
    info.multiStation = 1;
    // The order sets a trap at each step. After element 0 comes a record with the right area type
    // and element but station 2; after element 1 comes one with the right station and element but
    // area type 9.
    const int keys[][3] = {{1, 10, 0}, {2, 10, 1}, {1, 10, 1}, {1, 9, 2}, {1, 10, 2}};
    for (const auto &k : keys) {
        // Creates the record and returns its index. The keys all differ, so the indexes follow the
        // order of the list, 0 to 4.
        const int i = d->stationImage.findStationRecord(k[0], k[1], k[2]);
        const bool wanted = k[0] == 1 && k[1] == 10;
        // The two foreign records get a pattern of their own, so taking one by mistake would show
        // up in the value read.
        d->stationImage.at(i).value = wanted ? bytes({k[2] + 1, 0})
                                             : bytes({0xAD, 0x0B});
    }
    EXPECT_EQ(get(10, "0", 3, 1), bytes({1, 0, 2, 0, 3, 0}));
    EXPECT_EQ(d->stationImage.size(), 5) << "every record was found, none made";
    // The store goes through the same five records and must pass over numbers 1 and 3, whose
    // contents are checked next.
    ASSERT_EQ(set(10, "0", bytes({0x11, 0, 0x22, 0, 0x33, 0}), 3, 1), 1);
    EXPECT_EQ(d->stationImage.at(1).value, bytes({0xAD, 0x0B}));
    EXPECT_EQ(d->stationImage.at(3).value, bytes({0xAD, 0x0B}));
    EXPECT_EQ(get(10, "0", 3, 1), bytes({0x11, 0, 0x22, 0, 0x33, 0}));
}

// A record with one byte is not padded: the word reads as 0, not as 0x0055. Values shorter than
// their element can be present, so loads and stores have to check the length before touching the
// second byte.
TEST_F(ImageFixture, WordRecordTooShortReadsAsZeros) {
    info.multiStation = 1;
    const int i = d->stationImage.findStationRecord(1, 10, 7);
    d->stationImage.at(i).value = bytes({0x55});
    EXPECT_EQ(get(10, "7", 1, 1), bytes({0, 0}));
    // A bit store skips a record with fewer than two bytes.
    const int b = d->stationImage.findStationRecord(1, 0, 7);
    // The store must neither set a bit in the short record nor lengthen it, although bit 0 would
    // fit into the one byte present.
    d->stationImage.at(b).value = bytes({0x00});
    ASSERT_EQ(set(0, "7.0", bytes({1}), 1, 1), 1);
    EXPECT_EQ(d->stationImage.at(b).value, bytes({0x00}));
    EXPECT_EQ(get(0, "7.0", 1, 1), bytes({0}));
}

// ---------------------------------------------------------------------------------------------
// Area types outside 0-11.

struct OutsideAreaCase {
    // An area type that belongs to no array, tried in one organisation or the other.
    const char *name;
    int multiStation;
    int areaType;
};

// Includes -1 as well as 12 and 13, so both ends of the valid range are covered.
class OutsideArea : public ImageFixture, public ::testing::WithParamInterface<OutsideAreaCase> {};

// Store and load both answer 1 although nothing happens. A caller that passes an uninitialised
// array would not learn from the return value that it was left unfilled.
TEST_P(OutsideArea, StoreChangesNothingAndLoadLeavesTheOutput) {
    const OutsideAreaCase &c = GetParam();
    info.multiStation = c.multiStation;
    EXPECT_EQ(set(c.areaType, "5", bytes({0xFF, 0xFF, 0xFF, 0xFF}), 2, 1), 1);
    EXPECT_TRUE(plainImageIsZero());
    EXPECT_EQ(d->stationImage.size(), 0);
    QByteArray out("keep");
    EXPECT_EQ(d->GetRegisterData(c.areaType, "5", 1, out, 2), 1);
    EXPECT_EQ(out, QByteArray("keep"));
    // Checked a second time after the load, since a load is able to create records and must not do
    // so for an unknown area type.
    EXPECT_EQ(d->stationImage.size(), 0);
}

// clang-format off
const OutsideAreaCase kOutsideAreaCases[] = {
    {"area_12_plain", 0, 12},
    {"area_12_per_station", 1, 12},
    {"area_13_plain", 0, 13},
    {"area_minus_one_plain", 0, -1},
    {"area_minus_one_per_station", 1, -1},
};
// clang-format on
INSTANTIATE_TEST_SUITE_P(Image, OutsideArea, ::testing::ValuesIn(kOutsideAreaCases),
                         caseName<OutsideAreaCase>);

// ---------------------------------------------------------------------------------------------
// The output array of a load.

struct LoadCase {
    // The organisation and the station to load from; the plain case uses station 0, which has no
    // effect there.
    const char *name;
    int multiStation;
    int station;
};

// Both organisations fill the output with code that must respect what the caller already has in
// it.
class LoadOutput : public ImageFixture, public ::testing::WithParamInterface<LoadCase> {};

// Three bits overwrite "abc" and the remaining seven characters survive. The size of the output
// therefore does not tell how many elements were loaded, and a reused array can end in old bytes.
TEST_P(LoadOutput, ReplacesOnlyTheBytesItWrites) {
    const LoadCase &c = GetParam();
    info.multiStation = c.multiStation;
    ASSERT_EQ(set(2, "1.0", bytes({1, 0, 1}), 3, c.station), 1);
    QByteArray out("abcdefghij");
    ASSERT_EQ(d->GetRegisterData(2, "1.0", c.station, out, 3), 1);
    EXPECT_EQ(out, bytes({1, 0, 1}) + "defghij");
}

// clang-format off
const LoadCase kLoadCases[] = {
    {"plain", 0, 0},
    {"per_station", 1, 5},
};
// clang-format on
INSTANTIATE_TEST_SUITE_P(Image, LoadOutput, ::testing::ValuesIn(kLoadCases), caseName<LoadCase>);

// Two words need four bytes, so the one-byte array is enlarged, and the old "x" is overwritten
// rather than kept in front.
TEST_F(ImageFixture, LoadGrowsAShortOutput) {
    ASSERT_EQ(set(9, "3", bytes({0x34, 0x12, 0x78, 0x56}), 2), 1);
    QByteArray out("x");
    ASSERT_EQ(d->GetRegisterData(9, "3", 0, out, 2), 1);
    EXPECT_EQ(out, bytes({0x34, 0x12, 0x78, 0x56}));
}

// A count of zero or less is not an error for a read: it returns 1 and writes no bytes. A count
// that is too large, by contrast, returns 0.
TEST_F(ImageFixture, LoadOfNoElementsLeavesTheOutput) {
    QByteArray out("keep");
    EXPECT_EQ(d->GetRegisterData(10, "0", 0, out, 0), 1);
    EXPECT_EQ(d->GetRegisterData(10, "0", 0, out, -3), 1);
    EXPECT_EQ(out, QByteArray("keep"));
}

// ---------------------------------------------------------------------------------------------
// Elements outside the arrays are skipped; a load gives zeros for them.

struct EdgeCase {
    // Gives the last valid element of each array. For the bit types that is bit 15 of the last
    // word, so 3189.15 goes with word 3189 of area type 6.
    const char *name;
    int areaType;
    const char *text; // the last element of the array
    int count;        // one element inside, the rest beyond the end
};

// Twelve cases, one for each area type from 0 to 11, so a change to any array's size shows up
// here.
class ArrayEnd : public ImageFixture, public ::testing::WithParamInterface<EdgeCase> {};

// The access starts inside the array and runs two elements past its end. It must not be refused as
// a whole: the element inside is stored and the rest is dropped.
TEST_P(ArrayEnd, StoresTheLastElementAndNothingBeyond) {
    const EdgeCase &c = GetParam();
    const bool words = c.areaType >= 6;
    // Bits and flags need the value 1 to be set; words use 0x5A in both bytes, which cannot be
    // mistaken for a cleared word.
    const QByteArray ones(words ? 2 * c.count : c.count, words ? '\x5A' : '\x01');
    ASSERT_EQ(set(c.areaType, c.text, ones, c.count), 1);

    // Just the first element keeps its value. The two beyond the end read as zeros, so the output
    // still has its full length.
    QByteArray expected(ones.size(), '\0');
    expected[0] = ones[0];
    if (words)
        expected[1] = ones[1];
    EXPECT_EQ(get(c.areaType, c.text, c.count), expected);
}

// clang-format off
const EdgeCase kEdgeCases[] = {
    {"ir_sr_bits", 0, "3189.15", 3},  {"hr_bits", 1, "6143.15", 3},
    {"lr_bits", 2, "511.15", 3},      {"ar_bits", 3, "959.15", 3},
    {"flags_4", 4, "32767", 3},       {"flags_5", 5, "32767", 3},
    {"ir_sr_words", 6, "3189", 3},    {"hr_words", 7, "6143", 3},
    {"lr_words", 8, "511", 3},        {"ar_words", 9, "959", 3},
    {"dm_words", 10, "32767", 3},     {"tc_present_values", 11, "511", 3},
};
// clang-format on
INSTANTIATE_TEST_SUITE_P(Image, ArrayEnd, ::testing::ValuesIn(kEdgeCases), caseName<EdgeCase>);

TEST_F(ImageFixture, DmStoreAtTheLastWordLeavesTheNextArrayAlone) {
    ASSERT_EQ(set(10, "32767", bytes({1, 2, 3, 4, 5, 6}), 3), 1);
    EXPECT_EQ(d->LocalImage.dmImage[32767], 0x0201);
    for (uint16_t w : d->LocalImage.tcPvImage)
        ASSERT_EQ(w, 0);
    // With the one legitimate word cleared again, the comparison covers the whole image, including
    // the arrays not looked at one by one.
    d->LocalImage.dmImage[32767] = 0;
    EXPECT_TRUE(plainImageIsZero());
}

// The second element would be number 2147483648, which does not fit a signed 32-bit int. Element
// numbers must be worked out in a wider type or checked first, or the sum could turn negative.
TEST_F(ImageFixture, AddressFarBeyondEveryArray) {
    EXPECT_EQ(set(10, "2147483647", bytes({1, 2, 3, 4}), 2), 1);
    EXPECT_EQ(set(4, "2147483647", bytes({1, 1}), 2), 1);
    EXPECT_TRUE(plainImageIsZero());
    EXPECT_EQ(get(10, "2147483647", 2), QByteArray(4, '\0'));
    EXPECT_EQ(get(5, "2147483647", 2), QByteArray(2, '\0'));
}

// The host's address check stops negative numbers earlier, so the image functions are called
// directly here. They have to cope with such a start on their own.
TEST_F(ImageFixture, NegativeElementsAreSkipped) {
    image::LocalImageView plain{d->LocalImage, d->stationImage, false};
    VarInfo words;
    words.areaType = 10;
    words.address = -2;
    words.count = 4;
    words.data = bytes({1, 1, 2, 2, 3, 3, 4, 4});
    image::storeVarToImage(plain, words);
    // Skipped elements still use up their data: -2 and -1 take the first two pairs, so word 0 gets
    // the third (0x0303) and word 1 the fourth.
    EXPECT_EQ(d->LocalImage.dmImage[0], 0x0303);
    EXPECT_EQ(d->LocalImage.dmImage[1], 0x0404);

    VarInfo flags;
    flags.areaType = 4;
    flags.address = -3;
    flags.count = 5;
    flags.data = bytes({1, 1, 1, 1, 0});
    image::storeVarToImage(plain, flags);
    // Flags -3 to -1 are dropped, flag 0 takes the fourth value (1) and flag 1 the fifth (0).
    EXPECT_EQ(d->LocalImage.tcFlagImage4[0], 0x01);

    VarInfo bits;
    bits.areaType = 0;
    bits.address = -1;
    bits.count = 2;
    bits.data = bytes({1, 1});
    image::storeVarToImage(plain, bits);
    // In C++ both -1 / 16 and -1 / 8 give 0, so a check of the word or byte index alone would let
    // bit -1 through into word 0. The element number itself has to be tested.
    EXPECT_EQ(d->LocalImage.irSrImage[0], 0x0001);

    QByteArray out;
    image::loadFromImage(plain, 10, -2, 0, 3, out);
    EXPECT_EQ(out, bytes({0, 0, 0, 0, 3, 3}));
    // Needed because a load does not shorten its output: the next one writes four bytes, and two
    // of the previous six would remain behind them.
    out.clear();
    image::loadFromImage(plain, 4, -3, 0, 4, out);
    EXPECT_EQ(out, bytes({0, 0, 0, 1}));
}

TEST_F(ImageFixture, NegativeElementsMakeNoStationRecord) {
    // The same negative start with station records. Here a skipped element must also cause no
    // lookup, because that would leave a record with a negative key.
    image::LocalImageView stations{d->LocalImage, d->stationImage, true};
    VarInfo v;
    v.areaType = 10;
    v.address = -2;
    v.count = 3;
    v.station = 1;
    v.data = bytes({1, 1, 2, 2, 3, 3});
    image::storeVarToImage(stations, v);
    // Of the elements -2, -1 and 0 just the last one is real, so one record exists and holds the
    // third pair of bytes.
    ASSERT_EQ(d->stationImage.size(), 1);
    EXPECT_EQ(d->stationImage.at(0).elementNo, 0);
    EXPECT_EQ(d->stationImage.at(0).value, bytes({3, 3}));

    QByteArray out;
    // Flags -8 to 0 span two groups of eight, but the negative one is ignored. The single new
    // record is the one for area type 4.
    image::loadFromImage(stations, 4, -8, 1, 9, out);
    EXPECT_EQ(out, QByteArray(9, '\0'));
    EXPECT_EQ(d->stationImage.size(), 2) << "only the group of flag 0 is looked up";
}

// ---------------------------------------------------------------------------------------------
// One host access touches at most 65536 elements.

TEST_F(ImageFixture, MoreThan65536ElementsAreRefused) {
    // The array really holds 65537 words, so the refusal comes from the count and not from short
    // data. The request is turned down whole, not cut to the limit: even word 0 stays zero.
    QByteArray values(2 * 65537, '\x11');
    EXPECT_EQ(set(10, "0", values, 65537), 0);
    EXPECT_TRUE(plainImageIsZero());
    QByteArray out("keep");
    EXPECT_EQ(d->GetRegisterData(10, "0", 0, out, 65537), 0);
    EXPECT_EQ(out, QByteArray("keep"));
    // The limit holds for queued writes as well, where 65537 flags would otherwise mean one
    // request apiece.
    info.writeMode = 2;
    EXPECT_EQ(set(4, "0", QByteArray(65537, '\x01'), 65537), 0);
    EXPECT_TRUE(d->writeList.isEmpty());
}

// The largest count allowed is twice the size of the array for area type 10, which ends at word
// 32767. The first half comes from the array, and the half beyond its end is filled with zeros.
TEST_F(ImageFixture, Exactly65536ElementsAreServed) {
    ASSERT_EQ(set(10, "32767", bytes({0x34, 0x12}), 1), 1);
    QByteArray out;
    EXPECT_EQ(d->GetRegisterData(10, "0", 0, out, 65536), 1);
    ASSERT_EQ(out.size(), 2 * 65536);
    EXPECT_EQ(out.mid(2 * 32767, 2), bytes({0x34, 0x12}));
    EXPECT_EQ(out.mid(2 * 32768), QByteArray(2 * 32768, '\0'));
}

} // namespace
