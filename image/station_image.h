// The per-station image: one record per (unit, area type, element), used in multi-station mode.
#ifndef CPMLINK_IMAGE_STATION_IMAGE_H
#define CPMLINK_IMAGE_STATION_IMAGE_H

#include <QByteArray>
#include <QHash>
#include <QList>

#include <cstdint>

namespace image {

struct StationRecord {
    int32_t station = 0;
    int32_t areaType = 0;
    int32_t elementNo = 0; // word number; for flags the first flag of a group of eight
    QByteArray value;      // word: low byte, high byte; flag group: one byte
};

struct StationKey {
    int32_t station;
    int32_t areaType;
    int32_t elementNo;
    bool operator==(const StationKey &o) const {
        return station == o.station && areaType == o.areaType && elementNo == o.elementNo;
    }
};
uint qHash(const StationKey &key, uint seed = 0);

// Records are only ever appended, so an index stays valid for the life of the image. The hash
// index gives the same index the front-to-back scan would give, at constant cost.
class StationImage {
public:
    StationImage() = default;
    StationImage(const StationImage &) = delete;
    StationImage &operator=(const StationImage &) = delete;
    ~StationImage();

    // Index of the record (station, areaType, elementNo); a new record of four zero bytes is
    // appended when there is none.
    int findStationRecord(int station, int areaType, int elementNo);
    // The record findStationRecord gives the index of. Accesses go element after element, and
    // the records of one pass were made one after another: the record found last in the same
    // pass (`cursor`, the caller's, -1 at the start of a pass) and the one after it are tried
    // first, before the hash; the first serves the bits and flags that share one record. The
    // cursor is the caller's own so that reading writes nothing shared.
    StationRecord &record(int station, int areaType, int elementNo, int &cursor) {
        if (cursor >= 0) {
            for (int i = cursor; i <= cursor + 1 && i < records.size(); ++i) {
                StationRecord *r = records.at(i);
                if (r->elementNo == elementNo && r->station == station &&
                    r->areaType == areaType) {
                    cursor = i;
                    return *r;
                }
            }
        }
        cursor = findStationRecord(station, areaType, elementNo);
        return *records.at(cursor);
    }
    StationRecord &at(int index) { return *records.at(index); }
    const StationRecord &at(int index) const { return *records.at(index); }
    int size() const { return records.size(); }

private:
    QList<StationRecord *> records;
    QHash<StationKey, int> index;
};

} // namespace image

#endif
