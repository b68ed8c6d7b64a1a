// The built-in line: cpmlink-sim started on a pty, stopped at exit.
#ifndef CPMLINK_HOST_SIMULATOR_H
#define CPMLINK_HOST_SIMULATOR_H

#include <QByteArray>
#include <QObject>
#include <QProcess>
#include <QString>
#include <QStringList>

#include "options.h"

namespace host {

// The simulator's process; it ends with the host, even when the host is killed.
class SimulatorProcess : public QProcess {
protected:
    void setupChildProcess() override;
};

class Simulator : public QObject {
    Q_OBJECT

public:
    Simulator();
    ~Simulator() override;

    // Starts the simulator with --pty and the given options and waits for its first line,
    // "PTY /dev/pts/N". The pty path, or an error text in `error`.
    QString start(const QString &program, const QStringList &arguments, QString *error);
    // Ends it (SIGTERM, then SIGKILL) and returns what it printed after its first line.
    QByteArray stop();

private:
    SimulatorProcess process_;
    QByteArray output_;
};

// The host's line, as a paced simulator is to carry it.
struct SimulatedLine {
    int baud = 0; // 0: give the simulator no line settings
    int dataBits = 7;
    Parity parity = Parity::Even;
    int stopBits = 2;
};

// Whether the pass-through options make the simulator pace the line (--pace).
bool simulatorPaced(const QStringList &passThrough);

// The simulator's options: --pty, then --units from the addresses' units unless the
// pass-through options name their own; when they ask for --pace, the speed and framing of
// `line` that they do not give themselves, so that the simulator holds each character as long
// as the host counts it; then the pass-through options.
QStringList simulatorArguments(const QList<int> &units, const QStringList &passThrough,
                               const SimulatedLine &line = {});

// The pty path in the simulator's first line, empty when the line is not "PTY <path>".
QString ptyFromLine(const QByteArray &line);

} // namespace host

#endif
