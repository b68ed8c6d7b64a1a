#ifndef CPMLINK_SIM_TEST_SUPPORT_H
#define CPMLINK_SIM_TEST_SUPPORT_H

#include "codec.h"
#include "line.h"

#include <QByteArray>
#include <QList>
#include <initializer_list>
#include <ostream>

// Frames print as text, CR as \r, so a failing comparison shows both frames readably.
inline void PrintTo(const QByteArray &bytes, std::ostream *os) {
    *os << '"' << sim::printable(bytes).constData() << '"';
}

namespace simtest {

// A line of the units `numbers`, every unit in `mode`, with live values off unless `live`.
inline sim::Line makeLine(std::initializer_list<int> numbers, sim::Mode mode, bool live = false) {
    sim::LineConfig config;
    config.live = live;
    for (int n : numbers) {
        sim::UnitConfig unit;
        unit.number = n;
        config.units.append(unit);
    }
    sim::Line line(config);
    for (const sim::Unit &u : line.units()) {
        line.unit(u.config.number)->mode = mode;
    }
    return line;
}

// Everything the units put on the line in answer to `bytes`, in order.
inline QByteArray exchange(sim::Line &line, const QByteArray &bytes) {
    QByteArray sent;
    for (const sim::Exchange &e : line.receive(bytes)) {
        for (const sim::Outgoing &out : e.replies) {
            sent += out.bytes;
        }
    }
    return sent;
}

} // namespace simtest

#endif
