// The driver's own time for one exchange, against the time the same bytes take on the line.
//
// One iteration is what the host loop asks of the driver per exchange: ComCommunication for the
// frame, DataCom with the reply. Replies are prepared before timing and the unit is already in
// MONITOR mode, so the loop sees the driver in its steady state. Writes are queued inside the
// iteration (AddListWriteVar), since each write a host makes costs that too.
#include "bench_support.h"

#include <benchmark/benchmark.h>

#include <QByteArray>

#include <string>

namespace {

constexpr int kBauds[] = {9600, 19200, 115200};

// Line time of the exchange's characters, beside the driver's time in the report.
void reportLine(benchmark::State &state, int frameChars, int replyChars) {
    const int chars = frameChars + replyChars;
    state.counters["frame_bytes"] = frameChars;
    state.counters["reply_bytes"] = replyChars;
    for (int baud : kBauds)
        state.counters["line_ms_" + std::to_string(baud)] = 1e3 * bench::lineSeconds(chars, baud);
}

// Set-up check that the timed loop exchanges the frame it claims to: the frame's length, or -1
// (the benchmark marked as failed) when the driver served another frame.
int servedLength(benchmark::State &state, const SendFrame *f, const QByteArray &expected) {
    if (f && f->frame == expected && f->frameLength == expected.size())
        return expected.size();
    state.SkipWithError(("unexpected frame " + (f ? f->frame : QByteArray())).constData());
    return -1;
}

// A cyclic read of `words` DM words, the only entry of the read list.
void BM_ExchangeRead(benchmark::State &state, int words) {
    bench::Driver drv(30);
    VarInfo v;
    v.areaType = 10;
    v.address = 0;
    v.count = words;
    v.addressText = "0";
    drv.d->AddListReadVar(v);
    if (!bench::switchToMonitor(*drv.d, 1)) {
        state.SkipWithError("the unit did not switch to MONITOR");
        return;
    }
    const QByteArray r = bench::readReply(0, "RD", words);
    bench::DriverState &d = *drv.d;
    const QByteArray count = QByteArray::number(words).rightJustified(4, '0');
    const int frameChars =
        servedLength(state, bench::nextFrame(d), bench::reply("@00RD0000" + count));
    if (frameChars < 0)
        return;
    int failed = 0;
    for (auto _ : state) {
        const SendFrame *f = bench::nextFrame(d);
        benchmark::DoNotOptimize(f);
        failed += d.DataCom(&r, r.size())->resultCode != 1;
    }
    if (failed)
        state.SkipWithError("an exchange failed");
    reportLine(state, frameChars, r.size());
}
BENCHMARK_CAPTURE(BM_ExchangeRead, read_1_word, 1);
BENCHMARK_CAPTURE(BM_ExchangeRead, read_30_words, 30);

// A single IR bit: queued, then its two frames, the word read and the word written back.
void BM_ExchangeBitWrite(benchmark::State &state) {
    bench::Driver drv(30);
    VarInfo w;
    w.direction = 1;
    w.areaType = 0;
    w.address = 10 * 16 + 3; // bit 10.03
    w.count = 1;
    w.addressText = "10.03";
    w.data = QByteArray(1, '\1');
    bench::DriverState &d = *drv.d;
    d.AddListWriteVar(w, 0);
    if (!bench::switchToMonitor(d, 1)) {
        state.SkipWithError("the unit did not switch to MONITOR");
        return;
    }
    const QByteArray readHalf = bench::readReply(0, "RR", 1);
    const QByteArray writeHalf = bench::doneReply(0, "WR");
    // Measure the two frames once, then leave the queue empty for the timed loop.
    // The word read returns 1234; with bit 3 set it goes back as 123C.
    const int readChars = servedLength(state, bench::nextFrame(d), bench::reply("@00RR00100001"));
    if (readChars < 0)
        return;
    d.DataCom(&readHalf, readHalf.size());
    const int writeChars = servedLength(state, bench::nextFrame(d), bench::reply("@00WR0010123C"));
    if (writeChars < 0)
        return;
    d.DataCom(&writeHalf, writeHalf.size());
    int failed = 0;
    for (auto _ : state) {
        d.AddListWriteVar(w, 0);
        benchmark::DoNotOptimize(bench::nextFrame(d));
        failed += d.DataCom(&readHalf, readHalf.size())->resultCode != 1;
        benchmark::DoNotOptimize(bench::nextFrame(d));
        failed += d.DataCom(&writeHalf, writeHalf.size())->resultCode != 1;
    }
    if (failed || !d.writeList.isEmpty())
        state.SkipWithError("an exchange failed");
    reportLine(state, readChars + writeChars, readHalf.size() + writeHalf.size());
}
BENCHMARK(BM_ExchangeBitWrite);

// 29 DM words, the largest write one frame carries: queued, then its one exchange.
void BM_ExchangeWordWrite(benchmark::State &state) {
    constexpr int kWords = 29;
    bench::Driver drv(30);
    VarInfo w;
    w.direction = 1;
    w.areaType = 10;
    w.address = 100;
    w.count = kWords;
    w.addressText = "100";
    w.data = QByteArray(2 * kWords, '\0');
    for (int i = 0; i < w.data.size(); ++i)
        w.data[i] = static_cast<char>(0x11 * (i % 15));
    bench::DriverState &d = *drv.d;
    d.AddListWriteVar(w, 0);
    if (!bench::switchToMonitor(d, 1)) {
        state.SkipWithError("the unit did not switch to MONITOR");
        return;
    }
    const QByteArray r = bench::doneReply(0, "WD");
    QByteArray expected = "@00WD0100";
    for (int i = 0; i < kWords; ++i) {
        const unsigned word =
            static_cast<uint8_t>(w.data[2 * i + 1]) * 256u + static_cast<uint8_t>(w.data[2 * i]);
        expected += QByteArray::number(word, 16).toUpper().rightJustified(4, '0');
    }
    const int frameChars = servedLength(state, bench::nextFrame(d), bench::reply(expected));
    if (frameChars < 0)
        return;
    d.DataCom(&r, r.size());
    int failed = 0;
    for (auto _ : state) {
        d.AddListWriteVar(w, 0);
        benchmark::DoNotOptimize(bench::nextFrame(d));
        failed += d.DataCom(&r, r.size())->resultCode != 1;
    }
    if (failed || !d.writeList.isEmpty())
        state.SkipWithError("an exchange failed");
    reportLine(state, frameChars, r.size());
}
BENCHMARK(BM_ExchangeWordWrite);

} // namespace

BENCHMARK_MAIN();
