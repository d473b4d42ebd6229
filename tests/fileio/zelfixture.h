#ifndef ZEL_TESTS_FILEIO_ZELFIXTURE_H
#define ZEL_TESTS_FILEIO_ZELFIXTURE_H

#include "core/kdatetime.h"
#include "core/kzelmemoryallocator.h"
#include "fileio/kzel.h"

#include <cstdint>
#include <string>

namespace zeltest {

inline const zelsdk_2012_0::kLocalTime kFixedTime = {2011, 1, 10, 13, 45, 30, 250};

inline void FixedClock(zelsdk_2012_0::kLocalTime& time) { time = kFixedTime; }

/// Closes the engine's memory project and answers the bytes written; the block is freed.
inline std::string CloseToBytes(zelsdk_2012_0::KZel& engine, bool* closed = nullptr)
{
    void* block = nullptr;
    uint32_t size = 0;
    const bool result = engine.ProjectClose(&block, &size);
    if (closed)
        *closed = result;
    std::string bytes = block ? std::string(static_cast<const char*>(block), size) : std::string();
    zelsdk_2012_0::ZelSdkFree(block);
    return bytes;
}

/// A memory project with the fixed clock.
inline bool CreateInMemory(zelsdk_2012_0::KZel& engine, bool binary)
{
    engine.SetClock(&FixedClock);
    return engine.ProjectCreate(nullptr, 0, nullptr, binary, false);
}

} // namespace zeltest

#endif
