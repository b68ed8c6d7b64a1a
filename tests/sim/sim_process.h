// One cpmlink-sim process started by a test, with a host's view of its line. Every wait is
// bounded by a deadline; nothing sleeps for a fixed time.
#ifndef CPMLINK_TESTS_SIM_SIM_PROCESS_H
#define CPMLINK_TESTS_SIM_SIM_PROCESS_H

#include <QByteArray>
#include <QString>
#include <QStringList>
#include <algorithm>
#include <arpa/inet.h>
#include <cerrno>
#include <chrono>
#include <csignal>
#include <fcntl.h>
#include <gtest/gtest.h>
#include <netinet/in.h>
#include <poll.h>
#include <spawn.h>
#include <string>
#include <sys/socket.h>
#include <sys/wait.h>
#include <termios.h>
#include <unistd.h>
#include <vector>

extern char **environ;

namespace sim_test {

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

    // Reads the first line, "PTY /dev/pts/N" or "TCP ADDR:PORT", and opens that terminal or
    // connects to that port as a host would.
    bool connect() {
        const Clock::time_point deadline = Clock::now() + kPatience;
        if (!readUntil(out_, stdout_, deadline,
                       [](const std::string &t) { return t.find('\n') != std::string::npos; })) {
            return false;
        }
        const size_t eol = stdout_.find('\n');
        const std::string first = stdout_.substr(0, eol);
        stdout_.erase(0, eol + 1);
        first_ = first;
        if (first.rfind("TCP ", 0) == 0) {
            pty_ = connectTcp(first.substr(4));
            return pty_ >= 0;
        }
        if (first.rfind("PTY /dev/", 0) != 0) {
            ADD_FAILURE() << "first line: " << first;
            return false;
        }
        pty_ = open(first.substr(4).c_str(), O_RDWR | O_NOCTTY);
        return pty_ >= 0;
    }

    // A connection to "ADDR:PORT", or -1.
    static int connectTcp(const std::string &address) {
        const size_t colon = address.rfind(':');
        sockaddr_in a{};
        a.sin_family = AF_INET;
        a.sin_port = htons(static_cast<uint16_t>(std::stoi(address.substr(colon + 1))));
        inet_pton(AF_INET, address.substr(0, colon).c_str(), &a.sin_addr);
        const int fd = socket(AF_INET, SOCK_STREAM | SOCK_CLOEXEC, 0);
        if (fd >= 0 && ::connect(fd, reinterpret_cast<sockaddr *>(&a), sizeof a) != 0) {
            close(fd);
            return -1;
        }
        return fd;
    }

    // The first line of stdout, once connect() has read it.
    const std::string &firstLine() const { return first_; }
    // The host's end of the line: closing it hangs up.
    int line() const { return pty_; }
    void hangUp() {
        if (pty_ >= 0) {
            close(pty_);
            pty_ = -1;
        }
    }

    // Sends a frame and collects what comes back until `terminators` CRs have arrived.
    std::string transact(const std::string &frame, int terminators = 1) {
        return transactOn(pty_, frame, terminators);
    }
    static std::string transactOn(int fd, const std::string &frame, int terminators = 1) {
        if (write(fd, frame.data(), frame.size()) != static_cast<ssize_t>(frame.size())) {
            return "<write failed>";
        }
        std::string reply;
        readUntil(fd, reply, Clock::now() + kPatience, [terminators](const std::string &t) {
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
    std::string first_;
};

} // namespace sim_test

#endif
