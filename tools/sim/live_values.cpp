/*
 * Turns elapsed milliseconds into memory changes. advance() adds the time to two separate
 * remainders, one towards whole seconds and one towards 0.1 s ticks, and spends each in whole
 * steps. The timer's state is split between TC memory, which a host may rewrite, and holdTicks_,
 * which only this class sees.
 */
#include "live_values.h"

#include "codec.h"

namespace sim {

void LiveValues::advance(UnitMemory &memory, int ms) {
    if (ms <= 0) {
        return;
    }
    secondMs_ += ms;
    // A loop, so that a long step loses nothing: 2500 ms from zero makes two counts and leaves
    // 500.
    while (secondMs_ >= 1000) {
        secondMs_ -= 1000;
        memory.write(Area::Dm, kCounterDmWord,
                     static_cast<quint16>(memory.read(Area::Dm, kCounterDmWord) + 1));
        memory.write(Area::IrSr, kToggleIrWord,
                     memory.read(Area::IrSr, kToggleIrWord) ^ (1u << kToggleBit));
    }
    tickMs_ += ms;
    while (tickMs_ >= kTimerTickMs) {
        tickMs_ -= kTimerTickMs;
        timerTick(memory);
    }
}

void LiveValues::timerTick(UnitMemory &memory) {
    if (memory.flag(kTimerNumber)) {
        if (++holdTicks_ >= kTimerHoldTicks) {
            memory.write(Area::TcPresent, kTimerNumber, kTimerPreset);
            memory.setFlag(kTimerNumber, false);
            holdTicks_ = 0;
        }
        return;
    }
    // The host may have written any BCD value, 0000 included; the timer goes on from there.
    const int present = bcdValue(memory.read(Area::TcPresent, kTimerNumber));
    // A present value already at 0 stays there, so this same tick turns the flag on.
    const int next = present > 0 ? present - 1 : 0;
    memory.write(Area::TcPresent, kTimerNumber, toBcd(next));
    if (next == 0) {
        memory.setFlag(kTimerNumber, true);
        holdTicks_ = 0;
    }
}

} // namespace sim
