#ifndef ZEL_PLATFORM_THREADS_H
#define ZEL_PLATFORM_THREADS_H
// Internal: not part of the interface.

#include <cstdint>

namespace zelsdk_2012_0 {
namespace platform {

// Threads are named by their kernel id. An id names its thread only while that thread
// runs: callers must know the thread is alive, or a reused id reaches another thread.

/// Kernel id of the calling thread; never 0.
uint32_t CurrentThreadId();

/// A thread's niceness (-20 favoured .. 19 least favoured); false when it cannot be read.
bool GetThreadNice(uint32_t threadId, int& nice);

/// Sets a thread's niceness within the ordinary time-sharing class (never a real-time
/// class); false when refused (raising needs privileges), out of range, or for id 0.
bool SetThreadNice(uint32_t threadId, int nice);

/// The processors the process may run on, as a mask of the first 64; 0 when unreadable.
uint64_t ProcessAffinityMask();

/// Restricts a thread to the processors of a mask (bit i: processor i); false when
/// refused or when the mask names no usable processor.
bool SetThreadAffinity(uint32_t threadId, uint64_t mask);

} // namespace platform
} // namespace zelsdk_2012_0

#endif
