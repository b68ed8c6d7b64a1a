#include "hostlink/codec.h"
#include "hostlink/reply.h"

namespace hostlink {

ReplyCheck validateReply(const QByteArray &reply, int length, int direction) {
    // Length is judged first: a reply shorter than it is said to be has no FCS to check.
    if (length < 11 || reply.size() < length)
        return ReplyCheck::Refused;
    const QByteArray fcs = H2(CalcFCS(reply.constData(), static_cast<uint16_t>(length - 4)));
    if (reply[length - 4] != fcs[0] || reply[length - 3] != fcs[1])
        return ReplyCheck::Refused;
    switch (direction) {
    case 0:
        return ReplyCheck::ReadData;
    case 1:
        // A write reply carries nothing but its end code: anything but "00" means the unit did
        // not write (01: still in RUN mode, 15: address outside the area, 18: frame too long),
        // and taking it for done would lose the value without a word.
        if (reply[5] != '0' || reply[6] != '0')
            return ReplyCheck::Refused;
        return ReplyCheck::WriteDone;
    default:
        return ReplyCheck::Refused;
    }
}

bool answersCommand(const QByteArray &reply, const QByteArray &command) {
    constexpr int kEchoEnd = 5; // "@", two unit characters, two header characters
    if (reply.size() < kEchoEnd || command.size() < kEchoEnd)
        return false;
    for (int i = 1; i < kEchoEnd; ++i) {
        if (reply[i] != command[i])
            return false;
    }
    return true;
}

} // namespace hostlink
