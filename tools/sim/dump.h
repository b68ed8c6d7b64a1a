#ifndef CPMLINK_SIM_DUMP_H
#define CPMLINK_SIM_DUMP_H

#include "line.h"
#include "memory.h"

#include <QList>
#include <QString>
#include <QStringList>
#include <optional>

namespace sim {

// A run of entries of one area to print.
struct DumpRange {
    Area area = Area::Dm;
    int first = 0;
    int count = 0;
};

// Reads "AREA:FROM:COUNT[,AREA:FROM:COUNT...]" (e.g. "DM:100:20,TCF:0:8"); the error names the
// part that is wrong.
[[nodiscard]] std::optional<QList<DumpRange>> parseDumpRanges(const QString &text, QString *error);

// One "<unit>:<AREA><n>=<hex4>" line per entry, unit by unit ("0:DM100=1A2B").
[[nodiscard]] QStringList dumpLines(const Line &line, const QList<DumpRange> &ranges);

} // namespace sim

#endif
