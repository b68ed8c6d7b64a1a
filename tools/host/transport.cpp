#include "transport.h"

#include "reply_head.h"

#include <QDeadlineTimer>
#include <QElapsedTimer>
#include <QIODevice>

namespace host {

namespace {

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

const QString kClosed = QStringLiteral("the line is not open");

} // namespace

Transport::~Transport() = default;

QString Transport::send(const QByteArray &frame, int timeoutMs) {
    QIODevice *dev = device();
    if (dev == nullptr) {
        return kClosed;
    }
    flushInput();
    if (const QString why = failure(); !why.isEmpty()) {
        return why;
    }
    const QDeadlineTimer deadline(timeoutMs);
    if (dev->write(frame) < 0) {
        const QString why = failure();
        return why.isEmpty() ? dev->errorString() : why;
    }
    while (dev->bytesToWrite() > 0) {
        if (!dev->waitForBytesWritten(int(qMax<qint64>(deadline.remainingTime(), 1)))) {
            return failure(); // empty for a time-out: the reply's time-out tells the rest
        }
    }
    return {};
}

LineReply Transport::collect(const QByteArray &frame, int replyLength, int timeoutMs) {
    LineReply r;
    QIODevice *dev = device();
    if (dev == nullptr) {
        r.error = kClosed;
        return r;
    }
    QElapsedTimer sinceSent;
    sinceSent.start();
    if (replyLength == 0) {
        r.complete = true;
        return r;
    }
    // Binary request frames are answered in the Host Link form too.
    const QByteArray head = expectedReplyHead(frame);
    const QDeadlineTimer replyDeadline(timeoutMs);
    auto done = [&] {
        return (replyLength > 0 && r.bytes.size() >= replyLength) || endsFrame(r.bytes);
    };
    while (!done()) {
        if (dev->bytesAvailable() == 0) {
            const qint64 left = replyDeadline.remainingTime();
            if (left <= 0 || !dev->waitForReadyRead(int(left))) {
                // Bytes that came with a hang-up are still taken below.
                r.error = failure();
                if (dev->bytesAvailable() == 0) {
                    break;
                }
            }
        }
        const QByteArray more = dev->readAll();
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
        if (!r.error.isEmpty()) {
            break;
        }
    }
    r.complete = done();
    if (replyLength > 0 && r.bytes.size() > replyLength) {
        r.bytes.truncate(replyLength);
    }
    return r;
}

LineReply Transport::exchange(const QByteArray &frame, int replyLength, int timeoutMs) {
    if (const QString why = send(frame, timeoutMs); !why.isEmpty()) {
        LineReply r;
        r.error = why;
        return r;
    }
    return collect(frame, replyLength, timeoutMs);
}

} // namespace host
