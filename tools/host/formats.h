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

enum class Format { Bit, U16, I16, Hex, Bin, Bcd, U32, I32, F32, Lbcd, U64, I64, F64, Str, StrLo };

// How a value of two or four words lies in consecutive words.
enum class WordOrder {
    LoHi, // the first word holds the lowest 16 bits, each next word the next higher 16
    HiLo  // the first word holds the highest 16 bits, each next word the next lower 16
};

std::optional<Format> formatFromName(const QString &name);
std::optional<WordOrder> wordOrderFromName(const QString &name);
// Words that one value of the format occupies: 4 for the 64-bit formats, 2 for the 32-bit ones
// and lbcd, else 1 (bits: 1 bit). A text format counts in words: its one value is the whole
// range.
int wordsPerValue(Format format);
// Text formats (two characters a word): the count of an address gives the words of one text.
bool isText(Format format);

// One value as shown: its text and its JSON form (null where the value has no number).
struct ShownValue {
    QString text;
    QJsonValue json;
};

// Decodes `values` values from bytes laid out as GetRegisterData returns them: one byte per bit
// for Format::Bit, else two bytes per word, low byte first. Missing bytes count as zero. For the
// text formats `values` is the count of words, and the result is one text.
QList<ShownValue> decodeValues(Format format, const QByteArray &bytes, int values, WordOrder order);

struct EncodedValues {
    QByteArray bytes; // SetRegisterData's value array
    int elements = 0; // its count: bits, or words
    QString error;    // empty on success
};

// Encodes typed values for SetRegisterData. One typed value fills all `values` elements;
// otherwise there must be exactly `values` of them. For the text formats `values` is the count
// of words and `typed` holds the one text, taken as it is (commas and spaces included).
EncodedValues encodeValues(Format format, const QStringList &typed, int values, WordOrder order);

} // namespace host

#endif
