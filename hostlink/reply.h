// Judging and taking apart the replies to Host Link (and binary) requests.
#ifndef CPMLINK_HOSTLINK_REPLY_H
#define CPMLINK_HOSTLINK_REPLY_H

#include <QByteArray>

#include <cstdint>
#include <optional>
#include <vector>

namespace hostlink {

enum class ReplyCheck {
    Refused = 0,   // FCS wrong, bytes missing, or a request that is neither read nor write
    ReadData = 1,  // good reply to a read: its data is to be decoded
    WriteDone = 2, // good reply to a write
};

// Checks a reply of reported length `length` by its FCS and classifies it by the direction of
// the request in flight. The reply must hold every byte it is reported to have, and a write's
// reply must carry the end code "00".
[[nodiscard]] ReplyCheck validateReply(const QByteArray &reply, int length, int direction);

// Whether a Host Link reply repeats the unit number and header code of `command`, the frame it
// is taken to answer (both hold at least the "@", the unit and the header).
[[nodiscard]] bool answersCommand(const QByteArray &reply, const QByteArray &command);

// The data items of a read reply: words (four characters each) or groups of eight flags (eight
// characters, one byte). An item whose characters run past the reply's end is empty.
using ReplyItems = std::vector<std::optional<uint16_t>>;
ReplyItems decodeWords(const QByteArray &reply, int dataOffset, int dataLength);
ReplyItems decodeFlagGroups(const QByteArray &reply, int dataOffset, int dataLength);

} // namespace hostlink

#endif
