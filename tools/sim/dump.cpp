/*
 * Converts a comma-separated list of memory ranges into checked DumpRange values, then prints the
 * words of those ranges for a whole line of units. The two steps belong together: parsing is where
 * bounds are tested, and printing reads whatever range it is handed without a check of its own.
 */
#include "dump.h"

#include "codec.h"

namespace sim {

std::optional<QList<DumpRange>> parseDumpRanges(const QString &text, QString *error) {
    QList<DumpRange> ranges;
    // Empty parts are kept, so a trailing or doubled comma yields a part with one field and the
    // whole list is refused. No partial list is ever returned.
    for (const QString &part : text.split(',')) {
        const QStringList fields = part.trimmed().split(':');
        if (fields.size() != 3) {
            *error = QStringLiteral("'%1' is not AREA:FROM:COUNT").arg(part);
            return std::nullopt;
        }
        const std::optional<Area> area = areaByName(fields.at(0).toUpper().toLatin1());
        bool firstOk = false;
        bool countOk = false;
        const int first = fields.at(1).toInt(&firstOk);
        const int count = fields.at(2).toInt(&countOk);
        if (!area) {
            *error = QStringLiteral("'%1': unknown area '%2'").arg(part, fields.at(0));
            return std::nullopt;
        }
        // A field that is not a number ends here too, with the same message. The count test turns
        // away an empty range such as "DM:100:0".
        if (!firstOk || !countOk || count < 1 || !fitsArea(*area, first, count)) {
            *error = QStringLiteral("'%1' runs outside the %2 area (0-%3)")
                         .arg(part, QString::fromLatin1(areaInfo(*area).name))
                         .arg(areaInfo(*area).size - 1);
            return std::nullopt;
        }
        ranges.append(DumpRange{*area, first, count});
    }
    return ranges;
}

QStringList dumpLines(const Line &line, const QList<DumpRange> &ranges) {
    QStringList lines;
    for (const Unit &u : line.units()) {
        for (const DumpRange &range : ranges) {
            // The end is exclusive: first 100 and count 20 print entries 100 to 119.
            for (int i = range.first; i < range.first + range.count; ++i) {
                lines.append(QStringLiteral("%1:%2%3=%4")
                                 .arg(u.config.number)
                                 .arg(QString::fromLatin1(areaInfo(range.area).name))
                                 .arg(i)
                                 .arg(QString::fromLatin1(hex4(u.memory.read(range.area, i)))));
            }
        }
    }
    return lines;
}

} // namespace sim
