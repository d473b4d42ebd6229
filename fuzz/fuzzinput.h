#ifndef ZEL_FUZZ_FUZZINPUT_H
#define ZEL_FUZZ_FUZZINPUT_H

// What every fuzz target shares: reading its choices from the front of the input, and
// stopping the run when a promise of the library is broken (libFuzzer then keeps the input).

#include <cstddef>
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <string>
#include <unistd.h>

namespace zelfuzz {

/// Puts the run's scratch folders in memory when the machine has a memory file system and the
/// caller named no temporary folder: the library syncs what it writes to disk, and a disk sync
/// per input costs more than most reads. Done before the first input makes any folder.
inline bool ScratchInMemory()
{
    if (!std::getenv("TMPDIR") && access("/dev/shm", W_OK) == 0)
        setenv("TMPDIR", "/dev/shm", 0);
    return true;
}
inline const bool kScratchInMemory = ScratchInMemory();

/// A fuzz input read from the front: small choices first, the rest as text or bytes.
class Input
{
public:
    Input(const uint8_t* data, size_t size) : mData(data), mSize(size) {}

    /// The next byte; 0 once the input is used up.
    uint8_t Byte()
    {
        if (mSize == 0)
            return 0;
        --mSize;
        return *mData++;
    }
    /// The bytes up to the next zero byte (which is passed over), or all that is left.
    std::string Field()
    {
        size_t length = 0;
        while (length < mSize && mData[length] != 0)
            ++length;
        std::string field(reinterpret_cast<const char*>(mData), length);
        const size_t used = length < mSize ? length + 1 : length;
        mData += used;
        mSize -= used;
        return field;
    }
    /// Everything not read yet, zero bytes included.
    std::string Rest()
    {
        std::string rest(reinterpret_cast<const char*>(mData), mSize);
        mData += mSize;
        mSize = 0;
        return rest;
    }
    bool Empty() const { return mSize == 0; }

private:
    const uint8_t* mData;
    size_t mSize;
};

/// Ends the run when the promise does not hold.
inline void Check(bool holds, const std::string& promise)
{
    if (holds)
        return;
    std::fprintf(stderr, "broken promise: %s\n", promise.c_str());
    std::abort();
}

} // namespace zelfuzz

#endif
