// The plain local image: one set of arrays shared by every unit on the line.
#ifndef CPMLINK_IMAGE_PLAIN_IMAGE_H
#define CPMLINK_IMAGE_PLAIN_IMAGE_H

#include <cstdint>

namespace image {

constexpr int kIrSrWords = 3190;
constexpr int kHrWords = 6144;
constexpr int kLrWords = 512;
constexpr int kArWords = 960;
constexpr int kTcFlagBytes = 4096;
constexpr int kDmWords = 32768;
constexpr int kTcPvWords = 512;

// Eight arrays, zeroed at construction and never cleared. Area types 0-3 (bits) and 6-9 (words)
// share the four word arrays; 4 and 5 keep separate flag arrays for the same PLC flags.
struct PlainImage {
    uint16_t irSrImage[kIrSrWords] = {};
    uint16_t hrImage[kHrWords] = {};
    uint16_t lrImage[kLrWords] = {};
    uint16_t arImage[kArWords] = {};
    uint8_t tcFlagImage4[kTcFlagBytes] = {};
    uint8_t tcFlagImage5[kTcFlagBytes] = {};
    uint16_t dmImage[kDmWords] = {};
    uint16_t tcPvImage[kTcPvWords] = {};
};

// The array behind an area type; empty (null, 0) when the area type has none of that kind.
template <typename T> struct Area {
    T *base = nullptr;
    int size = 0;
    // Element `index`, or null when it lies outside the array.
    T *at(long long index) const { return index >= 0 && index < size ? base + index : nullptr; }
};
// The word array behind `areaType` (0-3, 6-11). Every word access of the image goes through it.
Area<uint16_t> wordArea(PlainImage &img, int areaType);
// The flag array behind `areaType` (4, 5).
Area<uint8_t> flagArea(PlainImage &img, int areaType);

} // namespace image

#endif
