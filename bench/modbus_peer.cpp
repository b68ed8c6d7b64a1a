// A Modbus RTU client and server over a pseudo-terminal pair, as a yardstick for the Host Link
// loop: the same kind of work (a 30-register read per transaction, 115200 8N1, no pacing since a
// pseudo-terminal has no line rate) done by a widely used serial library.
//
//   modbus_peer [TRANSACTIONS] [--json FILE]
//
// bench/hostlink_peer does the same with the driver's host loop against cpmlink-sim; run.sh
// runs the two in alternation.
//
// The server is a forked child on the master side of the pair; the client, this process, opens
// the slave side by its path. The client's CPU time (user + system, getrusage) per transaction
// is the figure to compare with the host loop's; the server's is reported beside it.
#include "cpu_time.h"

#include <modbus/modbus.h>

#include <fcntl.h>
#include <sys/wait.h>
#include <termios.h>
#include <unistd.h>

#include <cerrno>
#include <chrono>
#include <csignal>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <string>

namespace {

constexpr int kBaud = 115200;
constexpr int kSlaveId = 1;
constexpr int kRegisters = 30;
constexpr int kWarmUp = 100;
constexpr unsigned kGuardSeconds = 120; // either side ends itself if the other never does

uint16_t registerValue(int i) {
    return static_cast<uint16_t>(0x1234 + 0x0101 * i);
}

// The server: answers on the master side until the slave side has been closed by everyone.
int serve(int master, const char *slavePath) {
    alarm(kGuardSeconds);
    modbus_t *ctx = modbus_new_rtu(slavePath, kBaud, 'N', 8, 1);
    if (!ctx)
        return 2;
    modbus_set_slave(ctx, kSlaveId);
    modbus_set_socket(ctx, master); // no connect: the master side has no device path of its own
    modbus_mapping_t *map = modbus_mapping_new(0, 0, 100, 0);
    if (!map)
        return 2;
    for (int i = 0; i < 100; ++i)
        map->tab_registers[i] = registerValue(i);
    uint8_t query[MODBUS_RTU_MAX_ADU_LENGTH];
    int errors = 0;
    for (;;) {
        const int rc = modbus_receive(ctx, query);
        if (rc > 0) {
            modbus_reply(ctx, query, rc, map);
            errors = 0;
        } else if (rc == -1) {
            // EIO or a zero read: the client has gone. Anything else is a bad frame; a run of
            // them means the line is gone too.
            if (errno == EIO || errno == ECONNRESET || errno == EBADF || ++errors > 1000)
                break;
        }
    }
    modbus_mapping_free(map);
    modbus_free(ctx); // no modbus_close: it would restore settings the master never had
    close(master);
    return 0;
}

bool readOnce(modbus_t *ctx) {
    uint16_t regs[kRegisters];
    if (modbus_read_registers(ctx, 0, kRegisters, regs) != kRegisters)
        return false;
    for (int i = 0; i < kRegisters; ++i) {
        if (regs[i] != registerValue(i))
            return false;
    }
    return true;
}

} // namespace

int main(int argc, char **argv) {
    long transactions = 10000;
    const char *jsonPath = nullptr;
    for (int i = 1; i < argc; ++i) {
        if (std::strcmp(argv[i], "--json") == 0 && i + 1 < argc) {
            jsonPath = argv[++i];
        } else if (argv[i][0] != '-') {
            transactions = std::strtol(argv[i], nullptr, 10);
        } else {
            std::fprintf(stderr, "usage: %s [TRANSACTIONS] [--json FILE]\n", argv[0]);
            return 2;
        }
    }
    if (transactions < 1) {
        std::fprintf(stderr, "modbus_peer: the number of transactions must be at least 1\n");
        return 2;
    }

    const int master = posix_openpt(O_RDWR | O_NOCTTY);
    if (master < 0 || grantpt(master) != 0 || unlockpt(master) != 0) {
        std::perror("modbus_peer: pseudo-terminal");
        return 1;
    }
    const std::string slavePath = ptsname(master);
    // Held open until the client has its own descriptor, so the server never sees the slave
    // side closed before the client came; raw at once, so nothing is echoed back meanwhile.
    const int holder = open(slavePath.c_str(), O_RDWR | O_NOCTTY);
    if (holder < 0) {
        std::perror("modbus_peer: slave side");
        return 1;
    }
    termios raw{};
    tcgetattr(holder, &raw);
    cfmakeraw(&raw);
    tcsetattr(holder, TCSANOW, &raw);

    const pid_t server = fork();
    if (server < 0) {
        std::perror("modbus_peer: fork");
        return 1;
    }
    if (server == 0) {
        close(holder);
        _exit(serve(master, slavePath.c_str()));
    }
    close(master);
    alarm(kGuardSeconds);

    int status = 1;
    bool reaped = false;
    modbus_t *ctx = modbus_new_rtu(slavePath.c_str(), kBaud, 'N', 8, 1);
    if (ctx && modbus_set_slave(ctx, kSlaveId) == 0 && modbus_connect(ctx) == 0) {
        close(holder);
        bool ok = true;
        for (int i = 0; ok && i < kWarmUp; ++i)
            ok = readOnce(ctx);
        const bench::CpuSplit cpu0 = bench::cpuSplit(RUSAGE_SELF);
        const auto t0 = std::chrono::steady_clock::now();
        long done = 0;
        for (; ok && done < transactions; ++done)
            ok = readOnce(ctx);
        const double wall = bench::secondsSince(t0);
        const bench::CpuSplit cpu1 = bench::cpuSplit(RUSAGE_SELF);
        modbus_close(ctx);
        modbus_free(ctx);
        ctx = nullptr;

        int childStatus = 0;
        reaped = waitpid(server, &childStatus, 0) == server;
        const double serverCpu = bench::cpuSeconds(RUSAGE_CHILDREN);
        if (!ok) {
            std::fprintf(stderr, "modbus_peer: transaction %ld failed: %s\n", done,
                         modbus_strerror(errno));
        } else {
            const bench::PeerFigures p =
                bench::peerFigures(done, kWarmUp, wall, cpu0, cpu1, serverCpu);
            std::printf("modbus RTU over a pseudo-terminal, %d registers per read, %d 8N1\n",
                        kRegisters, kBaud);
            bench::printPeerFigures(p);
            if (jsonPath) {
                if (FILE *f = std::fopen(jsonPath, "w")) {
                    std::fprintf(f,
                                 "{\n  \"transactions\": %ld,\n  \"registers\": %d,\n"
                                 "  \"baud\": %d,\n  \"seconds\": %.6f,\n"
                                 "  \"transactions_per_second\": %.1f,\n"
                                 "  \"client_cpu_us_per_transaction\": %.3f,\n"
                                 "  \"client_user_us_per_transaction\": %.3f,\n"
                                 "  \"client_system_us_per_transaction\": %.3f,\n"
                                 "  \"server_cpu_us_per_transaction\": %.3f,\n"
                                 "  \"load_avg\": \"%s\"\n}\n",
                                 done, kRegisters, kBaud, wall, p.perSecond, p.clientUs, p.userUs,
                                 p.systemUs, p.serverUs, bench::loadAverage().c_str());
                    std::fclose(f);
                }
            }
            status = WIFEXITED(childStatus) && WEXITSTATUS(childStatus) == 0 ? 0 : 1;
            if (status != 0)
                std::fprintf(stderr, "modbus_peer: the server did not end cleanly\n");
        }
    } else {
        std::fprintf(stderr, "modbus_peer: client on %s: %s\n", slavePath.c_str(),
                     modbus_strerror(errno));
        close(holder);
    }
    if (ctx)
        modbus_free(ctx);
    if (!reaped) {
        kill(server, SIGTERM); // our own child, still running: the client never connected
        waitpid(server, nullptr, 0);
    }
    return status;
}
