/*
 * Builds the 11-byte mode-change command and judges its reply; the length is tested first, so the
 * positions indexed after it exist.
 */
#include "hostlink/codec.h"
#include "hostlink/frames.h"

namespace hostlink {

SendFrame buildModeChangeFrame(int station) {
    SendFrame f;
    f.frame = envelope(station, "SC", "02");
    f.frameLength = f.frame.size();
    f.replyLength = 11;
    return f;
}

bool acceptModeChangeReply(const QByteArray &reply) {
    return reply.size() == 11 && reply[0] == kStart && reply[5] == '0' && reply[6] == '0' &&
           reply[9] == kTerminator && reply[10] == kCarriageReturn;
}

} // namespace hostlink
