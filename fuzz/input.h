// The fuzzer's bytes as a stream of choices. Reading past the end yields zeros, so every input,
// however short, is a complete run; nothing here keeps state between inputs.
#ifndef CPMLINK_FUZZ_INPUT_H
#define CPMLINK_FUZZ_INPUT_H

#include <QByteArray>
#include <QString>

#include <climits>
#include <cstddef>
#include <cstdint>

namespace fuzz {

class Input {
public:
    Input(const uint8_t *data, size_t size) : data_(data), size_(size) {}

    bool exhausted() const { return pos_ >= size_; }

    uint8_t byte() { return pos_ < size_ ? data_[pos_++] : 0; }
    // Low byte first; each byte is taken in its own statement, so every build reads alike.
    uint16_t u16() {
        const unsigned lo = byte();
        const unsigned hi = byte();
        return static_cast<uint16_t>(lo | (hi << 8));
    }
    uint32_t u32() {
        const uint32_t lo = u16();
        const uint32_t hi = u16();
        return lo | (hi << 16);
    }
    int32_t i32() { return static_cast<int32_t>(u32()); }
    bool flag() { return (byte() & 1) != 0; }
    // 0 .. n-1 (n at least 1).
    int pick(int n) { return byte() % n; }

    // Up to `max` bytes, as many as the next byte says.
    QByteArray bytes(int max) {
        const int n = max > 0 ? byte() % (max + 1) : 0;
        QByteArray out;
        out.reserve(n);
        for (int i = 0; i < n && !exhausted(); ++i)
            out.append(static_cast<char>(byte()));
        return out;
    }

    // Any int, weighted towards the values where limits lie: small ones, the edges of the
    // four-digit fields, of the image arrays and of the element cap, and the int range.
    int32_t anyInt() {
        static constexpr int32_t kEdges[] = {0,           1,
                                             -1,          2,
                                             7,           8,
                                             9,           15,
                                             16,          17,
                                             -8,          -16,
                                             255,         256,
                                             511,         512,
                                             960,         3190,
                                             4095,        4096,
                                             6144,        9998,
                                             9999,        10000,
                                             32767,       32768,
                                             65535,       65536,
                                             65537,       1 << 24,
                                             INT_MAX,     INT_MIN,
                                             INT_MAX - 7, INT_MAX / 16 + 1,
                                             INT_MIN / 2};
        const uint8_t sel = byte();
        switch (sel % 4) {
        case 0:
            return sel >> 2; // 0 .. 63
        case 1:
            return kEdges[(sel >> 2) % (sizeof kEdges / sizeof kEdges[0])];
        case 2:
            return static_cast<int16_t>(u16());
        default:
            return i32();
        }
    }

    // An address text for `areaType`: mostly well formed ("word.bit" for the bit areas, a
    // number otherwise), sometimes one of the awkward forms, sometimes raw bytes.
    QString addressText(int areaType) {
        static const char *const kOdd[] = {"",
                                           ".",
                                           "-1.0",
                                           "10.",
                                           ".5",
                                           "10.3.7",
                                           "10.16",
                                           "12.5",
                                           "+5",
                                           " 12",
                                           "0x10",
                                           "1e3",
                                           "-0",
                                           "..",
                                           "9999.15",
                                           "2147483647",
                                           "2147483648",
                                           "-2147483648",
                                           "65536",
                                           "268435455.15",
                                           "134217727.31"};
        const uint8_t sel = byte();
        const bool bits = areaType >= 0 && areaType <= 3;
        switch (sel % 4) {
        case 0:
        case 1: {
            const int32_t n = sel % 8 < 4 ? static_cast<int32_t>(u16() % 10000) : anyInt();
            if (!bits)
                return QString::number(n);
            return QString::number(n) + QLatin1Char('.') + QString::number(byte() % 20);
        }
        case 2:
            return QString::fromLatin1(kOdd[(sel >> 2) % (sizeof kOdd / sizeof kOdd[0])]);
        default:
            return QString::fromLatin1(bytes(12));
        }
    }

private:
    const uint8_t *data_;
    size_t size_;
    size_t pos_ = 0;
};

} // namespace fuzz

#endif
