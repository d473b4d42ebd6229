#include "components/vqCache/vqcachelibrarylock.h"

namespace zelsdk_2012_0 {

namespace {

// Constant-initialised: no constructor runs at load, so there is nothing to fail and no
// order among the units to respect.
std::mutex gLibraryLock;

} // namespace

std::mutex& vqCacheLibraryLock() { return gLibraryLock; }

} // namespace zelsdk_2012_0
