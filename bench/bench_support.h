// What the benchmarks share: a driver with its settings, replies built with their own FCS, and
// the switch of a unit to MONITOR so that timing starts in the steady state.
#ifndef CPMLINK_BENCH_SUPPORT_H
#define CPMLINK_BENCH_SUPPORT_H

#include "cpu_time.h"

#include "core/driver.h"

#include <QByteArray>

#include <cstdint>
#include <memory>

namespace bench {

using DriverState = Omron_C_CPM_Series;

// Worked out here rather than taken from the driver, so a wrong driver FCS makes the
// exchanges fail instead of agreeing with itself.
inline QByteArray fcsText(const QByteArray &covered) {
    uint8_t x = 0;
    for (char c : covered)
        x ^= static_cast<uint8_t>(c);
    static const char digits[] = "0123456789ABCDEF";
    QByteArray out(2, '0');
    out[0] = digits[x >> 4];
    out[1] = digits[x & 0xF];
    return out;
}

// A whole reply: body ("@", unit, header, end code, data), then FCS, "*", CR.
inline QByteArray reply(const QByteArray &body) {
    return body + fcsText(body) + "*\r";
}

inline QByteArray unitText(int unit) {
    static const char digits[] = "0123456789ABCDEF";
    QByteArray out(2, '0');
    out[0] = digits[(unit >> 4) & 0xF];
    out[1] = digits[unit & 0xF];
    return out;
}

// A read reply of `words` words, each four hexadecimal characters.
inline QByteArray readReply(int unit, const char *header, int words) {
    QByteArray body = "@" + unitText(unit) + header + "00";
    static const char digits[] = "0123456789ABCDEF";
    for (int i = 0; i < words; ++i) {
        const unsigned w = 0x1234u + 0x0101u * static_cast<unsigned>(i);
        for (int shift = 12; shift >= 0; shift -= 4)
            body.append(digits[(w >> shift) & 0xF]);
    }
    return reply(body);
}

// The reply a unit gives to a write or to "SC02": end code 00 and no data.
inline QByteArray doneReply(int unit, const char *header) {
    return reply("@" + unitText(unit) + header + "00");
}

// Seconds of line time for `chars` characters at `baud`.
inline double lineSeconds(int chars, int baud) {
    return chars * kBitsPerChar / baud;
}

// A driver with its own settings record, as a host sets it up.
struct Driver {
    explicit Driver(int blockSize, bool multiStation = false) : d(new DriverState) {
        info.blockSize = blockSize;
        info.retryLimit = 3;
        info.multiStation = multiStation ? 1 : 0;
        d->SetComInfo(&info);
    }
    ComInfo info{};
    std::unique_ptr<DriverState> d;
};

// The reply a well-behaved unit gives to `frame`, for set-up only (the timed loops use replies
// prepared in advance): "SC" and writes are acknowledged, word reads return that many words,
// status reads that many flags.
inline QByteArray answer(const QByteArray &frame) {
    const int unit = frame.mid(1, 2).toInt(nullptr, 16);
    const QByteArray header = frame.mid(3, 2);
    if (header == "RG") {
        const int flags = frame.mid(9, 4).toInt();
        return reply("@" + unitText(unit) + "RG00" + QByteArray(flags, '0'));
    }
    if (header.startsWith('R'))
        return readReply(unit, header.constData(), frame.mid(9, 4).toInt());
    return doneReply(unit, header.constData());
}

// Serves the next frame the way the host loop does: a call that returns nothing only reset
// the burst counters, and the next call serves.
inline const SendFrame *nextFrame(DriverState &d) {
    const SendFrame *f = d.ComCommunication();
    return f ? f : d.ComCommunication();
}

// Runs exchanges, each frame answered as a unit would, until `units` units have accepted their
// switch to MONITOR. False when that does not happen within a few exchanges per unit.
inline bool switchToMonitor(DriverState &d, int units) {
    for (int exchanges = 0; exchanges < 16 * units + 16; ++exchanges) {
        int switched = 0;
        for (auto it = d.stationModeMap.cbegin(); it != d.stationModeMap.cend(); ++it)
            switched += it.value() == 0 ? 1 : 0;
        if (switched >= units)
            return true;
        const SendFrame *f = nextFrame(d);
        if (!f)
            return false;
        const QByteArray r = answer(f->frame);
        d.DataCom(&r, r.size());
    }
    return false;
}

} // namespace bench

#endif
