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

#include <QMutexLocker>

#include <thread>

namespace core {

// One step of a spin: the processor's spin-wait hint, which lets a sibling hardware thread run and
// keeps the wait from flooding the memory system, without giving the time slice away. Where
// there is no such hint, a yield to the scheduler.
inline void cpuRelax() {
#if defined(__x86_64__) || defined(__i386__)
    __builtin_ia32_pause();
#elif defined(__aarch64__) || (defined(__arm__) && defined(__ARM_ARCH) && __ARM_ARCH >= 7)
    __asm__ __volatile__("yield" ::: "memory");
#else
    std::this_thread::yield();
#endif
}

// Long enough to outlast one host access to the image, short enough not to matter otherwise.
constexpr int kImageLockSpins = 4000;

// The communication thread's claim on imageLock. Announcing the claim holds new host reads
// back; the lock itself is taken later, by lock(), so a thread that announces as soon as it
// knows it will store (before taking a reply apart, say) usually finds the lock already free
// when it gets there. The destructor releases the lock, if taken, and withdraws the claim.
class ImageLockClaim {
public:
    // Only the communication thread claims. It counts its claims where host threads do not
    // look and only stores the count for them to see: a plain store does not wait for the cache
    // line the way a read-modify-write (or a load of a line they keep reading) does.
    explicit ImageLockClaim(Omron_C_CPM_Series &d) : d_(d) {
        d_.imageLockWanted.store(++d_.imageClaims, std::memory_order_release);
    }
    ~ImageLockClaim() {
        unlock();
        d_.imageLockWanted.store(--d_.imageClaims, std::memory_order_release);
    }
    ImageLockClaim(const ImageLockClaim &) = delete;
    ImageLockClaim &operator=(const ImageLockClaim &) = delete;

    // Takes imageLock, spinning briefly instead of sleeping: a host read inside it ends soon.
    void lock() {
        if (locked_)
            return;
        locked_ = true;
        for (int i = 0; i < kImageLockSpins; ++i) {
            if (d_.imageLock.tryLock())
                return;
            cpuRelax();
        }
        d_.imageLock.lock();
    }
    void unlock() {
        if (!locked_)
            return;
        d_.imageLock.unlock();
        locked_ = false;
    }

private:
    Omron_C_CPM_Series &d_;
    bool locked_ = false;
};

// imageLock for the communication thread, claimed and taken at once (held for the guard's
// lifetime).
class PriorityImageLock {
public:
    explicit PriorityImageLock(Omron_C_CPM_Series &d) : claim_(d) { claim_.lock(); }

private:
    ImageLockClaim claim_;
};

// imageLock for a host thread (held for the guard's lifetime). Host threads first queue among
// themselves on hostImageGate, so that at most one of them competes with the communication
// thread. That one holds back while the communication thread claims the image, and takes the
// lock by trying rather than by sleeping on it: the communication thread then never finds a
// sleeper to wake (a system call) when it lets the lock go. The wait is bounded; after it the
// host thread takes the lock the ordinary way.
class HostImageLock {
public:
    explicit HostImageLock(Omron_C_CPM_Series &d) : gate_(&d.hostImageGate), d_(d) {
        for (int i = 0; i < kImageLockSpins; ++i) {
            if (d_.imageLockWanted.load(std::memory_order_acquire) == 0 && d_.imageLock.tryLock())
                return;
            cpuRelax();
        }
        d_.imageLock.lock();
    }
    ~HostImageLock() { d_.imageLock.unlock(); }
    HostImageLock(const HostImageLock &) = delete;
    HostImageLock &operator=(const HostImageLock &) = delete;

private:
    QMutexLocker gate_;
    Omron_C_CPM_Series &d_;
};

} // namespace core

#endif
