/*
 * Turns numbers into the characters of a Host Link frame and closes the frame with its check
 * sequence. The frame is laid out first with "00" where the FCS belongs, then the XOR over
 * everything before that gap is written into it. Station 0, header "SC" and text "02" give
 * "@00SC0252*" and CR.
 */
#include "hostlink/codec.h"

namespace hostlink {

uint8_t CalcFCS(const char *bytes, uint16_t n) {
    uint8_t fcs = 0;
    for (uint16_t i = 0; i < n; ++i)
        fcs ^= static_cast<uint8_t>(bytes[i]);
    return fcs;
}

char HexDigitChar(int v) {
    return static_cast<char>(v <= 9 ? '0' + v : v + 55);
}

int HexCharValue(char c) {
    const signed char s = static_cast<signed char>(c);
    // "@" (0x40) would come out as 9 through the letter offset below, so it is sent to 0 here.
    if (s < 0x30 || s == 0x40)
        return 0; // also every byte from 0x80 up, which is negative here
    if (s <= 0x3F)
        return s - 0x30;
    return s - 0x37;
}

QByteArray H2(unsigned v) {
    QByteArray out(2, '0');
    out[0] = HexDigitChar((v >> 4) & 0xF);
    out[1] = HexDigitChar(v & 0xF);
    return out;
}

QByteArray D4(int v) {
    QByteArray out(4, '0');
    // Decimal only up to 9999: 12345 / 1000 is 12, which would become "C".
    out[0] = HexDigitChar(v / 1000);
    out[1] = HexDigitChar((v % 1000) / 100);
    out[2] = HexDigitChar((v % 100) / 10);
    out[3] = HexDigitChar(v % 10);
    return out;
}

QByteArray H4(unsigned v) {
    QByteArray out(4, '0');
    out[0] = HexDigitChar((v >> 12) & 0xF);
    out[1] = HexDigitChar((v >> 8) & 0xF);
    out[2] = HexDigitChar((v >> 4) & 0xF);
    out[3] = HexDigitChar(v & 0xF);
    return out;
}

void storeFcs(QByteArray &frame, int covered) {
    const QByteArray fcs = H2(CalcFCS(frame.constData(), static_cast<uint16_t>(covered)));
    // Both positions must already exist, hence the "00" that envelope appends first.
    frame[covered] = fcs[0];
    frame[covered + 1] = fcs[1];
}

QByteArray envelope(int station, const char *header, const QByteArray &text) {
    QByteArray frame;
    frame.reserve(9 + text.size());
    frame.append(kStart);
    frame.append(H2(static_cast<unsigned>(station) & 0xFF));
    frame.append(header, 2);
    frame.append(text);
    const int covered = frame.size();
    frame.append("00", 2);
    storeFcs(frame, covered);
    frame.append(kTerminator);
    frame.append(kCarriageReturn);
    return frame;
}

} // namespace hostlink
