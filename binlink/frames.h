// Binary request frames: the request's fields at fixed positions, closed by a byte sum. Their
// replies come back in the Host Link reply form and are judged and decoded as such.
#ifndef CPMLINK_BINLINK_FRAMES_H
#define CPMLINK_BINLINK_FRAMES_H

#include <cpmlink/records.h>

#include <QByteArray>

#include <cstdint>

namespace binlink {

constexpr int kHeaderBytes = 21; // length byte and fields, before any data and the checksum

// Sum of the bytes taken as unsigned, low 8 bits.
uint8_t binaryChecksum(const QByteArray &bytes);

// Whether the request names a known area; nothing else limits a binary frame.
bool binaryFits(const VarInfo &v);

// A 22-byte read frame; the reply is expected as the Host Link reply of the same read.
SendFrame buildBinaryReadFrame(const VarInfo &v);
// A read frame's header followed by the request's data bytes; the reply is 11 bytes.
SendFrame buildBinaryWriteFrame(const VarInfo &v);

} // namespace binlink

#endif
