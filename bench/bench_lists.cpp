// How the cyclic read list's rebuild and the per-station image grow with their size.
//
// ReCreatReadVarList runs each time a host changes screens, with every variable of the new
// screens; GetRegisterData runs for every displayed value on every refresh, and in multi-station
// mode its cost depends on how many records the per-station image already holds.
#include "bench_support.h"

#include <benchmark/benchmark.h>

#include <QList>
#include <QString>

#include <map>
#include <memory>
#include <random>
#include <vector>

namespace {

constexpr unsigned kSeed = 20240611; // fixed, so every run rebuilds the same lists
constexpr int kBlockSize = 29;       // the largest word write a single frame carries
constexpr int kStations = 8;

// Variables the way a set of screens defines them: mostly DM words, then IR bits, HR words and
// timer/counter completion flags, at random addresses inside each area of a typical CPU, each
// 1 to 8 elements long.
struct VarSet {
    std::vector<std::unique_ptr<ReadVarDef>> owned;
    QList<ReadVarDef *> defs;
};

VarSet makeVars(int n, int stations) {
    std::mt19937 rng(kSeed);
    auto pick = [&rng](int lo, int hi) { return std::uniform_int_distribution<int>(lo, hi)(rng); };
    VarSet set;
    set.owned.reserve(static_cast<size_t>(n));
    set.defs.reserve(n);
    for (int i = 0; i < n; ++i) {
        auto def = std::make_unique<ReadVarDef>();
        const int kind = pick(0, 99);
        if (kind < 45) {
            def->areaType = 10; // DM words
            def->addressText = QString::number(pick(0, 6655));
        } else if (kind < 70) {
            def->areaType = 0; // IR bits, "word.bit"
            def->addressText =
                QString("%1.%2").arg(pick(0, 255)).arg(pick(0, 15), 2, 10, QChar('0'));
        } else if (kind < 85) {
            def->areaType = 7; // HR words
            def->addressText = QString::number(pick(0, 99));
        } else {
            def->areaType = 4; // timer/counter completion flags
            def->addressText = QString::number(pick(0, 511));
        }
        def->station = static_cast<uint8_t>(stations > 1 ? pick(0, stations - 1) : 0);
        def->length = pick(1, 8);
        def->auxText = QString("var%1").arg(i);
        set.defs.append(def.get());
        set.owned.push_back(std::move(def));
    }
    return set;
}

// One rebuild of the cyclic read list from `n` variables (state.range(0)).
void BM_ReCreatReadVarList(benchmark::State &state, bool multiStation) {
    const int n = static_cast<int>(state.range(0));
    const VarSet vars = makeVars(n, multiStation ? kStations : 1);
    bench::Driver drv(kBlockSize, multiStation);
    int entries = 0;
    for (auto _ : state) {
        entries = drv.d->ReCreatReadVarList(vars.defs);
        benchmark::DoNotOptimize(entries);
    }
    state.counters["entries"] = entries;
    state.SetItemsProcessed(state.iterations() * n);
}
BENCHMARK_CAPTURE(BM_ReCreatReadVarList, single, false)
    ->Arg(1000)
    ->Arg(10000)
    ->Arg(100000)
    ->Unit(benchmark::kMicrosecond);
BENCHMARK_CAPTURE(BM_ReCreatReadVarList, multi, true)
    ->Arg(1000)
    ->Arg(10000)
    ->Arg(100000)
    ->Unit(benchmark::kMicrosecond);

constexpr int kWordsPerStation = 10000; // DM words 0-9999 of one unit

// Fills the per-station image with exactly `records` word records: DM words 0-9999 of
// station 0, then of station 1, and so on, stored the way a host writes with writeMode 1.
bool fillStationImage(bench::Driver &drv, int records) {
    drv.info.writeMode = 1;
    const QString aux;
    const QString first("0");
    for (int station = 0, left = records; left > 0; ++station) {
        const int words = left < kWordsPerStation ? left : kWordsPerStation;
        const QByteArray values(2 * words, '\x5A');
        if (drv.d->SetRegisterData(aux, 10, first, station, values, words, 0, 0) != 1)
            return false;
        left -= words;
    }
    return drv.d->stationImage.size() == records;
}

// A multi-station driver whose image holds `records` records, filled once and kept for every
// benchmark that reads it (the reads below create no records), or null when the fill failed.
bench::DriverState *filledDriver(int records) {
    static std::map<int, std::unique_ptr<bench::Driver>> filled;
    std::unique_ptr<bench::Driver> &drv = filled[records];
    if (!drv) {
        drv = std::make_unique<bench::Driver>(kBlockSize, true);
        if (!fillStationImage(*drv, records)) {
            drv.reset();
            return nullptr;
        }
    }
    return drv->d.get();
}

constexpr int kReadWords = 32;

// GetRegisterData of 32 DM words from an image of state.range(0) records; the same 32 records
// every time, as a host refreshing one displayed value does. `last`: the 32 records that the
// fill created last (the highest station), so the figure does not depend on how early the
// records it reads were made; else the first 32 (station 0, words 0-31).
void BM_GetRegisterData(benchmark::State &state, bool last) {
    const int records = static_cast<int>(state.range(0));
    bench::DriverState *d = filledDriver(records);
    if (!d) {
        state.SkipWithError("the image could not be filled");
        return;
    }
    const int station = last ? (records - 1) / kWordsPerStation : 0;
    const int words = records - station * kWordsPerStation; // words filled at that station
    const QString addr = QString::number(last ? words - kReadWords : 0);
    QByteArray out;
    for (auto _ : state) {
        d->GetRegisterData(10, addr, station, out, kReadWords);
        benchmark::DoNotOptimize(out.constData());
    }
    if (d->stationImage.size() != records || out != QByteArray(2 * kReadWords, '\x5A'))
        state.SkipWithError("the reads created records or found other values");
    state.counters["records"] = d->stationImage.size();
}
BENCHMARK_CAPTURE(BM_GetRegisterData, last, true)
    ->Arg(1000)
    ->Arg(100000)
    ->Arg(1000000)
    ->Unit(benchmark::kNanosecond);
BENCHMARK_CAPTURE(BM_GetRegisterData, first, false)
    ->Arg(1000)
    ->Arg(100000)
    ->Arg(1000000)
    ->Unit(benchmark::kNanosecond);

// The same read, but each call at another station and address across the whole image, as a
// host with many units on its screens does: the records are mostly not in the CPU caches.
void BM_GetRegisterDataSpread(benchmark::State &state) {
    const int records = static_cast<int>(state.range(0));
    bench::DriverState *d = filledDriver(records);
    if (!d) {
        state.SkipWithError("the image could not be filled");
        return;
    }
    // Start addresses spread over every filled station, worked out before timing.
    constexpr int kSpots = 4096;
    struct Spot {
        int station;
        QString addr;
    };
    std::vector<Spot> spots;
    std::mt19937 rng(kSeed);
    const int fullStations = records / kWordsPerStation;
    for (int i = 0; i < kSpots; ++i) {
        const int station = fullStations > 0 ? static_cast<int>(rng() % fullStations) : 0;
        const int span = fullStations > 0 ? kWordsPerStation : records;
        spots.push_back({station, QString::number(rng() % (span - kReadWords))});
    }
    QByteArray out;
    size_t i = 0;
    for (auto _ : state) {
        const Spot &s = spots[i++ % kSpots];
        d->GetRegisterData(10, s.addr, s.station, out, kReadWords);
        benchmark::DoNotOptimize(out.constData());
    }
    if (d->stationImage.size() != records)
        state.SkipWithError("the reads created records");
    state.counters["records"] = d->stationImage.size();
}
BENCHMARK(BM_GetRegisterDataSpread)
    ->Arg(1000)
    ->Arg(100000)
    ->Arg(1000000)
    ->Unit(benchmark::kNanosecond);

} // namespace

BENCHMARK_MAIN();
