// Moving values between requests and the local image. The caller holds imageLock.
#ifndef CPMLINK_IMAGE_ACCESS_H
#define CPMLINK_IMAGE_ACCESS_H

#include <cpmlink/records.h>

#include "hostlink/reply.h"
#include "image/plain_image.h"
#include "image/station_image.h"

#include <QByteArray>

namespace image {

// The image as one operation sees it: the plain arrays, or the per-station records.
struct LocalImageView {
    PlainImage &plain;
    StationImage &stations;
    bool perStation;
};

// A single operation touches at most this many elements: more than any area holds.
constexpr int kMaxElements = 65536;

// Stores a write request's data: bits (0-5) one byte each, words (6-11) two bytes each, low
// byte first. Elements without data, or outside the image, are left alone.
void storeVarToImage(LocalImageView img, const VarInfo &var);

// Writes `count` elements from `start` into out, from its byte 0; out grows when shorter and
// its bytes beyond keep their content. Elements outside the image read as zeros.
void loadFromImage(LocalImageView img, int areaType, int start, int station, int count,
                   QByteArray &out);

// Stores the items of a read reply: words from word `address`, or flag groups from the group
// that holds flag `address`. An absent item stores nothing (a per-station record is emptied).
void storeReadItems(LocalImageView img, int areaType, int address, int station,
                    const hostlink::ReplyItems &items);

} // namespace image

#endif
