// The pure layer on random bytes: reply validation, word and flag decoding, the mode-change
// reply rule, the write-back of a bit, and the command envelope with its field encodings. The
// first byte picks the function; everything after it is its argument.
#include "harness_codec.h"

#include "checks.h"
#include "input.h"

#include "hostlink/codec.h"
#include "hostlink/frames.h"
#include "hostlink/reply.h"

#include <QByteArray>

#include <cstdio>

namespace fuzz {

namespace {

// Mostly 0 or 1, but now and then any integer, so directions that are neither read nor write are
// tried as well.
int directionArg(Input &in) {
    return in.pick(4) == 0 ? in.anyInt() : in.byte() & 1;
}

// A reply that is mostly a reply: the envelope around fuzzed data with a right FCS, or raw.
QByteArray replyArg(Input &in) {
    QByteArray body = in.bytes(48);
    if (in.flag())
        return body;
    // The second prefix carries end code "01", so a right FCS and length alone must not make it an
    // accepted write.
    body.prepend(in.flag() ? "@00RD00" : "@00WD01");
    return closeReply(body);
}

const char *checkValidate(Input &in) {
    const QByteArray reply = replyArg(in);
    const int sel = in.pick(4);
    // The reported length is any integer, up to three short of the reply, or exact.
    const int len = sel == 0 ? in.anyInt() : reply.size() - (sel == 1 ? in.byte() % 4 : 0);
    const int dir = directionArg(in);
    const hostlink::ReplyCheck got = hostlink::validateReply(reply, len, dir);
    hostlink::ReplyCheck want = hostlink::ReplyCheck::Refused;
    if (acceptedReply(reply, len, dir))
        want = dir == 0 ? hostlink::ReplyCheck::ReadData : hostlink::ReplyCheck::WriteDone;
    FUZZ_CHECK(got == want, "validateReply judged a reply otherwise than its rules say");
    return nullptr;
}

const char *checkDecode(Input &in, bool flags) {
    const QByteArray reply = in.bytes(80);
    // Half the offsets fall within the first 16 characters; the others may be negative or far past
    // the reply.
    const int32_t offset = in.flag() ? in.byte() % 16 : in.anyInt();
    // Lengths up to a little past the reply: the engine never decodes a longer data field than
    // the reply holds, and one far longer only lengthens the list of absent items.
    const uint8_t sel = in.byte();
    // The 24 lets the length run up to 23 past the reply and keeps the divisor above zero when the
    // reply is empty. Selectors from 200 give 0 to -8, and from 250 INT_MIN, all of which must
    // yield no items.
    const int32_t length = sel < 200 ? sel % (reply.size() + 24) : sel < 250 ? -(sel % 9) : INT_MIN;
    const int width = flags ? 8 : 4;
    const hostlink::ReplyItems items = flags ? hostlink::decodeFlagGroups(reply, offset, length)
                                             : hostlink::decodeWords(reply, offset, length);
    // Characters that do not fill an item are ignored: length 10 with width 4 makes two items.
    const size_t n = length > 0 ? static_cast<size_t>(length / width) : 0;
    FUZZ_CHECK(items.size() == n, "a decoder made another number of items than the length holds");
    for (size_t i = 0; i < n; ++i) {
        // Computed in 64 bits because an offset near INT_MAX would overflow an int. With offset 5
        // and width 4, item 2 needs characters 13 to 16, so it is present only if the reply has at
        // least 17 bytes.
        const long long first = static_cast<long long>(offset) + static_cast<long long>(width) * i;
        const bool inside = first >= 0 && first + width - 1 < reply.size();
        FUZZ_CHECK(items[i].has_value() == inside,
                   "an item is present exactly when all its characters are in the reply");
        if (!inside)
            continue;
        unsigned want = 0;
        for (int k = 0; k < width; ++k) {
            const int v = hexCharValue(reply[static_cast<int>(first) + k]);
            // Flags take the low bit of each character, the first one into bit 0. Words keep four
            // bits per character, so "a", valued 42, counts as 10 just like "A".
            want = flags ? want | static_cast<unsigned>(v & 1) << k : (want << 4) | (v & 0xF);
        }
        FUZZ_CHECK(*items[i] == want, "an item does not decode to its characters' value");
    }
    return nullptr;
}

const char *checkModeChangeReply(Input &in) {
    QByteArray reply = in.bytes(14);
    // Random bytes seldom hold all three markers, so they are planted here and the end code is
    // left to chance.
    if (in.flag() && reply.size() == 11) {
        reply[0] = '@';
        reply[9] = '*';
        reply[10] = '\r';
    }
    FUZZ_CHECK(hostlink::acceptModeChangeReply(reply) == acceptedModeChange(reply),
               "the mode-change reply rule took or refused the wrong reply");
    return nullptr;
}

const char *checkBitWriteBack(Input &in) {
    const uint16_t word = in.u16();
    VarInfo v;
    // The mask clears the sign bit, so the bit address is never negative.
    v.address = in.flag() ? in.u16() : in.anyInt() & 0x7FFFFFFF;
    v.data = in.bytes(2);
    FUZZ_CHECK(hostlink::applyBitWrite(word, v) == withBitWritten(word, v),
               "the bit write-back changed another bit, or a bit it must leave");
    const QByteArray frame = in.flag() ? in.bytes(20) : QByteArray("@00WR00120000") + "00*\r";
    const QByteArray done = hostlink::completeBitWriteFrame(frame, word);
    // The word fills characters 9 to 12 and the FCS 13 and 14, so a frame needs 15 characters
    // before anything may be replaced.
    if (frame.size() < 15) {
        FUZZ_CHECK(done == frame, "a frame too short for a word was changed");
        return nullptr;
    }
    QByteArray expect = frame;
    const QByteArray digits = hex2(word >> 8) + hex2(word & 0xFF);
    // The digits go in before the FCS is computed, since the FCS covers them as part of the first
    // 13 characters.
    expect.replace(9, 4, digits);
    expect.replace(13, 2, hex2(xorOf(expect, 13)));
    FUZZ_CHECK(done == expect, "the written-back word or its FCS is wrong");
    return nullptr;
}

const char *checkEnvelope(Input &in) {
    const int32_t station = in.anyInt();
    QByteArray header(2, 'A');
    header[0] = static_cast<char>('A' + in.byte() % 26);
    header[1] = static_cast<char>('A' + in.byte() % 26);
    const QByteArray text = in.bytes(40);
    const QByteArray frame = hostlink::envelope(station, header.constData(), text);
    // Only the low byte of the station reaches the frame: 300 is sent as "2C".
    const QByteArray body = "@" + hex2(static_cast<unsigned>(station) & 0xFF) + header + text;
    FUZZ_CHECK(frame == body + hex2(xorOf(body, body.size())) + "*\r",
               "the envelope is not \"@\", unit, header, text, FCS, \"*\", CR");
    FUZZ_CHECK(hostlink::CalcFCS(frame.constData(), static_cast<uint16_t>(body.size())) ==
                   xorOf(body, body.size()),
               "CalcFCS is not the XOR of the bytes");
    // The remainder keeps the number within the four digits that D4 has to fill.
    const int v = in.u16() % 10000;
    char digits[8];
    std::snprintf(digits, sizeof digits, "%04d", v);
    FUZZ_CHECK(hostlink::D4(v) == QByteArray(digits), "D4 is not four decimal digits");
    const unsigned w = in.u16();
    FUZZ_CHECK(hostlink::H4(w) == hex2(w >> 8) + hex2(w & 0xFF) &&
                   hostlink::H2(w & 0xFF) == hex2(w & 0xFF),
               "H4 or H2 is not uppercase hexadecimal, high nibble first");
    return nullptr;
}

const char *checkHexCharValue() {
    // All 256 byte values are tried whatever the input holds. The counter is an int because an
    // 8-bit one would wrap before reaching 256.
    for (int b = 0; b < 256; ++b) {
        const char c = static_cast<char>(b);
        FUZZ_CHECK(hostlink::HexCharValue(c) == hexCharValue(c),
                   "HexCharValue gives another value than its table");
    }
    return nullptr;
}

} // namespace

const char *runCodec(const uint8_t *data, size_t size) {
    Input in(data, size);
    switch (in.pick(7)) {
    case 0:
        return checkValidate(in);
    case 1:
        return checkDecode(in, false);
    case 2:
        return checkDecode(in, true);
    case 3:
        return checkModeChangeReply(in);
    case 4:
        return checkBitWriteBack(in);
    case 5:
        return checkEnvelope(in);
    default:
        return checkHexCharValue();
    }
}

} // namespace fuzz
