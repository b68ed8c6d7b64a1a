// PLC address texts: "word.bit" for the bit areas 0-3, a decimal number for every other area.
#ifndef CPMLINK_VARS_ADDRESS_H
#define CPMLINK_VARS_ADDRESS_H

#include <QString>

namespace vars {

// word * 16 + bit for area types 0-3 (-1 when the text has no "."), the decimal value otherwise.
// Numbers that do not convert count as 0; callers take any negative result as no address.
int convertAddress(int areaType, const QString &text);

} // namespace vars

#endif
