// Which watched variables a retired cyclic read refreshed.
#ifndef CPMLINK_HOST_READ_SPAN_H
#define CPMLINK_HOST_READ_SPAN_H

#include "address.h"

namespace host {

// A stretch of PLC memory in read units: words, or flags for the completion-flag areas.
struct ReadSpan {
    int station = 0;
    int areaType = -1;
    int group = -1; // the memory that the bit and word views of one area share
    qint64 first = 0;
    qint64 last = -1;
};

// The group of memory an area code reads: 4, 5, 0/6, 1/7, 2/8, 3/9, 10, 11; -1 for others.
int readGroup(int areaType);

// The span of a watched address, for the given station code.
ReadSpan spanOfAddress(const OperatorAddress &address, int station);

// The span of a read request as the driver keeps it: `address` and `count` in read units
// (a word and words, or a flag number and bytes of eight flags).
ReadSpan spanOfRequest(int areaType, int address, int count, int station);

// Whether a read of `request` refreshed (part of) `watched`; a long variable is read in
// several blocks. With one station the bit and word views of
// an area share the image and a read of either serves both; with several stations each view
// has its own records, so the area code itself must match.
bool refreshes(const ReadSpan &request, const ReadSpan &watched, bool multiStation);

} // namespace host

#endif
