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
#include <memory>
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
    // On lines of their own, away from the timed loop's variables: the readers poll `stop`.
    alignas(64) std::atomic<bool> stop{false};
    alignas(64) std::atomic<int> started{0};
    alignas(64) std::atomic<long long> calls{0};
};

// Lists the read entries, switches the units to MONITOR and returns each unit's reply (it
// depends on the unit only: the address is not echoed); empty, and the benchmark marked as
// failed, when a unit did not switch.
std::vector<QByteArray> prepareLoop(benchmark::State &state, bench::DriverState &d,
                                    bool multiStation) {
    for (int i = 0; i < kEntries; ++i) {
        VarInfo v;
        v.areaType = 10;
        v.address = 10 * i;
        v.count = 1;
        v.station = multiStation ? i % kStations : 0;
        v.addressText = QString::number(v.address);
        d.AddListReadVar(v);
    }
    std::vector<QByteArray> replies;
    if (!bench::switchToMonitor(d, multiStation ? kStations : 1)) {
        state.SkipWithError("the units did not switch to MONITOR");
        return replies;
    }
    for (int unit = 0; unit < kStations; ++unit)
        replies.push_back(bench::readReply(unit, "RD", 1));
    return replies;
}

// One exchange of the loop; false when it failed.
bool exchange(bench::DriverState &d, const std::vector<QByteArray> &replies) {
    const SendFrame *f = bench::nextFrame(d);
    const QByteArray &r = replies[static_cast<size_t>(f->request.station % kStations)];
    return d.DataCom(&r, r.size())->resultCode == 1;
}

void BM_ExchangeLoop(benchmark::State &state, bool multiStation, int readerThreads, int pauseUs) {
    bench::Driver drv(30, multiStation);
    bench::DriverState &d = *drv.d;
    const std::vector<QByteArray> replies = prepareLoop(state, d, multiStation);
    if (replies.empty())
        return;

    const auto readersOwner =
        std::make_unique<Readers>(d, readerThreads, multiStation, pauseUs);
    Readers &readers = *readersOwner;
    int failed = 0;
    const auto begin = std::chrono::steady_clock::now();
    for (auto _ : state)
        failed += !exchange(d, replies);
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

// The same comparison in one run, in slices: the machine's speed drifts (on a shared host by up
// to 2× within seconds), and separate benchmarks each catch it at another moment. Each round
// times kSliceExchanges exchanges three times, in an order that rotates from round to round:
// alone (the screen threads asleep), with the 4 readers, and with 4 threads that only spin on
// their own registers and never touch the driver. The last is the machine's share: on a host
// whose cores are shared, any 4 busy threads slow the loop down. Counters, each the median of
// the rounds' ratios: `slowdown` (readers / alone, the goal), `machine` (spinners / alone) and
// `driver` (readers / spinners, what the driver's locks add to what the machine costs).
constexpr int kSliceExchanges = 20000;

enum class Crowd { Asleep, Readers, Spinners, Stop };

class Crowds {
public:
    Crowds(bench::DriverState &d, int threads, bool multiStation) : threads_(threads) {
        for (int t = 0; t < threads; ++t) {
            pool.emplace_back([this, &d, t, multiStation] {
                const QString addr("0");
                QByteArray out;
                const int station = multiStation ? t % kStations : 0;
                volatile unsigned spin = 0;
                int seen = -1;
                for (;;) {
                    const int e = epoch.load(std::memory_order_acquire);
                    const Crowd c = crowd.load(std::memory_order_acquire);
                    if (e != seen) {
                        seen = e;
                        acknowledged.fetch_add(1, std::memory_order_acq_rel);
                    }
                    if (c == Crowd::Stop)
                        return;
                    if (c == Crowd::Asleep)
                        std::this_thread::sleep_for(std::chrono::microseconds(200));
                    else if (c == Crowd::Readers)
                        d.GetRegisterData(10, addr, station, out, kReadWords);
                    else
                        for (int k = 0; k < 64; ++k)
                            spin = spin + static_cast<unsigned>(k);
                }
            });
        }
    }
    // Switches every thread to `c` and returns once each has seen it.
    void set(Crowd c) {
        acknowledged.store(0, std::memory_order_release);
        crowd.store(c, std::memory_order_release);
        epoch.fetch_add(1, std::memory_order_acq_rel);
        while (acknowledged.load(std::memory_order_acquire) < threads_)
            std::this_thread::yield();
    }
    ~Crowds() {
        set(Crowd::Stop);
        for (std::thread &t : pool)
            t.join();
    }

private:
    int threads_;
    std::vector<std::thread> pool;
    // On lines of their own, away from the timed loop's variables: the threads poll them.
    alignas(64) std::atomic<Crowd> crowd{Crowd::Asleep};
    alignas(64) std::atomic<int> epoch{0};
    alignas(64) std::atomic<int> acknowledged{0};
};

void BM_ContentionSlices(benchmark::State &state, bool multiStation) {
    bench::Driver drv(30, multiStation);
    bench::DriverState &d = *drv.d;
    const std::vector<QByteArray> replies = prepareLoop(state, d, multiStation);
    if (replies.empty())
        return;

    const auto crowdsOwner = std::make_unique<Crowds>(d, 4, multiStation);
    Crowds &crowds = *crowdsOwner;
    int failed = 0;
    // Seconds for one slice of exchanges with the threads doing `c`.
    auto slice = [&](Crowd c) {
        crowds.set(c);
        const auto begin = std::chrono::steady_clock::now();
        for (int i = 0; i < kSliceExchanges; ++i)
            failed += !exchange(d, replies);
        return std::chrono::duration<double>(std::chrono::steady_clock::now() - begin).count();
    };
    static const Crowd orders[3][3] = {{Crowd::Asleep, Crowd::Readers, Crowd::Spinners},
                                       {Crowd::Readers, Crowd::Spinners, Crowd::Asleep},
                                       {Crowd::Spinners, Crowd::Asleep, Crowd::Readers}};
    std::vector<double> slowdown, machine, driver;
    double total[3] = {0, 0, 0};
    int round = 0;
    for (auto _ : state) {
        double t[3] = {0, 0, 0};
        for (Crowd c : orders[round++ % 3])
            t[static_cast<int>(c)] = slice(c);
        for (int k = 0; k < 3; ++k)
            total[k] += t[k];
        slowdown.push_back(t[1] / t[0]);
        machine.push_back(t[2] / t[0]);
        driver.push_back(t[1] / t[2]);
    }
    crowds.set(Crowd::Asleep);
    if (failed)
        state.SkipWithError("an exchange failed");
    const double exchanges = static_cast<double>(state.iterations()) * kSliceExchanges;
    state.counters["alone_ns"] = 1e9 * total[0] / exchanges;
    state.counters["readers_ns"] = 1e9 * total[1] / exchanges;
    state.counters["spinners_ns"] = 1e9 * total[2] / exchanges;
    state.counters["slowdown"] = bench::median(slowdown);
    state.counters["machine"] = bench::median(machine);
    state.counters["driver"] = bench::median(driver);
}
BENCHMARK_CAPTURE(BM_ContentionSlices, single, false)->Iterations(30)->UseRealTime();
BENCHMARK_CAPTURE(BM_ContentionSlices, multi, true)->Iterations(30)->UseRealTime();

} // namespace

BENCHMARK_MAIN();
