#include "simulator.h"

#include "settings.h"

#include <QDeadlineTimer>

#include <signal.h>
#include <sys/prctl.h>

namespace host {

namespace {
constexpr int kStartMs = 5000;
constexpr int kStopMs = 2000;

bool hasOption(const QStringList &args, const char *name) {
    const QString option = QLatin1String("--") + QLatin1String(name);
    for (const QString &a : args) {
        if (a == option || a.startsWith(option + QLatin1Char('='))) {
            return true;
        }
    }
    return false;
}
} // namespace

void SimulatorProcess::setupChildProcess() {
    // Runs in the child before exec: a host that dies without stopping its simulator (killed,
    // or by SIGPIPE on a closed output) takes the simulator with it.
    prctl(PR_SET_PDEATHSIG, SIGTERM);
}

Simulator::Simulator() {
    process_.setProcessChannelMode(QProcess::ForwardedErrorChannel);
}

Simulator::~Simulator() {
    stop();
}

QString ptyFromLine(const QByteArray &line) {
    const QByteArray t = line.trimmed();
    if (!t.startsWith("PTY ")) {
        return {};
    }
    return QString::fromLocal8Bit(t.mid(4).trimmed());
}

bool simulatorPaced(const QStringList &passThrough) {
    return hasOption(passThrough, "pace");
}

QStringList simulatorArguments(const QList<int> &units, const QStringList &passThrough,
                               const SimulatedLine &line) {
    QStringList args{QStringLiteral("--pty")};
    if (!hasOption(passThrough, "units") && !units.isEmpty()) {
        QStringList list;
        for (int u : units) {
            list << QString::number(u);
        }
        args << QStringLiteral("--units") << list.join(QLatin1Char(','));
    }
    if (line.baud > 0 && simulatorPaced(passThrough)) {
        if (!hasOption(passThrough, "baud")) {
            args << QStringLiteral("--baud") << QString::number(line.baud);
        }
        // The simulator takes 7 or 8 data bits; a pty frames nothing, so of the parity only
        // whether there is a bit counts.
        if (!hasOption(passThrough, "data-bits") && (line.dataBits == 7 || line.dataBits == 8)) {
            args << QStringLiteral("--data-bits") << QString::number(line.dataBits);
        }
        if (!hasOption(passThrough, "parity")) {
            args << QStringLiteral("--parity")
                 << (line.parity == Parity::None ? QStringLiteral("none") : QStringLiteral("even"));
        }
        if (!hasOption(passThrough, "stop-bits")) {
            args << QStringLiteral("--stop-bits") << QString::number(line.stopBits);
        }
    }
    return args + passThrough;
}

QString Simulator::start(const QString &program, const QStringList &arguments, QString *error) {
    process_.start(program, arguments, QIODevice::ReadOnly);
    if (!process_.waitForStarted(kStartMs)) {
        *error = QStringLiteral("cannot start the simulator %1: %2")
                     .arg(program, process_.errorString());
        return {};
    }
    const QDeadlineTimer deadline(kStartMs);
    // The first line is read here; what follows is collected by a slot connected below.
    QByteArray first;
    while (!first.contains('\n')) {
        if (!process_.waitForReadyRead(int(qMax<qint64>(deadline.remainingTime(), 1)))) {
            *error =
                process_.state() == QProcess::NotRunning
                    ? QStringLiteral("the simulator ended before it named its pty (exit code %1)")
                          .arg(process_.exitCode())
                    : QStringLiteral("the simulator did not name its pty within %1 ms")
                          .arg(kStartMs);
            stop();
            return {};
        }
        first += process_.readAllStandardOutput();
    }
    const int end = first.indexOf('\n');
    output_ = first.mid(end + 1);
    // From here on the output is collected as it comes, so that the pipe never fills up.
    connect(&process_, &QProcess::readyReadStandardOutput, this,
            [this] { output_ += process_.readAllStandardOutput(); });
    const QString pty = ptyFromLine(first.left(end));
    if (pty.isEmpty()) {
        *error = QStringLiteral("the simulator's first line is not 'PTY <path>': %1")
                     .arg(QString::fromLocal8Bit(first.left(end)));
        stop();
    }
    return pty;
}

QByteArray Simulator::stop() {
    if (process_.state() != QProcess::NotRunning) {
        process_.terminate();
        if (!process_.waitForFinished(kStopMs)) {
            process_.kill();
            process_.waitForFinished(kStopMs);
        }
    }
    if (process_.isOpen())
        output_ += process_.readAllStandardOutput();
    QByteArray out = output_;
    output_.clear();
    return out;
}

} // namespace host
