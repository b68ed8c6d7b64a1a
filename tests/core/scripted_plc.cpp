/*
 * Simulates the units at the far end of the line, so that tests can exchange real frames without
 * hardware. Line picks the unit named in a frame and passes the frame on. The unit logs it, takes
 * the next scripted fault, and answers from its own word and flag memory, which writes change and
 * later reads see. Host Link and binary requests are decoded separately, but both are answered
 * with Host Link text. Faults that damage a reply are applied last, to the finished text. An empty
 * array stands for no reply at all.
 */
#include "scripted_plc.h"

#include "support/fixture.h"

#include <cctype>

namespace plc {

namespace {

const char kHex[] = "0123456789ABCDEF";

QByteArray hex2(unsigned v) {
    QByteArray out;
    out.append(kHex[(v >> 4) & 0xF]);
    out.append(kHex[v & 0xF]);
    return out;
}

QByteArray hex4(unsigned v) {
    return hex2((v >> 8) & 0xFF) + hex2(v & 0xFF);
}

// A run of decimal digits, or -1 when a character is no digit.
int decimal(const QByteArray &digits) {
    // An empty field gives -1 and not 0, so that callers testing for a negative value also reject
    // a missing number.
    if (digits.isEmpty())
        return -1;
    int v = 0;
    for (char c : digits) {
        if (c < '0' || c > '9')
            return -1;
        v = 10 * v + (c - '0');
    }
    return v;
}

int hexValue(char c) {
    if (c >= '0' && c <= '9')
        return c - '0';
    if (c >= 'A' && c <= 'F')
        return c - 'A' + 10;
    return -1;
}

// Four uppercase hexadecimal characters as a word, or -1.
int hexWord(const QByteArray &chars) {
    int v = 0;
    for (char c : chars) {
        const int h = hexValue(c);
        if (h < 0)
            return -1;
        v = 16 * v + h;
    }
    return v;
}

// The area letter of a header ("RD", "WH", ...), 'G' for the completion flags, 0 for none.
char areaOfHeader(const QByteArray &header) {
    if (header.size() != 2 || (header[0] != 'R' && header[0] != 'W'))
        return 0;
    switch (header[1]) {
    case 'R':
    case 'H':
    case 'L':
    case 'J':
    case 'D':
    case 'C':
    case 'G':
        return header[1];
    default:
        return 0;
    }
}

// The area letter behind a binary request's area type.
char areaOfType(int areaType) {
    // Types 0 to 3 and 6 to 9 share their letters because they reach the same memory, first by bit
    // and then by word: 1 and 7 are both 'H'.
    static const char kLetters[] = "RHLJGGRHLJDC";
    return areaType >= 0 && areaType < 12 ? kLetters[areaType] : 0;
}

uint32_t bigEndian(const QByteArray &f, int from, int bytes) {
    uint32_t v = 0;
    for (int i = 0; i < bytes; ++i)
        v = (v << 8) | static_cast<uint8_t>(f[from + i]);
    return v;
}

} // namespace

// XOR of all the bytes as two uppercase hex digits: "@03SC02" gives "51".
QByteArray fcsOf(const QByteArray &bytes) {
    unsigned x = 0;
    for (char c : bytes)
        x ^= static_cast<uint8_t>(c);
    return hex2(x);
}

uint16_t Unit::word(char area, int n) const {
    // Looked up with find, so reading an area that was never written gives 0 and does not create
    // it.
    const auto it = words_.find(area);
    return it == words_.end() ? 0 : it->second.at(static_cast<size_t>(n));
}

void Unit::setWord(char area, int n, uint16_t value) {
    // The first write to an area allocates it in full with zeros. After that, at() throws for a
    // number outside the area.
    std::vector<uint16_t> &a = words_[area];
    if (a.empty())
        a.assign(kWords, 0);
    a.at(static_cast<size_t>(n)) = value;
}

void Unit::failNext(Fault f, int times) {
    for (int i = 0; i < times; ++i)
        faults_.push_back(f);
}

QByteArray Unit::answer(const QByteArray &frame) {
    // Logged before the fault is looked at, so a test also sees the frames that got no answer.
    received.append(frame);
    Fault fault = Fault::None;
    // Each frame uses up one scripted fault, even while the unit is silent.
    if (!faults_.empty()) {
        fault = faults_.front();
        faults_.pop_front();
    }
    if (silent || fault == Fault::Silent)
        return QByteArray();
    const QByteArray r = !frame.isEmpty() && frame[0] == '@' ? hostLinkAnswer(frame, fault)
                                                             : binaryAnswer(frame, fault);
    // The request has been carried out by now, so a write whose reply is spoiled has still changed
    // the memory.
    return spoil(r, fault);
}

QByteArray Unit::reply(const QByteArray &header, const QByteArray &endCode,
                       const QByteArray &data) const {
    return replyFrame("@" + hex2(static_cast<unsigned>(number_) & 0xFF) + header + endCode + data);
}

QByteArray Unit::readWords(char area, int address, int count) const {
    QByteArray data;
    for (int i = 0; i < count; ++i)
        data += hex4(word(area, address + i));
    return data;
}

QByteArray Unit::readFlags(int tc, int count) const {
    QByteArray data;
    for (int i = 0; i < count; ++i)
        data += flag(tc + i) ? '1' : '0';
    return data;
}

QByteArray Unit::hostLinkAnswer(const QByteArray &frame, Fault fault) {
    const int n = frame.size();
    // Nine characters is the shortest frame: '@', two for the unit, two for the header, two for
    // the checksum and the two of the terminator.
    if (n < 9 || !frame.endsWith("*\r"))
        return QByteArray(); // not a frame: a unit waits for its terminator
    const QByteArray header = frame.mid(3, 2);
    if (fcsOf(frame.left(n - 4)) != frame.mid(n - 4, 2))
        return reply(header, "13");
    // Answered before the command is looked at, so a scripted end code leaves memory and mode as
    // they were.
    if (fault == Fault::EndCode)
        return reply(header, errorEndCode);
    // What lies between header and checksum: "@00RD0000000157*\r" has 17 characters and leaves
    // "00000001", address 0 and count 1.
    const QByteArray text = frame.mid(5, n - 9);

    if (header == "SC") {
        if (refuseModeChange)
            return reply(header, errorEndCode);
        if (text != "00" && text != "02" && text != "03")
            return reply(header, "15");
        mode = text;
        ++modeChanges;
        return reply(header, "00");
    }
    const char area = areaOfHeader(header);
    if (area == 0)
        return replyFrame("@" + frame.mid(1, 2) + "IC");
    const int address = decimal(text.left(4));
    if (header[0] == 'R') {
        const int count = decimal(text.mid(4));
        if (text.size() != 8 || address < 0 || count < 0)
            return reply(header, "14");
        if (address + count > kWords)
            return reply(header, "15");
        return reply(header, "00",
                     area == 'G' ? readFlags(address, count) : readWords(area, address, count));
    }
    if (mode == "03")
        return reply(header, "01"); // writes are not taken in RUN
    if (address < 0)
        return reply(header, "14");
    if (area == 'G') {
        if (text.size() != 5)
            return reply(header, "14");
        if (text[4] != '0' && text[4] != '1')
            return reply(header, "15");
        setFlag(address, text[4] == '1');
        return reply(header, "00");
    }
    const QByteArray data = text.mid(4);
    if (data.size() % 4 != 0)
        return reply(header, "14");
    const int count = data.size() / 4;
    if (address + count > kWords)
        return reply(header, "15");
    // All words are decoded before the first is stored, so a bad character in a later word leaves
    // the memory untouched.
    std::vector<uint16_t> values;
    for (int i = 0; i < count; ++i) {
        const int w = hexWord(data.mid(4 * i, 4));
        if (w < 0)
            return reply(header, "15");
        values.push_back(static_cast<uint16_t>(w));
    }
    for (int i = 0; i < count; ++i)
        setWord(area, address + i, values[static_cast<size_t>(i)]);
    return reply(header, "00");
}

QByteArray Unit::binaryAnswer(const QByteArray &frame, Fault fault) {
    const int n = frame.size();
    // 22 bytes is a frame without data: 21 of header and the sum at the end. The first byte must
    // match the length.
    if (n < 22 || static_cast<uint8_t>(frame[0]) != (n & 0xFF))
        return QByteArray();
    unsigned sum = 0;
    for (int i = 0; i < n - 1; ++i)
        sum += static_cast<uint8_t>(frame[i]);
    const int direction = static_cast<uint8_t>(frame[2]);
    const int areaType = static_cast<int>(bigEndian(frame, 5, 2));
    const int address = static_cast<int>(bigEndian(frame, 7, 4));
    const int count = static_cast<int>(bigEndian(frame, 11, 2));
    const char area = areaOfType(areaType);
    const QByteArray header =
        QByteArray(1, direction == 1 ? 'W' : 'R') + QByteArray(1, area == 0 ? '?' : area);
    if ((sum & 0xFF) != static_cast<uint8_t>(frame[n - 1]))
        return reply(header, "13");
    if (fault == Fault::EndCode)
        return reply(header, errorEndCode);
    // The address is read as four bytes into a signed number, so one with its top bit set turns up
    // negative here.
    if (area == 0 || address < 0)
        return reply(header, "15");

    if (direction != 1) {
        // Read units: words, or groups of eight flags from the first flag.
        const int units = areaType == 4 || areaType == 5 ? 8 * count : count;
        if (address + units > kWords)
            return reply(header, "15");
        return reply(header, "00",
                     area == 'G' ? readFlags(address, units) : readWords(area, address, units));
    }
    const QByteArray data = frame.mid(21, n - 22);
    if (areaType <= 3) { // bits by bit number, one byte each
        for (int i = 0; i < count && i < data.size(); ++i) {
            const int bit = address + i;
            // The word is read, changed in one bit and put back, which keeps its other 15 bits.
            // Bit 197 is word 197 / 16 = 12 with mask 1 << 5 = 0x20.
            uint16_t w = word(area, bit / 16);
            const uint16_t mask = static_cast<uint16_t>(1u << (bit % 16));
            w = data[i] == 1 ? static_cast<uint16_t>(w | mask) : static_cast<uint16_t>(w & ~mask);
            setWord(area, bit / 16, w);
        }
    } else if (area == 'G') {
        for (int i = 0; i < count && i < data.size(); ++i)
            setFlag(address + i, data[i] == 1);
    } else {
        for (int i = 0; i < count && 2 * i + 1 < data.size(); ++i)
            setWord(area, address + i,
                    static_cast<uint16_t>(static_cast<uint8_t>(data[2 * i]) |
                                          static_cast<uint8_t>(data[2 * i + 1]) << 8));
    }
    return reply(header, "00");
}

QByteArray Unit::spoil(QByteArray r, Fault fault) {
    const int n = r.size();
    // No reply, or one too short to hold checksum and terminator, is passed on as it is.
    if (n < 4)
        return r;
    switch (fault) {
    case Fault::BadFcs:
        // Whatever the last checksum digit was, the new one differs from it.
        r[n - 3] = r[n - 3] == '0' ? '1' : '0';
        break;
    case Fault::LowercaseFcs:
        r[n - 4] = static_cast<char>(std::tolower(static_cast<unsigned char>(r[n - 4])));
        r[n - 3] = static_cast<char>(std::tolower(static_cast<unsigned char>(r[n - 3])));
        break;
    case Fault::ExtraByte:
        // The old checksum and terminator are cut off and the longer text is framed anew.
        r = replyFrame(r.left(n - 4) + "0");
        break;
    case Fault::Truncated:
        // Takes off the terminator "*\r" and leaves the checksum in place.
        r.chop(2);
        break;
    case Fault::None:
    case Fault::Silent:
    case Fault::EndCode:
        break;
    }
    return r;
}

Unit &Line::add(int number) {
    std::unique_ptr<Unit> &u = units_[number];
    // Adding a number twice replaces the unit and its memory, and references from the earlier call
    // are no longer valid.
    u = std::make_unique<Unit>(number);
    return *u;
}

// Host Link names the unit in two hex digits after '@', so "@03" is 3, while a binary frame has it
// in byte 4. The -1 for an unreadable frame leads transact to an empty reply, just like a silent
// unit.
int Line::addressee(const QByteArray &frame) {
    if (frame.size() >= 3 && frame[0] == '@') {
        const int hi = hexValue(frame[1]);
        const int lo = hexValue(frame[2]);
        return hi < 0 || lo < 0 ? -1 : 16 * hi + lo;
    }
    return frame.size() >= 22 ? static_cast<uint8_t>(frame[4]) : -1;
}

QByteArray Line::transact(const QByteArray &frame) {
    const auto it = units_.find(addressee(frame));
    return it == units_.end() ? QByteArray() : it->second->answer(frame);
}

} // namespace plc
