#include "formats.h"

#include <cmath>
#include <cstring>

namespace host {

namespace {

struct FormatName {
    Format format;
    const char *name;
};

constexpr FormatName kFormatNames[] = {
    {Format::Bit, "bit"}, {Format::U16, "u16"}, {Format::I16, "i16"},
    {Format::Hex, "hex"}, {Format::Bin, "bin"}, {Format::Bcd, "bcd"},
    {Format::U32, "u32"}, {Format::I32, "i32"}, {Format::F32, "f32"},
};

quint16 wordAt(const QByteArray &bytes, int index) {
    const int lo = 2 * index;
    const quint8 l = lo < bytes.size() ? quint8(bytes[lo]) : 0;
    const quint8 h = lo + 1 < bytes.size() ? quint8(bytes[lo + 1]) : 0;
    return quint16(l | (h << 8));
}

void appendWord(QByteArray &bytes, quint16 w) {
    bytes.append(char(w & 0xFF));
    bytes.append(char(w >> 8));
}

bool isBcd(quint16 w) {
    for (int shift = 0; shift < 16; shift += 4) {
        if (((w >> shift) & 0xF) > 9) {
            return false;
        }
    }
    return true;
}

QString hex4(quint16 w) {
    return QLatin1String("0x") + QStringLiteral("%1").arg(w, 4, 16, QLatin1Char('0')).toUpper();
}

// Parses an unsigned number, decimal or with a 0x prefix; std::nullopt when it is not one or
// exceeds `max`.
std::optional<quint64> parseUnsigned(QString s, quint64 max) {
    s = s.trimmed();
    int base = 10;
    if (s.startsWith(QLatin1String("0x"), Qt::CaseInsensitive)) {
        s = s.mid(2);
        base = 16;
    }
    bool ok = false;
    const quint64 v = s.toULongLong(&ok, base);
    if (!ok || s.startsWith(QLatin1Char('+')) || s.startsWith(QLatin1Char('-')) || v > max) {
        return std::nullopt;
    }
    return v;
}

std::optional<qint64> parseSigned(QString s, qint64 min, qint64 max) {
    s = s.trimmed();
    bool ok = false;
    const qint64 v = s.toLongLong(&ok, 10);
    if (!ok || v < min || v > max) {
        return std::nullopt;
    }
    return v;
}

// Parses one word written as at most `maxDigits` digits of `base`, after an optional `prefix`
// (any case); std::nullopt when it is not one.
std::optional<quint16> parseDigits(QString s, QLatin1String prefix, int base, int maxDigits) {
    if (s.startsWith(prefix, Qt::CaseInsensitive)) {
        s = s.mid(prefix.size());
    }
    bool ok = false;
    const uint v = s.toUInt(&ok, base);
    if (!ok || s.isEmpty() || s.size() > maxDigits || s.startsWith(QLatin1Char('+'))) {
        return std::nullopt;
    }
    return quint16(v);
}

// Encodes one typed value into its words, or returns an error text.
QString encodeOne(Format format, const QString &typed, WordOrder order, QByteArray &out) {
    const QString t = typed.trimmed();
    auto twoWords = [&](quint32 v) {
        const quint16 lo = quint16(v & 0xFFFF);
        const quint16 hi = quint16(v >> 16);
        appendWord(out, order == WordOrder::LoHi ? lo : hi);
        appendWord(out, order == WordOrder::LoHi ? hi : lo);
    };
    switch (format) {
    case Format::Bit:
        if (t == QLatin1String("0") || t == QLatin1String("1")) {
            out.append(char(t == QLatin1String("1") ? 1 : 0));
            return {};
        }
        return QStringLiteral("'%1' is not a bit value (0 or 1)").arg(typed);
    case Format::U16:
        if (const auto v = parseUnsigned(t, 0xFFFF)) {
            appendWord(out, quint16(*v));
            return {};
        }
        return QStringLiteral("'%1' is not a u16 value (0-65535)").arg(typed);
    case Format::I16:
        if (const auto v = parseSigned(t, -32768, 32767)) {
            appendWord(out, quint16(qint16(*v)));
            return {};
        }
        return QStringLiteral("'%1' is not an i16 value (-32768-32767)").arg(typed);
    case Format::Hex:
        if (const auto v = parseDigits(t, QLatin1String("0x"), 16, 4)) {
            appendWord(out, *v);
            return {};
        }
        return QStringLiteral("'%1' is not a hex word (0-FFFF)").arg(typed);
    case Format::Bin:
        if (const auto v = parseDigits(t, QLatin1String("0b"), 2, 16)) {
            appendWord(out, *v);
            return {};
        }
        return QStringLiteral("'%1' is not a binary word (up to 16 digits 0/1)").arg(typed);
    case Format::Bcd: {
        bool allDigits = !t.isEmpty() && t.size() <= 4;
        for (QChar c : t) {
            allDigits = allDigits && c >= QLatin1Char('0') && c <= QLatin1Char('9');
        }
        if (allDigits) {
            // Decimal digits become nibbles: 1234 is sent as the word 0x1234.
            appendWord(out, quint16(t.toUInt(nullptr, 16)));
            return {};
        }
        return QStringLiteral("'%1' is not a BCD value (0-9999)").arg(typed);
    }
    case Format::U32:
        if (const auto v = parseUnsigned(t, 0xFFFFFFFFull)) {
            twoWords(quint32(*v));
            return {};
        }
        return QStringLiteral("'%1' is not a u32 value (0-4294967295)").arg(typed);
    case Format::I32:
        if (const auto v = parseSigned(t, -2147483648LL, 2147483647LL)) {
            twoWords(quint32(qint32(*v)));
            return {};
        }
        return QStringLiteral("'%1' is not an i32 value").arg(typed);
    case Format::F32: {
        bool ok = false;
        const float f = t.toFloat(&ok);
        if (ok) {
            quint32 bits = 0;
            std::memcpy(&bits, &f, sizeof bits);
            twoWords(bits);
            return {};
        }
        return QStringLiteral("'%1' is not an f32 value").arg(typed);
    }
    }
    return QStringLiteral("unknown format");
}

} // namespace

std::optional<Format> formatFromName(const QString &name) {
    for (const FormatName &f : kFormatNames) {
        if (name.compare(QLatin1String(f.name), Qt::CaseInsensitive) == 0) {
            return f.format;
        }
    }
    return std::nullopt;
}

std::optional<WordOrder> wordOrderFromName(const QString &name) {
    if (name.compare(QLatin1String("lohi"), Qt::CaseInsensitive) == 0) {
        return WordOrder::LoHi;
    }
    if (name.compare(QLatin1String("hilo"), Qt::CaseInsensitive) == 0) {
        return WordOrder::HiLo;
    }
    return std::nullopt;
}

int wordsPerValue(Format format) {
    switch (format) {
    case Format::U32:
    case Format::I32:
    case Format::F32:
        return 2;
    case Format::Bit:
    case Format::U16:
    case Format::I16:
    case Format::Hex:
    case Format::Bin:
    case Format::Bcd:
        return 1;
    }
    return 1;
}

QList<ShownValue> decodeValues(Format format, const QByteArray &bytes, int values,
                               WordOrder order) {
    QList<ShownValue> shown;
    for (int i = 0; i < values; ++i) {
        if (format == Format::Bit) {
            const int b = i < bytes.size() && bytes[i] != 0 ? 1 : 0;
            shown.append({QString::number(b), QJsonValue(b)});
            continue;
        }
        const int words = wordsPerValue(format);
        const quint16 first = wordAt(bytes, i * words);
        const quint16 second = words == 2 ? wordAt(bytes, i * words + 1) : 0;
        const quint32 two = order == WordOrder::LoHi ? (quint32(second) << 16) | first
                                                     : (quint32(first) << 16) | second;
        switch (format) {
        case Format::Bit:
            break;
        case Format::U16:
            shown.append({QString::number(first), QJsonValue(int(first))});
            break;
        case Format::I16:
            shown.append({QString::number(qint16(first)), QJsonValue(int(qint16(first)))});
            break;
        case Format::Hex:
            shown.append({hex4(first), QJsonValue(hex4(first))});
            break;
        case Format::Bin: {
            const QString b = QStringLiteral("%1").arg(first, 16, 2, QLatin1Char('0'));
            shown.append({b, QJsonValue(b)});
            break;
        }
        case Format::Bcd:
            if (isBcd(first)) {
                const int v = QString::number(first, 16).toInt();
                shown.append({QString::number(v), QJsonValue(v)});
            } else {
                // Not four decimal digits: show the raw word, and no number to scripts.
                shown.append({hex4(first) + QLatin1String("(not BCD)"), QJsonValue()});
            }
            break;
        case Format::U32:
            shown.append({QString::number(two), QJsonValue(double(two))});
            break;
        case Format::I32:
            shown.append({QString::number(qint32(two)), QJsonValue(double(qint32(two)))});
            break;
        case Format::F32: {
            float f = 0;
            std::memcpy(&f, &two, sizeof f);
            const QString text = QString::number(double(f), 'g', 7);
            shown.append({text, std::isfinite(f) ? QJsonValue(double(f)) : QJsonValue()});
            break;
        }
        }
    }
    return shown;
}

EncodedValues encodeValues(Format format, const QStringList &typed, int values, WordOrder order) {
    EncodedValues e;
    if (typed.isEmpty()) {
        e.error = QStringLiteral("no value given");
        return e;
    }
    if (typed.size() != 1 && typed.size() != values) {
        e.error = QStringLiteral("%1 values given for %2 elements").arg(typed.size()).arg(values);
        return e;
    }
    for (int i = 0; i < values; ++i) {
        const QString err =
            encodeOne(format, typed.size() == 1 ? typed[0] : typed[i], order, e.bytes);
        if (!err.isEmpty()) {
            e.error = err;
            e.bytes.clear();
            return e;
        }
    }
    e.elements = format == Format::Bit ? values : values * wordsPerValue(format);
    return e;
}

} // namespace host
