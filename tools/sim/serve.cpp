/*
 * Runs the simulated line on a pseudo-terminal or a serial device in one poll loop. serve() sets
 * up the signal pipe, opens the port and hands it to a Server. Each pass of run() moves the line's
 * clock on, sends the replies that are due, then sleeps until the port, the signal pipe or the
 * next deadline wakes it. takeInput() passes received bytes to the Line and queues its replies
 * with a due time; sendDue() writes them from the front of that queue, at line speed when pacing
 * is on. The blocked_ flag ties sending to polling: a write the port does not take in full sets
 * it, and POLLOUT clears it.
 */
#include "serve.h"

#include "codec.h"
#include "dump.h"
#include "line.h"
#include "port.h"

#include <QByteArray>
#include <algorithm>
#include <cerrno>
#include <chrono>
#include <csignal>
#include <cstdio>
#include <deque>
#include <fcntl.h>
#include <poll.h>
#include <unistd.h>

namespace sim {

namespace {

using Clock = std::chrono::steady_clock;
using Nanos = std::chrono::nanoseconds;

// Signals reach the loop through this pipe; the handler only writes the signal number.
int gSignalPipe[2] = {-1, -1};

// Restricted to write(), which may be called from a signal handler. errno is put back because the
// signal can land between a failed call in the loop and the test of its errno.
extern "C" void onSignal(int signo) {
    const int saved = errno;
    const unsigned char byte = static_cast<unsigned char>(signo);
    [[maybe_unused]] const ssize_t n = write(gSignalPipe[1], &byte, 1);
    errno = saved;
}

bool installSignals() {
    // Non-blocking on both ends: the handler cannot hang on a full pipe, and the read loop in
    // handleSignals() ends once the pipe is empty.
    if (pipe2(gSignalPipe, O_NONBLOCK | O_CLOEXEC) != 0) {
        return false;
    }
    struct sigaction action {};
    action.sa_handler = onSignal;
    sigemptyset(&action.sa_mask);
    for (int signo : {SIGTERM, SIGINT, SIGUSR1, SIGUSR2}) {
        if (sigaction(signo, &action, nullptr) != 0) {
            return false;
        }
    }
    // With SIGPIPE ignored, a write to a peer that has gone fails with an errno that sendDue() can
    // report, instead of ending the process without a summary.
    std::signal(SIGPIPE, SIG_IGN);
    return true;
}

// A reply frame waiting for its time on the line.
struct Pending {
    // The earliest start; sendDue() waits longer when the reply before it still occupies the line.
    Clock::time_point due;
    QByteArray bytes;
    QByteArray faults; // for the log
    // Bytes the port has accepted so far. 0 also means that the reply has not started, so its due
    // time still applies.
    int sent = 0;
    Clock::time_point started;
};

class Server {
public:
    Server(const SimOptions &options, const Port &port)
        : options_(options), port_(port), line_(options.line), start_(Clock::now()),
          lastAdvance_(start_), lineFree_(start_) {
        // Time one character takes on the line: 11 bits at 9600 baud give 1145833 ns. sendDue()
        // divides by it when pacing, so it must not be 0.
        const double seconds = static_cast<double>(bitsPerChar(options.serial)) /
                               static_cast<double>(options.serial.baud);
        charTime_ = Nanos(static_cast<Nanos::rep>(seconds * 1e9));
        turnaround_ = std::chrono::milliseconds(options.turnaroundScans * options.scanMs);
    }

    int run();

private:
    void log(const char *direction, const QByteArray &bytes, const QByteArray &note = {});
    void advanceTime(Clock::time_point now);
    void takeInput(Clock::time_point now);
    void sendDue(Clock::time_point now);
    [[nodiscard]] Clock::time_point nextWake(Clock::time_point now) const;
    void handleSignals();
    void printDump();
    void printSummary();

    // Held by reference, so the options must outlive the server.
    const SimOptions &options_;
    Port port_;
    Line line_;
    Clock::time_point start_;
    Clock::time_point lastAdvance_;
    Clock::time_point lineFree_; // when the last paced character has left
    Nanos charTime_{};
    Nanos turnaround_{};
    std::deque<Pending> queue_;
    bool blocked_ = false; // the port took less than offered: wait until it is writable
    bool stop_ = false;
    // Makes the timed switch-off happen once, so that a later SIGUSR1 can turn faults on again and
    // they stay on.
    bool faultsTimedOut_ = false;
    bool portFailed_ = false;
};

void Server::log(const char *direction, const QByteArray &bytes, const QByteArray &note) {
    if (!options_.verbose) {
        return;
    }
    const double t = std::chrono::duration<double>(Clock::now() - start_).count();
    std::fprintf(stderr, "[%9.3f] %-4s %s%s%s\n", t, direction, printable(bytes).constData(),
                 note.isEmpty() ? "" : "  ", note.constData());
}

void Server::advanceTime(Clock::time_point now) {
    // Only whole milliseconds are handed on, and lastAdvance_ moves by just that much. After 2.7
    // ms the line advances by 2 and the other 0.7 ms counts towards the next pass, so frequent
    // wakes lose no time.
    const auto ms = std::chrono::duration_cast<std::chrono::milliseconds>(now - lastAdvance_);
    if (ms.count() > 0) {
        line_.advance(static_cast<int>(ms.count()));
        lastAdvance_ += ms;
    }
    // A negative setting means no time limit; 0 switches the faults off on the first pass.
    if (options_.faultsForSeconds >= 0 && !faultsTimedOut_ &&
        std::chrono::duration<double>(now - start_).count() >= options_.faultsForSeconds) {
        faultsTimedOut_ = true;
        line_.faults().setEnabled(false);
        std::fprintf(stderr, "cpmlink-sim: fault injection off (--faults-for-seconds)\n");
    }
}

void Server::takeInput(Clock::time_point now) {
    char buffer[4096];
    // One read per wake is enough: bytes beyond the buffer keep the port readable, so the next
    // ppoll returns at once.
    const ssize_t n = read(port_.fd, buffer, sizeof buffer);
    if (n == 0) {
        // A terminal reads 0 bytes only when it has hung up: the device is gone.
        std::fprintf(stderr, "cpmlink-sim: the port was closed\n");
        portFailed_ = true;
        return;
    }
    if (n < 0) {
        // EAGAIN and EINTR only mean that there is nothing to take now; any other error ends the
        // run with exit code 1.
        if (errno != EAGAIN && errno != EINTR) {
            std::perror("cpmlink-sim: read");
            portFailed_ = true;
        }
        return;
    }
    for (const Exchange &exchange : line_.receive(QByteArray(buffer, static_cast<int>(n)))) {
        log("in", exchange.received.bytes, exchange.note);
        for (const Outgoing &out : exchange.replies) {
            if (out.bytes.isEmpty()) {
                log("drop", QByteArray(), "reply dropped");
                continue;
            }
            // A paced line also carries the command at its speed: the host's bytes arrived at
            // once here, but on the line the last of them arrives only after all have passed.
            const Nanos inbound =
                options_.pace ? charTime_ * exchange.received.bytes.size() : Nanos(0);
            Pending pending;
            // Example with pacing: a 20-character command at 1 ms per character and a turnaround
            // of 10 ms make the reply due 30 ms from now, plus any extra delay of its own.
            pending.due =
                now + inbound + turnaround_ + std::chrono::milliseconds(out.extraDelayMs);
            pending.bytes = out.bytes;
            if (options_.verbose) {
                // The names only show in the log.
                for (int k = 0; k < kFaultKinds; ++k) {
                    if (out.has(static_cast<FaultKind>(k))) {
                        pending.faults += QByteArray(pending.faults.isEmpty() ? "" : ",") +
                                          faultName(static_cast<FaultKind>(k));
                    }
                }
            }
            // Queued in the order of the exchanges, not by due time: a delayed reply also holds
            // back those behind it.
            queue_.push_back(pending);
        }
    }
}

void Server::sendDue(Clock::time_point now) {
    while (!queue_.empty() && !blocked_) {
        Pending &head = queue_.front();
        if (head.sent == 0) {
            // Replies go out in order and, when paced, one after the other on the line.
            if (now < std::max(head.due, lineFree_)) {
                return;
            }
            head.started = now;
            log("out", head.bytes, head.faults);
        }
        int upTo = head.bytes.size();
        if (options_.pace) {
            const auto elapsed = now - head.started;
            // The first character leaves at once and one more after each full character time: 2.5
            // character times after the start, 3 may be out. A late wake catches up by writing
            // several together.
            upTo = std::min<qint64>(upTo, 1 + elapsed / charTime_);
        }
        if (upTo > head.sent) {
            const ssize_t n = write(port_.fd, head.bytes.constData() + head.sent,
                                    static_cast<size_t>(upTo - head.sent));
            if (n < 0) {
                if (errno == EAGAIN || errno == EINTR) {
                    // The reply stays at the front with its sent count, and sending resumes from
                    // there once ppoll reports the port writable.
                    blocked_ = true;
                    return;
                }
                std::perror("cpmlink-sim: write");
                portFailed_ = true;
                return;
            }
            head.sent += static_cast<int>(n);
            if (head.sent < upTo) {
                blocked_ = true;
                return;
            }
        }
        if (head.sent < head.bytes.size()) {
            return; // the next paced character is not due yet
        }
        if (options_.pace) {
            // The last character is written at the start of its own slot. For 10 characters that
            // is 9 character times after the start, but the line is free only after 10.
            lineFree_ = head.started + charTime_ * head.bytes.size();
        }
        queue_.pop_front();
    }
}

// Gives the earliest moment at which the loop has something to do. While blocked_ is set the queue
// is left out, since a reply already overdue would make the loop spin until the port is writable.
Clock::time_point Server::nextWake(Clock::time_point now) const {
    // Live values move in 0.1 s steps; waking a little more often keeps them on time.
    Clock::time_point wake = now + std::chrono::milliseconds(options_.line.live ? 50 : 1000);
    if (options_.seconds > 0) {
        wake = std::min(wake, start_ + std::chrono::duration_cast<Nanos>(
                                           std::chrono::duration<double>(options_.seconds)));
    }
    if (options_.faultsForSeconds >= 0 && !faultsTimedOut_) {
        wake =
            std::min(wake, start_ + std::chrono::duration_cast<Nanos>(
                                        std::chrono::duration<double>(options_.faultsForSeconds)));
    }
    if (!queue_.empty() && !blocked_) {
        const Pending &head = queue_.front();
        // With n characters sent, the next is due n character times after the start, which matches
        // the count in sendDue().
        wake = std::min(wake, head.sent == 0 ? std::max(head.due, lineFree_)
                                             : head.started + charTime_ * (head.sent));
    }
    return std::max(wake, now);
}

void Server::handleSignals() {
    unsigned char signo = 0;
    // Several signals may have arrived since the last pass, so the pipe is read until it is empty.
    while (read(gSignalPipe[0], &signo, 1) == 1) {
        switch (signo) {
        case SIGTERM:
        case SIGINT:
            stop_ = true;
            break;
        case SIGUSR1:
            line_.faults().setEnabled(!line_.faults().enabled());
            std::fprintf(stderr, "cpmlink-sim: fault injection %s\n",
                         line_.faults().enabled() ? "on" : "off");
            break;
        case SIGUSR2:
            printDump();
            break;
        default:
            break;
        }
    }
}

void Server::printDump() {
    for (const QString &text : dumpLines(line_, options_.dumps)) {
        std::fprintf(stdout, "%s\n", text.toLatin1().constData());
    }
    // Flushed so that a program reading the output through a pipe gets the dump at once.
    std::fflush(stdout);
}

void Server::printSummary() {
    const LineStats &stats = line_.stats();
    const FaultInjector &faults = line_.faults();
    std::fprintf(stderr,
                 "cpmlink-sim: frames received %d, bare CRs %d, answered %d, ignored %d, "
                 "faults injected %d (drop %d, bad-fcs %d, truncate %d, delay %d, late %d)\n",
                 stats.framesReceived, stats.delimiters, stats.answered, stats.ignored,
                 faults.total(), faults.count(FaultKind::Drop), faults.count(FaultKind::BadFcs),
                 faults.count(FaultKind::Truncate), faults.count(FaultKind::Delay),
                 faults.count(FaultKind::Late));
}

int Server::run() {
    while (!stop_ && !portFailed_) {
        const Clock::time_point now = Clock::now();
        advanceTime(now);
        // Leaving by break still reaches the final dump and summary below.
        if (options_.seconds > 0 &&
            std::chrono::duration<double>(now - start_).count() >= options_.seconds) {
            break;
        }
        sendDue(now);

        // POLLOUT is asked for only while blocked: a port with room is always writable, and ppoll
        // would return at once on every pass.
        pollfd fds[2] = {{port_.fd, static_cast<short>(POLLIN | (blocked_ ? POLLOUT : 0)), 0},
                         {gSignalPipe[0], POLLIN, 0}};
        const Nanos wait = nextWake(Clock::now()) - Clock::now();
        // Stays zero when the deadline has already passed, so ppoll only checks and returns.
        // Nanoseconds matter here because a paced character can take about a millisecond, too fine
        // for the whole milliseconds of poll().
        timespec timeout{};
        if (wait.count() > 0) {
            timeout.tv_sec = static_cast<time_t>(wait.count() / 1000000000);
            timeout.tv_nsec = static_cast<long>(wait.count() % 1000000000);
        }
        if (ppoll(fds, 2, &timeout, nullptr) < 0) {
            // A signal interrupted the wait. The handler has already written its byte, so the next
            // ppoll finds the pipe readable.
            if (errno == EINTR) {
                continue;
            }
            std::perror("cpmlink-sim: poll");
            portFailed_ = true;
            break;
        }
        if (fds[1].revents & POLLIN) {
            handleSignals();
        }
        if (fds[0].revents & POLLOUT) {
            blocked_ = false;
        }
        // Hang-up and error also go through read(), whose result tells whether the port has
        // failed.
        if (fds[0].revents & (POLLIN | POLLHUP | POLLERR)) {
            takeInput(Clock::now());
        }
    }
    printDump();
    printSummary();
    return portFailed_ ? 1 : 0;
}

} // namespace

int serve(const SimOptions &options) {
    // Done before the port is opened, so that a signal sent as soon as the path is printed already
    // goes through the pipe.
    if (!installSignals()) {
        std::perror("cpmlink-sim: signals");
        return 1;
    }
    QString error;
    const std::optional<Port> port =
        options.port == PortKind::Pty ? openPty(&error) : openSerialDevice(options.serial, &error);
    if (!port) {
        std::fprintf(stderr, "cpmlink-sim: %s\n", error.toLocal8Bit().constData());
        return 1;
    }
    if (options.port == PortKind::Pty) {
        // Tells whoever started the simulator which path to open. It is flushed because stdout is
        // buffered when it is not a terminal.
        std::fprintf(stdout, "PTY %s\n", port->slavePath.toLocal8Bit().constData());
        std::fflush(stdout);
    }
    Port opened = *port;
    int code = 0;
    {
        // The inner scope ends the server before its descriptor is closed.
        Server server(options, opened);
        code = server.run();
    }
    closePort(opened);
    return code;
}

} // namespace sim
