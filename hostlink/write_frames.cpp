/*
 * Builds the write commands and the read-then-write pair behind a single bit write. The pair goes
 * out in two steps: once the read half is answered, applyBitWrite changes the word and
 * completeBitWriteFrame puts it into the waiting write half.
 */
#include "hostlink/area_table.h"
#include "hostlink/codec.h"
#include "hostlink/frames.h"

namespace hostlink {

namespace {
constexpr int kWriteReplyLength = 11; // "@", unit, header, end code, FCS, "*", CR

SendFrame writeFrame(const VarInfo &v, QByteArray frame) {
    SendFrame f;
    f.frame = std::move(frame);
    f.frameLength = f.frame.size();
    f.replyLength = kWriteReplyLength;
    f.request = requestCopy(v);
    f.request.bitWriteMark = 0;
    return f;
}

uint8_t byteAt(const QByteArray &data, int i) {
    return i < data.size() ? static_cast<uint8_t>(data[i]) : 0;
}
} // namespace

SendFrame buildWordWriteFrame(const VarInfo &v) {
    QByteArray text = D4(v.address);
    text.reserve(4 + 4 * v.count);
    // The high byte comes second in the data but first in the text: bytes 0x34, 0x12 are sent as
    // "1234".
    for (int j = 0; j < v.count; ++j)
        text.append(H4(byteAt(v.data, 2 * j + 1) * 256u + byteAt(v.data, 2 * j)));
    return writeFrame(v, envelope(v.station, areaCodes(v.areaType).writeHeader, text));
}

SendFrame buildTcStatusWriteFrame(const VarInfo &v) {
    const QByteArray text = D4(v.address) + (!v.data.isEmpty() && v.data[0] == 1 ? "1" : "0");
    return writeFrame(v, envelope(v.station, "WG", text));
}

BitWriteFrames buildBitWriteFrames(const VarInfo &v) {
    const AreaCodes &area = areaCodes(v.areaType);
    const int word = v.address / 16;
    BitWriteFrames out;
    out.readHalf.frame = envelope(v.station, area.readHeader, D4(word) + "0001");
    out.readHalf.frameLength = out.readHalf.frame.size();
    out.readHalf.replyLength = 15;
    out.readHalf.dataOffset = 7;
    out.readHalf.dataLength = 4;
    out.readHalf.request = requestCopy(v);
    out.readHalf.request.direction = 0;
    // The read half is addressed by word, while applyBitWrite needs the bit address: bit 35 is
    // word 2, bit 3.
    out.readHalf.request.address = word;
    out.readHalf.request.bitWriteMark = -1;

    out.writeHalf = writeFrame(v, envelope(v.station, area.writeHeader, D4(word) + "0000"));
    out.writeHalf.request.direction = 1;
    return out;
}

uint16_t applyBitWrite(uint16_t word, const VarInfo &bitWrite) {
    if (bitWrite.data.isEmpty())
        return word;
    // For address 35 the mask is 0x0008, so the word's other 15 bits go back as they were read.
    const uint16_t mask = static_cast<uint16_t>(1u << (bitWrite.address % 16));
    switch (bitWrite.data[0]) {
    case 1:
        return word | mask;
    case 0:
        return word & static_cast<uint16_t>(~mask);
    default:
        return word;
    }
}

QByteArray completeBitWriteFrame(const QByteArray &writeHalf, uint16_t word) {
    QByteArray frame = writeHalf;
    // The fixed layout needs 15 bytes: five of "@", unit and header, four of address, the word at
    // 9-12 and the FCS at 13-14. A shorter frame is returned unchanged.
    if (frame.size() < 15)
        return frame;
    const QByteArray digits = H4(word);
    for (int i = 0; i < 4; ++i)
        frame[9 + i] = digits[i];
    storeFcs(frame, 13);
    return frame;
}

} // namespace hostlink
