// The exchange loop's throughput while screen threads read the image.
//
// A host runs the exchange loop on its communication thread while its screens call
// GetRegisterData from other threads. Both sides take imageLock: the loop to store each reply,
// the readers to copy values out. One iteration is one exchange of a one-word read from a read
// list of 50 entries; the readers, when there are any, call GetRegisterData for 32 words as fast
// as they can (or, in the paced runs, with a pause between calls) until the timed loop ends.
#include "bench_support.h"

#include <benchmark/benchmark.h>

#include <QByteArray>
#include <QString>

#include <atomic>
#include <chrono>
#include <thread>
#include <vector>

namespace {

constexpr int kEntries = 50;
constexpr int kStations = 8; // multi-station: the entries spread over this many units
constexpr int kReadWords = 32;

// Screen threads, started before timing and stopped (and joined) when it ends, so every run
// of the benchmark function ends with no thread left.
class Readers {
public:
    // `pauseUs` above 0: each reader sleeps that long between calls, like a screen refresh.
    Readers(bench::DriverState &d, int threads, bool multiStation, int pauseUs) {
        for (int t = 0; t < threads; ++t) {
            pool.emplace_back([this, &d, t, multiStation, pauseUs] {
                const QString addr("0");
                QByteArray out;
                const int station = multiStation ? t % kStations : 0;
                long long n = 0;
                started.fetch_add(1);
                while (!stop.load(std::memory_order_relaxed)) {
                    d.GetRegisterData(10, addr, station, out, kReadWords);
                    ++n;
                    if (pauseUs > 0)
                        std::this_thread::sleep_for(std::chrono::microseconds(pauseUs));
                }
                calls.fetch_add(n);
            });
        }
        while (started.load() < threads)
            std::this_thread::yield();
    }
    // Stops the readers and returns how many calls they made in all.
    long long finish() {
        stop.store(true);
        for (std::thread &t : pool)
            t.join();
        pool.clear();
        return calls.load();
    }
    ~Readers() { finish(); }

private:
    std::vector<std::thread> pool;
    std::atomic<bool> stop{false};
    std::atomic<int> started{0};
    std::atomic<long long> calls{0};
};

void BM_ExchangeLoop(benchmark::State &state, bool multiStation, int readerThreads, int pauseUs) {
    bench::Driver drv(30, multiStation);
    bench::DriverState &d = *drv.d;
    for (int i = 0; i < kEntries; ++i) {
        VarInfo v;
        v.areaType = 10;
        v.address = 10 * i;
        v.count = 1;
        v.station = multiStation ? i % kStations : 0;
        v.addressText = QString::number(v.address);
        d.AddListReadVar(v);
    }
    if (!bench::switchToMonitor(d, multiStation ? kStations : 1)) {
        state.SkipWithError("the units did not switch to MONITOR");
        return;
    }
    // The reply depends on the unit only: the address is not echoed.
    std::vector<QByteArray> replies;
    for (int unit = 0; unit < kStations; ++unit)
        replies.push_back(bench::readReply(unit, "RD", 1));

    Readers readers(d, readerThreads, multiStation, pauseUs);
    int failed = 0;
    const auto begin = std::chrono::steady_clock::now();
    for (auto _ : state) {
        const SendFrame *f = d.ComCommunication();
        if (!f)
            f = d.ComCommunication();
        const QByteArray &r = replies[static_cast<size_t>(f->request.station % kStations)];
        failed += d.DataCom(&r, r.size())->resultCode != 1;
    }
    const double seconds =
        std::chrono::duration<double>(std::chrono::steady_clock::now() - begin).count();
    const long long readerCalls = readers.finish();
    if (failed)
        state.SkipWithError("an exchange failed");
    state.counters["exchanges_per_s"] = static_cast<double>(state.iterations()) / seconds;
    state.counters["reader_calls_per_s"] = static_cast<double>(readerCalls) / seconds;
}
BENCHMARK_CAPTURE(BM_ExchangeLoop, single_alone, false, 0, 0)->UseRealTime();
BENCHMARK_CAPTURE(BM_ExchangeLoop, single_4_readers, false, 4, 0)->UseRealTime();
BENCHMARK_CAPTURE(BM_ExchangeLoop, multi_alone, true, 0, 0)->UseRealTime();
BENCHMARK_CAPTURE(BM_ExchangeLoop, multi_4_readers, true, 4, 0)->UseRealTime();
// For comparison: readers that pause 100 us between calls, a fast screen refresh.
BENCHMARK_CAPTURE(BM_ExchangeLoop, single_4_readers_paced, false, 4, 100)->UseRealTime();
BENCHMARK_CAPTURE(BM_ExchangeLoop, multi_4_readers_paced, true, 4, 100)->UseRealTime();

} // namespace

BENCHMARK_MAIN();
