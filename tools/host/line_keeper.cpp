/*
 * Tracks whether a Transport is up: a failed exchange closes it and schedules a reopen, which
 * happens only when the caller polls reopenIfDue. No clock is read here, so all nowMs values must
 * come from one clock.
 */
#include "line_keeper.h"

#include <algorithm>

namespace host {

LineKeeper::LineKeeper(std::unique_ptr<Transport> transport) : transport_(std::move(transport)) {}

QString LineKeeper::open() {
    const QString error = transport_->open();
    up_ = error.isEmpty();
    return error;
}

LineReply LineKeeper::exchange(const QByteArray &frame, int replyLength, int timeoutMs,
                               qint64 nowMs) {
    LineReply reply = transport_->exchange(frame, replyLength, timeoutMs);
    if (!reply.error.isEmpty()) {
        transport_->close();
        up_ = false;
        ++outages_;
        downSinceMs_ = nowMs;
        downReason_ = reply.error;
        lastOpenError_.clear();
        backoffMs_ = kFirstReopenMs;
        nextReopenMs_ = nowMs + backoffMs_;
    }
    return reply;
}

bool LineKeeper::reopenIfDue(qint64 nowMs) {
    if (up_) {
        return true;
    }
    if (nowMs < nextReopenMs_) {
        return false;
    }
    lastOpenError_ = transport_->open();
    if (lastOpenError_.isEmpty()) {
        up_ = true;
        downTotalMs_ += nowMs - downSinceMs_;
        return true;
    }
    // Waits run 1000, 2000, 4000, 8000, 16000, then 30000 instead of 32000 ms.
    backoffMs_ = std::min(backoffMs_ * 2, kLongestReopenMs);
    nextReopenMs_ = nowMs + backoffMs_;
    return false;
}

qint64 LineKeeper::msUntilReopen(qint64 nowMs) const {
    return up_ ? 0 : std::max<qint64>(0, nextReopenMs_ - nowMs);
}

qint64 LineKeeper::downMs(qint64 nowMs) const {
    // Reopening moves the running part into downTotalMs_, so the sum does not jump when the line
    // comes back.
    return downTotalMs_ + (up_ ? 0 : nowMs - downSinceMs_);
}

} // namespace host
