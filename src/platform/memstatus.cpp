#include "platform/memstatus.h"

#include <sys/resource.h>

#include <algorithm>
#include <fstream>
#include <sstream>
#include <string>

namespace zelsdk_2012_0 {
namespace platform {

namespace {

// The user address space of x86-64 and AArch64 with 4-level page tables.
constexpr uint64_t kAddressSpace = uint64_t(1) << 47;

// A "Name: value kB" line of a /proc status file, in bytes; 0 when absent.
uint64_t ProcKilobytes(const char* file, const std::string& name)
{
    std::ifstream input(file);
    std::string line;
    while (std::getline(input, line)) {
        if (line.compare(0, name.size(), name) != 0)
            continue;
        std::istringstream fields(line.substr(name.size()));
        uint64_t kilobytes = 0;
        fields >> kilobytes;
        return kilobytes * 1024;
    }
    return 0;
}

} // namespace

uint64_t AvailableVirtualMemory()
{
    const uint64_t commit = ProcKilobytes("/proc/meminfo", "MemAvailable:") +
                            ProcKilobytes("/proc/meminfo", "SwapFree:");
    uint64_t limit = kAddressSpace;
    struct rlimit addressLimit;
    if (getrlimit(RLIMIT_AS, &addressLimit) == 0 && addressLimit.rlim_cur != RLIM_INFINITY)
        limit = std::min<uint64_t>(limit, addressLimit.rlim_cur);
    const uint64_t used = ProcKilobytes("/proc/self/status", "VmSize:");
    const uint64_t addressLeft = limit > used ? limit - used : 0;
    return std::min(commit, addressLeft);
}

} // namespace platform
} // namespace zelsdk_2012_0
