// Cutting the host's byte stream into frames.

#include "frame_assembler.h"
#include "sim_test_support.h"

#include <gtest/gtest.h>

namespace {

using Kind = sim::Chunk::Kind;

TEST(FrameAssembler, TwoFramesInOneRead) {
    sim::FrameAssembler a;
    const QList<sim::Chunk> chunks = a.feed("@00RD0000000157*\r@01SC0253*\r");
    ASSERT_EQ(chunks.size(), 2);
    EXPECT_EQ(chunks[0].kind, Kind::Command);
    EXPECT_EQ(chunks[0].bytes, QByteArray("@00RD0000000157*\r"));
    EXPECT_EQ(chunks[0].length, 17);
    EXPECT_EQ(chunks[1].bytes, QByteArray("@01SC0253*\r"));
}

TEST(FrameAssembler, FrameSpreadOverReads) {
    sim::FrameAssembler a;
    EXPECT_TRUE(a.feed("@00RD00").isEmpty());
    EXPECT_TRUE(a.feed("000001").isEmpty());
    const QList<sim::Chunk> chunks = a.feed("57*\r");
    ASSERT_EQ(chunks.size(), 1);
    EXPECT_EQ(chunks[0].bytes, QByteArray("@00RD0000000157*\r"));
}

TEST(FrameAssembler, KindsOfPieces) {
    sim::FrameAssembler a;
    const QList<sim::Chunk> chunks = a.feed("@00RD0000000157\r\r333300*\r");
    ASSERT_EQ(chunks.size(), 3);
    EXPECT_EQ(chunks[0].kind, Kind::Command);
    EXPECT_EQ(chunks[1].kind, Kind::Delimiter);
    EXPECT_EQ(chunks[1].bytes, QByteArray("\r"));
    EXPECT_EQ(chunks[2].kind, Kind::Continuation);
    EXPECT_EQ(chunks[2].bytes, QByteArray("333300*\r"));
}

TEST(FrameAssembler, AtSignStartsAFreshFrame) {
    sim::FrameAssembler a;
    const QList<sim::Chunk> chunks = a.feed("xx@00RD00@00RD0000000157*\r");
    ASSERT_EQ(chunks.size(), 1);
    EXPECT_EQ(chunks[0].kind, Kind::Command);
    EXPECT_EQ(chunks[0].bytes, QByteArray("@00RD0000000157*\r"));
    EXPECT_EQ(chunks[0].length, 17);
}

TEST(FrameAssembler, LongFrameIsMeasuredButNotKeptWhole) {
    sim::FrameAssembler a;
    const QByteArray longFrame = '@' + QByteArray(1000, '0') + '\r';
    const QList<sim::Chunk> chunks = a.feed(longFrame + "@00RD0000000157*\r");
    ASSERT_EQ(chunks.size(), 2);
    EXPECT_EQ(chunks[0].length, 1002);
    EXPECT_EQ(chunks[0].bytes.size(), 281);
    EXPECT_EQ(chunks[1].bytes, QByteArray("@00RD0000000157*\r"));
}

TEST(FrameAssembler, FrameOf281CharactersIsKeptWhole) {
    sim::FrameAssembler a;
    const QByteArray frame = '@' + QByteArray(279, '0') + '\r';
    const QList<sim::Chunk> chunks = a.feed(frame);
    ASSERT_EQ(chunks.size(), 1);
    EXPECT_EQ(chunks[0].length, 281);
    EXPECT_EQ(chunks[0].bytes, frame);
}

} // namespace
