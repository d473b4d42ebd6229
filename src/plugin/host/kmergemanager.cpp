/*
 * Folds the objects of a load into the scene that already holds them. A caller adds objects with
 * their jobs and then calls Run, which records the merge information, keeps a copy of the batch
 * and carries out the jobs in order. Merge moves values, animation, connections and children to
 * the kept object, and TakeAway then forwards the handles and destroys the loaded one. The batch
 * refers to objects through handles, so entries follow those changes, while mTakenAway remembers
 * old addresses until the next Run or Clear.
 */
#include "plugin/host/kmergemanager.h"

#include "plugin/host/kentity.h"
#include "plugin/host/kmodel.h"
#include "plugin/host/kobject.h"
#include "plugin/host/kproperty.h"
#include "plugin/host/kdatatype.h"
#include "plugin/host/kscene.h"
#include "plugin/host/kzeloptions.h"

#include <algorithm>
#include <utility>
#include <vector>

namespace {

// The loaded plug's connections go to the kept one, with their types; one between the two goes.
void MoveConnections(KPlug& loaded, KPlug& kept)
{
    for (int i = 0; i < loaded.GetSrcCount(); ++i) {
        KPlug* source = loaded.GetSrc(i);
        if (source != &kept)
            kept.ConnectSrc(source, loaded.GetSrcType(i));
    }
    // The destinations and their types are gathered first, because DisconnectAll below wipes the
    // lists they are read from.
    std::vector<std::pair<KPlug*, int>> destinations;
    for (int i = 0; i < loaded.GetDstCount(); ++i)
        destinations.emplace_back(loaded.GetDst(i), loaded.GetDst(i)->GetConnectionType(&loaded));
    loaded.DisconnectAll();
    for (const auto& destination : destinations) {
        if (destination.first != &kept)
            destination.first->ConnectSrc(&kept, destination.second);
    }
}

// The scene that holds the object; null when it is in none.
const KEntity* EntityOf(const KObject& object)
{
    for (int i = 0; i < object.GetDstCount(); ++i) {
        if (object.GetDst(i)->Is(KEntity::ClassId))
            return static_cast<const KEntity*>(object.GetDst(i));
    }
    return nullptr;
}

void CopyValue(const KProperty& from, KProperty& to)
{
    // Types are compared by address. When they differ, the kept property keeps its own value,
    // though Merge still moves animation and connections to it.
    if (&from.GetDataType() != &to.GetDataType())
        return;
    std::vector<unsigned char> raw(from.GetDataType().GetRawSize());
    // Raw bytes are taken over only when the whole size was read, so a partial read never reaches
    // the kept property.
    if (!raw.empty() && from.GetRawData(raw.data(), raw.size()) == raw.size())
        to.SetRawData(raw.data());
    to.SetString(from.GetString().Buffer());
    to.GetEnumList() = from.GetEnumList();
}

} // namespace

KMergeInfo::EElementJob ConvertToMergeInfoElement(int element)
{
    switch (element) {
    case KSceneOption::eElementAppend:
        return KMergeInfo::eElementAppend;
    case KSceneOption::eElementMerge:
        return KMergeInfo::eElementMerge;
    case KSceneOption::eElementDiscard:
        return KMergeInfo::eElementDiscard;
    default:
        return KMergeInfo::eElementLoad;
    }
}

KMergeInfo::EAnimationJob ConvertToMergeInfoAnimation(bool animation)
{
    return animation ? KMergeInfo::eAnimationMerge : KMergeInfo::eAnimationDiscard;
}

void KMergeManager::SetMergeInfo(KObject* object, const KMergeInfo& info)
{
    // The key is the handle's id rather than the address.
    if (object)
        mInfo[object->GetPlugHdl().mId] = info;
}

bool KMergeManager::GetMergeInfo(KObject* object, KMergeInfo& info) const
{
    // A null object is treated as one without information, and info is then left untouched.
    const auto found = object ? mInfo.find(object->GetPlugHdl().mId) : mInfo.end();
    if (found == mInfo.end())
        return false;
    info = found->second;
    return true;
}

KMergeManager* Object_GetMergeManager()
{
    static KMergeManager manager;
    return &manager;
}

KObject* KMergeManager::KBatchEntry::GetObject() const { return static_cast<KObject*>(mObject.HKPlug()); }

void KMergeManager::Add(const char* name, KObject* object, KMergeInfo::EElementJob element,
                        KMergeInfo::EAnimationJob animation)
{
    if (!object)
        return;
    mBatch.push_back(KBatchEntry{KString(name), object->GetPlugHdl(), element, animation});
}

void KMergeManager::SetJobs(KObject* object, KMergeInfo::EElementJob element, KMergeInfo::EAnimationJob animation)
{
    if (!object)
        return;
    // The entries must change along with the stored information, since Run writes that information
    // again from them. An object added twice has both entries changed.
    for (KBatchEntry& entry : mBatch) {
        if (entry.GetObject() == object)
            entry.mElement = element, entry.mAnimation = animation;
    }
    SetMergeInfo(object, KMergeInfo(element, animation));
}

void KMergeManager::Run()
{
    mTakenAway.clear();
    // A pass of its own, ahead of the jobs: once a job has run, an entry's handle may read the
    // kept object or nothing.
    for (const KBatchEntry& entry : mBatch) {
        if (KObject* object = entry.GetObject())
            SetMergeInfo(object, KMergeInfo(entry.mElement, entry.mAnimation));
    }
    // The run is recorded with the jobs as they stand now. The batch itself stays filled until
    // Reset or Clear.
    mRuns.push_back(mBatch);
    for (const KBatchEntry& entry : mBatch) {
        KObject* loaded = entry.GetObject();
        // An object discarded through an earlier entry reads as null here and is skipped.
        if (!loaded || !loaded->IsMergeable())
            continue;
        if (entry.mElement == KMergeInfo::eElementDiscard) {
            TakeAway(*loaded, nullptr);
        } else if (entry.mElement == KMergeInfo::eElementMerge) {
            // Without a counterpart in the scene the loaded object simply stays.
            if (KObject* kept = FindKept(entry.mName.Buffer(), *loaded))
                Merge(*loaded, *kept, entry.mAnimation == KMergeInfo::eAnimationMerge);
        }
    }
}

KObject* KMergeManager::FindKept(const char* name, const KObject& loaded) const
{
    const KEntity* scene = EntityOf(loaded);
    KGenericObjectList found;
    if (scene)
        scene->FindAllObjectByName(name, loaded.GetClassId(), found);
    for (int i = 0; i < found.GetCount(); ++i) {
        KObject* candidate = found[i];
        // Objects of the same load never merge into each other. An entry merged earlier reads its
        // kept object through the forwarded handle, so that object counts as in the batch too and
        // is not chosen again.
        const bool inBatch = std::any_of(mBatch.begin(), mBatch.end(), [candidate](const KBatchEntry& entry) {
            return entry.GetObject() == candidate;
        });
        if (candidate != &loaded && candidate->GetClassId() == loaded.GetClassId() && !inBatch)
            return candidate;
    }
    return nullptr;
}

// Properties go first, then children, then the object's own connections. TakeAway comes last
// because it destroys the object all of these are read from.
void KMergeManager::Merge(KObject& loaded, KObject& kept, bool animation)
{
    KScene& scene = KCore::TheOne().GetScene();
    for (int p = 0; p < loaded.PropertyGetCount(); ++p) {
        KProperty* from = loaded.PropertyGet(p);
        KProperty* to = kept.FindPropertyByName(from->GetName());
        if (!to)
            to = kept.PropertyCreate(from->GetName(), from->GetDataType(), from->GetPropertyFlags(),
                                     from->Is(KEvaluationProperty::ClassId));
        // A property that could not be made is passed over; TakeAway later records it as gone
        // without a successor.
        if (!to)
            continue;
        CopyValue(*from, *to);
        for (int t = 0; t < scene.TakeGetCount(); ++t) {
            // Runs for each take of the scene, so no take keeps animation on a property about to
            // be destroyed.
            if (animation)
                scene[t]->MoveAnimation(*from, *to);
            else
                scene[t]->DeleteAnimation(*from);
        }
        MoveConnections(*from, *to);
        KPlug_ForwardHandles(from, to);
        mTakenAway[from] = to;
    }
    if (loaded.Is(KTransformNode::ClassId) && kept.Is(KTransformNode::ClassId)) {
        auto& from = static_cast<KTransformNode&>(loaded);
        // Child 0 is taken each time, which relies on a successful AddChild removing it from the
        // loaded node. A refusal ends the loop and leaves the remaining children where they are.
        while (from.GetChildCount() > 0 && static_cast<KTransformNode&>(kept).AddChild(from.GetChild(0))) {
        }
    }
    MoveConnections(loaded, kept);
    TakeAway(loaded, &kept);
}

void KMergeManager::TakeAway(KObject& loaded, KObject* kept)
{
    // Handles are forwarded while the object still exists; a null kept is the discard case.
    KPlug_ForwardHandles(&loaded, kept);
    mTakenAway[&loaded] = kept;
    // The properties a merge did not hand on go with their object.
    for (int p = 0; p < loaded.PropertyGetCount(); ++p)
        mTakenAway.emplace(loaded.PropertyGet(p), nullptr);
    loaded.Destroy();
}

KPlug* KMergeManager::GetTakenAway(const KPlug* plug, bool& takenAway) const
{
    const auto found = mTakenAway.find(plug);
    // The flag is needed because a null result alone could mean either discarded or not taken
    // away.
    takenAway = found != mTakenAway.end();
    return takenAway ? found->second : nullptr;
}

const std::vector<KMergeManager::KBatchEntry>* KMergeManager::GetRun(int index) const
{
    // The pointer leads into mRuns, so a later Run or Clear can make it invalid.
    return index >= 0 && index < GetRunCount() ? &mRuns[static_cast<size_t>(index)] : nullptr;
}
