#include "vars/address.h"

#include <QStringList>

namespace vars {

int convertAddress(int areaType, const QString &text) {
    if (static_cast<unsigned>(areaType) > 3u)
        return text.toInt(nullptr, 10);
    if (text.indexOf(QLatin1Char('.')) < 0)
        return -1;
    const QStringList parts = text.split(QLatin1Char('.'), Qt::KeepEmptyParts);
    const int word = parts.value(0).toInt(nullptr, 10);
    const int bit = parts.value(1).toInt(nullptr, 10);
    // The bit number is not limited: 10.16 is 11.0. Wraps like the int arithmetic hosts use.
    return static_cast<int>(static_cast<unsigned>(word) * 16u + static_cast<unsigned>(bit));
}

} // namespace vars
