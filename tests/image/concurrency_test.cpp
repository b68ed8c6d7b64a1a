// One driver object shared by a thread that rebuilds and queues and writes, and two threads that
// read the image. Bounded loops, no timing: the point is that the locks make every access safe
// (run under ThreadSanitizer) and that one GetRegisterData sees the image in one state.
#include "image_fixture.h"

#include "core/image_lock.h"

#include <gtest/gtest.h>

#include <QList>

#include <atomic>
#include <memory>
#include <string>
#include <thread>
#include <vector>

namespace {

constexpr int kWriterRounds = 2000;
constexpr int kReaderRounds = 4000;

class SharedDriver : public ImageFixture, public ::testing::WithParamInterface<int> {};

TEST_P(SharedDriver, WriterAndTwoReadersOnOneDriver) {
    info.multiStation = GetParam();
    info.writeMode = 0; // SetRegisterData stores into the image under imageLock

    std::vector<std::unique_ptr<ReadVarDef>> records;
    QList<ReadVarDef *> defs;
    for (int i = 0; i < 4; ++i) {
        auto r = std::make_unique<ReadVarDef>();
        r->areaType = static_cast<uint8_t>(i % 2 ? 10 : 4);
        r->station = 1;
        r->addressText = QString::number(8 * i);
        r->length = 12;
        defs.append(r.get());
        records.push_back(std::move(r));
    }

    // Both words of DM 200-201 always hold the same round number: a reader that sees them
    // differ saw half of one store and half of another.
    std::atomic<int> torn{0};
    std::atomic<int> failedReads{0};
    const QString aux("aux");
    const QString addr("200");
    const QString bitAddr("30.0");

    std::thread writer([&] {
        for (int round = 1; round <= kWriterRounds; ++round) {
            d->ReCreatReadVarList(defs);
            VarInfo w;
            w.direction = 1;
            w.areaType = 10;
            w.station = 1;
            w.address = round % 50;
            w.count = 1;
            w.data = bytes({round & 0xFF, 0});
            d->AddListWriteVar(w, 0);
            const QByteArray value =
                bytes({round & 0xFF, (round >> 8) & 0xFF, round & 0xFF, (round >> 8) & 0xFF});
            d->SetRegisterData(aux, 10, addr, 1, value, 2, round, 0);
            d->SetRegisterData(aux, 0, bitAddr, 1, bytes({round & 1}), 1, round, 0);
        }
    });
    auto reader = [&] {
        for (int i = 0; i < kReaderRounds; ++i) {
            QByteArray out;
            if (d->GetRegisterData(10, addr, 1, out, 2) != 1 || out.size() != 4)
                ++failedReads;
            else if (out.left(2) != out.mid(2, 2))
                ++torn;
            QByteArray bit;
            if (d->GetRegisterData(0, bitAddr, 1, bit, 1) != 1 || bit.size() != 1)
                ++failedReads;
        }
    };
    std::thread first(reader);
    std::thread second(reader);
    writer.join();
    first.join();
    second.join();

    EXPECT_EQ(torn.load(), 0);
    EXPECT_EQ(failedReads.load(), 0);
    const int last = kWriterRounds;
    EXPECT_EQ(get(10, "200", 2, 1),
              bytes({last & 0xFF, (last >> 8) & 0xFF, last & 0xFF, (last >> 8) & 0xFF}));
    EXPECT_EQ(get(0, "30.0", 1, 1), bytes({last & 1}));
    // The last rebuild stands whole: with several stations every range gives its own blocks
    // (flags 0/2 and 16/2, words 8/10, 18/2, 24/10 and 34/2); with one, the flags merge into 0/4
    // and the words stay four blocks.
    EXPECT_EQ(d->readList.size(), GetParam() ? 6 : 5);
    // Fifty places; the head (word 1) is never merged into, so word 1 is queued once more.
    EXPECT_EQ(d->writeList.size(), 51);
}

// The communication thread's claim holds host threads back, but not for good: a claim left
// standing (here on the host's own thread, which would deadlock if the wait had no end) still
// lets host reads and stores through.
TEST_F(ImageFixture, AStandingClaimHoldsHostAccessBackOnlyForAWhile) {
    core::ImageLockClaim claim(*d);
    EXPECT_EQ(d->imageLockWanted.load(), 1);
    ASSERT_EQ(set(10, "7", bytes({0x34, 0x12}), 1), 1);
    EXPECT_EQ(get(10, "7", 1), bytes({0x34, 0x12}));
    claim.lock();
    claim.unlock();
    EXPECT_EQ(get(10, "7", 1), bytes({0x34, 0x12}));
}

INSTANTIATE_TEST_SUITE_P(Image, SharedDriver, ::testing::Values(0, 1),
                         [](const ::testing::TestParamInfo<int> &info) {
                             return std::string(info.param ? "per_station" : "plain");
                         });

} // namespace
