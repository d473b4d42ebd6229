/*
 * Reads and sets the niceness and processor affinity of single threads through Linux system calls,
 * each thread named by its kernel id. Id 0 is turned away before the kernel sees it, because there
 * it means the caller. Affinity travels as a 64-bit mask, so processors from 64 up can be neither
 * reported nor chosen.
 */
#include "platform/threads.h"

#include <errno.h>
#include <sched.h>
#include <sys/resource.h>
#include <sys/syscall.h>
#include <unistd.h>

namespace zelsdk_2012_0 {
namespace platform {

namespace {

constexpr int kNiceFavoured = -20;
constexpr int kNiceLeast = 19;
constexpr int kMaskBits = 64;

} // namespace

uint32_t CurrentThreadId() { return static_cast<uint32_t>(syscall(SYS_gettid)); }

bool GetThreadNice(uint32_t threadId, int& nice)
{
    if (threadId == 0) // the kernel would read the caller instead
        return false;
    // -1 is also a valid niceness, so only errno, cleared beforehand, tells it from a failure.
    errno = 0;
    const int value = getpriority(PRIO_PROCESS, static_cast<id_t>(threadId));
    if (value == -1 && errno != 0)
        return false;
    nice = value;
    return true;
}

bool SetThreadNice(uint32_t threadId, int nice)
{
    if (threadId == 0 || nice < kNiceFavoured || nice > kNiceLeast)
        return false;
    // On Linux this reaches the one thread, not its whole process.
    return setpriority(PRIO_PROCESS, static_cast<id_t>(threadId), nice) == 0;
}

uint64_t ProcessAffinityMask()
{
    cpu_set_t set;
    CPU_ZERO(&set);
    if (sched_getaffinity(getpid(), sizeof set, &set) != 0)
        return 0;
    uint64_t mask = 0;
    // With processors 0 and 2 allowed, the mask becomes 1 | 4 = 5.
    for (int cpu = 0; cpu < kMaskBits && cpu < CPU_SETSIZE; ++cpu)
        if (CPU_ISSET(cpu, &set))
            mask |= uint64_t(1) << cpu;
    return mask;
}

bool SetThreadAffinity(uint32_t threadId, uint64_t mask)
{
    if (threadId == 0 || mask == 0)
        return false;
    cpu_set_t set;
    CPU_ZERO(&set);
    for (int cpu = 0; cpu < kMaskBits; ++cpu)
        if (mask & (uint64_t(1) << cpu))
            CPU_SET(cpu, &set);
    return sched_setaffinity(static_cast<pid_t>(threadId), sizeof set, &set) == 0;
}

} // namespace platform
} // namespace zelsdk_2012_0
