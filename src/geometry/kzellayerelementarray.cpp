/*
 * Stores fixed-size values behind an implementation object and lets callers reach them only as a
 * small lock protocol allows: a read count, one write flag, and bits for an outstanding direct
 * access. An element operation opens an access, which refreshes the storage, works on the
 * implementation, then closes it; closing a write commits. Direct access runs from GetLocked,
 * which hands out the array's own block or a converted copy, to Release, which ends the lock and
 * writes a changed copy back. Outcomes go to one shared status, often preset to the refusal code
 * before a lock is tried, so a refused lock need not set it.
 */
#include "geometry/kzellayerelementarray.h"

#include "core/kzelmemoryallocator.h"
#include "geometry/kzellayerelementarrayimp.h"
#include "object/kzeltypedproperty.h"

#include <algorithm>
#include <cstring>

namespace zelsdk_2012_0 {

namespace {

// The modes work as bits: eReadWriteLock is 3, so it tests true for both the read bit (1) and the
// write bit (2).
const int kReadBit = KZelLayerElementArray::eReadLock;
const int kWriteBit = KZelLayerElementArray::eWriteLock;

bool ValidType(EZelType type) { return type >= eZelTypeNone && type < kZelTypeCount; }

// Converted copies are raw blocks: only values without constructors can live in them.
bool ConvertibleInBlocks(EZelType type)
{
    switch (type) {
    case eZelTypeNone:
    case eZelTypeString:
    case eZelTypeReference:
    case eZelTypeBlob:
    case eZelTypeDistance:
    case eZelTypeDateTime:
        return false;
    default:
        // Out-of-range codes also land here, so the range test still has to turn them down.
        return ValidType(type);
    }
}

} // namespace

size_t KZelLayerElementArray::GetElementSize(EZelType type)
{
    // Arrays store a reference as a plain pointer, so its size does not come from the table. A
    // code out of range gives 0.
    if (type == eZelTypeReference)
        return sizeof(void*);
    return ValidType(type) ? zelTypeSizes[type] : 0;
}

KZelLayerElementArray::KZelLayerElementArray(EZelType dataType)
    : mDataType(ValidType(dataType) ? dataType : eZelTypeNone), mStatus(LockAccessStatus::eSuccess),
      mReadLockCount(0), mWriteLocked(false), mImplementation(nullptr), mStride(GetElementSize(mDataType)),
      mDirectLockBits(0), mDataPtrHandedOut(false)
{
    // mDataType is declared first and so initialised first; the stride and this size rely on its
    // already corrected value.
    mImplementation = ZelSdkAllocObject<LayerElementArrayImp>(GetElementSize(mDataType));
}

KZelLayerElementArray::~KZelLayerElementArray()
{
    ZelSdkFreeObject(mImplementation);
    // Copies that were handed out but not released are still owned by the array and end with it,
    // so a caller's pointer to one must not outlive the array.
    for (int i = 0; i < mConvertedData.GetCount(); ++i)
        ZelSdkFree(mConvertedData[i].mBlock);
}

void KZelLayerElementArray::SetImplementation(LayerElementArrayImp* implementation)
{
    // Passing the current implementation again must do nothing, or the code below would free the
    // object it is about to keep.
    if (implementation == mImplementation)
        return;
    ZelSdkFreeObject(mImplementation);
    mImplementation = implementation;
}

void* KZelLayerElementArray::GetDataPtr()
{
    // Nothing in the class resets this flag, so after one call IsInUse stays true for the rest of
    // the array's life.
    mDataPtrHandedOut = true;
    return mImplementation ? mImplementation->GetData() : nullptr;
}

bool KZelLayerElementArray::IsInUse() const
{
    return mDataPtrHandedOut || mWriteLocked || mReadLockCount > 0 || mDirectLockBits > 0;
}

// ---------------------------------------------------------------------------------------
// Locks

int KZelLayerElementArray::ReadLock() const
{
    // This refusal leaves the status alone; callers such as GetCount and Search preset eNoReadLock
    // to cover it.
    if (mWriteLocked)
        return 0;
    if (mDirectLockBits & kWriteBit) {
        SetStatus(LockAccessStatus::eDirectLockExist);
        return 0;
    }
    if (mImplementation)
        mImplementation->Refresh();
    return ++mReadLockCount;
}

int KZelLayerElementArray::ReadUnlock() const
{
    if (mWriteLocked)
        return -1;
    if (mDirectLockBits & kWriteBit) {
        SetStatus(LockAccessStatus::eDirectLockExist);
        return -1;
    }
    // An unlock without a matching lock gives -1, which keeps the count from going below zero.
    if (mReadLockCount == 0)
        return -1;
    return --mReadLockCount;
}

bool KZelLayerElementArray::ReadWriteLock()
{
    // Only readers are refused here. The write flag does not nest: a second call while
    // write-locked succeeds, and the first unlock then ends the lock for both.
    if (mReadLockCount > 0)
        return false;
    // A direct eReadWriteLock access holds bits 3 with a read count of 0, so only this test stops
    // a second writer. A direct eWriteLock access holds bits 2 and passes.
    if (mDirectLockBits & kReadBit) {
        SetStatus(LockAccessStatus::eDirectLockExist);
        return false;
    }
    if (mImplementation)
        mImplementation->Refresh();
    mWriteLocked = true;
    return true;
}

bool KZelLayerElementArray::WriteLock()
{
    if (!ReadWriteLock())
        return false;
    // Zeroing comes after the lock is granted, so a refused call leaves the values untouched.
    if (mImplementation)
        mImplementation->ZeroValues();
    return true;
}

void KZelLayerElementArray::ReadWriteUnlock()
{
    if (mDirectLockBits) {
        // The lock belongs to the outstanding direct access.
        SetStatus(LockAccessStatus::eDirectLockExist);
        return;
    }
    // Commit runs while the write flag is still set; only then is the array open to readers again.
    if (mImplementation)
        mImplementation->Commit();
    mWriteLocked = false;
}

void KZelLayerElementArray::WriteUnlock() { ReadWriteUnlock(); }

// ---------------------------------------------------------------------------------------
// Element operations

bool KZelLayerElementArray::CheckType(EZelType type) const
{
    // eZelTypeNone acts as a wildcard for the array's own type. Success leaves the status as it
    // was.
    if (type == eZelTypeNone || type == mDataType)
        return true;
    SetStatus(LockAccessStatus::eUnsupportedDTConversion);
    return false;
}

int KZelLayerElementArray::GetCount() const
{
    if (!mImplementation) {
        SetStatus(LockAccessStatus::eBadValue);
        return 0;
    }
    SetStatus(LockAccessStatus::eNoReadLock);
    // Under a write lock the result is -1, not the real count. Add then passes index -1 to
    // InsertAt, which refuses it with eBadValue.
    if (ReadLock() == 0)
        return -1;
    SetStatus(LockAccessStatus::eSuccess);
    const int count = mImplementation->GetCount();
    ReadUnlock();
    return count;
}

bool KZelLayerElementArray::BeginChange()
{
    if (!mImplementation) {
        SetStatus(LockAccessStatus::eBadValue);
        return false;
    }
    SetStatus(LockAccessStatus::eNoWriteLock);
    // An array that is already write-locked passes, since only readers and the read bit refuse.
    // EndChange then clears that earlier write lock too.
    if (mReadLockCount > 0)
        return false;
    if (mDirectLockBits & kReadBit) {
        SetStatus(LockAccessStatus::eDirectLockExist);
        return false;
    }
    mImplementation->Refresh();
    mWriteLocked = true;
    SetStatus(LockAccessStatus::eSuccess);
    return true;
}

void KZelLayerElementArray::EndChange()
{
    // While a direct access is out, the write flag stays set and the commit is left to Release.
    if (mDirectLockBits) {
        SetStatus(LockAccessStatus::eDirectLockExist);
        return;
    }
    mImplementation->Commit();
    mWriteLocked = false;
}

void KZelLayerElementArray::Clear()
{
    if (!BeginChange())
        return;
    mImplementation->Free();
    EndChange();
}

void KZelLayerElementArray::Resize(int count)
{
    if (!BeginChange())
        return;
    mImplementation->Resize(count < 0 ? 0 : count);
    EndChange();
}

void KZelLayerElementArray::SetCount(int count)
{
    if (!BeginChange())
        return;
    mImplementation->SetCount(count < 0 ? 0 : count);
    EndChange();
}

void KZelLayerElementArray::AddMultiple(int count)
{
    // The count is tested first, so a call with nothing to add touches neither the lock nor the
    // status.
    if (count <= 0 || !BeginChange())
        return;
    mImplementation->Append(count);
    EndChange();
}

void* KZelLayerElementArray::BeginResizeFilled(int count, EZelType type)
{
    if (count <= 0)
        return nullptr;
    if (!IsOwnType(type)) {
        // A copy in another type converts values that must exist first.
        Resize(count);
        // Resize returns nothing, so comparing the count is how a refused or failed resize is
        // noticed before values are converted.
        return GetCount() == count ? GetLocked(eReadWriteLock, type) : nullptr;
    }
    if (!BeginChange())
        return nullptr;
    // The old values go first, so that the append alone makes up the count values of the block.
    mImplementation->Free();
    // Success returns with the write lock still held; it covers the caller's filling and ends in
    // EndResizeFilled.
    if (mImplementation->AppendForOverwrite(count))
        return mImplementation->GetData();
    EndChange();
    return nullptr;
}

void KZelLayerElementArray::EndResizeFilled(void** block, EZelType type)
{
    // The type must be the one given to BeginResizeFilled, because it decides which of the two
    // ways of opening is closed.
    if (IsOwnType(type))
        EndChange();
    else
        Release(block, type);
}

bool KZelLayerElementArray::BeginElementWrite(int index, int last, const void* item, EZelType type)
{
    // last is the highest index allowed. With 3 values InsertAt passes 3 and may append, while
    // SetAt and RemoveAt pass 2. For an empty array they pass -1, so every index is refused.
    if (!mImplementation || !item || index < 0 || index > last) {
        SetStatus(LockAccessStatus::eBadValue);
        return false;
    }
    if (!CheckType(type))
        return false;
    SetStatus(LockAccessStatus::eNoWriteLock);
    if (!ReadWriteLock())
        return false;
    SetStatus(LockAccessStatus::eSuccess);
    // From here the caller holds the write lock and must end it with ReadWriteUnlock.
    return true;
}

int KZelLayerElementArray::RefreshedCount() const
{
    if (!mImplementation)
        return 0;
    // Taking the write lock has already refreshed the storage. Unlike GetCount, this gives the
    // real count under a write lock, so index checks still work there.
    if (!mWriteLocked)
        mImplementation->Refresh();
    return mImplementation->GetCount();
}

int KZelLayerElementArray::InsertAt(int index, const void* item, EZelType type)
{
    const int count = RefreshedCount();
    if (!BeginElementWrite(index, count, item, type))
        return -1;
    const int inserted = mImplementation->Insert(index, item);
    ReadWriteUnlock();
    return inserted;
}

void KZelLayerElementArray::SetAt(int index, const void* item, EZelType type)
{
    const int count = RefreshedCount();
    if (!BeginElementWrite(index, count - 1, item, type))
        return;
    void* slot = nullptr;
    // GetReferenceTo yields an address only under the write lock, which BeginElementWrite has just
    // taken.
    GetReferenceTo(index, &slot, type);
    // The array's own element size is copied, so item must point to at least that many bytes.
    if (slot)
        std::memcpy(slot, item, mImplementation->GetElementSize());
    ReadWriteUnlock();
}

void KZelLayerElementArray::RemoveAt(int index, void** item, EZelType type)
{
    const int count = RefreshedCount();
    // A null item and a null buffer both arrive as a null value, so one check refuses them before
    // anything is copied into the buffer.
    if (!BeginElementWrite(index, count - 1, item ? *item : nullptr, type))
        return;
    // The value has to be copied out before Remove drops its slot.
    std::memcpy(*item, mImplementation->GetAt(index), mImplementation->GetElementSize());
    mImplementation->Remove(index);
    ReadWriteUnlock();
}

bool KZelLayerElementArray::RemoveIt(void** item, EZelType type)
{
    if (!item || !*item) {
        SetStatus(LockAccessStatus::eBadValue);
        return false;
    }
    if (!CheckType(type))
        return false;
    SetStatus(LockAccessStatus::eNoWriteLock);
    // Starting after -1 searches from index 0, so the first match is taken. When there is none,
    // Search leaves eNoReadLock in the status and the result is false.
    const int found = FindAfter(-1, *item, type);
    if (found >= 0 && ReadWriteLock()) {
        RemoveAt(found, item, type);
        ReadWriteUnlock();
    }
    return mStatus == LockAccessStatus::eSuccess;
}

bool KZelLayerElementArray::GetAt(int index, void** item, EZelType /*type*/) const
{
    if (!mImplementation || !item || !*item) {
        SetStatus(LockAccessStatus::eBadValue);
        return false;
    }
    const size_t size = mImplementation->GetElementSize();
    // The buffer is zeroed only for a bad index. If the read lock is refused further down, the
    // buffer keeps what the caller had in it.
    if (index < 0 || index >= RefreshedCount()) {
        std::memset(*item, 0, size);
        SetStatus(LockAccessStatus::eBadValue);
        return false;
    }
    SetStatus(LockAccessStatus::eNoReadLock);
    if (ReadLock() == 0)
        return false;
    SetStatus(LockAccessStatus::eSuccess);
    std::memcpy(*item, mImplementation->GetAt(index), size);
    ReadUnlock();
    return true;
}

int KZelLayerElementArray::Search(int from, int end, int step, const void* item) const
{
    SetStatus(LockAccessStatus::eNoReadLock);
    // The implementation is used without a check below, so callers must have ruled out a null one.
    if (ReadLock() == 0)
        return -1;
    const size_t size = mImplementation->GetElementSize();
    int found = -1;
    // The loop ends only when i equals end exactly, so step must lead there. FindBefore(3) visits
    // 2, 1, 0 and stops at -1; equal from and end visit nothing.
    for (int i = from; i != end && found < 0; i += step) {
        // Bytes decide, not numeric equality: 0.0 and -0.0 differ, while two NaNs with the same
        // bits match.
        if (std::memcmp(mImplementation->GetAt(i), item, size) == 0)
            found = i;
    }
    if (found >= 0)
        SetStatus(LockAccessStatus::eSuccess);
    ReadUnlock();
    return found;
}

int KZelLayerElementArray::FindAfter(int after, const void* item, EZelType /*type*/) const
{
    const int count = RefreshedCount();
    // after may be the last index: the search then starts at its own end and finds nothing. The
    // same holds for -1 on an empty array.
    if (!mImplementation || !item || after < -1 || after >= count) {
        SetStatus(LockAccessStatus::eBadValue);
        return -1;
    }
    return Search(after + 1, count, 1, item);
}

int KZelLayerElementArray::FindBefore(int before, const void* item, EZelType /*type*/) const
{
    // before must be an existing index, so passing the count to search the whole array is refused.
    // 0 is accepted and finds nothing.
    if (!mImplementation || !item || before < 0 || before >= RefreshedCount()) {
        SetStatus(LockAccessStatus::eBadValue);
        return -1;
    }
    return Search(before - 1, -1, -1, item);
}

bool KZelLayerElementArray::IsEqual(const KZelLayerElementArray& other) const
{
    // No lock is taken and nothing is refreshed: the blocks are compared as they stand. Types are
    // not compared, only sizes, so arrays of different types with the same bytes are equal.
    const LayerElementArrayImp* mine = mImplementation;
    const LayerElementArrayImp* theirs = other.mImplementation;
    if (!mine || !theirs)
        return mine == theirs;
    if (!mine->HasBlock() || !theirs->HasBlock())
        return mine->HasBlock() == theirs->HasBlock();
    // Values of another size cannot be compared byte for byte.
    if (mine->GetCount() != theirs->GetCount() || mine->GetElementSize() != theirs->GetElementSize())
        return false;
    const size_t bytes = static_cast<size_t>(mine->GetCount()) * mine->GetElementSize();
    // Two empty arrays are equal without memcmp being handed pointers that may be null.
    return bytes == 0 || std::memcmp(mine->GetData(), theirs->GetData(), bytes) == 0;
}

void* KZelLayerElementArray::GetReference(int index, EZelType type) const
{
    if (!CheckType(type))
        return nullptr;
    // The index is checked against the storage as it stands, with no lock and no refresh.
    if (!mImplementation || index < 0 || index >= mImplementation->GetCount()) {
        SetStatus(LockAccessStatus::eBadValue);
        return nullptr;
    }
    return mImplementation->GetAt(index);
}

void KZelLayerElementArray::GetReferenceTo(int index, void** reference, EZelType type)
{
    if (!reference)
        return;
    *reference = nullptr;
    if (!CheckType(type))
        return;
    if (!mWriteLocked) {
        SetStatus(LockAccessStatus::eNoWriteLock);
        return;
    }
    *reference = GetReference(index, type);
}

// ---------------------------------------------------------------------------------------
// Direct access

void KZelLayerElementArray::UndoLock(int mode)
{
    mDirectLockBits = 0;
    // Mode 3 holds the write flag and added nothing to the read count, so only a pure read access
    // gives a count back.
    if ((mode & kReadBit) && !mWriteLocked && mReadLockCount > 0)
        --mReadLockCount;
    if (mode & kWriteBit) {
        if (mImplementation)
            mImplementation->Commit();
        mWriteLocked = false;
    }
}

void* KZelLayerElementArray::GetLocked(ELockMode mode, EZelType type)
{
    switch (mode) {
    case eReadLock:
        // The read lock is taken by hand instead of through ReadLock, so that a conflict with a
        // writer reports eLockMismatch.
        if (mWriteLocked) {
            SetStatus(LockAccessStatus::eLockMismatch);
            return nullptr;
        }
        if (mDirectLockBits & kWriteBit) {
            SetStatus(LockAccessStatus::eDirectLockExist);
            return nullptr;
        }
        if (mImplementation)
            mImplementation->Refresh();
        ++mReadLockCount;
        break;
    case eWriteLock:
        if (mReadLockCount > 0) {
            SetStatus(LockAccessStatus::eLockMismatch);
            return nullptr;
        }
        if (!WriteLock())
            return nullptr;
        break;
    case eReadWriteLock:
        if (!ReadWriteLock())
            return nullptr;
        break;
    default:
        // Mode 0 is accepted and hands out the block without taking a lock.
        if (mode != 0) {
            SetStatus(LockAccessStatus::eBadValue);
            return nullptr;
        }
        break;
    }
    // While these bits are set, ReadWriteUnlock and EndChange refuse to drop the write lock.
    mDirectLockBits = mode;

    void* block = nullptr;
    if (IsOwnType(type))
        block = mImplementation ? mImplementation->GetData() : nullptr;
    else
        ConvertDataType(type, &block, &mStride);
    // With no block the caller has nothing to release, so the lock taken above is rolled back.
    // This is the path for an empty array and for values that do not convert.
    if (!block)
        UndoLock(mode);
    return block;
}

void* KZelLayerElementArray::ConvertDataType(EZelType type, void** block, uint64_t* stride)
{
    if (block)
        *block = nullptr;
    // Both types must qualify, because Release converts the values back the other way after a
    // write.
    if (!mImplementation || !block || !ConvertibleInBlocks(type) || !ConvertibleInBlocks(mDataType))
        return nullptr;
    const int count = mImplementation->GetCount();
    const size_t size = GetElementSize(type);
    if (count <= 0)
        return nullptr;
    // The count is widened before the multiplication so that the product is not computed in int.
    char* copy = static_cast<char*>(ZelSdkMalloc(static_cast<size_t>(count) * size));
    if (!copy)
        return nullptr;
    for (int i = 0; i < count; ++i) {
        // Conversion is all or nothing: one failing value discards the whole copy.
        if (!zelConvert(copy + static_cast<size_t>(i) * size, type, mImplementation->GetAt(i), mDataType)) {
            ZelSdkFree(copy);
            return nullptr;
        }
    }
    // The list entry is what lets Release recognise the block and the destructor free it; a copy
    // that cannot be listed is given up.
    if (mConvertedData.Add(ConvertedCopy{copy, type, count}) < 0) {
        ZelSdkFree(copy);
        return nullptr;
    }
    if (stride)
        *stride = size;
    *block = copy;
    return copy;
}

void KZelLayerElementArray::Release(void** block, EZelType /*type*/)
{
    const int mode = mDirectLockBits;
    // The write lock and its bits go before the write-back below, because GetCount returns -1
    // while the array is write-locked and WriteLock refuses while the read bit is set.
    if (mode & kWriteBit) {
        mDirectLockBits = 0;
        if (mImplementation)
            mImplementation->Commit();
        mWriteLocked = false;
    }
    if (mode & kReadBit) {
        if (!mWriteLocked && mReadLockCount > 0)
            --mReadLockCount;
        // Several read accesses share one bit. With two open, the first release lowers the count
        // to 1 and keeps the bit; the second reaches 0 and clears it.
        if (mReadLockCount == 0)
            mDirectLockBits &= ~kReadBit;
    }
    // The lock has already been ended, so a null block still closes the access.
    if (!block || !*block)
        return;

    int copyIndex = -1;
    for (int i = 0; i < mConvertedData.GetCount() && copyIndex < 0; ++i) {
        if (mConvertedData[i].mBlock == *block)
            copyIndex = i;
    }
    if (copyIndex < 0 && (!mImplementation || *block != mImplementation->GetData())) {
        SetStatus(LockAccessStatus::eNotOwner);
        return;
    }
    if (copyIndex >= 0) {
        // The entry leaves the list before its block is freed, so the destructor cannot free it a
        // second time.
        const ConvertedCopy copy = mConvertedData.RemoveAt(copyIndex);
        // Written back in the type the copy was made in, whatever the caller names.
        if ((mode & kWriteBit) && mImplementation) {
            // The count has to be read before WriteLock, since GetCount gives -1 under it.
            const int count = GetCount();
            if (count >= 0 && WriteLock()) {
                mImplementation->SetCount(count);
                const size_t size = GetElementSize(copy.mType);
                const char* values = static_cast<const char*>(copy.mBlock);
                // The array may have been resized meanwhile. For a copy of 5 values, an array now
                // of 3 takes 3; one now of 8 takes 5, and its last 3 stay zero from WriteLock.
                const int converted = std::min(mImplementation->GetCount(), copy.mCount);
                for (int i = 0; i < converted; ++i) {
                    // The first failure ends the write-back: earlier values stay converted, and
                    // later ones keep the zeros from WriteLock.
                    if (!zelConvert(mImplementation->GetAt(i), mDataType, values + static_cast<size_t>(i) * size,
                                    copy.mType)) {
                        SetStatus(LockAccessStatus::eCorruptedCopyback);
                        break;
                    }
                }
                WriteUnlock();
            }
        }
        ZelSdkFree(copy.mBlock);
    }
    *block = nullptr;
    mStride = GetElementSize(mDataType);
}

// ---------------------------------------------------------------------------------------
// Typed copy

template <typename T>
KZelLayerElementArrayTemplate<T>& KZelLayerElementArrayTemplate<T>::operator=(const KZelLayerElementArrayTemplate& source)
{
    // Without this test, WriteLock would zero the very values that are to be copied.
    if (this == &source)
        return *this;
    SetStatus(LockAccessStatus::eNoWriteLock);
    if (!WriteLock())
        return *this;
    const int count = source.GetCount();
    SetCount(count);
    // One block copy under one lock of each: a mirroring storage then reports its list once,
    // and a large array does not pay a lock per value.
    const LayerElementArrayImp* from = source.GetImplementation();
    const LayerElementArrayImp* to = GetImplementation();
    // Raw bytes are copied, so the element sizes must agree. The source's read lock comes last in
    // the condition, so it is taken only when the rest holds and is matched by the unlock inside.
    if (count > 0 && from && to && from->GetElementSize() == to->GetElementSize() &&
        source.ReadLock() > 0) {
        // SetCount ends its change by clearing the write flag, so the lock is taken again, this
        // time without zeroing.
        if (ReadWriteLock()) {
            void* values = GetReference(0, kType);
            // GetReference gives null if this array was built with a type other than T's. The
            // source count is checked again because its read lock refreshed the storage.
            if (values && from->GetCount() >= count)
                std::memcpy(values, from->GetData(), static_cast<size_t>(count) * from->GetElementSize());
            ReadWriteUnlock();
        }
        source.ReadUnlock();
    }
    WriteUnlock();
    SetStatus(LockAccessStatus::eSuccess);
    return *this;
}

// The body of operator= exists only in this file, so another T needs a line here and a matching
// extern declaration in the header.
template class KZelLayerElementArrayTemplate<bool>;
template class KZelLayerElementArrayTemplate<int>;
template class KZelLayerElementArrayTemplate<float>;
template class KZelLayerElementArrayTemplate<double>;
template class KZelLayerElementArrayTemplate<KZelVector2>;
template class KZelLayerElementArrayTemplate<KZelVector4>;
template class KZelLayerElementArrayTemplate<KZelColor>;
template class KZelLayerElementArrayTemplate<KZelSurfaceMaterial*>;
template class KZelLayerElementArrayTemplate<KZelTexture*>;
template class KZelLayerElementArrayTemplate<void*>;

} // namespace zelsdk_2012_0
