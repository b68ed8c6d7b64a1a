/*
 * Seals a literal reply body with its XOR checksum and terminator.
 */
#include "support/fixture.h"

QByteArray replyFrame(const QByteArray &body) {
    unsigned fcs = 0;
    for (char c : body)
        fcs ^= static_cast<unsigned char>(c);
    static const char hex[] = "0123456789ABCDEF";
    QByteArray f = body;
    // High digit first: "@00SC00" XORs to 0x50, so "50" is appended.
    f.append(hex[(fcs >> 4) & 0xF]);
    f.append(hex[fcs & 0xF]);
    f.append("*\r");
    return f;
}
