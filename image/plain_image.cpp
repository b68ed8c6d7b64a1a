#include "image/plain_image.h"

namespace image {

namespace {
template <typename T, int N>
T *checked(T (&array)[N], long long index) {
    return index >= 0 && index < N ? &array[index] : nullptr;
}
} // namespace

uint16_t *wordAt(PlainImage &img, int areaType, long long index) {
    switch (areaType) {
    case 0:
    case 6:
        return checked(img.irSrImage, index);
    case 1:
    case 7:
        return checked(img.hrImage, index);
    case 2:
    case 8:
        return checked(img.lrImage, index);
    case 3:
    case 9:
        return checked(img.arImage, index);
    case 10:
        return checked(img.dmImage, index);
    case 11:
        return checked(img.tcPvImage, index);
    default:
        return nullptr;
    }
}

uint8_t *flagByteAt(PlainImage &img, int areaType, long long index) {
    switch (areaType) {
    case 4:
        return checked(img.tcFlagImage4, index);
    case 5:
        return checked(img.tcFlagImage5, index);
    default:
        return nullptr;
    }
}

} // namespace image
