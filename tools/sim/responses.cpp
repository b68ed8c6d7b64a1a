#include "responses.h"

#include "codec.h"

#include <algorithm>

namespace sim {

namespace {

// "@", two unit characters, the header and the end code.
constexpr int kResponsePrefixChars = 7;
// FCS, "*" and CR.
constexpr int kTrailerChars = 4;

// "@", unit, header, end code and the `size` data characters at `data`, sealed with FCS and
// terminator: made in one buffer of the frame's final size.
QByteArray prefixedFrame(const QByteArray &unit, const QByteArray &header, EndCode code,
                         const char *data, int size, bool last) {
    const QByteArray endCode = hex2(static_cast<quint8>(code));
    QByteArray frame;
    frame.reserve(1 + unit.size() + header.size() + endCode.size() + size + kTrailerChars);
    frame += '@';
    frame += unit;
    frame += header;
    frame += endCode;
    if (size > 0) {
        frame.append(data, size);
    }
    appendSeal(frame, last);
    return frame;
}

} // namespace

QList<QByteArray> responseFrames(const QByteArray &unit, const QByteArray &header, EndCode code,
                                 const QByteArray &data, int itemChars) {
    if (kResponsePrefixChars + data.size() + kTrailerChars <= kMaxFrameChars || itemChars <= 0) {
        return {prefixedFrame(unit, header, code, data.constData(), data.size(), true)};
    }
    const bool flags = itemChars == 1;
    const int firstItems = flags ? kFirstFrameFlags : kFirstFrameWords;
    const int laterItems = flags ? kLaterFrameFlags : kLaterFrameWords;
    const int items = data.size() / itemChars;

    // The first frame leaves at least one item for the last, which is the one with "*".
    const int inFirst = std::min(firstItems, items - 1);
    QList<QByteArray> frames;
    frames.append(prefixedFrame(unit, header, code, data.constData(), inFirst * itemChars, false));
    for (int done = inFirst; done < items; done += laterItems) {
        const int count = std::min(laterItems, items - done);
        frames.append(
            sealFrame(data.mid(done * itemChars, count * itemChars), done + count == items));
    }
    return frames;
}

QByteArray endCodeFrame(const QByteArray &unit, const QByteArray &header, EndCode code) {
    return prefixedFrame(unit, header, code, nullptr, 0, true);
}

QByteArray invalidCommandFrame(const QByteArray &unit) {
    return sealFrame('@' + unit + "IC", true);
}

} // namespace sim
