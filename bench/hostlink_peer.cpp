// The host loop against the simulator over a pseudo-terminal, side by side with modbus_peer:
// the same work (a 30-word read per transaction, values checked, no pacing since a
// pseudo-terminal has no line rate), measured the same way.
//
//   hostlink_peer [TRANSACTIONS] [--json FILE] [--sim PATH] [--driver PATH] [--wait termios|poll]
//
// The server is cpmlink-sim (--pty --no-live), a child process; the client, this process,
// loads the build's libcpmlink.so.1 with dlopen as a host does, reads one cyclic 30-word DM
// entry (blockSize 30) and runs the host loop: ComCommunication, flush the input, write the
// frame, collect replyLength characters with a time-out, DataCom, then GetRegisterData for the
// 30 values, which are checked. The client's CPU time (user + system, getrusage RUSAGE_SELF,
// from the first timed transaction to the last) per transaction is the figure to compare with
// modbus_peer's; the server's is reported beside it.
#include "host_loop.h"

#include <QList>
#include <QString>

namespace {

constexpr int kWords = 30;
constexpr int kWarmUp = 100;
constexpr unsigned kGuardSeconds = 120; // the client ends itself if the server never answers

uint16_t registerValue(int i) {
    return static_cast<uint16_t>(0x1234 + 0x0101 * i);
}

} // namespace

int main(int argc, char **argv) {
    long transactions = 10000;
    bench::Wait wait = bench::Wait::Termios;
    std::string jsonPath, simPath = bench::defaultSimPath(), driverPath = bench::defaultDriverPath();
    for (int i = 1; i < argc; ++i) {
        std::string v;
        if (bench::optionValue(argc, argv, i, "--json", v))
            jsonPath = v;
        else if (bench::optionValue(argc, argv, i, "--sim", v))
            simPath = v;
        else if (bench::optionValue(argc, argv, i, "--driver", v))
            driverPath = v;
        else if (bench::optionValue(argc, argv, i, "--wait", v) && (v == "poll" || v == "termios"))
            wait = v == "poll" ? bench::Wait::Poll : bench::Wait::Termios;
        else if (argv[i][0] != '-')
            transactions = std::strtol(argv[i], nullptr, 10);
        else {
            std::fprintf(stderr, "usage: %s [TRANSACTIONS] [--json FILE] [--sim PATH] "
                                 "[--driver PATH] [--wait termios|poll]\n",
                         argv[0]);
            return 2;
        }
    }
    if (transactions < 1) {
        std::fprintf(stderr, "hostlink_peer: the number of transactions must be at least 1\n");
        return 2;
    }

    host::DriverLibrary driver;
    std::string error = bench::loadDriver(driver, driverPath);
    if (!error.empty()) {
        std::fprintf(stderr, "hostlink_peer: %s\n", error.c_str());
        return 1;
    }
    const host::DriverApi &api = driver.api();
    bench::Simulator sim;
    const std::string pty = sim.start(simPath, {"--pty", "--no-live"}, error);
    bench::Port port;
    if (pty.empty() || !(error = port.open(pty, 115200, wait)).empty()) {
        std::fprintf(stderr, "hostlink_peer: %s\n", error.c_str());
        return 1;
    }
    alarm(kGuardSeconds);

    ComInfo info{};
    info.blockSize = kWords;
    info.retryLimit = 3;
    api.SetComInfo(&info);
    api.RegistCallBackFuncIntf(bench::ignoreNotice, 0);

    // The values to read back, written first: two writes, since one frame carries 29 words.
    for (int first = 0; first < kWords; first += kWords / 2) {
        VarInfo w;
        w.direction = 1;
        w.areaType = 10;
        w.address = first;
        w.count = kWords / 2;
        w.addressText = QString::number(first);
        for (int i = first; i < first + kWords / 2; ++i) {
            w.data.append(static_cast<char>(registerValue(i) & 0xFF));
            w.data.append(static_cast<char>(registerValue(i) >> 8));
        }
        api.AddListWriteVar(&w, 1);
    }
    ReadVarDef def;
    def.areaType = 10;
    def.addressText = QStringLiteral("0");
    def.length = kWords;
    QList<ReadVarDef *> defs{&def};
    if (api.ReCreatReadVarList(&defs) != 1) {
        std::fprintf(stderr, "hostlink_peer: the read list is not one entry\n");
        return 1;
    }
    QByteArray expected;
    for (int i = 0; i < kWords; ++i) {
        expected.append(static_cast<char>(registerValue(i) & 0xFF));
        expected.append(static_cast<char>(registerValue(i) >> 8));
    }

    QString addr = QStringLiteral("0");
    QByteArray reply, values;
    long done = 0;
    bool ok = true;
    // One transaction of the host loop; `read`: a 30-word read whose values were checked.
    auto transaction = [&](bool &read) {
        const SendFrame *f = api.ComCommunication();
        if (!f)
            f = api.ComCommunication(); // a call that only reset the burst counters
        if (!f) {
            error = "the driver has nothing to send";
            return false;
        }
        const bool isRead = f->request.direction == 0 && f->replyLength == 11 + 4 * kWords;
        const bool complete = port.exchange(f->frame, f->replyLength, reply, error);
        if (!error.empty())
            return false;
        const ComResult *r = api.DataCom(&reply, reply.size());
        if (!complete || r->resultCode != 1) {
            error = "exchange " + std::to_string(done) + " failed (result " +
                    std::to_string(r->resultCode) + ")";
            return false;
        }
        read = isRead;
        if (isRead) {
            api.GetRegisterData(nullptr, 10, &addr, 0, &values, kWords);
            if (values != expected) {
                error = "transaction " + std::to_string(done) + " read other values";
                return false;
            }
        }
        return true;
    };
    // Warm-up: the switch to MONITOR, the two writes, then reads until kWarmUp have come back.
    for (int reads = 0, n = 0; ok && reads < kWarmUp && n < kWarmUp + 10; ++n) {
        bool read = false;
        ok = transaction(read);
        reads += read ? 1 : 0;
    }
    const bench::CpuSplit cpu0 = bench::cpuSplit(RUSAGE_SELF);
    const auto t0 = std::chrono::steady_clock::now();
    for (; ok && done < transactions; ++done) {
        bool read = false;
        ok = transaction(read) && read;
    }
    const double wall = bench::secondsSince(t0);
    const bench::CpuSplit cpu1 = bench::cpuSplit(RUSAGE_SELF);
    const bool clean = sim.stop();
    const double serverCpu = bench::cpuSeconds(RUSAGE_CHILDREN);
    if (!ok) {
        std::fprintf(stderr, "hostlink_peer: %s\n", error.empty() ? "no read" : error.c_str());
        return 1;
    }
    const bench::PeerFigures p = bench::peerFigures(done, kWarmUp, wall, cpu0, cpu1, serverCpu);
    std::printf("Host Link over a pseudo-terminal, %d words per read, cpmlink-sim unpaced\n",
                kWords);
    bench::printPeerFigures(p);
    if (!jsonPath.empty()) {
        if (FILE *f = std::fopen(jsonPath.c_str(), "w")) {
            std::fprintf(f,
                         "{\n  \"transactions\": %ld,\n  \"registers\": %d,\n"
                         "  \"seconds\": %.6f,\n  \"transactions_per_second\": %.1f,\n"
                         "  \"client_cpu_us_per_transaction\": %.3f,\n"
                         "  \"client_user_us_per_transaction\": %.3f,\n"
                         "  \"client_system_us_per_transaction\": %.3f,\n"
                         "  \"server_cpu_us_per_transaction\": %.3f,\n"
                         "  \"load_avg\": \"%s\"\n}\n",
                         done, kWords, wall, p.perSecond, p.clientUs, p.userUs, p.systemUs,
                         p.serverUs, bench::loadAverage().c_str());
            std::fclose(f);
        }
    }
    return clean ? 0 : 1;
}
