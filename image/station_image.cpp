#include "image/station_image.h"

#include <QtAlgorithms>

namespace image {

uint qHash(const StationKey &key, uint seed) {
    // Qt's pair hashes XOR their parts, so (station, element) and (element, station) collide;
    // the three fields are mixed into 64 bits first (splitmix64's finaliser).
    uint64_t h = (static_cast<uint64_t>(static_cast<uint32_t>(key.station)) << 40) ^
                 (static_cast<uint64_t>(static_cast<uint32_t>(key.areaType)) << 32) ^
                 static_cast<uint32_t>(key.elementNo);
    h ^= seed;
    h = (h ^ (h >> 30)) * 0xBF58476D1CE4E5B9ull;
    h = (h ^ (h >> 27)) * 0x94D049BB133111EBull;
    h ^= h >> 31;
    return static_cast<uint>(h ^ (h >> 32));
}

StationImage::~StationImage() {
    qDeleteAll(records);
}

int StationImage::findStationRecord(int station, int areaType, int elementNo) {
    const StationKey key{station, areaType, elementNo};
    const auto found = index.constFind(key);
    if (found != index.constEnd())
        return found.value();
    auto *record = new StationRecord{station, areaType, elementNo, QByteArray(4, '\0')};
    records.append(record);
    index.insert(key, records.size() - 1);
    return records.size() - 1;
}

} // namespace image
