/*
 * Moves object content out to a temporary file and back, using the functions installed by
 * KZelSetContentAccess. StoreContent appends a block at the end of the stream and notes its offset
 * in a record; RestoreContent finds the record, seeks to the offset and reads the block. mRecords
 * owns the records, while mIndex maps an object's address to a position in mRecords, so the two
 * must change together. Both operations run under mLock because they share one stream position.
 */
#include "core/kzelperipheral.h"

#include "core/kzelmemoryallocator.h"

#include <atomic>
#include <new>

namespace zelsdk_2012_0 {

namespace {

constexpr unsigned char kLiveBlock = 255;
constexpr unsigned char kReplacedBlock = 254;

std::atomic<const KZelContentAccess*> sContentAccess{nullptr};

// A table with a missing function counts as none, so callers need to test only one pointer. The
// acquire load pairs with the release store in KZelSetContentAccess, making the table's fields
// visible along with its address.
const KZelContentAccess* ContentAccess()
{
    const KZelContentAccess* access = sContentAccess.load(std::memory_order_acquire);
    return (access && access->IsLoaded && access->WriteTo && access->ReadFrom) ? access : nullptr;
}

uint64_t Key(KZelObject* object) { return reinterpret_cast<uintptr_t>(object); }

TempFilePeripheral sTempFilePeripheral;
NullPeripheral sNullPeripheral;

} // namespace

KZelPeripheral* TMPFILE_PERIPHERAL = &sTempFilePeripheral;
KZelPeripheral* NULL_PERIPHERAL = &sNullPeripheral;

void KZelSetContentAccess(const KZelContentAccess* access)
{
    sContentAccess.store(access, std::memory_order_release);
}

KZelPeripheral::~KZelPeripheral() = default;

TempFilePeripheral::TempFilePeripheral() : mIndex(20) {}

TempFilePeripheral::~TempFilePeripheral()
{
    mStream.CloseAndRemove();
    FreeRecords();
}

void TempFilePeripheral::FreeRecords()
{
    // Records come from ZelSdkMalloc and hold only plain values, so freeing the block is enough.
    for (int i = 0; i < mRecords.GetCount(); ++i)
        ZelSdkFree(mRecords[i]);
    mRecords.Clear();
    mIndex.Clear();
}

void TempFilePeripheral::Clear()
{
    std::lock_guard<std::recursive_mutex> hold(mLock);
    mStream.CloseAndRemove();
    FreeRecords();
    mStream.Open();
}

KZelOffloadRecord* TempFilePeripheral::FindRecord(KZelObject* object)
{
    // An index still at -1 means the key was not found. The range test then guards the array
    // access.
    int index = -1;
    const uint64_t position = mIndex.Get(Key(object), &index);
    if (index < 0 || position >= static_cast<uint64_t>(mRecords.GetCount()))
        return nullptr;
    return mRecords[static_cast<int>(position)];
}

// This moves the stream position, so callers must seek again before they read or write content.
bool TempFilePeripheral::SetMarker(int64_t offset, unsigned char marker)
{
    return mStream.SeekTo(offset) && mStream.Write(&marker, 1) == 1;
}

// Appends a live block; on failure the block is marked replaced so that nothing reads it.
bool TempFilePeripheral::WriteBlock(KZelObject* object, const KZelContentAccess& access, int64_t& offset)
{
    if (!mStream.SeekToEnd())
        return false;
    // With 100 bytes in the file, the block starts at offset 100: its marker is byte 100 and the
    // content follows from 101.
    offset = mStream.Tell();
    if (offset < 0)
        return false;
    const unsigned char marker = kLiveBlock;
    const bool written = mStream.Write(&marker, 1) == 1 && access.WriteTo(object, mStream) && mStream.Flush();
    if (!written)
        SetMarker(offset, kReplacedBlock);
    return written;
}

bool TempFilePeripheral::StoreContent(KZelObject* object)
{
    const KZelContentAccess* access = ContentAccess();
    if (!object || !access || !access->IsLoaded(object))
        return false;
    std::lock_guard<std::recursive_mutex> hold(mLock);
    if (!mStream.Open())
        return false;
    KZelOffloadRecord* record = FindRecord(object);
    int64_t offset = -1;
    // The old block is retired only once the new one is complete, so a failed store keeps it.
    const bool stored = WriteBlock(object, *access, offset);
    if (stored && record) {
        // An object stored at 0 and again at 500 gets 254 written at byte 0, and its record then
        // points to 500.
        if (record->mOffset >= 0)
            SetMarker(record->mOffset, kReplacedBlock);
        record->mOffset = offset;
    } else if (stored) {
        void* block = ZelSdkMalloc(sizeof(KZelOffloadRecord));
        if (!block) {
            SetMarker(offset, kReplacedBlock);
            mStream.Flush();
            return false;
        }
        record = new (block) KZelOffloadRecord{object, 0, 0, offset};
        const int position = mRecords.Add(record);
        if (position < 0 || !mIndex.Add(Key(object), static_cast<uint64_t>(position))) {
            // Takes back the Add just made, so that no array entry is left without its index key
            // and pointing to a freed record.
            if (position >= 0)
                mRecords.RemoveLast();
            ZelSdkFree(record);
            SetMarker(offset, kReplacedBlock);
            mStream.Flush();
            return false;
        }
    }
    mStream.Flush();
    return stored;
}

bool TempFilePeripheral::RestoreContent(KZelObject* object)
{
    const KZelContentAccess* access = ContentAccess();
    if (!object || !access)
        return false;
    std::lock_guard<std::recursive_mutex> hold(mLock);
    if (!mStream.Open())
        return false;
    const KZelOffloadRecord* record = FindRecord(object);
    if (!record || record->mOffset < 0 || !mStream.SeekTo(record->mOffset))
        return false;
    unsigned char marker = 0;
    // Reading the marker leaves the stream at the first content byte, where ReadFrom has to start.
    const bool restored = mStream.Read(&marker, 1) == 1 && marker == kLiveBlock && access->ReadFrom(object, mStream);
    mStream.Flush();
    return restored;
}

} // namespace zelsdk_2012_0
