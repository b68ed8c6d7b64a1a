#include "line_keeper.h"
#include "serial_line.h"
#include "tcp_line.h"

#include "printers.h"

#include <gtest/gtest.h>

#include <arpa/inet.h>
#include <netinet/in.h>
#include <pty.h>
#include <sys/ioctl.h>
#include <sys/socket.h>
#include <termios.h>
#include <unistd.h>

#include <memory>
#include <thread>

namespace host {
namespace {

// The unit's end of a line: the test plays the unit on a file descriptor while the host side
// talks through a Transport.
class UnitEnd {
public:
    virtual ~UnitEnd() { hangUp(); }
    virtual std::unique_ptr<Transport> hostSide() = 0;
    // Called once the host side is open.
    virtual void accepted() {}
    // Waits until the host side's input holds `n` bytes.
    virtual void awaitInput(int n) const = 0;
    bool ready() const { return fd_ >= 0; }

    void send(const QByteArray &bytes) const {
        ssize_t done = 0;
        while (done < bytes.size()) {
            const ssize_t n = write(fd_, bytes.constData() + done, size_t(bytes.size() - done));
            if (n <= 0) {
                return;
            }
            done += n;
        }
    }

    // Reads one command, up to its carriage return.
    // Reads one command of `size` bytes (a Host Link one ends at its carriage return).
    QByteArray receiveCommand(int size) const {
        QByteArray got;
        char c = 0;
        while (got.size() < size && read(fd_, &c, 1) == 1) {
            got.append(c);
            if (c == '\r') {
                break;
            }
        }
        return got;
    }

    // The unit's end goes away: the pty's master is closed, the TCP connection shut.
    virtual void hangUp() {
        if (fd_ >= 0) {
            close(fd_);
            fd_ = -1;
        }
    }

protected:
    int fd_ = -1;
};

// A pty pair: the host side opens the slave through SerialLine; the unit is the master.
class PtyEnd : public UnitEnd {
public:
    PtyEnd() {
        char name[128] = {};
        if (openpty(&fd_, &slave_, name, nullptr, nullptr) == 0) {
            termios t{};
            tcgetattr(slave_, &t);
            cfmakeraw(&t);
            tcsetattr(slave_, TCSANOW, &t);
            path_ = QString::fromLocal8Bit(name);
        }
    }
    ~PtyEnd() override { hangUp(); }
    std::unique_ptr<Transport> hostSide() override {
        PortSettings settings;
        settings.name = path_;
        settings.framingOptional = true;
        return std::make_unique<SerialLine>(settings);
    }
    void awaitInput(int n) const override {
        for (int tries = 0; tries < 1000; ++tries) {
            int waiting = 0;
            if (ioctl(slave_, FIONREAD, &waiting) == 0 && waiting >= n) {
                return;
            }
            usleep(1000);
        }
    }
    void hangUp() override {
        if (slave_ >= 0) {
            close(slave_);
            slave_ = -1;
        }
        UnitEnd::hangUp();
    }

private:
    int slave_ = -1;
    QString path_;
};

// A TCP listener on 127.0.0.1 with a port the system picks; the unit is the accepted socket.
class TcpEnd : public UnitEnd {
public:
    TcpEnd() {
        listener_ = socket(AF_INET, SOCK_STREAM | SOCK_CLOEXEC, 0);
        sockaddr_in a{};
        a.sin_family = AF_INET;
        a.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
        socklen_t len = sizeof a;
        if (listener_ < 0 || bind(listener_, reinterpret_cast<sockaddr *>(&a), sizeof a) != 0 ||
            listen(listener_, 1) != 0 ||
            getsockname(listener_, reinterpret_cast<sockaddr *>(&a), &len) != 0) {
            return;
        }
        port_ = ntohs(a.sin_port);
        fd_ = 0; // ready; the connection is taken in accepted()
    }
    ~TcpEnd() override {
        hangUp();
        if (listener_ >= 0) {
            close(listener_);
        }
    }
    std::unique_ptr<Transport> hostSide() override {
        return std::make_unique<TcpLine>(TcpTarget{QStringLiteral("127.0.0.1"), port_}, 2000);
    }
    void accepted() override { fd_ = accept(listener_, nullptr, nullptr); }
    void awaitInput(int) const override {
        // Loopback delivers a write before it returns: the bytes are already waiting.
    }

private:
    int listener_ = -1;
    quint16 port_ = 0;
};

enum class Kind { Pty, Tcp };

std::unique_ptr<UnitEnd> makeEnd(Kind kind) {
    if (kind == Kind::Pty) {
        return std::make_unique<PtyEnd>();
    }
    return std::make_unique<TcpEnd>();
}

const char *kindName(Kind kind) {
    return kind == Kind::Pty ? "pty" : "tcp";
}

struct Case {
    const char *name;
    QByteArray waiting;            // bytes in the input before the command goes out
    QList<QByteArray> replyChunks; // what the unit sends after the command
    int replyLength;
    QByteArray expected; // what the host hands to DataCom
    bool complete;
    int foreignFrames;
    QByteArray command = {}; // empty: kCommand
};

std::ostream &operator<<(std::ostream &os, const Case &c) {
    return os << c.name;
}

const QByteArray kCommand("@00RD0000000157*\r");
const QByteArray kReply("@00RD00123456*\r"); // 15 bytes

// A binary read of one HR word from unit 0, answered in the Host Link form.
const QByteArray kBinaryCommand =
    QByteArray::fromHex("16000000000007000000050001000000000000000023");
const QByteArray kBinaryReply("@00RH00800153*\r");

const Case kCases[] = {
    {"whole_reply", {}, {kReply}, 15, kReply, true, 0},
    {"reply_in_pieces", {}, {"@00RD0", "01234", "56*\r"}, 15, kReply, true, 0},
    {"late_reply_waiting_is_flushed", "@00RD00999955*\r", {kReply}, 15, kReply, true, 0},
    {"short_error_reply_ends_early", {}, {"@00RD1540*\r"}, 15, "@00RD1540*\r", true, 0},
    {"unknown_command_reply_is_kept", {}, {"@00IC4A*\r"}, 15, "@00IC4A*\r", true, 0},
    {"reply_to_another_command_dropped", {}, {"@00WD0053*\r", kReply}, 15, kReply, true, 1},
    {"reply_of_another_unit_dropped", {}, {"@01RD00123457*\r", kReply}, 15, kReply, true, 1},
    {"tail_of_late_reply_dropped", {}, {"3456*\r", kReply}, 15, kReply, true, 0},
    {"longer_reply_cut_to_length", {}, {kReply + "xyz"}, 15, kReply, true, 0},
    {"nothing_arrives", {}, {}, 15, {}, false, 0},
    {"truncated_reply", {}, {"@00RD0012"}, 15, "@00RD0012", false, 0},
    {"no_reply_expected", {}, {}, 0, {}, true, 0},
    {"any_length_ends_at_frame_end", {}, {kReply}, -1, kReply, true, 0},
    // A late reply of the same length to another binary read is not this one's.
    {"binary_late_reply_to_another_area_dropped",
     {},
     {"@00RC00012351*\r", kBinaryReply},
     15,
     kBinaryReply,
     true,
     1,
     kBinaryCommand},
    {"binary_tail_of_late_reply_dropped",
     {},
     {"0153*\r", kBinaryReply},
     15,
     kBinaryReply,
     true,
     0,
     kBinaryCommand},
    {"binary_whole_reply", {}, {kBinaryReply}, 15, kBinaryReply, true, 0, kBinaryCommand},
};

class CollectTest : public ::testing::TestWithParam<std::tuple<Kind, Case>> {};

TEST_P(CollectTest, CollectsTheReply) {
    const Kind kind = std::get<0>(GetParam());
    const Case &c = std::get<1>(GetParam());
    std::unique_ptr<UnitEnd> unit = makeEnd(kind);
    ASSERT_TRUE(unit->ready());
    std::unique_ptr<Transport> line = unit->hostSide();
    ASSERT_EQ(line->open(), QString());
    unit->accepted();
    if (!c.waiting.isEmpty()) {
        unit->send(c.waiting);
        unit->awaitInput(c.waiting.size());
    }
    const QByteArray sent = c.command.isEmpty() ? kCommand : c.command;
    QByteArray command;
    std::thread plc([&] {
        command = unit->receiveCommand(sent.size());
        for (const QByteArray &chunk : c.replyChunks) {
            unit->send(chunk);
        }
    });
    const LineReply reply = line->exchange(sent, c.replyLength, 300);
    plc.join();
    EXPECT_EQ(command, sent);
    EXPECT_EQ(reply.bytes, c.expected);
    EXPECT_EQ(reply.complete, c.complete);
    EXPECT_EQ(reply.foreignFrames, c.foreignFrames);
    EXPECT_TRUE(reply.error.isEmpty()) << reply.error.toStdString();
}

INSTANTIATE_TEST_SUITE_P(Table, CollectTest,
                         ::testing::Combine(::testing::Values(Kind::Pty, Kind::Tcp),
                                            ::testing::ValuesIn(kCases)),
                         [](const auto &info) {
                             return std::string(kindName(std::get<0>(info.param))) + "_" +
                                    std::get<1>(info.param).name;
                         });

class LineLossTest : public ::testing::TestWithParam<Kind> {};

// The other end going away is a failure of the line, not a time-out: the keeper closes the
// line, counts the outage and opens it again only after the back-off.
TEST_P(LineLossTest, AHangUpTakesTheLineDown) {
    std::unique_ptr<UnitEnd> unit = makeEnd(GetParam());
    ASSERT_TRUE(unit->ready());
    LineKeeper keeper(unit->hostSide());
    ASSERT_EQ(keeper.open(), QString());
    unit->accepted();
    std::thread plc([&] {
        unit->receiveCommand(kCommand.size());
        unit->send("@00RD00");
        unit->hangUp();
    });
    const LineReply reply = keeper.exchange(kCommand, 15, 2000, 5000);
    plc.join();
    EXPECT_FALSE(reply.error.isEmpty());
    EXPECT_FALSE(reply.complete);
    EXPECT_FALSE(keeper.up());
    EXPECT_EQ(keeper.outages(), 1);
    EXPECT_EQ(keeper.downSinceMs(), 5000);
    EXPECT_EQ(keeper.downReason(), reply.error);
    EXPECT_FALSE(keeper.reopenIfDue(5000 + kFirstReopenMs - 1));
    EXPECT_EQ(keeper.msUntilReopen(5000), kFirstReopenMs);
    EXPECT_EQ(keeper.downMs(5400), 400);
}

INSTANTIATE_TEST_SUITE_P(Kinds, LineLossTest, ::testing::Values(Kind::Pty, Kind::Tcp),
                         [](const auto &info) { return std::string(kindName(info.param)); });

// A transport that fails to open a given number of times, then works.
class Flaky : public Transport {
public:
    explicit Flaky(int failures, int *opens) : failures_(failures), opens_(opens) {}
    QString open() override {
        ++*opens_;
        return (*opens_ <= failures_ + 1 && *opens_ > 1) ? QStringLiteral("no") : QString();
    }
    void close() override {}
    QString name() const override { return QStringLiteral("flaky"); }

protected:
    QIODevice *device() override { return nullptr; }
    void flushInput() override {}
    QString failure() const override { return QStringLiteral("gone"); }

private:
    int failures_;
    int *opens_;
};

TEST(LineKeeper, BacksOffDoublingUpToThirtySeconds) {
    int opens = 0;
    LineKeeper keeper(std::make_unique<Flaky>(7, &opens));
    ASSERT_EQ(keeper.open(), QString());
    // A closed device fails the exchange at once.
    EXPECT_FALSE(keeper.exchange(kCommand, 15, 100, 0).error.isEmpty());
    qint64 now = 0;
    QList<qint64> waits;
    while (!keeper.up()) {
        const qint64 wait = keeper.msUntilReopen(now);
        waits << wait;
        now += wait;
        keeper.reopenIfDue(now);
    }
    EXPECT_EQ(waits, (QList<qint64>{1000, 2000, 4000, 8000, 16000, 30000, 30000, 30000}));
    EXPECT_EQ(keeper.downMs(now + 5), now);
    EXPECT_EQ(keeper.lastOpenError(), QString());
    // The next outage starts from one second again.
    EXPECT_FALSE(keeper.exchange(kCommand, 15, 100, now).error.isEmpty());
    EXPECT_EQ(keeper.msUntilReopen(now), kFirstReopenMs);
    EXPECT_EQ(keeper.outages(), 2);
}

struct Target {
    const char *name;
    const char *text;
    const char *host; // nullptr: refused
    quint16 port;
};

std::ostream &operator<<(std::ostream &os, const Target &t) {
    return os << t.name;
}

const Target kTargets[] = {
    {"name_and_port", "plc-gw.local:4001", "plc-gw.local", 4001},
    {"ipv4", "192.168.0.7:502", "192.168.0.7", 502},
    {"ipv6_in_brackets", "[::1]:4001", "::1", 4001},
    {"ipv6_without_brackets", "::1:4001", nullptr, 0},
    {"no_port", "plc-gw", nullptr, 0},
    {"port_zero", "plc-gw:0", nullptr, 0},
    {"port_too_big", "plc-gw:65536", nullptr, 0},
    {"no_host", ":4001", nullptr, 0},
    {"port_not_a_number", "plc-gw:40x1", nullptr, 0},
};

class TcpTargetTest : public ::testing::TestWithParam<Target> {};

TEST_P(TcpTargetTest, Parses) {
    const Target &t = GetParam();
    QString error;
    const std::optional<TcpTarget> got = parseTcpTarget(QLatin1String(t.text), &error);
    if (t.host == nullptr) {
        EXPECT_FALSE(got);
        EXPECT_TRUE(error.contains(QLatin1String("HOST:PORT"))) << error.toStdString();
        return;
    }
    ASSERT_TRUE(got) << error.toStdString();
    EXPECT_EQ(got->host, QLatin1String(t.host));
    EXPECT_EQ(got->port, t.port);
}

INSTANTIATE_TEST_SUITE_P(Table, TcpTargetTest, ::testing::ValuesIn(kTargets),
                         [](const auto &info) { return std::string(info.param.name); });

TEST(SerialLine, ReportsAPortThatDoesNotOpen) {
    PortSettings settings;
    settings.name = QStringLiteral("/nonexistent/ttyS9");
    SerialLine line(settings);
    EXPECT_TRUE(line.open().startsWith(QLatin1String("cannot open /nonexistent/ttyS9")));
}

TEST(TcpLine, ReportsAConnectionRefused) {
    // Port 1 takes a privileged listener, which no test machine runs.
    TcpLine line(TcpTarget{QStringLiteral("127.0.0.1"), 1}, 2000);
    EXPECT_TRUE(line.open().startsWith(QLatin1String("cannot connect to 127.0.0.1:1")));
}

} // namespace
} // namespace host
