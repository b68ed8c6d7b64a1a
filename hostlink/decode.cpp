#include "hostlink/codec.h"
#include "hostlink/reply.h"

namespace hostlink {

namespace {
// The reply character at `pos`; only called for positions inside the reply.
char at(const QByteArray &reply, long long pos) {
    return reply.constData()[pos];
}

// Items start at dataOffset + width * i; one is present when its last character is in the reply.
template <typename DecodeItem>
ReplyItems decodeItems(const QByteArray &reply, int dataOffset, int dataLength, int width,
                       DecodeItem decodeItem) {
    ReplyItems items;
    if (dataLength <= 0)
        return items;
    const int n = dataLength / width;
    items.reserve(static_cast<size_t>(n));
    for (int i = 0; i < n; ++i) {
        const long long first =
            static_cast<long long>(dataOffset) + static_cast<long long>(width) * i;
        const long long last = first + width - 1;
        if (first < 0 || last >= reply.size())
            items.emplace_back(std::nullopt);
        else
            items.emplace_back(decodeItem(first));
    }
    return items;
}
} // namespace

ReplyItems decodeWords(const QByteArray &reply, int dataOffset, int dataLength) {
    return decodeItems(reply, dataOffset, dataLength, 4, [&](long long p) {
        unsigned word = 0;
        for (int k = 0; k < 4; ++k)
            word = (word << 4) | (HexCharValue(at(reply, p + k)) & 0xF);
        return static_cast<uint16_t>(word);
    });
}

ReplyItems decodeFlagGroups(const QByteArray &reply, int dataOffset, int dataLength) {
    return decodeItems(reply, dataOffset, dataLength, 8, [&](long long p) {
        unsigned byte = 0;
        for (int k = 0; k < 8; ++k)
            byte |= static_cast<unsigned>(HexCharValue(at(reply, p + k)) & 1) << k;
        return static_cast<uint16_t>(byte);
    });
}

} // namespace hostlink
