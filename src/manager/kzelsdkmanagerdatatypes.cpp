/*
 * Keeps one process-wide registry of the data types made through any manager, so that they can be
 * found again by name or by index. Creating a type appends a heap copy to the list and records its
 * index under the name. The lookups return references to those copies, or DTNone when nothing
 * matches, and they hold ProcessLock while reading. ReleaseDataTypeRegistry frees the copies, so
 * references handed out earlier end there.
 */
#include "manager/kzelsdkmanager.h"

#include "core/kneverdestroyed.h"
#include "core/kset.h"
#include "core/kzelmemoryallocator.h"

#include <new>

namespace zelsdk_2012_0 {

namespace {

// Every entry is a block of its own, so references handed out stay put while the list grows.
struct DataTypeRegistry
{
    KArrayTemplate<KZelDataType*> mTypes;
    KCharPtrSet mNames{20}; // name -> index of its first registration, any case
};

DataTypeRegistry& DataTypes()
{
    static KNeverDestroyed<DataTypeRegistry> registry;
    return registry.Get();
}

} // namespace

KZelDataType KZelSdkManager::CreateZelDataType(const char* name, EZelType type)
{
    if (!name || !*name)
        return KZelDataType();
    std::lock_guard<std::recursive_mutex> hold(ProcessLock());
    KZelDataType created = KZelDataType::Create(name, type);
    if (!created.Valid())
        return created;
    DataTypeRegistry& registry = DataTypes();
    void* block = ZelSdkMalloc(sizeof(KZelDataType));
    const int index = block ? registry.mTypes.Add(new (block) KZelDataType(created)) : -1;
    // A repeated name still gets an entry of its own, but the name keeps its first index: with Foo
    // added at 0 and again at 3, a lookup of Foo returns entry 0.
    int known = -1;
    registry.mNames.Get(name, &known);
    if (index >= 0 && (known >= 0 || registry.mNames.Add(name, static_cast<uint64_t>(index))))
        return created;
    // The lock is still held, so the last entry is the one added above.
    if (index >= 0)
        registry.mTypes.RemoveLast();
    ZelSdkFree(block);
    created.Destroy();
    return KZelDataType();
}

const KZelDataType& KZelSdkManager::GetZelDataTypeFromName(const char* name) const
{
    if (!name)
        return DTNone;
    std::lock_guard<std::recursive_mutex> hold(ProcessLock());
    DataTypeRegistry& registry = DataTypes();
    int position = -1;
    // 0 is a valid index, so only the position tells a missing name from the first type.
    const uint64_t index = registry.mNames.Get(name, &position);
    return position >= 0 ? *registry.mTypes.GetAt(static_cast<int>(index)) : DTNone;
}

int KZelSdkManager::GetZelDataTypeCount()
{
    std::lock_guard<std::recursive_mutex> hold(ProcessLock());
    return DataTypes().mTypes.GetCount();
}

const KZelDataType& KZelSdkManager::GetZelDataType(int index) const
{
    std::lock_guard<std::recursive_mutex> hold(ProcessLock());
    const KArrayTemplate<KZelDataType*>& types = DataTypes().mTypes;
    return index >= 0 && index < types.GetCount() ? *types.GetAt(index) : DTNone;
}

// The entries' type pages are already destroyed; only the registry's own blocks remain.
void KZelSdkManager::ReleaseDataTypeRegistry()
{
    DataTypeRegistry& registry = DataTypes();
    for (int i = 0; i < registry.mTypes.GetCount(); ++i)
        ZelSdkFree(registry.mTypes.GetAt(i));
    registry.mTypes.Clear();
    registry.mNames.Clear();
}

} // namespace zelsdk_2012_0
