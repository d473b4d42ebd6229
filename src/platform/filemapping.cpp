/*
 * Holds at most one read-only file view per object, released by the next mapping, an explicit call
 * or the destructor.
 */
#include "platform/filemapping.h"

#include <fcntl.h>
#include <sys/mman.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cstdint>

namespace zelsdk_2012_0 {
namespace platform {

FileMapping::~FileMapping() { Unmap(); }

bool FileMapping::Map(const char* name)
{
    // Comes before the checks, so a failed call also leaves no view.
    Unmap();
    if (!name || !*name)
        return false;
    // Never waits on a device or a pipe: those are refused once opened.
    const int descriptor = ::open(name, O_RDONLY | O_CLOEXEC | O_NOCTTY | O_NONBLOCK);
    if (descriptor < 0)
        return false;
    struct stat status;
    // Keeps this value when the file is refused, so one test below covers refusal and a failed
    // mapping. The mapping outlives the descriptor, which is closed either way.
    void* data = MAP_FAILED;
    if (::fstat(descriptor, &status) == 0 && S_ISREG(status.st_mode) && status.st_size > 0 &&
        static_cast<uint64_t>(status.st_size) <= SIZE_MAX)
        data = ::mmap(nullptr, static_cast<size_t>(status.st_size), PROT_READ, MAP_PRIVATE | MAP_POPULATE,
                      descriptor, 0);
    ::close(descriptor);
    if (data == MAP_FAILED)
        return false;
    mData = static_cast<const char*>(data);
    mSize = static_cast<uint64_t>(status.st_size);
    return true;
}

void FileMapping::Unmap()
{
    if (mData)
        ::munmap(const_cast<char*>(mData), static_cast<size_t>(mSize));
    mData = nullptr;
    mSize = 0;
}

} // namespace platform
} // namespace zelsdk_2012_0
