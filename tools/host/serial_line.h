// The serial line through Qt Serial Port, used blocking from the communication thread. A pty
// path (the simulator's) opens the same way as a real port.
#ifndef CPMLINK_HOST_SERIAL_LINE_H
#define CPMLINK_HOST_SERIAL_LINE_H

#include "options.h"
#include "transport.h"

#include <QString>

#include <memory>

class QSerialPort;

namespace host {

struct PortSettings {
    QString name;
    int baud = 9600;
    int dataBits = 7;
    Parity parity = Parity::Even;
    int stopBits = 2;
    // A pty carries bytes without character framing, and Linux refuses 7 data bits or parity
    // on one: for the simulator's pty only the bit rate must take.
    bool framingOptional = false;
};

class SerialLine : public Transport {
public:
    explicit SerialLine(const PortSettings &settings);
    ~SerialLine() override;

    // Opens and sets up the port. A path that is a symlink (a udev name) is followed afresh.
    QString open() override;
    void close() override;
    QString name() const override { return settings_.name; }

protected:
    QIODevice *device() override;
    void flushInput() override;
    QString failure() const override;

private:
    const PortSettings settings_;
    std::unique_ptr<QSerialPort> port_;
};

} // namespace host

#endif
