// The command line and the optional INI configuration file of cpmlink-host.
#ifndef CPMLINK_HOST_OPTIONS_H
#define CPMLINK_HOST_OPTIONS_H

#include "formats.h"

#include <QString>
#include <QStringList>

#include <optional>

namespace host {

enum class Parity { None, Even, Odd, Space, Mark };

struct HostOptions {
    QString command;      // watch, read, write or status
    QStringList operands; // addresses, assignments or unit numbers

    // The line. No port and no TCP address mean the built-in simulator.
    QString port;
    QString tcp; // HOST:PORT of a serial device server (raw TCP)
    bool simulate = true;
    int baud = 9600;
    int dataBits = 7;
    Parity parity = Parity::Even;
    int stopBits = 2;
    int timeoutMs = 1000;
    int gapMs = 0;

    // The driver's settings record.
    QString driverPath; // empty: looked for beside the binary
    std::optional<int> blockSize;
    int unit = 0;
    int retryLimit = 3;
    bool multiStation = false;
    bool binary = false;
    int writeMode = 2;

    // The simulator.
    QString simPath; // empty: cpmlink-sim beside the binary
    QStringList simArgs;

    // Output and run bounds.
    bool json = false;
    bool trace = false;
    WordOrder wordOrder = WordOrder::LoHi;
    int refreshMs = 250;
    double seconds = 0; // 0: no time bound
    qint64 cycles = 0;  // 0: no cycle bound
    double parkSeconds = 10;
    int scanMs = 0;              // a full read cycle starts at most this often; 0: back to back
    double lineWaitSeconds = 10; // read, write: how long a line that went down is waited for
    bool verify = false;
};

struct OptionsResult {
    HostOptions options;
    QString error; // a usage error (exit code 2)
    QString text;  // help or version text to print, then exit 0
    bool exitNow() const { return !error.isEmpty() || !text.isEmpty(); }
};

// Parses the arguments (the program name first). Values from --config FILE fill in what the
// command line leaves unset; the command line wins.
OptionsResult parseHostOptions(const QStringList &arguments);

int bitsPerCharacter(const HostOptions &options);

} // namespace host

#endif
