#include "hostlink/codec.h"
#include "hostlink/reply.h"

namespace hostlink {

ReplyCheck validateReply(const QByteArray &reply, int length, int direction) {
    // Length is judged first: a reply shorter than it is said to be has no FCS to check.
    if (length < 4 || reply.size() < length)
        return ReplyCheck::Refused;
    const QByteArray fcs = H2(CalcFCS(reply.constData(), static_cast<uint16_t>(length - 4)));
    if (reply[length - 4] != fcs[0] || reply[length - 3] != fcs[1])
        return ReplyCheck::Refused;
    switch (direction) {
    case 0:
        return ReplyCheck::ReadData;
    case 1:
        return ReplyCheck::WriteDone;
    default:
        return ReplyCheck::Refused;
    }
}

} // namespace hostlink
