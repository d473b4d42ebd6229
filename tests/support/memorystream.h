#ifndef ZEL_TESTS_SUPPORT_MEMORYSTREAM_H
#define ZEL_TESTS_SUPPORT_MEMORYSTREAM_H

#include "core/kzelstream.h"

#include <algorithm>
#include <cstring>
#include <vector>

namespace zeltest {

/// A stream over a byte vector: writes append, reads take from the front. Reads stop at the
/// end; a write limit makes writes come up short from that many bytes on.
class MemoryStream : public zelsdk_2012_0::KZelStream
{
public:
    MemoryStream() = default;
    explicit MemoryStream(std::vector<unsigned char> bytes) : mBytes(std::move(bytes)) {}

    int Write(const void* data, int size) override
    {
        if (size < 1)
            return 0;
        const size_t room = mBytes.size() < mWriteLimit ? mWriteLimit - mBytes.size() : 0;
        const size_t count = std::min(room, static_cast<size_t>(size));
        const unsigned char* bytes = static_cast<const unsigned char*>(data);
        mBytes.insert(mBytes.end(), bytes, bytes + count);
        return static_cast<int>(count);
    }
    int Read(void* data, int size) override
    {
        if (size < 1)
            return 0;
        const size_t count = std::min(mBytes.size() - mReadAt, static_cast<size_t>(size));
        if (count > 0)
            std::memcpy(data, mBytes.data() + mReadAt, count);
        mReadAt += count;
        return static_cast<int>(count);
    }

    const std::vector<unsigned char>& Bytes() const { return mBytes; }
    size_t Left() const { return mBytes.size() - mReadAt; }
    void LimitWrites(size_t bytes) { mWriteLimit = bytes; }

private:
    std::vector<unsigned char> mBytes;
    size_t mReadAt = 0;
    size_t mWriteLimit = static_cast<size_t>(-1);
};

} // namespace zeltest

#endif
