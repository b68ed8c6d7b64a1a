/*
 * Opens the TCP side of the simulator with plain IPv4 sockets. The text of the option goes through
 * parseListenAddress(), its result through openListener(), and the listening descriptor then to
 * acceptConnection() for each host. The two socket functions give non-blocking, close-on-exec
 * descriptors, which the caller owns and must close.
 */
#include "tcp_listener.h"

#include <arpa/inet.h>
#include <cerrno>
#include <cstring>
#include <fcntl.h>
#include <netinet/in.h>
#include <netinet/tcp.h>
#include <sys/socket.h>
#include <unistd.h>

namespace sim {

namespace {

// Reads errno, so it must run before any other call that could change it.
QString systemError(const QString &what) {
    return QStringLiteral("%1: %2").arg(what, QString::fromLocal8Bit(std::strerror(errno)));
}

QString addressText(const sockaddr_in &a) {
    char text[INET_ADDRSTRLEN] = {};
    inet_ntop(AF_INET, &a.sin_addr, text, sizeof text);
    return QStringLiteral("%1:%2").arg(QString::fromLatin1(text)).arg(ntohs(a.sin_port));
}

} // namespace

std::optional<ListenAddress> parseListenAddress(const QString &text, QString *error) {
    ListenAddress a;
    // Without a colon this is -1, so the port is read from position 0 and the default address
    // stays. ":4001" leaves an empty address, which inet_pton refuses.
    const int colon = text.lastIndexOf(QLatin1Char(':'));
    if (colon >= 0) {
        a.address = text.left(colon);
    }
    bool ok = false;
    a.port = text.mid(colon + 1).toInt(&ok, 10);
    in_addr parsed{};
    if (!ok || a.port < 0 || a.port > 65535 ||
        inet_pton(AF_INET, a.address.toLatin1().constData(), &parsed) != 1) {
        *error = QStringLiteral("--tcp-listen: '%1' is not [ADDR:]PORT with an IPv4 address and "
                                "a port 0-65535")
                     .arg(text);
        return std::nullopt;
    }
    return a;
}

std::optional<Listener> openListener(const ListenAddress &address, QString *error) {
    Listener l;
    const QString what =
        QStringLiteral("--tcp-listen %1:%2").arg(address.address).arg(address.port);
    l.fd = socket(AF_INET, SOCK_STREAM | SOCK_NONBLOCK | SOCK_CLOEXEC, 0);
    if (l.fd < 0) {
        *error = systemError(what);
        return std::nullopt;
    }
    // A restarted simulator takes its port again at once, past the last connection's TIME_WAIT.
    const int on = 1;
    setsockopt(l.fd, SOL_SOCKET, SO_REUSEADDR, &on, sizeof on);
    sockaddr_in a{};
    a.sin_family = AF_INET;
    a.sin_port = htons(static_cast<uint16_t>(address.port));
    inet_pton(AF_INET, address.address.toLatin1().constData(), &a.sin_addr);
    socklen_t length = sizeof a;
    // getsockname writes the real address back into `a`, so that for port 0 the text in `bound`
    // shows the port the system picked.
    if (bind(l.fd, reinterpret_cast<sockaddr *>(&a), sizeof a) != 0 || listen(l.fd, 4) != 0 ||
        getsockname(l.fd, reinterpret_cast<sockaddr *>(&a), &length) != 0) {
        *error = systemError(what);
        // Closed only after the message is built, since close() may change errno.
        close(l.fd);
        return std::nullopt;
    }
    l.bound = addressText(a);
    return l;
}

int acceptConnection(int listenerFd, QString *peer) {
    sockaddr_in a{};
    socklen_t length = sizeof a;
    // An accepted socket does not inherit the listener's non-blocking mode on Linux, so the flags
    // are given again.
    const int fd = accept4(listenerFd, reinterpret_cast<sockaddr *>(&a), &length,
                           SOCK_NONBLOCK | SOCK_CLOEXEC);
    if (fd < 0) {
        return -1;
    }
    const int on = 1;
    setsockopt(fd, IPPROTO_TCP, TCP_NODELAY, &on, sizeof on);
    *peer = addressText(a);
    return fd;
}

} // namespace sim
