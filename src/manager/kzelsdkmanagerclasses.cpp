#include "manager/kzelsdkmanager.h"

#include "core/kneverdestroyed.h"
#include "core/kredblacktree.h"
#include "object/kzelobject.h"

#include <unordered_set>

namespace zelsdk_2012_0 {

namespace {

// Keys point into the class records themselves, whose names and file names never change.
struct FileKey
{
    const char* mType;
    const char* mSubType;
};

struct FileKeyCompare
{
    int operator()(const FileKey& left, const FileKey& right) const
    {
        const KCharCompare compare;
        const int order = compare(left.mType, right.mType);
        return order != 0 ? order : compare(left.mSubType, right.mSubType);
    }
};

// Process-wide: a class registered through any manager is found, also by its file pair,
// through every manager, so that a second manager reads files too. mOwned holds every
// record the registry must destroy, including those a duplicate kept out of both maps.
struct ClassRegistry
{
    KMap<const char*, KZelClassIdInfo*, KCharCompare> mByName;
    KMap<FileKey, KZelClassIdInfo*, FileKeyCompare> mByFile;
    KSet2<KZelClassIdInfo*> mOwned;
};

ClassRegistry& Classes()
{
    static KNeverDestroyed<ClassRegistry> registry;
    return registry.Get();
}

// A record under its name and, with a key, its file pair; a duplicate leaves the first class
// in place. False, with the registry unchanged, when memory runs out.
bool Enter(ClassRegistry& registry, KZelClassIdInfo* info, const char* name, const FileKey* key)
{
    const auto owned = registry.mOwned.Insert(info);
    if (!owned.mFirst)
        return false;
    const auto byName = registry.mByName.Insert(name, info);
    if (byName.mFirst && (!key || registry.mByFile.Insert(*key, info).mFirst))
        return true;
    if (byName.mSecond)
        registry.mByName.Remove(name);
    if (owned.mSecond)
        registry.mOwned.Remove(info);
    return false;
}

} // namespace

kZelClassId KZelSdkManager::Internal_RegisterZelClass(const char* name, const kZelClassId& parent,
                                                      kZelPlugConstructor creator, const char* fileTypeName,
                                                      const char* fileSubTypeName)
{
    if (!name || !*name)
        return kZelClassId();
    std::lock_guard<std::recursive_mutex> hold(ProcessLock());
    kZelClassId classId(name, parent, creator, fileTypeName, fileSubTypeName);
    if (!classId.IsValid())
        return classId;

    const FileKey key{classId.GetZelFileTypeName(), classId.GetZelFileSubTypeName()};
    if (Enter(Classes(), classId.mClassInfo, classId.GetName(), fileTypeName ? &key : nullptr))
        return classId;
    classId.Destroy();
    return kZelClassId();
}

bool KZelSdkManager::Internal_RegisterZelClass(const kZelClassId& classId)
{
    if (!classId.IsValid() || !*classId.GetName())
        return false;
    std::lock_guard<std::recursive_mutex> hold(ProcessLock());
    ClassRegistry& registry = Classes();
    return registry.mByName.Find(classId.GetName()) ||
           Enter(registry, classId.mClassInfo, classId.GetName(), nullptr);
}

kZelClassId KZelSdkManager::Internal_OverrideZelClass(const kZelClassId& classId, kZelPlugConstructor creator)
{
    std::lock_guard<std::recursive_mutex> hold(ProcessLock());
    classId.Override(creator);
    return classId;
}

void KZelSdkManager::Internal_UnregisterZelClass(const kZelClassId& classId)
{
    std::lock_guard<std::recursive_mutex> hold(ProcessLock());
    ClassRegistry& registry = Classes();
    KZelClassIdInfo* info = classId.mClassInfo;
    // Ownership is checked before the record is read: a stale id names freed memory.
    if (!info || !registry.mOwned.Find(info))
        return;
    // Objects whose class record is freed could not even be destroyed any more. While a
    // scene is being destroyed the lists name freed objects: nothing can be looked at then.
    std::vector<KZelSdkManager*> managers{this};
    for (KZelSdkManager* manager : LiveManagers()) {
        if (manager->mDestroyingSceneCount != 0)
            return;
        if (manager != this)
            managers.push_back(manager);
    }
    for (KZelSdkManager* manager : managers)
        manager->DestroyObjectsOfClass(classId);
    const auto* byName = registry.mByName.Find(classId.GetName());
    if (byName && byName->GetValue() == info)
        registry.mByName.Remove(classId.GetName());
    const FileKey key{classId.GetZelFileTypeName(), classId.GetZelFileSubTypeName()};
    const auto* byFile = registry.mByFile.Find(key);
    if (byFile && byFile->GetValue() == info)
        registry.mByFile.Remove(key);
    registry.mOwned.Remove(info);
    kZelClassId(info).Destroy();
}

void KZelSdkManager::DestroyObjectsOfClass(const kZelClassId& classId)
{
    std::vector<KZelObject*> targets;
    std::unordered_set<KZelObject*> remaining;
    for (int i = 0; i < mObjects.GetCount(); ++i) {
        KZelObject* object = mObjects.GetAt(i);
        // An object made through another class's creator is of this class by its runtime id.
        const bool ofClass = object->Is(classId) || object->IsRuntime(classId);
        if (ofClass && !object->IsBeingDestroyed() && remaining.insert(object).second)
            targets.push_back(object);
    }
    // One destruction may take others along (a scene its members): every object destroyed
    // is reported here, and one already gone is not met again.
    std::vector<KZelObject*> destroyed;
    std::vector<KZelObject*>* outer = mDestroyedWatch;
    mDestroyedWatch = &destroyed;
    size_t seen = 0;
    for (KZelObject* object : targets) {
        if (remaining.count(object) == 0)
            continue;
        object->Destroy(false, false);
        for (; seen < destroyed.size(); ++seen)
            remaining.erase(destroyed[seen]);
    }
    mDestroyedWatch = outer;
    if (outer)
        outer->insert(outer->end(), destroyed.begin(), destroyed.end());
}

void KZelSdkManager::UnregisterRuntimeZelClass(const char* name)
{
    std::lock_guard<std::recursive_mutex> hold(ProcessLock());
    const kZelClassId classId = FindClass(name);
    if (classId.IsValid())
        Internal_UnregisterZelClass(classId);
}

kZelClassId KZelSdkManager::FindClass(const char* name) const
{
    if (!name)
        return kZelClassId();
    std::lock_guard<std::recursive_mutex> hold(ProcessLock());
    const auto* record = Classes().mByName.Find(name);
    return kZelClassId(record ? record->GetValue() : nullptr);
}

kZelClassId KZelSdkManager::FindZelFileClass(const char* fileTypeName, const char* fileSubTypeName) const
{
    std::lock_guard<std::recursive_mutex> hold(ProcessLock());
    const FileKey key{fileTypeName ? fileTypeName : "", fileSubTypeName ? fileSubTypeName : ""};
    const auto* record = Classes().mByFile.Find(key);
    return kZelClassId(record ? record->GetValue() : nullptr);
}

kZelClassId KZelSdkManager::GetNextZelClass(const kZelClassId& classId) const
{
    std::lock_guard<std::recursive_mutex> hold(ProcessLock());
    const auto& byName = Classes().mByName;
    const auto* record = classId.IsValid() ? byName.Find(classId.GetName()) : byName.Minimum();
    if (record && classId.IsValid())
        record = record->Successor();
    return kZelClassId(record ? record->GetValue() : nullptr);
}

int KZelSdkManager::GetZelClassCount()
{
    std::lock_guard<std::recursive_mutex> hold(ProcessLock());
    return Classes().mByName.GetSize();
}

void KZelSdkManager::ReleaseClassRegistry()
{
    ClassRegistry& registry = Classes();
    registry.mByName.Clear();
    registry.mByFile.Clear();
    for (auto it = registry.mOwned.Begin(); it != registry.mOwned.End(); ++it)
        kZelClassId(it->GetValue()).Destroy();
    registry.mOwned.Clear();
}

} // namespace zelsdk_2012_0
