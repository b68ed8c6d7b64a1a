// Host-side access to a driver's local image: SetRegisterData and GetRegisterData with literal
// values, and a look at the raw arrays and station records.
#ifndef CPMLINK_TESTS_IMAGE_FIXTURE_H
#define CPMLINK_TESTS_IMAGE_FIXTURE_H

#include "support/fixture.h"

#include <QByteArray>
#include <QString>

#include <cstring>
#include <initializer_list>
#include <memory>

inline QByteArray bytes(std::initializer_list<int> values) {
    QByteArray out;
    for (int v : values)
        out.append(static_cast<char>(v));
    return out;
}

class ImageFixture : public DriverFixture {
protected:
    int set(int areaType, const char *text, const QByteArray &values, int count, int station = 0,
            int requestId = 0, int requestSub = 0) {
        return d->SetRegisterData(QString("aux"), areaType, QString::fromUtf8(text), station,
                                  values, count, requestId, requestSub);
    }
    // What the host reads, starting from an empty array.
    QByteArray get(int areaType, const char *text, int count, int station = 0) {
        QByteArray out;
        EXPECT_EQ(d->GetRegisterData(areaType, QString::fromUtf8(text), station, out, count), 1);
        return out;
    }
    // True while no byte of the plain image differs from a freshly constructed one.
    bool plainImageIsZero() const {
        static const auto zero = std::make_unique<image::PlainImage>();
        return std::memcmp(&d->LocalImage, zero.get(), sizeof(image::PlainImage)) == 0;
    }
};

#endif
