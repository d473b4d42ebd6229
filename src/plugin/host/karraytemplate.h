#ifndef ZEL_PLUGIN_HOST_KARRAYTEMPLATE_H
#define ZEL_PLUGIN_HOST_KARRAYTEMPLATE_H
// Internal: not part of the interface.

#include <cstddef>
#include <limits>
#include <new>
#include <type_traits>
#include <utility>

// The host's growable arrays, over the host's own heap functions.

/// The host heap: realloc and free semantics; null when the block cannot be had.
void* KRealloc(void* block, size_t size);
void KFree(void* block);

/// A growable array of T in registration order. Growing never loses the old content: an
/// insertion that cannot grow the block answers -1 and leaves the array as it was.
template <typename T, int Alignment = 0>
class KArrayTemplate
{
public:
    KArrayTemplate() = default;
    ~KArrayTemplate() { Clear(); }
    KArrayTemplate(const KArrayTemplate& other)
    {
        for (int i = 0; i < other.mCount; ++i)
            Add(other.mItems[i]);
    }
    KArrayTemplate& operator=(const KArrayTemplate& other)
    {
        if (this != &other) {
            Clear();
            for (int i = 0; i < other.mCount; ++i)
                Add(other.mItems[i]);
        }
        return *this;
    }

    int GetCount() const { return mCount; }
    /// Not checked: 0 <= index < count.
    T& operator[](int index) { return mItems[index]; }
    const T& operator[](int index) const { return mItems[index]; }
    T& GetAt(int index) { return mItems[index]; }
    const T& GetAt(int index) const { return mItems[index]; }

    /// Inserts before index; an index at or beyond the count appends. The item's index, or
    /// -1 when the block cannot grow.
    int InsertAt(int index, const T& item)
    {
        if (mCount == mCapacity && !Grow())
            return -1;
        if (index < 0 || index > mCount)
            index = mCount;
        new (mItems + mCount) T(item);
        for (int i = mCount; i > index; --i)
            std::swap(mItems[i], mItems[i - 1]);
        return ++mCount, index;
    }
    int Add(const T& item) { return InsertAt(mCount, item); }
    /// The first index holding an item equal to item; -1 when none does.
    int Find(const T& item) const
    {
        for (int i = 0; i < mCount; ++i) {
            if (mItems[i] == item)
                return i;
        }
        return -1;
    }
    void RemoveAt(int index)
    {
        if (index < 0 || index >= mCount)
            return;
        for (int i = index; i + 1 < mCount; ++i)
            std::swap(mItems[i], mItems[i + 1]);
        mItems[--mCount].~T();
    }
    /// Destroys the items and frees the block.
    void Clear()
    {
        for (int i = 0; i < mCount; ++i)
            mItems[i].~T();
        KFree(mItems);
        mItems = nullptr;
        mCount = mCapacity = 0;
    }

private:
    bool Grow()
    {
        constexpr int kMax = static_cast<int>(std::numeric_limits<int>::max() / sizeof(T) / 2);
        if (mCapacity >= kMax)
            return false;
        const int capacity = mCapacity ? mCapacity * 2 : 4;
        T* items = nullptr;
        if constexpr (std::is_trivially_copyable_v<T>) {
            items = static_cast<T*>(KRealloc(mItems, sizeof(T) * static_cast<size_t>(capacity)));
            if (!items)
                return false;
        } else {
            // Items that own something move one by one into a fresh block.
            items = static_cast<T*>(KRealloc(nullptr, sizeof(T) * static_cast<size_t>(capacity)));
            if (!items)
                return false;
            for (int i = 0; i < mCount; ++i) {
                new (items + i) T(std::move(mItems[i]));
                mItems[i].~T();
            }
            KFree(mItems);
        }
        mItems = items;
        mCapacity = capacity;
        return true;
    }

    T* mItems = nullptr;
    int mCount = 0;
    int mCapacity = 0;
};

#endif
