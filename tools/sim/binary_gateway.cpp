#include "binary_gateway.h"

#include "codec.h"
#include "commands.h"
#include "responses.h"

#include <array>
#include <utility>

namespace sim {

namespace {

// Where the fields sit in a frame.
constexpr int kLengthAt = 0;
constexpr int kRequestIdAt = 1;
constexpr int kDirectionAt = 2;
constexpr int kStationAt = 4;
constexpr int kAreaHighAt = 5;
constexpr int kAreaAt = 6;
constexpr int kAddressAt = 7;
constexpr int kCountAt = 11;
// A bit or flag write carries one byte: 0 or 1.
constexpr int kBitWriteFrameBytes = kBinaryReadFrameBytes + 1;
// The highest value four decimal digits of a Host Link command hold.
constexpr quint32 kMaxD4 = 9999;

enum class Kind { Bits, Flags, Words };

// What each area code of a binary frame stands for: its Host Link read and write commands.
struct BinaryArea {
    Kind kind;
    const char *readHeader;
    const char *writeHeader;
};

constexpr int kAreaCodes = 12;
constexpr std::array<BinaryArea, kAreaCodes> kBinaryAreas = {{
    {Kind::Bits, "RR", "WR"},  // 0 IR/SR, bit by bit
    {Kind::Bits, "RH", "WH"},  // 1 HR
    {Kind::Bits, "RL", "WL"},  // 2 LR
    {Kind::Bits, "RJ", "WJ"},  // 3 AR
    {Kind::Flags, "RG", "WG"}, // 4 TC completion flags
    {Kind::Flags, "RG", "WG"}, // 5 the same flags, for another image on the host
    {Kind::Words, "RR", "WR"}, // 6 IR/SR words
    {Kind::Words, "RH", "WH"}, // 7 HR
    {Kind::Words, "RL", "WL"}, // 8 LR
    {Kind::Words, "RJ", "WJ"}, // 9 AR
    {Kind::Words, "RD", "WD"}, // 10 DM
    {Kind::Words, "RC", "WC"}, // 11 TC present values
}};

quint8 byteAt(const QByteArray &bytes, int at) {
    return static_cast<quint8>(bytes.at(at));
}

quint32 bigEndian(const QByteArray &bytes, int at, int width) {
    quint32 value = 0;
    for (int i = 0; i < width; ++i) {
        value = (value << 8) | byteAt(bytes, at + i);
    }
    return value;
}

bool checksumRight(const QByteArray &bytes, int from, int length) {
    return binaryChecksum(bytes.constData() + from, length - 1) == byteAt(bytes, from + length - 1);
}

// Host Link sends printable characters and CR only.
bool printableChar(char c) {
    return c >= 0x20 && c <= 0x7E;
}

// A printable character and the CR after it, and nothing yet behind them: the end of a Host Link
// frame ("*" CR), or a one-character text, or the start of a binary frame.
bool endsWithLoneText(const QByteArray &bytes, int at) {
    return at + 2 == bytes.size() && printableChar(bytes.at(at)) && bytes.at(at + 1) == '\r';
}

// The first place from `from` on where a whole frame with a right checksum lies, or -1.
int wholeFrameFrom(const QByteArray &bytes, int from) {
    for (int at = from; at < bytes.size(); ++at) {
        const BinaryProbe probe = probeBinaryFrame(bytes, at);
        if (probe.shape == BinaryProbe::Shape::Whole && checksumRight(bytes, at, probe.length)) {
            return at;
        }
    }
    return -1;
}

QByteArray decimal4(quint32 value) {
    return QByteArray::number(value).rightJustified(4, '0');
}

const CommandInfo &command(const char *header) {
    // Every header of kBinaryAreas is one a unit knows.
    return *findCommand(header);
}

QByteArray refusal(const Unit &unit, const char *header, EndCode code) {
    return endCodeFrame(unit.address(), header, code);
}

QByteArray answerRead(Unit &unit, const BinaryArea &area, const BinaryRequest &request) {
    // A flag read counts groups of eight; the unit counts flags.
    const quint32 items = static_cast<quint32>(request.count) * (area.kind == Kind::Flags ? 8 : 1);
    // A count of 0 names nothing to read (to RD it would mean 10000 words).
    if (request.address > kMaxD4 || items == 0 || items > kMaxD4) {
        return refusal(unit, area.readHeader, EndCode::EntryNumberError);
    }
    const Outcome outcome =
        execute(unit, command(area.readHeader), decimal4(request.address) + decimal4(items));
    if (outcome.code != EndCode::Normal) {
        return refusal(unit, area.readHeader, outcome.code);
    }
    // One frame however long: the host waits for the whole reply of the request at once.
    return responseFrames(unit.address(), area.readHeader, outcome.code, outcome.data, 0).first();
}

// The Host Link text of a write, or the end code that refuses it before the unit is asked.
struct WriteText {
    EndCode code = EndCode::Normal;
    QByteArray text;
};

WriteText wordWriteText(const BinaryRequest &request) {
    WriteText w;
    if (request.count == 0 || request.data.size() != 2 * request.count) {
        w.code = EndCode::FormatError;
        return w;
    }
    if (request.address > kMaxD4) {
        w.code = EndCode::EntryNumberError;
        return w;
    }
    w.text = decimal4(request.address);
    for (int i = 0; i < request.count; ++i) {
        appendHex4(w.text, static_cast<quint16>(byteAt(request.data, 2 * i) |
                                                (byteAt(request.data, 2 * i + 1) << 8)));
    }
    return w;
}

// A bit or flag write: one byte, 0 or 1.
EndCode checkOneValue(const BinaryRequest &request) {
    if (request.data.size() != 1) {
        return EndCode::FormatError;
    }
    return byteAt(request.data, 0) > 1 ? EndCode::EntryNumberError : EndCode::Normal;
}

// A bit is written as its whole word: read, change the one bit, write back.
EndCode writeBit(Unit &unit, const BinaryArea &area, const BinaryRequest &request) {
    const quint32 word = request.address / 16;
    const int bit = static_cast<int>(request.address % 16);
    if (word > kMaxD4) {
        return EndCode::EntryNumberError;
    }
    const Outcome read = execute(unit, command(area.readHeader), decimal4(word) + "0001");
    if (read.code != EndCode::Normal) {
        return read.code;
    }
    quint16 value = *parseHex4(read.data, 0);
    const quint16 mask = static_cast<quint16>(1u << bit);
    value = byteAt(request.data, 0) == 1 ? (value | mask) : (value & ~mask);
    return execute(unit, command(area.writeHeader), decimal4(word) + hex4(value)).code;
}

// `wordsText` is the checked text of a word write.
EndCode runWrite(Unit &unit, const BinaryArea &area, const BinaryRequest &request,
                 const QByteArray &wordsText) {
    switch (area.kind) {
    case Kind::Words:
        return execute(unit, command(area.writeHeader), wordsText).code;
    case Kind::Bits:
        return writeBit(unit, area, request);
    case Kind::Flags:
        if (request.address > kMaxD4) {
            return EndCode::EntryNumberError;
        }
        return execute(unit, command(area.writeHeader),
                       decimal4(request.address) + (byteAt(request.data, 0) == 1 ? "1" : "0"))
            .code;
    }
    return EndCode::NotSupported;
}

QByteArray answerWrite(Unit &unit, const BinaryArea &area, const BinaryRequest &request) {
    // The frame's own faults are answered before the unit is troubled with a mode change.
    const WriteText words = area.kind == Kind::Words ? wordWriteText(request) : WriteText{};
    EndCode code = area.kind == Kind::Words ? words.code : checkOneValue(request);
    if (code == EndCode::Normal && unit.mode == Mode::Run) {
        code = execute(unit, command("SC"), "02").code;
    }
    if (code == EndCode::Normal) {
        code = runWrite(unit, area, request, words.text);
    }
    return refusal(unit, area.writeHeader, code);
}

} // namespace

quint8 binaryChecksum(const char *bytes, int size) {
    unsigned sum = 0;
    for (int i = 0; i < size; ++i) {
        sum += static_cast<quint8>(bytes[i]);
    }
    return static_cast<quint8>(sum & 0xFF);
}

BinaryProbe probeBinaryFrame(const QByteArray &bytes, int from) {
    BinaryProbe probe;
    const int have = bytes.size() - from;
    auto partialUnless = [&](int needed) {
        if (have < needed) {
            probe.shape = BinaryProbe::Shape::Partial;
            return true;
        }
        return false;
    };
    if (have <= 0) {
        return probe;
    }
    const quint8 length = byteAt(bytes, from + kLengthAt);
    // 22 for a read, 23 for a bit or flag write, 22 + 2 x words for a word write (even).
    if (length % 2 != 0 && length != kBitWriteFrameBytes) {
        return probe;
    }
    if (partialUnless(kDirectionAt + 1)) {
        return probe;
    }
    const quint8 direction = byteAt(bytes, from + kDirectionAt);
    if (direction > 1 || (direction == 0 && length != kBinaryReadFrameBytes)) {
        return probe;
    }
    if (partialUnless(kAreaHighAt + 1)) {
        return probe;
    }
    if (byteAt(bytes, from + kAreaHighAt) != 0) {
        return probe;
    }
    if (partialUnless(kAreaAt + 1)) {
        return probe;
    }
    const quint8 area = byteAt(bytes, from + kAreaAt);
    if (area >= kAreaCodes) {
        return probe;
    }
    int whole = kBinaryReadFrameBytes;
    if (direction == 1 && kBinaryAreas[area].kind != Kind::Words) {
        if (length != kBitWriteFrameBytes && length != kBinaryReadFrameBytes) {
            return probe;
        }
        whole = length;
    } else if (direction == 1) {
        if (partialUnless(kCountAt + 2)) {
            return probe;
        }
        const int count = static_cast<int>(bigEndian(bytes, from + kCountAt, 2));
        const int announced = kBinaryReadFrameBytes + 2 * count;
        if (count <= kMaxBinaryWriteWords && (announced & 0xFF) == length) {
            whole = announced; // a frame over 255 bytes keeps only the low byte of its length
        } else if (length != kBinaryReadFrameBytes) {
            return probe; // 22 is a write without data: answered as a format error
        }
    }
    if (partialUnless(whole)) {
        return probe;
    }
    probe.shape = BinaryProbe::Shape::Whole;
    probe.length = whole;
    return probe;
}

std::optional<BinaryRequest> parseBinaryFrame(const QByteArray &frame) {
    const BinaryProbe probe = probeBinaryFrame(frame, 0);
    if (probe.shape != BinaryProbe::Shape::Whole || probe.length != frame.size() ||
        !checksumRight(frame, 0, frame.size())) {
        return std::nullopt;
    }
    BinaryRequest request;
    request.requestId = byteAt(frame, kRequestIdAt);
    request.direction = byteAt(frame, kDirectionAt);
    request.station = byteAt(frame, kStationAt);
    request.areaType = byteAt(frame, kAreaAt);
    request.address = bigEndian(frame, kAddressAt, 4);
    request.count = static_cast<int>(bigEndian(frame, kCountAt, 2));
    request.data = frame.mid(kBinaryHeaderBytes, frame.size() - kBinaryHeaderBytes - 1);
    return request;
}

QByteArray answerBinaryRequest(Unit &unit, const BinaryRequest &request) {
    const BinaryArea &area = kBinaryAreas[static_cast<size_t>(request.areaType)];
    return request.direction == 0 ? answerRead(unit, area, request)
                                  : answerWrite(unit, area, request);
}

QList<LinePiece> BinarySplitter::feed(const QByteArray &bytes) {
    held_ += bytes;
    QList<LinePiece> pieces;
    QByteArray text;
    auto addText = [&](const QByteArray &more) {
        text += more;
        openText_ = !more.endsWith('\r');
    };
    auto passText = [&] {
        if (!text.isEmpty()) {
            pieces.append(LinePiece{false, text});
            text.clear();
        }
    };
    int at = 0;
    while (at < held_.size()) {
        const BinaryProbe probe = probeBinaryFrame(held_, at);
        if (probe.shape == BinaryProbe::Shape::Whole && checksumRight(held_, at, probe.length)) {
            passText();
            pieces.append(LinePiece{true, held_.mid(at, probe.length)});
            at += probe.length;
            continue;
        }
        // Inside a Host Link frame its last character and CR are its end, not a binary start.
        if (probe.shape == BinaryProbe::Shape::Partial &&
            !(openText_ && endsWithLoneText(held_, at))) {
            const int later = wholeFrameFrom(held_, at + 1);
            if (later < 0) {
                break; // wait for more
            }
            addText(held_.mid(at, later - at));
            at = later;
            continue;
        }
        addText(held_.mid(at, 1));
        ++at;
    }
    passText();
    held_.remove(0, at);
    return pieces;
}

QByteArray BinarySplitter::releaseLoneText() {
    if (!endsWithLoneText(held_, 0)) {
        return {};
    }
    openText_ = false;
    return std::exchange(held_, QByteArray());
}

} // namespace sim
