#include "trace.h"

#include "result_codes.h"

namespace host {

QString printableBytes(const QByteArray &bytes) {
    QString out;
    out.reserve(bytes.size() + 8);
    for (char ch : bytes) {
        const auto c = static_cast<unsigned char>(ch);
        if (c == '\r') {
            out += QLatin1String("<CR>");
        } else if (c == '\n') {
            out += QLatin1String("<LF>");
        } else if (c >= 0x20 && c < 0x7F && c != '<') {
            out += QLatin1Char(char(c));
        } else {
            out += QStringLiteral("<%1>").arg(uint(c), 2, 16, QLatin1Char('0')).toUpper();
        }
    }
    return out;
}

namespace {

QString stamp(qint64 elapsedMs) {
    return QStringLiteral("+%1.%2")
        .arg(elapsedMs / 1000, 3)
        .arg(elapsedMs % 1000, 3, 10, QLatin1Char('0'));
}

} // namespace

QString traceFrameLine(qint64 elapsedMs, bool sent, const QByteArray &bytes) {
    return QStringLiteral("%1 %2 %3")
        .arg(stamp(elapsedMs), sent ? QLatin1String("->") : QLatin1String("<-"),
             printableBytes(bytes));
}

QString traceResultLine(qint64 elapsedMs, int replyLength, int resultCode) {
    return QStringLiteral("%1    DataCom(%2) -> %3 %4")
        .arg(stamp(elapsedMs))
        .arg(replyLength)
        .arg(resultCode)
        .arg(describeResult(resultCode));
}

QString traceNoteLine(qint64 elapsedMs, const QString &note) {
    return QStringLiteral("%1    note: %2").arg(stamp(elapsedMs), note);
}

QByteArray hostLinkHeader(const QByteArray &frame) {
    if (frame.size() < 5 || frame[0] != '@') {
        return {};
    }
    return frame.mid(3, 2);
}

int hostLinkUnit(const QByteArray &frame) {
    if (frame.size() < 3 || frame[0] != '@') {
        return -1;
    }
    const char hi = frame[1];
    const char lo = frame[2];
    if (hi < '0' || hi > '9' || lo < '0' || lo > '9') {
        return -1;
    }
    return (hi - '0') * 10 + (lo - '0');
}

} // namespace host
