#ifndef CPMLINK_SIM_BINARY_GATEWAY_H
#define CPMLINK_SIM_BINARY_GATEWAY_H

// A gateway in front of the units for hosts that send binary request frames: the request's
// fields at fixed places, big-endian, closed by a byte sum. It runs each request as the Host
// Link command it stands for and answers in the Host Link reply form of that command.
//
// Frame layout (byte 0 first): 0 length of the whole frame modulo 256, 1 request id, 2 direction
// (0 read, 1 write), 3 tag, 4 station (the unit number as two BCD digits, as the Host Link unit
// characters carry it), 5-6 area code 0-11, 7-10 address, 11-12 count, 13-16 and 17-20 the
// host's own words, then a write's data bytes, then the checksum: the sum of every byte before
// it, low 8 bits. A read frame is 22 bytes.

#include "unit.h"

#include <QByteArray>
#include <QList>
#include <optional>

namespace sim {

constexpr int kBinaryHeaderBytes = 21;     // length byte and fields, before data and checksum
constexpr int kBinaryReadFrameBytes = 22;  // a read frame: header and checksum
constexpr int kMaxBinaryWriteWords = 9999; // the most a Host Link command can carry on

// Sum of the bytes taken as unsigned, low 8 bits.
[[nodiscard]] quint8 binaryChecksum(const char *bytes, int size);

// What the bytes from `from` on can be as far as they have arrived: not a binary frame, the
// start of one, or a whole one of `length` bytes (its checksum not yet judged). Only the fields'
// ranges decide: direction 0 or 1, an area code 0-11, a length byte that agrees with the
// direction, the area and the count. Host Link text is printable, so its third byte is never a
// direction and it is never taken for a binary frame.
struct BinaryProbe {
    enum class Shape { NotAFrame, Partial, Whole };
    Shape shape = Shape::NotAFrame;
    int length = 0; // for Whole
};
[[nodiscard]] BinaryProbe probeBinaryFrame(const QByteArray &bytes, int from);

// The fields of one binary request frame.
struct BinaryRequest {
    quint8 requestId = 0;
    quint8 direction = 0; // 0 read, 1 write
    quint8 station = 0;
    int areaType = 0;    // 0-11
    quint32 address = 0; // a word, a bit (word x 16 + bit) or a TC number, as the area says
    int count = 0;       // words, or groups of eight completion flags for a flag read
    QByteArray data;     // a write's bytes: one 0/1 for a bit or flag, two a word, low byte first
};

// The request in `frame`, which must be exactly one whole frame with a right checksum.
[[nodiscard]] std::optional<BinaryRequest> parseBinaryFrame(const QByteArray &frame);

// Runs the request on the unit and returns the Host Link reply: for a read "@", unit, read
// header, end code 00 and all the data in one frame (the host reads it as one); for a write, or
// any refusal, the 11-character end-code frame. A write to a unit in RUN mode first switches it to
// MONITOR, as the host sends no mode change in this mode; a unit that refuses the change refuses
// the write with its code.
[[nodiscard]] QByteArray answerBinaryRequest(Unit &unit, const BinaryRequest &request);

// One piece of the host's byte stream: Host Link text, or a binary frame cut out whole.
struct LinePiece {
    bool binary = false;
    QByteArray bytes;
};

// Cuts binary frames out of the byte stream and passes everything else on as Host Link text, in
// order. Bytes that may start a binary frame are held until they can be told apart; Host Link
// text is held at most two bytes, and never past the CR that ends a frame begun before them. A
// frame whose checksum is wrong is no frame: its first byte goes on as text and the search goes
// on from the next one. A whole frame with a right checksum behind a start that is still waiting
// wins over that start, so the line finds its step again after a frame cut short.
class BinarySplitter {
public:
    [[nodiscard]] QList<LinePiece> feed(const QByteArray &bytes);

    // What is held when it is one printable character and a CR: a one-character Host Link text,
    // or the start of a binary frame whose request id is 13. The line takes it as text when it
    // waits for the later frame of a split write; else it waits for the next bytes to decide.
    [[nodiscard]] QByteArray releaseLoneText();

private:
    QByteArray held_;
    bool openText_ = false; // text has been passed on since the last CR
};

} // namespace sim

#endif
