/*
 * Keeps a process-wide list of object factories and makes objects through them. Registering
 * appends a record; creating looks the factory up by path and name, then falls back on the host's
 * constraint factories. One mutex guards the list.
 */
#include "plugin/host/kobjectregistry.h"

#include "plugin/host/kconstraint.h"

#include <deque>
#include <mutex>
#include <vector>

namespace {

struct Registry
{
    std::mutex mLock;
    std::deque<KObjectRegistration> mRecords; // records keep their addresses
};

Registry& TheRegistry()
{
    static Registry registry;
    return registry;
}

bool Empty(const char* text) { return !text || !*text; }

} // namespace

bool Object_Register(const char* path, const char* name, const char* label, KObjectFactory factory, bool flag,
                     const char* text, IObject* object)
{
    if (Empty(path) || Empty(name) || !factory)
        return false;
    Registry& registry = TheRegistry();
    std::lock_guard<std::mutex> hold(registry.mLock);
    bool repeated = false;
    for (const KObjectRegistration& record : registry.mRecords)
        repeated = repeated || (record.mPath == path && record.mName == name);
    // The text pointer is stored as it is, so the caller's text must outlive the record.
    registry.mRecords.push_back(KObjectRegistration{path, name, label, factory, flag, text, object, repeated});
    return true;
}

IObject* Object_Create(const char* path, const char* subType, IObject* owner, const char* fullName, void* data, int)
{
    KObjectFactory factory = nullptr;
    {
        Registry& registry = TheRegistry();
        std::lock_guard<std::mutex> hold(registry.mLock);
        // There is no early exit, so the last match wins: of two records with one path and name,
        // the second serves. A null path or sub-type compares as empty, which no record can match.
        for (const KObjectRegistration& record : registry.mRecords) {
            if (record.mPath == (path ? path : "") && record.mName == (subType ? subType : ""))
                factory = record.mFactory;
        }
    }
    if (!factory)
        factory = KConstraint_FindHostFactory(path, subType);
    if (!factory)
        return nullptr;
    // The factory's name argument is writable in the host's declaration; it gets a copy.
    KString name(fullName);
    std::vector<char> writable(name.Buffer(), name.Buffer() + name.GetLen() + 1);
    // The lock is released by now, so a factory may itself register or create objects. The name
    // buffer goes when this returns; a factory that keeps the name must copy it.
    return factory(owner, writable.data(), data);
}

int Object_GetRegistrationCount()
{
    Registry& registry = TheRegistry();
    std::lock_guard<std::mutex> hold(registry.mLock);
    return static_cast<int>(registry.mRecords.size());
}

const KObjectRegistration* Object_GetRegistration(int index)
{
    Registry& registry = TheRegistry();
    std::lock_guard<std::mutex> hold(registry.mLock);
    if (index < 0 || index >= static_cast<int>(registry.mRecords.size()))
        return nullptr;
    // Appending to a deque leaves its elements in place, so the pointer holds until
    // Object_ClearRegistry.
    return &registry.mRecords[static_cast<size_t>(index)];
}

void Object_ClearRegistry()
{
    Registry& registry = TheRegistry();
    std::lock_guard<std::mutex> hold(registry.mLock);
    registry.mRecords.clear();
}
