#include "reply_head.h"

namespace host {

namespace {

// Binary request frames: direction at byte 2, station at 4, area code at 5-6; a read is 22 bytes
// and a write at least that.
constexpr int kBinaryMinBytes = 22;
constexpr int kDirectionAt = 2;
constexpr int kStationAt = 4;
constexpr int kAreaHighAt = 5;
constexpr int kAreaAt = 6;

struct AreaHeaders {
    const char *read;
    const char *write;
};

// The Host Link commands behind the area codes 0-11: bits, completion flags (twice), words.
constexpr AreaHeaders kAreaHeaders[] = {
    {"RR", "WR"}, {"RH", "WH"}, {"RL", "WL"}, {"RJ", "WJ"}, {"RG", "WG"}, {"RG", "WG"},
    {"RR", "WR"}, {"RH", "WH"}, {"RL", "WL"}, {"RJ", "WJ"}, {"RD", "WD"}, {"RC", "WC"},
};
constexpr int kAreaCodes = int(sizeof kAreaHeaders / sizeof kAreaHeaders[0]);

// A binary frame's direction is 0 or 1 where a Host Link command has a unit digit, so a binary
// write whose length byte happens to be "@" (64 bytes, 21 words) is still told apart.
bool isBinaryFrame(const QByteArray &command) {
    return command.size() >= kBinaryMinBytes &&
           static_cast<unsigned char>(command[kDirectionAt]) <= 1 && command[kAreaHighAt] == '\0' &&
           static_cast<unsigned char>(command[kAreaAt]) < kAreaCodes;
}

} // namespace

QByteArray expectedReplyHead(const QByteArray &command) {
    if (!isBinaryFrame(command)) {
        return command.startsWith('@') && command.size() >= 5 ? command.mid(1, 4) : QByteArray();
    }
    const int direction = static_cast<unsigned char>(command[kDirectionAt]);
    const AreaHeaders &h = kAreaHeaders[static_cast<unsigned char>(command[kAreaAt])];
    return QByteArray::number(static_cast<unsigned char>(command[kStationAt]), 16)
               .toUpper()
               .rightJustified(2, '0') +
           (direction == 0 ? h.read : h.write);
}

} // namespace host
