// The full read cycle of a screen over a paced line, against the time its characters need.
//
// The driver (the build's libcpmlink.so.1, loaded with dlopen as a host loads it) reads a
// screen of variables from cpmlink-sim on a pseudo-terminal that the simulator paces at the
// line speed: it holds each response until the command's own characters would have passed and
// then sends the response a character at a time. The loop is the host's: ComCommunication,
// flush the input, write the frame, collect replyLength characters with a time-out, DataCom.
// One cycle is one rotation of the cyclic read list, as many exchanges as it has entries; its
// pure line time is the sum over the rotation of (frame + reply characters) × 11 / baud, and
// the turnaround the simulator is given is added once per exchange. Two simulators run side by
// side, one without turnaround and one with; the N cycles of each are run in R rounds that
// alternate between them, so that the machine's load falls on both. The measured cycle is the
// time of all N cycles over N; the rounds' own ratios show the spread.
//
//   paced_cycle [--cycles N] [--rounds R] [--baud B] [--json FILE] [--sim PATH] [--driver PATH]
#include "host_loop.h"

#include <QList>
#include <QString>

#include <memory>
#include <random>

namespace {

constexpr unsigned kSeed = 20240611; // fixed: every run reads the same screen
constexpr int kVariables = 200;
constexpr int kBlockSize = 29;

// A screen as a panel shows it: a block of DM words for recipes and counters, IR bits and
// words for inputs and outputs, HR words for retained settings, timer and counter present
// values. Words and bits only (completion flags would make a host lower blockSize), each
// variable 1 to 8 elements long, at addresses a screen set of one machine uses.
struct Screen {
    std::vector<std::unique_ptr<ReadVarDef>> owned;
    QList<ReadVarDef *> defs;
};

Screen makeScreen() {
    std::mt19937 rng(kSeed);
    auto pick = [&rng](int lo, int hi) { return std::uniform_int_distribution<int>(lo, hi)(rng); };
    Screen s;
    for (int i = 0; i < kVariables; ++i) {
        auto def = std::make_unique<ReadVarDef>();
        const int kind = pick(0, 99);
        if (kind < 40) {
            def->areaType = 10; // DM words
            def->addressText = QString::number(pick(0, 999));
        } else if (kind < 60) {
            def->areaType = 0; // IR bits, "word.bit"
            def->addressText =
                QString("%1.%2").arg(pick(0, 63)).arg(pick(0, 15), 2, 10, QChar('0'));
        } else if (kind < 70) {
            def->areaType = 6; // IR words
            def->addressText = QString::number(pick(0, 63));
        } else if (kind < 85) {
            def->areaType = 7; // HR words
            def->addressText = QString::number(pick(0, 99));
        } else {
            def->areaType = 11; // timer/counter present values
            def->addressText = QString::number(pick(0, 127));
        }
        def->length = pick(1, 8);
        def->auxText = QString("var%1").arg(i);
        s.defs.append(def.get());
        s.owned.push_back(std::move(def));
    }
    return s;
}

struct Config {
    const char *name;
    int turnaroundScans;
    int scanMs;
    std::string pty;
    bench::Simulator sim;
    bench::Port port;
};

// What one round of one configuration measured.
struct Round {
    double seconds = 0;      // all timed cycles
    double cpuSeconds = 0;   // this process, all timed cycles
    long long chars = 0;     // frame + reply characters of the timed exchanges
    int failed = 0;          // exchanges whose DataCom did not report success
    int incomplete = 0;      // replies not complete within the time-out
    std::vector<long long> riseExchanges; // exchanges between successive rises of cycleDone
    std::vector<double> riseSeconds;
};

class Host {
public:
    explicit Host(const host::DriverApi &api) : api_(api) {
        info_.blockSize = kBlockSize;
        info_.retryLimit = 3;
        api_.SetComInfo(&info_);
        api_.RegistCallBackFuncIntf(bench::ignoreNotice, 0);
    }

    int setScreen(QList<ReadVarDef *> &defs) { return api_.ReCreatReadVarList(&defs); }

    // One exchange on `port`; false on a line error (fatal). `ok`: DataCom reported success.
    bool exchange(bench::Port &port, int &chars, bool &ok, bool &complete, std::string &error) {
        const SendFrame *f = api_.ComCommunication();
        if (!f)
            f = api_.ComCommunication(); // a call that only reset the burst counters
        if (!f) {
            error = "the driver has nothing to send";
            return false;
        }
        const int replyLength = f->replyLength;
        chars = f->frameLength + (replyLength > 0 ? replyLength : 0);
        complete = port.exchange(f->frame, replyLength, reply_, error);
        if (!error.empty())
            return false;
        const ComResult *r = api_.DataCom(&reply_, reply_.size());
        ok = r->resultCode == 1;
        if (ok)
            info_.retryCount = 0; // failures in a row, as a host counts them
        return true;
    }

    ComInfo &info() { return info_; }

private:
    const host::DriverApi &api_;
    ComInfo info_{};
    QByteArray reply_;
};

bool runRound(Host &host, Config &c, QList<ReadVarDef *> &defs, int entries, int cycles,
              int warmUp, Round &out, std::string &error) {
    if (host.setScreen(defs) != entries) {
        error = "the read list changed size";
        return false;
    }
    // Warm-up: a whole rotation the first time (with the switch to MONITOR when the unit is
    // new to the driver), a few exchanges in later rounds.
    int chars = 0;
    bool ok = false, complete = false;
    for (int i = 0; i < warmUp; ++i) {
        if (!host.exchange(c.port, chars, ok, complete, error))
            return false;
    }
    // Start the timed cycles at the head of the list: rebuild it (the rotation starts over).
    if (host.setScreen(defs) != entries) {
        error = "the read list changed size";
        return false;
    }
    host.info().cycleDone = 0;
    const long long total = static_cast<long long>(entries) * cycles;
    long long sinceRise = 0;
    auto lastRise = std::chrono::steady_clock::now();
    bool risen = false;
    const double cpu0 = bench::cpuSeconds(RUSAGE_SELF);
    const auto t0 = std::chrono::steady_clock::now();
    for (long long n = 0; n < total; ++n) {
        if (!host.exchange(c.port, chars, ok, complete, error))
            return false;
        out.chars += chars;
        out.failed += ok ? 0 : 1;
        out.incomplete += complete ? 0 : 1;
        ++sinceRise;
        if (host.info().cycleDone == 1) {
            // Lowered at once, so the next rise marks the next cycle, as a host measures it.
            host.info().cycleDone = 0;
            const auto now = std::chrono::steady_clock::now();
            if (risen) {
                out.riseExchanges.push_back(sinceRise);
                out.riseSeconds.push_back(std::chrono::duration<double>(now - lastRise).count());
            }
            risen = true;
            lastRise = now;
            sinceRise = 0;
        }
    }
    out.seconds = bench::secondsSince(t0);
    out.cpuSeconds = bench::cpuSeconds(RUSAGE_SELF) - cpu0;
    return true;
}

double mean(const std::vector<double> &v) {
    double s = 0;
    for (double x : v)
        s += x;
    return v.empty() ? 0 : s / static_cast<double>(v.size());
}

} // namespace

int main(int argc, char **argv) {
    int cycles = 20; // per configuration, over all rounds
    int rounds = 4;
    int baud = 19200;
    std::string jsonPath, simPath = bench::defaultSimPath(), driverPath = bench::defaultDriverPath();
    for (int i = 1; i < argc; ++i) {
        std::string v;
        if (bench::optionValue(argc, argv, i, "--cycles", v))
            cycles = std::atoi(v.c_str());
        else if (bench::optionValue(argc, argv, i, "--rounds", v))
            rounds = std::atoi(v.c_str());
        else if (bench::optionValue(argc, argv, i, "--baud", v))
            baud = std::atoi(v.c_str());
        else if (bench::optionValue(argc, argv, i, "--json", v))
            jsonPath = v;
        else if (bench::optionValue(argc, argv, i, "--sim", v))
            simPath = v;
        else if (bench::optionValue(argc, argv, i, "--driver", v))
            driverPath = v;
        else {
            std::fprintf(stderr,
                         "usage: %s [--cycles N] [--rounds R] [--baud 9600|19200|115200] "
                         "[--json FILE] [--sim PATH] [--driver PATH]\n",
                         argv[0]);
            return 2;
        }
    }
    if (cycles < 1 || rounds < 1 || (baud != 9600 && baud != 19200 && baud != 115200)) {
        std::fprintf(stderr, "paced_cycle: cycles and rounds at least 1, baud 9600, 19200 or "
                             "115200\n");
        return 2;
    }

    host::DriverLibrary driver;
    std::string error = bench::loadDriver(driver, driverPath);
    if (!error.empty()) {
        std::fprintf(stderr, "paced_cycle: %s\n", error.c_str());
        return 1;
    }
    const host::DriverApi &api = driver.api();
    Config configs[] = {{"no turnaround", 0, 10, {}, {}, {}},
                        {"turnaround 3 scans x 10 ms", 3, 10, {}, {}, {}}};
    for (Config &c : configs) {
        const std::vector<std::string> args = {"--pty",
                                               "--pace",
                                               "--baud",
                                               std::to_string(baud),
                                               "--no-live",
                                               "--turnaround-scans",
                                               std::to_string(c.turnaroundScans),
                                               "--scan-ms",
                                               std::to_string(c.scanMs)};
        c.pty = c.sim.start(simPath, args, error);
        if (c.pty.empty() || !(error = c.port.open(c.pty, baud)).empty()) {
            std::fprintf(stderr, "paced_cycle: %s\n", error.c_str());
            return 1;
        }
    }

    Screen screen = makeScreen();
    Host host(api);
    const int entries = host.setScreen(screen.defs);
    if (entries < 1) {
        std::fprintf(stderr, "paced_cycle: the screen gave no read list\n");
        return 1;
    }
    const std::string loadBefore = bench::loadAverage();

    constexpr int kConfigs = sizeof configs / sizeof configs[0];
    const int perRound = (cycles + rounds - 1) / rounds;
    cycles = perRound * rounds;
    std::vector<Round> results[kConfigs];
    for (int r = 0; r < rounds; ++r) {
        for (int k = 0; k < kConfigs; ++k) {
            // Alternate which configuration goes first, so neither always follows the other.
            const int which = r % 2 == 0 ? k : kConfigs - 1 - k;
            Round round;
            const int warmUp = r == 0 ? entries + 1 : 3;
            if (!runRound(host, configs[which], screen.defs, entries, perRound, warmUp, round,
                          error)) {
                std::fprintf(stderr, "paced_cycle: %s: %s\n", configs[which].name,
                             error.c_str());
                return 1;
            }
            results[which].push_back(round);
        }
    }
    const std::string loadAfter = bench::loadAverage();
    bool clean = true;
    for (Config &c : configs)
        clean = c.sim.stop() && clean;

    std::printf("paced read cycle: %d variables, %d read-list entries, blockSize %d, %d bit/s, "
                "%.0f bits per character\n",
                kVariables, entries, kBlockSize, baud, bench::kBitsPerChar);
    std::printf("%d cycles per configuration in %d interleaved rounds of %d; load average %s "
                "at the start, %s at the end\n\n",
                cycles, rounds, perRound, loadBefore.c_str(), loadAfter.c_str());
    std::printf("%-28s %9s %10s %11s %10s %11s %11s %8s %9s\n", "configuration", "exch/cycle",
                "chars", "line", "turnaround", "line+turn", "measured", "ratio", "CPU/cycle");

    FILE *json = jsonPath.empty() ? nullptr : std::fopen(jsonPath.c_str(), "w");
    if (json)
        std::fprintf(json,
                     "{\n  \"variables\": %d,\n  \"entries\": %d,\n  \"block_size\": %d,\n"
                     "  \"baud\": %d,\n  \"bits_per_char\": %.0f,\n  \"cycles\": %d,\n"
                     "  \"rounds\": %d,\n  \"load_avg_start\": \"%s\",\n"
                     "  \"load_avg_end\": \"%s\",\n  \"configs\": [",
                     kVariables, entries, kBlockSize, baud, bench::kBitsPerChar, cycles, rounds,
                     loadBefore.c_str(), loadAfter.c_str());
    int status = clean ? 0 : 1;
    for (int k = 0; k < kConfigs; ++k) {
        const Config &c = configs[k];
        const std::vector<Round> &rs = results[k];
        std::vector<double> roundMs, roundRatios, riseExch, riseMs;
        int failed = 0, incomplete = 0;
        long long chars = 0;
        double seconds = 0, cpu = 0;
        const double turnMs = static_cast<double>(entries) * c.turnaroundScans * c.scanMs;
        for (const Round &r : rs) {
            chars += r.chars;
            seconds += r.seconds;
            cpu += r.cpuSeconds;
            const double roundLineMs =
                1e3 * static_cast<double>(r.chars) * bench::kBitsPerChar / baud / perRound;
            roundMs.push_back(1e3 * r.seconds / perRound);
            roundRatios.push_back(roundMs.back() / (roundLineMs + turnMs));
            failed += r.failed;
            incomplete += r.incomplete;
            for (long long e : r.riseExchanges)
                riseExch.push_back(static_cast<double>(e));
            for (double s : r.riseSeconds)
                riseMs.push_back(1e3 * s);
        }
        // The rotation is fixed, so every cycle has the same characters.
        const long long charsPerCycle = chars / cycles;
        const double lineMs =
            1e3 * static_cast<double>(chars) * bench::kBitsPerChar / baud / cycles;
        const double measured = 1e3 * seconds / cycles;
        const double ratio = measured / (lineMs + turnMs);
        const double cpuMs = 1e3 * cpu / cycles;
        std::printf("%-28s %9d %10lld %8.1f ms %7.1f ms %8.1f ms %8.1f ms %7.4f %6.2f ms\n",
                    c.name, entries, charsPerCycle, lineMs, turnMs, lineMs + turnMs, measured,
                    ratio, cpuMs);
        std::printf("  rounds:");
        for (size_t i = 0; i < rs.size(); ++i)
            std::printf(" %.1f ms (%.4f)", roundMs[i], roundRatios[i]);
        std::printf("\n");
        if (failed || incomplete) {
            std::printf("  %d exchanges failed, %d replies incomplete: the figure is void\n",
                        failed, incomplete);
            status = 1;
        }
        if (json) {
            std::fprintf(json,
                         "%s\n    {\n      \"name\": \"%s\",\n      \"turnaround_scans\": %d,\n"
                         "      \"scan_ms\": %d,\n      \"exchanges_per_cycle\": %d,\n"
                         "      \"chars_per_cycle\": %lld,\n      \"line_ms\": %.3f,\n"
                         "      \"turnaround_ms\": %.3f,\n      \"expected_ms\": %.3f,\n"
                         "      \"measured_ms\": %.3f,\n      \"ratio\": %.5f,\n"
                         "      \"client_cpu_ms_per_cycle\": %.4f,\n"
                         "      \"failed_exchanges\": %d,\n      \"incomplete_replies\": %d,\n"
                         "      \"cycle_done_exchanges_mean\": %.3f,\n"
                         "      \"cycle_done_ms_mean\": %.3f,\n      \"rounds_measured_ms\": [",
                         k ? "," : "", c.name, c.turnaroundScans, c.scanMs, entries,
                         charsPerCycle, lineMs, turnMs, lineMs + turnMs, measured, ratio,
                         cpuMs, failed, incomplete, mean(riseExch), mean(riseMs));
            for (size_t i = 0; i < roundMs.size(); ++i)
                std::fprintf(json, "%s%.3f", i ? ", " : "", roundMs[i]);
            std::fprintf(json, "],\n      \"rounds_ratio\": [");
            for (size_t i = 0; i < roundRatios.size(); ++i)
                std::fprintf(json, "%s%.5f", i ? ", " : "", roundRatios[i]);
            std::fprintf(json, "]\n    }");
        }
        if (!riseExch.empty())
            std::printf("  cycleDone rose every %.2f exchanges (%.1f ms) on average\n",
                        mean(riseExch), mean(riseMs));
    }
    if (json) {
        std::fprintf(json, "\n  ]\n}\n");
        std::fclose(json);
    }
    return status;
}
