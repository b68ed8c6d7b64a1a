#include "unit.h"

#include "codec.h"

namespace sim {

Unit::Unit(const UnitConfig &setup)
    : config(setup),
      // Unit numbers 00-31 are written as two decimal digits, as on the unit's own setting.
      address_(QByteArray::number(setup.number / 10 % 10) + QByteArray::number(setup.number % 10)) {}

} // namespace sim
