// cpmlink-host when the line goes away and comes back: the simulator on a stable path (a
// symlink to its pty) or on a TCP port is stopped and started again, or a relay standing in
// for a serial device server drops the connection in the middle of a command. Every wait is
// bounded by a deadline on what the host prints; nothing is timed.
#include "e2e_support.h"

#include <QJsonArray>
#include <QJsonObject>
#include <QProcess>
#include <QTemporaryDir>

#include <gtest/gtest.h>

#include <arpa/inet.h>
#include <netinet/in.h>
#include <poll.h>
#include <sys/socket.h>
#include <unistd.h>

#include <atomic>
#include <functional>
#include <string>
#include <thread>

namespace {

using e2e::isEvent;
using e2e::kPatienceMs;
using Sim = e2e::LiveSim;

bool isLine(const QJsonObject &o, const char *state) {
    return isEvent(o, "line") &&
           o.value(QStringLiteral("state")).toString() == QLatin1String(state);
}
// A watch event in which `label` is fresh and holds `value`.
std::function<bool(const QJsonObject &)> freshValue(const char *label, int value) {
    return [=](const QJsonObject &o) {
        return isEvent(o, "watch") && o.value(QStringLiteral("stale")).toArray().isEmpty() &&
               o.value(QStringLiteral("values")).toObject().value(QLatin1String(label)) == value;
    };
}

int runToEnd(const QStringList &arguments, QString *out = nullptr) {
    const e2e::HostRun r = e2e::runHost(arguments, kPatienceMs);
    if (out != nullptr) {
        *out = r.out + r.err;
    }
    return r.exitCode;
}

// Where the host finds the line: a symlink the simulator keeps pointing at its pty, or a TCP
// port the simulator listens on, the same port again after a restart.
enum class Kind { Pty, Tcp };

class StableLine {
public:
    explicit StableLine(Kind kind) : kind_(kind) {}

    QStringList simArguments() const {
        QStringList a{QStringLiteral("--no-live")};
        if (kind_ == Kind::Pty) {
            return a << QStringLiteral("--pty") << QStringLiteral("--link") << link();
        }
        // The first start lets the system pick a free port; later starts take it again.
        return a << QStringLiteral("--tcp-listen") << QStringLiteral("127.0.0.1:%1").arg(port_);
    }
    bool started(const QString &firstLine) {
        if (kind_ == Kind::Pty) {
            return firstLine.startsWith(QLatin1String("PTY "));
        }
        if (!firstLine.startsWith(QLatin1String("TCP 127.0.0.1:"))) {
            return false;
        }
        port_ = firstLine.section(QLatin1Char(':'), 1).toInt();
        return port_ > 0;
    }
    QStringList hostArguments() const {
        if (kind_ == Kind::Pty) {
            return {QStringLiteral("--port"), link()};
        }
        return {QStringLiteral("--tcp"), QStringLiteral("127.0.0.1:%1").arg(port_)};
    }

private:
    QString link() const { return dir_.filePath(QStringLiteral("plc-line")); }
    Kind kind_;
    QTemporaryDir dir_;
    int port_ = 0;
};

const char *kindName(Kind k) {
    return k == Kind::Pty ? "pty_link" : "tcp";
}

class RestartTest : public ::testing::TestWithParam<Kind> {};

// The simulator is stopped and started again where it was: the watch goes on, shows the old
// value stale while the line is down, and then the new simulator's value.
TEST_P(RestartTest, WatchRecoversAndShowsTheNewValues) {
    NEED_LINE();
    StableLine line(GetParam());
    auto sim = std::make_unique<Sim>();
    ASSERT_TRUE(line.started(sim->start(line.simArguments())));
    ASSERT_EQ(
        runToEnd(line.hostArguments() << QStringLiteral("write") << QStringLiteral("DM100=1111")),
        0);

    e2e::LiveHost watch(line.hostArguments()
                        << QStringLiteral("--json") << QStringLiteral("--refresh-ms")
                        << QStringLiteral("100") << QStringLiteral("watch")
                        << QStringLiteral("DM100"));
    ASSERT_TRUE(watch.sees(freshValue("DM100", 1111))) << watch.describe();
    sim.reset(); // stopped
    ASSERT_TRUE(watch.sees([](const QJsonObject &o) { return isLine(o, "down"); }))
        << watch.describe();
    // While down the old value is shown, marked stale, with its age.
    ASSERT_TRUE(watch.sees([](const QJsonObject &o) {
        return isEvent(o, "watch") && o.value(QStringLiteral("stale")).toArray().size() == 1 &&
               o.value(QStringLiteral("values")).toObject().value(QStringLiteral("DM100")) ==
                   1111 &&
               o.value(QStringLiteral("age_s")).toObject().contains(QStringLiteral("DM100"));
    })) << watch.describe();

    sim = std::make_unique<Sim>(); // a fresh simulator: its DM100 is 0
    ASSERT_TRUE(line.started(sim->start(line.simArguments())));
    ASSERT_TRUE(watch.sees([](const QJsonObject &o) { return isLine(o, "up"); }))
        << watch.describe();
    EXPECT_TRUE(watch.sees(freshValue("DM100", 0))) << watch.describe();
}

// A write started while nothing serves the line ends at once with a clear message.
TEST_P(RestartTest, WriteWithoutALineFails) {
    NEED_LINE();
    StableLine line(GetParam());
    {
        Sim sim;
        ASSERT_TRUE(line.started(sim.start(line.simArguments())));
    }
    QString out;
    EXPECT_EQ(
        runToEnd(line.hostArguments() << QStringLiteral("write") << QStringLiteral("DM1=5"), &out),
        1);
    EXPECT_TRUE(out.contains(QLatin1String("cannot"))) << out.toStdString();
}

INSTANTIATE_TEST_SUITE_P(Kinds, RestartTest, ::testing::Values(Kind::Pty, Kind::Tcp),
                         [](const auto &info) { return std::string(kindName(info.param)); });

// A relay between the host and the simulator's TCP port, standing in for a serial device
// server: it can drop the connection when a given command frame arrives, before passing it on,
// stop listening, and listen again on the same port.
class Relay {
public:
    explicit Relay(int simPort) : simPort_(simPort) {
        listen();
        thread_ = std::thread([this] { loop(); });
    }
    ~Relay() {
        done_ = true;
        thread_.join();
        closeAll();
        if (listener_ >= 0) {
            close(listener_);
        }
    }
    int port() const { return port_; }

    // Drops the line when the host's `n`-th frame (counted from 1) arrives; it never reaches
    // the unit. The listener closes with it.
    void cutAtFrame(int n) { cutAt_ = n; }
    bool wasCut() const { return cut_; }
    // Listens again on the same port.
    void resume() { resumeWanted_ = true; }

private:
    void listen() {
        listener_ = socket(AF_INET, SOCK_STREAM | SOCK_CLOEXEC, 0);
        const int on = 1;
        setsockopt(listener_, SOL_SOCKET, SO_REUSEADDR, &on, sizeof on);
        sockaddr_in a{};
        a.sin_family = AF_INET;
        a.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
        a.sin_port = htons(static_cast<uint16_t>(port_));
        socklen_t len = sizeof a;
        ::bind(listener_, reinterpret_cast<sockaddr *>(&a), sizeof a);
        ::listen(listener_, 1);
        getsockname(listener_, reinterpret_cast<sockaddr *>(&a), &len);
        port_ = ntohs(a.sin_port);
    }
    void closeAll() {
        for (int *fd : {&host_, &sim_}) {
            if (*fd >= 0) {
                close(*fd);
                *fd = -1;
            }
        }
    }
    void loop() {
        while (!done_) {
            if (resumeWanted_.exchange(false)) {
                listen();
            }
            pollfd fds[2] = {{host_ >= 0 ? host_ : listener_, POLLIN, 0}, {sim_, POLLIN, 0}};
            if (poll(fds, sim_ >= 0 ? 2 : 1, 20) <= 0) {
                continue;
            }
            if (host_ < 0) {
                if (listener_ >= 0 && (fds[0].revents & POLLIN)) {
                    connectPair();
                }
                continue;
            }
            char buffer[512];
            if (fds[0].revents & (POLLIN | POLLHUP)) {
                const ssize_t n = read(host_, buffer, sizeof buffer);
                if (n <= 0) {
                    closeAll();
                    continue;
                }
                for (ssize_t i = 0; i < n; ++i) {
                    frames_ += buffer[i] == '\r' ? 1 : 0;
                }
                if (cutAt_ > 0 && frames_ >= cutAt_) {
                    cutAt_ = 0;
                    cut_ = true;
                    closeAll();
                    close(listener_);
                    listener_ = -1;
                    continue;
                }
                (void)!write(sim_, buffer, size_t(n));
            }
            if (sim_ >= 0 && (fds[1].revents & (POLLIN | POLLHUP))) {
                const ssize_t n = read(sim_, buffer, sizeof buffer);
                if (n <= 0) {
                    closeAll();
                    continue;
                }
                (void)!write(host_, buffer, size_t(n));
            }
        }
    }
    void connectPair() {
        host_ = accept(listener_, nullptr, nullptr);
        sim_ = socket(AF_INET, SOCK_STREAM | SOCK_CLOEXEC, 0);
        sockaddr_in a{};
        a.sin_family = AF_INET;
        a.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
        a.sin_port = htons(static_cast<uint16_t>(simPort_));
        if (connect(sim_, reinterpret_cast<sockaddr *>(&a), sizeof a) != 0) {
            closeAll();
        }
    }

    const int simPort_;
    // The sockets are the relay thread's alone once it runs; resume() asks it to listen again.
    int listener_ = -1;
    int port_ = 0;
    int host_ = -1;
    int sim_ = -1;
    int frames_ = 0;
    std::atomic<int> cutAt_{0};
    std::atomic<bool> cut_{false};
    std::atomic<bool> resumeWanted_{false};
    std::atomic<bool> done_{false};
    std::thread thread_;
};

// The simulator on a TCP port behind a relay; the host talks to the relay.
class RelayedLine : public ::testing::Test {
protected:
    void SetUp() override {
        NEED_LINE();
        ASSERT_TRUE(line_.started(sim_.start(line_.simArguments())));
        relay_ = std::make_unique<Relay>(
            line_.hostArguments().last().section(QLatin1Char(':'), 1).toInt());
    }
    // The host's options for the line through the relay, which drops it at frame `cutAt`.
    QStringList throughRelay(int cutAt) {
        relay_->cutAtFrame(cutAt);
        return {QStringLiteral("--tcp"), QStringLiteral("127.0.0.1:%1").arg(relay_->port()),
                QStringLiteral("--json")};
    }

    Sim sim_;
    StableLine line_{Kind::Tcp};
    std::unique_ptr<Relay> relay_;
};

struct CutCase {
    const char *name;
    bool comesBack;  // the relay listens again
    int exitCode;    // of the write
    const char *dm4; // what DM4 reads afterwards: the write whose frame was cut
};

std::ostream &operator<<(std::ostream &os, const CutCase &c) {
    return os << c.name;
}

// Frames of the write: 1 the mode change, 2-6 the writes of DM1-DM5 (one word each), so
// frame 5 is DM4's.
const CutCase kCuts[] = {
    {"line_back_in_time_every_write_sent", true, 0, "DM4 = 4"},
    {"line_not_back_the_rest_reported", false, 1, "DM4 = 0"},
};

class WriteCutTest : public RelayedLine, public ::testing::WithParamInterface<CutCase> {};

TEST_P(WriteCutTest, NothingIsLostWithoutAWord) {
    const CutCase &c = GetParam();
    e2e::LiveHost write(throughRelay(5)
                        << QStringLiteral("--line-wait") << QLatin1String(c.comesBack ? "60" : "2")
                        << QStringLiteral("write") << QStringLiteral("DM1=1")
                        << QStringLiteral("DM2=2") << QStringLiteral("DM3=3")
                        << QStringLiteral("DM4=4") << QStringLiteral("DM5=5"));
    ASSERT_TRUE(write.sees([](const QJsonObject &o) { return isLine(o, "down"); }))
        << write.describe();
    EXPECT_TRUE(relay_->wasCut());
    if (c.comesBack) {
        relay_->resume();
    }
    EXPECT_EQ(write.finish(), c.exitCode) << write.describe();
    const QJsonObject results = write.last("write").value(QStringLiteral("results")).toObject();
    ASSERT_EQ(results.size(), 5) << write.describe();
    const QJsonObject summary = write.last("summary");
    EXPECT_EQ(summary.value(QStringLiteral("outages")).toInt(), 1) << write.describe();
    EXPECT_GT(summary.value(QStringLiteral("line_down_s")).toDouble(), 0.0);
    if (c.comesBack) {
        for (const QString &label : results.keys()) {
            EXPECT_EQ(results.value(label).toString(), QStringLiteral("ok")) << label.toStdString();
        }
    } else {
        // Sent before the cut: written. From the cut on: each reported, the one on the line
        // with the warning that the unit may have it.
        for (const char *label : {"DM1", "DM2", "DM3"}) {
            EXPECT_EQ(results.value(QLatin1String(label)).toString(), QStringLiteral("ok"));
        }
        const QString dm4 = results.value(QStringLiteral("DM4")).toString();
        EXPECT_TRUE(dm4.contains(QLatin1String("the line is down"))) << dm4.toStdString();
        EXPECT_TRUE(dm4.contains(QLatin1String("may have taken it"))) << dm4.toStdString();
        const QString dm5 = results.value(QStringLiteral("DM5")).toString();
        EXPECT_TRUE(dm5.contains(QLatin1String("not back within 2 s"))) << dm5.toStdString();
        EXPECT_FALSE(dm5.contains(QLatin1String("may have taken it"))) << dm5.toStdString();
    }
    // What the unit holds, read past the relay.
    QString out;
    EXPECT_EQ(
        runToEnd(line_.hostArguments() << QStringLiteral("read") << QStringLiteral("DM4"), &out),
        0);
    EXPECT_TRUE(out.contains(QLatin1String(c.dm4))) << out.toStdString();
}

INSTANTIATE_TEST_SUITE_P(Cuts, WriteCutTest, ::testing::ValuesIn(kCuts),
                         [](const auto &info) { return std::string(info.param.name); });

// A one-shot read whose line drops and does not come back is reported as failed.
TEST_F(RelayedLine, AReadFailsAfterTheLineWait) {
    e2e::LiveHost read(throughRelay(1) << QStringLiteral("--line-wait") << QStringLiteral("1")
                                       << QStringLiteral("read") << QStringLiteral("DM7"));
    EXPECT_EQ(read.finish(), 1) << read.describe();
    const QJsonObject r = read.last("read");
    EXPECT_FALSE(r.value(QStringLiteral("ok")).toBool());
    EXPECT_TRUE(r.value(QStringLiteral("errors"))
                    .toObject()
                    .value(QStringLiteral("DM7"))
                    .toString()
                    .contains(QLatin1String("the line is down")))
        << read.describe();
}

// status keeps waiting while the line is down and reports the unit once it is back.
TEST_F(RelayedLine, StatusWaitsForTheLineAndReports) {
    e2e::LiveHost status(throughRelay(1) << QStringLiteral("status"));
    ASSERT_TRUE(status.sees([](const QJsonObject &o) { return isLine(o, "down"); }))
        << status.describe();
    relay_->resume();
    EXPECT_EQ(status.finish(), 0) << status.describe();
    EXPECT_TRUE(status.last("status").value(QStringLiteral("ok")).toBool()) << status.describe();
    EXPECT_EQ(status.last("summary").value(QStringLiteral("outages")).toInt(), 1);
}

} // namespace
