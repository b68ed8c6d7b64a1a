#ifndef CPMLINK_SIM_RESPONSES_H
#define CPMLINK_SIM_RESPONSES_H

#include "end_codes.h"

#include <QByteArray>
#include <QList>

namespace sim {

// Items the first frame of a split read response carries: 30 words (11 + 4 x 30 = 131
// characters) or 121 completion flags.
constexpr int kFirstFrameWords = 30;
constexpr int kFirstFrameFlags = 121;
// Later frames carry no "@", unit, header or end code, so they hold a little more: 31 words, or
// 127 flags (127 + FCS + "*" + CR = 131).
constexpr int kLaterFrameWords = 31;
constexpr int kLaterFrameFlags = 127;

// The frames of one response: "@", unit, header, end code, data, FCS, "*", CR when it fits in
// one frame. A longer one is cut between items; every frame but the last ends with FCS and a bare
// CR, and each frame's FCS covers that frame's own characters.
[[nodiscard]] QList<QByteArray> responseFrames(const QByteArray &unit, const QByteArray &header,
                                               EndCode code, const QByteArray &data, int itemChars);

// The one-frame response carrying only an end code.
[[nodiscard]] QByteArray endCodeFrame(const QByteArray &unit, const QByteArray &header,
                                      EndCode code);

// The response to a header the unit does not know: "@", unit, "IC", FCS, "*", CR.
[[nodiscard]] QByteArray invalidCommandFrame(const QByteArray &unit);

} // namespace sim

#endif
