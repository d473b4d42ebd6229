/*
 * Keeps one memory buffer between callers and the stream held by KFile; the open mode decides
 * whether it gathers bytes to write or serves bytes read ahead. In write mode mFileOffset is the
 * file position of the buffer's first byte, in read mode the position just past its last byte, so
 * Logical() works out the caller's position differently for each. A call that goes against the
 * mode first empties or drops the buffer, works on the stream directly and then seeks, so that the
 * next call may change direction. With no buffer allocated, reads, writes and seeks go straight to
 * KFile.
 */
#include "core/kfile.h"

#include "core/kzelmemoryallocator.h"
#include "platform/files.h"

#include <algorithm>
#include <climits>
#include <cstring>

namespace zelsdk_2012_0 {

namespace {

constexpr uint64_t kDefaultCacheSize = 8192;
constexpr uint64_t kLargeCacheThreshold = 32768;
constexpr uint64_t kLargeCacheSize = 33554432;

} // namespace

KCachedFile::KCachedFile()
    : mCacheSize(kDefaultCacheSize), mCache(nullptr), mCacheHasData(false), mCachePosition(0), mFill(0),
      mFileOffset(0)
{
}

KCachedFile::~KCachedFile() { KCachedFile::Close(); }

void KCachedFile::SetCacheSize(uint64_t kilobytes)
{
    // The product would wrap above this limit, so it saturates; Open later brings such a size down
    // to kLargeCacheSize.
    mCacheSize = kilobytes > UINT64_MAX / 1024 ? UINT64_MAX : kilobytes * 1024;
}

uint64_t KCachedFile::GetCacheSize() const { return mCacheSize / 1024; }

bool KCachedFile::Open(const char* name, const char* mode)
{
    KCachedFile::Close();
    // An 'r' anywhere in the mode selects read mode, so "r+" reads through the cache and "w+"
    // writes through it.
    const bool reading = mode && std::strchr(mode, 'r');
    if (!KFile::Open(name, mode))
        return false;
    mFileMode = reading ? kRead : kWrite;
    // Sizes up to 32768 bytes are kept and anything larger jumps to 33554432: SetCacheSize(32)
    // stays at 32768 bytes, while SetCacheSize(33) gives 33792 and so takes the large size.
    if (mCacheSize == 0)
        mCacheSize = kDefaultCacheSize;
    else if (mCacheSize > kLargeCacheThreshold)
        mCacheSize = kLargeCacheSize;
    mCache = static_cast<unsigned char*>(ZelSdkCalloc(1, static_cast<size_t>(mCacheSize)));
    if (!mCache) {
        KFile::Close();
        return false;
    }
    mCachePosition = mFill = 0;
    mFileOffset = static_cast<uint64_t>(std::max<int64_t>(platform::TellFile(GetStream()), 0));
    // In write mode the flag stays true from here on; in read mode it turns true only when a
    // refill brings bytes.
    mCacheHasData = !reading;
    return true;
}

void KCachedFile::ReleaseCache()
{
    ZelSdkFree(mCache);
    mCache = nullptr;
    mCacheHasData = false;
    mCachePosition = mFill = mFileOffset = 0;
}

bool KCachedFile::Close()
{
    if (!mCache)
        return true;
    bool written = true;
    if (mFileMode == kWrite) {
        // Flush needs the buffer and its offsets, so it runs before ReleaseCache. The earlier
        // result stands last in the condition below, so the stream's own buffer is pushed out even
        // after a failed Flush.
        written = Flush();
        std::FILE* stream = GetStream();
        written = stream && std::fflush(stream) == 0 && !std::ferror(stream) && written;
    }
    ReleaseCache();
    return written;
}

// Write mode with offset 1000 and cursor 20 gives 1020. Read mode after a first refill of 8192
// bytes has offset 8192, so cursor 100 gives 8192 - 8192 + 100 = 100.
uint64_t KCachedFile::Logical() const
{
    if (mFileMode == kWrite)
        return mFileOffset + mCachePosition;
    return mCacheHasData ? mFileOffset - mFill + mCachePosition : mFileOffset;
}

uint64_t KCachedFile::WriteToFile(const void* data, uint64_t count)
{
    const uint64_t written = KFile::Write(data, count);
    // Counts only the bytes the file took, so the offset stays right after a short write.
    mFileOffset += written;
    return written;
}

// Write mode: puts the cached bytes in the file and leaves the file at the logical position,
// so that a read may follow.
bool KCachedFile::Flush()
{
    // Taken first, because WriteToFile moves mFileOffset. The cursor may stand before the end of
    // the cached bytes: with offset 0, 100 bytes cached and cursor 40, all 100 are written and the
    // file is then put back at 40.
    const uint64_t logical = Logical();
    const uint64_t pending = mFill;
    const bool written = pending == 0 || WriteToFile(mCache, pending) == pending;
    const bool placed = platform::SeekFile(GetStream(), static_cast<int64_t>(logical), SEEK_SET);
    mFileOffset = logical;
    mFill = mCachePosition = 0;
    return written && placed;
}

// A C stream needs a seek between a read and a write: this one keeps the file where it is.
void KCachedFile::Settle()
{
    platform::SeekFile(GetStream(), static_cast<int64_t>(mFileOffset), SEEK_SET);
}

// Read mode: forgets the cache and puts the file at the logical position, so that a write may
// follow.
void KCachedFile::DropReadCache()
{
    // Must be computed before the fields it depends on are cleared; the stream itself stands at
    // the end of the bytes read ahead.
    const uint64_t logical = Logical();
    platform::SeekFile(GetStream(), static_cast<int64_t>(logical), SEEK_SET);
    mFileOffset = logical;
    mCacheHasData = false;
    mFill = mCachePosition = 0;
}

uint64_t KCachedFile::Read(void* data, uint64_t count)
{
    if (!mCache)
        return KFile::Read(data, count);
    if (!data || count == 0)
        return 0;
    if (mFileMode == kWrite) {
        // Pending bytes must reach the file first, or the read could miss them. Settle afterwards
        // lets the next write follow the read.
        Flush();
        const uint64_t read = KFile::Read(data, count);
        mFileOffset += read;
        Settle();
        return read;
    }
    unsigned char* destination = static_cast<unsigned char*>(data);
    uint64_t copied = 0;
    for (;;) {
        // Each pass first serves what is cached, then either reads the rest directly or refills
        // and loops. With 100 bytes left in an 8192-byte cache, a request for 10000 copies 100 and
        // reads the other 9900 directly.
        if (mCacheHasData && mCachePosition < mFill) {
            const uint64_t available = mFill - mCachePosition;
            const uint64_t taken = std::min(available, count);
            std::memcpy(destination, mCache + mCachePosition, static_cast<size_t>(taken));
            mCachePosition += taken;
            copied += taken;
            if (taken == count)
                return copied;
            destination += taken;
            count -= taken;
            mCacheHasData = false;
        }
        if (!IsOpened() || KFile::EndOfFile())
            return copied;
        // A request at least as large as the cache goes straight to the caller's memory, which
        // saves a copy and leaves the cache empty.
        if (count >= mCacheSize) {
            const uint64_t read = KFile::Read(destination, count);
            mFileOffset += read;
            return copied + read;
        }
        const uint64_t read = KFile::Read(mCache, mCacheSize);
        mFileOffset += read;
        mFill = read;
        mCachePosition = 0;
        mCacheHasData = read > 0;
        if (read == 0)
            return copied;
    }
}

char* KCachedFile::ReadString(char* buffer, int size, bool word)
{
    // KFile reads from the stream itself, so the stream must stand at the logical position with
    // nothing held back in the cache. How much the line consumed is not known here, so the offset
    // is asked for again afterwards.
    if (mCache) {
        if (mFileMode == kWrite)
            Flush();
        else
            DropReadCache();
    }
    char* line = KFile::ReadString(buffer, size, word);
    if (mCache) {
        mFileOffset = static_cast<uint64_t>(std::max<int64_t>(platform::TellFile(GetStream()), 0));
        Settle();
    }
    return line;
}

int KCachedFile::ReadInt32(int* value, bool swap)
{
    // value is read back only on success; a result of 0 may therefore mean a stored zero or a
    // failed read.
    return ReadNumber(value, sizeof *value, swap) ? *value : 0;
}

unsigned int KCachedFile::ReadUInt32(unsigned int* value, bool swap)
{
    return ReadNumber(value, sizeof *value, swap) ? *value : 0;
}

short KCachedFile::ReadInt16(short* value, bool swap)
{
    return ReadNumber(value, sizeof *value, swap) ? *value : 0;
}

unsigned short KCachedFile::ReadUInt16(unsigned short* value, bool swap)
{
    return ReadNumber(value, sizeof *value, swap) ? *value : 0;
}

char KCachedFile::ReadChar(char* value) { return ReadNumber(value, 1, false) ? *value : 0; }

unsigned char KCachedFile::ReadUChar(unsigned char* value) { return ReadNumber(value, 1, false) ? *value : 0; }

uint64_t KCachedFile::Write(const void* data, uint64_t count)
{
    if (!mCache)
        return KFile::Write(data, count);
    if (!data || count == 0 || !IsOpened())
        return 0;
    // Writing against read mode bypasses the cache: the bytes read ahead are dropped, since they
    // could go stale, and Settle lets a read follow.
    if (mFileMode != kWrite) {
        DropReadCache();
        const uint64_t written = WriteToFile(data, count);
        Settle();
        return written;
    }
    const unsigned char* source = static_cast<const unsigned char*>(data);
    uint64_t taken = 0;
    const uint64_t start = mCachePosition;
    // A write of at least a full cache is not copied when nothing is pending; otherwise the cache
    // is topped up first to keep the bytes in order.
    if (count < mCacheSize || mFill > 0) {
        taken = std::min(mCacheSize - mCachePosition, count);
        std::memcpy(mCache + mCachePosition, source, static_cast<size_t>(taken));
        mCachePosition += taken;
        // After a step back the cursor may end before older cached bytes, and the maximum keeps
        // that tail.
        mFill = std::max(mFill, mCachePosition);
        if (taken == count)
            return count;
    }
    if (mCachePosition == mCacheSize) {
        const uint64_t pending = mFill;
        // With an 8192-byte cache, start 8000 and count 500, 192 bytes fill the cache, 8192 are
        // written and 308 stay cached. Had the file taken only 8100, the answer would be 8100 -
        // 8000 = 100.
        const uint64_t written = WriteToFile(mCache, pending);
        mFill = mCachePosition = 0;
        if (written < pending) // the bytes of this call that reached the file before it refused
            return written > start ? written - start : 0;
    }
    const uint64_t rest = count - taken;
    if (rest < mCacheSize) {
        std::memcpy(mCache, source + taken, static_cast<size_t>(rest));
        mCachePosition = mFill = rest;
        return count;
    }
    return taken + WriteToFile(source + taken, rest);
}

long KCachedFile::GetPosition() const
{
    return mCache ? static_cast<long>(Logical()) : KFile::GetPosition();
}

void KCachedFile::SetPosition(long position)
{
    if (!mCache) {
        KFile::Seek(kSeekBegin, position);
        return;
    }
    if (position < 0 || !IsOpened())
        return;
    const uint64_t target = static_cast<uint64_t>(position);
    if (mFileMode == kWrite) {
        // Moving within the cached bytes, their end included, only moves the cursor and touches no
        // file.
        if (target >= mFileOffset && target <= mFileOffset + mFill) {
            mCachePosition = target - mFileOffset;
            return;
        }
        Flush();
    } else if (mCacheHasData && target + mFill >= mFileOffset && target < mFileOffset) {
        // Unsigned steps may wrap midway but the sum comes out right: fill 8192, offset 16384 and
        // target 9000 give 808. The condition adds mFill to the target for the same reason, to
        // avoid a difference below zero.
        mCachePosition = mFill - mFileOffset + target;
        return;
    }
    mCacheHasData = mFileMode == kWrite;
    mFill = mCachePosition = 0;
    platform::SeekFile(GetStream(), static_cast<int64_t>(target), SEEK_SET);
    mFileOffset = target;
}

void KCachedFile::Seek(kSeekPos origin, long offset)
{
    if (!mCache) {
        KFile::Seek(origin, offset);
        return;
    }
    if (origin == kSeekBegin) {
        SetPosition(offset);
    } else if (origin == kSeekCurrent) {
        const long current = GetPosition();
        // A sum past LONG_MAX is ignored; one below zero is refused by SetPosition.
        if (offset <= 0 || current <= LONG_MAX - offset)
            SetPosition(current + offset);
    } else if (origin == kSeekEnd) {
        // Cached writes may extend the file, so they must be in it before its end is looked up.
        if (mFileMode == kWrite)
            Flush();
        else
            DropReadCache();
        platform::SeekFile(GetStream(), offset, SEEK_END);
        mFileOffset = static_cast<uint64_t>(std::max<int64_t>(platform::TellFile(GetStream()), 0));
    }
}

bool KCachedFile::EndOfFile()
{
    if (!mCache || !mCacheHasData)
        return KFile::EndOfFile();
    // The stream can be at its end while bytes read ahead are still waiting, so both must be used
    // up.
    return mCachePosition == mFill && KFile::EndOfFile();
}

} // namespace zelsdk_2012_0
