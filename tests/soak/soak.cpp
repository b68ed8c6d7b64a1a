// Soak run: the driver, loaded like a panel runtime loads it, against the simulator with faults
// on the line, two units and four writer threads, through cpmlink-host's transport and
// reconnect logic: a stable path to the simulator's pseudo-terminal (--line pty, the default)
// or its TCP port (--line tcp).
//
// While the faults last, every writer puts a running sequence number into its own DM words with
// SetRegisterData and reads them back with GetRegisterData. Three times in that span the line
// goes away for a while: the simulator is stopped and started again on the same path or port,
// as a unit that loses its power or a device server that restarts, and the host reopens the
// line with back-off. Then the faults stop, the writers stop, and the line runs quiet for a few
// read cycles. At the end every word in the simulator must hold the last value written to it,
// unless the driver reported that it gave up on that unit after the write (such words are
// counted, not failed). A restarted simulator starts with empty memory; the writers keep
// writing after the last restart, so a word last written before it is counted apart. Resident
// memory after the warm-up must not grow.
//
//   cpmlink-soak --sim PATH --driver PATH [--seconds S] [--seed N] [--line pty|tcp] [--outages N]
#include "driver_loader.h"
#include "line_keeper.h"
#include "serial_line.h"
#include "tcp_line.h"

#include <cpmlink/driver.h>

#include <QByteArray>
#include <QCoreApplication>
#include <QList>
#include <QString>
#include <QTemporaryDir>
#include <QThread>

#include <algorithm>
#include <atomic>
#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <map>
#include <mutex>
#include <string>
#include <thread>
#include <vector>

#include <signal.h>
#include <sys/wait.h>
#include <unistd.h>

namespace {

using Clock = std::chrono::steady_clock;
using namespace std::chrono_literals;

constexpr int kUnits = 2;
constexpr int kWriters = 4;
constexpr int kWordsPerWriter = 10;
constexpr int kFirstWord = 1000;
constexpr int kReplyTimeoutMs = 150; // the simulator's delays stay below this

struct Simulator {
    pid_t pid = -1;
    FILE *out = nullptr; // the simulator's stdout: the pty or TCP line, then the dump at exit
    std::string first;   // that first line, without "PTY " or "TCP "

    bool start(const std::string &path, const std::vector<std::string> &args) {
        int fds[2];
        if (pipe(fds) != 0)
            return false;
        pid = fork();
        if (pid == 0) {
            dup2(fds[1], 1);
            close(fds[0]);
            close(fds[1]);
            std::vector<char *> argv{const_cast<char *>(path.c_str())};
            for (const std::string &a : args)
                argv.push_back(const_cast<char *>(a.c_str()));
            argv.push_back(nullptr);
            execv(path.c_str(), argv.data());
            _exit(127);
        }
        close(fds[1]);
        out = fdopen(fds[0], "r");
        char line[256];
        if (!out || !std::fgets(line, sizeof line, out) ||
            (std::strncmp(line, "PTY ", 4) != 0 && std::strncmp(line, "TCP ", 4) != 0))
            return false;
        first = line + 4;
        while (!first.empty() && (first.back() == '\n' || first.back() == '\r'))
            first.pop_back();
        return true;
    }

    // Stops the simulator and returns its dump: "unit:DMn=hhhh" lines.
    std::map<std::pair<int, int>, unsigned> stop() {
        std::map<std::pair<int, int>, unsigned> words;
        kill(pid, SIGTERM);
        char line[256];
        while (std::fgets(line, sizeof line, out)) {
            int unit, word;
            unsigned value;
            if (std::sscanf(line, "%d:DM%d=%x", &unit, &word, &value) == 3)
                words[{unit, word}] = value;
        }
        int status = 0;
        waitpid(pid, &status, 0);
        std::fclose(out);
        out = nullptr;
        pid = -1;
        return words;
    }
};

// When the line goes away during the run, and for how long: three outages (or --outages) of 5
// to 20 s, spread over the span between the warm-up and the end of the faults, each followed by
// at least as long a time on the line. A run too short to hold them is made longer.
struct OutagePlan {
    int count = 0;
    int seconds = 0;
    std::vector<int> starts; // seconds from the start of the run
};

constexpr int kShortestOutage = 5;
constexpr int kLongestOutage = 20;
constexpr int kQuietSeconds = 10;

int warmUpFor(int faultSeconds) {
    return std::min(10, faultSeconds / 3);
}

// When the host has the line again after an outage of `outage` s: its reopen tries come 1, 3,
// 7, 15, 31, 61 ... s after the drop; a second more lets the simulator start and make its link.
int lineBackAfter(int outage) {
    int at = 0;
    for (int step = 1; at < outage + 1; step = std::min(step * 2, 30))
        at += step;
    return at;
}

OutagePlan planOutages(int count, int faultSeconds) {
    OutagePlan plan;
    plan.count = count;
    if (count == 0)
        return plan;
    const int warmUp = warmUpFor(faultSeconds);
    const int slot = (faultSeconds - warmUp - 2) / count;
    // As long as the slot allows, with the line back for a while before the next outage.
    plan.seconds = std::clamp(slot / 2, kShortestOutage, kLongestOutage);
    while (plan.seconds > kShortestOutage && lineBackAfter(plan.seconds) + kShortestOutage > slot)
        --plan.seconds;
    for (int k = 0; k < count; ++k)
        plan.starts.push_back(warmUp + 1 + k * slot);
    return plan;
}

// The shortest run that holds `count` outages of the shortest length, each with the line back
// for a while after it.
int shortestRun(int count) {
    int seconds = 20;
    while (count > 0 && (seconds - kQuietSeconds - warmUpFor(seconds - kQuietSeconds) - 2) / count <
                            lineBackAfter(kShortestOutage) + kShortestOutage)
        ++seconds;
    return seconds;
}

long residentKiB() {
    FILE *f = std::fopen("/proc/self/statm", "r");
    long pages = 0, resident = 0;
    if (f) {
        if (std::fscanf(f, "%ld %ld", &pages, &resident) != 2)
            resident = 0;
        std::fclose(f);
    }
    return resident * (sysconf(_SC_PAGESIZE) / 1024);
}

// What the host knows about one DM word: the last value it wrote, and whether the driver has
// given up on the word's unit since.
struct WordState {
    bool written = false;
    unsigned value = 0;
    uint64_t giveUpsAtWrite = 0;
    int restartsAtWrite = 0;
};

struct Shared {
    std::mutex mutex;
    std::map<std::pair<int, int>, WordState> words; // (unit, word)
    uint64_t giveUps[kUnits] = {};
    int restarts = 0; // of the simulator, counted when it has started again
};

struct Counters {
    uint64_t exchanges = 0, retries = 0, giveUps = 0, modeChanges = 0, writesDone = 0;
    uint64_t bytesOut = 0, bytesIn = 0, resent = 0;
};

const char *arg(int argc, char **argv, const char *name, const char *fallback) {
    for (int i = 1; i + 1 < argc; ++i) {
        if (std::strcmp(argv[i], name) == 0)
            return argv[i + 1];
    }
    return fallback;
}

} // namespace

int main(int argc, char **argv) {
    QCoreApplication app(argc, argv); // the line's Qt objects want one
    const std::string simPath = arg(argc, argv, "--sim", "build/bin/cpmlink-sim");
    const char *driverPath = arg(argc, argv, "--driver", "build/lib/libcpmlink.so.1");
    const std::string seed = arg(argc, argv, "--seed", "20261230");
    const bool overTcp = std::strcmp(arg(argc, argv, "--line", "pty"), "tcp") == 0;
    const int outageCount = std::max(0, std::atoi(arg(argc, argv, "--outages", "3")));
    const int asked = std::atoi(arg(argc, argv, "--seconds", "60"));
    const int seconds = std::max(asked, shortestRun(outageCount));
    const int faultSeconds = seconds - kQuietSeconds; // then ten quiet seconds
    const int warmUpSeconds = warmUpFor(faultSeconds);
    const OutagePlan outages = planOutages(outageCount, faultSeconds);
    if (seconds != asked)
        std::printf("soak: %d s asked, %d s run: the shortest run that holds %d outages\n", asked,
                    seconds, outageCount);
    if (outages.count > 0) {
        std::printf("soak: the line goes away %d times for %d s (5 to 20 s, scaled to the run), at",
                    outages.count, outages.seconds);
        for (int t : outages.starts)
            std::printf(" %d s", t);
        std::printf(", the simulator stopped and started again on its %s\n",
                    overTcp ? "TCP port" : "stable path");
    }

    host::DriverLibrary library;
    const QString loadError = library.load(QString::fromLocal8Bit(driverPath));
    if (!loadError.isEmpty()) {
        std::fprintf(stderr, "soak: %s\n", qPrintable(loadError));
        return 2;
    }
    const host::DriverApi &drv = library.api();
    QTemporaryDir linkDir;
    const std::string link = linkDir.filePath(QStringLiteral("line")).toStdString();
    const std::string dump =
        "DM:" + std::to_string(kFirstWord) + ":" + std::to_string(kWriters * kWordsPerWriter);
    const auto start = Clock::now();
    // The faults end at the same moment of the run, however often the simulator restarts.
    auto simArguments = [&](const std::string &where) {
        const double elapsed = std::chrono::duration<double>(Clock::now() - start).count();
        std::vector<std::string> a = {"--units", "0,1",     "--no-live", "--seed",     seed,
                                      "--drop",  "10",      "--bad-fcs", "5",          "--truncate",
                                      "2",       "--delay", "10",        "--delay-ms", "60"};
        const std::string faultsFor = std::to_string(std::max(0.0, faultSeconds - elapsed));
        // A simulator left behind by a killed soak ends by itself.
        const std::string lifetime = std::to_string(seconds + 60);
        a.insert(a.end(), {"--faults-for-seconds", faultsFor, "--dump-at-exit", dump, "--seconds",
                           lifetime});
        if (overTcp) {
            a.insert(a.end(), {"--tcp-listen", where});
        } else {
            a.insert(a.end(), {"--pty", "--link", where});
        }
        return a;
    };
    Simulator sim;
    if (!sim.start(simPath, simArguments(overTcp ? "127.0.0.1:0" : link))) {
        std::fprintf(stderr, "soak: could not start %s\n", simPath.c_str());
        return 2;
    }
    // A restart takes the same place: the path of the link, or the port the first start got.
    const std::string where = overTcp ? sim.first : link;
    std::unique_ptr<host::Transport> transport;
    if (overTcp) {
        QString why;
        const auto target = host::parseTcpTarget(QString::fromStdString(where), &why);
        if (!target) {
            std::fprintf(stderr, "soak: %s\n", qPrintable(why));
            return 2;
        }
        transport = std::make_unique<host::TcpLine>(*target, 2000);
    } else {
        host::PortSettings port;
        port.name = QString::fromStdString(link);
        port.framingOptional = true;
        transport = std::make_unique<host::SerialLine>(port);
    }
    host::LineKeeper keeper(std::move(transport));

    static ComInfo info{};
    info.blockSize = 29;
    info.retryLimit = 3;
    info.multiStation = 1;
    info.writeMode = 2;
    drv.SetComInfo(&info);

    std::vector<ReadVarDef> defs(kUnits);
    QList<ReadVarDef *> screen;
    for (int u = 0; u < kUnits; ++u) {
        defs[u].areaType = 10;
        defs[u].station = static_cast<uint8_t>(u);
        defs[u].addressText = QString::number(kFirstWord);
        defs[u].length = kWriters * kWordsPerWriter;
        screen.append(&defs[u]);
    }
    drv.ReCreatReadVarList(&screen);

    Shared shared;
    Counters counters;
    std::atomic<bool> writing{true}, running{true};
    std::atomic<bool> lineOpened{false};
    std::atomic<int64_t> linesDownMs{0}, longestDownMs{0}, outagesSeen{0};
    auto msSinceStart = [&] {
        return std::chrono::duration_cast<std::chrono::milliseconds>(Clock::now() - start).count();
    };

    // The communication loop, as a panel runtime runs it. A QThread: the line's Qt objects
    // want an event dispatcher in the thread that uses them.
    std::unique_ptr<QThread> line(QThread::create([&] {
        const QString openError = keeper.open();
        if (!openError.isEmpty()) {
            std::fprintf(stderr, "soak: %s\n", qPrintable(openError));
            return;
        }
        lineOpened = true;
        // The frame on the line when it failed goes out again once it is back.
        bool holding = false;
        QByteArray frame;
        int replyLength = 0;
        while (running) {
            if (!keeper.up()) {
                if (!keeper.reopenIfDue(msSinceStart())) {
                    std::this_thread::sleep_for(std::chrono::milliseconds(
                        std::clamp<int64_t>(keeper.msUntilReopen(msSinceStart()), 1, 100)));
                    continue;
                }
                const int64_t down = msSinceStart() - keeper.downSinceMs();
                longestDownMs = std::max<int64_t>(longestDownMs, down);
                linesDownMs = keeper.downMs(msSinceStart());
            }
            if (!holding) {
                SendFrame *f = drv.ComCommunication();
                if (!f) {
                    std::this_thread::sleep_for(2ms);
                    continue;
                }
                frame = f->frame;
                replyLength = f->replyLength;
            } else {
                ++counters.resent;
            }
            holding = false;
            counters.bytesOut += frame.size();
            counters.modeChanges += frame.mid(3, 2) == "SC";
            const host::LineReply got =
                keeper.exchange(frame, replyLength, kReplyTimeoutMs, msSinceStart());
            if (!got.error.isEmpty()) {
                holding = true;
                outagesSeen = keeper.outages();
                continue;
            }
            QByteArray reply = got.bytes;
            counters.bytesIn += reply.size();
            const ComResult *r = drv.DataCom(&reply, reply.size());
            ++counters.exchanges;
            const int code = r->resultCode;
            if (code == 0) {
                ++counters.retries;
            } else if (code != 1 && code != 100 && info.retryCount == 0) {
                // Given up: the unit's queued writes are gone. Failure codes other than 201 are
                // only returned on a give-up; a refused mode change is one when the count was
                // reset.
                ++counters.giveUps;
                std::lock_guard<std::mutex> lock(shared.mutex);
                if (r->station >= 0 && r->station < kUnits)
                    ++shared.giveUps[r->station];
            } else if (code == 201) {
                ++counters.retries;
            } else if (r->requestSource == 1) {
                ++counters.writesDone;
            }
        }
        if (!keeper.up())
            linesDownMs = keeper.downMs(msSinceStart());
    }));
    line->start();

    std::vector<std::thread> writers;
    std::atomic<uint64_t> hostWrites{0}, readBacks{0};
    for (int k = 0; k < kWriters; ++k) {
        writers.emplace_back([&, k] {
            const int unit = k % kUnits;
            const int base = kFirstWord + k * kWordsPerWriter;
            QString aux = QString("writer %1").arg(k);
            unsigned seq = 0;
            while (writing) {
                ++seq;
                const int word = base + static_cast<int>(seq % kWordsPerWriter);
                const unsigned value = ((k & 3u) << 14) | (seq & 0x3FFF);
                QString addr = QString::number(word);
                QByteArray bytes(2, '\0');
                bytes[0] = static_cast<char>(value & 0xFF);
                bytes[1] = static_cast<char>(value >> 8);
                {
                    // Recorded before the write is queued: a give-up from here on covers it.
                    std::lock_guard<std::mutex> lock(shared.mutex);
                    WordState &w = shared.words[{unit, word}];
                    w.written = true;
                    w.value = value;
                    w.giveUpsAtWrite = shared.giveUps[unit];
                    w.restartsAtWrite = shared.restarts;
                }
                drv.SetRegisterData(&aux, 10, &addr, unit, &bytes, 1, static_cast<int>(seq), k);
                ++hostWrites;
                QByteArray back;
                drv.GetRegisterData(nullptr, 10, &addr, unit, &back, kWordsPerWriter);
                ++readBacks;
                std::this_thread::sleep_for(std::chrono::milliseconds(1 + seq % 4));
            }
        });
    }

    auto sleepUntil = [&](double secondsIntoRun) {
        std::this_thread::sleep_until(start + std::chrono::duration_cast<Clock::duration>(
                                                  std::chrono::duration<double>(secondsIntoRun)));
    };
    sleepUntil(warmUpSeconds);
    const long rssWarm = residentKiB();
    bool restartFailed = false;
    for (int t : outages.starts) {
        sleepUntil(t);
        sim.stop();
        sleepUntil(t + outages.seconds);
        if (!sim.start(simPath, simArguments(where))) {
            std::fprintf(stderr, "soak: could not start %s again\n", simPath.c_str());
            restartFailed = true;
            break;
        }
        std::lock_guard<std::mutex> lock(shared.mutex);
        ++shared.restarts;
    }
    sleepUntil(faultSeconds);
    const long rssEnd = residentKiB();
    writing = false;
    for (std::thread &t : writers)
        t.join();
    // Quiet line: the queued writes go out, then a few full read cycles.
    sleepUntil(seconds);
    running = false;
    line->wait();
    const auto words = sim.stop();
    const double elapsed = std::chrono::duration<double>(Clock::now() - start).count();

    uint64_t checked = 0, held = 0, reported = 0, lost = 0, beforeRestart = 0;
    {
        std::lock_guard<std::mutex> lock(shared.mutex);
        for (const auto &[key, state] : shared.words) {
            if (!state.written)
                continue;
            ++checked;
            const auto found = words.find(key);
            if (found != words.end() && found->second == state.value) {
                ++held;
            } else if (shared.giveUps[key.first] > state.giveUpsAtWrite) {
                ++reported;
            } else if (state.restartsAtWrite < shared.restarts) {
                ++beforeRestart; // went with the simulator's memory
            } else {
                ++lost;
                std::fprintf(stderr, "soak: unit %d DM%d holds %04X, last written %04X\n",
                             key.first, key.second, found == words.end() ? 0u : found->second,
                             state.value);
            }
        }
    }
    const bool rssGrew = rssEnd > rssWarm + rssWarm / 20 + 1024;
    std::printf("soak: %.0f s, %llu exchanges (%.0f/s), %llu retries, %llu give-ups, "
                "%llu mode changes, %llu writes confirmed\n",
                elapsed, static_cast<unsigned long long>(counters.exchanges),
                counters.exchanges / elapsed, static_cast<unsigned long long>(counters.retries),
                static_cast<unsigned long long>(counters.giveUps),
                static_cast<unsigned long long>(counters.modeChanges),
                static_cast<unsigned long long>(counters.writesDone));
    std::printf("soak: %llu host writes, %llu read-backs, bytes out %llu, in %llu\n",
                static_cast<unsigned long long>(hostWrites.load()),
                static_cast<unsigned long long>(readBacks.load()),
                static_cast<unsigned long long>(counters.bytesOut),
                static_cast<unsigned long long>(counters.bytesIn));
    std::printf("soak: line outages %lld of %d planned, down %.1f s in all, %.1f s at the "
                "longest; %llu frames sent again after an outage\n",
                static_cast<long long>(outagesSeen.load()), outages.count,
                linesDownMs.load() / 1000.0, longestDownMs.load() / 1000.0,
                static_cast<unsigned long long>(counters.resent));
    std::printf("soak: values checked %llu, held %llu, reported given up %llu, last written "
                "before a restart %llu, lost %llu\n",
                static_cast<unsigned long long>(checked), static_cast<unsigned long long>(held),
                static_cast<unsigned long long>(reported),
                static_cast<unsigned long long>(beforeRestart),
                static_cast<unsigned long long>(lost));
    std::printf("soak: resident memory %ld KiB after warm-up, %ld KiB at the end of the faults%s\n",
                rssWarm, rssEnd, rssGrew ? " (grew)" : "");
    const bool ok = lost == 0 && !rssGrew && checked > 0 && words.size() > 0 && lineOpened &&
                    !restartFailed && outagesSeen == outages.count;
    std::printf("soak: %s\n", ok ? "1 passed, 0 failed" : "0 passed, 1 failed");
    return ok ? 0 : 1;
}
