/*
 * Keeps a unit's words in one zero-filled vector per area and lets a read or write through only
 * after holds() accepts the index. The name and range helpers use the table of areas alone.
 */
#include "memory.h"

namespace sim {

std::optional<Area> areaByName(const QByteArray &name) {
    for (const AreaInfo &info : kAreas) {
        if (name == info.name) {
            return info.area;
        }
    }
    if (name == "SR") {
        return Area::IrSr;
    }
    return std::nullopt;
}

// The DM gap is not considered: DM 6650 with count 10 fits. A `first` equal to the size passes
// only with count 0.
bool fitsArea(Area area, int first, int count) {
    // Written so that no sum can overflow: both operands are checked against the size first.
    const int size = areaInfo(area).size;
    return first >= 0 && count >= 0 && first <= size && count <= size - first;
}

UnitMemory::UnitMemory() {
    for (const AreaInfo &info : kAreas) {
        areas_[static_cast<int>(info.area)] = QVector<quint16>(info.size, 0);
    }
}

bool UnitMemory::holds(Area area, int index) {
    if (index < 0 || index >= areaInfo(area).size) {
        return false;
    }
    return area != Area::Dm || index < kDmFirstMissing || index >= kDmFirstExtension;
}

quint16 UnitMemory::read(Area area, int index) const {
    return holds(area, index) ? areas_[static_cast<int>(area)].at(index) : 0;
}

void UnitMemory::write(Area area, int index, quint16 value) {
    if (!holds(area, index)) {
        return;
    }
    // Flags are stored as 0 or 1, whatever nonzero value arrives.
    if (area == Area::TcFlag) {
        value = value != 0 ? 1 : 0;
    }
    areas_[static_cast<int>(area)][index] = value;
}

} // namespace sim
