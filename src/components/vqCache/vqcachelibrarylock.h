#ifndef ZEL_COMPONENTS_VQCACHE_VQCACHELIBRARYLOCK_H
#define ZEL_COMPONENTS_VQCACHE_VQCACHELIBRARYLOCK_H
// Internal: not part of the interface.

#include "components/vqCache/vqthread.h"

namespace zelsdk_2012_0 {

/// The cache file library's one process-wide lock. It is made on first use and never
/// destroyed: a read-ahead thread still running while the process exits must not find it gone.
vqThread::Mutex& vqCacheLibraryLock();

/// Holds the mutex from construction to destruction; a null mutex is no lock to take.
class vqScopedLock
{
public:
    explicit vqScopedLock(vqThread::Mutex* mutex) : mLock(mutex)
    {
        if (mutex)
            mLock.Acquire();
    }
    explicit vqScopedLock(vqThread::Mutex& mutex) : vqScopedLock(&mutex) {}

private:
    vqThread::MutexLock mLock;
};

} // namespace zelsdk_2012_0

#endif
