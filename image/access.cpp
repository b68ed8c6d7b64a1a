/*
 * Moves values between requests or decoded replies and the local memory image. The image has two
 * forms, chosen by perStation: plain arrays shared by all stations, or records looked up by
 * station, area type and number. Each entry point first sorts the area type into bits, flags or
 * words, which decides how an address splits into a storage unit and a bit within it. Bits and
 * flags take one byte per element in a caller's buffer, words take two, low byte first. Elements
 * that fall outside the image are skipped on a store and read as zero on a load.
 */
#include "image/access.h"

#include <algorithm>

namespace image {

namespace {

enum class View { Bits, Flags, Words, None };

// The ranges must agree with the kinds in hostlink::kAreaTable; the entry points turn View::None
// away before any element is touched.
View viewOf(int areaType) {
    if (areaType >= 0 && areaType <= 3)
        return View::Bits;
    if (areaType == 4 || areaType == 5)
        return View::Flags;
    if (areaType >= 6 && areaType <= 11)
        return View::Words;
    return View::None;
}

// Does no bounds check, so each caller compares the index with the data size first. The unsigned
// cast keeps bytes from 0x80 up from turning negative in the word arithmetic.
uint8_t byteAt(const QByteArray &d, long long i) {
    return static_cast<uint8_t>(d.constData()[i]);
}

void setBit(uint16_t &word, int bit, bool on) {
    const uint16_t mask = static_cast<uint16_t>(1u << bit);
    word = on ? static_cast<uint16_t>(word | mask) : static_cast<uint16_t>(word & ~mask);
}
void setBit(uint8_t &byte, int bit, bool on) {
    const uint8_t mask = static_cast<uint8_t>(1u << bit);
    byte = on ? static_cast<uint8_t>(byte | mask) : static_cast<uint8_t>(byte & ~mask);
}

// Makes a record's value exactly `size` bytes (1 or 2): lo, then hi. Shrinking keeps the
// value's buffer, so a store under imageLock does not allocate once the record exists.
void setValue(QByteArray &value, uint8_t lo, uint8_t hi, int size) {
    value.resize(size);
    char *p = value.data();
    p[0] = static_cast<char>(lo);
    if (size > 1)
        p[1] = static_cast<char>(hi);
}

void storePlain(PlainImage &img, const VarInfo &v, View view) {
    const QByteArray &d = v.data;
    const long long s = v.address;
    switch (view) {
    case View::Bits: {
        const Area<uint16_t> area = wordArea(img, v.areaType);
        for (long long i = 0; i < v.count && i < d.size(); ++i) {
            const long long n = s + i;
            // Division truncates toward zero, so without the sign test bit -1 would land in word
            // 0. Bit 35 goes to word 2, bit 3; a data byte other than 1 clears the bit.
            if (uint16_t *w = n >= 0 ? area.at(n / 16) : nullptr)
                setBit(*w, static_cast<int>(n % 16), byteAt(d, i) == 1);
        }
        break;
    }
    case View::Flags: {
        const Area<uint8_t> area = flagArea(img, v.areaType);
        for (long long i = 0; i < v.count && i < d.size(); ++i) {
            const long long n = s + i;
            if (uint8_t *b = n >= 0 ? area.at(n / 8) : nullptr)
                setBit(*b, static_cast<int>(n % 8), byteAt(d, i) == 1);
        }
        break;
    }
    case View::Words: {
        const Area<uint16_t> area = wordArea(img, v.areaType);
        // Both bytes of a word must be present: five data bytes store two words and the fifth is
        // dropped.
        for (long long k = 0; k < v.count && 2 * k + 1 < d.size(); ++k) {
            if (uint16_t *w = area.at(s + k))
                *w = static_cast<uint16_t>(byteAt(d, 2 * k) + 256u * byteAt(d, 2 * k + 1));
        }
        break;
    }
    case View::None:
        break;
    }
}

void storePerStation(StationImage &st, const VarInfo &v, View view) {
    int cursor = -1;
    const QByteArray &d = v.data;
    const long long s = v.address;
    // Caps the number of record look-ups one request can cause.
    const long long c = std::min<long long>(v.count, kMaxElements);
    switch (view) {
    case View::Bits:
        for (long long i = 0; i < c; ++i) {
            const long long n = s + i;
            // Record numbers are int, so an element beyond that range is skipped before the
            // narrowing casts below.
            if (n < 0 || n > INT32_MAX)
                continue;
            StationRecord &r = st.record(v.station, v.areaType, int(n / 16), cursor);
            // A record emptied by storeReadItems stays empty here: one bit cannot make up a whole
            // word. Only storing the full word fills it again.
            if (r.value.size() < 2 || i >= d.size())
                continue;
            // Picks the byte of the word: bit 27 is bit 11 of word 1, so j is 1 and bit 3 of the
            // high byte changes.
            const int j = static_cast<int>((n % 16) / 8);
            uint8_t byte = static_cast<uint8_t>(r.value[j]);
            if (byteAt(d, i) <= 1) // any other value leaves the bit as it is
                setBit(byte, static_cast<int>(n % 8), byteAt(d, i) == 1);
            r.value[j] = static_cast<char>(byte);
        }
        break;
    case View::Flags:
        for (long long i = 0; i < c; ++i) {
            const long long n = s + i;
            if (n < 0 || n > INT32_MAX)
                continue;
            // A group of eight flags is filed under its first flag: flag 13 is bit 5 of record 8.
            StationRecord &r = st.record(v.station, v.areaType, int(n & ~7LL), cursor);
            if (r.value.isEmpty() || i >= d.size())
                continue;
            uint8_t byte = static_cast<uint8_t>(r.value[0]);
            setBit(byte, static_cast<int>(n % 8), byteAt(d, i) == 1);
            setValue(r.value, byte, 0, 1);
        }
        break;
    case View::Words:
        for (long long k = 0; k < c && 2 * k + 1 < d.size(); ++k) {
            const long long n = s + k;
            if (n < 0 || n > INT32_MAX)
                continue;
            StationRecord &r = st.record(v.station, v.areaType, int(n), cursor);
            setValue(r.value, byteAt(d, 2 * k), byteAt(d, 2 * k + 1), 2);
        }
        break;
    case View::None:
        break;
    }
}

// Loads c elements from the plain image into o (already c or 2c bytes long).
void loadPlain(PlainImage &img, int a, long long s, int c, View view, char *o) {
    switch (view) {
    case View::Bits: {
        const Area<uint16_t> area = wordArea(img, a);
        for (int i = 0; i < c; ++i) {
            const long long n = s + i;
            const uint16_t *w = n >= 0 ? area.at(n / 16) : nullptr;
            // An element outside the area still gets its byte, as 0, so later elements keep their
            // place in the buffer.
            o[i] = static_cast<char>(w ? (*w >> (n % 16)) & 1 : 0);
        }
        break;
    }
    case View::Flags: {
        const Area<uint8_t> area = flagArea(img, a);
        for (int i = 0; i < c; ++i) {
            const long long n = s + i;
            const uint8_t *b = n >= 0 ? area.at(n / 8) : nullptr;
            o[i] = static_cast<char>(b ? (*b >> (n % 8)) & 1 : 0);
        }
        break;
    }
    case View::Words: {
        const Area<uint16_t> area = wordArea(img, a);
        for (int k = 0; k < c; ++k) {
            const uint16_t *w = area.at(s + k);
            o[2 * k] = static_cast<char>(w ? *w & 0xFF : 0);
            o[2 * k + 1] = static_cast<char>(w ? *w >> 8 : 0);
        }
        break;
    }
    case View::None:
        break;
    }
}

// Loads c elements of unit t from the per-station image into o (already c or 2c bytes long).
// Reading an element never stored creates its record and yields zeros.
void loadPerStation(StationImage &st, int a, int t, long long s, int c, View view, char *o) {
    int cursor = -1;
    for (int i = 0; i < c; ++i) {
        const long long n = s + i;
        // Out-of-range elements are left at zero and never reach record(), so they create nothing.
        const bool inRange = n >= 0 && n <= INT32_MAX;
        switch (view) {
        case View::Bits: {
            o[i] = 0;
            if (!inRange)
                break;
            const QByteArray &value = st.record(t, a, int(n / 16), cursor).value;
            const int j = static_cast<int>((n % 16) / 8);
            // An emptied or short value has no such byte, and the bit then reads as 0.
            if (value.size() > j)
                o[i] = static_cast<char>((static_cast<uint8_t>(value[j]) >> (n % 8)) & 1);
            break;
        }
        case View::Flags: {
            o[i] = 0;
            if (!inRange)
                break;
            const QByteArray &value = st.record(t, a, int(n & ~7LL), cursor).value;
            if (!value.isEmpty())
                o[i] = static_cast<char>((static_cast<uint8_t>(value[0]) >> (n % 8)) & 1);
            break;
        }
        case View::Words: {
            // One look-up per word: both bytes come from the same record.
            o[2 * i] = o[2 * i + 1] = 0;
            if (!inRange)
                break;
            const QByteArray &value = st.record(t, a, int(n), cursor).value;
            if (value.size() >= 2) {
                o[2 * i] = value[0];
                o[2 * i + 1] = value[1];
            }
            break;
        }
        case View::None:
            break;
        }
    }
}

} // namespace

// For bit areas the address counts bits and the data holds one byte per bit, unlike
// storeReadItems, which takes whole words.
void storeVarToImage(LocalImageView img, const VarInfo &var) {
    const View view = viewOf(var.areaType);
    if (var.count <= 0 || view == View::None)
        return;
    if (img.perStation)
        storePerStation(img.stations, var, view);
    else
        storePlain(img.plain, var, view);
}

void loadFromImage(LocalImageView img, int areaType, int start, int station, int count,
                   QByteArray &out) {
    const View view = viewOf(areaType);
    // Returning here leaves out untouched, so its size alone does not show that anything was
    // loaded.
    if (count <= 0 || view == View::None)
        return;
    const int c = std::min(count, kMaxElements);
    const int bytes = view == View::Words ? 2 * c : c;
    // The buffer only grows. One that is already longer keeps the bytes after the loaded elements,
    // so callers cannot take its size as the count loaded.
    if (out.size() < bytes)
        out.append(QByteArray(bytes - out.size(), '\0'));
    // Taken after the append, which may move the buffer.
    char *o = out.data();
    if (img.perStation)
        loadPerStation(img.stations, areaType, station, start, c, view, o);
    else
        loadPlain(img.plain, areaType, start, c, view, o);
}

// Stores decoded reply items by storage unit, not by element: a bit area is handled like a word
// area, with address as its first word number. A missing item empties the station's record,
// whereas the plain image, which cannot mark a value as unknown, keeps its old one.
void storeReadItems(LocalImageView img, int areaType, int address, int station,
                    const hostlink::ReplyItems &items) {
    const View view = viewOf(areaType);
    if (view == View::None)
        return;
    const bool flags = view == View::Flags;
    int cursor = -1;
    const Area<uint16_t> words = wordArea(img.plain, areaType);
    const Area<uint8_t> flagBytes = flagArea(img.plain, areaType);
    for (size_t i = 0; i < items.size(); ++i) {
        const std::optional<uint16_t> &item = items[i];
        if (img.perStation) {
            // An item of a status read covers eight flags: from address 16, items 0 and 1 go to
            // records 16 and 24, or to bytes 2 and 3 of the plain image.
            const long long n = static_cast<long long>(address) + (flags ? 8LL * i : i);
            if (n < INT32_MIN || n > INT32_MAX)
                continue;
            QByteArray &value =
                img.stations.record(station, areaType, int(n), cursor).value;
            if (!item) {
                value.clear();
                continue;
            }
            setValue(value, static_cast<uint8_t>(*item & 0xFF), static_cast<uint8_t>(*item >> 8),
                     flags ? 1 : 2);
        } else if (item) {
            if (flags) {
                if (uint8_t *b = address >= 0
                                     ? flagBytes.at(address / 8 + static_cast<long long>(i))
                                     : nullptr)
                    *b = static_cast<uint8_t>(*item);
            } else if (uint16_t *w = words.at(static_cast<long long>(address) + i)) {
                *w = *item;
            }
        }
    }
}

} // namespace image
