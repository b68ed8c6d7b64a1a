// How long a unit that keeps failing is left out of the line's work, and when it is tried
// again. The first park lasts the given period; each park that follows without a success in
// between lasts twice as long as the one before, up to a longest period; a success starts the
// schedule again. A unit whose park has just ended is on trial: one failure parks it again, so
// a unit that stays dead costs one time-out per park instead of a full round of retries.
#ifndef CPMLINK_HOST_PARK_POLICY_H
#define CPMLINK_HOST_PARK_POLICY_H

#include <QList>
#include <QMap>
#include <QtGlobal>

namespace host {

constexpr qint64 kLongestParkMs = 5 * 60 * 1000;

class ParkPolicy {
public:
    // A first period longer than `longestMs` is kept as it is: it is never shortened.
    explicit ParkPolicy(qint64 firstMs, qint64 longestMs = kLongestParkMs);

    // The length of the unit's next park.
    qint64 nextPeriod(int unit) const;
    // Parks the unit from `nowMs`; returns the time its park ends.
    qint64 park(int unit, qint64 nowMs);
    // The unit answered: its next park starts the schedule again and its trial is over.
    void succeeded(int unit);
    // Ends the parks that are over at `nowMs`; returns those units, ascending. They are on
    // trial until they succeed or are parked again.
    QList<int> release(qint64 nowMs);

    bool parked(int unit) const { return units_.value(unit).parked; }
    bool onTrial(int unit) const;
    // When the unit's park ends (meaningful while parked).
    qint64 parkedUntil(int unit) const { return units_.value(unit).until; }
    int parksInRow(int unit) const { return units_.value(unit).parksInRow; }
    bool anyParked() const;

private:
    struct Unit {
        bool parked = false;
        qint64 until = 0;
        int parksInRow = 0; // parks since its last success
    };

    const qint64 firstMs_;
    const qint64 longestMs_;
    QMap<int, Unit> units_;
};

} // namespace host

#endif
