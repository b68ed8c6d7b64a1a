#ifndef CPMLINK_SIM_PORT_H
#define CPMLINK_SIM_PORT_H

#include "options.h"

#include <QString>
#include <optional>

namespace sim {

// The file descriptor the simulator talks through, set non-blocking.
struct Port {
    int fd = -1;
    int slaveFd = -1;  // a pty's slave, held open so the master never sees a hang-up
    QString slavePath; // the path a host opens, for a pty
};

// A new pseudo-terminal in raw mode (no echo, no CR translation).
[[nodiscard]] std::optional<Port> openPty(QString *error);

// A serial device set to the speed and framing given.
[[nodiscard]] std::optional<Port> openSerialDevice(const SerialSettings &serial, QString *error);

void closePort(Port &port);

} // namespace sim

#endif
