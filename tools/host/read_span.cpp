/*
 * Puts watched addresses and read requests on one scale, so that a plain overlap test tells
 * whether a request covered a variable. Both span builders take the group from the same table, on
 * which the comparison relies.
 */
#include "read_span.h"

namespace host {

int readGroup(int areaType) {
    constexpr int kGroups[12] = {2, 3, 4, 5, 0, 1, 2, 3, 4, 5, 6, 7};
    return areaType >= 0 && areaType < 12 ? kGroups[areaType] : -1;
}

ReadSpan spanOfAddress(const OperatorAddress &a, int station) {
    ReadSpan s;
    s.station = station;
    s.areaType = a.areaType;
    s.group = readGroup(a.areaType);
    const qint64 start = a.driverAddress();
    const qint64 n = a.elements();
    if (a.areaType >= 0 && a.areaType <= 3) {
        // Bits are reduced to the words that hold them: 20 bits from bit 10 are bits 10 to 29, so
        // words 0 to 1.
        s.first = start / 16;
        s.last = (start + n - 1) / 16;
    } else {
        s.first = start;
        s.last = start + n - 1;
    }
    return s;
}

ReadSpan spanOfRequest(int areaType, int address, int count, int station) {
    ReadSpan s;
    s.station = station;
    s.areaType = areaType;
    s.group = readGroup(areaType);
    s.first = address;
    // Areas 4 and 5 count bytes of eight flags: address 16 with count 2 spans flags 16 to 31.
    const qint64 units = areaType == 4 || areaType == 5 ? qint64(count) * 8 : qint64(count);
    s.last = qint64(address) + units - 1;
    return s;
}

bool refreshes(const ReadSpan &request, const ReadSpan &watched, bool multiStation) {
    if (request.group < 0 || request.group != watched.group) {
        return false;
    }
    if (multiStation &&
        (request.station != watched.station || request.areaType != watched.areaType)) {
        return false;
    }
    return request.first <= watched.last && watched.first <= request.last;
}

} // namespace host
