/*
 * Opens the line the simulator talks on, either a new pseudo-terminal or a serial device, and sets
 * it to raw bytes and non-blocking access. The caller owns the returned Port and ends it with
 * closePort(). A failed open closes what it had opened and leaves a text in *error.
 */
#include "port.h"

#include <cerrno>
#include <cstdlib>
#include <cstring>
#include <fcntl.h>
#include <termios.h>
#include <unistd.h>

namespace sim {

namespace {

// Reads errno, so it must run before closePort(), whose close() calls may change it.
QString systemError(const char *what) {
    return QStringLiteral("%1: %2").arg(QString::fromLatin1(what),
                                        QString::fromLocal8Bit(std::strerror(errno)));
}

std::optional<speed_t> speedFor(int baud) {
    switch (baud) {
    case 300:
        return B300;
    case 600:
        return B600;
    case 1200:
        return B1200;
    case 2400:
        return B2400;
    case 4800:
        return B4800;
    case 9600:
        return B9600;
    case 19200:
        return B19200;
    case 38400:
        return B38400;
    case 57600:
        return B57600;
    case 115200:
        return B115200;
    default:
        return std::nullopt;
    }
}

bool setNonBlocking(int fd) {
    // The present flags are read first so that O_NONBLOCK is added to them and does not replace
    // them.
    const int flags = fcntl(fd, F_GETFL);
    return flags >= 0 && fcntl(fd, F_SETFL, flags | O_NONBLOCK) == 0;
}

bool makeRaw(int fd) {
    termios tio{};
    if (tcgetattr(fd, &tio) != 0) {
        return false;
    }
    cfmakeraw(&tio);
    tio.c_cc[VMIN] = 1;
    tio.c_cc[VTIME] = 0;
    return tcsetattr(fd, TCSANOW, &tio) == 0;
}

} // namespace

std::optional<Port> openPty(QString *error) {
    Port port;
    // O_NOCTTY keeps the terminal from becoming the controlling terminal of the simulator.
    port.fd = posix_openpt(O_RDWR | O_NOCTTY);
    if (port.fd < 0) {
        *error = systemError("posix_openpt");
        return std::nullopt;
    }
    const char *name = nullptr;
    // The slave can be opened only after grantpt() and unlockpt(), so the order is fixed.
    if (grantpt(port.fd) != 0 || unlockpt(port.fd) != 0 || (name = ptsname(port.fd)) == nullptr) {
        *error = systemError("pseudo-terminal setup");
        closePort(port);
        return std::nullopt;
    }
    // Copied at once, as ptsname() returns a buffer that a later call may overwrite.
    port.slavePath = QString::fromLocal8Bit(name);
    port.slaveFd = open(name, O_RDWR | O_NOCTTY);
    // The line discipline sits on the slave side: raw there means the host's bytes reach the
    // master unchanged and the replies are not echoed back into the simulator.
    if (port.slaveFd < 0 || !makeRaw(port.slaveFd) || !setNonBlocking(port.fd)) {
        *error = systemError("pseudo-terminal slave");
        closePort(port);
        return std::nullopt;
    }
    return port;
}

std::optional<Port> openSerialDevice(const SerialSettings &serial, QString *error) {
    const std::optional<speed_t> speed = speedFor(serial.baud);
    if (!speed) {
        *error = QStringLiteral("unsupported speed %1").arg(serial.baud);
        return std::nullopt;
    }
    Port port;
    // O_NONBLOCK also keeps open() itself from waiting for a carrier signal.
    port.fd = open(serial.device.toLocal8Bit().constData(), O_RDWR | O_NOCTTY | O_NONBLOCK);
    if (port.fd < 0) {
        *error = systemError(serial.device.toLocal8Bit().constData());
        return std::nullopt;
    }
    termios tio{};
    if (tcgetattr(port.fd, &tio) != 0) {
        *error = systemError("tcgetattr");
        closePort(port);
        return std::nullopt;
    }
    cfmakeraw(&tio);
    // CSIZE is a field of several bits: adding CS7 without clearing it would leave the CS8 set by
    // cfmakeraw().
    tio.c_cflag &= ~static_cast<tcflag_t>(CSIZE | PARENB | PARODD | CSTOPB | CRTSCTS);
    tio.c_cflag |= CLOCAL | CREAD | (serial.dataBits == 7 ? CS7 : CS8);
    switch (serial.parity) {
    case Parity::None:
        break;
    case Parity::Even:
        tio.c_cflag |= PARENB;
        break;
    case Parity::Odd:
        // PARODD only selects the kind of parity; PARENB is what turns it on.
        tio.c_cflag |= PARENB | PARODD;
        break;
    }
    if (serial.stopBits == 2) {
        tio.c_cflag |= CSTOPB;
    }
    tio.c_cc[VMIN] = 1;
    tio.c_cc[VTIME] = 0;
    if (cfsetispeed(&tio, *speed) != 0 || cfsetospeed(&tio, *speed) != 0 ||
        tcsetattr(port.fd, TCSANOW, &tio) != 0) {
        *error = systemError("tcsetattr");
        closePort(port);
        return std::nullopt;
    }
    // Drops bytes queued before the new speed and framing applied.
    tcflush(port.fd, TCIOFLUSH);
    return port;
}

// Each descriptor is reset to -1, so a second call does nothing.
void closePort(Port &port) {
    if (port.slaveFd >= 0) {
        close(port.slaveFd);
        port.slaveFd = -1;
    }
    if (port.fd >= 0) {
        close(port.fd);
        port.fd = -1;
    }
}

} // namespace sim
