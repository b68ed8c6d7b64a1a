// Host Link character codings, the frame check sequence and the command envelope.
#ifndef CPMLINK_HOSTLINK_CODEC_H
#define CPMLINK_HOSTLINK_CODEC_H

#include <QByteArray>

#include <cstdint>

namespace hostlink {

constexpr char kStart = '@';
constexpr char kTerminator = '*';
constexpr char kCarriageReturn = '\r';
constexpr int kMaxD4 = 9999; // the largest value a four-digit field carries

// XOR of bytes[0] .. bytes[n-1].
uint8_t CalcFCS(const char *bytes, uint16_t n);
// "0"-"9" for 0-9, then the characters from "A" on for 10 and up.
char HexDigitChar(int v);
// Value of one received character read as a signed char: "0"-"?" give 0-15, "A"-"F" 10-15,
// "a"-"f" 42-47 (callers keep the low bits), everything else 0.
int HexCharValue(char c);

// An 8-bit value as two hexadecimal characters, high nibble first.
QByteArray H2(unsigned v);
// A value 0-9999 as four decimal digits, most significant first.
QByteArray D4(int v);
// A 16-bit word as four hexadecimal characters, most significant nibble first.
QByteArray H4(unsigned v);

// A whole command frame: "@", unit (low 8 bits of the station), header, text, FCS, "*", CR.
QByteArray envelope(int station, const char *header, const QByteArray &text);
// Stores the FCS over the first `covered` bytes of `frame` at positions covered, covered + 1.
void storeFcs(QByteArray &frame, int covered);

} // namespace hostlink

#endif
