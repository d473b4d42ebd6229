#ifndef ZEL_GEOMETRY_KZELLAYERELEMENTARRAY_H
#define ZEL_GEOMETRY_KZELLAYERELEMENTARRAY_H

#include "core/karraytemplate.h"
#include "math/kzelcolor.h"
#include "math/kzelvector4.h"
#include "object/zeltypes.h"

#include <cstddef>
#include <cstdint>
#include <type_traits>

namespace zelsdk_2012_0 {

class LayerElementArrayImp;
class KZelSurfaceMaterial;
class KZelTexture;

/// What the last operation on a layer-element array came to.
struct LockAccessStatus
{
    enum ELockAccessStatus
    {
        eSuccess = 0,
        /// The value type given is neither 0 nor the array's own.
        eUnsupportedDTConversion = 1,
        /// A value of a released converted copy did not convert back.
        eCorruptedCopyback = 2,
        /// No storage, a null value or buffer, or an index out of range.
        eBadValue = 3,
        /// The direct access asked for conflicts with a lock held.
        eLockMismatch = 4,
        /// A write was refused because the array is read-locked.
        eNoWriteLock = 5,
        /// A read was refused because the array is write-locked; also a search that found nothing.
        eNoReadLock = 6,
        /// Release of a block the array did not hand out.
        eNotOwner = 7,
        /// Refused, or a lock left held, because of an outstanding direct access.
        eDirectLockExist = 8
    };
};

/// A growable array of fixed-size values of one EZelType: the values of a layer element.
/// Element operations copy one value in or out; GetLocked hands out the whole block, in the
/// array's own type or as a converted copy that Release writes back. The locks are
/// bookkeeping for one thread: they enforce the access protocol, they do not synchronise.
/// References (type 20) are stored as pointers, 8 bytes each.
class KZelLayerElementArray
{
public:
    typedef LockAccessStatus::ELockAccessStatus ELockAccessStatus;

    enum ELockMode
    {
        eReadLock = 1,
        eWriteLock = 2,
        eReadWriteLock = 3
    };

    explicit KZelLayerElementArray(EZelType dataType);
    virtual ~KZelLayerElementArray();
    KZelLayerElementArray(const KZelLayerElementArray&) = delete;
    KZelLayerElementArray& operator=(const KZelLayerElementArray&) = delete;

    /// The bytes one value of the type takes in an array; 8 for references.
    static size_t GetElementSize(EZelType type);

    EZelType GetDataType() const { return mDataType; }

    // Status and locks.
    ELockAccessStatus GetStatus() const { return mStatus; }
    void ClearStatus() { mStatus = LockAccessStatus::eSuccess; }
    bool IsWriteLocked() const { return mWriteLocked; }
    int GetReadLockCount() const { return mReadLockCount; }
    /// A raw pointer was handed out, or a lock or a direct access is held.
    bool IsInUse() const;
    /// The new read count; 0 when refused.
    int ReadLock() const;
    /// The new read count; -1 when refused.
    int ReadUnlock() const;
    bool ReadWriteLock();
    void ReadWriteUnlock();
    /// As ReadWriteLock, but the values become zeros: the caller writes them all.
    bool WriteLock();
    void WriteUnlock();

    // Direct access.
    /// count values of the type: the array's own block, or a converted copy; null when
    /// refused, when the array is empty or when the values do not convert.
    virtual void* GetLocked(ELockMode mode, EZelType type);
    void* GetLocked(ELockMode mode = eReadWriteLock) { return GetLocked(mode, mDataType); }
    /// Ends the access GetLocked opened. A converted copy released after a write access is
    /// converted back with the type it was handed out in; *block becomes null.
    virtual void Release(void** block, EZelType type);
    void Release(void** block) { Release(block, mDataType); }
    /// The element size of the block last handed out, else of the array's type.
    virtual size_t GetStride() const { return mStride; }

    // Element operations. type is the caller's value type: 0 or the array's own.
    /// -1 while a write access holds the array.
    int GetCount() const;
    void Clear();
    /// Exactly n values (0 for a negative n); values past the count are zero.
    void Resize(int count);
    /// Appends zeros, or lowers the count and leaves the storage as it is.
    void SetCount(int count);
    void AddMultiple(int count);
    /// The index, or -1.
    int InsertAt(int index, const void* item, EZelType type);
    int Add(const void* item, EZelType type) { return InsertAt(GetCount(), item, type); }
    void SetAt(int index, const void* item, EZelType type);
    void SetLast(const void* item, EZelType type) { SetAt(GetCount() - 1, item, type); }
    /// *item is the caller's buffer, which receives the removed value.
    void RemoveAt(int index, void** item, EZelType type);
    void RemoveLast(void** item, EZelType type) { RemoveAt(GetCount() - 1, item, type); }
    /// Removes the first value equal to the one in *item.
    bool RemoveIt(void** item, EZelType type);
    /// *item is the caller's buffer; an index out of range fills it with zero bytes.
    bool GetAt(int index, void** item, EZelType type) const;
    bool GetFirst(void** item, EZelType type) const { return GetAt(0, item, type); }
    bool GetLast(void** item, EZelType type) const { return GetAt(GetCount() - 1, item, type); }
    /// Byte comparison; -1 when not found.
    int Find(const void* item, EZelType type) const { return FindAfter(-1, item, type); }
    int FindAfter(int after, const void* item, EZelType type) const;
    int FindBefore(int before, const void* item, EZelType type) const;
    /// Same count and bytes; an array that never had storage equals only another such.
    bool IsEqual(const KZelLayerElementArray& other) const;

protected:
    LayerElementArrayImp* GetImplementation() const { return mImplementation; }
    /// Takes the implementation over and deletes the previous one.
    void SetImplementation(LayerElementArrayImp* implementation);
    /// The first value, for callers that keep the pointer: the array counts as in use from
    /// then on. Takes no lock.
    void* GetDataPtr();
    /// The block of exactly count values for ResizeFilled to write, values not cleared when the
    /// block is the array's own (a converted copy otherwise); null when refused.
    void* BeginResizeFilled(int count, EZelType type);
    /// Ends what BeginResizeFilled opened.
    void EndResizeFilled(void** block, EZelType type);
    /// The value's address; null with status 3 out of range, 1 for another type.
    void* GetReference(int index, EZelType type) const;
    /// The address only while write-locked; else null and status 5.
    void GetReferenceTo(int index, void** reference, EZelType type);
    void SetStatus(ELockAccessStatus status) const { mStatus = status; }
    /// A new copy of the values in the type, listed until its release; null when a value does
    /// not convert, for an empty array or when memory runs out.
    virtual void* ConvertDataType(EZelType type, void** block, uint64_t* stride);

private:
    struct ConvertedCopy
    {
        void* mBlock;
        EZelType mType;
        /// The values the copy holds: the array may be resized while the copy is out.
        int mCount;
        bool operator==(const ConvertedCopy& other) const { return mBlock == other.mBlock; }
    };

    /// Refusal checks and the bookkeeping shared by every structural change.
    bool BeginChange();
    void EndChange();
    bool CheckType(EZelType type) const;
    /// A block in the type is the array's own, not a converted copy.
    bool IsOwnType(EZelType type) const
    {
        return type == mDataType || (mDataType == eZelTypeReference && type == eZelTypeNone);
    }
    /// The checks and the write lock of one element write at index, up to last; false,
    /// with the status set, when refused.
    bool BeginElementWrite(int index, int last, const void* item, EZelType type);
    /// The first index from from (stepping by step, stopping before end) whose bytes equal
    /// the item's, under a read lock; -1 when none.
    int Search(int from, int end, int step, const void* item) const;
    /// The count once the storage is up to date, as a lock makes it first (a mirroring
    /// storage fills itself then); 0 without storage.
    int RefreshedCount() const;
    void UndoLock(int mode);

    EZelType mDataType;
    mutable ELockAccessStatus mStatus;
    mutable int mReadLockCount;
    bool mWriteLocked;
    LayerElementArrayImp* mImplementation;
    uint64_t mStride;
    int mDirectLockBits;
    bool mDataPtrHandedOut;
    KArrayTemplate<ConvertedCopy> mConvertedData;
};

/// The EZelType by which arrays of T pass their values.
template <typename T>
constexpr EZelType ZelLayerTypeOf()
{
    if constexpr (std::is_pointer_v<T>)
        return eZelTypeReference;
    else if constexpr (std::is_same_v<T, bool>)
        return eZelTypeBool;
    else if constexpr (std::is_same_v<T, int>)
        return eZelTypeInt;
    else if constexpr (std::is_same_v<T, float>)
        return eZelTypeFloat;
    else if constexpr (std::is_same_v<T, double>)
        return eZelTypeDouble;
    else if constexpr (std::is_same_v<T, KZelVector2>)
        return eZelTypeDouble2;
    else if constexpr (std::is_same_v<T, KZelVector4> || std::is_same_v<T, KZelColor>)
        return eZelTypeDouble4;
    else
        return eZelTypeNone;
}

/// The typed face of an array: every operation passes the type code of T.
template <typename T>
class KZelLayerElementArrayTemplate : public KZelLayerElementArray
{
public:
    static constexpr EZelType kType = ZelLayerTypeOf<T>();
    static_assert(kType != eZelTypeNone, "not a layer element value type");

    explicit KZelLayerElementArrayTemplate(EZelType dataType = kType) : KZelLayerElementArray(dataType), mDefault() {}
    /// The source's values, through a write lock on this array; nothing when it is refused.
    KZelLayerElementArrayTemplate& operator=(const KZelLayerElementArrayTemplate& source);

    using KZelLayerElementArray::Add;
    using KZelLayerElementArray::Find;
    using KZelLayerElementArray::FindAfter;
    using KZelLayerElementArray::FindBefore;
    using KZelLayerElementArray::GetAt;
    using KZelLayerElementArray::GetFirst;
    using KZelLayerElementArray::GetLast;
    using KZelLayerElementArray::GetLocked;
    using KZelLayerElementArray::InsertAt;
    using KZelLayerElementArray::Release;
    using KZelLayerElementArray::RemoveAt;
    using KZelLayerElementArray::RemoveIt;
    using KZelLayerElementArray::RemoveLast;
    using KZelLayerElementArray::SetAt;
    using KZelLayerElementArray::SetLast;

    int Add(T item) { return KZelLayerElementArray::Add(&item, kType); }
    int InsertAt(int index, T item) { return KZelLayerElementArray::InsertAt(index, &item, kType); }
    void SetAt(int index, T item) { KZelLayerElementArray::SetAt(index, &item, kType); }
    void SetLast(T item) { KZelLayerElementArray::SetLast(&item, kType); }
    T RemoveAt(int index)
    {
        T item = T();
        void* buffer = &item;
        KZelLayerElementArray::RemoveAt(index, &buffer, kType);
        return item;
    }
    T RemoveLast() { return RemoveAt(GetCount() - 1); }
    bool RemoveIt(T item)
    {
        void* buffer = &item;
        return KZelLayerElementArray::RemoveIt(&buffer, kType);
    }
    /// Zero bytes out of range; T's default when the read is refused.
    T GetAt(int index) const
    {
        T item = T();
        void* buffer = &item;
        KZelLayerElementArray::GetAt(index, &buffer, kType);
        return item;
    }
    T GetFirst() const { return GetAt(0); }
    T GetLast() const { return GetAt(GetCount() - 1); }
    int Find(T item) const { return KZelLayerElementArray::Find(&item, kType); }
    int FindAfter(int after, T item) const { return KZelLayerElementArray::FindAfter(after, &item, kType); }
    int FindBefore(int before, T item) const { return KZelLayerElementArray::FindBefore(before, &item, kType); }

    /// The value in place, without a lock; the array's default value out of range.
    T& operator[](int index)
    {
        T* item = static_cast<T*>(GetReference(index, kType));
        return item ? *item : mDefault;
    }
    const T& operator[](int index) const
    {
        const T* item = static_cast<const T*>(GetReference(index, kType));
        return item ? *item : mDefault;
    }

    T* GetLocked(ELockMode mode = eReadWriteLock) { return static_cast<T*>(GetLocked(mode, kType)); }
    void Release(T** block) { KZelLayerElementArray::Release(reinterpret_cast<void**>(block), kType); }

    /// Exactly count values, which fill(T* first) writes, every one, at once: a reader's whole
    /// list, not cleared first. False, with no call, for 0 or less, while the array is in use,
    /// or when memory runs out.
    template <typename Fill>
    bool ResizeFilled(int count, Fill fill)
    {
        void* block = BeginResizeFilled(count, kType);
        if (!block)
            return false;
        fill(static_cast<T*>(block));
        EndResizeFilled(&block, kType);
        return true;
    }

private:
    T mDefault;
};

extern template class KZelLayerElementArrayTemplate<bool>;
extern template class KZelLayerElementArrayTemplate<int>;
extern template class KZelLayerElementArrayTemplate<float>;
extern template class KZelLayerElementArrayTemplate<double>;
extern template class KZelLayerElementArrayTemplate<KZelVector2>;
extern template class KZelLayerElementArrayTemplate<KZelVector4>;
extern template class KZelLayerElementArrayTemplate<KZelColor>;
extern template class KZelLayerElementArrayTemplate<KZelSurfaceMaterial*>;
extern template class KZelLayerElementArrayTemplate<KZelTexture*>;
extern template class KZelLayerElementArrayTemplate<void*>;

} // namespace zelsdk_2012_0

#endif
