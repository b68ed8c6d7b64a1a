// What the end-to-end tests of cpmlink-host share: running the host built beside them (with the
// real driver and cpmlink-sim) and reading its --json output.
#ifndef CPMLINK_TESTS_HOST_E2E_SUPPORT_H
#define CPMLINK_TESTS_HOST_E2E_SUPPORT_H

#include <QFileInfo>
#include <QJsonDocument>
#include <QJsonObject>
#include <QList>
#include <QProcess>
#include <QString>
#include <QStringList>

#include <gtest/gtest.h>

#include <string>

namespace e2e {

struct HostRun {
    int exitCode = -1;
    QList<QJsonObject> events; // the JSON lines of stdout
    QString out;
    QString err;

    // The last event of the kind, or an empty object.
    QJsonObject last(const char *event) const {
        for (int i = events.size() - 1; i >= 0; --i) {
            if (events[i].value(QStringLiteral("event")).toString() == QLatin1String(event)) {
                return events[i];
            }
        }
        return {};
    }
    int count(const char *event) const {
        int n = 0;
        for (const QJsonObject &o : events) {
            n += o.value(QStringLiteral("event")).toString() == QLatin1String(event) ? 1 : 0;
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
inline bool haveSimulator() {
    return QFileInfo::exists(binDir() + QStringLiteral("/cpmlink-sim"));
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
    return QString::fromLatin1(s).split(QLatin1Char(' '), Qt::SkipEmptyParts);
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

} // namespace e2e

#endif
