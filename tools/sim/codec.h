#ifndef CPMLINK_SIM_CODEC_H
#define CPMLINK_SIM_CODEC_H

#include <QByteArray>
#include <optional>

namespace sim {

// Longest frame a unit sends, "@" through CR (11 + 4 x 30 for a full word read).
constexpr int kMaxFrameChars = 131;
// A command longer than this is refused with end code 18.
constexpr int kMaxCommandChars = 132;
// A command longer than this is not answered at all.
constexpr int kMaxAnsweredChars = 280;

// Exclusive OR of every byte of text.
[[nodiscard]] quint8 fcsOf(const QByteArray &text);

// The same over the first `size` bytes at `text`, for a frame checked where it lies.
[[nodiscard]] quint8 fcsOf(const char *text, int size);

// The uppercase hexadecimal digit of the low four bits of `value`.
[[nodiscard]] constexpr char hexDigit(unsigned value) {
    return "0123456789ABCDEF"[value & 0x0F];
}

// An 8-bit value as two uppercase hexadecimal characters, high nibble first.
[[nodiscard]] QByteArray hex2(quint8 value);

// A 16-bit word as four uppercase hexadecimal characters, most significant first.
[[nodiscard]] QByteArray hex4(quint16 value);

// The same four characters appended to `out`, which a reply's data grows by word by word.
void appendHex4(QByteArray &out, quint16 value);

// The value of `width` decimal digits at `pos`; nothing when a character is not "0"-"9" or the
// text is too short.
[[nodiscard]] std::optional<int> parseDecimal(const QByteArray &text, int pos, int width);

// The word written as four hexadecimal characters at `pos`. Only "0"-"9" and "A"-"F" are
// digits: a unit takes no lowercase.
[[nodiscard]] std::optional<quint16> parseHex4(const QByteArray &text, int pos);

// Four BCD digits at `pos`, returned as the raw word (0x1234 for "1234").
[[nodiscard]] std::optional<quint16> parseBcd4(const QByteArray &text, int pos);

// A BCD word as its decimal value; the caller passes only valid BCD.
[[nodiscard]] int bcdValue(quint16 bcd);

// A value 0..9999 as a BCD word.
[[nodiscard]] quint16 toBcd(int value);

// Puts FCS and terminator after `body`: "*" CR for the last frame of a transfer, a bare CR for a
// frame that another one follows.
[[nodiscard]] QByteArray sealFrame(const QByteArray &body, bool last);

// The same done on `frame` itself: its FCS and terminator appended after what it holds.
void appendSeal(QByteArray &frame, bool last);

// The bytes as a log shows them: CR as \r, LF as \n, other control and 8-bit bytes as \xNN.
[[nodiscard]] QByteArray printable(const QByteArray &bytes);

} // namespace sim

#endif
