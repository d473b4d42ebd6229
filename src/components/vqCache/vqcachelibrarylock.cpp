/*
 * Hands out one heap-allocated mutex, built by the first call's static initialisation.
 */
#include "components/vqCache/vqcachelibrarylock.h"

namespace zelsdk_2012_0 {

vqThread::Mutex& vqCacheLibraryLock()
{
    static vqThread::Mutex* const lock = new vqThread::Mutex();
    return *lock;
}

} // namespace zelsdk_2012_0
