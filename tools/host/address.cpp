#include "address.h"

#include <QList>
#include <QRegularExpression>

namespace host {

namespace {

// Word limits are the smaller of the four-digit address field and the driver's image array
// (IR/SR 3190 words, HR 6144, LR 512, AR 960, DM 32768, TC 512): an element outside the image
// would read back as zero forever. Timer/counter numbers stop at 511 on every unit.
const QList<AreaDef> kAreas = {
    {"IR", 0, 6, 3189}, {"SR", 0, 6, 3189},   {"HR", 1, 7, 6143},  {"LR", 2, 8, 511},
    {"AR", 3, 9, 959},  {"DM", -1, 10, 9999}, {"TC", -1, 11, 511}, {"TCF", 4, -1, 511},
};

const AreaDef *findArea(const QString &prefix) {
    for (const AreaDef &a : kAreas) {
        if (prefix.compare(QLatin1String(a.prefix), Qt::CaseInsensitive) == 0) {
            return &a;
        }
    }
    return nullptr;
}

// Reads a run of digits that the pattern has already matched; large values saturate so that
// the range checks below report them.
int digits(const QString &s) {
    bool ok = false;
    const int v = s.toInt(&ok, 10);
    return ok ? v : 1 << 30;
}

} // namespace

QString OperatorAddress::driverText() const {
    if (bit >= 0) {
        return QStringLiteral("%1.%2").arg(element).arg(bit);
    }
    return QString::number(element);
}

int OperatorAddress::elements() const {
    if (isBitLike()) {
        return count;
    }
    return count * wordsPerValue(format);
}

bool OperatorAddress::shownAsList() const {
    return countGiven && !isText(format);
}

int OperatorAddress::driverAddress() const {
    return bit >= 0 ? element * 16 + bit : element;
}

AddressResult parseOperatorAddress(const QString &text) {
    static const QRegularExpression re(QStringLiteral(
        "^(?:(\\d+):)?([A-Za-z]+)(\\d+)(?:\\.(\\d+))?(?::(\\d+))?(?:/([A-Za-z0-9]+))?$"));
    AddressResult r;
    OperatorAddress &a = r.address;
    a.label = text;
    const QRegularExpressionMatch m = re.match(text.trimmed());
    if (!m.hasMatch()) {
        r.error = QStringLiteral("'%1' is not an address (e.g. DM100, DM100:10/hex, IR10.03, "
                                 "TCF5, 3:HR5)")
                      .arg(text);
        return r;
    }
    if (m.capturedLength(1) > 0) {
        a.unit = digits(m.captured(1));
        if (a.unit > kMaxUnit) {
            r.error =
                QStringLiteral("%1: unit %2 is outside 0-%3").arg(text).arg(a.unit).arg(kMaxUnit);
            return r;
        }
    }
    a.area = findArea(m.captured(2));
    if (a.area == nullptr) {
        r.error = QStringLiteral("%1: unknown area '%2' (IR SR HR LR AR DM TC TCF)")
                      .arg(text, m.captured(2));
        return r;
    }
    const QString prefix = QLatin1String(a.area->prefix);
    a.element = digits(m.captured(3));
    const bool bitGiven = m.capturedLength(4) > 0;
    if (bitGiven) {
        if (a.area->bitType < 0 || a.area->wordType < 0) {
            r.error = QStringLiteral("%1: %2 has no bit addresses").arg(text, prefix);
            return r;
        }
        a.bit = digits(m.captured(4));
        if (a.bit > 15) {
            r.error = QStringLiteral("%1: bit %2 is outside 0-15").arg(text).arg(a.bit);
            return r;
        }
        a.areaType = a.area->bitType;
    } else {
        a.areaType = a.area->wordType >= 0 ? a.area->wordType : a.area->bitType;
    }
    if (m.capturedLength(5) > 0) {
        a.count = digits(m.captured(5));
        a.countGiven = true;
        if (a.count < 1) {
            r.error = QStringLiteral("%1: the count must be at least 1").arg(text);
            return r;
        }
    }
    if (a.isBitLike()) {
        a.format = Format::Bit;
        if (m.capturedLength(6) > 0) {
            r.error = QStringLiteral("%1: bits and flags show 0/1 and take no format").arg(text);
            return r;
        }
    } else {
        a.format = a.areaType == 11 ? Format::Bcd : Format::U16;
        if (m.capturedLength(6) > 0) {
            const auto f = formatFromName(m.captured(6));
            if (!f || *f == Format::Bit) {
                r.error = QStringLiteral("%1: unknown format '%2' (u16 i16 hex bin bcd u32 i32 f32 "
                                         "lbcd u64 i64 f64 str strlo)")
                              .arg(text, m.captured(6));
                return r;
            }
            a.format = *f;
        }
    }
    // The last element decides: a range must end inside the area too.
    qint64 last = a.element;
    if (bitGiven) {
        last = (qint64(a.element) * 16 + a.bit + a.count - 1) / 16;
    } else {
        last =
            qint64(a.element) + qint64(a.count) * (a.isBitLike() ? 1 : wordsPerValue(a.format)) - 1;
    }
    if (last > a.area->maxElement) {
        const char *what = a.areaType == 4 || a.areaType == 11 ? "timer/counter" : "word";
        r.error = QStringLiteral("%1: %2 %3 is outside %4 0-%5")
                      .arg(text, QLatin1String(what))
                      .arg(last)
                      .arg(prefix)
                      .arg(a.area->maxElement);
        return r;
    }
    return r;
}

} // namespace host
