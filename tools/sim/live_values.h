#ifndef CPMLINK_SIM_LIVE_VALUES_H
#define CPMLINK_SIM_LIVE_VALUES_H

#include "memory.h"

namespace sim {

// The values a running program keeps changing, so that a host sees its reads move:
//  DM 0       counts up by one every second (binary, wraps after FFFF);
//  IR 0 bit 0 changes state every second (the other bits of IR 0 are left alone);
//  TC 0       a 0.1 s timer: its present value counts down in BCD from 0100 (10.0 s); at 0000 its
//             completion flag turns on, and one second later the timer restarts with the flag off.
constexpr int kCounterDmWord = 0;
constexpr int kToggleIrWord = 0;
constexpr int kToggleBit = 0;
constexpr int kTimerNumber = 0;
constexpr quint16 kTimerPreset = 0x0100;
constexpr int kTimerTickMs = 100;
constexpr int kTimerHoldTicks = 10;

// The program-like state of one unit. Time comes in from the caller, so a test steps it exactly.
class LiveValues {
public:
    // Moves the values on by `ms` milliseconds of running.
    void advance(UnitMemory &memory, int ms);

private:
    // One 0.1 s step of the TC 0 timer.
    void timerTick(UnitMemory &memory);

    int secondMs_ = 0;  // milliseconds towards the next whole second
    int tickMs_ = 0;    // milliseconds towards the next timer tick
    int holdTicks_ = 0; // ticks the timer has stood at 0000 with its flag on
};

} // namespace sim

#endif
