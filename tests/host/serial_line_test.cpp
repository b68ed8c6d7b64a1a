/*
 * Checks SerialLine::exchange() against a pseudo-terminal, with a thread playing the unit. The
 * host opens the slave side by its path, sends a command and collects the reply, while the thread
 * reads that command from the master side and answers in chunks. The rows cover stale input,
 * foreign frames, split, short and cut replies, and silence.
 */
#include "serial_line.h"

#include "printers.h"

#include <gtest/gtest.h>

#include <pty.h>
#include <sys/ioctl.h>
#include <termios.h>
#include <unistd.h>

#include <thread>

namespace host {
namespace {

// A pty pair: the host side opens the slave through SerialLine; the test plays the unit on the
// master.
class PtyPair {
public:
    PtyPair() {
        // openpty() is given no size for the name, so the buffer must be large enough for a pty
        // path.
        char name[128] = {};
        if (openpty(&master_, &slave_, name, nullptr, nullptr) == 0) {
            termios t{};
            tcgetattr(slave_, &t);
            // Raw mode keeps the terminal layer from echoing, from turning carriage returns into
            // newlines and from holding bytes back until a line ends.
            cfmakeraw(&t);
            tcsetattr(slave_, TCSANOW, &t);
            path_ = QString::fromLocal8Bit(name);
        }
    }
    ~PtyPair() {
        if (master_ >= 0) {
            close(master_);
        }
        if (slave_ >= 0) {
            close(slave_);
        }
    }
    int master() const { return master_; }

    // Waits until the host side's input holds `n` bytes.
    void awaitInput(int n) const {
        // Gives up after 1000 tries of at least 1 ms each and does not report it; the checks in
        // the test have to show the failure.
        for (int tries = 0; tries < 1000; ++tries) {
            int waiting = 0;
            if (ioctl(slave_, FIONREAD, &waiting) == 0 && waiting >= n) {
                return;
            }
            usleep(1000);
        }
    }
    QString path() const { return path_; }

    void send(const QByteArray &bytes) const {
        ssize_t done = 0;
        // A write may take only part of the bytes, so the rest is sent in further rounds; an error
        // ends the sending silently.
        while (done < bytes.size()) {
            const ssize_t n = write(master_, bytes.constData() + done, size_t(bytes.size() - done));
            if (n <= 0) {
                return;
            }
            done += n;
        }
    }

    // Reads one command of `size` bytes (a Host Link one ends at its carriage return).
    QByteArray receiveCommand(int size) const {
        QByteArray got;
        char c = 0;
        // Blocks until a byte comes. The carriage return ends binary commands too, so a binary
        // test command must not hold the byte 0x0D before its end.
        while (got.size() < size && read(master_, &c, 1) == 1) {
            got.append(c);
            if (c == '\r') {
                break;
            }
        }
        return got;
    }

private:
    int master_ = -1;
    // Kept open for the life of the pair, so the master has a peer before the host opens the path
    // and awaitInput() can ask for the input count.
    int slave_ = -1;
    QString path_;
};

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

// The rows copy the byte arrays above, which must therefore be defined first. Whole frames with
// another unit or header count as foreign, but a headless tail such as "3456*" is dropped
// uncounted. A reply cut off before its frame end is still handed over, marked incomplete.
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

class SerialLineTest : public ::testing::TestWithParam<Case> {};

TEST_P(SerialLineTest, CollectsTheReply) {
    const Case &c = GetParam();
    PtyPair pty;
    ASSERT_FALSE(pty.path().isEmpty());
    SerialLine line;
    PortSettings settings;
    settings.name = pty.path();
    settings.framingOptional = true;
    ASSERT_EQ(line.open(settings), QString());
    if (!c.waiting.isEmpty()) {
        pty.send(c.waiting);
        // The stale bytes must be in the input before exchange() starts. Arriving later,
        // "@00RD00999955*" has the right head and length and would pass for the answer.
        pty.awaitInput(c.waiting.size());
    }
    const QByteArray sent = c.command.isEmpty() ? kCommand : c.command;
    QByteArray command;
    // The unit answers only after it has read the command, so its reply cannot be among the bytes
    // waiting beforehand. Put no ASSERT between here and the join: it would return and destroy a
    // running thread, which ends the program.
    std::thread unit([&] {
        command = pty.receiveCommand(sent.size());
        for (const QByteArray &chunk : c.replyChunks) {
            pty.send(chunk);
        }
    });
    const LineReply reply = line.exchange(sent, c.replyLength, 300);
    // The thread writes `command`, so it may be read only after the join.
    unit.join();
    EXPECT_EQ(command, sent);
    EXPECT_EQ(reply.bytes, c.expected);
    EXPECT_EQ(reply.complete, c.complete);
    EXPECT_EQ(reply.foreignFrames, c.foreignFrames);
    // Silence and a truncated reply are not port errors; they show only in `complete`.
    EXPECT_TRUE(reply.error.isEmpty()) << reply.error.toStdString();
}

INSTANTIATE_TEST_SUITE_P(Table, SerialLineTest, ::testing::ValuesIn(kCases),
                         [](const auto &info) { return std::string(info.param.name); });

TEST(SerialLine, ReportsAPortThatDoesNotOpen) {
    SerialLine line;
    PortSettings settings;
    settings.name = QStringLiteral("/nonexistent/ttyS9");
    EXPECT_TRUE(line.open(settings).startsWith(QLatin1String("cannot open /nonexistent/ttyS9")));
}

} // namespace
} // namespace host
