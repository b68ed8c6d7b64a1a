// Value formats: turning image bytes into shown values and typed values into write bytes.
#ifndef CPMLINK_HOST_FORMATS_H
#define CPMLINK_HOST_FORMATS_H

#include <QByteArray>
#include <QJsonValue>
#include <QList>
#include <QString>
#include <QStringList>

#include <optional>

namespace host {

enum class Format { Bit, U16, I16, Hex, Bin, Bcd, U32, I32, F32 };

// How a two-word value lies in consecutive words.
enum class WordOrder {
    LoHi, // the first word holds the low 16 bits
    HiLo  // the first word holds the high 16 bits
};

std::optional<Format> formatFromName(const QString &name);
std::optional<WordOrder> wordOrderFromName(const QString &name);
// Words that one value of the format occupies: 2 for the 32-bit formats, else 1 (bits: 1 bit).
int wordsPerValue(Format format);

// One value as shown: its text and its JSON form (null where the value has no number).
struct ShownValue {
    QString text;
    QJsonValue json;
};

// Decodes `values` values from bytes laid out as GetRegisterData returns them: one byte per bit
// for Format::Bit, else two bytes per word, low byte first. Missing bytes count as zero.
QList<ShownValue> decodeValues(Format format, const QByteArray &bytes, int values, WordOrder order);

struct EncodedValues {
    QByteArray bytes; // SetRegisterData's value array
    int elements = 0; // its count: bits, or words
    QString error;    // empty on success
};

// Encodes typed values for SetRegisterData. One typed value fills all `values` elements;
// otherwise there must be exactly `values` of them.
EncodedValues encodeValues(Format format, const QStringList &typed, int values, WordOrder order);

} // namespace host

#endif
