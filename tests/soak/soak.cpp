// Soak run: the driver, loaded like a panel runtime loads it, against the simulator on a
// pseudo-terminal with faults on the line, two units and four writer threads.
//
// While the faults last, every writer puts a running sequence number into its own DM words with
// SetRegisterData and reads them back with GetRegisterData. Then the faults stop, the writers
// stop, and the line runs quiet for a few read cycles. At the end every word in the simulator
// must hold the last value written to it, unless the driver reported that it gave up on that
// unit after the write (such words are counted, not failed). Resident memory after the warm-up
// must not grow.
//
//   cpmlink-soak --sim PATH --driver PATH [--seconds S] [--seed N]
#include "driver_loader.h"

#include <cpmlink/driver.h>

#include <QByteArray>
#include <QList>
#include <QString>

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

#include <fcntl.h>
#include <poll.h>
#include <signal.h>
#include <sys/wait.h>
#include <termios.h>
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
    FILE *out = nullptr; // the simulator's stdout: the pty line, then the dump at exit
    std::string pty;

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
        if (!out || !std::fgets(line, sizeof line, out) || std::strncmp(line, "PTY ", 4) != 0)
            return false;
        pty = line + 4;
        while (!pty.empty() && (pty.back() == '\n' || pty.back() == '\r'))
            pty.pop_back();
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
        return words;
    }
};

int openLine(const std::string &path) {
    const int fd = open(path.c_str(), O_RDWR | O_NOCTTY);
    if (fd < 0)
        return -1;
    termios t{};
    tcgetattr(fd, &t);
    cfmakeraw(&t);
    tcsetattr(fd, TCSANOW, &t);
    return fd;
}

QByteArray collect(int fd, int want) {
    QByteArray reply;
    const auto deadline = Clock::now() + std::chrono::milliseconds(kReplyTimeoutMs);
    while (reply.size() < want) {
        const auto left =
            std::chrono::duration_cast<std::chrono::milliseconds>(deadline - Clock::now()).count();
        pollfd p{fd, POLLIN, 0};
        if (left <= 0 || poll(&p, 1, static_cast<int>(left)) <= 0)
            break;
        char buf[512];
        const ssize_t n = read(fd, buf, sizeof buf);
        if (n <= 0)
            break;
        reply.append(buf, static_cast<int>(n));
    }
    return reply;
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
};

struct Shared {
    std::mutex mutex;
    std::map<std::pair<int, int>, WordState> words; // (unit, word)
    uint64_t giveUps[kUnits] = {};
};

struct Counters {
    uint64_t exchanges = 0, retries = 0, giveUps = 0, modeChanges = 0, writesDone = 0;
    uint64_t bytesOut = 0, bytesIn = 0;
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
    const std::string simPath = arg(argc, argv, "--sim", "build/bin/cpmlink-sim");
    const char *driverPath = arg(argc, argv, "--driver", "build/lib/libcpmlink.so.1");
    const int seconds = std::max(20, std::atoi(arg(argc, argv, "--seconds", "60")));
    const std::string seed = arg(argc, argv, "--seed", "20261230");
    const int faultSeconds = seconds - 10; // then ten quiet seconds
    const int warmUpSeconds = std::min(10, faultSeconds / 3);

    host::DriverLibrary library;
    const QString loadError = library.load(QString::fromLocal8Bit(driverPath));
    if (!loadError.isEmpty()) {
        std::fprintf(stderr, "soak: %s\n", qPrintable(loadError));
        return 2;
    }
    const host::DriverApi &drv = library.api();
    Simulator sim;
    const std::string dump =
        "DM:" + std::to_string(kFirstWord) + ":" + std::to_string(kWriters * kWordsPerWriter);
    if (!sim.start(simPath, {"--pty", "--units", "0,1", "--no-live", "--seed", seed, "--drop",
                             "10", "--bad-fcs", "5", "--truncate", "2", "--delay", "10",
                             "--delay-ms", "60", "--faults-for-seconds",
                             std::to_string(faultSeconds), "--dump-at-exit", dump})) {
        std::fprintf(stderr, "soak: could not start %s\n", simPath.c_str());
        return 2;
    }
    const int fd = openLine(sim.pty);
    if (fd < 0) {
        std::perror(sim.pty.c_str());
        return 2;
    }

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
    const auto start = Clock::now();

    // The communication loop, as a panel runtime runs it.
    std::thread line([&] {
        while (running) {
            SendFrame *f = drv.ComCommunication();
            if (!f) {
                std::this_thread::sleep_for(2ms);
                continue;
            }
            tcflush(fd, TCIFLUSH);
            if (write(fd, f->frame.constData(), f->frame.size()) != f->frame.size())
                break;
            counters.bytesOut += f->frame.size();
            counters.modeChanges += f->frame.mid(3, 2) == "SC";
            QByteArray reply = collect(fd, f->replyLength);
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
    });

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

    std::this_thread::sleep_for(std::chrono::seconds(warmUpSeconds));
    const long rssWarm = residentKiB();
    std::this_thread::sleep_for(std::chrono::seconds(faultSeconds - warmUpSeconds));
    const long rssEnd = residentKiB();
    writing = false;
    for (std::thread &t : writers)
        t.join();
    // Quiet line: the queued writes go out, then a few full read cycles.
    std::this_thread::sleep_for(std::chrono::seconds(seconds - faultSeconds));
    running = false;
    line.join();
    close(fd);
    const auto words = sim.stop();
    const double elapsed = std::chrono::duration<double>(Clock::now() - start).count();

    uint64_t checked = 0, held = 0, reported = 0, lost = 0;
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
    std::printf("soak: values checked %llu, held %llu, reported given up %llu, lost %llu\n",
                static_cast<unsigned long long>(checked), static_cast<unsigned long long>(held),
                static_cast<unsigned long long>(reported), static_cast<unsigned long long>(lost));
    std::printf("soak: resident memory %ld KiB after warm-up, %ld KiB at the end of the faults%s\n",
                rssWarm, rssEnd, rssGrew ? " (grew)" : "");
    const bool ok = lost == 0 && !rssGrew && checked > 0 && words.size() > 0;
    std::printf("soak: %s\n", ok ? "1 passed, 0 failed" : "0 passed, 1 failed");
    return ok ? 0 : 1;
}
