#ifndef CPMLINK_SIM_OPTIONS_H
#define CPMLINK_SIM_OPTIONS_H

#include "dump.h"
#include "line.h"
#include "tcp_listener.h"

#include <QCommandLineParser>
#include <QList>
#include <QString>
#include <QStringList>
#include <optional>

namespace sim {

enum class PortKind { Pty, Device, Tcp };
enum class Parity { None, Even, Odd };

struct SerialSettings {
    QString device;
    int baud = 9600;
    int dataBits = 7;
    Parity parity = Parity::Even;
    int stopBits = 2;
};

// Bits one character takes on the line: start, data, parity, stop (11 for 7E2).
[[nodiscard]] int bitsPerChar(const SerialSettings &serial);

struct SimOptions {
    PortKind port = PortKind::Pty;
    SerialSettings serial;
    QString link;         // --pty: a symlink to the pty, replaced at each start
    ListenAddress listen; // --tcp-listen
    bool pace = false;
    int turnaroundScans = 0;
    int scanMs = 10;
    double seconds = 0;           // 0: until SIGTERM or SIGINT
    double faultsForSeconds = -1; // below 0: faults for the whole run
    LineConfig line;
    QList<DumpRange> dumps;
    bool verbose = false;
};

// The command line of cpmlink-sim.
class OptionParser {
public:
    OptionParser();

    struct Result {
        std::optional<SimOptions> options; // set when the line was valid and asks for a run
        QString error;                     // set when it was not
        bool help = false;
        bool version = false;
    };

    // `arguments` starts with the program name, as QCoreApplication::arguments() does.
    [[nodiscard]] Result parse(const QStringList &arguments);

    [[nodiscard]] QString helpText() const { return parser_.helpText(); }

private:
    QCommandLineParser parser_;
};

} // namespace sim

#endif
