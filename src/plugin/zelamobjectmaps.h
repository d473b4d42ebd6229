#ifndef ZEL_PLUGIN_ZELAMOBJECTMAPS_H
#define ZEL_PLUGIN_ZELAMOBJECTMAPS_H
// Internal: not part of the interface.

#include "object/kzelproperty.h"

#include <algorithm>
#include <cstddef>
#include <cstdint>
#include <functional>
#include <map>
#include <new>
#include <unordered_map>
#include <utility>
#include <vector>

class KObject;
class KPlug;
namespace zelsdk_2012_0 {
class KZelNodeAttribute;
class KZelObject;
} // namespace zelsdk_2012_0

// The tables that pair host and SDK objects during one file operation.

struct ZelAM_ObjectPair
{
    zelsdk_2012_0::KZelObject* mSdkObject;
    KObject* mHostObject;
};

struct ZelAM_AttributePair
{
    zelsdk_2012_0::KZelNodeAttribute* mAttribute;
    KObject* mHostObject;
};

struct ZelAM_PropertyPair
{
    zelsdk_2012_0::KZelProperty mProperty;
    KPlug* mHostPlug;
};

/// The index of the first pair registered under each key: open addressing in one block, as a
/// save registers every exported property and a node-based table costs a block per entry to
/// make and to free.
template <typename Key, typename Hash>
class ZelAM_FirstIndex
{
public:
    /// Room for count keys; throws std::bad_alloc, the table unchanged, when memory runs out.
    void Reserve(size_t count)
    {
        size_t capacity = kMinCapacity;
        while (capacity < 2 * count)
            capacity *= 2;
        if (capacity > mSlots.size())
            Rehash(capacity);
    }
    /// Keeps the index unless the key has one already. Room must be there (Reserve).
    void Insert(const Key& key, int index)
    {
        Slot& slot = SlotOf(key);
        if (slot.mIndex >= 0)
            return;
        slot = Slot{key, index};
        ++mUsed;
    }
    /// The key's index, or -1.
    int Find(const Key& key) const
    {
        if (mSlots.empty())
            return -1;
        return const_cast<ZelAM_FirstIndex*>(this)->SlotOf(key).mIndex;
    }
    size_t Size() const { return mUsed; }
    void Clear()
    {
        std::fill(mSlots.begin(), mSlots.end(), Slot{});
        mUsed = 0;
    }

private:
    static constexpr size_t kMinCapacity = 16;
    struct Slot
    {
        Key mKey{};
        int mIndex = -1; // -1: free
    };

    Slot& SlotOf(const Key& key)
    {
        const size_t mask = mSlots.size() - 1;
        for (size_t i = Hash()(key) & mask;; i = (i + 1) & mask) {
            Slot& slot = mSlots[i];
            if (slot.mIndex < 0 || slot.mKey == key)
                return slot;
        }
    }
    void Rehash(size_t capacity)
    {
        std::vector<Slot> old(capacity);
        old.swap(mSlots);
        for (const Slot& slot : old) {
            if (slot.mIndex >= 0)
                SlotOf(slot.mKey) = slot;
        }
    }

    std::vector<Slot> mSlots;
    size_t mUsed = 0;
};

/// The property pairs in the order they were registered, with the first pair of each SDK
/// property and of each host plug at hand, so that a look-up does not walk the pairs.
class ZelAM_PropertyPairs
{
public:
    /// The new pair's index, or -1 when memory runs out.
    int Add(const ZelAM_PropertyPair& pair)
    {
        // Every table that may grow grows first: then the pair goes into all or none.
        try {
            if (mPairs.size() == mPairs.capacity())
                mPairs.reserve(std::max<size_t>(16, 2 * mPairs.size()));
            mByProperty.Reserve(mByProperty.Size() + 1);
            mByPlug.Reserve(mByPlug.Size() + 1);
        } catch (const std::bad_alloc&) {
            return -1;
        }
        mPairs.push_back(pair);
        const int index = static_cast<int>(mPairs.size()) - 1;
        mByProperty.Insert(KeyOf(pair.mProperty), index);
        mByPlug.Insert(pair.mHostPlug, index);
        return index;
    }
    /// Room for that many pairs in all, taken at once; false, nothing changed, when memory
    /// runs out.
    bool Reserve(size_t count)
    {
        try {
            mPairs.reserve(count);
            mByProperty.Reserve(count);
            mByPlug.Reserve(count);
        } catch (const std::bad_alloc&) {
            return false;
        }
        return true;
    }
    int GetCount() const { return static_cast<int>(mPairs.size()); }
    ZelAM_PropertyPair& operator[](int index) { return mPairs[static_cast<size_t>(index)]; }
    /// The first pair of the property, or null.
    const ZelAM_PropertyPair* FindProperty(const zelsdk_2012_0::KZelProperty& property) const
    {
        return At(mByProperty.Find(KeyOf(property)));
    }
    /// The index of the first pair of the property, or -1.
    int FindPropertyIndex(const zelsdk_2012_0::KZelProperty& property) const { return mByProperty.Find(KeyOf(property)); }
    /// The first pair of the host plug, or null.
    const ZelAM_PropertyPair* FindPlug(const KPlug* plug) const { return At(mByPlug.Find(plug)); }
    void Clear()
    {
        mPairs.clear();
        mByProperty.Clear();
        mByPlug.Clear();
    }

private:
    // Properties are equal when they are the same id of the same page.
    typedef std::pair<const void*, int> PropertyKey;
    // The tables probe from the low bits, so every bit of the key must reach them: a product
    // alone carries only the bits below, and every property of one page (its id sits high)
    // then probed from the same slot, a quadratic walk over the object's properties.
    static size_t Mix(uint64_t bits)
    {
        bits ^= bits >> 33;
        bits *= 0xFF51AFD7ED558CCDull;
        bits ^= bits >> 33;
        bits *= 0xC4CEB9FE1A85EC53ull;
        bits ^= bits >> 33;
        return static_cast<size_t>(bits);
    }
    struct PropertyKeyHash
    {
        size_t operator()(const PropertyKey& key) const
        {
            return Mix(reinterpret_cast<uintptr_t>(key.first) ^ (static_cast<uint64_t>(key.second) << 48));
        }
    };
    struct PlugHash
    {
        size_t operator()(const KPlug* plug) const { return Mix(reinterpret_cast<uintptr_t>(plug)); }
    };
    static PropertyKey KeyOf(const zelsdk_2012_0::KZelProperty& property)
    {
        const zelsdk_2012_0::KZelPropertyHandle& handle = property.GetPropertyHandle();
        return PropertyKey(handle.GetPage(), handle.GetId());
    }
    const ZelAM_PropertyPair* At(int index) const
    {
        return index < 0 ? nullptr : &mPairs[static_cast<size_t>(index)];
    }

    std::vector<ZelAM_PropertyPair> mPairs;
    ZelAM_FirstIndex<PropertyKey, PropertyKeyHash> mByProperty;
    ZelAM_FirstIndex<const KPlug*, PlugHash> mByPlug;
};

/// An ordered map with unique keys whose values are pointers; a null value means no
/// counterpart.
template <typename Key, typename Value>
class ZelAM_Map
{
public:
    /// False, the map unchanged, when the key is there already or memory runs out.
    bool Insert(const Key& key, Value value)
    {
        try {
            return mMap.emplace(key, value).second;
        } catch (const std::bad_alloc&) {
            return false;
        }
    }
    /// The value slot of the key, entered with a null value when absent; null when memory runs
    /// out.
    Value* LookupOrInsert(const Key& key)
    {
        try {
            return &mMap.emplace(key, nullptr).first->second;
        } catch (const std::bad_alloc&) {
            return nullptr;
        }
    }
    /// The value of the key; null when absent. Enters nothing.
    Value Find(const Key& key) const
    {
        const auto found = mMap.find(key);
        return found == mMap.end() ? nullptr : found->second;
    }
    int GetCount() const { return static_cast<int>(mMap.size()); }
    void Clear() { mMap.clear(); }
    /// Every value becomes what the function makes of it.
    template <class Function>
    void ReplaceValues(Function function)
    {
        for (auto& entry : mMap)
            entry.second = function(entry.second);
    }


private:
    std::map<Key, Value> mMap;
};

#endif
