#ifndef ZEL_CORE_KARRAYTEMPLATE_H
#define ZEL_CORE_KARRAYTEMPLATE_H

#include <cstddef>
#include <cstdint>
#include <cstring>

namespace zelsdk_2012_0 {

/// Storage engine shared by every array element size: one block holding a block count
/// (capacity in groups of 4 elements) followed by the elements, copied as raw bytes.
/// The elements start 8 bytes into the block so that 8-byte elements stay aligned.
class KBaseArrayStorage
{
public:
    struct KHeader
    {
        int32_t mBlockCount;
        int32_t mReserved;
    };

    int GetCount() const { return mArrayCount; }
    /// Count 0; the storage stays.
    void Empty() { mArrayCount = 0; }
    /// Releases the storage.
    void Clear();

protected:
    KBaseArrayStorage() = default;
    ~KBaseArrayStorage() { Clear(); }
    KBaseArrayStorage(const KBaseArrayStorage&) = delete;
    KBaseArrayStorage& operator=(const KBaseArrayStorage&) = delete;

    static constexpr int GetHeaderOffset() { return static_cast<int>(sizeof(KHeader)); }
    KHeader* GetHeader() const { return mBaseArray; }
    int GetArrayCount() const { return mArrayCount; }
    void SetArrayCount(int count) { mArrayCount = count; }
    int GetBlockCount() const { return mBaseArray ? mBaseArray->mBlockCount : 0; }
    void SetBlockCount(int count)
    {
        if (mBaseArray)
            mBaseArray->mBlockCount = count;
    }
    int GetCapacity() const { return 4 * GetBlockCount(); }
    bool ValidateIndex(int index) const { return index >= 0 && index < mArrayCount; }

    char* Elements() const { return mBaseArray ? reinterpret_cast<char*>(mBaseArray) + GetHeaderOffset() : nullptr; }
    /// Unchecked: the caller keeps the index within the storage.
    char* ElementAt(int index, size_t elementSize) const
    {
        return reinterpret_cast<char*>(mBaseArray + 1) + static_cast<size_t>(index) * elementSize;
    }

    int Reserve(int count, size_t elementSize);
    void Resize(int count, size_t elementSize);
    bool AddMultiple(size_t count, size_t elementSize);
    /// As AddMultiple, but the added elements are not cleared: the caller writes every one
    /// before any other use (slots past the count stay zero).
    bool AddForOverwrite(size_t count, size_t elementSize);
    void SetCount(int count, size_t elementSize);
    /// The index used, or -1 when the storage could not grow.
    int InsertAt(int index, const void* element, size_t elementSize);
    void RemoveAt(int index, size_t elementSize);
    /// Appends count elements read from source (which may lie in this array).
    bool AppendRaw(const KBaseArrayStorage& source, size_t elementSize);

private:
    bool ReallocBlocks(int blockCount, size_t elementSize);
    bool Grow(size_t count, size_t elementSize, bool clearAdded);
    void ZeroSlots(int from, int to, size_t elementSize);

    int32_t mArrayCount = 0;
    KHeader* mBaseArray = nullptr;
};

/// The storage mechanics of arrays whose elements are N bytes wide.
template <size_t N>
class KBaseArrayFast : public KBaseArrayStorage
{
public:
    int Reserve(int count) { return KBaseArrayStorage::Reserve(count, N); }
    void Resize(int count) { KBaseArrayStorage::Resize(count, N); }
    void SetCount(int count) { KBaseArrayStorage::SetCount(count, N); }
    void AddMultiple(size_t count) { KBaseArrayStorage::AddMultiple(count, N); }

protected:
    KBaseArrayFast() = default;
    int InsertAt(int index, const void* element) { return KBaseArrayStorage::InsertAt(index, element, N); }
    void* GetAt(int index) const { return ElementAt(index, N); }
    void RemoveAt(int index) { KBaseArrayStorage::RemoveAt(index, N); }
};

/// Growable array of plain values or pointers. Elements are copied as raw bytes: no
/// constructor or destructor of T runs, and pointers are not owned.
template <class T>
class KArrayTemplate : public KBaseArrayFast<sizeof(T)>
{
    using Base = KBaseArrayFast<sizeof(T)>;

public:
    KArrayTemplate() = default;
    KArrayTemplate(const KArrayTemplate& other) { *this = other; }
    ~KArrayTemplate() = default;

    KArrayTemplate& operator=(const KArrayTemplate& other)
    {
        if (this == &other)
            return *this;
        this->Clear();
        for (int i = 0; i < other.GetCount(); ++i)
            Add(other.GetAt(i));
        return *this;
    }

    /// An index past the count appends. The index used, or -1.
    int InsertAt(int index, T value) { return Base::InsertAt(index, &value); }
    int Add(T value)
    {
        // Appending within the storage needs no call out of line: meshes add millions.
        const int count = this->GetCount();
        if (count >= this->GetCapacity())
            return InsertAt(count, value);
        std::memcpy(this->ElementAt(count, sizeof(T)), &value, sizeof(T));
        this->SetArrayCount(count + 1);
        return count;
    }
    int AddUnique(T value)
    {
        const int index = Find(value);
        return index >= 0 ? index : Add(value);
    }
    void AddMultiple(size_t count) { Base::AddMultiple(count); }
    /// Appends count elements that fill(T* first) writes, every one, at once: they are not
    /// cleared first. False, nothing appended and fill not called, when the storage cannot
    /// grow; true without a call for 0.
    template <typename Fill>
    bool AppendFilled(size_t count, Fill fill)
    {
        const int first = this->GetCount();
        if (!this->AddForOverwrite(count, sizeof(T)))
            return false;
        if (count > 0)
            fill(Slot(first));
        return true;
    }
    void AddArray(const KArrayTemplate& other) { this->AppendRaw(other, sizeof(T)); }
    void AddArrayNoDuplicate(const KArrayTemplate& other)
    {
        for (int i = 0; i < other.GetCount(); ++i) {
            const T value = other.GetAt(i);
            if (Find(value) < 0)
                Add(value);
        }
    }

    T RemoveAt(int index)
    {
        const T value = GetAt(index);
        Base::RemoveAt(index);
        return value;
    }
    T RemoveLast() { return RemoveAt(this->GetCount() - 1); }
    bool RemoveIt(T value)
    {
        const int index = Find(value);
        if (index < 0)
            return false;
        Base::RemoveAt(index);
        return true;
    }
    void RemoveArray(const KArrayTemplate& other)
    {
        for (int i = 0; i < other.GetCount(); ++i)
            RemoveIt(other.GetAt(i));
    }

    // Indices are not checked.
    T GetAt(int index) const { return *Slot(index); }
    T& operator[](int index) { return *Slot(index); }
    const T& operator[](int index) const { return *Slot(index); }
    T GetFirst() const { return GetAt(0); }
    T GetLast() const { return GetAt(this->GetCount() - 1); }
    void SetAt(int index, T value) { *Slot(index) = value; }
    void SetLast(T value) { SetAt(this->GetCount() - 1, value); }

    int Find(T value) const { return FindAfter(-1, value); }
    int FindAfter(int index, T value) const
    {
        for (int i = index + 1; i < this->GetCount(); ++i)
            if (GetAt(i) == value)
                return i;
        return -1;
    }
    int FindBefore(int index, T value) const
    {
        for (int i = index - 1; i >= 0; --i)
            if (GetAt(i) == value)
                return i;
        return -1;
    }

    T* GetArray() const { return reinterpret_cast<T*>(this->Elements()); }
    operator T*() const { return GetArray(); }

private:
    T* Slot(int index) const { return reinterpret_cast<T*>(this->ElementAt(index, sizeof(T))); }
};

} // namespace zelsdk_2012_0

#endif
