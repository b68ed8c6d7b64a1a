/*
 * Turns a VarInfo into a binary request frame together with the reply size to wait for. Both
 * builders go through frameBytes, which lays down a length byte, the big-endian fields, the data
 * for a write, and a closing byte sum. They differ in whether data is appended and in how the
 * reply length is worked out. Neither builder calls binaryFits, so that check is the caller's
 * step.
 */
#include "binlink/frames.h"

#include "hostlink/area_table.h"
#include "hostlink/frames.h"

namespace binlink {

namespace {
// Only the low bytes of v are kept, highest first: 0x1234 in 2 bytes becomes 12 34, and a negative
// field goes out in two's complement.
void putBigEndian(QByteArray &out, uint32_t v, int bytes) {
    for (int i = bytes - 1; i >= 0; --i)
        out.append(static_cast<char>((v >> (8 * i)) & 0xFF));
}

QByteArray frameBytes(const VarInfo &v, bool withData) {
    QByteArray f;
    f.reserve(kHeaderBytes + 1 + (withData ? v.data.size() : 0));
    f.append('\0'); // the length, set once the frame is complete
    putBigEndian(f, static_cast<uint32_t>(v.requestId), 1);
    putBigEndian(f, static_cast<uint32_t>(v.direction), 1);
    putBigEndian(f, static_cast<uint32_t>(v.configTag), 1);
    putBigEndian(f, static_cast<uint32_t>(v.station), 1);
    putBigEndian(f, static_cast<uint32_t>(v.areaType), 2);
    putBigEndian(f, static_cast<uint32_t>(v.address), 4);
    putBigEndian(f, static_cast<uint32_t>(v.count), 2);
    putBigEndian(f, static_cast<uint32_t>(v.bitWriteMark), 4);
    putBigEndian(f, static_cast<uint32_t>(v.hostWord), 4);
    if (withData)
        f.append(v.data);
    // This must come before the checksum, whose sum covers the length byte. The 1 added counts the
    // checksum itself, so a read gives 21 + 1 = 22.
    f[0] = static_cast<char>((f.size() + 1) & 0xFF);
    f.append(static_cast<char>(binaryChecksum(f)));
    return f;
}
} // namespace

uint8_t binaryChecksum(const QByteArray &bytes) {
    unsigned sum = 0;
    for (char c : bytes)
        sum += static_cast<uint8_t>(c);
    return static_cast<uint8_t>(sum & 0xFF);
}

bool binaryFits(const VarInfo &v) {
    return hostlink::isAreaType(v.areaType);
}

SendFrame buildBinaryReadFrame(const VarInfo &v) {
    SendFrame f;
    f.frame = frameBytes(v, false);
    f.frameLength = f.frame.size();
    f.dataOffset = 7;
    // The count field carries any value; the expected lengths wrap like the host's int would.
    const long long chars =
        static_cast<long long>(v.count) * hostlink::areaCodes(v.areaType).charsPerUnit;
    f.dataLength = static_cast<int32_t>(chars);
    f.replyLength = static_cast<int32_t>(chars + 11);
    f.request = requestCopy(v);
    return f;
}

SendFrame buildBinaryWriteFrame(const VarInfo &v) {
    SendFrame f;
    f.frame = frameBytes(v, true);
    f.frameLength = f.frame.size();
    f.replyLength = 11;
    f.request = requestCopy(v);
    return f;
}

} // namespace binlink
