// What every benchmark program measures time and load with: CPU time from getrusage, wall time,
// the load average, a median, and the line time of one character. Plain POSIX, no Qt: the
// Modbus pair is built without it.
#ifndef CPMLINK_BENCH_CPU_TIME_H
#define CPMLINK_BENCH_CPU_TIME_H

#include <sys/resource.h>
#include <sys/time.h>

#include <algorithm>
#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <string>
#include <vector>

namespace bench {

// Line time of one character at 7E2: start bit, 7 data bits, parity and 2 stop bits.
constexpr double kBitsPerChar = 11.0;

// User and system CPU apart, for telling the client's own share from the kernel's.
struct CpuSplit {
    double user = 0;
    double system = 0;
};
inline CpuSplit cpuSplit(int who) {
    rusage u{};
    getrusage(who, &u);
    auto s = [](const timeval &t) { return t.tv_sec + t.tv_usec / 1e6; };
    return {s(u.ru_utime), s(u.ru_stime)};
}

// User + system CPU seconds of RUSAGE_SELF or RUSAGE_CHILDREN.
inline double cpuSeconds(int who) {
    const CpuSplit c = cpuSplit(who);
    return c.user + c.system;
}

inline double secondsSince(std::chrono::steady_clock::time_point t0) {
    return std::chrono::duration<double>(std::chrono::steady_clock::now() - t0).count();
}

inline std::string loadAverage() {
    double l[3] = {0, 0, 0};
    if (getloadavg(l, 3) != 3)
        return "?";
    char buf[64];
    std::snprintf(buf, sizeof buf, "%.2f %.2f %.2f", l[0], l[1], l[2]);
    return buf;
}

inline double median(std::vector<double> v) {
    if (v.empty())
        return 0;
    std::sort(v.begin(), v.end());
    const size_t n = v.size();
    return n % 2 ? v[n / 2] : 0.5 * (v[n / 2 - 1] + v[n / 2]);
}

// The figures of one side of the pair (modbus_peer, hostlink_peer): `done` timed transactions
// in `wall` seconds, the client's CPU from `cpu0` to `cpu1`, the server's over the whole run
// (the `warmUp` transactions before timing too).
struct PeerFigures {
    long transactions = 0;
    double seconds = 0;
    double perSecond = 0;
    double clientUs = 0; // CPU per transaction, microseconds
    double userUs = 0;
    double systemUs = 0;
    double serverUs = 0;
};
inline PeerFigures peerFigures(long done, int warmUp, double wall, const CpuSplit &cpu0,
                               const CpuSplit &cpu1, double serverCpu) {
    PeerFigures p;
    p.transactions = done;
    p.seconds = wall;
    p.perSecond = done / wall;
    p.userUs = 1e6 * (cpu1.user - cpu0.user) / done;
    p.systemUs = 1e6 * (cpu1.system - cpu0.system) / done;
    p.clientUs = p.userUs + p.systemUs;
    p.serverUs = 1e6 * serverCpu / (done + warmUp);
    return p;
}

// The figures under the caller's title line, the same for both sides.
inline void printPeerFigures(const PeerFigures &p) {
    std::printf("  transactions            %ld\n", p.transactions);
    std::printf("  wall time               %.3f s\n", p.seconds);
    std::printf("  transactions per second %.0f\n", p.perSecond);
    std::printf("  client CPU per txn      %.2f us (user %.2f, system %.2f)\n", p.clientUs,
                p.userUs, p.systemUs);
    std::printf("  server CPU per txn      %.2f us (whole run)\n", p.serverUs);
}

} // namespace bench

#endif
