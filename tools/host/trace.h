// The printable form of frames for the --trace log.
#ifndef CPMLINK_HOST_TRACE_H
#define CPMLINK_HOST_TRACE_H

#include <QByteArray>
#include <QString>

namespace host {

// Printable ASCII as it is; CR and LF as <CR> and <LF>; every other byte, and "<" itself so
// that the form stays unambiguous, as <XX> in uppercase hexadecimal.
QString printableBytes(const QByteArray &bytes);

// "+12.345 -> @00RD0000000157*<CR>": elapsed seconds, direction, the bytes.
QString traceFrameLine(qint64 elapsedMs, bool sent, const QByteArray &bytes);

// "+12.345    DataCom(15) -> 1 ok": what the driver made of a reply.
QString traceResultLine(qint64 elapsedMs, int replyLength, int resultCode);

// "+12.345    note: ...": something the host did or concluded.
QString traceNoteLine(qint64 elapsedMs, const QString &note);

// The header code of a Host Link command frame ("SC" for the mode change), empty for a frame
// that is not one (binary frames).
QByteArray hostLinkHeader(const QByteArray &frame);

// The unit number in a Host Link command frame: its two unit characters read as decimal
// digits (0-31); -1 when the frame has none.
int hostLinkUnit(const QByteArray &frame);

} // namespace host

#endif
