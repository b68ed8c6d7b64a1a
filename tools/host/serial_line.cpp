#include "serial_line.h"

#include "reply_head.h"

#include <QFileInfo>

#include <QDeadlineTimer>
#include <QElapsedTimer>
#include <QSerialPort>

namespace host {

namespace {

QSerialPort::Parity qtParity(Parity p) {
    switch (p) {
    case Parity::None:
        return QSerialPort::NoParity;
    case Parity::Even:
        return QSerialPort::EvenParity;
    case Parity::Odd:
        return QSerialPort::OddParity;
    case Parity::Space:
        return QSerialPort::SpaceParity;
    case Parity::Mark:
        return QSerialPort::MarkParity;
    }
    return QSerialPort::EvenParity;
}

bool endsFrame(const QByteArray &bytes) {
    return bytes.endsWith("*\r");
}

// A whole Host Link reply from another unit, or to another command (a late answer to an
// earlier frame), is not this command's reply; `head` is what this command's reply carries.
bool answersAnother(const QByteArray &head, const QByteArray &reply) {
    if (head.isEmpty() || reply.size() < 5 || reply[0] != '@') {
        return false;
    }
    return reply.mid(1, 4) != head && !reply.mid(3, 2).startsWith("IC");
}

} // namespace

SerialLine::SerialLine() = default;
SerialLine::~SerialLine() = default;

QString SerialLine::open(const PortSettings &s) {
    port_ = std::make_unique<QSerialPort>();
    port_->setPortName(s.name);
    if (!port_->open(QIODevice::ReadWrite)) {
        const QString why = port_->errorString();
        port_.reset();
        return QStringLiteral("cannot open %1: %2").arg(s.name, why);
    }
    bool ok = port_->setBaudRate(s.baud) && port_->setFlowControl(QSerialPort::NoFlowControl);
    const bool framed =
        port_->setDataBits(static_cast<QSerialPort::DataBits>(s.dataBits)) &&
        port_->setParity(qtParity(s.parity)) &&
        port_->setStopBits(s.stopBits == 2 ? QSerialPort::TwoStop : QSerialPort::OneStop);
    // A pseudo-terminal (a simulator's line) has no character framing to set.
    const bool pty = QFileInfo(s.name).canonicalFilePath().startsWith(QLatin1String("/dev/pts/"));
    ok = ok && (framed || s.framingOptional || pty);
    if (!ok) {
        const QString why = port_->errorString();
        port_.reset();
        return QStringLiteral("cannot set up %1: %2").arg(s.name, why);
    }
    port_->clearError();
    return {};
}

LineReply SerialLine::exchange(const QByteArray &frame, int replyLength, int timeoutMs) {
    LineReply r;
    QSerialPort &port = *port_;
    port.clearError();
    port.clear(QSerialPort::Input);
    port.readAll();

    const QDeadlineTimer deadline(timeoutMs);
    port.write(frame);
    while (port.bytesToWrite() > 0) {
        if (!port.waitForBytesWritten(int(qMax<qint64>(deadline.remainingTime(), 1)))) {
            if (port.error() != QSerialPort::TimeoutError && port.error() != QSerialPort::NoError) {
                r.error = port.errorString();
                return r;
            }
            break;
        }
    }
    QElapsedTimer sinceSent;
    sinceSent.start();
    if (replyLength == 0) {
        r.complete = true;
        return r;
    }
    // Binary request frames are answered in the Host Link form too.
    const QByteArray head = expectedReplyHead(frame);
    // The reply's own time-out starts when the frame has left.
    const QDeadlineTimer replyDeadline(timeoutMs);
    auto done = [&] {
        return (replyLength > 0 && r.bytes.size() >= replyLength) || endsFrame(r.bytes);
    };
    while (!done()) {
        if (port.bytesAvailable() == 0) {
            const qint64 left = replyDeadline.remainingTime();
            if (left <= 0 || !port.waitForReadyRead(int(left))) {
                if (port.error() != QSerialPort::TimeoutError &&
                    port.error() != QSerialPort::NoError) {
                    r.error = port.errorString();
                }
                break;
            }
        }
        const QByteArray more = port.readAll();
        if (!more.isEmpty()) {
            r.bytes += more;
            r.replyUs = sinceSent.nsecsElapsed() / 1000;
        }
        // The tail of a reply that came late holds no "@": everything before the first one is
        // not part of this command's reply.
        if (!head.isEmpty()) {
            const int at = r.bytes.indexOf('@');
            r.bytes.remove(0, at < 0 ? r.bytes.size() : at);
        }
        // Drop leading frames that answer something else and go on waiting for this one.
        for (int end = r.bytes.indexOf("*\r"); end >= 0; end = r.bytes.indexOf("*\r")) {
            const QByteArray whole = r.bytes.left(end + 2);
            if (!answersAnother(head, whole)) {
                break;
            }
            r.bytes.remove(0, whole.size());
            ++r.foreignFrames;
        }
    }
    r.complete = done();
    if (replyLength > 0 && r.bytes.size() > replyLength) {
        r.bytes.truncate(replyLength);
    }
    return r;
}

} // namespace host
