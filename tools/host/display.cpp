#include "display.h"

#include <QJsonArray>

#include <algorithm>

namespace host {

namespace {

QString joinedValues(const ShownVariable &v, const QString &separator) {
    QStringList parts;
    for (const ShownValue &s : v.values) {
        parts << s.text;
    }
    return parts.join(separator);
}

QString why(Freshness state) {
    switch (state) {
    case Freshness::Never:
    case Freshness::Ok:
        return {};
    case Freshness::Failed:
        return QStringLiteral("read failed");
    case Freshness::Parked:
        return QStringLiteral("unit parked");
    case Freshness::LineDown:
        return QStringLiteral("line down");
    }
    return {};
}

bool stale(const ShownVariable &v) {
    return v.state != Freshness::Ok && v.state != Freshness::Never;
}

QString stateMark(const ShownVariable &v) {
    if (!stale(v)) {
        return {};
    }
    if (v.ageS < 0) {
        return QStringLiteral(" (stale: %1)").arg(why(v.state));
    }
    return QStringLiteral(" (stale: %1, %2 s old)").arg(why(v.state)).arg(v.ageS, 0, 'f', 1);
}

} // namespace

QString valueText(const ShownVariable &v) {
    if (v.state == Freshness::Never) {
        return QStringLiteral("--");
    }
    if (v.values.isEmpty()) {
        return QStringLiteral("--") + stateMark(v);
    }
    return joinedValues(v, QStringLiteral(" ")) + stateMark(v);
}

QStringList renderTable(const QString &heading, const QList<ShownVariable> &vars) {
    int width = 7;
    for (const ShownVariable &v : vars) {
        width = std::max(width, int(v.label.size()));
    }
    QStringList lines;
    lines << heading;
    lines << QStringLiteral("%1  %2")
                 .arg(QStringLiteral("ADDRESS"), -width)
                 .arg(QStringLiteral("VALUE"));
    for (const ShownVariable &v : vars) {
        lines << QStringLiteral("%1  %2").arg(v.label, -width).arg(valueText(v));
    }
    return lines;
}

QString renderLine(double seconds, qint64 cycle, const QList<ShownVariable> &vars) {
    QString line = QStringLiteral("t=%1 cycle=%2").arg(seconds, 0, 'f', 3).arg(cycle);
    for (const ShownVariable &v : vars) {
        QString value;
        if (v.state == Freshness::Never || v.values.isEmpty()) {
            value = QStringLiteral("--");
        } else if (v.list) {
            value = QLatin1Char('[') + joinedValues(v, QStringLiteral(",")) + QLatin1Char(']');
        } else {
            value = joinedValues(v, QStringLiteral(","));
        }
        if (stale(v)) {
            value += QLatin1Char('!');
            if (v.ageS >= 0 && !v.values.isEmpty()) {
                value += QStringLiteral("%1s").arg(v.ageS, 0, 'f', 1);
            }
        }
        line += QStringLiteral(" %1=%2").arg(v.label, value);
    }
    return line;
}

QJsonValue valueJson(const ShownVariable &v) {
    if (v.state == Freshness::Never || v.values.isEmpty()) {
        return QJsonValue();
    }
    if (!v.list && v.values.size() == 1) {
        return v.values.first().json;
    }
    QJsonArray a;
    for (const ShownValue &s : v.values) {
        a.append(s.json);
    }
    return a;
}

QJsonObject renderJson(const QString &event, double seconds, qint64 cycle,
                       const QList<ShownVariable> &vars) {
    QJsonObject values;
    QJsonArray staleLabels;
    QJsonObject ages;
    for (const ShownVariable &v : vars) {
        values[v.label] = valueJson(v);
        if (v.state != Freshness::Ok) {
            staleLabels.append(v.label);
            if (v.ageS >= 0 && stale(v)) {
                ages[v.label] = v.ageS;
            }
        }
    }
    QJsonObject o;
    o[QStringLiteral("event")] = event;
    o[QStringLiteral("t")] = seconds;
    o[QStringLiteral("cycle")] = double(cycle);
    o[QStringLiteral("values")] = values;
    o[QStringLiteral("stale")] = staleLabels;
    if (!ages.isEmpty()) {
        o[QStringLiteral("age_s")] = ages;
    }
    return o;
}

} // namespace host
