/*
 * Models what a Host Link or binary command frame must look like and what a reply must lead to,
 * and holds the driver against that model. A check function returns null when its conditions hold.
 * CheckedDriver wraps one driver: communicate() asks for the frame to send and compares it with
 * the head of the served queue, then exchange() hands in a reply and compares result code,
 * counters, queues and notices. communicate() records in binaryInFlight how the frame was built
 * and exchange() judges the reply by it, so the two are called in that order. Notices arrive
 * through a static callback that finds its driver through currentDriver(), and DropModel works out
 * which ones are due.
 */
#include "checks.h"

#include <algorithm>
#include <climits>

namespace fuzz {

namespace {

// Indexed by areaType: 0 to 3 are bits, 4 and 5 flags, 6 to 11 words. Bit areas use the same
// headers as word areas, because a bit is reached through the word that holds it. The last number
// is the reply characters per unit of count: four hex digits for a word, eight for a group of
// eight flags.
constexpr Area kAreas[12] = {
    {Kind::Bits, "RR", "WR", 4},  {Kind::Bits, "RH", "WH", 4},  {Kind::Bits, "RL", "WL", 4},
    {Kind::Bits, "RJ", "WJ", 4},  {Kind::Flags, "RG", "WG", 8}, {Kind::Flags, "RG", "WG", 8},
    {Kind::Words, "RR", "WR", 4}, {Kind::Words, "RH", "WH", 4}, {Kind::Words, "RL", "WL", 4},
    {Kind::Words, "RJ", "WJ", 4}, {Kind::Words, "RD", "WD", 4}, {Kind::Words, "RC", "WC", 4},
};
// Indexed by areaType and used when multiStation is 0. The unit is a word for bit and word areas
// and a group of eight flags for flag areas, so area 0 ends after bit 3190 * 16 - 1 = 51039.
constexpr int kPlainSizes[12] = {3190, 6144, 512, 960, 4096,  4096,
                                 3190, 6144, 512, 960, 32768, 512};

// Lower case is refused, because hex2 and the digit tables here produce capitals.
bool isHexUpper(char c) {
    return (c >= '0' && c <= '9') || (c >= 'A' && c <= 'F');
}

// The four decimal digits at `pos` as a number, or -1 when they are not all digits.
int d4At(const QByteArray &f, int pos) {
    // Tested before indexing, so a short frame gives -1. Callers compare the result with values
    // already known to lie in 0 to 9999, so -1 can't match by accident.
    if (pos < 0 || pos + 4 > f.size())
        return -1;
    int v = 0;
    for (int i = 0; i < 4; ++i) {
        const char c = f[pos + i];
        if (c < '0' || c > '9')
            return -1;
        v = v * 10 + (c - '0');
    }
    return v;
}

// Bytes past the end of the data count as zero. A two-word write holding just the bytes 34 12 56
// is therefore expected to send "12340056".
uint8_t dataByte(const QByteArray &data, int i) {
    return i < data.size() ? static_cast<uint8_t>(data[i]) : 0;
}

// Takes a long long so that eight times a 32-bit count can be tested without overflowing first.
bool inD4(long long v) {
    return v >= 0 && v <= 9999;
}

// The fields a frame's request copy carries over unchanged from the queued request.
bool sameRequest(const VarInfo &a, const VarInfo &q) {
    // The last three fields are compared with 0 and not with the queued request. Address,
    // direction, bitWriteMark and data are left to the callers, because the two halves of a bit
    // write differ in some of them.
    return a.requestId == q.requestId && a.requestSub == q.requestSub &&
           a.configTag == q.configTag && a.binaryMode == q.binaryMode && a.areaType == q.areaType &&
           a.station == q.station && a.count == q.count && a.hostWord == q.hostWord &&
           a.auxText == q.auxText && a.addressText == q.addressText && a.requestSource == 0 &&
           a.writeBurst == 0 && a.onceBurst == 0;
}

// Has to run after a build and before a reply, while framesDone is still 0. A bit write expects 2
// frames, the other requests and a mode change expect 1.
const char *checkFrameCounters(const ComInfo &info, int expected) {
    FUZZ_CHECK(info.framesExpected == expected && info.framesDone == 0,
               "frame counters not set for the request built");
    return nullptr;
}

const char *checkUnit(const SendFrame &f, const VarInfo &q) {
    // The sign is tested before the mask below, which would turn unit -1 into a plausible "FF".
    // Above 255 just the low byte shows: unit 258 is sent as "02".
    FUZZ_CHECK(q.station >= 0, "a command was sent to a negative unit number");
    FUZZ_CHECK(f.frame.mid(1, 2) == hex2(static_cast<unsigned>(q.station) & 0xFF),
               "the unit characters are not the request's unit");
    return nullptr;
}

// A word read or status read of `q`.
const char *checkReadFrame(const SendFrame &f, const VarInfo &q) {
    FUZZ_TRY(checkHostLinkEnvelope(f.frame));
    // area() indexes its table without a range test, so this check has to come first.
    FUZZ_CHECK(knownArea(q.areaType), "a read of no area was sent");
    const Area &a = area(q.areaType);
    // 1 for "@", 2 for the unit, 2 for the header, 4 for the address, 4 for the count, 2 for the
    // FCS and 2 for "*" and carriage return make 17.
    FUZZ_CHECK(f.frame.size() == 17 && f.frameLength == 17, "a read frame is not 17 bytes");
    FUZZ_CHECK(f.frame.mid(3, 2) == a.read, "the read header does not name the request's area");
    FUZZ_TRY(checkUnit(f, q));
    // Flags are requested one by one but queued in groups of eight, so a count of 2 is sent as
    // "0016". The 8LL keeps a large count from overflowing before the range check.
    const long long units = a.kind == Kind::Flags ? 8LL * q.count : q.count;
    FUZZ_CHECK(inD4(q.address) && inD4(q.count) && inD4(units),
               "a read whose fields need more than four digits was sent");
    FUZZ_CHECK(d4At(f.frame, 5) == q.address, "the read's first address is not the request's");
    FUZZ_CHECK(d4At(f.frame, 9) == units, "the read's count is not the request's");
    // Data in a reply starts after "@", unit, header and end code, which is offset 7, and 4
    // closing bytes follow it. Three words give a dataLength of 12 and a replyLength of 23.
    FUZZ_CHECK(f.dataOffset == 7 && f.dataLength == a.charsPerUnit * q.count &&
                   f.replyLength == 11 + f.dataLength,
               "the read frame expects another reply than its count asks for");
    FUZZ_CHECK(sameRequest(f.request, q) && f.request.address == q.address &&
                   f.request.direction == q.direction && f.request.bitWriteMark == 0,
               "the read frame's request is not a copy of the queued request");
    return nullptr;
}

// A word write ("WR" .. "WC") or a completion flag write ("WG") of `q`.
const char *checkWriteFrame(const SendFrame &f, const VarInfo &q) {
    FUZZ_TRY(checkHostLinkEnvelope(f.frame));
    // The area is not range-checked here: checkBuilt tests it before it calls this function.
    const Area &a = area(q.areaType);
    FUZZ_TRY(checkUnit(f, q));
    FUZZ_CHECK(inD4(q.address) && inD4(q.count),
               "a write whose fields need more than four digits was sent");
    FUZZ_CHECK(f.frame.mid(3, 2) == a.write, "the write header does not name the request's area");
    FUZZ_CHECK(d4At(f.frame, 5) == q.address, "the write's first address is not the request's");
    // The reply to a write holds an end code and no data, hence the bare 11 bytes and a zero data
    // range.
    FUZZ_CHECK(f.replyLength == 11 && f.dataOffset == 0 && f.dataLength == 0,
               "a write frame expects another reply than the 11-byte one");
    FUZZ_CHECK(sameRequest(f.request, q) && f.request.address == q.address &&
                   f.request.direction == q.direction && f.request.bitWriteMark == 0 &&
                   f.request.data == q.data,
               "the write frame's request is not a copy of the queued request");
    if (a.kind == Kind::Flags) {
        // The empty test must stay in front, since the first data byte is read right after it and
        // again below.
        FUZZ_CHECK(!q.data.isEmpty() && (q.data[0] == 0 || q.data[0] == 1),
                   "a flag write whose value is neither 0 nor 1 was sent");
        // Nine characters up to the address, one for the flag and four to close the frame. Unlike
        // a word write, the frame has no room for a second value.
        FUZZ_CHECK(f.frame.size() == 14 && f.frameLength == 14, "a flag write is not 14 bytes");
        FUZZ_CHECK(f.frame[9] == (q.data[0] == 1 ? '1' : '0'),
                   "the flag write's character is not the request's value");
        return nullptr;
    }
    // Nine characters precede the data and four follow it. The size is settled here so that the
    // loop below can index the text without a bounds test.
    FUZZ_CHECK(f.frame.size() == 13 + 4 * q.count && f.frameLength == f.frame.size(),
               "a word write is not 13 bytes plus four per word");
    static const char digits[] = "0123456789ABCDEF";
    const char *text = f.frame.constData() + 9;
    for (int j = 0; j < q.count; ++j) {
        // The queued data holds the low byte first, while the frame shows the high digit first:
        // the bytes 34 12 form 0x1234 and are sent as "1234".
        const unsigned word = dataByte(q.data, 2 * j + 1) * 256u + dataByte(q.data, 2 * j);
        // The shift runs through 12, 8, 4 and 0, so k = 0 picks the highest digit.
        for (int k = 0; k < 4; ++k)
            FUZZ_CHECK(text[4 * j + k] == digits[(word >> (12 - 4 * k)) & 0xF],
                       "a written word is not the request's data, low byte first");
    }
    return nullptr;
}

// The two halves of a single-bit write: the word is read, then written back.
const char *checkBitWriteFrames(const SendFrame &r, const SendFrame &w, const VarInfo &q) {
    FUZZ_TRY(checkHostLinkEnvelope(r.frame));
    FUZZ_TRY(checkHostLinkEnvelope(w.frame));
    const Area &a = area(q.areaType);
    FUZZ_TRY(checkUnit(r, q));
    FUZZ_TRY(checkUnit(w, q));
    // The address counts bits here. Its sign is tested apart from the quotient, because -1 / 16 is
    // 0 in C++ and would pass as word 0.
    FUZZ_CHECK(q.address >= 0 && inD4(q.address / 16) && inD4(q.count),
               "a bit write whose word needs more than four digits was sent");
    // Bit address 165 lies in word 10, as its bit 5.
    const int word = q.address / 16;
    FUZZ_CHECK(r.frame.size() == 17 && r.frame.mid(3, 2) == a.read && d4At(r.frame, 5) == word &&
                   d4At(r.frame, 9) == 1,
               "the read half of a bit write does not read the bit's one word");
    // One word is four characters, so the reply is 11 + 4 = 15 bytes long.
    FUZZ_CHECK(r.replyLength == 15 && r.dataOffset == 7 && r.dataLength == 4,
               "the read half of a bit write expects another reply than one word");
    // The mark -1 tells the read half from the write half. judge() and exchange() rely on it, as
    // does the check on two frames in invariants(). Its address is the word and not the bit.
    FUZZ_CHECK(sameRequest(r.request, q) && r.request.direction == 0 && r.request.address == word &&
                   r.request.bitWriteMark == -1,
               "the read half's request is not the marked copy of the bit write");
    // The word's value is unknown until the read half is answered, so four zeros hold its place.
    // exchange() checks that they have been replaced by then.
    FUZZ_CHECK(w.frame.size() == 17 && w.frame.mid(3, 2) == a.write && d4At(w.frame, 5) == word &&
                   w.frame.mid(9, 4) == "0000",
               "the write half of a bit write is not the word write with its placeholder");
    // This request keeps the bit address, because withBitWritten takes the bit number from it once
    // the word is known.
    FUZZ_CHECK(w.replyLength == 11 && sameRequest(w.request, q) && w.request.direction == 1 &&
                   w.request.address == q.address && w.request.bitWriteMark == 0,
               "the write half's request is not a copy of the bit write");
    return nullptr;
}

// Writes the low `bytes` bytes of v, highest first, and drops what lies above them: 0x1234 gives
// 12 34 in two bytes and just 34 in one. The caller's casts to unsigned make negative fields come
// out in two's complement.
void putBigEndian(QByteArray &out, uint32_t v, int bytes) {
    for (int i = bytes - 1; i >= 0; --i)
        out.append(static_cast<char>((v >> (8 * i)) & 0xFF));
}

// A binary read or write frame of `q`.
const char *checkBinaryFrame(const SendFrame &f, const VarInfo &q, bool write) {
    FUZZ_CHECK(knownArea(q.areaType), "a binary request of no area was sent");
    const QByteArray &b = f.frame;
    const int n = b.size();
    FUZZ_CHECK(f.frameLength == n, "frameLength is not the binary frame's size");
    // One length byte, 20 bytes of fields and one checksum byte make 22, with a write's data in
    // between. Settling the size here also makes the indexing of the first and last byte below
    // valid.
    FUZZ_CHECK(n == 22 + (write ? q.data.size() : 0), "a binary frame has the wrong length");
    // The length is kept modulo 256: a frame of 300 bytes starts with 44.
    FUZZ_CHECK(static_cast<uint8_t>(b[0]) == (n & 0xFF), "byte 0 is not the binary frame's length");
    unsigned sum = 0;
    // The sum takes in the length byte and stops before the checksum itself.
    for (int i = 0; i < n - 1; ++i)
        sum += static_cast<uint8_t>(b[i]);
    FUZZ_CHECK(static_cast<uint8_t>(b[n - 1]) == (sum & 0xFF), "the binary checksum is wrong");
    // Rebuilt from the queued request in wire order. The widths add up to 1+1+1+1+2+4+2+4+4 = 20
    // bytes, which is why the comparison takes 20 bytes from offset 1.
    QByteArray fields;
    putBigEndian(fields, static_cast<uint32_t>(q.requestId), 1);
    putBigEndian(fields, static_cast<uint32_t>(q.direction), 1);
    putBigEndian(fields, static_cast<uint32_t>(q.configTag), 1);
    putBigEndian(fields, static_cast<uint32_t>(q.station), 1);
    putBigEndian(fields, static_cast<uint32_t>(q.areaType), 2);
    putBigEndian(fields, static_cast<uint32_t>(q.address), 4);
    putBigEndian(fields, static_cast<uint32_t>(q.count), 2);
    putBigEndian(fields, static_cast<uint32_t>(q.bitWriteMark), 4);
    putBigEndian(fields, static_cast<uint32_t>(q.hostWord), 4);
    FUZZ_CHECK(b.mid(1, 20) == fields, "a binary frame field is not the request's");
    FUZZ_CHECK(sameRequest(f.request, q) && f.request.address == q.address,
               "the binary frame's request is not a copy of the queued request");
    if (write) {
        FUZZ_CHECK(b.mid(21, q.data.size()) == q.data, "the binary write does not carry the data");
        FUZZ_CHECK(f.replyLength == 11, "a binary write expects another reply than 11 bytes");
        return nullptr;
    }
    // The count field carries any value, and the expected lengths wrap as a 32-bit int.
    const uint32_t chars =
        static_cast<uint32_t>(q.count) * static_cast<uint32_t>(area(q.areaType).charsPerUnit);
    // With a count of 0x40000000 and 4 characters each, the product wraps to 0 and the expected
    // reply length is 11. The arithmetic above is unsigned because signed overflow would be
    // undefined.
    FUZZ_CHECK(f.dataOffset == 7 && f.dataLength == static_cast<int32_t>(chars) &&
                   f.replyLength == static_cast<int32_t>(chars + 11u),
               "a binary read expects another reply than its count asks for");
    return nullptr;
}

// Values and not pointers: exchange() fills these before the reply is handed in and uses them
// afterwards, when the driver's own entries may be gone.
struct OnceEntry {
    int32_t id, sub, tag, station;
};

// The notices the driver owes for the one-shot reads it drops: a host request is reported when
// its last queued entry goes, and only when it was made under the current tag.
class DropModel {
public:
    DropModel(std::vector<OnceEntry> list, int32_t tag, int arg)
        : list(std::move(list)), tag(tag), arg(arg) {}
    // Two entries of one host request under the current tag give one notice: dropping the first
    // finds the second still listed and stays silent, dropping the second reports.
    void drop(size_t i, int outcome) {
        // A copy, because the entry is erased before the function ends.
        const OnceEntry f = list[i];
        // An entry under another tag starts as false and is never reported. It still holds back a
        // notice for others, since the loop compares id and sub but not the tag.
        bool last = f.tag == tag;
        for (size_t j = 0; last && j < list.size(); ++j) {
            if (j != i && list[j].id == f.id && list[j].sub == f.sub)
                last = false;
        }
        if (last)
            expected.push_back({arg, f.id, f.sub, outcome});
        list.erase(list.begin() + static_cast<long>(i));
    }
    // The empty test covers an exchange that began with no one-shot read queued. Outcome 1 stands
    // for a completed read, 2 for one given up.
    void dropHead(int outcome) {
        if (!list.empty())
            drop(0, outcome);
    }
    // Without perUnit the whole list goes, whatever the unit. The index stays put after a drop
    // because erase moves the next entry into its place.
    void dropUnit(bool perUnit, int32_t unit) {
        for (size_t i = 0; i < list.size();) {
            if (!perUnit || list[i].station == unit)
                drop(i, 2);
            else
                ++i;
        }
    }
    size_t remaining() const { return list.size(); }
    // Kept in the order of the drops, and exchange() compares it as a whole vector, so notices in
    // another order fail too.
    std::vector<Notice> expected;

private:
    std::vector<OnceEntry> list;
    int32_t tag;
    int arg;
};

// The callback receives four ints and no object, so the driver it belongs to has to be found here.
// Returned by reference so that the constructor and destructor can set it.
CheckedDriver *&currentDriver() {
    static CheckedDriver *current = nullptr;
    return current;
}

} // namespace

// Does no validation: ':' gives 10 and 'a' gives 0x61 - 0x37 = 42, which the caller's & 0xF turns
// into 10. The cast to signed char gives the same result whether plain char is signed or not.
int hexCharValue(char c) {
    const signed char s = static_cast<signed char>(c);
    if (s < 0x30 || s == 0x40)
        return 0; // every byte from 0x80 up is negative here
    return s <= 0x3F ? s - 0x30 : s - 0x37;
}

bool knownArea(int areaType) {
    return areaType >= 0 && areaType <= 11;
}
// No range test: the caller must have areaType within 0 to 11, which knownArea() tells. The same
// holds for plainImageSize().
const Area &area(int areaType) {
    return kAreas[areaType];
}
int plainImageSize(int areaType) {
    return kPlainSizes[areaType];
}

bool documentedResultCode(int32_t c) {
    if (c == 0 || c == 1 || c == 100 || c == 201)
        return true;
    // Each base covers twelve codes, one for each request id from 0 to 11 that judge() adds. A
    // missing reply to request id 3 is 41 + 3 = 44, or 144 when the tag has changed.
    for (int32_t base : {11, 41, 71, 111, 141, 171}) {
        if (c >= base && c <= base + 11)
            return true;
    }
    return false;
}

// A length beyond the array is cut to its size, and a zero or negative one gives 0.
uint8_t xorOf(const QByteArray &bytes, int n) {
    const char *p = bytes.constData();
    const int end = std::min(n, bytes.size());
    uint8_t x = 0;
    for (int i = 0; i < end; ++i)
        x ^= static_cast<uint8_t>(p[i]);
    return x;
}

// Shows the low eight bits, so 0x1A5 becomes "A5". A 16-bit word takes two calls, high byte first.
QByteArray hex2(unsigned v) {
    static const char digits[] = "0123456789ABCDEF";
    QByteArray out(2, '0');
    out[0] = digits[(v >> 4) & 0xF];
    out[1] = digits[v & 0xF];
    return out;
}

// The FCS runs over the whole body, which must therefore begin with the "@": "@00SC00" has the FCS
// 50 and becomes "@00SC0050" plus "*" and carriage return, 11 bytes in all.
QByteArray closeReply(const QByteArray &body) {
    return body + hex2(xorOf(body, body.size())) + "*\r";
}

bool acceptedReply(const QByteArray &reply, int len, int direction) {
    // No reply is shorter than 11 bytes, and it must hold every byte it is said to have. The
    // FCS covers len - 4 bytes, counted as a 16-bit number. A write is done only when the unit
    // says so with end code "00".
    bool sound = len >= 11 && reply.size() >= len;
    // Reached with the length proven, so the positions exist. Bytes of the reply beyond len are
    // ignored, and a len of 65540 wraps to an FCS over no bytes at all.
    if (sound)
        sound = reply.mid(len - 4, 2) == hex2(xorOf(reply, (len - 4) & 0xFFFF));
    // For a read the end code takes no part in the decision. A direction other than 0 or 1 is not
    // accepted.
    return sound && (direction == 0 || (direction == 1 && reply[5] == '0' && reply[6] == '0'));
}

// The size is tested first because the fixed positions depend on it. Unit, header and FCS
// characters take no part in this decision, unlike the one in acceptedReply().
bool acceptedModeChange(const QByteArray &r) {
    return r.size() == 11 && r[0] == '@' && r[5] == '0' && r[6] == '0' && r[9] == '*' &&
           r[10] == '\r';
}

// Writing 1 to bit address 165 uses mask 1 << 5, so 0x0010 becomes 0x0030. With no data, or a
// value other than 0 or 1, the word comes back unchanged. The address must not be negative,
// because the remainder is a shift count.
unsigned withBitWritten(unsigned word, const VarInfo &v) {
    if (v.data.isEmpty() || (v.data[0] != 0 && v.data[0] != 1))
        return word;
    const unsigned mask = 1u << (v.address % 16);
    return v.data[0] == 1 ? (word | mask) : (word & ~mask);
}

// Reads want.size() elements from `start` back through the driver and compares them with `want`. A
// negative entry in `want` means that the value is not known and is skipped.
const char *expectImage(CheckedDriver &c, int areaType, long long start, int station,
                        const std::vector<int> &want, const char *why) {
    // Arguments that can't be put as a readable request pass without a check and are not reported
    // as failures.
    if (!knownArea(areaType) || start < 0 || start > INT32_MAX || want.empty() ||
        want.size() > 65536)
        return nullptr;
    const Kind kind = area(areaType).kind;
    // Bits are addressed as word and bit: 165 becomes "10.5".
    const QString text = kind == Kind::Bits ? QString::number(start / 16) + QLatin1Char('.') +
                                                  QString::number(start % 16)
                                            : QString::number(start);
    const int n = static_cast<int>(want.size());
    QByteArray bytes;
    FUZZ_CHECK(c.d.GetRegisterData(areaType, text, station, bytes, n) == 1,
               "GetRegisterData refused an address it can read");
    const uint8_t *out = reinterpret_cast<const uint8_t *>(bytes.constData());
    const bool perStation = c.d.settings()->multiStation != 0;
    for (int i = 0; i < n; ++i) {
        if (want[i] < 0)
            continue;
        const long long e = start + i;
        // An element past the end of the image must read as 0, while the call as a whole still
        // succeeds. The fixed sizes apply when multiStation is 0, otherwise the limit is the
        // largest 32-bit address.
        bool inside = e <= INT32_MAX;
        if (!perStation) {
            // Turns the element into the unit of the size table: flag 32767 falls into group 4095
            // and is inside, flag 32768 falls into group 4096 and is not.
            const long long index = kind == Kind::Bits ? e / 16 : kind == Kind::Flags ? e / 8 : e;
            inside = index < plainImageSize(areaType);
        }
        // A word takes two bytes in the output, low byte first, a bit or flag takes one.
        const int got = kind == Kind::Words ? out[2 * i] | (out[2 * i + 1] << 8) : out[i];
        FUZZ_CHECK(got == (inside ? want[i] : 0), why);
    }
    return nullptr;
}

const char *checkHostLinkEnvelope(const QByteArray &f) {
    const int n = f.size();
    // Has to stay first: the fixed positions below and those counted from the end need at least
    // this many bytes.
    FUZZ_CHECK(n >= 11, "a command frame is shorter than the shortest command");
    FUZZ_CHECK(f[0] == '@' && f[n - 2] == '*' && f[n - 1] == '\r',
               "a command frame lacks its \"@\", \"*\" or carriage return");
    FUZZ_CHECK(isHexUpper(f[1]) && isHexUpper(f[2]), "the unit characters are not hexadecimal");
    FUZZ_CHECK(f[3] >= 'A' && f[3] <= 'Z' && f[4] >= 'A' && f[4] <= 'Z',
               "the header code is not two letters");
    const char *p = f.constData();
    // Covers the text between the header and the FCS. The last four bytes, two for the FCS and two
    // for the ending, are checked apart.
    for (int i = 5; i < n - 4; ++i)
        FUZZ_CHECK(isHexUpper(p[i]), "a command text holds a character that is no digit");
    // The FCS runs from the "@" to the last text character, so it is taken over n - 4 bytes.
    FUZZ_CHECK(f.mid(n - 4, 2) == hex2(xorOf(f, n - 4)), "a command frame carries a wrong FCS");
    return nullptr;
}

const char *checkModeChangeFrame(const SendFrame &f, int unit) {
    FUZZ_TRY(checkHostLinkEnvelope(f.frame));
    FUZZ_CHECK(f.frame.size() == 11 && f.frameLength == 11 && f.frame.mid(3, 4) == "SC02",
               "the mode change is not the 11-byte \"SC02\" frame");
    FUZZ_CHECK(f.frame.mid(1, 2) == hex2(static_cast<unsigned>(unit) & 0xFF),
               "the mode change names another unit");
    FUZZ_CHECK(f.replyLength == 11 && f.dataOffset == 0 && f.dataLength == 0,
               "the mode change expects another reply than 11 bytes");
    const VarInfo &r = f.request;
    // The request that made the switch necessary stays first in its queue and is sent later, so
    // this frame must carry nothing of it.
    FUZZ_CHECK(r.requestId == 0 && r.requestSub == 0 && r.direction == 0 && r.configTag == 0 &&
                   r.areaType == 0 && r.address == 0 && r.station == 0 && r.count == 0 &&
                   r.bitWriteMark == 0 && r.data.isEmpty() && r.addressText.isEmpty(),
               "the mode change's request part is not all zeros");
    return nullptr;
}

// Null keeps the driver quiet. The reference lets a caller set the stream, which is shared by all
// instances and is not closed here.
FILE *&CheckedDriver::trace() {
    static FILE *out = nullptr;
    return out;
}

namespace {
// Bytes as text, CR and other control bytes escaped.
void printBytes(FILE *out, const QByteArray &b, int max = 64) {
    std::fputc('"', out);
    for (int i = 0; i < b.size() && i < max; ++i) {
        // Made unsigned first, since a negative char would be widened and printed with extra f
        // digits by the hex format.
        const unsigned char c = static_cast<unsigned char>(b[i]);
        if (c == '\r')
            std::fputs("\\r", out);
        else if (c >= 0x20 && c < 0x7F)
            std::fputc(c, out);
        else
            std::fprintf(out, "\\x%02x", c);
    }
    std::fputs(b.size() > max ? "\"..." : "\"", out);
}
} // namespace

// The former current driver is remembered, so drivers can be nested as long as they end in the
// reverse order of their creation. This one is made current before its callback is registered.
// While it is current, it receives the notices of outer drivers too.
CheckedDriver::CheckedDriver(const ComInfo &settings)
    : owned(new Omron_C_CPM_Series), d(*owned), info(settings), previous(currentDriver()) {
    currentDriver() = this;
    d.SetComInfo(&info);
    d.RegistCallBackFuncIntf(&CheckedDriver::callback, 0);
}

CheckedDriver::~CheckedDriver() {
    currentDriver() = previous;
}

void CheckedDriver::callback(int arg, int id, int sub, int outcome) {
    CheckedDriver *c = currentDriver();
    if (!c)
        return;
    // The notice is stored and the awaited list updated before the hook runs, so a hook that looks
    // at either finds this notice already accounted for.
    c->notices.push_back({arg, id, sub, outcome});
    const ComInfo *s = c->d.settings();
    // A request counts as reported when its tag is the current one as well, and nothing matches
    // while there are no settings.
    const auto reported = [&](const Awaited &a) {
        return a.requestId == id && a.requestSub == sub && s && a.configTag == s->configTag;
    };
    c->awaited.erase(std::remove_if(c->awaited.begin(), c->awaited.end(), reported),
                     c->awaited.end());
    if (c->onNotice)
        c->onNotice();
}

namespace {
// The read units a one-shot read of `count` elements from address `a` spans: words, or bytes of
// eight flags aligned to a multiple of eight.
long long onceReadUnits(int areaType, int a, int count) {
    // Widened so that adding the offset can't overflow for a count near the 32-bit limit.
    const long long n = count;
    // Four bits from bit 14 touch two words: (14 + 4 + 15) / 16 = 2. A count of 0 gives 0 at the
    // start of a word but 1 from bit 5, where (5 + 0 + 15) / 16 is 1.
    if (areaType >= 0 && areaType <= 3)
        return (a % 16 + n + 15) / 16;
    if (areaType >= 4 && areaType <= 5)
        return (a % 8 + n + 7) / 8;
    return n;
}
} // namespace

// Works out before the call whether a notice will be owed for this request, passes it to the
// driver, then records it in `awaited`. The driver's own result is returned unchanged and takes no
// part in the prediction.
int CheckedDriver::addOnceRead(VarInfo &v, int mode) {
    const int32_t id = v.requestId, sub = v.requestSub, tag = d.settings()->configTag;
    bool taken = callbackOn && v.configTag == tag;
    // Mode 1 skips the tests on address, count and list length, so there the tag and callbackOn
    // decide, together with the entries already queued.
    if (taken && mode != 1) {
        QString text = v.addressText;
        // Works on a copy because the conversion takes a pointer to the text. A negative result
        // means no usable address, and the sign is tested before the remainder in onceReadUnits()
        // is taken.
        const int a = PLCAddressChangeIntef(v.areaType, &text);
        taken = a >= 0 && v.count >= 0 && onceReadUnits(v.areaType, a, v.count) > 0 &&
                d.onceReadList.size() < 1024;
    }
    // An entry of the same host request under another tag could be the last to go, and then no
    // notice follows, so this one is not awaited.
    for (const VarInfo *e : d.onceReadList) {
        if (e->requestId == id && e->requestSub == sub && e->configTag != tag)
            taken = false;
    }
    const int got = d.AddListOnceReadVar(v, mode);
    // Entries of one host request under two configTags end it together, when the last of
    // either goes: if that one is of the other configTag, nothing is reported.
    const auto mixed = [&](const Awaited &a) {
        return a.requestId == id && a.requestSub == sub && a.configTag != v.configTag;
    };
    awaited.erase(std::remove_if(awaited.begin(), awaited.end(), mixed), awaited.end());
    if (taken) {
        // One host request may have several queued entries but gets one notice, so it is listed
        // once.
        const bool known = std::any_of(awaited.begin(), awaited.end(), [&](const Awaited &a) {
            return a.requestId == id && a.requestSub == sub && a.configTag == tag;
        });
        if (!known)
            awaited.push_back({id, sub, tag});
    }
    return got;
}

// Needed when callbackOn or the current configTag changes: entries that no longer match would
// otherwise go on waiting for a notice that is not due.
void CheckedDriver::forgetUnreportable() {
    const ComInfo *s = d.settings();
    const auto gone = [&](const Awaited &a) {
        return !callbackOn || !s || a.configTag != s->configTag;
    };
    awaited.erase(std::remove_if(awaited.begin(), awaited.end(), gone), awaited.end());
}

const char *CheckedDriver::invariants() const {
    FUZZ_CHECK(d.sendList.size() <= 2, "sendList holds more than two frames");
    // The order is fixed as well: the marked read half stands in front, since the write half needs
    // its result.
    if (d.sendList.size() == 2)
        FUZZ_CHECK(d.sendList[0]->request.bitWriteMark == -1 &&
                       d.sendList[1]->request.bitWriteMark == 0,
                   "two frames in flight that are not the halves of a bit write");
    if (d.modeChangeUnit != Omron_C_CPM_Series::kNoUnit)
        FUZZ_CHECK(d.sendList.size() == 1 && d.sendList.first()->frame.mid(3, 4) == "SC02",
                   "a mode-change unit is kept without its frame in flight");
    const ComInfo *s = d.settings();
    // A negative retryLimit is treated as 0, so retryCount must then be 0 too.
    FUZZ_CHECK(s->retryCount >= 0 && s->retryCount <= std::max(s->retryLimit, 0),
               "retryCount passed retryLimit");
    FUZZ_CHECK(s->commFailed == 0 || s->commFailed == 1, "commFailed is neither 0 nor 1");
    FUZZ_CHECK(s->cycleDone == 0 || s->cycleDone == 1, "cycleDone is neither 0 nor 1");
    const ComResult &r = d.comResult;
    // The value 100 is allowed here besides the three queues, but checkBuilt() accepts just 0 to 2
    // once a frame has been built.
    FUZZ_CHECK(r.requestSource == 0 || r.requestSource == 1 || r.requestSource == 2 ||
                   r.requestSource == 100,
               "requestSource names no queue");
    FUZZ_CHECK(r.writeBurst >= 0 && r.writeBurst <= 5 && r.onceBurst >= 0 && r.onceBurst <= 5,
               "a burst count ran past five in a row");
    FUZZ_CHECK(d.lastReplyFailed.load() <= 1, "lastReplyFailed is neither 0 nor 1");
    return nullptr;
}

// wb and ob are the burst counts from before the build, since the driver has already updated its
// own by now.
const char *CheckedDriver::checkBuilt(int wb, int ob) const {
    const ComInfo &s = *d.settings();
    const ComResult &r = d.comResult;
    const int src = r.requestSource;
    FUZZ_CHECK(src >= 0 && src <= 2, "a frame was built with no queue served");
    // Building a frame leaves the request in its queue until the exchange ends, so the head is
    // still the request served.
    const QList<VarInfo *> &queue = src == 0 ? d.readList : src == 1 ? d.writeList : d.onceReadList;
    FUZZ_CHECK(!queue.isEmpty(), "a frame was built for a queue that is empty");
    const VarInfo &q = *queue.first();
    // Five writes, then five one-shot reads, then a cyclic read; a cyclic read resets both.
    // (A callback for a request retired unsent may have queued more since the choice.)
    const bool writesWaiting = !d.writeList.isEmpty() && !queuedByCallback;
    const bool readsWaiting = !d.onceReadList.isEmpty() && !queuedByCallback;
    switch (src) {
    // The fifth write in a row is the last: it starts with wb 4 and leaves 5. The count then stays
    // at 5 through the one-shot reads until a cyclic read clears it.
    case 1:
        FUZZ_CHECK(wb <= 4 && r.writeBurst == wb + 1 && r.onceBurst == ob,
                   "a write was served past its turn");
        break;
    case 2:
        // One-shot reads get a turn when no write waits or the writes have used up their five.
        FUZZ_CHECK((!writesWaiting || wb > 4) && ob <= 4 && r.onceBurst == ob + 1 &&
                       r.writeBurst == wb,
                   "a one-shot read was served out of turn");
        break;
    default:
        FUZZ_CHECK((!writesWaiting || wb > 4) && (!readsWaiting || ob > 4) && r.writeBurst == 0 &&
                       r.onceBurst == 0,
                   "a cyclic read was served out of turn");
        break;
    }
    const SendFrame &first = *d.sendList.first();
    // Handled before the ordinary frames, because this frame answers to the unit's mode and not to
    // the fields of the request at the head.
    if (d.modeChangeUnit != Omron_C_CPM_Series::kNoUnit) {
        FUZZ_CHECK(s.binaryMode == 0, "a mode change was built in binary mode");
        FUZZ_CHECK(d.sendList.size() == 1, "a mode change was built beside another frame");
        FUZZ_CHECK(d.modeChangeUnit == q.station, "the mode change is not for the request's unit");
        FUZZ_CHECK(q.station >= 0, "a mode change was sent to a negative unit number");
        FUZZ_TRY(checkModeChangeFrame(first, q.station));
        // In stationModeMap 1 means that the switch is pending and 0 that it was accepted. The
        // default -1 stands for a unit with no entry, so it matches neither.
        FUZZ_CHECK(d.stationModeMap.value(q.station, -1) == 1,
                   "the unit is not pending while its mode change is in flight");
        return checkFrameCounters(s, 1);
    }
    // Binary requests leave before the MONITOR test below, which therefore applies to Host Link
    // commands alone.
    if (s.binaryMode != 0) {
        FUZZ_CHECK(d.sendList.size() == 1, "a binary request was built as two frames");
        FUZZ_TRY(checkBinaryFrame(first, q, src == 1));
        return checkFrameCounters(s, 1);
    }
    FUZZ_CHECK(d.stationModeMap.value(q.station, -1) == 0,
               "a command was sent to a unit not switched to MONITOR");
    FUZZ_CHECK(knownArea(q.areaType), "a request of no area was sent");
    // A single bit can't be written by itself, so this is the one request that takes two frames.
    // Bit reads fetch whole words and go through checkReadFrame().
    if (src == 1 && area(q.areaType).kind == Kind::Bits) {
        FUZZ_CHECK(d.sendList.size() == 2, "a bit write was not built as two frames");
        FUZZ_TRY(checkBitWriteFrames(first, *d.sendList[1], q));
        return checkFrameCounters(s, 2);
    }
    FUZZ_CHECK(d.sendList.size() == 1, "a request was built as two frames");
    FUZZ_TRY(src == 1 ? checkWriteFrame(first, q) : checkReadFrame(first, q));
    return checkFrameCounters(s, 1);
}

// Gets the next frame from the driver and sets `frame` to it, or to null when there is nothing to
// send. An empty sendList means that a new frame is built and checked in full, otherwise the
// waiting frame must come back untouched.
const char *CheckedDriver::communicate(SendFrame *&frame) {
    const bool wasEmpty = d.sendList.isEmpty();
    const SendFrame *head = wasEmpty ? nullptr : d.sendList.first();
    // Both pointer and bytes are kept, so a frame rewritten in place is noticed too.
    const QByteArray headBytes = head ? head->frame : QByteArray();
    const ComResult &r = d.comResult;
    const int wb = r.writeBurst, ob = r.onceBurst, src = r.requestSource;
    const size_t before = notices.size();
    // Cleared before the driver runs, so that a value found afterwards belongs to this call.
    queuedByCallback = false;

    frame = d.ComCommunication();
    if (FILE *out = trace(); out && frame && wasEmpty) {
        std::fprintf(out, "  send ");
        printBytes(out, frame->frame);
        std::fprintf(out, " (source %d, expects %d)\n", r.requestSource, frame->replyLength);
    }

    FUZZ_CHECK(frame == (d.sendList.isEmpty() ? nullptr : d.sendList.first()),
               "ComCommunication did not return the head of sendList");
    FUZZ_TRY(invariants());
    // No reply has been seen here, so a notice raised during this call can only mean a request
    // given up, which is outcome 2.
    for (size_t i = before; i < notices.size(); ++i)
        FUZZ_CHECK(notices[i].outcome == 2 && notices[i].arg == d.settings()->notifyArg,
                   "a request retired unsent was not reported as failed");
    if (!wasEmpty) {
        FUZZ_CHECK(frame == head && frame->frame == headBytes && notices.size() == before,
                   "the frame in flight was not handed out again unchanged");
        FUZZ_CHECK(r.writeBurst == wb && r.onceBurst == ob && r.requestSource == src,
                   "handing out the frame in flight again changed a counter");
        return nullptr;
    }
    if (!frame)
        return nullptr;
    // Kept from the moment of building, because the settings may be different when the reply
    // comes. A mode change is a Host Link frame, so it doesn't count as binary.
    binaryInFlight =
        d.settings()->binaryMode != 0 && d.modeChangeUnit == Omron_C_CPM_Series::kNoUnit;
    return checkBuilt(wb, ob);
}

namespace {

// Whether a reply names the unit and the command of the frame it answers ("@", unit, header).
bool echoesFrame(const QByteArray &reply, const QByteArray &frame) {
    // The four characters after "@" hold unit and header. The sizes are tested first so that two
    // truncated frames don't pass as equal.
    return reply.size() >= 5 && frame.size() >= 5 && reply.mid(1, 4) == frame.mid(1, 4);
}

// The outcome of judging `reply` against the frame in flight, as the reply rules give it. A
// Host Link reply must also repeat the frame's unit and header; a binary frame's need not.
int32_t judge(const SendFrame &head, const QByteArray &reply, int len, bool other, int framesDone,
              bool hostLink) {
    const int32_t id = head.request.requestId;
    // Ids outside 0 to 11 add nothing, which keeps the codes within the ranges of
    // documentedResultCode().
    const int32_t t = id >= 0 && id <= 11 ? id : 0;
    // Tested before the length, so silence gives 41 to 52 and not the codes for a wrong length. A
    // changed tag adds 100 to a failure code.
    if (len == 0 && head.replyLength != 0)
        return (other ? 141 : 41) + t;
    // A replyLength of -1 accepts any length that is not zero.
    if (head.replyLength != len && head.replyLength != -1)
        return (other ? 171 : 71) + t;
    const bool good = acceptedReply(reply, len, head.request.direction) &&
                      (!hostLink || echoesFrame(reply, head.frame));
    if (!other)
        return good ? 1 : 11 + t;
    if (!good)
        return 111 + t;
    // Under a changed tag a good reply gives 100, except for the marked read half with framesDone
    // other than 1, which gives 1 because the write half is still to come.
    if (head.request.bitWriteMark != -1)
        return 100;
    return framesDone == 1 ? 100 : 1;
}

// What retiring the served request leaves: its fields in ComResult, a cyclic read at the tail.
const char *checkRetired(const Omron_C_CPM_Series &d, int src, const VarInfo *servedHead,
                         const VarInfo &retired, bool queuedByCallback) {
    if (!servedHead)
        return nullptr;
    const ComResult &r = d.comResult;
    // The data must be empty here, while the other fields repeat the request.
    FUZZ_CHECK(r.requestId == retired.requestId && r.requestSub == retired.requestSub &&
                   r.direction == retired.direction && r.areaType == retired.areaType &&
                   r.address == retired.address && r.station == retired.station &&
                   r.count == retired.count && r.data.isEmpty(),
               "ComResult does not describe the request just retired");
    // The same object has to be at the tail, so pointers are compared. After a callback has queued
    // more, the tail may be another entry, and the check is left out.
    if (src == 0 && !queuedByCallback)
        FUZZ_CHECK(!d.readList.isEmpty() && d.readList.last() == servedHead,
                   "a served cyclic read did not move to the end of the list");
    return nullptr;
}

} // namespace

// Takes a snapshot of the driver, hands in the reply, works out from the snapshot what should have
// happened and compares. A reply ends in one of three ways: success, a failure to be repeated, or
// giving up. `code` is set to the driver's result in each case.
const char *CheckedDriver::exchange(const QByteArray *reply, int len, int32_t &code) {
    ComInfo &s = *d.settings();
    const bool empty = d.sendList.isEmpty();
    const int frames = d.sendList.size();
    const int unit = d.modeChangeUnit;
    // Copied by value, because the frame may be removed from sendList during the call.
    const SendFrame head = empty ? SendFrame() : *d.sendList.first();
    const int32_t retries = s.retryCount, limit = s.retryLimit, done = s.framesDone,
                  expectedFrames = s.framesExpected, tag = s.configTag;
    const int src = d.comResult.requestSource;
    const int writes = d.writeList.size(), onceReads = d.onceReadList.size();
    std::vector<OnceEntry> once;
    once.reserve(static_cast<size_t>(onceReads));
    for (const VarInfo *e : d.onceReadList)
        once.push_back({e->requestId, e->requestSub, e->configTag, e->station});
    // The head of the queue served: the request this exchange retires.
    const QList<VarInfo *> *served = src == 0   ? &d.readList
                                     : src == 1 ? &d.writeList
                                     : src == 2 ? &d.onceReadList
                                                : nullptr;
    const VarInfo *servedHead = served && !served->isEmpty() ? served->first() : nullptr;
    // The copy supplies the fields for the comparison afterwards. The pointer itself is then used
    // just as an address and never read through, since the request may no longer exist.
    const VarInfo retired = servedHead ? *servedHead : VarInfo();
    std::vector<int32_t> writeUnits;
    writeUnits.reserve(static_cast<size_t>(writes));
    for (const VarInfo *e : d.writeList)
        writeUnits.push_back(e->station);
    const size_t before = notices.size();
    queuedByCallback = false;

    const ComResult *r = d.DataCom(reply, len);

    code = r->resultCode;
    if (FILE *out = trace()) {
        std::fprintf(out, "  reply ");
        if (reply)
            printBytes(out, *reply);
        else
            std::fprintf(out, "null");
        std::fprintf(out, " length %d -> %d (retryCount %d)\n", len, code, s.retryCount);
        for (size_t i = before; i < notices.size(); ++i)
            std::fprintf(out, "  notice %d %d outcome %d\n", notices[i].requestId,
                         notices[i].requestSub, notices[i].outcome);
    }
    FUZZ_CHECK(r == &d.comResult, "DataCom returned another record than comResult");
    FUZZ_CHECK(documentedResultCode(code), "DataCom reported an undocumented result code");
    FUZZ_TRY(invariants());
    // With nothing in flight there is no request to judge, so any reply must give 1 and leave no
    // trace.
    if (empty) {
        FUZZ_CHECK(code == 1 && d.sendList.isEmpty() && notices.size() == before,
                   "DataCom with nothing in flight did more than report success");
        return nullptr;
    }
    static const QByteArray nothing;
    const QByteArray &bytes = reply ? *reply : nothing;
    // A null reply is judged as no reply, whatever length was passed with it.
    if (!reply)
        len = 0;

    bool success = false;
    int32_t b = 0;
    if (unit != Omron_C_CPM_Series::kNoUnit) {
        // Holds for an accepted and a refused mode change alike: the frame is gone after one
        // reply.
        FUZZ_CHECK(d.sendList.isEmpty() && d.modeChangeUnit == Omron_C_CPM_Series::kNoUnit,
                   "the mode-change frame outlived its reply");
        if (acceptedModeChange(bytes)) {
            FUZZ_CHECK(code == 1, "an accepted mode change was not reported as success");
            FUZZ_CHECK(d.stationModeMap.value(unit, -1) == 0 && s.commFailed == 0,
                       "an accepted mode change did not switch its unit");
            FUZZ_CHECK(s.retryCount == retries && notices.size() == before,
                       "an accepted mode change counted or reported something");
            // The waiting request is still queued and is sent in a later round, so there is
            // nothing to retire or report.
            return nullptr;
        }
        FUZZ_CHECK(code == 201, "a refused mode change was not reported as 201");
        b = 201;
    } else {
        const bool other = head.request.configTag != tag;
        b = judge(head, bytes, len, other, done, !binaryInFlight);
        success = b == 1 || b == 100;
        if (success) {
            FUZZ_CHECK(code == b, "the result code is not the one the reply deserves");
        } else {
            // Both values pass at this point, because a failure that will be repeated reports 0.
            // The exact one is settled below, once the retry count is known.
            FUZZ_CHECK(code == b || code == 0, "the failure code is not the one the reply earns");
        }
    }

    if (success) {
        FUZZ_CHECK(d.lastReplyFailed.load() == 0, "a good reply left lastReplyFailed set");
        FUZZ_CHECK(s.retryCount == retries, "a good reply changed retryCount");
        FUZZ_CHECK(d.sendList.size() == frames - 1 && s.framesDone == done + 1,
                   "a good reply did not complete exactly the head frame");
        if (s.framesDone < expectedFrames) {
            FUZZ_CHECK(notices.size() == before, "a request was reported before its last frame");
            // The frame counters live in the host's settings record: one handed over by
            // SetComInfo between the frames of a request brings counters of its own.
            if (frames != 2)
                return nullptr;
            // The read half of a bit write: the write half now carries the word read back.
            FUZZ_CHECK(d.sendList.size() == 1, "the write half of a bit write is not in flight");
            const SendFrame &w = *d.sendList.first();
            FUZZ_TRY(checkHostLinkEnvelope(w.frame));
            // The size test covers the four digits read at positions 7 to 10.
            if (head.request.bitWriteMark == -1 && bytes.size() >= 11) {
                unsigned word = 0;
                // Reads the word as the driver is expected to, with the mask cutting each value to
                // four bits. From "00A5" with bit 1 set to 1, the write half must carry "00A7".
                for (int k = 0; k < 4; ++k)
                    word = (word << 4) | (hexCharValue(bytes[7 + k]) & 0xF);
                word = withBitWritten(word, w.request);
                FUZZ_CHECK(w.frame.mid(9, 4) == hex2(word >> 8) + hex2(word & 0xFF),
                           "the write half does not carry the word read with the bit applied");
            }
            return nullptr;
        }
        FUZZ_TRY(checkRetired(d, src, servedHead, retired, queuedByCallback));
        // Moving the snapshot away is fine here, because this branch returns and the giving-up
        // branch has a model of its own.
        DropModel model(std::move(once), tag, s.notifyArg);
        if (src == 2)
            model.dropHead(1);
        const std::vector<Notice> got(notices.begin() + static_cast<long>(before), notices.end());
        FUZZ_CHECK(got == (callbackOn ? model.expected : std::vector<Notice>()),
                   "a completed one-shot read was not reported exactly once");
        // Queue lengths say nothing once a callback has added requests, so they are compared just
        // without one.
        if (!queuedByCallback) {
            FUZZ_CHECK(src != 1 || writes == 0 || d.writeList.size() == writes - 1,
                       "a completed write was not retired");
            FUZZ_CHECK(src != 2 || onceReads == 0 || d.onceReadList.size() == onceReads - 1,
                       "a completed one-shot read was not retired");
        }
        return nullptr;
    }

    // A failed exchange: repeated while the count allows, else the driver gives up.
    FUZZ_CHECK(d.lastReplyFailed.load() == 1 && s.cycleDone == 0 && d.cycleReadCount == 0,
               "a failed exchange did not restart the read cycle");
    // With a retryLimit of 2 the first two failures are repeated and the third gives up. A limit
    // of 0 or less gives up at once. The sum is widened so that it can't overflow.
    if (static_cast<long long>(retries) + 1 <= limit) {
        // A refused mode change shows its 201 even when it will be tried again, while other
        // failures stay hidden behind 0.
        FUZZ_CHECK(code == (b == 201 ? 201 : 0), "a failure to be repeated did not report 0");
        FUZZ_CHECK(s.retryCount == retries + 1, "a failure to be repeated was not counted");
        FUZZ_CHECK(notices.size() == before, "a failure to be repeated reported a request");
        // A refused mode change has no frame left to repeat, so this applies to the other frames.
        if (b != 201)
            FUZZ_CHECK(d.sendList.size() == frames && d.sendList.first()->frame == head.frame,
                       "a repeated exchange does not send the same bytes again");
        return nullptr;
    }
    FUZZ_CHECK(code == b, "giving up did not report the failure's code");
    // An empty stationModeMap means that each unit has to be switched to MONITOR again before its
    // next Host Link command, as checkBuilt() demands.
    FUZZ_CHECK(s.retryCount == 0 && s.commFailed == 1 && d.sendList.isEmpty() &&
                   d.stationModeMap.isEmpty(),
               "giving up did not reset the line");
    FUZZ_TRY(checkRetired(d, src, servedHead, retired, queuedByCallback));
    DropModel model(std::move(once), tag, s.notifyArg);
    // The served read goes first and the rest of the unit's reads after it. The order matters,
    // because the notices are compared in sequence.
    if (src == 2)
        model.dropHead(2);
    const bool perUnit = s.multiStation != 0;
    // Taken from ComResult, whose station checkRetired() has just compared with that of the
    // retired request, if there was one.
    const int32_t failedUnit = d.comResult.station;
    model.dropUnit(perUnit, failedUnit);
    const std::vector<Notice> got(notices.begin() + static_cast<long>(before), notices.end());
    FUZZ_CHECK(got == (callbackOn ? model.expected : std::vector<Notice>()),
               "a one-shot read dropped on giving up was not reported exactly once");
    if (!queuedByCallback) {
        // With one unit per line everything queued goes; with many, exactly the failed unit's.
        int kept = 0;
        // A served write has gone with its own retirement, so counting starts behind it. With
        // writes for units 1, 1 and 2 and unit 1 failing, one is kept when multiStation is set and
        // none otherwise.
        for (size_t i = src == 1 && !writeUnits.empty() ? 1 : 0; i < writeUnits.size(); ++i)
            kept += perUnit && writeUnits[i] != failedUnit ? 1 : 0;
        FUZZ_CHECK(d.writeList.size() == kept, "giving up dropped other writes than the unit's");
        FUZZ_CHECK(d.onceReadList.size() == static_cast<int>(model.remaining()),
                   "giving up dropped other one-shot reads than the unit's");
    }
    return nullptr;
}

} // namespace fuzz
