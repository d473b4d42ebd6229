#ifndef ZEL_PLUGIN_ZELAMOBJECTMAPS_H
#define ZEL_PLUGIN_ZELAMOBJECTMAPS_H
// Internal: not part of the interface.

#include "object/kzelproperty.h"

#include <cstddef>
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

/// The property pairs in the order they were registered, with the first pair of each SDK
/// property and of each host plug at hand, so that a look-up does not walk the pairs.
class ZelAM_PropertyPairs
{
public:
    /// The new pair's index, or -1 when memory runs out.
    int Add(const ZelAM_PropertyPair& pair)
    {
        try {
            mPairs.push_back(pair);
        } catch (const std::bad_alloc&) {
            return -1;
        }
        const int index = static_cast<int>(mPairs.size()) - 1;
        try {
            mByProperty.try_emplace(KeyOf(pair.mProperty), index);
            mByPlug.try_emplace(pair.mHostPlug, index);
        } catch (const std::bad_alloc&) {
            // Listed nowhere rather than in one table only.
            const auto byProperty = mByProperty.find(KeyOf(pair.mProperty));
            if (byProperty != mByProperty.end() && byProperty->second == index)
                mByProperty.erase(byProperty);
            mPairs.pop_back();
            return -1;
        }
        return index;
    }
    /// Room for that many pairs in all, taken at once; false, nothing changed, when memory
    /// runs out.
    bool Reserve(size_t count)
    {
        try {
            mPairs.reserve(count);
            mByProperty.reserve(count);
            mByPlug.reserve(count);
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
        const auto found = mByProperty.find(KeyOf(property));
        return found == mByProperty.end() ? nullptr : &mPairs[static_cast<size_t>(found->second)];
    }
    /// The first pair of the host plug, or null.
    const ZelAM_PropertyPair* FindPlug(const KPlug* plug) const
    {
        const auto found = mByPlug.find(plug);
        return found == mByPlug.end() ? nullptr : &mPairs[static_cast<size_t>(found->second)];
    }
    void Clear()
    {
        mPairs.clear();
        mByProperty.clear();
        mByPlug.clear();
    }

private:
    // Properties are equal when they are the same id of the same page.
    typedef std::pair<const void*, int> PropertyKey;
    struct PropertyKeyHash
    {
        size_t operator()(const PropertyKey& key) const
        {
            return std::hash<const void*>()(key.first) ^ (static_cast<size_t>(key.second) * 0x9E3779B97F4A7C15ull);
        }
    };
    static PropertyKey KeyOf(const zelsdk_2012_0::KZelProperty& property)
    {
        const zelsdk_2012_0::KZelPropertyHandle& handle = property.GetPropertyHandle();
        return PropertyKey(handle.GetPage(), handle.GetId());
    }

    std::vector<ZelAM_PropertyPair> mPairs;
    std::unordered_map<PropertyKey, int, PropertyKeyHash> mByProperty;
    std::unordered_map<const KPlug*, int> mByPlug;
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
