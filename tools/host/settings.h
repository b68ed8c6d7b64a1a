// The line settings a command needs: block size, unit numbers and multi-station mode, worked out
// from the options and the addresses, with the notes the operator should see.
#ifndef CPMLINK_HOST_SETTINGS_H
#define CPMLINK_HOST_SETTINGS_H

#include "address.h"

#include <QList>
#include <QString>
#include <QStringList>

#include <optional>

namespace host {

// Frame limits of a Host Link unit: one frame holds at most 131 characters.
constexpr int kMaxFrameChars = 131;
constexpr int kDefaultBlockSize = 29; // most words a single-frame write carries (13 + 4 * 29)
constexpr int kFlagBlockSize = 14;    // a flag block may hold B + 1 groups: 11 + 8 * 15 = 131

struct LineRequest {
    QList<OperatorAddress> addresses; // every address the command touches
    int defaultUnit = 0;              // --unit
    std::optional<int> blockSize;     // --block-size, when given
    bool multiStation = false;        // --multi-station
    bool binary = false;              // --binary
    int dataBits = 7;
};

struct LineSettings {
    int blockSize = kDefaultBlockSize;
    int defaultUnit = 0;
    bool multiStation = false;
    QList<int> units;  // the units the requests go to, ascending
    QStringList notes; // shown on stderr as they are
    QString error;     // a usage error; empty when the settings are usable
};

LineSettings deriveLineSettings(const LineRequest &request);

// The driver writes a request's station into the frame as two hexadecimal characters; a Host
// Link unit number is two decimal digits. Unit 12 therefore travels as station 0x12.
int stationCode(int unit);
int unitOfStation(int station);

// The unit a parsed address goes to on this line.
int unitOf(const OperatorAddress &address, const LineSettings &line);

} // namespace host

#endif
