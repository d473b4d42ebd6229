#ifndef ZEL_TESTS_SUPPORT_IFFCHECKS_H
#define ZEL_TESTS_SUPPORT_IFFCHECKS_H

#include "components/iff/FLIB/flchunk.h"
#include "components/iff/FLIB/vqifffile.h"
#include "core/kzelmemoryallocator.h"
#include "support/iffwalk.h"
#include "support/scratchfolder.h"

#include <algorithm>
#include <cstdlib>
#include <string>

namespace zeltest {

namespace iffcheck {

inline size_t& LargestBlock()
{
    static size_t largest = 0;
    return largest;
}
inline void* Malloc(size_t size)
{
    LargestBlock() = std::max(LargestBlock(), size);
    return std::malloc(size);
}
inline void* Calloc(size_t count, size_t size)
{
    LargestBlock() = std::max(LargestBlock(), count * size);
    return std::calloc(count, size);
}
inline void* Realloc(void* block, size_t size)
{
    LargestBlock() = std::max(LargestBlock(), size);
    return std::realloc(block, size);
}

// Every chunk's data is read, in pieces, as a reader of the cache would.
inline int ReadEveryChunk(zelsdk_2012_0::vqIffFile* file, const zelsdk_2012_0::vqIffTag*, uint32_t)
{
    char piece[512];
    while (zelsdk_2012_0::FlReadChunkData(file->GetFile(), piece, sizeof piece) == sizeof piece) {
    }
    return 0;
}

} // namespace iffcheck

/// Opens the bytes as a file through the plain entry point and walks them with Parse (hooks reading
/// every chunk) and with FlEnterGroup and FlReadChunk. The promises: every walk ends with the end
/// or an error code, and nothing allocated is larger than the file (beyond a small allowance).
/// Empty when kept, else what was broken.
inline std::string IffPromiseBroken(const std::string& bytes, const std::string& path)
{
    using namespace zelsdk_2012_0;
    WriteBytes(path, bytes);
    iffcheck::LargestBlock() = 0;
    SetMallocHandler(iffcheck::Malloc);
    SetCallocHandler(iffcheck::Calloc);
    SetReallocHandler(iffcheck::Realloc);
    std::string broken;
    {
        vqIffFile file;
        if (file.Open(path.c_str(), "r")) {
            file.SetChunkFunction(iffcheck::ReadEveryChunk);
            const int parsed = file.Parse();
            if (!IsIffAnswer(parsed))
                broken = "Parse gave " + std::to_string(parsed);
            if (file.Reopen(nullptr, "r")) {
                const int walked = WalkIff(file.GetFile());
                if (!IsIffAnswer(walked))
                    broken = "the walk gave " + std::to_string(walked);
            }
        } else if (!bytes.empty() && FlGetError() != kFlErrSystem) {
            broken = "a file that does not open gave " + std::to_string(FlGetError());
        }
    }
    const KZelDefaultMemoryAllocator defaults;
    SetMallocHandler(defaults.mMallocHandler);
    SetCallocHandler(defaults.mCallocHandler);
    SetReallocHandler(defaults.mReallocHandler);
    if (broken.empty() && iffcheck::LargestBlock() > bytes.size() + 4096)
        broken = "a block of " + std::to_string(iffcheck::LargestBlock()) + " bytes for a file of " +
                 std::to_string(bytes.size());
    return broken;
}

} // namespace zeltest

#endif
