// ThreadSanitizer sees a QMutex only where it is told about it. Debian's Qt Core is not built
// with the sanitizer, and QMutex::lock and QMutex::unlock run inside it, so every hand-over of
// the driver's listLock and imageLock is invisible and two correctly locked accesses are
// reported as a race. These definitions take the place of the library's entry points in this
// test program: each forwards to Qt's own function and tells the sanitizer that the mutex was
// taken or released. An access made without the lock stays unannotated and is still reported.
// Outside a ThreadSanitizer build this file is empty.
#if defined(__SANITIZE_THREAD__)
#define CPMLINK_TSAN 1
#elif defined(__has_feature)
#if __has_feature(thread_sanitizer)
#define CPMLINK_TSAN 1
#endif
#endif

#ifdef CPMLINK_TSAN

#include <QMutex>

#include <sanitizer/tsan_interface.h>

#include <dlfcn.h>

#include <cstdio>
#include <cstdlib>

namespace {

template <typename Fn> Fn qtFunction(const char *mangled) {
    void *f = dlsym(RTLD_NEXT, mangled);
    if (!f) {
        std::fprintf(stderr, "tsan_qt_mutex: %s not found in Qt Core\n", mangled);
        std::abort();
    }
    return reinterpret_cast<Fn>(f);
}

using LockFn = void (*)(QMutex *);
using TryLockFn = bool (*)(QMutex *, int);

} // namespace

void QMutex::lock() QT_MUTEX_LOCK_NOEXCEPT {
    static const LockFn real = qtFunction<LockFn>("_ZN6QMutex4lockEv");
    __tsan_mutex_pre_lock(this, 0);
    real(this);
    __tsan_mutex_post_lock(this, 0, 0);
}

bool QMutex::tryLock(int timeout) QT_MUTEX_LOCK_NOEXCEPT {
    static const TryLockFn real = qtFunction<TryLockFn>("_ZN6QMutex7tryLockEi");
    __tsan_mutex_pre_lock(this, __tsan_mutex_try_lock);
    const bool taken = real(this, timeout);
    __tsan_mutex_post_lock(this, __tsan_mutex_try_lock | (taken ? 0 : __tsan_mutex_try_lock_failed),
                           0);
    return taken;
}

void QMutex::unlock() noexcept {
    static const LockFn real = qtFunction<LockFn>("_ZN6QMutex6unlockEv");
    __tsan_mutex_pre_unlock(this, 0);
    real(this);
    __tsan_mutex_post_unlock(this, 0);
}

#endif
