// Taking imageLock so that the communication thread is not kept from the image by host reads.
//
// Host threads may call GetRegisterData back to back; a plain mutex then hands imageLock from
// one reader to the next while the communication thread sleeps on it, and every exchange pays
// for a wake-up. The communication thread announces that it wants the lock, host threads hold
// back for a moment while it does, and it spins briefly instead of sleeping: the lock is free
// again within one short host access.
#ifndef CPMLINK_CORE_IMAGE_LOCK_H
#define CPMLINK_CORE_IMAGE_LOCK_H

#include "core/driver.h"

#include <thread>

namespace core {

inline void cpuRelax() {
#if defined(__x86_64__) || defined(__i386__)
    __builtin_ia32_pause();
#else
    std::this_thread::yield();
#endif
}

// Long enough to outlast one host access to the image, short enough not to matter otherwise.
constexpr int kImageLockSpins = 4000;

// imageLock for the communication thread (held for the guard's lifetime).
class PriorityImageLock {
public:
    explicit PriorityImageLock(Omron_C_CPM_Series &d) : d_(d) {
        d_.imageLockWanted.fetch_add(1, std::memory_order_acq_rel);
        for (int i = 0; i < kImageLockSpins; ++i) {
            if (d_.imageLock.tryLock())
                return;
            cpuRelax();
        }
        d_.imageLock.lock();
    }
    ~PriorityImageLock() {
        d_.imageLock.unlock();
        d_.imageLockWanted.fetch_sub(1, std::memory_order_acq_rel);
    }
    PriorityImageLock(const PriorityImageLock &) = delete;
    PriorityImageLock &operator=(const PriorityImageLock &) = delete;

private:
    Omron_C_CPM_Series &d_;
};

// Host threads: hold back while the communication thread wants the image, for a bounded time.
inline void yieldToCommunication(const Omron_C_CPM_Series &d) {
    for (int i = 0; i < kImageLockSpins && d.imageLockWanted.load(std::memory_order_acquire) > 0;
         ++i)
        cpuRelax();
}

} // namespace core

#endif
