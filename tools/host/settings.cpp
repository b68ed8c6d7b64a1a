#include "settings.h"

#include <algorithm>

namespace host {

int stationCode(int unit) {
    return (unit / 10) * 16 + unit % 10;
}

int unitOfStation(int station) {
    return (station >> 4) * 10 + (station & 0xF);
}

int unitOf(const OperatorAddress &address, const LineSettings &line) {
    return address.unit >= 0 ? address.unit : line.defaultUnit;
}

LineSettings deriveLineSettings(const LineRequest &request) {
    LineSettings s;
    s.defaultUnit = request.defaultUnit;
    s.multiStation = request.multiStation;
    if (request.defaultUnit < 0 || request.defaultUnit > kMaxUnit) {
        s.error =
            QStringLiteral("--unit %1 is outside 0-%2").arg(request.defaultUnit).arg(kMaxUnit);
        return s;
    }

    bool flags = false;
    for (const OperatorAddress &a : request.addresses) {
        const int unit = a.unit >= 0 ? a.unit : request.defaultUnit;
        if (!s.units.contains(unit)) {
            s.units.append(unit);
        }
        flags = flags || a.areaType == 4 || a.areaType == 5;
    }
    std::sort(s.units.begin(), s.units.end());
    if (s.units.isEmpty()) {
        s.units.append(request.defaultUnit);
    }
    if (s.units.size() > 1 && !s.multiStation) {
        s.multiStation = true;
        s.notes
            << QStringLiteral("note: %1 units named, multi-station mode on").arg(s.units.size());
    }
    if (!s.multiStation) {
        // One unit on the line: it becomes the driver's default station.
        s.defaultUnit = s.units.first();
    }

    if (request.blockSize) {
        const int b = *request.blockSize;
        s.blockSize = b;
        if (b < 1) {
            s.error = QStringLiteral("--block-size must be at least 1");
            return s;
        }
        auto warnIfLonger = [&](const char *frame, int chars) {
            if (chars > kMaxFrameChars) {
                s.notes << QStringLiteral("warning: --block-size %1: a %1-word %2 needs %3 "
                                          "characters, more than the %4 of one frame")
                               .arg(b)
                               .arg(QLatin1String(frame))
                               .arg(chars)
                               .arg(kMaxFrameChars);
            }
        };
        warnIfLonger("read reply", 11 + 4 * b);
        warnIfLonger("write frame", 13 + 4 * b);
        if (flags && 11 + 8 * (b + 1) > kMaxFrameChars) {
            s.notes << QStringLiteral("warning: --block-size %1: a completion-flag block may hold "
                                      "%2 groups of eight flags, a reply of %3 characters; keep "
                                      "it at %4 or less when flags are read")
                           .arg(b)
                           .arg(b + 1)
                           .arg(11 + 8 * (b + 1))
                           .arg(kFlagBlockSize);
        }
    } else if (flags) {
        s.blockSize = kFlagBlockSize;
        s.notes << QStringLiteral("note: block size %1 instead of %2: completion flags are read, "
                                  "and a flag block may hold one group of eight more than the "
                                  "block size (11 + 8 x %3 = %4 characters)")
                       .arg(kFlagBlockSize)
                       .arg(kDefaultBlockSize)
                       .arg(kFlagBlockSize + 1)
                       .arg(11 + 8 * (kFlagBlockSize + 1));
    }
    if (request.binary && request.dataBits < 8) {
        s.notes << QStringLiteral("warning: binary frames carry 8-bit bytes; with %1 data bits "
                                  "they are cut on a real line (use --data-bits 8)")
                       .arg(request.dataBits);
    }
    return s;
}

} // namespace host
