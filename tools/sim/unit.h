#ifndef CPMLINK_SIM_UNIT_H
#define CPMLINK_SIM_UNIT_H

#include "end_codes.h"
#include "live_values.h"
#include "memory.h"

#include <QByteArray>
#include <optional>

namespace sim {

// Operating modes, with the mode data of the SC command as their values.
enum class Mode { Program = 0, Monitor = 2, Run = 3 };

// How one unit on the line is set up.
struct UnitConfig {
    int number = 0;                     // 0..31
    bool dead = false;                  // never answers
    std::optional<EndCode> modeRefusal; // the end code it answers SC with, when it refuses
};

// One simulated unit: its setup, mode and memory. Units start in RUN mode, as a CPU that was
// switched on with its program running.
struct Unit {
    explicit Unit(const UnitConfig &setup);

    // The unit number as the host writes it in a frame: two decimal digits.
    [[nodiscard]] const QByteArray &address() const { return address_; }

    UnitConfig config; // fixed once the unit is made: address() was derived from its number
    Mode mode = Mode::Run;
    UnitMemory memory;
    LiveValues live;

private:
    QByteArray address_; // looked at for every frame on the line: made once
};

} // namespace sim

#endif
