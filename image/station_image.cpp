#include "image/station_image.h"

#include <QtAlgorithms>

namespace image {

uint qHash(const StationKey &key, uint seed) {
    return ::qHash(qMakePair(qMakePair(key.station, key.areaType), key.elementNo), seed);
}

StationImage::~StationImage() { qDeleteAll(records); }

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
