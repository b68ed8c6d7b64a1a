#include "responses.h"

#include "codec.h"

#include <algorithm>

namespace sim {

namespace {

// "@", two unit characters, the header and the end code.
constexpr int kResponsePrefixChars = 7;
// FCS, "*" and CR.
constexpr int kTrailerChars = 4;

} // namespace

QList<QByteArray> responseFrames(const QByteArray &unit, const QByteArray &header, EndCode code,
                                 const QByteArray &data, int itemChars) {
    const QByteArray prefix = '@' + unit + header + hex2(static_cast<quint8>(code));
    if (kResponsePrefixChars + data.size() + kTrailerChars <= kMaxFrameChars || itemChars <= 0) {
        return {sealFrame(prefix + data, true)};
    }
    const bool flags = itemChars == 1;
    const int firstItems = flags ? kFirstFrameFlags : kFirstFrameWords;
    const int laterItems = flags ? kLaterFrameFlags : kLaterFrameWords;
    const int items = data.size() / itemChars;

    // The first frame leaves at least one item for the last, which is the one with "*".
    const int inFirst = std::min(firstItems, items - 1);
    QList<QByteArray> frames;
    frames.append(sealFrame(prefix + data.left(inFirst * itemChars), false));
    for (int done = inFirst; done < items; done += laterItems) {
        const int count = std::min(laterItems, items - done);
        frames.append(
            sealFrame(data.mid(done * itemChars, count * itemChars), done + count == items));
    }
    return frames;
}

QByteArray endCodeFrame(const QByteArray &unit, const QByteArray &header, EndCode code) {
    return sealFrame('@' + unit + header + hex2(static_cast<quint8>(code)), true);
}

QByteArray invalidCommandFrame(const QByteArray &unit) {
    return sealFrame('@' + unit + "IC", true);
}

} // namespace sim
