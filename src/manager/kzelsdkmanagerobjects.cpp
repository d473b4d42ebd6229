// Objects made from class ids, the lists they are registered in, their unregistration while a
// scene is being destroyed, and which source objects go with an object destroyed.

#include "manager/kzelsdkmanager.h"
#include "manager/kzelbackgroundwork.h"
#include "manager/kzelusernotification.h"
#include "geometry/kzelcluster.h"
#include "geometry/kzeldeformer.h"
#include "geometry/kzelgeometry.h"
#include "geometry/kzelgeometryweightedmap.h"
#include "geometry/kzelskin.h"
#include "geometry/kzelsurfacematerial.h"
#include "geometry/kzeltexture.h"
#include "object/kzelobject.h"
#include "scene/kzelconstraint.h"
#include "scene/kzelnode.h"
#include "scene/kzelnodeattribute.h"
#include "scene/kzelpose.h"
#include "scene/kzelreference.h"
#include "scene/kzelscene.h"

#include <algorithm>
#include <cstdint>
#include <vector>

namespace zelsdk_2012_0 {

namespace {

/// The addresses of the objects a scene's destruction unregistered: the pass that drops them
/// from every list asks each entry once, so the lists need no sort before it.
class KPendingSet
{
public:
    explicit KPendingSet(const KArrayTemplate<KZelObject*>& pending)
    {
        size_t size = 16;
        while (size < 2 * static_cast<size_t>(pending.GetCount()))
            size *= 2;
        mMask = size - 1;
        mSlots.assign(size, 0);
        for (int i = 0; i < pending.GetCount(); ++i) {
            const uintptr_t key = reinterpret_cast<uintptr_t>(pending.GetAt(i));
            size_t slot = Home(key);
            while (mSlots[slot] != 0 && mSlots[slot] != key)
                slot = (slot + 1) & mMask;
            mSlots[slot] = key;
        }
    }

    bool Contains(const KZelObject* object) const
    {
        const uintptr_t key = reinterpret_cast<uintptr_t>(object);
        for (size_t slot = Home(key); mSlots[slot] != 0; slot = (slot + 1) & mMask) {
            if (mSlots[slot] == key)
                return true;
        }
        return false;
    }

private:
    size_t Home(uintptr_t key) const { return static_cast<size_t>(((key >> 4) * 0x9E3779B97F4A7C15ull) >> 32) & mMask; }

    std::vector<uintptr_t> mSlots;
    size_t mMask = 0;
};

/// Removes the pending objects from the list, every entry of each; what stays ends in address
/// order, as nested destructions expect of it.
void RemovePending(KZelObjectList& list, const KPendingSet& pending)
{
    const auto byAddress = [](KZelObject* a, KZelObject* b) {
        return reinterpret_cast<uintptr_t>(a) < reinterpret_cast<uintptr_t>(b);
    };
    KZelObject** entries = list.GetArray();
    int kept = 0;
    for (int i = 0; i < list.GetCount(); ++i) {
        if (!pending.Contains(entries[i]))
            entries[kept++] = entries[i];
    }
    // Nested scene destructions run a pass at every level, and between passes nothing is
    // appended: what stays is then already in order and needs no second sort.
    if (!std::is_sorted(entries, entries + kept, byAddress))
        std::sort(entries, entries + kept, byAddress);
    list.Rearranged(kept);
}

} // namespace

const kZelClassId* KZelSdkManager::KindClass(int kind)
{
    switch (kind) {
    case eKindNode:
        return &KZelNode::ClassId;
    case eKindTexture:
        return &KZelTexture::ClassId;
    case eKindCluster:
        return &KZelCluster::ClassId;
    case eKindSurfaceMaterial:
        return &KZelSurfaceMaterial::ClassId;
    case eKindDocument:
        return &KZelDocument::ClassId;
    case eKindScene:
        return &KZelScene::ClassId;
    default:
        return nullptr;
    }
}

bool KZelSdkManager::IsOfKind(const KZelObject* object, int kind)
{
    const kZelClassId* classId = KindClass(kind);
    return classId && object->Is(*classId);
}

KZelObject* KZelSdkManager::CreateNewObjectFromClassId(const kZelClassId& classId, const char* name,
                                                       KZelObject* container, const KZelObject* from)
{
    KZelPlug* plug = classId.Create(*this, name, from);
    if (!plug)
        return nullptr;
    KZelObject* object = dynamic_cast<KZelObject*>(plug);
    if (!object) {
        // Only objects are kept; anything else a run-time class made goes back at once.
        plug->Destroy(false, false);
        return nullptr;
    }
    object->SetRuntimeClassId(from ? from->GetRuntimeClassId() : classId);
    // An object the manager cannot list would never be destroyed by it.
    if (!Register(object)) {
        object->Destroy(false, false);
        return nullptr;
    }
    if (container)
        container->GetRootProperty().ConnectSrcObject(object, eZelConnectionNone);
    return object;
}

KZelPlug* KZelSdkManager::CreateClass(KZelObject* container, const kZelClassId& classId, const char* name,
                                      const char*, const char*)
{
    return CreateNewObjectFromClassId(classId, name, container, nullptr);
}

KZelPlug* KZelSdkManager::CreateClass(const kZelClassId& classId, const char* name, const char*, const char*)
{
    return CreateNewObjectFromClassId(classId, name, nullptr, nullptr);
}

bool KZelSdkManager::CanDestroyZelSrcObject(KZelObject* object, KZelObject* source, bool recursive, bool) const
{
    if (!object || !source)
        return false;
    if (object->Is(KZelNode::ClassId)) {
        if (source->Is(KZelNode::ClassId))
            return recursive;
        // An attribute that another node shows stays with that node.
        if (source->Is(KZelNodeAttribute::ClassId))
            return source->GetRootProperty().GetDstObjectCount(KZelNode::ClassId) < 2;
        return source->Is(KZelConstraint::ClassId) || source->Is(KZelDeformer::ClassId);
    }
    if (object->Is(KZelNodeAttribute::ClassId)) {
        return object->Is(KZelGeometry::ClassId) &&
               (source->Is(KZelDeformer::ClassId) || source->Is(KZelGeometryWeightedMap::ClassId));
    }
    if (object->Is(KZelDeformer::ClassId))
        return object->Is(KZelSkin::ClassId) && source->Is(KZelCluster::ClassId);
    // A scene takes all its sources with it.
    return object->Is(KZelScene::ClassId);
}

int KZelSdkManager::GetBindPoseCount(KZelScene* scene) const
{
    int count = 0;
    for (int i = 0; scene && i < scene->GetPoseCount(); ++i) {
        const KZelPose* pose = scene->GetPose(i);
        count += pose && pose->IsBindPose() ? 1 : 0;
    }
    return count;
}

// ---------------------------------------------------------------------------------------
// References

int KZelSdkManager::AddReference(KZelReference* reference)
{
    // A reference of another manager would outlive its entry here.
    if (!reference || reference->GetZelSdkManager() != this)
        return -1;
    const int index = mReferences.Add(reference);
    if (index < 0)
        return -1;
    if (mProtectedObjects.Add(reference) < 0) {
        mReferences.RemoveLast();
        return -1;
    }
    return index;
}

bool KZelSdkManager::RemoveReference(KZelReference* reference) { return mReferences.RemoveIt(reference); }

bool KZelSdkManager::ClearReference(KZelReference* reference)
{
    return mProtectedObjects.RemoveIt(reference);
}

KZelReference* KZelSdkManager::GetReference(int index) const
{
    return index >= 0 && index < mReferences.GetCount() ? mReferences.GetAt(index) : nullptr;
}

// ---------------------------------------------------------------------------------------
// Registration

void KZelSdkManager::RegisterObject(const KZelPlug* plug)
{
    KZelObject* object = dynamic_cast<KZelObject*>(const_cast<KZelPlug*>(plug));
    if (object)
        Register(object);
}

bool KZelSdkManager::Register(KZelObject* object)
{
    // An object of another manager would stay listed here after its own manager let it go.
    if (object->GetZelSdkManager() != this || mObjects.Add(object) < 0)
        return false;
    object->SetRegistrationCount(object->GetRegistrationCount() + 1);
    for (int kind = 0; kind < eKindCount; ++kind) {
        if (IsOfKind(object, kind) && mKindObjects[kind].Add(object) < 0) {
            // Out of memory: listed nowhere rather than in some lists only.
            RemoveFromLists(object, false);
            return false;
        }
    }
    return true;
}

void KZelSdkManager::UnregisterObject(const KZelPlug* plug)
{
    if (KZelObject* object = dynamic_cast<KZelObject*>(const_cast<KZelPlug*>(plug)))
        Unregister(object, false);
}

void KZelSdkManager::UnregisterDestroyed(KZelObject* object)
{
    // No list may keep naming it.
    while (mProtectedObjects.RemoveIt(object))
        continue;
    for (int i = mReferences.GetCount() - 1; i >= 0; --i) {
        if (static_cast<KZelObject*>(mReferences.GetAt(i)) == object)
            mReferences.RemoveAt(i);
    }
    ForgetLibrary(object);
    if (mDestroyedWatch)
        mDestroyedWatch->push_back(object);
    Unregister(object, true);
}

void KZelSdkManager::Unregister(KZelObject* object, bool everyEntry)
{
    if (object->GetRegistrationCount() == 0)
        return;
    if (mDestroyingSceneCount == 0) {
        RemoveFromLists(object, everyEntry);
        return;
    }
    // The scene's pass removes every entry of the object at once, from every list it is in.
    object->SetRegistrationCount(0);
    mPendingObjects.Add(object);
}

void KZelSdkManager::RemoveFromLists(KZelObject* object, bool everyEntry)
{
    const int entries = everyEntry ? object->GetRegistrationCount() : 1;
    for (int n = 0; n < entries; ++n) {
        if (!mObjects.RemoveIt(object))
            break;
        object->SetRegistrationCount(object->GetRegistrationCount() - 1);
        // Registering lists an object under the kinds it is of, which stay the same while it
        // lives: the other lists are not searched, as a search for an object a list lacks
        // records the whole list.
        for (int kind = 0; kind < eKindCount; ++kind) {
            if (IsOfKind(object, kind))
                mKindObjects[kind].RemoveIt(object);
        }
    }
}

void KZelSdkManager::RegisterObjects(const KArrayTemplate<KZelObject*>& objects)
{
    for (int i = 0; i < objects.GetCount(); ++i)
        RegisterObject(objects.GetAt(i));
}

void KZelSdkManager::UnregisterObjects(const KArrayTemplate<KZelObject*>& objects)
{
    for (int i = 0; i < objects.GetCount(); ++i)
        UnregisterObject(objects.GetAt(i));
}

void KZelSdkManager::IncreaseDestroyingSceneFlag()
{
    // Only registered objects become pending, each once: room for all of them, taken before
    // the outermost sweep's frees begin, spares the allocator a growing copy in their midst.
    if (mDestroyingSceneCount++ > 0)
        return;
    mPendingObjects.Reserve(mObjects.GetCount());
}

void KZelSdkManager::DecreaseDestroyingSceneFlag()
{
    if (mDestroyingSceneCount <= 0)
        return;
    {
        const KPendingSet pending(mPendingObjects);
        RemovePending(mObjects, pending);
        for (int kind = 0; kind < eKindCount; ++kind)
            RemovePending(mKindObjects[kind], pending);
    }
    mPendingObjects.Clear();
    --mDestroyingSceneCount;
}

KZelObject* KZelSdkManager::GetObject(int index) const
{
    return index >= 0 && index < mObjects.GetCount() ? mObjects.GetAt(index) : nullptr;
}

int KZelSdkManager::GetSrcObjectCount(const KZelDocument*) const { return mKindObjects[eKindDocument].GetCount(); }

KZelDocument* KZelSdkManager::GetSrcObject(const KZelDocument*, int index) const
{
    const KZelObjectList& list = mKindObjects[eKindDocument];
    return index >= 0 && index < list.GetCount() ? static_cast<KZelDocument*>(list.GetAt(index)) : nullptr;
}

int KZelSdkManager::GetSrcObjectCount(const KZelScene*) const { return mKindObjects[eKindScene].GetCount(); }

KZelScene* KZelSdkManager::GetSrcObject(const KZelScene*, int index) const
{
    const KZelObjectList& list = mKindObjects[eKindScene];
    return index >= 0 && index < list.GetCount() ? static_cast<KZelScene*>(list.GetAt(index)) : nullptr;
}

int KZelSdkManager::GetSrcObjectCount(const KZelNode*) const { return mKindObjects[eKindNode].GetCount(); }

KZelNode* KZelSdkManager::GetSrcObject(const KZelNode*, int index) const
{
    const KZelObjectList& list = mKindObjects[eKindNode];
    return index >= 0 && index < list.GetCount() ? static_cast<KZelNode*>(list.GetAt(index)) : nullptr;
}

int KZelSdkManager::GetSrcObjectCount(const KZelTexture*) const { return mKindObjects[eKindTexture].GetCount(); }

KZelTexture* KZelSdkManager::GetSrcObject(const KZelTexture*, int index) const
{
    const KZelObjectList& list = mKindObjects[eKindTexture];
    return index >= 0 && index < list.GetCount() ? static_cast<KZelTexture*>(list.GetAt(index)) : nullptr;
}

int KZelSdkManager::GetSrcObjectCount(const KZelCluster*) const { return mKindObjects[eKindCluster].GetCount(); }

KZelCluster* KZelSdkManager::GetSrcObject(const KZelCluster*, int index) const
{
    const KZelObjectList& list = mKindObjects[eKindCluster];
    return index >= 0 && index < list.GetCount() ? static_cast<KZelCluster*>(list.GetAt(index)) : nullptr;
}

int KZelSdkManager::GetSrcObjectCount(const KZelSurfaceMaterial*) const
{
    return mKindObjects[eKindSurfaceMaterial].GetCount();
}

KZelSurfaceMaterial* KZelSdkManager::GetSrcObject(const KZelSurfaceMaterial*, int index) const
{
    const KZelObjectList& list = mKindObjects[eKindSurfaceMaterial];
    return index >= 0 && index < list.GetCount() ? static_cast<KZelSurfaceMaterial*>(list.GetAt(index)) : nullptr;
}

// ---------------------------------------------------------------------------------------
// Clear

void KZelSdkManager::DestroyFirst(KZelObjectList& list, bool recursive)
{
    // Destroy takes every entry of the object out of every list, so the loops advance.
    list.GetAt(0)->Destroy(recursive, false);
}

void KZelSdkManager::Clear(KArrayTemplate<kZelClassId>* keep, bool destroyUserNotification)
{
    // The objects a background import or export works on are among those destroyed.
    KZelBackgroundWork::WaitFor(*this);
    // Destroyed objects stay listed until the scene is gone: the loops below would meet them
    // again.
    if (mDestroyingSceneCount != 0)
        return;
    while (mKindObjects[eKindScene].GetCount() > 0)
        DestroyFirst(mKindObjects[eKindScene], true);
    while (mKindObjects[eKindNode].GetCount() > 0)
        DestroyFirst(mKindObjects[eKindNode], true);
    for (int i = 0; i < mProtectedObjects.GetCount(); ++i)
        Unregister(mProtectedObjects.GetAt(i), true);
    while (mKindObjects[eKindDocument].GetCount() > 0)
        DestroyFirst(mKindObjects[eKindDocument], true);

    KArrayTemplate<KZelObject*> kept;
    for (int k = 0; keep && k < keep->GetCount(); ++k) {
        const kZelClassId classId = keep->GetAt(k);
        for (int i = 0; i < mObjects.GetCount(); ++i) {
            KZelObject* object = mObjects.GetAt(i);
            if (object->GetRuntimeClassId() == classId && kept.Find(object) < 0)
                kept.Add(object);
        }
    }
    for (int i = 0; i < kept.GetCount(); ++i)
        Unregister(kept.GetAt(i), true);

    while (mObjects.GetCount() > 0)
        DestroyFirst(mObjects, false);

    RegisterObjects(kept);
    RegisterObjects(mProtectedObjects);
    if (destroyUserNotification)
        KZelUserNotification::Destroy(this);
}

} // namespace zelsdk_2012_0
