/*
 * Turns numbers into the fixed-width text of Host Link frames and back, and closes frames with
 * their check characters. No function keeps state between calls. The parsers return an empty
 * optional for text they can't read, so callers pick the end code themselves. hex4() and
 * sealFrame() build a new array around appendHex4() and appendSeal(), which work in place.
 */
#include "codec.h"

namespace sim {

namespace {

// The value of one uppercase hexadecimal digit, or -1.
int hexDigitValue(char c) {
    if (c >= '0' && c <= '9') {
        return c - '0';
    }
    if (c >= 'A' && c <= 'F') {
        return c - 'A' + 10;
    }
    return -1;
}

} // namespace

quint8 fcsOf(const QByteArray &text) {
    return fcsOf(text.constData(), text.size());
}

quint8 fcsOf(const char *text, int size) {
    quint8 fcs = 0;
    for (int i = 0; i < size; ++i) {
        fcs ^= static_cast<quint8>(text[i]);
    }
    return fcs;
}

QByteArray hex2(quint8 value) {
    QByteArray out(2, '0');
    out[0] = hexDigit(value >> 4);
    out[1] = hexDigit(value);
    return out;
}

QByteArray hex4(quint16 value) {
    QByteArray out;
    out.reserve(4);
    appendHex4(out, value);
    return out;
}

void appendHex4(QByteArray &out, quint16 value) {
    const char digits[4] = {hexDigit(value >> 12), hexDigit(value >> 8), hexDigit(value >> 4),
                            hexDigit(value)};
    out.append(digits, 4);
}

std::optional<int> parseDecimal(const QByteArray &text, int pos, int width) {
    // Subtracting the width from the size, not adding it to `pos`, can't overflow; for text
    // shorter than `width` the right side is negative, so every position fails.
    if (pos < 0 || width < 0 || pos > text.size() - width) {
        return std::nullopt;
    }
    int value = 0;
    for (int i = pos; i < pos + width; ++i) {
        const char c = text.at(i);
        if (c < '0' || c > '9') {
            return std::nullopt;
        }
        value = value * 10 + (c - '0');
    }
    return value;
}

std::optional<quint16> parseHex4(const QByteArray &text, int pos) {
    if (pos < 0 || pos > text.size() - 4) {
        return std::nullopt;
    }
    quint16 value = 0;
    for (int i = pos; i < pos + 4; ++i) {
        const int digit = hexDigitValue(text.at(i));
        if (digit < 0) {
            return std::nullopt;
        }
        value = static_cast<quint16>((value << 4) | digit);
    }
    return value;
}

std::optional<quint16> parseBcd4(const QByteArray &text, int pos) {
    const std::optional<quint16> word = parseHex4(text, pos);
    if (!word) {
        return std::nullopt;
    }
    // "12A4" reads as 0x12A4 and is refused at shift 4, where the nibble is 10.
    for (int shift = 0; shift < 16; shift += 4) {
        if (((*word >> shift) & 0x0F) > 9) {
            return std::nullopt;
        }
    }
    return word;
}

int bcdValue(quint16 bcd) {
    return ((bcd >> 12) & 0x0F) * 1000 + ((bcd >> 8) & 0x0F) * 100 + ((bcd >> 4) & 0x0F) * 10 +
           (bcd & 0x0F);
}

quint16 toBcd(int value) {
    // 1234 becomes 0x1234. Digits above the thousands are dropped: 12345 gives 0x2345.
    return static_cast<quint16>(((value / 1000) % 10) << 12 | ((value / 100) % 10) << 8 |
                                ((value / 10) % 10) << 4 | (value % 10));
}

QByteArray sealFrame(const QByteArray &body, bool last) {
    QByteArray frame;
    frame.reserve(body.size() + 4);
    frame += body;
    appendSeal(frame, last);
    return frame;
}

void appendSeal(QByteArray &frame, bool last) {
    // Taken before anything is appended, over all that `frame` holds, so it must hold exactly one
    // unsealed frame. "@00" sums to 0x40 and, as a last frame, becomes "@0040*" CR.
    const quint8 fcs = fcsOf(frame);
    frame += hexDigit(fcs >> 4);
    frame += hexDigit(fcs);
    if (last) {
        frame += '*';
    }
    frame += '\r';
}

QByteArray printable(const QByteArray &bytes) {
    QByteArray out;
    for (char c : bytes) {
        const auto u = static_cast<unsigned char>(c);
        if (c == '\r') {
            out += "\\r";
        } else if (c == '\n') {
            out += "\\n";
        } else if (c == '\\') {
            // Doubled so that a backslash in the data can't be mistaken for the start of an
            // escape.
            out += "\\\\";
        } else if (u < 0x20 || u >= 0x7F) {
            out += "\\x" + hex2(u);
        } else {
            out += c;
        }
    }
    return out;
}

} // namespace sim
