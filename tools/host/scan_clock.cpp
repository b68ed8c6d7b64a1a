/*
 * Paces the cyclic reads by a countdown: a granted read opens a cycle, and retired reads close it.
 */
#include "scan_clock.h"

#include <algorithm>

namespace host {

void ScanClock::setReads(int reads) {
    reads_ = std::max(reads, 0);
    if (left_ > 0) {
        left_ = reads_;
    }
}

bool ScanClock::cyclicAllowed(qint64 nowMs) {
    if (periodMs_ == 0 || left_ > 0) {
        return true;
    }
    if (reads_ == 0 || waitMs(nowMs) > 0) {
        return false;
    }
    started_ = true;
    startMs_ = nowMs;
    left_ = reads_;
    return true;
}

bool ScanClock::retired() {
    if (left_ == 0) {
        return false; // served between cycles (after a burst of writes): not part of one
    }
    return --left_ == 0;
}

qint64 ScanClock::waitMs(qint64 nowMs) const {
    if (periodMs_ == 0 || left_ > 0 || !started_) {
        return 0;
    }
    // Counted from the cycle's start, not its end: with period 500 and start 1000, 300 ms remain
    // at 1200.
    return std::max<qint64>(0, startMs_ + periodMs_ - nowMs);
}

} // namespace host
