// Step 7 of an export: the scene's global settings, the document information, the selected
// takes with the animation of every paired property, and the active take.

#include "animation/kzelanimcurvenode.h"
#include "animation/kzelanimlayer.h"
#include "animation/kzelanimstack.h"
#include "math/kzelcolor.h"
#include "object/kzelcriteria.h"
#include "object/kzelpropertyentry.h"
#include "object/kzelproperty.h"
#include "scene/kzeldocumentinfo.h"
#include "scene/kzelglobalsettings.h"
#include "scene/kzelscene.h"
#include "scene/kzeltakeinfo.h"
#include "scene/kzelthumbnail.h"
#include "plugin/host/kanimationstack.h"
#include "plugin/host/kentity.h"
#include "plugin/host/kimage.h"
#include "plugin/host/kmodel.h"
#include "plugin/host/kprogress.h"
#include "plugin/host/kproperty.h"
#include "plugin/host/kscene.h"
#include "plugin/host/ksceneinfo.h"
#include "plugin/host/kshading.h"
#include "plugin/host/ktime.h"
#include "plugin/zelam.h"
#include "plugin/zelamcurves.h"
#include "plugin/zelamexport.h"
#include "plugin/zelamtimes.h"

#include <algorithm>
#include <memory>
#include <new>
#include <vector>

namespace sdk = zelsdk_2012_0;

namespace {

// The three names below go into both the Original and the LastSaved fields of the document
// information, so an export overwrites whatever either group held before.
constexpr char kVendor[] = "Brixtane";
constexpr char kApplication[] = "Animora";
constexpr char kVersion[] = "2012";

void SetText(sdk::KZelTypedProperty<sdk::KString>& property, const char* text) { property.Set(sdk::KString(text)); }

// A new thumbnail of the scene from a copy of the host's image: the conversion reshapes the
// image it is given, and a save leaves the host's own as it is.
sdk::KZelThumbnail* ThumbnailOf(const KImage* image, sdk::KZelScene* scene)
{
    // The deleter hands the copy back through Destroy on each way out of the function, including
    // the early return below.
    std::unique_ptr<KImage, void (*)(KImage*)> copy(KImageCreate(), [](KImage* doomed) { doomed->Destroy(); });
    if (!copy->Init(image->GetWidth(), image->GetHeight(), image->GetFormat()))
        return nullptr;
    copy->CopyPixels(image->GetBuffer(), image->GetBufferSize());
    sdk::KZelThumbnail* thumbnail = sdk::KZelThumbnail::Create(scene, "");
    if (ZelAM_ToZelThumbnail(copy.get(), thumbnail))
        return thumbnail;
    // A failed conversion must not leave a half-made thumbnail behind in the scene it was created
    // in, so it is destroyed before null is returned.
    if (thumbnail)
        thumbnail->Destroy();
    return nullptr;
}

// Reuses the scene's document information when there is one, so fields not set here keep their
// values. If none can be created, the scene stays without it, and FillSceneInformation, which asks
// the scene again, then copies nothing.
void FillDocumentInfo(sdk::KZelScene* scene, const sdk::zelDateTime& now)
{
    sdk::KZelDocumentInfo* info = scene->GetDocumentInfo();
    if (!info) {
        info = sdk::KZelDocumentInfo::Create(scene, "DocumentInfo");
        if (!info)
            return;
        scene->SetDocumentInfo(info);
    }
    SetText(info->Original_ApplicationVendor, kVendor);
    SetText(info->Original_ApplicationName, kApplication);
    SetText(info->Original_ApplicationVersion, kVersion);
    SetText(info->Original_FileName, "");
    info->Original_DateTime_GMT.Set(now);
    SetText(info->LastSaved_ApplicationVendor, kVendor);
    SetText(info->LastSaved_ApplicationName, kApplication);
    SetText(info->LastSaved_ApplicationVersion, kVersion);
    info->LastSaved_DateTime_GMT.Set(now);
}

// Copies the texts and the thumbnail of the entity's first KSceneInfo object. A missing entity,
// document information or scene info leaves the fields as they are. Must run after
// FillDocumentInfo, which makes the information this one fills in.
void FillSceneInformation(sdk::KZelScene* scene, KEntity* entity)
{
    sdk::KZelDocumentInfo* info = scene->GetDocumentInfo();
    KObject* object = entity && info ? entity->Get(0, KSceneInfo::ClassId) : nullptr;
    if (!object)
        return;
    const auto* sceneInfo = static_cast<KSceneInfo*>(object);
    info->mTitle = sceneInfo->GetTitle();
    info->mSubject = sceneInfo->GetSubject();
    info->mAuthor = sceneInfo->GetAuthor();
    info->mKeywords = sceneInfo->GetKeywords();
    info->mRevision = sceneInfo->GetRevision();
    info->mComment = sceneInfo->GetComment();
    if (const KImage* image = sceneInfo->GetThumbnail()) {
        if (sdk::KZelThumbnail* thumbnail = ThumbnailOf(image, scene))
            info->SetSceneThumbnail(thumbnail);
    }
}

// Whether any take animates the property with keys, on any of its layers.
bool IsAnyTakeKeyFrameAnimated(KProperty* property)
{
    // This asks every take of the host scene, including those not selected for export. One node on
    // one layer is enough to answer true. The cost is takes times layers for each property, which
    // is why walks after the first use the recorded pairs instead.
    const KScene& scene = KCore::TheOne().GetScene();
    for (int t = 0; t < scene.TakeGetCount(); ++t) {
        KTake* take = scene.FindTake(t);
        for (int l = 0; l < take->GetLayerCount(); ++l) {
            if (take->GetAnimationNode(property, take->GetLayerAt(l)->GetLayerInfo().GetLayerID(), false))
                return true;
        }
    }
    return false;
}

// The stack's layer of that index, made (with the layers before it) when missing.
sdk::KZelAnimLayer* StackLayer(sdk::KZelScene* scene, sdk::KZelAnimStack* stack, int index)
{
    // The layer count serves as the next layer's number. Asking for index 2 of a stack with one
    // layer makes Layer1 and Layer2, then the count of 3 ends the loop. If a later one fails, the
    // layers added before it stay in the stack.
    while (stack->GetMemberCount(sdk::KZelCriteria::ObjectType(sdk::KZelAnimLayer::ClassId)) <= index) {
        const sdk::KString name = sdk::KString("Layer") + stack->GetMemberCount(sdk::KZelCriteria::ObjectType(sdk::KZelAnimLayer::ClassId));
        sdk::KZelAnimLayer* layer = sdk::KZelAnimLayer::Create(scene, name.Buffer());
        if (!layer || !stack->AddMember(layer))
            return nullptr;
    }
    return static_cast<sdk::KZelAnimLayer*>(stack->GetMember(sdk::KZelCriteria::ObjectType(sdk::KZelAnimLayer::ClassId), index));
}

// StackLayer through the layers that one take's walk met already: every property of the take
// asks the same stack for the same few layers.
sdk::KZelAnimLayer* KnownStackLayer(sdk::KZelScene* scene, sdk::KZelAnimStack* stack, int index,
                                    std::vector<sdk::KZelAnimLayer*>* known)
{
    // Without a list to remember in, each call goes to the stack itself.
    if (!known)
        return StackLayer(scene, stack, index);
    const size_t slot = static_cast<size_t>(index);
    // A null slot means that the layer has not been found yet. The slot number is the whole key,
    // so one list must not be used for two stacks.
    if (slot < known->size() && (*known)[slot])
        return (*known)[slot];
    sdk::KZelAnimLayer* layer = StackLayer(scene, stack, index);
    // A failure is not remembered, so the next property that needs the layer tries again. If index
    // 2 is asked for first, the list grows to three slots, with 0 and 1 still null.
    if (layer) {
        if (slot >= known->size())
            known->resize(slot + 1, nullptr);
        (*known)[slot] = layer;
    }
    return layer;
}

// Gives a member a value for one scope and its own back after, however the scope ends.
template <typename T>
class ScopedValue
{
public:
    // The old value is saved before the slot is overwritten. The slot is held by reference and
    // must outlive this object.
    ScopedValue(T& slot, T value) : mSlot(slot), mSaved(slot) { mSlot = value; }
    ~ScopedValue() { mSlot = mSaved; }
    ScopedValue(const ScopedValue&) = delete;
    ScopedValue& operator=(const ScopedValue&) = delete;

private:
    T& mSlot;
    T mSaved;
};

} // namespace

// Writes the global settings and document information first, then exports each selected take, and
// last chooses the active take and gives the stacks their stored names. The result of ExportTake
// is not looked at, so a take the host cannot find is passed over and the others still go out.
bool ZelAM::ExportSettings()
{
    ZelAM_ProfilerBlock block("ZelAM::ExportSettings");
    sdk::KZelGlobalSettings& settings = mScene->GetGlobalSettings();
    KRenderer* renderer = KShaders_GetRenderer();
    if (mOptions.mCurrentCamera.Get() && renderer->GetCurrentCamera())
        settings.SetDefaultCamera(renderer->GetCurrentCamera()->GetObjectLabelName().Buffer());
    if (mOptions.mGlobalLighting.Get() && renderer->GetGlobalLight()) {
        double rgba[4];
        renderer->GetGlobalLight()->GetAmbientColor(rgba);
        settings.SetAmbientColor(sdk::KZelColor(rgba[0], rgba[1], rgba[2], rgba[3]));
    }
    if (mOptions.mTimeSettings.Get()) {
        settings.SetTimeMode(static_cast<sdk::KTime::ETimeMode>(ZelAM_ToZelTimeMode(KTime_GetGlobalTimeMode())));
        if (KTimingManager* timing = BCore_GetTimingManager())
            settings.SetTimelineDefaultTimeSpan(ZelAM_ToZelTimeSpan(KTimeSpan(timing->GetBegin(0), timing->GetEnd(0))));
    }
    // A time that was read earlier is kept, so the creation and save stamps agree with each other
    // and with any earlier use of the same reading.
    if (!mSaveDateTimeRead) {
        mSaveDateTime = ZelAM_ReadClock();
        mSaveDateTimeRead = true;
    }
    FillDocumentInfo(mScene, mSaveDateTime);
    FillSceneInformation(mScene, mEntity);

    KScene& hostScene = KCore::TheOne().GetScene();
    KTake* current = hostScene.GetCurrentTake(true);
    KProgress* progress = KGetGlobalProgress(true);
    progress->SetStepCount(mOptions.GetTakeCount());
    // During the take loop this holds the name of the host's current take. It is emptied after the
    // loop because the choice of the active take below reads an empty name as "none chosen yet".
    mCurrentTakeName = current ? current->GetTakeName() : KString();
    // Both records belong to one run over the takes: one holds indices into mPropertyPairs, the
    // other plain pointers to layers and curve nodes. They are cleared before and after the loop
    // so that no later run meets stale entries.
    mAnimatedPairs.clear();
    mMadeCurveNodes.clear();
    {
        // ExportTakeAnimation moves this state on to eLater inside the loop. The scope puts back
        // the value from before the loop once the takes are done.
        const ScopedValue<TakeWalk> walk(mTakeWalk, TakeWalk::eFirst);
        // Option records and host takes share their index: record i describes the take that
        // FindTake(i) returns.
        for (int i = 0; i < mOptions.GetTakeCount(); ++i) {
            const KZelOptionsTake record = *mOptions.GetTake(i);
            if (!record.mSelected)
                continue;
            progress->Step((KString("Exporting Take: ") + record.mStoredName).Buffer());
            ExportTake(hostScene.FindTake(i), record);
        }
    }
    mAnimatedPairs.clear();
    mMadeCurveNodes.clear();
    progress->End();
    mCurrentTakeName.Empty();

    KString activeStoredName;
    bool active = false;
    for (int i = 0; i < mOptions.GetTakeCount(); ++i) {
        const KZelOptionsTake* record = mOptions.GetTake(i);
        if (!record->mSelected)
            continue;
        KTake* take = hostScene.FindTake(i);
        // The host's current take wins if it is selected; otherwise the first selected take that
        // exists does. With A, B and C selected and B current, A is taken first, B replaces it,
        // and C finds the name already set. If the current take is not selected, A stays. The
        // comparison ignores case.
        if (current && record->mName.CompareNoCase(current->GetTakeName().Buffer()) == 0) {
            mCurrentTakeName = record->mName;
            activeStoredName = record->mStoredName;
            active = true;
        } else if (mCurrentTakeName.IsEmpty() && take) {
            mCurrentTakeName = take->GetTakeName();
            activeStoredName = record->mStoredName;
            active = true;
        }
        // Stacks get their stored names only now, since ExportTake finds each one by the record's
        // mName. Renaming inside the take loop could let a later take find a stack that had
        // already been given another name.
        if (KAnimationStack* hostStack = take ? take->GetAnimationStack() : nullptr) {
            if (sdk::KZelObject* stack = mHostToSdk.Find(hostStack))
                stack->SetName(record->mStoredName.Buffer());
        }
    }
    // With no active take found, the scene keeps the stack name it has. Otherwise this replaces
    // the name that the last ExportTake left there, using the stored name that the stack now
    // carries.
    if (active) {
        mScene->ActiveAnimStackName.Set(sdk::KString(activeStoredName.Buffer()));
        if (sdk::KZelTakeInfo* info = mScene->GetTakeInfo(sdk::KString(mCurrentTakeName.Buffer()))) {
            // SetTakeInfo is given a separate copy rather than a reference to the record that
            // GetTakeInfo returned.
            const sdk::KZelTakeInfo copy(*info);
            mScene->SetTakeInfo(copy);
        }
    }
    return true;
}

// Fills and stores the take information, then exports the animation into the stack made for the
// take. Returns false for a null take before anything is touched, so such a take does not use up
// the first walk.
bool ZelAM::ExportTake(KTake* take, const KZelOptionsTake& record)
{
    ZelAM_ProfilerBlock block("ZelAM::ExportTake");
    if (!take)
        return false;
    // Starting from the information already stored under this name keeps the fields that are not
    // assigned below.
    sdk::KZelTakeInfo info;
    if (const sdk::KZelTakeInfo* existing = mScene->GetTakeInfo(sdk::KString(record.mStoredName.Buffer())))
        info = *existing;
    info.mName = record.mName.Buffer();
    info.mImportName = record.mStoredName.Buffer();
    info.mLocalTimeSpan = ZelAM_ToZelTimeSpan(take->GetLocalTimeSpan());
    info.mReferenceTimeSpan = ZelAM_ToZelTimeSpan(take->GetReferenceTimeSpan());
    info.mDescription = take->GetComments().Buffer();
    info.mSelect = true;
    if (const KImage* image = take->GetThumbnail()) {
        if (sdk::KZelThumbnail* thumbnail = ThumbnailOf(image, mScene))
            info.SetTakeThumbnail(thumbnail);
    }
    // The stack may be missing. The walk below still runs then: flags and plain values are set,
    // and properties owned by a layer still get their curves, but the others get no animation.
    auto* stack = static_cast<sdk::KZelAnimStack*>(
        mScene->GetRootProperty().FindSrcObject(sdk::KZelAnimStack::ClassId, record.mName.Buffer(), 0));
    mScene->ActiveAnimStackName.Set(info.mName);
    mScene->SetTakeInfo(info);
    return ExportTakeAnimation(take, stack);
}

// Takes a full walk over the property pairs for the first take and a short one for later takes.
// The full walk sets flags and static values and records in mAnimatedPairs which pairs need
// curves; the short one visits just those. If mTakeWalk is neither eFirst nor eLater, the walk is
// full and records nothing.
bool ZelAM::ExportTakeAnimation(KTake* take, sdk::KZelAnimStack* stack)
{
    KProgress* progress = KGetGlobalProgress(true);
    progress->SetStepCount(mPropertyPairs.GetCount());
    std::vector<sdk::KZelAnimLayer*> layers;
    // Lends the local list to ExportPropertyAnimation for this call. It is declared after the
    // list, so it is destroyed first and mStackLayers does not outlive what it points to.
    const ScopedValue<std::vector<sdk::KZelAnimLayer*>*> keptLayers(mStackLayers, &layers);
    if (mTakeWalk == TakeWalk::eLater) {
        // The first take's walk set every flag and value already and found which pairs get
        // animation: only their animation is left to export.
        for (const int i : mAnimatedPairs) {
            // The cast needs no test here, as a pair is recorded only after passing the type test
            // in the full walk. The indices hold as long as mPropertyPairs keeps its order between
            // the takes.
            auto* hostProperty = static_cast<KEvaluationProperty*>(mPropertyPairs[i].mHostPlug);
            KObject* owner = hostProperty->GetOwnerObject();
            ZelAM_ExportCaption("Export Object Animation: ", owner ? owner->GetObjectFullName().Buffer() : nullptr,
                                true);
            ExportPropertyAnimation(mPropertyPairs[i].mProperty, hostProperty, stack, take);
        }
        progress->End();
        return true;
    }
    for (int i = 0; i < mPropertyPairs.GetCount(); ++i) {
        sdk::KZelProperty& property = mPropertyPairs[i].mProperty;
        KPlug* plug = mPropertyPairs[i].mHostPlug;
        if (!plug || !plug->Is(KEvaluationProperty::ClassId) || !property.IsValid())
            continue;
        auto* hostProperty = static_cast<KEvaluationProperty*>(plug);
        if (!hostProperty->IsAnimatable())
            continue;
        // Set for each valid animatable property, even one that the tests below leave without
        // curves.
        property.ModifyFlag(sdk::ZelPropertyFlags::eZelAnimatable, true);
        KObject* owner = hostProperty->GetOwnerObject();
        // The question covers all takes, not just this one. A property with keys in the third take
        // alone must be recorded during the first, because later walks look at no other pairs.
        if (IsAnyTakeKeyFrameAnimated(hostProperty)) {
            if (mOptions.GetSceneOption(owner).Animation()) {
                ZelAM_ExportCaption("Export Object Animation: ",
                                    owner ? owner->GetObjectFullName().Buffer() : nullptr, true);
                ExportPropertyAnimation(property, hostProperty, stack, take);
                // The pair is recorded even if this take has no node for it;
                // ExportPropertyAnimation passes over missing nodes in each take.
                if (mTakeWalk == TakeWalk::eFirst)
                    mAnimatedPairs.push_back(i);
            } else if (!hostProperty->IsConstrainted(false)) {
                // Keys exist, but animation is switched off for the owner and no constraint drives
                // the property, so it is not marked as animated. With a constraint it is marked,
                // though no curves are written.
                continue;
            }
        } else {
            // A property without keys gets its present value instead. Bool, int and enum go
            // through an int, which cuts off the fraction: 2.9 becomes 2. Float is handed over as
            // a double. Other types are left untouched.
            const sdk::EZelType type = property.GetPropertyDataType().GetType();
            if (type == sdk::eZelTypeBool || type == sdk::eZelTypeInt || type == sdk::eZelTypeEnum) {
                const int value = static_cast<int>(hostProperty->GetDouble());
                property.Set(&value, sdk::eZelTypeInt, true);
            } else if (type == sdk::eZelTypeDouble || type == sdk::eZelTypeFloat) {
                const double value = hostProperty->GetDouble();
                property.Set(&value, sdk::eZelTypeDouble, true);
            }
            if (!hostProperty->IsConstrainted(false))
                continue;
        }
        // Reached by properties whose curves were exported and by constrained ones, with or
        // without keys.
        property.ModifyFlag(sdk::ZelPropertyFlags::eZelAnimated, true);
        property.SetValueInheritType(sdk::eZelLocal);
    }
    // Switched after the loop, when mAnimatedPairs is complete. Later takes would miss pairs if it
    // changed sooner.
    if (mTakeWalk == TakeWalk::eFirst)
        mTakeWalk = TakeWalk::eLater;
    progress->End();
    return true;
}

// Copies one property's curves from one take. A property owned by an animation layer goes straight
// onto that layer and needs no stack; any other is written once for each host layer that has a
// node for it.
void ZelAM::ExportPropertyAnimation(sdk::KZelProperty& sdkProperty, KProperty* hostProperty, sdk::KZelAnimStack* stack,
                                    KTake* take)
{
    if (!take || !hostProperty)
        return;
    sdk::KZelObject* owner = sdkProperty.GetZelObject();
    if (owner && owner->Is(sdk::KZelAnimLayer::ClassId)) {
        // For a layer's own property the host node is read with layer ID 0, and no loop over the
        // take's layers follows.
        KFCurveNode* node = take->GetAnimationNode(hostProperty, 0, false);
        auto* layer = static_cast<sdk::KZelAnimLayer*>(owner);
        if (node)
            ZelAM_ExportCurveNode(sdkProperty.GetCurveNode(layer, true), node);
        return;
    }
    if (!stack)
        return;
    // The stand-in host keeps a property's node of each layer in the take itself.
    for (int i = 0; i < take->GetLayerCount(); ++i) {
        // The host node is found by layer ID, while the target layer is found by position. A
        // property with a node at position 2 alone still makes the stack grow to three layers.
        KFCurveNode* node = take->GetAnimationNode(hostProperty, take->GetLayerAt(i)->GetLayerInfo().GetLayerID(), false);
        if (!node)
            continue;
        if (sdk::KZelAnimLayer* layer = KnownStackLayer(mScene, stack, i, mStackLayers))
            ZelAM_ExportCurveNode(CurveNodeOnLayer(sdkProperty, layer), node);
    }
}

// Returns the property's curve node on the layer, making it if needed. For properties that had no
// source objects at first sight, it keeps its own record of the nodes made and searches that
// instead of asking the property. The others go through GetCurveNode.
sdk::KZelAnimCurveNode* ZelAM::CurveNodeOnLayer(sdk::KZelProperty& property, sdk::KZelAnimLayer* layer)
{
    // An invalid property, a null layer or a property that is in no pair has no slot in the
    // record.
    const int first = property.IsValid() && layer ? mPropertyPairs.FindPropertyIndex(property) : -1;
    if (first < 0)
        return property.GetCurveNode(layer, true);
    MadeCurveNodes::Pair* made = nullptr;
    try {
        std::vector<MadeCurveNodes::Pair>& pairs = mMadeCurveNodes.mPairs;
        // Sized for all pairs at once: with 500 pairs, the first call makes 500 entries even for
        // index 7. The pointer taken next stays valid because nothing below resizes this vector.
        if (static_cast<size_t>(first) >= pairs.size())
            pairs.resize(std::max(static_cast<size_t>(mPropertyPairs.GetCount()), static_cast<size_t>(first) + 1));
        made = &pairs[static_cast<size_t>(first)];
        // Decided once, before any node is made here. With no sources at that point, each node
        // made below is also recorded, so the record is complete. Anything else that attached a
        // curve node to such a property during the run would go unnoticed.
        if (made->mState == MadeCurveNodes::eUnmet)
            made->mState = property.GetSrcObjectCount() == 0 ? MadeCurveNodes::eAll : MadeCurveNodes::eNotAll;
        std::vector<MadeCurveNodes::Record>& records = mMadeCurveNodes.mRecords;
        // Room is made before the node exists, so that the push_back below cannot fail and leave a
        // node unrecorded. Capacity starts at 64 and doubles: a full 64 becomes 128.
        if (made->mState == MadeCurveNodes::eAll && records.size() == records.capacity())
            records.reserve(std::max<size_t>(64, 2 * records.size()));
    } catch (const std::bad_alloc&) {
        // A node the record had no room for would be missing from it: the property answers
        // for itself from now on.
        if (made)
            made->mState = MadeCurveNodes::eNotAll;
        return property.GetCurveNode(layer, true);
    }
    if (made->mState != MadeCurveNodes::eAll)
        return property.GetCurveNode(layer, true);
    const std::vector<MadeCurveNodes::Record>& records = mMadeCurveNodes.mRecords;
    // The records of all properties share one vector, and each property's own are chained from
    // newest to oldest until a negative index. With nodes in records 5 and 9, the search starts at
    // 9, goes to 5 and ends.
    for (int r = made->mLast; r >= 0; r = records[static_cast<size_t>(r)].mPrevious) {
        if (records[static_cast<size_t>(r)].mLayer == layer)
            return records[static_cast<size_t>(r)].mNode;
    }
    sdk::KZelAnimCurveNode* node = layer->CreateCurveNode(property);
    if (node) {
        // The new record takes over the old head of the chain before mLast is moved to it; the
        // other way round it would point to itself. A null node is not recorded, so the next
        // request tries again.
        mMadeCurveNodes.mRecords.push_back(MadeCurveNodes::Record{layer, node, made->mLast});
        made->mLast = static_cast<int>(mMadeCurveNodes.mRecords.size()) - 1;
    }
    return node;
}
