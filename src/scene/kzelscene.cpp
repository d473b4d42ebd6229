// The forced destruction of a scene: everything it holds, and everything only they hold, goes
// in one sweep with the connection bookkeeping switched off.

#include "scene/kzelscene.h"

#include "core/kzelmemoryallocator.h"
#include "manager/kzelsdkmanager.h"
#include "object/kzeltypedproperty.h"
#include "scene/kzelpose.h"

#include <algorithm>
#include <cstdint>
#include <unordered_map>
#include <unordered_set>
#include <vector>

namespace zelsdk_2012_0 {

namespace {

/// The properties of an object, its root first.
std::vector<KZelProperty> PropertiesOf(const KZelObject* object)
{
    std::vector<KZelProperty> properties{object->GetRootProperty()};
    for (KZelProperty p = object->GetFirstProperty(); p.IsValid(); p = object->GetNextProperty(p))
        properties.push_back(p);
    return properties;
}

/// The owners of the property's sources, objects and single properties alike.
std::vector<KZelObject*> SourceOwners(const KZelProperty& property)
{
    std::vector<KZelObject*> owners;
    for (int i = 0; i < property.GetSrcObjectCount(); ++i)
        owners.push_back(property.GetSrcObject(i));
    for (int i = 0; i < property.GetSrcPropertyCount(); ++i)
        owners.push_back(property.GetSrcProperty(i).GetZelObject());
    return owners;
}

int DestinationCount(const KZelObject* object)
{
    int count = 0;
    for (const KZelProperty& p : PropertiesOf(object))
        count += p.GetDstObjectCount() + p.GetDstPropertyCount();
    return count;
}

/// Cuts the object's destination connections whose far end's owner is (or is not) killed.
void CutDestinations(KZelObject* object, const std::unordered_set<KZelObject*>& killed, bool farEndKilled)
{
    for (KZelProperty& p : PropertiesOf(object)) {
        for (int i = p.GetDstObjectCount() - 1; i >= 0; --i) {
            KZelObject* destination = p.GetDstObject(i);
            if (destination && (killed.count(destination) != 0) == farEndKilled)
                p.DisconnectDstObject(destination);
        }
        for (int i = p.GetDstPropertyCount() - 1; i >= 0; --i) {
            const KZelProperty destination = p.GetDstProperty(i);
            KZelObject* owner = destination.GetZelObject();
            if (owner && (killed.count(owner) != 0) == farEndKilled)
                p.DisconnectDstProperty(destination);
        }
    }
}

/// What dies with a scene: its members always, a deeper object when every connection into
/// it comes from an object that dies. The scene comes first.
class KZelKillSet
{
public:
    explicit KZelKillSet(KZelScene* scene)
    {
        std::vector<KZelObject*> roots{scene};
        for (int i = 0; i < scene->GetSrcObjectCount(); ++i)
            roots.push_back(scene->GetSrcObject(i));
        for (KZelObject* root : roots)
            Visit(root);
        for (KZelObject* root : roots)
            CutDestinations(root, mKilled, false);
        // Reached but held from outside: they stay, without their ties to what goes.
        std::vector<KZelObject*> survivors;
        for (const auto& entry : mOutstanding)
            survivors.push_back(entry.first);
        std::sort(survivors.begin(), survivors.end(), [](KZelObject* a, KZelObject* b) {
            return reinterpret_cast<uintptr_t>(a) < reinterpret_cast<uintptr_t>(b);
        });
        for (KZelObject* survivor : survivors)
            CutDestinations(survivor, mKilled, true);
    }

    const std::vector<KZelObject*>& Objects() const { return mOrder; }

private:
    // An explicit stack: ownership chains may be longer than the call stack allows.
    void Visit(KZelObject* first)
    {
        std::vector<KZelObject*> stack{first};
        while (!stack.empty()) {
            KZelObject* object = stack.back();
            stack.pop_back();
            mOutstanding.erase(object);
            if (!mKilled.insert(object).second)
                continue;
            mOrder.push_back(object);
            std::vector<KZelObject*> ready;
            for (const KZelProperty& p : PropertiesOf(object)) {
                for (KZelObject* source : SourceOwners(p)) {
                    if (source && Release(source))
                        ready.push_back(source);
                }
            }
            stack.insert(stack.end(), ready.rbegin(), ready.rend());
        }
    }

    /// One connection into the source comes from a killed object; true when that was the last.
    bool Release(KZelObject* source)
    {
        auto found = mOutstanding.find(source);
        if (found == mOutstanding.end())
            found = mOutstanding.emplace(source, DestinationCount(source)).first;
        return --found->second <= 0;
    }

    std::unordered_set<KZelObject*> mKilled;
    std::unordered_map<KZelObject*, int> mOutstanding;
    std::vector<KZelObject*> mOrder;
};

} // namespace

bool KZelScene::AddPose(KZelPose* pose) { return pose && ConnectSrcObject(pose); }

bool KZelScene::RemovePose(KZelPose* pose) { return pose && DisconnectSrcObject(pose); }

bool KZelScene::RemovePose(int index) { return RemovePose(GetPose(index)); }

int KZelScene::GetPoseCount() const { return GetSrcObjectCount(KZelPose::ClassId); }

KZelPose* KZelScene::GetPose(int index) const
{
    return index < 0 ? nullptr : KZelCheckedCast<KZelPose>(GetSrcObject(KZelPose::ClassId, index));
}

void KZelScene::ForceKill()
{
    if (!BeginDestroy())
        return;
    KZelSdkManager* manager = GetZelSdkManager();
    if (manager) {
        manager->IncreaseDestroyingSceneFlag();
        manager->UnregisterObject(this);
    }
    SetWipeMode(true);
    const KZelKillSet kill(this);
    const std::vector<KZelObject*>& objects = kill.Objects();
    for (KZelObject* object : objects)
        object->WipeAllConnections();
    for (size_t i = 1; i < objects.size(); ++i)
        objects[i]->Destroy(false, false);
    KZelDocument::Destruct(true, true);
    SetWipeMode(false);
    if (manager)
        manager->DecreaseDestroyingSceneFlag();
    void* block = dynamic_cast<void*>(this);
    this->~KZelScene();
    ZelSdkFree(block);
}

} // namespace zelsdk_2012_0
