#include "unit.h"

#include "codec.h"

namespace sim {

QByteArray Unit::address() const {
    return hex2(static_cast<quint8>(config.number & 0xFF));
}

} // namespace sim
