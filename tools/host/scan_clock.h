// The pace of the cyclic reads under --scan-ms: a full read cycle starts at most once a period.
// A cycle is as many cyclic reads retired (answered or given up) as the driver's read list has
// entries: the list is served round-robin, so that many in a row cover every entry once. Between
// the end of a cycle and the start of the next the cyclic reads wait; a period of 0 lets every
// cycle follow the last at once.
#ifndef CPMLINK_HOST_SCAN_CLOCK_H
#define CPMLINK_HOST_SCAN_CLOCK_H

#include <QtGlobal>

namespace host {

class ScanClock {
public:
    explicit ScanClock(qint64 periodMs) : periodMs_(periodMs > 0 ? periodMs : 0) {}

    bool paced() const { return periodMs_ > 0; }
    // The read list was (re)made with `reads` entries. The driver serves it from its head
    // again, so a cycle under way counts its reads afresh; it keeps its start.
    void setReads(int reads);
    // Whether a cyclic read may go on the line at `nowMs`; starts the next cycle when it is due.
    bool cyclicAllowed(qint64 nowMs);
    // A cyclic read was retired. True when that ended the cycle under way.
    bool retired();
    // How long the cyclic reads still wait at `nowMs`; 0 while they may go.
    qint64 waitMs(qint64 nowMs) const;
    // When the cycle under way (or the last one) started.
    qint64 cycleStartMs() const { return startMs_; }

private:
    const qint64 periodMs_;
    int reads_ = 0;        // entries of the read list
    int left_ = 0;         // reads still to retire in the cycle under way; 0 between cycles
    bool started_ = false; // some cycle has started
    qint64 startMs_ = 0;
};

} // namespace host

#endif
