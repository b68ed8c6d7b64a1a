// What the programs that drive the simulator share: the driver loaded with dlopen the way a
// host loads it (by cpmlink-host's own loader), the simulator started as a child process on a
// pseudo-terminal, and one exchange of the host loop (flush the input, write the frame, collect
// the reply with a time-out). Plain POSIX and Qt Core, no benchmark library: these programs
// measure a line.
#ifndef CPMLINK_BENCH_HOST_LOOP_H
#define CPMLINK_BENCH_HOST_LOOP_H

#include "cpu_time.h"
#include "driver_loader.h"

#include <cpmlink/driver.h>
#include <cpmlink/records.h>

#include <QByteArray>
#include <QString>

#include <fcntl.h>
#include <poll.h>
#include <signal.h>
#include <sys/wait.h>
#include <termios.h>
#include <unistd.h>

#include <cerrno>
#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <string>
#include <vector>

namespace bench {

// Reply time-out of the host loop, the usual default of serial masters in this field.
constexpr int kReplyTimeoutMs = 1000;

// The directory of this executable, for finding the driver and the simulator of its build.
inline std::string exeDir() {
    char path[4096];
    const ssize_t n = readlink("/proc/self/exe", path, sizeof path - 1);
    if (n <= 0)
        return ".";
    path[n] = '\0';
    std::string s(path);
    const size_t slash = s.rfind('/');
    return slash == std::string::npos ? "." : s.substr(0, slash);
}

// The build's driver as a host finds it: BUILD/lib/libcpmlink.so.1 beside BUILD/bin.
inline std::string defaultDriverPath() { return exeDir() + "/../lib/libcpmlink.so.1"; }
inline std::string defaultSimPath() { return exeDir() + "/cpmlink-sim"; }

// Loads the driver at `path` into `driver`, all its entry points resolved. Empty on success,
// else why not.
inline std::string loadDriver(host::DriverLibrary &driver, const std::string &path) {
    return driver.load(QString::fromStdString(path)).toStdString();
}

inline void ignoreNotice(int, int, int, int) {}

// cpmlink-sim as a child process: started with --pty, its pseudo-terminal read from the first
// line of its output, ended with SIGTERM to its own process id.
class Simulator {
public:
    ~Simulator() { stop(); }

    // The slave path of the simulator's pseudo-terminal, or empty (with `error` set).
    std::string start(const std::string &program, const std::vector<std::string> &args,
                      std::string &error) {
        int out[2];
        if (pipe(out) != 0) {
            error = std::string("pipe: ") + std::strerror(errno);
            return {};
        }
        char logName[] = "/tmp/cpmlink-bench-sim-XXXXXX";
        const int log = mkstemp(logName);
        if (log >= 0) {
            unlink(logName); // read back through the descriptor only
            logFd_ = log;
        }
        pid_ = fork();
        if (pid_ < 0) {
            error = std::string("fork: ") + std::strerror(errno);
            return {};
        }
        if (pid_ == 0) {
            dup2(out[1], STDOUT_FILENO);
            if (log >= 0)
                dup2(log, STDERR_FILENO);
            close(out[0]);
            close(out[1]);
            std::vector<char *> argv;
            argv.push_back(const_cast<char *>(program.c_str()));
            for (const std::string &a : args)
                argv.push_back(const_cast<char *>(a.c_str()));
            argv.push_back(nullptr);
            execv(program.c_str(), argv.data());
            std::fprintf(stderr, "cannot run %s: %s\n", program.c_str(), std::strerror(errno));
            _exit(127);
        }
        close(out[1]);
        outFd_ = out[0];
        std::string line;
        char c = 0;
        pollfd p{outFd_, POLLIN, 0};
        while (line.find('\n') == std::string::npos) {
            if (poll(&p, 1, 5000) <= 0 || read(outFd_, &c, 1) != 1) {
                error = "the simulator did not name its pseudo-terminal: " + log_();
                stop();
                return {};
            }
            line += c;
        }
        if (line.compare(0, 4, "PTY ") != 0) {
            error = "unexpected first line from the simulator: " + line;
            stop();
            return {};
        }
        return line.substr(4, line.size() - 5);
    }

    // Ends the simulator; true when it ended by the signal as asked (exit code 0).
    bool stop() {
        if (pid_ <= 0)
            return true;
        kill(pid_, SIGTERM);
        int status = 0;
        waitpid(pid_, &status, 0);
        pid_ = -1;
        if (outFd_ >= 0)
            close(outFd_);
        outFd_ = -1;
        const bool clean = WIFEXITED(status) && WEXITSTATUS(status) == 0;
        if (!clean)
            std::fprintf(stderr, "cpmlink-sim did not end cleanly: %s\n", log_().c_str());
        if (logFd_ >= 0)
            close(logFd_);
        logFd_ = -1;
        return clean;
    }

    // The simulator's own summary line (stderr), after stop().
    std::string log_() const {
        if (logFd_ < 0)
            return {};
        std::string text;
        char buf[4096];
        ssize_t n;
        off_t at = 0;
        while ((n = pread(logFd_, buf, sizeof buf, at)) > 0) {
            text.append(buf, static_cast<size_t>(n));
            at += n;
        }
        while (!text.empty() && (text.back() == '\n' || text.back() == '\r'))
            text.pop_back();
        return text;
    }

private:
    pid_t pid_ = -1;
    int outFd_ = -1;
    int logFd_ = -1;
};

// How the host waits for reply characters: poll() with the time left, then read() what came;
// or a blocking read() that the terminal itself times out (VMIN 0, VTIME the time-out in
// tenths of a second), one system call a wait instead of two.
enum class Wait { Poll, Termios };

// The host's end of a serial line: a pseudo-terminal slave opened by its path, raw.
class Port {
public:
    ~Port() {
        if (fd_ >= 0)
            close(fd_);
    }

    std::string open(const std::string &path, int baud, Wait wait = Wait::Termios) {
        wait_ = wait;
        const int nonBlocking = wait == Wait::Poll ? O_NONBLOCK : 0;
        fd_ = ::open(path.c_str(), O_RDWR | O_NOCTTY | O_CLOEXEC | nonBlocking);
        if (fd_ < 0)
            return "cannot open " + path + ": " + std::strerror(errno);
        termios tio{};
        if (tcgetattr(fd_, &tio) != 0)
            return std::string("tcgetattr: ") + std::strerror(errno);
        // A pseudo-terminal has no character framing: raw, and the speed for the record only.
        cfmakeraw(&tio);
        tio.c_cc[VMIN] = wait == Wait::Poll ? 1 : 0;
        tio.c_cc[VTIME] = wait == Wait::Poll ? 0 : static_cast<cc_t>((kReplyTimeoutMs + 99) / 100);
        const speed_t speed = baud == 9600 ? B9600 : baud == 19200 ? B19200 : B115200;
        cfsetispeed(&tio, speed);
        cfsetospeed(&tio, speed);
        if (tcsetattr(fd_, TCSANOW, &tio) != 0)
            return std::string("tcsetattr: ") + std::strerror(errno);
        return {};
    }

    // One exchange as the host loop does it: what is left of earlier input is flushed, the
    // frame written whole, and the reply collected until `replyLength` characters are in (or
    // "*\r" ends it when the length is not known, -1) or the time-out passes. `reply` is
    // resized to what came. True when the reply is complete; errors are fatal (`error` set).
    bool exchange(const QByteArray &frame, int replyLength, QByteArray &reply,
                  std::string &error) {
        tcflush(fd_, TCIFLUSH);
        const char *p = frame.constData();
        size_t left = static_cast<size_t>(frame.size());
        while (left > 0) {
            const ssize_t n = write(fd_, p, left);
            if (n < 0) {
                if (errno == EAGAIN || errno == EINTR) {
                    pollfd w{fd_, POLLOUT, 0};
                    poll(&w, 1, kReplyTimeoutMs);
                    continue;
                }
                error = std::string("write: ") + std::strerror(errno);
                return false;
            }
            p += n;
            left -= static_cast<size_t>(n);
        }
        const int want = replyLength > 0 ? replyLength : 280; // any length: up to a frame's most
        if (reply.size() != want)
            reply.resize(want);
        char *buf = reply.data();
        int got = 0;
        const auto deadline =
            std::chrono::steady_clock::now() + std::chrono::milliseconds(kReplyTimeoutMs);
        for (;;) {
            if (replyLength > 0 ? got >= replyLength
                                : got >= 2 && buf[got - 2] == '*' && buf[got - 1] == '\r')
                break;
            const auto now = std::chrono::steady_clock::now();
            if (now >= deadline || got >= want)
                break;
            if (wait_ == Wait::Termios) {
                // Returns what has come as soon as anything has, or 0 after VTIME of silence.
                const ssize_t n = read(fd_, buf + got, static_cast<size_t>(want - got));
                if (n < 0 && errno != EINTR) {
                    error = std::string("read: ") + std::strerror(errno);
                    return false;
                }
                if (n == 0)
                    break; // the terminal's time-out: no reply
                if (n > 0)
                    got += static_cast<int>(n);
                continue;
            }
            pollfd r{fd_, POLLIN, 0};
            const int ms = static_cast<int>(
                std::chrono::duration_cast<std::chrono::milliseconds>(deadline - now).count() + 1);
            const int ready = poll(&r, 1, ms);
            if (ready < 0 && errno != EINTR) {
                error = std::string("poll: ") + std::strerror(errno);
                return false;
            }
            if (ready <= 0)
                continue;
            const ssize_t n = read(fd_, buf + got, static_cast<size_t>(want - got));
            if (n < 0 && errno != EAGAIN && errno != EINTR) {
                error = std::string("read: ") + std::strerror(errno);
                return false;
            }
            if (n == 0) {
                error = "the line was hung up";
                return false;
            }
            if (n > 0)
                got += static_cast<int>(n);
        }
        const bool complete = replyLength > 0 ? got == replyLength : got >= 2;
        reply.resize(got);
        return complete;
    }

private:
    int fd_ = -1;
    Wait wait_ = Wait::Termios;
};

// Arguments of the form --name VALUE or --name=VALUE.
inline bool optionValue(int argc, char **argv, int &i, const char *name, std::string &value) {
    const size_t len = std::strlen(name);
    if (std::strcmp(argv[i], name) == 0 && i + 1 < argc) {
        value = argv[++i];
        return true;
    }
    if (std::strncmp(argv[i], name, len) == 0 && argv[i][len] == '=') {
        value = argv[i] + len + 1;
        return true;
    }
    return false;
}

} // namespace bench

#endif
