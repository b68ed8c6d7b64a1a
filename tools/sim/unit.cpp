#include "unit.h"

#include "codec.h"

namespace sim {

QByteArray Unit::address() const {
    // Unit numbers 00-31 are written as two decimal digits, as on the unit's own setting.
    return QByteArray::number(config.number / 10 % 10) + QByteArray::number(config.number % 10);
}

} // namespace sim
