/*
 * Implements a file over a block of memory, fixed or growable. Reads, writes and seeks share one
 * position, and the code keeps position <= length <= capacity <= kMaxMemoryFileSize, which its
 * unsigned subtractions rely on. Text reads go through the shared line and word rules by way of a
 * small byte source. Open must succeed before data can move, and Close only rewinds.
 */
#include "core/kfile.h"

#include "core/klinereader.h"
#include "core/kzelmemoryallocator.h"

#include <algorithm>
#include <cstring>

namespace zelsdk_2012_0 {

namespace {

// The most a memory file holds: its size must fit the 32-bit answer of GetMemoryFileInfo
// and its positions the signed 32-bit offsets of stored files.
constexpr uint64_t kMaxMemoryFileSize = 2147483647;

// Holds the file's position by reference, so bytes taken by the line and word readers advance the
// file itself.
class MemorySource
{
public:
    MemorySource(const unsigned char* data, uint64_t length, uint64_t& position)
        : mData(data), mLength(length), mPosition(position)
    {
    }

    int Get() { return mPosition < mLength ? mData[mPosition++] : -1; }
    // The byte is still in the buffer, so stepping back is enough. Valid only after a Get that
    // returned a byte, since Get at the end leaves the position alone.
    void Unget(int) { --mPosition; }

private:
    const unsigned char* mData;
    uint64_t mLength;
    uint64_t& mPosition;
};

} // namespace

KMemoryFile::KMemoryFile()
    : mBuffer(nullptr), mCapacity(0), mLength(0), mPosition(0), mGrowable(false)
{
    mFullFileName = "";
    mFileMode = kReadWrite;
}

// The buffer is not released here; it stays with whoever gets it from GetMemoryFileInfo or passed
// it to Open.
KMemoryFile::~KMemoryFile() = default;

bool KMemoryFile::Open(const char*, const char*) { return false; }
bool KMemoryFile::Open(const char*, kFileMode, bool) { return false; }

bool KMemoryFile::Open(void* buffer, uint64_t size, bool growable)
{
    // A null buffer is accepted only for an empty growable file, which gets its storage at the
    // first Write.
    if (!buffer && !(size == 0 && growable))
        return false;
    // A growable buffer must come from the SDK allocator, because Grow hands it to ZelSdkRealloc.
    mBuffer = static_cast<unsigned char*>(buffer);
    mPosition = 0;
    // The whole buffer counts as content from the start, so a fixed file can be overwritten but
    // not extended.
    mCapacity = mLength = std::min(size, kMaxMemoryFileSize);
    mGrowable = growable;
    return true;
}

bool KMemoryFile::IsOpened() const { return mBuffer || (mCapacity == 0 && mGrowable); }

bool KMemoryFile::Close()
{
    mPosition = 0;
    return true;
}

uint64_t KMemoryFile::Read(void* data, uint64_t count)
{
    if (!data || !IsOpened())
        return 0;
    const uint64_t copied = std::min(count, Remaining());
    if (copied > 0)
        std::memcpy(data, mBuffer + mPosition, copied);
    mPosition += copied;
    return copied;
}

char* KMemoryFile::ReadString(char* buffer, int size)
{
    // The end check is needed for size 1: ReadLine would then read nothing and answer an empty
    // string instead of null.
    if (!buffer || !IsOpened() || mPosition >= mLength)
        return nullptr;
    MemorySource source(mBuffer, mLength, mPosition);
    return detail::ReadLine(source, buffer, size);
}

char* KMemoryFile::ReadString(char* buffer, int size, bool word)
{
    if (!word)
        return ReadString(buffer, size);
    if (!buffer || !IsOpened())
        return nullptr;
    MemorySource source(mBuffer, mLength, mPosition);
    // A word too long for the buffer is split: with size 4, "abcdef" gives "abc" and the next call
    // "def".
    return detail::ReadWord(source, buffer, size);
}

int KMemoryFile::ReadInt32(int* value, bool swap)
{
    // The size check comes first, so ReadNumber is not called on a short tail. The answer 0 can
    // thus mean a failure or a stored 0; the other number readers work alike.
    return (Remaining() >= sizeof *value && ReadNumber(value, sizeof *value, swap)) ? *value : 0;
}

unsigned int KMemoryFile::ReadUInt32(unsigned int* value, bool swap)
{
    return (Remaining() >= sizeof *value && ReadNumber(value, sizeof *value, swap)) ? *value : 0;
}

short KMemoryFile::ReadInt16(short* value, bool swap)
{
    return (Remaining() >= sizeof *value && ReadNumber(value, sizeof *value, swap)) ? *value : 0;
}

unsigned short KMemoryFile::ReadUInt16(unsigned short* value, bool swap)
{
    return (Remaining() >= sizeof *value && ReadNumber(value, sizeof *value, swap)) ? *value : 0;
}

char KMemoryFile::ReadChar(char* value)
{
    return (Remaining() >= 1 && ReadNumber(value, 1, false)) ? *value : 0;
}

unsigned char KMemoryFile::ReadUChar(unsigned char* value)
{
    return (Remaining() >= 1 && ReadNumber(value, 1, false)) ? *value : 0;
}

// Needs needed > mCapacity, or the subtraction wraps. At least doubles the capacity up to the cap:
// from 100, a need of 150 gives 200 and a need of 350 gives 351. On failure the members stay
// unchanged.
bool KMemoryFile::Grow(uint64_t needed)
{
    const uint64_t missing = needed - mCapacity;
    const uint64_t capacity = std::min(mCapacity + std::max(mCapacity, missing + 1), kMaxMemoryFileSize);
    void* grown = ZelSdkRealloc(mBuffer, static_cast<size_t>(capacity));
    if (!grown)
        return false;
    mBuffer = static_cast<unsigned char*>(grown);
    mCapacity = capacity;
    return true;
}

uint64_t KMemoryFile::Write(const void* data, uint64_t count)
{
    if (!data || !IsOpened())
        return 0;
    count = std::min(count, kMaxMemoryFileSize - mPosition);
    if (count > mCapacity - mPosition && mGrowable)
        Grow(mPosition + count);
    // Takes what fits, so a failed Grow or a fixed buffer gives a short write: 20 bytes at
    // position 90 of 100 write 10.
    const uint64_t written = std::min(count, mCapacity - mPosition);
    if (written > 0)
        std::memcpy(mBuffer + mPosition, data, written);
    mPosition += written;
    mLength = std::max(mLength, mPosition);
    return written;
}

void KMemoryFile::Seek(kSeekPos origin, long offset)
{
    if (!IsOpened())
        return;
    if (origin != kSeekBegin && origin != kSeekCurrent && origin != kSeekEnd) {
        mPosition = 0;
        return;
    }
    const int64_t base = origin == kSeekBegin ? 0 : static_cast<int64_t>(origin == kSeekCurrent ? mPosition : mLength);
    const int64_t step = offset;
    // base lies within 0 .. 2^31, so neither sum can overflow.
    int64_t target = 0;
    if (step < 0)
        target = std::max<int64_t>(base + step, 0);
    else
        target = step > INT64_MAX - base ? INT64_MAX : base + step;
    // Positions past the end are cut to the length, so Write cannot leave a gap. With length 100,
    // position 40 moved by -50 gives 0, and end plus 5 gives 100.
    mPosition = static_cast<uint64_t>(std::min<int64_t>(target, static_cast<int64_t>(mLength)));
}

long KMemoryFile::GetPosition() const { return mBuffer ? static_cast<long>(mPosition) : 0; }

void KMemoryFile::SetPosition(long position)
{
    if (IsOpened() && position >= 0 && static_cast<uint64_t>(position) <= mLength)
        mPosition = static_cast<uint64_t>(position);
}

bool KMemoryFile::EndOfFile() { return !mBuffer || mPosition >= mLength; }

// Gives the live buffer, not a copy; a later Write that grows the file may move it and leave this
// pointer stale.
void* KMemoryFile::GetMemoryFileInfo(uint32_t& size)
{
    size = static_cast<uint32_t>(mLength);
    return mBuffer;
}

} // namespace zelsdk_2012_0
