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

QString stateMark(Freshness state) {
    switch (state) {
    case Freshness::Never:
    case Freshness::Ok:
        return {};
    case Freshness::Failed:
        return QStringLiteral(" (stale: read failed)");
    case Freshness::Parked:
        return QStringLiteral(" (stale: unit parked)");
    }
    return {};
}

} // namespace

QString valueText(const ShownVariable &v) {
    if (v.state == Freshness::Never) {
        return QStringLiteral("--");
    }
    if (v.values.isEmpty()) {
        return QStringLiteral("--") + stateMark(v.state);
    }
    return joinedValues(v, QStringLiteral(" ")) + stateMark(v.state);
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
        if (v.state == Freshness::Failed || v.state == Freshness::Parked) {
            value += QLatin1Char('!');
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
    QJsonArray stale;
    for (const ShownVariable &v : vars) {
        values[v.label] = valueJson(v);
        if (v.state != Freshness::Ok) {
            stale.append(v.label);
        }
    }
    QJsonObject o;
    o[QStringLiteral("event")] = event;
    o[QStringLiteral("t")] = seconds;
    o[QStringLiteral("cycle")] = double(cycle);
    o[QStringLiteral("values")] = values;
    o[QStringLiteral("stale")] = stale;
    return o;
}

} // namespace host
