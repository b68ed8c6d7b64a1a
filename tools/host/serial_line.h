// The serial line through Qt Serial Port, used blocking from the communication thread. A pty
// path (the simulator's) opens the same way as a real port.
#ifndef CPMLINK_HOST_SERIAL_LINE_H
#define CPMLINK_HOST_SERIAL_LINE_H

#include "options.h"

#include <QByteArray>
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

struct LineReply {
    QByteArray bytes;      // what arrived, at most the expected length
    bool complete = false; // the expected length, or a frame end ("*" CR), arrived in time
    qint64 replyUs = -1;   // from the end of sending to the last byte; -1 when nothing came
    QString error;         // the port failed (not a time-out)
    int foreignFrames = 0; // whole replies of another unit or command, dropped
};

class SerialLine {
public:
    SerialLine();
    ~SerialLine();
    SerialLine(const SerialLine &) = delete;
    SerialLine &operator=(const SerialLine &) = delete;

    // Opens and sets up the port; an error text on failure. Call from the thread that uses it.
    QString open(const PortSettings &settings);

    // Sends a frame and collects its reply. Input waiting from an earlier exchange is thrown
    // away first, so that a late reply is never taken for this one. Collecting ends with
    // `replyLength` bytes, with an earlier frame end (a short error reply), or at the time-out.
    // A `replyLength` of 0 expects nothing; -1 takes whatever ends with a frame end. A whole
    // Host Link reply whose unit number or header code differs from the command's (a late
    // answer to an earlier command) is dropped and collecting goes on.
    LineReply exchange(const QByteArray &frame, int replyLength, int timeoutMs);

private:
    std::unique_ptr<QSerialPort> port_;
};

} // namespace host

#endif
