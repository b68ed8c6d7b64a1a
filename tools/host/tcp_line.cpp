#include "tcp_line.h"

#include <QTcpSocket>

namespace host {

std::optional<TcpTarget> parseTcpTarget(const QString &text, QString *error) {
    const int colon = text.lastIndexOf(QLatin1Char(':'));
    QString host = colon > 0 ? text.left(colon) : QString();
    if (host.startsWith(QLatin1Char('[')) && host.endsWith(QLatin1Char(']'))) {
        host = host.mid(1, host.size() - 2);
    } else if (host.contains(QLatin1Char(':'))) {
        host.clear(); // an IPv6 address needs its brackets to be told from the port
    }
    bool ok = false;
    const uint port = colon > 0 ? text.mid(colon + 1).toUInt(&ok, 10) : 0;
    if (host.isEmpty() || !ok || port < 1 || port > 65535) {
        *error = QStringLiteral("'%1': expected HOST:PORT with a port 1-65535").arg(text);
        return std::nullopt;
    }
    return TcpTarget{host, quint16(port)};
}

TcpLine::TcpLine(const TcpTarget &target, int connectTimeoutMs)
    : target_(target), connectTimeoutMs_(connectTimeoutMs) {}

TcpLine::~TcpLine() = default;

QString TcpLine::name() const {
    return QStringLiteral("tcp %1:%2").arg(target_.host).arg(target_.port);
}

QString TcpLine::open() {
    socket_ = std::make_unique<QTcpSocket>();
    socket_->connectToHost(target_.host, target_.port);
    if (!socket_->waitForConnected(connectTimeoutMs_)) {
        const QString why = socket_->errorString();
        socket_.reset();
        return QStringLiteral("cannot connect to %1:%2: %3")
            .arg(target_.host)
            .arg(target_.port)
            .arg(why);
    }
    // A command is one small write: it should leave at once, not wait for more to gather.
    socket_->setSocketOption(QAbstractSocket::LowDelayOption, 1);
    socket_->setSocketOption(QAbstractSocket::KeepAliveOption, 1);
    return {};
}

void TcpLine::close() {
    if (socket_) {
        socket_->abort();
        socket_.reset();
    }
}

QIODevice *TcpLine::device() {
    return socket_.get();
}

void TcpLine::flushInput() {
    // What the socket has buffered and what has reached the system since.
    do {
        socket_->readAll();
    } while (socket_->state() == QAbstractSocket::ConnectedState && socket_->waitForReadyRead(0));
}

QString TcpLine::failure() const {
    if (socket_->state() == QAbstractSocket::ConnectedState) {
        return {};
    }
    const QString why = socket_->error() == QAbstractSocket::UnknownSocketError
                            ? QStringLiteral("the connection was closed")
                            : socket_->errorString();
    return QStringLiteral("%1: %2").arg(name(), why);
}

} // namespace host
