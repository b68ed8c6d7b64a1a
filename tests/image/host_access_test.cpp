// SetRegisterData and GetRegisterData: what the host's writes turn into (the image at once, or
// write requests queued for the PLC) and what its reads return.
#include "image_fixture.h"

#include <gtest/gtest.h>

#include <string>

namespace {

// With writeMode 2 a successful set() returns the length of writeList, not a plain 1, so the
// numbers expected below grow from call to call within a test. The station, binary mode and tag
// are given nonzero values so that a request left at zero would be noticed.
class QueuedWrites : public ImageFixture {
protected:
    QueuedWrites() {
        info.writeMode = 2;
        info.defaultStation = 6;
        info.binaryMode = 1;
        info.configTag = 0x33;
    }
};

// blockSize counts words, not bytes. Ten words from 100 go out as 4, 4 and 2, starting at 100, 104
// and 108, and take bytes 0-7, 8-15 and 16-19 of the host's array.
TEST_F(QueuedWrites, WordsAreCutIntoBlocks) {
    info.blockSize = 4;
    QByteArray values;
    for (int i = 0; i < 20; ++i)
        values.append(static_cast<char>(0x10 + i));
    // Station 9 must not reach the requests: without multiStation they carry defaultStation, 6.
    // The ids 41 and 42 are repeated in all three blocks, so the host's one write can be
    // recognised in any of them.
    EXPECT_EQ(set(10, "100", values, 10, 9, 41, 42), 3);

    ASSERT_EQ(d->writeList.size(), 3);
    const int addresses[] = {100, 104, 108};
    const int counts[] = {4, 4, 2};
    const QByteArray data[] = {values.mid(0, 8), values.mid(8, 8), values.mid(16, 4)};
    for (int j = 0; j < 3; ++j) {
        const VarInfo &w = *d->writeList[j];
        EXPECT_EQ(w.address, addresses[j]) << j;
        EXPECT_EQ(w.count, counts[j]) << j;
        EXPECT_EQ(w.data, data[j]) << j;
        EXPECT_EQ(w.requestId, 41);
        EXPECT_EQ(w.requestSub, 42);
        EXPECT_EQ(w.direction, 1);
        EXPECT_EQ(w.binaryMode, 1);
        EXPECT_EQ(w.configTag, 0x33);
        EXPECT_EQ(w.resultCode, 0);
        EXPECT_EQ(w.auxText, QString("aux"));
        EXPECT_EQ(w.addressText, QString("100")) << "the text stays unconverted";
        EXPECT_EQ(w.areaType, 10);
        EXPECT_EQ(w.station, 6) << "one station: the default station";
        EXPECT_EQ(w.bitWriteMark, 0);
        EXPECT_EQ(w.hostWord, 0);
    }
    EXPECT_TRUE(plainImageIsZero()) << "the image learns the value when the frame is built";
}

// Ten words divide evenly into two blocks of five. A third, empty request would show here as a
// return value of 3.
TEST_F(QueuedWrites, BlockOfExactlyBlockSize) {
    info.blockSize = 5;
    EXPECT_EQ(set(11, "0", QByteArray(20, '\x01'), 10), 2);
    ASSERT_EQ(d->writeList.size(), 2);
    EXPECT_EQ(d->writeList[0]->count, 5);
    EXPECT_EQ(d->writeList[1]->address, 5);
    EXPECT_EQ(d->writeList[1]->count, 5);
}

// A queued request has to carry two bytes for every word it counts, so the data is padded. This
// differs from a store into the image, which skips a word whose second byte is absent.
TEST_F(QueuedWrites, MissingWordBytesAreSentAsZeros) {
    EXPECT_EQ(set(10, "7", bytes({0x12}), 1), 1);
    ASSERT_EQ(d->writeList.size(), 1);
    EXPECT_EQ(d->writeList[0]->data, bytes({0x12, 0x00}));

    EXPECT_EQ(set(10, "20", bytes({1, 2, 3}), 3), 2);
    EXPECT_EQ(d->writeList[1]->data, bytes({1, 2, 3, 0, 0, 0}));
}

// Padding is worked out per block: the second block begins at byte 4 of the host's array, finds
// one byte there (5) and fills the other three.
TEST_F(QueuedWrites, MissingWordBytesInALaterBlockAreZeros) {
    info.blockSize = 2;
    EXPECT_EQ(set(10, "0", bytes({1, 2, 3, 4, 5}), 4), 2);
    EXPECT_EQ(d->writeList[0]->data, bytes({1, 2, 3, 4}));
    EXPECT_EQ(d->writeList[1]->data, bytes({5, 0, 0, 0}));
}

// The address in the request is a bit number, 16 * 3 + 5 = 53 for "3.5", and it rises by one per
// bit. addressText still holds the host's text, so it names the first bit in all three requests.
TEST_F(QueuedWrites, BitsAreOneRequestPerBit) {
    EXPECT_EQ(set(0, "3.5", bytes({1, 0, 1}), 3), 3);
    ASSERT_EQ(d->writeList.size(), 3);
    for (int i = 0; i < 3; ++i) {
        EXPECT_EQ(d->writeList[i]->address, 53 + i);
        EXPECT_EQ(d->writeList[i]->count, 1);
        EXPECT_EQ(d->writeList[i]->areaType, 0);
        EXPECT_EQ(d->writeList[i]->addressText, QString("3.5"));
    }
    EXPECT_EQ(d->writeList[0]->data, bytes({1}));
    EXPECT_EQ(d->writeList[1]->data, bytes({0}));
    EXPECT_EQ(d->writeList[2]->data, bytes({1}));
}

// Area type 4 takes a bare number without a separator, and that number goes into the request
// unchanged. Two flags with one value byte still give two requests.
TEST_F(QueuedWrites, FlagsAreOneRequestPerFlagAtItsOwnNumber) {
    EXPECT_EQ(set(4, "13", bytes({1}), 2), 2);
    ASSERT_EQ(d->writeList.size(), 2);
    EXPECT_EQ(d->writeList[0]->address, 13);
    EXPECT_EQ(d->writeList[1]->address, 14);
    EXPECT_EQ(d->writeList[0]->data, bytes({1}));
    EXPECT_EQ(d->writeList[1]->data, bytes({0})) << "a missing value byte is sent as 0";
}

// The counterpart of the default station rule: once multiStation is set, the station named by the
// host (9) replaces defaultStation (6).
TEST_F(QueuedWrites, MultiStationKeepsTheStation) {
    info.multiStation = 1;
    EXPECT_EQ(set(10, "5", bytes({1, 0}), 1, 9), 1);
    EXPECT_EQ(d->writeList[0]->station, 9);
}

// The second write to word 5 finds just the head of the queue and is appended. The third finds the
// second entry, which is not the head, and overwrites its data, so the length stays 2 and the
// value 2 is never sent.
TEST_F(QueuedWrites, RequestsGoThroughTheCoalescingQueue) {
    ASSERT_EQ(set(10, "5", bytes({1, 0}), 1), 1);
    ASSERT_EQ(set(10, "5", bytes({2, 0}), 1), 2) << "the head is not merged";
    EXPECT_EQ(set(10, "5", bytes({3, 0}), 1), 2);
    EXPECT_EQ(d->writeList[1]->data, bytes({3, 0}));
}

// Without the lower limit of one, a block size of 0 would never advance through the words. The
// second write uses area type 11, so its two requests cannot merge with the three already queued
// and the length becomes 5.
TEST_F(QueuedWrites, BlockSizeBelowOneIsTakenAsOne) {
    info.blockSize = 0;
    EXPECT_EQ(set(10, "0", bytes({1, 1, 2, 2, 3, 3}), 3), 3);
    ASSERT_EQ(d->writeList.size(), 3);
    EXPECT_EQ(d->writeList[2]->address, 2);
    EXPECT_EQ(d->writeList[2]->data, bytes({3, 3}));
    info.blockSize = -4;
    EXPECT_EQ(set(11, "0", bytes({1, 1, 2, 2}), 2), 5);
}

// The addresses all differ, so nothing merges and the queue fills up to 1024. The next write is
// dropped, yet the return value is the same 1024 that the last accepted write gave; a caller
// cannot tell the two apart by it.
TEST_F(QueuedWrites, FullQueuePassesTheSizeOn) {
    for (int i = 0; i < 1024; ++i)
        ASSERT_EQ(set(10, QString::number(i).toUtf8().constData(), bytes({1, 0}), 1), i + 1);
    EXPECT_EQ(set(10, "5000", bytes({1, 0}), 1), 1024);
    EXPECT_EQ(d->writeList.last()->address, 1023);
}

// While lastReplyFailed is set, a write is queued and also stored at once, so the host reads its
// own value back although no frame has been built. The two bits raise the queue from 1 to 3.
TEST_F(QueuedWrites, FailingLineStoresIntoTheImageAtOnce) {
    d->lastReplyFailed = 1;
    EXPECT_EQ(set(10, "100", bytes({0x34, 0x12}), 1), 1);
    EXPECT_EQ(d->writeList.size(), 1);
    EXPECT_EQ(get(10, "100", 1), bytes({0x34, 0x12}));

    EXPECT_EQ(set(0, "2.3", bytes({1, 1}), 2), 3);
    EXPECT_EQ(get(0, "2.3", 2), bytes({1, 1}));
}

// The immediate store follows multiStation as well: it goes to the records of station 4, station 5
// still reads zeros, and the plain image is not touched.
TEST_F(QueuedWrites, FailingLineStoresPerStation) {
    info.multiStation = 1;
    d->lastReplyFailed = 1;
    EXPECT_EQ(set(10, "100", bytes({0x34, 0x12}), 1, 4), 1);
    EXPECT_EQ(get(10, "100", 1, 4), bytes({0x34, 0x12}));
    EXPECT_EQ(get(10, "100", 1, 5), bytes({0, 0}));
    EXPECT_TRUE(plainImageIsZero());
}

// Without a failed reply the request is queued and nothing else happens, so until the frame is
// built a host read still returns the old value.
TEST_F(QueuedWrites, HealthyLineLeavesTheImage) {
    EXPECT_EQ(set(0, "2.3", bytes({1}), 1), 1);
    EXPECT_EQ(set(4, "2", bytes({1}), 1), 2);
    EXPECT_TRUE(plainImageIsZero());
}

// One write that must be turned down in writeMode 2: the area type, address text and element count
// as the host would pass them.
struct RefusedCase {
    const char *name;
    int areaType;
    const char *text;
    int count;
};

// Inherits the queueing setup, so each case differs from an accepted write just in its area type,
// text or count.
class QueuedWritesRefused : public QueuedWrites,
                            public ::testing::WithParamInterface<RefusedCase> {};

// The value array holds four bytes in every case, so a refusal cannot come from lack of data. Area
// type 12 and counts below one give 0 here, while the image-only modes answer 1 for them.
TEST_P(QueuedWritesRefused, QueueNothingAndReturnZero) {
    const RefusedCase &c = GetParam();
    d->lastReplyFailed = 1; // the image would take the value at once if anything were queued
    EXPECT_EQ(set(c.areaType, c.text, bytes({1, 1, 1, 1}), c.count), 0);
    EXPECT_TRUE(d->writeList.isEmpty());
    EXPECT_TRUE(plainImageIsZero());
    // No record may be left behind either, because looking one up creates it.
    EXPECT_EQ(d->stationImage.size(), 0);
}

// clang-format off
const RefusedCase kRefusedCases[] = {
    {"area_12", 12, "5", 1},
    {"area_minus_one", -1, "5", 1},
    {"words_count_zero", 10, "5", 0},
    {"words_count_negative", 10, "5", -2},
    {"bits_count_zero", 0, "5.1", 0},
    {"flags_count_negative", 4, "5", -1},
    {"bit_text_without_separator", 0, "10", 1},
    {"negative_address", 10, "-3", 1},
};
// clang-format on
INSTANTIATE_TEST_SUITE_P(Image, QueuedWritesRefused, ::testing::ValuesIn(kRefusedCases),
                         caseName<RefusedCase>);

// ---------------------------------------------------------------------------------------------
// Every writeMode other than 2 changes the image only.

class ImageOnlyWrites : public ImageFixture, public ::testing::WithParamInterface<int> {};

// The two bits starting at 4.15 cross a word boundary: bit 15 of word 4 and bit 0 of word 5. Read
// as words through area type 7 they are 0x8000 and 0x0001, low byte first.
TEST_P(ImageOnlyWrites, ChangeTheImageAtOnce) {
    info.writeMode = GetParam();
    EXPECT_EQ(set(10, "100", bytes({0x34, 0x12, 0x78, 0x56}), 2), 1);
    EXPECT_EQ(get(10, "100", 2), bytes({0x34, 0x12, 0x78, 0x56}));
    EXPECT_EQ(set(1, "4.15", bytes({1, 1}), 2), 1);
    EXPECT_EQ(get(7, "4", 2), bytes({0x00, 0x80, 0x01, 0x00}));
    EXPECT_TRUE(d->writeList.isEmpty());
}

// In these modes a return value of 1 does not prove that anything was stored: an unknown area type
// or a count below one is passed over silently.
TEST_P(ImageOnlyWrites, ReturnOneAlsoWhenNothingIsStored) {
    info.writeMode = GetParam();
    EXPECT_EQ(set(12, "100", bytes({1, 2}), 1), 1);
    EXPECT_EQ(set(10, "100", bytes({1, 2}), 0), 1);
    EXPECT_EQ(set(10, "100", bytes({1, 2}), -1), 1);
    EXPECT_TRUE(plainImageIsZero());
    EXPECT_TRUE(d->writeList.isEmpty());
}

INSTANTIATE_TEST_SUITE_P(Image, ImageOnlyWrites, ::testing::Values(0, 1, 3, -1),
                         [](const ::testing::TestParamInfo<int> &info) {
                             // GoogleTest accepts only letters, digits and underscores in a
                             // parameter name, so the minus sign of -1 has to be spelled out.
                             return info.param < 0 ? std::string("mode_minus_1")
                                                   : "mode_" + std::to_string(info.param);
                         });

// ---------------------------------------------------------------------------------------------
// Address texts that are no address.

class NoAddress : public ImageFixture, public ::testing::WithParamInterface<int> {};

// Area type 0 needs text of the form word.bit. Reads and writes both report the failure with 0,
// and a failed read leaves the caller's array as it was.
TEST_P(NoAddress, BareWordForABitAreaDoesNothing) {
    info.writeMode = GetParam();
    EXPECT_EQ(set(0, "10", bytes({1}), 1), 0);
    EXPECT_TRUE(plainImageIsZero());
    EXPECT_TRUE(d->writeList.isEmpty());
    QByteArray out("keep");
    EXPECT_EQ(d->GetRegisterData(0, "10", 0, out, 1), 0);
    EXPECT_EQ(out, QByteArray("keep"));
}

// "-1.15" sits right at the limit: 16 * -1 + 15 = -1, one bit below the first valid one. Negative
// addresses return 0 in both modes, unlike addresses past the end of an array, which are accepted
// and skipped.
TEST_P(NoAddress, NegativeAddressDoesNothing) {
    info.writeMode = GetParam();
    EXPECT_EQ(set(10, "-1", bytes({1, 1}), 1), 0);
    EXPECT_EQ(set(2, "-1.15", bytes({1}), 1), 0);
    EXPECT_TRUE(plainImageIsZero());
    EXPECT_TRUE(d->writeList.isEmpty());
    QByteArray out("keep");
    EXPECT_EQ(d->GetRegisterData(10, "-1", 0, out, 1), 0);
    EXPECT_EQ(out, QByteArray("keep"));
}

// The text must be rejected before any station lookup, since a lookup adds a record when it finds
// none; a bad address would otherwise make the record list grow.
TEST_P(NoAddress, PerStationMakesNoRecord) {
    info.writeMode = GetParam();
    info.multiStation = 1;
    EXPECT_EQ(set(3, "10", bytes({1}), 1, 1), 0);
    QByteArray out;
    EXPECT_EQ(d->GetRegisterData(3, "10", 1, out, 1), 0);
    EXPECT_TRUE(out.isEmpty());
    EXPECT_EQ(d->stationImage.size(), 0);
}

INSTANTIATE_TEST_SUITE_P(Image, NoAddress, ::testing::Values(0, 2),
                         [](const ::testing::TestParamInfo<int> &info) {
                             return "mode_" + std::to_string(info.param);
                         });

// ---------------------------------------------------------------------------------------------
// Reads.

TEST_F(ImageFixture, WordReadIntoAnEmptyArray) {
    // The words are put into the array directly, so the byte order of the read is checked without
    // relying on a store that could hide the same mistake.
    d->LocalImage.irSrImage[20] = 0x1234;
    d->LocalImage.irSrImage[21] = 0xABCD;
    QByteArray out;
    EXPECT_EQ(d->GetRegisterData(6, "20", 0, out, 2), 1);
    EXPECT_EQ(out, bytes({0x34, 0x12, 0xCD, 0xAB}));
}

// A host read is answered from the image alone. Refreshing the image is the business of the read
// lists, and a read must not add to them.
TEST_F(ImageFixture, ReadNeverQueuesARead) {
    QByteArray out;
    EXPECT_EQ(d->GetRegisterData(10, "0", 0, out, 5), 1);
    EXPECT_TRUE(d->readList.isEmpty());
    EXPECT_TRUE(d->onceReadList.isEmpty());
    EXPECT_TRUE(d->writeList.isEmpty());
}

// Reading has a side effect with several stations: the two words of station 8 do not exist yet, so
// two zero records are appended behind those of station 1, in element order.
TEST_F(ImageFixture, PerStationReadOfAStationNeverRead) {
    info.multiStation = 1;
    ASSERT_EQ(set(10, "0", bytes({1, 2, 3, 4}), 2, 1), 1);
    ASSERT_EQ(d->stationImage.size(), 2);
    EXPECT_EQ(get(10, "0", 2, 8), bytes({0, 0, 0, 0}));
    ASSERT_EQ(d->stationImage.size(), 4);
    EXPECT_EQ(d->stationImage.at(2).station, 8);
    EXPECT_EQ(d->stationImage.at(3).station, 8);
    EXPECT_EQ(d->stationImage.at(3).elementNo, 1);
}

// Station 8 gets the value written under station 0, because the plain image has no place for a
// station number.
TEST_F(ImageFixture, PlainReadIgnoresTheStation) {
    ASSERT_EQ(set(10, "0", bytes({1, 2}), 1), 1);
    EXPECT_EQ(get(10, "0", 1, 8), bytes({1, 2}));
    EXPECT_EQ(d->stationImage.size(), 0);
}

TEST_F(ImageFixture, PlainWriteIgnoresTheStation) {
    // With one station the plain image is used whatever station the host names.
    info.defaultStation = 3;
    // Neither the host's station 200 nor the default station 3 plays a part in where the value
    // lands: element 9 of the array for area type 11.
    ASSERT_EQ(set(11, "9", bytes({5, 0}), 1, 200), 1);
    EXPECT_EQ(d->LocalImage.tcPvImage[9], 5);
}

} // namespace
