// Rendering watched values: a table for a terminal, one line per refresh otherwise, JSON for
// scripts.
#ifndef CPMLINK_HOST_DISPLAY_H
#define CPMLINK_HOST_DISPLAY_H

#include "formats.h"

#include <QJsonObject>
#include <QList>
#include <QString>
#include <QStringList>

namespace host {

enum class Freshness {
    Never,   // no read of it has succeeded yet: the image holds nothing from the PLC
    Ok,      // the last read of it succeeded
    Failed,  // the last read of it was given up on; the value shown is older
    Parked,  // its unit does not take the mode change and is left out for a while
    LineDown // the line is down: the value shown is the last one read before
};

struct ShownVariable {
    QString label;
    bool list = false;        // a range written with ":N": shown as a list even for one value
    QList<ShownValue> values; // empty: nothing from the PLC to show yet
    Freshness state = Freshness::Never;
    double ageS = -1; // seconds since its last good read; below 0: not shown
};

// The text of one variable's value(s), with a mark for values not fresh from the PLC.
QString valueText(const ShownVariable &v);

// Lines of the live table (without terminal control sequences).
QStringList renderTable(const QString &heading, const QList<ShownVariable> &vars);

// "t=1.234 cycle=5 DM100=1234 IR10.03=1 DM200:3=[1,2,3]"; a stale value carries a "!" and,
// when known, its age: "DM100=1234!12.5s".
QString renderLine(double seconds, qint64 cycle, const QList<ShownVariable> &vars);

// {"event":..., "t":..., "cycle":..., "values":{label: value|[values]|null}, "stale":[labels],
//  "age_s":{label: seconds since its last good read}} (age_s only for stale values with one)
QJsonObject renderJson(const QString &event, double seconds, qint64 cycle,
                       const QList<ShownVariable> &vars);

// The JSON form of one variable's values: a scalar, a list, or null when never read.
QJsonValue valueJson(const ShownVariable &v);

} // namespace host

#endif
