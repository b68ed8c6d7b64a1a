#include "park_policy.h"

#include <algorithm>

namespace host {

ParkPolicy::ParkPolicy(qint64 firstMs, qint64 longestMs)
    : firstMs_(std::max<qint64>(firstMs, 0)), longestMs_(std::max(longestMs, firstMs_)) {}

qint64 ParkPolicy::nextPeriod(int unit) const {
    qint64 period = firstMs_;
    // Doubled once per park since the last success; the loop ends at the longest period (or at
    // once for a period of 0), so a unit parked a thousand times in a row cannot overflow it.
    for (int i = units_.value(unit).parksInRow; i > 0 && period > 0 && period < longestMs_; --i) {
        period *= 2;
    }
    return std::min(period, longestMs_);
}

qint64 ParkPolicy::park(int unit, qint64 nowMs) {
    const qint64 period = nextPeriod(unit);
    Unit &u = units_[unit];
    u.parked = true;
    u.until = nowMs + period;
    ++u.parksInRow;
    return u.until;
}

void ParkPolicy::succeeded(int unit) {
    const auto it = units_.find(unit);
    if (it != units_.end() && !it->parked) {
        units_.erase(it);
    }
}

QList<int> ParkPolicy::release(qint64 nowMs) {
    QList<int> ended;
    for (auto it = units_.begin(); it != units_.end(); ++it) {
        if (it->parked && nowMs >= it->until) {
            it->parked = false;
            ended << it.key();
        }
    }
    return ended;
}

bool ParkPolicy::onTrial(int unit) const {
    const Unit u = units_.value(unit);
    return !u.parked && u.parksInRow > 0;
}

bool ParkPolicy::anyParked() const {
    return std::any_of(units_.begin(), units_.end(), [](const Unit &u) { return u.parked; });
}

} // namespace host
