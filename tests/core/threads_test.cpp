// The host's threads against the communication thread: writes, reads of the image and
// one-shot reads queued while the loop runs against a scripted unit. Bounded work, no sleeps;
// the test ends when every thread has, and is meant to be run under ThreadSanitizer as well.
#include "exchange_fixture.h"

#include <gtest/gtest.h>

#include <atomic>
#include <set>
#include <thread>

namespace {

class Threads : public ExchangeFixture {};

TEST_F(Threads, HostCallsWhileTheLoopRuns) {
    constexpr int kWrites = 1000;
    constexpr int kReads = 2000;
    constexpr int kOnceReads = 200;
    constexpr int kMaxRounds = 200000;
    info.writeMode = 2;
    for (int i = 0; i < 10; ++i)
        unit().setWord('D', 300 + i, static_cast<uint16_t>(0x0100 + i));
    ReadVarDef def;
    def.areaType = 10;
    def.addressText = "300";
    def.length = 10;
    ASSERT_EQ(d->ReCreatReadVarList({&def}), 1);

    std::atomic<int> hostsRunning{3};
    std::atomic<int> rounds{0};
    std::thread comm([&] {
        // The line belongs to this thread alone while the hosts run.
        while (hostsRunning.load() > 0 && rounds.load() < kMaxRounds) {
            step();
            rounds.fetch_add(1);
        }
    });
    std::thread writer([&] {
        for (int i = 1; i <= kWrites; ++i) {
            const QByteArray value(2, static_cast<char>(i % 256));
            d->SetRegisterData("", 10, QString::number(100 + i % 10), 0, value, 1, 0, 0);
        }
        hostsRunning.fetch_sub(1);
    });
    std::thread reader([&] {
        QByteArray out;
        for (int i = 0; i < kReads; ++i) {
            d->GetRegisterData(10, "100", 0, out, 20);
            d->GetRegisterData(10, "300", 0, out, 10);
        }
        hostsRunning.fetch_sub(1);
    });
    std::thread once([&] {
        for (int i = 0; i < kOnceReads; ++i) {
            VarInfo v;
            v.requestId = i;
            v.requestSub = 1;
            v.areaType = 10;
            v.addressText = "300";
            v.count = 15; // two blocks
            d->AddListOnceReadVar(v, 0);
        }
        hostsRunning.fetch_sub(1);
    });
    writer.join();
    reader.join();
    once.join();
    comm.join();
    ASSERT_LT(rounds.load(), kMaxRounds);
    RecordProperty("rounds_while_hosts_ran", rounds.load());

    // One thread again: let the queues run dry, then look at what arrived.
    for (int i = 0; i < 5000 && !(d->writeList.isEmpty() && d->onceReadList.isEmpty()); ++i)
        step();
    EXPECT_TRUE(d->writeList.isEmpty());
    EXPECT_TRUE(d->onceReadList.isEmpty());
    for (int k = 0; k < 10; ++k) {
        // The last value written to each word: the last i with i % 10 == k.
        const int last = kWrites - ((kWrites - k) % 10);
        EXPECT_EQ(unit().word('D', 100 + k), (last % 256) * 0x101) << "DM " << 100 + k;
    }
    QByteArray out;
    ASSERT_EQ(d->GetRegisterData(10, "300", 0, out, 10), 1);
    for (int i = 0; i < 10; ++i)
        EXPECT_EQ(static_cast<uint8_t>(out[2 * i]), i) << "DM " << 300 + i;
    std::set<int> reported;
    for (const Notification &n : recorder.taken()) {
        EXPECT_EQ(n.outcome, 1);
        EXPECT_TRUE(reported.insert(n.requestId).second) << "reported twice: " << n.requestId;
    }
    EXPECT_EQ(reported.size(), static_cast<size_t>(kOnceReads));
}

} // namespace
