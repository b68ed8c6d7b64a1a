// Keeps the line open: when the transport fails (a USB adapter pulled, a pty whose simulator
// ended, a TCP connection reset or closed) it is closed and opened again with back-off, 1 s
// doubling to 30 s, and the outages are counted. It drives any Transport the same way.
#ifndef CPMLINK_HOST_LINE_KEEPER_H
#define CPMLINK_HOST_LINE_KEEPER_H

#include "transport.h"

#include <QString>

#include <memory>

namespace host {

constexpr qint64 kFirstReopenMs = 1000;
constexpr qint64 kLongestReopenMs = 30000;

class LineKeeper {
public:
    explicit LineKeeper(std::unique_ptr<Transport> transport);

    // The first open; an error text when the line cannot be opened at all.
    [[nodiscard]] QString open();
    [[nodiscard]] bool up() const { return up_; }
    [[nodiscard]] QString name() const { return transport_->name(); }

    // One exchange on the line. When it fails the line is closed and counts as down from
    // `nowMs`; the reply's error says why.
    [[nodiscard]] LineReply exchange(const QByteArray &frame, int replyLength, int timeoutMs,
                                     qint64 nowMs);
    // While the line is down: opens it again once the back-off has passed. True when the line
    // is up (again).
    bool reopenIfDue(qint64 nowMs);
    // How long until the next reopen is due; 0 while the line is up.
    [[nodiscard]] qint64 msUntilReopen(qint64 nowMs) const;

    [[nodiscard]] QString downReason() const { return downReason_; } // the failure of this outage
    [[nodiscard]] QString lastOpenError() const { return lastOpenError_; }
    [[nodiscard]] qint64 downSinceMs() const { return downSinceMs_; }
    [[nodiscard]] int outages() const { return outages_; }
    // Time the line has been down, the outage still going on included.
    [[nodiscard]] qint64 downMs(qint64 nowMs) const;

private:
    std::unique_ptr<Transport> transport_;
    bool up_ = false;
    int outages_ = 0;
    qint64 downSinceMs_ = 0;
    qint64 downTotalMs_ = 0; // the outages that have ended
    qint64 backoffMs_ = kFirstReopenMs;
    qint64 nextReopenMs_ = 0;
    QString downReason_;
    QString lastOpenError_;
};

} // namespace host

#endif
