#include "formats.h"

#include <QLocale>

#include <cmath>
#include <cstring>
#include <limits>

namespace host {

namespace {

struct FormatName {
    Format format;
    const char *name;
};

constexpr FormatName kFormatNames[] = {
    {Format::Bit, "bit"}, {Format::U16, "u16"},   {Format::I16, "i16"},     {Format::Hex, "hex"},
    {Format::Bin, "bin"}, {Format::Bcd, "bcd"},   {Format::U32, "u32"},     {Format::I32, "i32"},
    {Format::F32, "f32"}, {Format::Lbcd, "lbcd"}, {Format::U64, "u64"},     {Format::I64, "i64"},
    {Format::F64, "f64"}, {Format::Str, "str"},   {Format::StrLo, "strlo"},
};

// Integers beyond 2^53 have no exact double: JSON readers would change their last digits.
constexpr quint64 kExactInJson = quint64(1) << 53;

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

QString hex8(quint32 v) {
    return QLatin1String("0x") + QStringLiteral("%1").arg(v, 8, 16, QLatin1Char('0')).toUpper();
}

// The value of `words` consecutive words from `first`, put together in `order`.
quint64 joinWords(const QByteArray &bytes, int first, int words, WordOrder order) {
    quint64 v = 0;
    for (int k = 0; k < words; ++k) {
        const int index = order == WordOrder::LoHi ? first + words - 1 - k : first + k;
        v = (v << 16) | wordAt(bytes, index);
    }
    return v;
}

// Appends the low 16 * `words` bits of `v` as words, in `order`.
void appendWords(QByteArray &out, quint64 v, int words, WordOrder order) {
    for (int k = 0; k < words; ++k) {
        const int shift = 16 * (order == WordOrder::LoHi ? k : words - 1 - k);
        appendWord(out, quint16(v >> shift));
    }
}

// A 64-bit integer for scripts: a JSON number while a double holds it exactly, else its
// decimal digits as a string, so that no reader rounds it.
QJsonValue integerJson(quint64 magnitude, bool negative, const QString &text) {
    return magnitude <= kExactInJson ? QJsonValue(negative ? -double(magnitude) : double(magnitude))
                                     : QJsonValue(text);
}

// The characters of `words` words, two a word: the high byte first for Format::Str, the low
// byte first for Format::StrLo. Trailing NULs and spaces are padding, not text.
QString textOf(Format format, const QByteArray &bytes, int words) {
    QString text;
    for (int i = 0; i < words; ++i) {
        const quint16 w = wordAt(bytes, i);
        const quint8 first = format == Format::Str ? quint8(w >> 8) : quint8(w & 0xFF);
        const quint8 second = format == Format::Str ? quint8(w & 0xFF) : quint8(w >> 8);
        text += QChar(first);
        text += QChar(second);
    }
    int end = text.size();
    while (end > 0 && (text[end - 1] == QChar(0) || text[end - 1] == QLatin1Char(' '))) {
        --end;
    }
    return text.left(end);
}

// A text as the terminal shows it: quoted, so that spaces and an empty text stay visible, with
// quotes, backslashes and control characters escaped, so that bytes from the PLC cannot move
// the cursor or end the quotes.
QString quotedText(const QString &text) {
    QString out = QStringLiteral("\"");
    for (QChar c : text) {
        const ushort u = c.unicode();
        if (c == QLatin1Char('"') || c == QLatin1Char('\\')) {
            out += QLatin1Char('\\');
            out += c;
        } else if (u < 0x20 || (u >= 0x7F && u < 0xA0)) {
            out +=
                QStringLiteral("\\x%1").arg(QString::number(u, 16).toUpper(), 2, QLatin1Char('0'));
        } else {
            out += c;
        }
    }
    return out + QLatin1Char('"');
}

// Encodes a text into `words` words, padded with NULs; returns an error text when it does not
// fit or holds a character that is not one byte.
QString encodeText(Format format, const QString &typed, int words, QByteArray &out) {
    if (typed.size() > 2 * words) {
        return QStringLiteral("a text of %1 characters is longer than the %2 that %3 word%4 hold")
            .arg(typed.size())
            .arg(2 * words)
            .arg(words)
            .arg(words == 1 ? QString() : QStringLiteral("s"));
    }
    for (QChar c : typed) {
        if (c.unicode() > 0xFF) {
            return QStringLiteral("'%1' is not a one-byte (Latin-1) character").arg(c);
        }
    }
    QByteArray chars = typed.toLatin1();
    chars.append(QByteArray(2 * words - chars.size(), '\0'));
    for (int i = 0; i < words; ++i) {
        const quint8 a = quint8(chars[2 * i]);
        const quint8 b = quint8(chars[2 * i + 1]);
        appendWord(out, format == Format::Str ? quint16((a << 8) | b) : quint16((b << 8) | a));
    }
    return {};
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

// Parses up to `maxDigits` decimal digits into their BCD form: 1234 becomes 0x1234.
std::optional<quint32> parseBcd(const QString &s, int maxDigits) {
    bool allDigits = !s.isEmpty() && s.size() <= maxDigits;
    for (QChar c : s) {
        allDigits = allDigits && c >= QLatin1Char('0') && c <= QLatin1Char('9');
    }
    if (!allDigits) {
        return std::nullopt;
    }
    return s.toUInt(nullptr, 16);
}

// Encodes one typed value into its words, or returns an error text.
QString encodeOne(Format format, const QString &typed, WordOrder order, QByteArray &out) {
    const QString t = typed.trimmed();
    auto twoWords = [&](quint32 v) { appendWords(out, v, 2, order); };
    auto fourWords = [&](quint64 v) { appendWords(out, v, 4, order); };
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
    case Format::Bcd:
        if (const auto v = parseBcd(t, 4)) {
            appendWord(out, quint16(*v));
            return {};
        }
        return QStringLiteral("'%1' is not a BCD value (0-9999)").arg(typed);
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
    case Format::Lbcd:
        if (const auto v = parseBcd(t, 8)) {
            twoWords(*v);
            return {};
        }
        return QStringLiteral("'%1' is not an lbcd value (0-99999999)").arg(typed);
    case Format::U64:
        if (const auto v = parseUnsigned(t, std::numeric_limits<quint64>::max())) {
            fourWords(*v);
            return {};
        }
        return QStringLiteral("'%1' is not a u64 value (0-18446744073709551615)").arg(typed);
    case Format::I64:
        if (const auto v = parseSigned(t, std::numeric_limits<qint64>::min(),
                                       std::numeric_limits<qint64>::max())) {
            fourWords(quint64(*v));
            return {};
        }
        return QStringLiteral("'%1' is not an i64 value").arg(typed);
    case Format::F64: {
        bool ok = false;
        const double d = t.toDouble(&ok);
        if (ok) {
            quint64 bits = 0;
            std::memcpy(&bits, &d, sizeof bits);
            fourWords(bits);
            return {};
        }
        return QStringLiteral("'%1' is not an f64 value").arg(typed);
    }
    case Format::Str:
    case Format::StrLo:
        break; // whole texts are encoded by encodeText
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
    case Format::U64:
    case Format::I64:
    case Format::F64:
        return 4;
    case Format::U32:
    case Format::I32:
    case Format::F32:
    case Format::Lbcd:
        return 2;
    case Format::Str:
    case Format::StrLo:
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

bool isText(Format format) {
    return format == Format::Str || format == Format::StrLo;
}

QList<ShownValue> decodeValues(Format format, const QByteArray &bytes, int values,
                               WordOrder order) {
    QList<ShownValue> shown;
    if (isText(format)) {
        const QString text = textOf(format, bytes, values);
        shown.append({quotedText(text), QJsonValue(text)});
        return shown;
    }
    for (int i = 0; i < values; ++i) {
        if (format == Format::Bit) {
            const int b = i < bytes.size() && bytes[i] != 0 ? 1 : 0;
            shown.append({QString::number(b), QJsonValue(b)});
            continue;
        }
        const int words = wordsPerValue(format);
        const quint16 first = wordAt(bytes, i * words);
        const quint32 two = words == 2 ? quint32(joinWords(bytes, i * words, 2, order)) : 0;
        const quint64 four = words == 4 ? joinWords(bytes, i * words, 4, order) : 0;
        switch (format) {
        case Format::Bit:
        case Format::Str:
        case Format::StrLo:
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
        case Format::Lbcd:
            if (isBcd(quint16(two >> 16)) && isBcd(quint16(two & 0xFFFF))) {
                const int v = QString::number(two, 16).toInt();
                shown.append({QString::number(v), QJsonValue(v)});
            } else {
                shown.append({hex8(two) + QLatin1String("(not BCD)"), QJsonValue()});
            }
            break;
        case Format::U64: {
            const QString text = QString::number(four);
            shown.append({text, integerJson(four, false, text)});
            break;
        }
        case Format::I64: {
            const qint64 v = qint64(four);
            const quint64 magnitude = v < 0 ? quint64(0) - four : four;
            const QString text = QString::number(v);
            shown.append({text, integerJson(magnitude, v < 0, text)});
            break;
        }
        case Format::F64: {
            double d = 0;
            std::memcpy(&d, &four, sizeof d);
            const QString text = QString::number(d, 'g', QLocale::FloatingPointShortest);
            shown.append({text, std::isfinite(d) ? QJsonValue(d) : QJsonValue()});
            break;
        }
        }
    }
    return shown;
}

EncodedValues encodeValues(Format format, const QStringList &typed, int values, WordOrder order) {
    EncodedValues e;
    if (isText(format)) {
        if (typed.size() != 1) {
            e.error = QStringLiteral("a text range takes one text");
            return e;
        }
        e.error = encodeText(format, typed[0], values, e.bytes);
        if (!e.error.isEmpty()) {
            e.bytes.clear();
            return e;
        }
        e.elements = values;
        return e;
    }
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
