// The line through a serial device server: a raw TCP connection (no telnet negotiation) that
// carries the bytes of the serial line unchanged, through Qt Network, used blocking from the
// communication thread.
#ifndef CPMLINK_HOST_TCP_LINE_H
#define CPMLINK_HOST_TCP_LINE_H

#include "transport.h"

#include <QString>

#include <memory>
#include <optional>

class QTcpSocket;

namespace host {

struct TcpTarget {
    QString host;
    quint16 port = 0;
};

// "HOST:PORT" or "[IPv6]:PORT" into its parts; std::nullopt and an error text when it is not one.
std::optional<TcpTarget> parseTcpTarget(const QString &text, QString *error);

class TcpLine : public Transport {
public:
    // `connectTimeoutMs` bounds the name lookup and the connection.
    TcpLine(const TcpTarget &target, int connectTimeoutMs);
    ~TcpLine() override;

    QString open() override;
    void close() override;
    QString name() const override;

protected:
    QIODevice *device() override;
    void flushInput() override;
    QString failure() const override;

private:
    const TcpTarget target_;
    const int connectTimeoutMs_;
    std::unique_ptr<QTcpSocket> socket_;
};

} // namespace host

#endif
