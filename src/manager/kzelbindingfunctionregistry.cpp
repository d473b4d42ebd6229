/*
 * Maps function names to creators in one process-wide table behind a mutex. Registering stores a
 * pointer to the creator under the creator's own name text, so both must outlive the entry, and
 * unregistering has to come before either goes away. Lookups return the stored pointer.
 */
#include "manager/kzelbindingfunctionregistry.h"

#include "core/kneverdestroyed.h"
#include "core/kredblacktree.h"

#include <mutex>

namespace zelsdk_2012_0 {

namespace {

typedef KMap<const char*, const KZelBindingFunctionTypes::FunctionCreatorBase*, KCharCompare> CreatorMap;

struct CreatorRegistry
{
    std::mutex mLock;
    CreatorMap mCreators; // keyed by each creator's own name text
};

CreatorRegistry& Creators()
{
    // Built on first use and never destroyed, so creators that are static objects can still
    // unregister while the process shuts down.
    static KNeverDestroyed<CreatorRegistry> registry;
    return registry.Get();
}

} // namespace

KZelBindingFunctionTypes::FunctionCreatorBase::~FunctionCreatorBase() = default;

void KZelBindingFunctionTypes::FunctionRegistry::RegisterFunctionCreator(const FunctionCreatorBase& creator)
{
    const char* name = creator.GetFunctionName();
    if (!name)
        return;
    CreatorRegistry& registry = Creators();
    std::lock_guard<std::mutex> hold(registry.mLock);
    registry.mCreators.Insert(name, &creator);
}

void KZelBindingFunctionTypes::FunctionRegistry::UnregisterFunctionCreator(const FunctionCreatorBase& creator)
{
    const char* name = creator.GetFunctionName();
    if (!name)
        return;
    CreatorRegistry& registry = Creators();
    std::lock_guard<std::mutex> hold(registry.mLock);
    registry.mCreators.Remove(name);
}

const KZelBindingFunctionTypes::FunctionCreatorBase* KZelBindingFunctionTypes::FunctionRegistry::FindCreator(
    const char* name)
{
    if (!name)
        return nullptr;
    CreatorRegistry& registry = Creators();
    std::lock_guard<std::mutex> hold(registry.mLock);
    const CreatorMap::RecordType* record = registry.mCreators.Find(name);
    // The lock covers the map, not the creator: the pointer is used after the lock is released, so
    // the creator must not be destroyed meanwhile.
    return record ? record->GetValue() : nullptr;
}

} // namespace zelsdk_2012_0
