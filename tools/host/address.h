// Operator-style PLC addresses ("DM100:10/hex", "3:IR10.03", "TCF5") and their driver form.
#ifndef CPMLINK_HOST_ADDRESS_H
#define CPMLINK_HOST_ADDRESS_H

#include "formats.h"

#include <QString>

namespace host {

// One memory area as an operator names it, with the driver's area codes for its two views.
struct AreaDef {
    const char *prefix; // "IR", "HR", ...
    int bitType;        // area code of the bit view, -1 when the area has none
    int wordType;       // area code of the word view, -1 when the area has none
    int maxElement;     // highest word (or TC number) that fits the frames and the driver's image
};

// A parsed operator address: what to ask the driver for and how to show it.
struct OperatorAddress {
    QString label; // the address as written, without a value
    int unit = -1; // unit number from a "U:" prefix, -1 when none was written
    const AreaDef *area = nullptr;
    int areaType = -1;       // the driver's area code, 0-11
    int element = 0;         // word number, or TC number for completion flags
    int bit = -1;            // bit 0-15 of a bit address, else -1
    int count = 1;           // values asked for; words of the one text for the text formats
    bool countGiven = false; // ":N" was written
    Format format = Format::U16;

    bool isBitLike() const { return areaType >= 0 && areaType <= 5; }
    // The address text the driver's parser takes: "word.bit" for bit views, a number otherwise.
    QString driverText() const;
    // Elements in the driver's unit: bits or flags for areas 0-5, words for 6-11.
    int elements() const;
    // Values are shown as a list: a count was written, and the format is not a text.
    bool shownAsList() const;
    // The driver's converted start address (word * 16 + bit for bit views).
    int driverAddress() const;
};

struct AddressResult {
    OperatorAddress address;
    QString error; // empty on success
    bool ok() const { return error.isEmpty(); }
};

// Parses "[UNIT:]AREA<word>[.bit][:count][/format]". Checks every element of the range against
// the four-digit fields of Host Link frames and the driver's image, and the unit against 0-31.
AddressResult parseOperatorAddress(const QString &text);

constexpr int kMaxUnit = 31;

} // namespace host

#endif
