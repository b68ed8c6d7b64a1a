#include "image/plain_image.h"

namespace image {

namespace {
template <typename T, int N> Area<T> whole(T (&array)[N]) {
    return {array, N};
}
} // namespace

Area<uint16_t> wordArea(PlainImage &img, int areaType) {
    switch (areaType) {
    case 0:
    case 6:
        return whole(img.irSrImage);
    case 1:
    case 7:
        return whole(img.hrImage);
    case 2:
    case 8:
        return whole(img.lrImage);
    case 3:
    case 9:
        return whole(img.arImage);
    case 10:
        return whole(img.dmImage);
    case 11:
        return whole(img.tcPvImage);
    default:
        return {};
    }
}

Area<uint8_t> flagArea(PlainImage &img, int areaType) {
    switch (areaType) {
    case 4:
        return whole(img.tcFlagImage4);
    case 5:
        return whole(img.tcFlagImage5);
    default:
        return {};
    }
}

} // namespace image
