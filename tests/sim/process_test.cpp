// The built program on a pseudo-terminal: a host's view of it. Every wait is bounded by a
// deadline; nothing sleeps for a fixed time.

#include <QByteArray>
#include <QString>
#include <QStringList>
#include <algorithm>
#include <cerrno>
#include <chrono>
#include <csignal>
#include <fcntl.h>
#include <gtest/gtest.h>
#include <optional>
#include <poll.h>
#include <spawn.h>
#include <string>
#include <sys/wait.h>
#include <termios.h>
#include <unistd.h>
#include <vector>

extern char **environ;

namespace {

using Clock = std::chrono::steady_clock;
constexpr std::chrono::milliseconds kPatience(5000);

// Reads from `fd` until `done(text)` holds or the deadline passes; false on timeout or EOF.
template <typename Done>
bool readUntil(int fd, std::string &text, Clock::time_point deadline, Done done) {
    while (!done(text)) {
        const auto left =
            std::chrono::duration_cast<std::chrono::milliseconds>(deadline - Clock::now());
        if (left.count() <= 0) {
            return false;
        }
        pollfd p{fd, POLLIN, 0};
        const int ready = poll(&p, 1, static_cast<int>(left.count()));
        if (ready < 0 && errno == EINTR) {
            continue;
        }
        if (ready <= 0) {
            return false;
        }
        char buffer[512];
        const ssize_t n = read(fd, buffer, sizeof buffer);
        if (n <= 0) {
            return done(text);
        }
        text.append(buffer, static_cast<size_t>(n));
    }
    return true;
}

// One cpmlink-sim process with its stdout and stderr on pipes. Only this process is ever
// signalled, by its own pid.
class SimProcess {
public:
    ~SimProcess() {
        if (pid_ > 0) {
            kill(pid_, SIGKILL);
            waitpid(pid_, nullptr, 0);
        }
        for (int fd : {out_, err_, pty_}) {
            if (fd >= 0) {
                close(fd);
            }
        }
    }

    bool start(const QStringList &args) {
        int outPipe[2];
        int errPipe[2];
        if (pipe(outPipe) != 0 || pipe(errPipe) != 0) {
            return false;
        }
        posix_spawn_file_actions_t actions;
        posix_spawn_file_actions_init(&actions);
        posix_spawn_file_actions_adddup2(&actions, outPipe[1], STDOUT_FILENO);
        posix_spawn_file_actions_adddup2(&actions, errPipe[1], STDERR_FILENO);
        posix_spawn_file_actions_addclose(&actions, outPipe[0]);
        posix_spawn_file_actions_addclose(&actions, errPipe[0]);
        std::vector<QByteArray> storage;
        storage.push_back(CPMLINK_SIM_BINARY);
        for (const QString &a : args) {
            storage.push_back(a.toLocal8Bit());
        }
        std::vector<char *> argv;
        for (QByteArray &s : storage) {
            argv.push_back(s.data());
        }
        argv.push_back(nullptr);
        const int rc =
            posix_spawn(&pid_, CPMLINK_SIM_BINARY, &actions, nullptr, argv.data(), environ);
        posix_spawn_file_actions_destroy(&actions);
        close(outPipe[1]);
        close(errPipe[1]);
        out_ = outPipe[0];
        err_ = errPipe[0];
        if (rc != 0) {
            pid_ = -1;
            return false;
        }
        return true;
    }

    // Reads the "PTY /dev/pts/N" line and opens that terminal as a host would.
    bool connect() {
        const Clock::time_point deadline = Clock::now() + kPatience;
        if (!readUntil(out_, stdout_, deadline,
                       [](const std::string &t) { return t.find('\n') != std::string::npos; })) {
            return false;
        }
        const size_t eol = stdout_.find('\n');
        const std::string first = stdout_.substr(0, eol);
        stdout_.erase(0, eol + 1);
        if (first.rfind("PTY /dev/", 0) != 0) {
            ADD_FAILURE() << "first line: " << first;
            return false;
        }
        pty_ = open(first.substr(4).c_str(), O_RDWR | O_NOCTTY);
        return pty_ >= 0;
    }

    // Sends a frame and collects what comes back until `terminators` CRs have arrived.
    std::string transact(const std::string &frame, int terminators = 1) {
        if (write(pty_, frame.data(), frame.size()) != static_cast<ssize_t>(frame.size())) {
            return "<write failed>";
        }
        std::string reply;
        readUntil(pty_, reply, Clock::now() + kPatience, [terminators](const std::string &t) {
            return std::count(t.begin(), t.end(), '\r') >= terminators;
        });
        return reply;
    }

    // Signals the process and waits for its end; returns its exit code, or -1.
    int stop(int signo = SIGTERM) {
        if (signo != 0) {
            kill(pid_, signo);
        }
        return waitForExit();
    }

    int waitForExit() {
        const Clock::time_point deadline = Clock::now() + kPatience;
        // Reading both pipes to their end keeps the child from blocking on a full pipe.
        readUntil(out_, stdout_, deadline, [](const std::string &) { return false; });
        readUntil(err_, stderr_, deadline, [](const std::string &) { return false; });
        int status = 0;
        while (Clock::now() < deadline) {
            const pid_t done = waitpid(pid_, &status, WNOHANG);
            if (done == pid_) {
                pid_ = -1;
                return WIFEXITED(status) ? WEXITSTATUS(status) : -1;
            }
            pollfd none{-1, 0, 0};
            poll(&none, 0, 10);
        }
        return -1;
    }

    // Waits until stdout holds `text`.
    bool waitForStdout(const std::string &text) {
        return readUntil(out_, stdout_, Clock::now() + kPatience, [&text](const std::string &t) {
            return t.find(text) != std::string::npos;
        });
    }

    pid_t pid() const { return pid_; }
    const std::string &out() const { return stdout_; }
    const std::string &err() const { return stderr_; }

private:
    pid_t pid_ = -1;
    int out_ = -1;
    int err_ = -1;
    int pty_ = -1;
    std::string stdout_;
    std::string stderr_;
};

TEST(Process, AnswersAFrameOnItsPty) {
    SimProcess sim;
    ASSERT_TRUE(sim.start({"--pty", "--no-live", "--seconds", "60"}));
    ASSERT_TRUE(sim.connect());
    EXPECT_EQ(sim.transact("@00RD0000000157*\r"), "@00RD00000056*\r");
    EXPECT_EQ(sim.stop(), 0);
    EXPECT_NE(sim.err().find("frames received 1,"), std::string::npos) << sim.err();
    EXPECT_NE(sim.err().find("answered 1,"), std::string::npos) << sim.err();
}

// On a paced line a character reaches the host once all its bits have passed, and the command's
// own characters come first: the reply can end no sooner than both frames' characters take.
// Only the lower bound is checked, which a loaded machine cannot break.
TEST(Process, PacedReplyEndsAfterBothFramesHavePassed) {
    SimProcess sim;
    ASSERT_TRUE(sim.start({"--pty", "--no-live", "--pace", "--baud", "1200", "--seconds", "60"}));
    ASSERT_TRUE(sim.connect());
    const std::string command = "@00RD0000000157*\r";
    const std::string expected = "@00RD00000056*\r";
    const auto sent = Clock::now();
    EXPECT_EQ(sim.transact(command), expected);
    const double seconds = std::chrono::duration<double>(Clock::now() - sent).count();
    const double characters = static_cast<double>(command.size() + expected.size());
    EXPECT_GE(seconds, characters * 11.0 / 1200.0);
    EXPECT_EQ(sim.stop(), 0);
}

TEST(Process, DumpAtExitShowsWhatTheHostWrote) {
    SimProcess sim;
    ASSERT_TRUE(sim.start(
        {"--pty", "--no-live", "--units", "0,3", "--dump-at-exit", "DM:100:2", "--seconds", "60"}));
    ASSERT_TRUE(sim.connect());
    EXPECT_EQ(sim.transact("@03SC0251*\r"), "@03SC0053*\r");
    EXPECT_EQ(sim.transact("@03WD0100ABCD123451*\r"), "@03WD0050*\r");
    EXPECT_EQ(sim.stop(SIGINT), 0);
    EXPECT_EQ(sim.out(), "0:DM100=0000\n0:DM101=0000\n3:DM100=ABCD\n3:DM101=1234\n");
}

TEST(Process, SplitResponseOverThePty) {
    SimProcess sim;
    ASSERT_TRUE(sim.start({"--pty", "--no-live", "--seconds", "60"}));
    ASSERT_TRUE(sim.connect());
    const std::string first = sim.transact("@00RD0100003155*\r");
    EXPECT_EQ(first.size(), 130u);
    EXPECT_EQ(first.substr(0, 7), "@00RD00");
    EXPECT_EQ(sim.transact("\r"), "000000*\r");
    EXPECT_EQ(sim.stop(), 0);
}

TEST(Process, Sigusr2DumpsWhileRunning) {
    SimProcess sim;
    ASSERT_TRUE(sim.start({"--pty", "--no-live", "--dump-at-exit", "HR:5:1", "--seconds", "60"}));
    ASSERT_TRUE(sim.connect());
    kill(sim.pid(), SIGUSR2);
    EXPECT_TRUE(sim.waitForStdout("0:HR5=0000\n"));
    EXPECT_EQ(sim.stop(), 0);
}

TEST(Process, SecondsEndsTheRunByItself) {
    SimProcess sim;
    ASSERT_TRUE(sim.start({"--pty", "--seconds", "0.2"}));
    ASSERT_TRUE(sim.connect());
    EXPECT_EQ(sim.stop(0), 0);
    EXPECT_NE(sim.err().find("frames received 0,"), std::string::npos) << sim.err();
}

TEST(Process, BadOptionExitsWithUsageError) {
    SimProcess sim;
    ASSERT_TRUE(sim.start({"--pty", "--drop", "200"}));
    EXPECT_EQ(sim.waitForExit(), 2);
    EXPECT_NE(sim.err().find("--drop"), std::string::npos) << sim.err();
}

TEST(Process, HelpNamesTheLiveAddresses) {
    SimProcess sim;
    ASSERT_TRUE(sim.start({"--help"}));
    EXPECT_EQ(sim.waitForExit(), 0);
    for (const char *text :
         {"--dump-at-exit", "--faults-for-seconds", "DM 0", "IR 0 bit 0", "TC 0", "SIGUSR1"}) {
        EXPECT_NE(sim.out().find(text), std::string::npos) << text;
    }
}

} // namespace
