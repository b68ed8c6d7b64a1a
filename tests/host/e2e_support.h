// What the end-to-end tests of cpmlink-host share: running the host built beside them (with the
// real driver and cpmlink-sim) and reading its --json output.
#ifndef CPMLINK_TESTS_HOST_E2E_SUPPORT_H
#define CPMLINK_TESTS_HOST_E2E_SUPPORT_H

#include <QDeadlineTimer>
#include <QFileInfo>
#include <QJsonDocument>
#include <QJsonObject>
#include <QList>
#include <QProcess>
#include <QString>
#include <QStringList>

#include <gtest/gtest.h>

#include <functional>
#include <ostream>
#include <string>

namespace e2e {

// The longest any one step of a live run may take on a loaded machine.
constexpr int kPatienceMs = 30000;

inline bool isEvent(const QJsonObject &o, const char *event) {
    return o.value(QStringLiteral("event")).toString() == QLatin1String(event);
}

// The last event of the kind among `events`, or an empty object.
inline QJsonObject lastEvent(const QList<QJsonObject> &events, const char *event) {
    for (int i = events.size() - 1; i >= 0; --i) {
        if (isEvent(events[i], event)) {
            return events[i];
        }
    }
    return {};
}

struct HostRun {
    int exitCode = -1;
    QList<QJsonObject> events; // the JSON lines of stdout
    QString out;
    QString err;

    // The last event of the kind, or an empty object.
    QJsonObject last(const char *event) const { return lastEvent(events, event); }
    int count(const char *event) const {
        int n = 0;
        for (const QJsonObject &o : events) {
            n += isEvent(o, event) ? 1 : 0;
        }
        return n;
    }
};

// The host under test: the one built beside the tests, or CPMLINK_HOST_BINARY.
inline QString hostBinary() {
    const QString env = qEnvironmentVariable("CPMLINK_HOST_BINARY");
    return env.isEmpty() ? QStringLiteral(HOST_BINARY) : env;
}

inline QString binDir() {
    return QFileInfo(hostBinary()).absolutePath();
}
inline bool haveDriver() {
    return QFileInfo::exists(binDir() + QStringLiteral("/../lib/libcpmlink.so"));
}
inline QString simBinary() {
    return binDir() + QStringLiteral("/cpmlink-sim");
}
inline bool haveSimulator() {
    return QFileInfo::exists(simBinary());
}

inline HostRun runHost(const QStringList &arguments, int timeoutMs = 60000) {
    QProcess p;
    p.start(hostBinary(), arguments);
    HostRun r;
    if (!p.waitForFinished(timeoutMs)) {
        p.kill();
        p.waitForFinished();
        r.err = QStringLiteral("did not end");
        return r;
    }
    r.exitCode = p.exitStatus() == QProcess::NormalExit ? p.exitCode() : -1;
    r.out = QString::fromLocal8Bit(p.readAllStandardOutput());
    r.err = QString::fromLocal8Bit(p.readAllStandardError());
    for (const QString &line : r.out.split(QLatin1Char('\n'), Qt::SkipEmptyParts)) {
        const QJsonDocument d = QJsonDocument::fromJson(line.toUtf8());
        if (d.isObject()) {
            r.events << d.object();
        }
    }
    return r;
}

inline QStringList split(const char *s) {
    return QString::fromUtf8(s).split(QLatin1Char(' '), Qt::SkipEmptyParts);
}
inline QStringList split(const QString &s) {
    return s.split(QLatin1Char(' '), Qt::SkipEmptyParts);
}

// How the host frames its requests: Host Link text, or binary frames on an 8-bit line.
struct Framing {
    const char *name; // for test names
    bool binary;
};
constexpr Framing kHostLink{"host_link", false};
constexpr Framing kBinary{"binary", true};

inline std::ostream &operator<<(std::ostream &os, const Framing &f) {
    return os << f.name;
}

// The host with --json in the framing; `simArgs` go to the simulator. In binary frames the
// simulator runs on 8 data bits too, so that a paced line carries 8-bit characters.
inline HostRun runFramed(const Framing &framing, const QString &hostArgs,
                         const QString &simArgs = QString()) {
    QStringList args = split(hostArgs);
    QString sim = simArgs;
    if (framing.binary) {
        args << QStringLiteral("--binary") << QStringLiteral("--data-bits") << QStringLiteral("8");
        sim = (QStringLiteral("--data-bits 8 ") + simArgs).trimmed();
    }
    args << QStringLiteral("--json");
    if (!sim.isEmpty()) {
        args << QStringLiteral("--sim-args") << sim;
    }
    return runHost(args);
}

} // namespace e2e

#define NEED_LINE()                                                                                \
    do {                                                                                           \
        if (!e2e::haveDriver() || !e2e::haveSimulator()) {                                         \
            GTEST_SKIP() << "the driver library or cpmlink-sim is not built";                      \
        }                                                                                          \
    } while (0)

namespace e2e {

inline std::string describe(const HostRun &r) {
    return ("exit " + QString::number(r.exitCode) + "\nstdout:\n" + r.out + "\nstderr:\n" + r.err)
        .toStdString();
}

// The entry of `label` in the --verify read-back of the last write event, and its value.
inline QJsonObject verifyEntry(const HostRun &r, const char *label) {
    return r.last("write")
        .value(QStringLiteral("verify"))
        .toObject()
        .value(QLatin1String(label))
        .toObject();
}
inline QJsonValue verified(const HostRun &r, const char *label) {
    return verifyEntry(r, label).value(QStringLiteral("value"));
}

// A cpmlink-sim that runs while a test drives the host against it: on a stable path (--pty
// --link) or a TCP port (--tcp-listen).
class LiveSim {
public:
    ~LiveSim() { stop(); }

    // Starts it; returns the first line of its stdout ("PTY ..." or "TCP ADDR:PORT").
    QString start(const QStringList &arguments) {
        process_.start(simBinary(), arguments);
        if (!process_.waitForStarted(kPatienceMs)) {
            return {};
        }
        while (!process_.canReadLine() && process_.waitForReadyRead(kPatienceMs)) {
        }
        return QString::fromLocal8Bit(process_.readLine()).trimmed();
    }
    void stop() {
        if (process_.state() != QProcess::NotRunning) {
            process_.terminate(); // SIGTERM to this process alone
            if (!process_.waitForFinished(kPatienceMs)) {
                process_.kill();
                process_.waitForFinished();
            }
        }
    }

private:
    QProcess process_;
};

// The host, running while a test reads its --json events as they come and types into its stdin.
class LiveHost {
public:
    explicit LiveHost(const QStringList &arguments) {
        process_.start(hostBinary(), arguments);
        process_.waitForStarted(kPatienceMs);
    }
    explicit LiveHost(const QString &arguments)
        : LiveHost(arguments.split(QLatin1Char(' '), Qt::SkipEmptyParts)) {}
    ~LiveHost() {
        if (process_.state() != QProcess::NotRunning) {
            process_.kill();
            process_.waitForFinished();
        }
    }
    LiveHost(const LiveHost &) = delete;
    LiveHost &operator=(const LiveHost &) = delete;

    void type(const char *line) {
        process_.write(line);
        process_.write("\n");
        process_.waitForBytesWritten();
    }

    // The first event from now on that `match` accepts, taking the events before it; an empty
    // object when none came within `ms` or the host ended without one.
    QJsonObject waitFor(const std::function<bool(const QJsonObject &)> &match,
                        int ms = kPatienceMs) {
        const QDeadlineTimer deadline(ms);
        bool drained = false;
        for (;;) {
            while (process_.canReadLine()) {
                const QByteArray line = process_.readLine();
                out_ += QString::fromLocal8Bit(line);
                const QJsonDocument d = QJsonDocument::fromJson(line);
                if (d.isObject()) {
                    events_ << d.object();
                    if (match(d.object())) {
                        return d.object();
                    }
                }
            }
            if (process_.state() == QProcess::NotRunning) {
                if (drained) {
                    return {};
                }
                drained = true; // what it printed before it ended is read once more
                process_.waitForFinished(0);
                continue;
            }
            if (deadline.hasExpired()) {
                return {};
            }
            process_.waitForReadyRead(100);
        }
    }
    // Whether an event that `match` accepts comes within `ms`.
    bool sees(const std::function<bool(const QJsonObject &)> &match, int ms = kPatienceMs) {
        return !waitFor(match, ms).isEmpty();
    }
    QJsonObject waitForEvent(const char *event, int ms = kPatienceMs) {
        return waitFor([event](const QJsonObject &o) { return isEvent(o, event); }, ms);
    }

    // Ends the run as Ctrl-C would and returns its summary.
    QJsonObject stop() {
        process_.terminate();
        const QJsonObject summary = waitForEvent("summary", kPatienceMs);
        process_.waitForFinished(kPatienceMs);
        return summary;
    }
    // Waits for the end; the exit code, -1 when it did not end.
    int finish() {
        if (!process_.waitForFinished(kPatienceMs)) {
            return -1;
        }
        waitFor([](const QJsonObject &) { return false; }); // the rest of stdout
        return process_.exitStatus() == QProcess::NormalExit ? process_.exitCode() : -1;
    }

    QJsonObject last(const char *event) const { return lastEvent(events_, event); }

    // What it printed so far, for a failure message.
    std::string describe() {
        out_ += QString::fromLocal8Bit(process_.readAllStandardOutput());
        err_ += QString::fromLocal8Bit(process_.readAllStandardError());
        return ("stdout:\n" + out_ + "\nstderr:\n" + err_).toStdString();
    }

private:
    QProcess process_;
    QList<QJsonObject> events_;
    QString out_;
    QString err_;
};

} // namespace e2e

#endif
