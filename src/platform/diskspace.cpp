/*
 * Answers free-space questions from the file system, or from a process-wide override that is
 * consulted first.
 */
#include "platform/diskspace.h"

#include <sys/statvfs.h>

#include <atomic>

namespace zelsdk_2012_0 {
namespace platform {

namespace {

std::atomic<bool> sOverridden{false};
std::atomic<uint64_t> sOverrideBytes{0};

} // namespace

bool AvailableDiskSpace(const char* path, uint64_t& bytes)
{
    if (sOverridden) {
        bytes = sOverrideBytes;
        return true;
    }
    struct statvfs status;
    if (!path || !*path || statvfs(path, &status) != 0)
        return false;
    // Blocks open to unprivileged callers times the fragment size: 1000 of 4096 bytes give
    // 4096000.
    bytes = static_cast<uint64_t>(status.f_bavail) * static_cast<uint64_t>(status.f_frsize);
    return true;
}

void OverrideAvailableDiskSpace(bool on, uint64_t bytes)
{
    // Stored before the flag, so a thread that sees the override on does not read older bytes.
    sOverrideBytes = bytes;
    sOverridden = on;
}

} // namespace platform
} // namespace zelsdk_2012_0
