// Cutting the host's byte stream into frames.

#include "frame_assembler.h"
#include "sim_test_support.h"

#include <gtest/gtest.h>

#include <cstddef>
#include <string>
#include <vector>

namespace {

using Kind = sim::Chunk::Kind;

// A piece the assembler should cut out of a read.
struct ExpectedChunk {
    Kind kind;
    QByteArray bytes;
    // Characters received for the piece, CR included. It can exceed bytes.size(), because an
    // overlong frame is measured in full but stored only in part.
    int length;
};

// One read fed to a fresh assembler, and every piece it should come out as, in order.
struct SingleFeedCase {
    const char *name;
    QByteArray input;
    std::vector<ExpectedChunk> chunks;
};

class FrameAssemblerFeed : public testing::TestWithParam<SingleFeedCase> {};

TEST_P(FrameAssemblerFeed, CutsTheReadIntoChunks) {
    const SingleFeedCase &c = GetParam();
    sim::FrameAssembler a;
    const QList<sim::Chunk> chunks = a.feed(c.input);
    // Stops the test on a wrong number of pieces, since the loop below indexes both lists by the
    // same i.
    ASSERT_EQ(static_cast<std::size_t>(chunks.size()), c.chunks.size());
    for (std::size_t i = 0; i < c.chunks.size(); ++i) {
        SCOPED_TRACE(testing::Message() << "chunk " << i);
        const sim::Chunk &got = chunks.at(static_cast<int>(i));
        EXPECT_EQ(got.kind, c.chunks[i].kind);
        EXPECT_EQ(got.bytes, c.chunks[i].bytes);
        EXPECT_EQ(got.length, c.chunks[i].length);
    }
}

// 1 + 279 + 1 = 281 characters, the longest frame shown to be stored whole. It must stay above the
// table, which copies it: objects in one source file are initialised in the order they are
// written.
const QByteArray kFrameOf281 = '@' + QByteArray(279, '0') + '\r';

// A piece starting with "@" is a Command, a CR with nothing before it a Delimiter, and other text
// up to a CR a Continuation. In KindsOfPieces the first CR closes the command, so the second
// stands alone. A new "@" throws away whatever was collected without a CR, here "xx" and then
// "@00RD00".
const SingleFeedCase kSingleFeedCases[] = {
    {"TwoFramesInOneRead",
     "@00RD0000000157*\r@01SC0253*\r",
     {{Kind::Command, "@00RD0000000157*\r", 17}, {Kind::Command, "@01SC0253*\r", 11}}},
    {"KindsOfPieces",
     "@00RD0000000157\r\r333300*\r",
     {{Kind::Command, "@00RD0000000157\r", 16},
      {Kind::Delimiter, "\r", 1},
      {Kind::Continuation, "333300*\r", 8}}},
    {"AtSignStartsAFreshFrame",
     "xx@00RD00@00RD0000000157*\r",
     {{Kind::Command, "@00RD0000000157*\r", 17}}},
    {"FrameOf281CharactersIsKeptWhole", kFrameOf281, {{Kind::Command, kFrameOf281, 281}}},
};

INSTANTIATE_TEST_SUITE_P(FrameAssembler, FrameAssemblerFeed, testing::ValuesIn(kSingleFeedCases),
                         [](const testing::TestParamInfo<SingleFeedCase> &info) {
                             return std::string(info.param.name);
                         });

TEST(FrameAssembler, FrameSpreadOverReads) {
    // One assembler is used for all three reads, as the unfinished text has to survive between
    // calls. Nothing is handed out until the CR arrives.
    sim::FrameAssembler a;
    EXPECT_TRUE(a.feed("@00RD00").isEmpty());
    EXPECT_TRUE(a.feed("000001").isEmpty());
    const QList<sim::Chunk> chunks = a.feed("57*\r");
    ASSERT_EQ(chunks.size(), 1);
    EXPECT_EQ(chunks[0].bytes, QByteArray("@00RD0000000157*\r"));
}

TEST(FrameAssembler, LongFrameIsMeasuredButNotKeptWhole) {
    sim::FrameAssembler a;
    const QByteArray longFrame = '@' + QByteArray(1000, '0') + '\r';
    const QList<sim::Chunk> chunks = a.feed(longFrame + "@00RD0000000157*\r");
    ASSERT_EQ(chunks.size(), 2);
    // 1 + 1000 + 1 characters were received, but only 281 are stored. The ordinary frame behind it
    // must come out whole, which shows that the overflow ends at its own CR.
    EXPECT_EQ(chunks[0].length, 1002);
    EXPECT_EQ(chunks[0].bytes.size(), 281);
    EXPECT_EQ(chunks[1].bytes, QByteArray("@00RD0000000157*\r"));
}

} // namespace
