// The simulator as a serial device server: a TCP port that carries the line's bytes unchanged
// (raw TCP, no telnet negotiation), one connection at a time.
#ifndef CPMLINK_SIM_TCP_LISTENER_H
#define CPMLINK_SIM_TCP_LISTENER_H

#include <QString>
#include <optional>

namespace sim {

struct ListenAddress {
    QString address = QStringLiteral("127.0.0.1");
    int port = 0; // 0: the system picks a free one
};

// "[ADDR:]PORT": an IPv4 address (127.0.0.1 when left out) and a port 0-65535.
[[nodiscard]] std::optional<ListenAddress> parseListenAddress(const QString &text, QString *error);

// A listening socket, non-blocking, with the address it is bound to ("127.0.0.1:4001").
struct Listener {
    int fd = -1;
    QString bound;
};

[[nodiscard]] std::optional<Listener> openListener(const ListenAddress &address, QString *error);

// The next connection, non-blocking, with small writes sent at once; -1 when none is waiting.
// `peer` gets its address.
[[nodiscard]] int acceptConnection(int listenerFd, QString *peer);

} // namespace sim

#endif
