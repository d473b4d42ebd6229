#ifndef ZEL_PLUGIN_ZELAMOBJECTMAPS_H
#define ZEL_PLUGIN_ZELAMOBJECTMAPS_H
// Internal: not part of the interface.

#include "object/kzelproperty.h"

#include <map>
#include <new>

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
