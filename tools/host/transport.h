// The line behind one small interface: open it, send a frame and collect its reply, close it,
// and say what failed. A serial port (serial_line.h) and a TCP connection to a serial device
// server (tcp_line.h) implement it; the communication thread and the reconnect logic
// (line_keeper.h) do not know which one they drive.
#ifndef CPMLINK_HOST_TRANSPORT_H
#define CPMLINK_HOST_TRANSPORT_H

#include <QByteArray>
#include <QString>

#include <memory>

class QIODevice;

namespace host {

struct LineReply {
    QByteArray bytes;      // what arrived, at most the expected length
    bool complete = false; // the expected length, or a frame end ("*" CR), arrived in time
    qint64 replyUs = -1;   // from the end of sending to the last byte; -1 when nothing came
    QString error;         // the line failed (not a time-out): it must be opened again
    int foreignFrames = 0; // whole replies of another unit or command, dropped
};

class Transport {
public:
    Transport() = default;
    virtual ~Transport();
    Transport(const Transport &) = delete;
    Transport &operator=(const Transport &) = delete;

    // Opens the line afresh: a device path is looked up again (a symlink may point elsewhere
    // now), a TCP connection is made again. An error text on failure. Call from the thread
    // that uses the line.
    [[nodiscard]] virtual QString open() = 0;
    virtual void close() = 0;
    // What the line is, for messages: the device path, or "tcp HOST:PORT".
    [[nodiscard]] virtual QString name() const = 0;

    // Sends a frame. Input waiting from an earlier exchange is thrown away first, so that a
    // late reply is never taken for this one. An error text when the line failed.
    [[nodiscard]] QString send(const QByteArray &frame, int timeoutMs);
    // Collects the reply to `frame`. Collecting ends with `replyLength` bytes, with an earlier
    // frame end (a short error reply), or at the time-out, which starts when the frame has
    // left. A `replyLength` of 0 expects nothing; -1 takes whatever ends with a frame end. A
    // whole Host Link reply whose unit number or header code differs from the command's (a
    // late answer to an earlier command) is dropped and collecting goes on.
    [[nodiscard]] LineReply collect(const QByteArray &frame, int replyLength, int timeoutMs);
    // send() then collect().
    [[nodiscard]] LineReply exchange(const QByteArray &frame, int replyLength, int timeoutMs);

protected:
    // The open device, or nullptr while closed.
    virtual QIODevice *device() = 0;
    // Throws away every byte that has arrived and not been read.
    virtual void flushInput() = 0;
    // Why the line has failed, or empty while it works; a time-out is no failure.
    [[nodiscard]] virtual QString failure() const = 0;
};

} // namespace host

#endif
