/*
 * Checks that a request fits the four-digit fields of a command, then builds the read frame with
 * the reply layout to expect. The builder indexes the area table unchecked, so readFits has to
 * pass first.
 */
#include "hostlink/area_table.h"
#include "hostlink/codec.h"
#include "hostlink/frames.h"

namespace hostlink {

namespace {
bool inD4(long long v) {
    return v >= 0 && v <= kMaxD4;
}
} // namespace

bool readFits(const VarInfo &v) {
    if (!isAreaType(v.areaType) || v.station < 0)
        return false;
    // Widened before multiplying so that a huge count cannot overflow: 1249 groups make 9992 flags
    // and fit, 1250 make 10000 and do not.
    const long long units = areaCodes(v.areaType).kind == AreaKind::Flags
                                ? 8LL * v.count // a status read counts flags, not groups
                                : v.count;
    return inD4(v.address) && inD4(v.count) && inD4(units);
}

bool writeFits(const VarInfo &v) {
    if (!isAreaType(v.areaType) || v.station < 0 || !inD4(v.count))
        return false;
    switch (areaCodes(v.areaType).kind) {
    case AreaKind::Bits:
        return v.address >= 0 && inD4(v.address / 16);
    case AreaKind::Flags:
        return inD4(v.address) && !v.data.isEmpty() && (v.data[0] == 0 || v.data[0] == 1);
    case AreaKind::Words:
        return inD4(v.address);
    }
    return false;
}

SendFrame buildReadFrame(const VarInfo &v) {
    const AreaCodes &area = areaCodes(v.areaType);
    const bool flags = area.kind == AreaKind::Flags;
    SendFrame f;
    f.frame =
        envelope(v.station, area.readHeader, D4(v.address) + D4(flags ? 8 * v.count : v.count));
    f.frameLength = f.frame.size();
    // "@", unit, header and end code fill positions 0-6. Two flag groups ask for "0016" and expect
    // 16 data characters, 27 in all.
    f.dataOffset = 7;
    f.dataLength = area.charsPerUnit * v.count;
    f.replyLength = 11 + f.dataLength;
    f.request = requestCopy(v);
    f.request.bitWriteMark = 0;
    return f;
}

} // namespace hostlink
