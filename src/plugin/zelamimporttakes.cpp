// The last steps of an import: scene settings and takes with their animation, the clean-up
// that lets host objects finish their load, and the merge into the host scene.

#include "animation/kzelanimcurvenode.h"
#include "animation/kzelanimlayer.h"
#include "animation/kzelanimstack.h"
#include "plugin/host/kanimationstack.h"
#include "plugin/host/kcharacter.h"
#include "plugin/host/kconstraint.h"
#include "plugin/host/kentity.h"
#include "plugin/host/kfcurve.h"
#include "plugin/host/kmergemanager.h"
#include "plugin/host/kmodel.h"
#include "plugin/host/kprogress.h"
#include "plugin/host/kproperty.h"
#include "plugin/host/kscene.h"
#include "plugin/host/ksceneinfo.h"
#include "plugin/host/kshading.h"
#include "plugin/host/kimage.h"
#include "plugin/host/ktime.h"
#include "plugin/host/kzelobject.h"
#include "plugin/zelam.h"
#include "plugin/zelamcharacters.h"
#include "plugin/zelamcurves.h"
#include "plugin/zelamdatatypes.h"
#include "plugin/zelamimport.h"
#include "plugin/zelamtimes.h"
#include "scene/kzelcharacter.h"
#include "scene/kzelcontrolsetplug.h"
#include "scene/kzeldocumentinfo.h"
#include "scene/kzelglobalsettings.h"
#include "scene/kzelscene.h"
#include "scene/kzeltakeinfo.h"

#include <algorithm>
#include <cstring>
#include <vector>

namespace sdk = zelsdk_2012_0;

namespace {

// Tested against GetPropertyFlags() in DestroyUnlessKept; a property with this bit set survives
// the clean-up.
constexpr uint32_t kPropertyKeptByHost = 0x40;
// Tested against GetStatus(), a different word from the one the mask above applies to, so the two
// must not be combined. A property with this bit makes ImportPropertyAnimation return before it
// touches any animation node.
constexpr uint32_t kPropertyNotAnimatedByLoad = 0x2;

// A missing property is simply skipped, so callers can pass an object without first asking whether
// it carries the name.
void DestroyUnlessKept(KObject* object, const char* name)
{
    KProperty* property = object->FindPropertyByName(name);
    if (property && (property->GetPropertyFlags() & kPropertyKeptByHost) == 0)
        object->PropertyDestroy(property);
}

// Older control rigs keyed their effectors' looks differently and kept offsets the current
// rig computes itself.
void ResetRigElement(KControlSetPlug::KElement& element, int look)
{
    // The look is set just on markers, while the offsets below are reset for whatever element is
    // passed, even one without a model.
    if (KModel* model = element.GetModel()) {
        if (model->Is(KModelMarker::ClassId))
            static_cast<KModelMarker*>(model)->SetLook(look);
    }
    // These are the neutral values: zero for the offsets that add, one for scaling because it is a
    // factor.
    for (int i = 0; i < 3; ++i) {
        element.mTranslationOffset[i] = 0.0;
        element.mRotationOffset[i] = 0.0;
        element.mScalingOffset[i] = 1.0;
    }
}

// Gives -1 for an element without a model or with one that is not a marker. ImportCleanup compares
// against looks from 0 upwards, so -1 matches none of them and such an element keeps its offsets.
int ElementLook(const KControlSetPlug::KElement& element)
{
    KModel* model = element.GetModel();
    return model && model->Is(KModelMarker::ClassId) ? static_cast<KModelMarker*>(model)->GetLook() : -1;
}

// Plain casts without a range check: the number given must already be a job the merge manager
// knows.
KMergeInfo::EElementJob ElementJob(int job) { return static_cast<KMergeInfo::EElementJob>(job); }
KMergeInfo::EAnimationJob AnimationJob(int job) { return static_cast<KMergeInfo::EAnimationJob>(job); }

// The two infinite values are markers, not positions in time, so they must be ruled out before a
// time goes into tick arithmetic.
bool Finite(KTime time) { return time.Get() != KTime::kInfinite && time.Get() != KTime::kMinusInfinite; }

} // namespace

// Scene-wide settings are applied just when the import targets the main entity; the takes further
// down are handled for any entity. Takes are driven by the option records, and each selected
// record is joined by name to a stack in the file and, through the object pairs, to the host stack
// made for it. Without a scene there is nothing to do, which counts as success.
bool ZelAM::ImportSettings(bool merge)
{
    ZelAM_ProfilerBlock block("ZelAM::ImportSettings");
    ZelAM_Trace("\n[ZelAM]: - Importing settings...");
    if (!mScene)
        return true;
    sdk::KZelGlobalSettings& settings = mScene->GetGlobalSettings();
    if (mEntity && mEntity == KEntity_GetMain()) {
        if (mOptions.mCurrentCamera.Get()) {
            mDefaultCameraName = settings.GetDefaultCamera().Buffer();
            if (!mDefaultCameraName.IsEmpty()) {
                KObject* camera = nullptr;
                // Imported objects are searched first, so the file's own camera wins over a host
                // object of the same name. The loop stops at the first match.
                for (int i = 0; i < mObjectPairs.GetCount() && !camera; ++i) {
                    KObject* host = mObjectPairs[i].mHostObject;
                    if (host && (host->Is(KCamera::ClassId) || host->Is(KCameraSwitcher::ClassId)) &&
                        host->GetObjectFullOriginalName().Compare(mDefaultCameraName.Buffer()) == 0)
                        camera = host;
                }
                KGenericObjectList found;
                // Fallback to what the entity already holds: cameras first, then switchers. If
                // nothing matches, the current camera stays as it is.
                if (!camera && mEntity->FindAllObjectByName(mDefaultCameraName.Buffer(), KCamera::ClassId, found) > 0)
                    camera = found[0];
                if (!camera &&
                    mEntity->FindAllObjectByName(mDefaultCameraName.Buffer(), KCameraSwitcher::ClassId, found) > 0)
                    camera = found[0];
                if (camera)
                    KShaders_GetRenderer()->SetCurrentCamera(camera);
            }
        }
        if (mOptions.mTimeSettings.Get()) {
            const sdk::KTime::ETimeMode mode = settings.GetTimeMode();
            BCore_SetGlobalTimeMode(ZelAM_ToHostTimeMode(mode), sdk::KTime::GetFrameRate(mode));
            if (KTimingManager* timing = BCore_GetTimingManager()) {
                sdk::KTimeSpan span;
                settings.GetTimelineDefaultTimeSpan(span);
                // Begin and end are set within one transaction so that the limits change as a
                // pair.
                timing->BeginTimeLimitsTransaction();
                timing->SetBegin(ZelAM_ToHostTime(span.GetStart()), 0);
                timing->SetEnd(ZelAM_ToHostTime(span.GetStop()), 0);
                timing->EndTimeLimitsTransaction();
            }
        }
        sdk::KZelDocumentInfo* document = mScene->GetDocumentInfo();
        // The scene info is requested just when the file has document info, so a file without it
        // leaves the host's texts alone.
        KSceneInfo* info = document ? KSceneInfoCreate(mEntity) : nullptr;
        if (info) {
            info->SetTitle(document->mTitle.Buffer());
            info->SetSubject(document->mSubject.Buffer());
            info->SetAuthor(document->mAuthor.Buffer());
            info->SetKeywords(document->mKeywords.Buffer());
            info->SetRevision(document->mRevision.Buffer());
            info->SetComment(document->mComment.Buffer());
            // The converted image belongs to this code, which destroys it after handing it over. A
            // null result means there is no thumbnail to set, and the present one stays.
            if (KImage* image = ZelAM_ToHostImage(document->GetSceneThumbnail())) {
                info->SetThumbnail(image);
                image->Destroy();
            }
        }
        if (mOptions.mGlobalLighting.Get()) {
            KRenderer* renderer = KShaders_GetRenderer();
            if (KGlobalLight* light = renderer ? renderer->GetGlobalLight() : nullptr) {
                // Red, green and blue; the light keeps its alpha.
                const sdk::KZelColor ambient = settings.GetAmbientColor();
                double rgba[4];
                light->GetAmbientColor(rgba);
                rgba[0] = ambient[0], rgba[1] = ambient[1], rgba[2] = ambient[2];
                light->SetAmbientColor(rgba);
            }
        }
    }

    // Indexes into mObjectPairs, gathered once so that the search made for each take goes through
    // the stacks and not through the whole pair list.
    std::vector<int> stackPairs;
    for (int i = 0; i < mObjectPairs.GetCount(); ++i) {
        KObject* host = mObjectPairs[i].mHostObject;
        if (host && host->Is(KAnimationStack::ClassId))
            stackPairs.push_back(i);
    }
    // A mismatch is just traced. The import goes on, and a take whose stack cannot be found is
    // dealt with in the loop below.
    if (static_cast<int>(stackPairs.size()) != mOptions.GetTakeCount())
        ZelAM_Trace("\n[ZelAM]: - Warning AnimationStack Count differs from Take Count\n");

    KScene& scene = KCore::TheOne().GetScene();
    KMergeManager* mergeManager = Object_GetMergeManager();
    const bool firstTake = mOptions.mFirstTake.Get();
    // Names of scene takes that this import does not write to. A name is struck off when its take
    // is chosen as a target, and what remains is passed to the merge manager after the loop. With
    // the first-take option the list stays empty.
    std::vector<KString> untouched;
    if (!firstTake) {
        for (int i = 0; i < scene.TakeGetCount(); ++i)
            untouched.push_back(scene[i]->GetTakeName());
    }
    bool placed = false;
    KTake* current = nullptr;
    KProgress* progress = KGetGlobalProgress(true);
    const int timeSpanMode = mOptions.mTimeSpanMode.Get();
    for (int r = 0; r < mOptions.GetTakeCount(); ++r) {
        KZelOptionsTake* record = mOptions.GetTake(r);
        if (!record->mSelected)
            continue;
        // The stored name, when set, decides what the take is called in the host. Look-ups in the
        // file keep using mName, so a renamed take still finds its stack and take info.
        const char* wanted = record->mStoredName.IsEmpty() ? record->mName.Buffer() : record->mStoredName.Buffer();
        KTake* take = nullptr;
        // With the first-take option, the first selected record takes over the scene's first take
        // and renames it. Skipped records do not use up this chance: if record 0 is unselected,
        // record 1 gets scene[0] and record 2 is found by name or created.
        if (firstTake && !placed && scene.TakeGetCount() > 0) {
            take = scene[0];
            take->SetTakeName(wanted);
        } else {
            // A record that asks for a new take skips the search, so a take of the same name is
            // not reused.
            take = record->mCreateNewTake ? nullptr : scene.FindTake(wanted);
            if (!take) {
                take = scene.CreateTake(wanted);
                scene.TakeAdd(take);
            }
            const auto listed = std::find(untouched.begin(), untouched.end(), take->GetTakeName());
            if (listed != untouched.end())
                untouched.erase(listed);
        }
        placed = true;
        // Read back from the take, so the record holds the name the take has now and not merely
        // the one requested.
        record->mStoredName = take->GetTakeName();
        // Compares the file's name and not the stored one, so renaming a take on import does not
        // lose track of the current take.
        if (record->mName == mCurrentTakeName)
            current = take;
        take->SetStoreRetrieveName(record->mName.Buffer());

        sdk::KZelAnimStack* stack = nullptr;
        // Exact, case-sensitive match on the file's take name; the first stack that fits is used.
        for (int i = 0; i < mScene->GetSrcObjectCount(sdk::KZelAnimStack::ClassId) && !stack; ++i) {
            sdk::KZelObject* candidate = mScene->GetSrcObject(sdk::KZelAnimStack::ClassId, i);
            if (std::strcmp(candidate->GetName(), record->mName.Buffer()) == 0)
                stack = static_cast<sdk::KZelAnimStack*>(candidate);
        }
        KAnimationStack* hostStack = nullptr;
        // There is no early exit, so if several pairs refer to the same stack, the last one
        // counts. Without a file stack hostStack stays null.
        for (int index : stackPairs) {
            if (stack && mObjectPairs[index].mSdkObject == stack)
                hostStack = static_cast<KAnimationStack*>(mObjectPairs[index].mHostObject);
        }
        if (hostStack) {
            // This has to run before AttachAnimStackToTake: at this point the loop sees just the
            // layers the take had beforehand. Layer 0 is left out of it, and the stack's own first
            // layer is registered below whether or not this is a merge.
            if (!merge) {
                for (int l = 1; l < take->GetLayerCount(); ++l) {
                    KAnimationLayer* layer = take->GetLayerAt(l);
                    mergeManager->Add(layer->GetObjectFullOriginalName().Buffer(), layer, ElementJob(2),
                                      AnimationJob(1));
                }
            }
            if (KObject* first = hostStack->ObjectGet(KAnimationLayer::ClassId, 0))
                mergeManager->Add(first->GetObjectFullOriginalName().Buffer(), first, ElementJob(2), AnimationJob(1));
            AttachAnimStackToTake(take, hostStack, stack);
        } else {
            ZelAM_Trace("\n[ZelAM]: - Not able to found AnimaStack for Take:%s\n", record->mName.Buffer());
        }
        KString caption("Import Takes: ");
        if (mDisplayDetails)
            caption += record->mName;
        progress->Step(caption.Buffer());
        // The take info may be null. ImportTake then returns at once, and the take keeps the spans
        // and comments that AttachAnimStackToTake gave it.
        ImportTake(take, mScene->GetTakeInfo(sdk::KString(record->mName.Buffer())), *record, timeSpanMode, stack);
    }
    for (const KString& name : untouched)
        mergeManager->AddTakeName(name.Buffer());
    // ImportTake makes the take it works on current, so the one the file names must be selected
    // again after the loop. If no record matched, the selection is left as the loop ended.
    // Playback is stopped before the jump to the start of the take.
    if (current) {
        scene.SetCurrentTake(current, false);
        scene.CurrentTakeUpdated(false);
        KTimingManager& timing = KTimingManager::TheOne();
        timing.Stop(0);
        timing.Goto(current->GetLocalTimeSpan().GetStart(), false, 0);
    }
    return true;
}

// Joins a host stack to a take and copies the file stack's spans and description. Where take info
// exists, ImportTake runs afterwards and overwrites these values, so they last just for takes
// without it.
void ZelAM::AttachAnimStackToTake(KTake* take, KAnimationStack* hostStack, sdk::KZelAnimStack* stack)
{
    if (!take || !hostStack)
        return;
    // Counted before the stack is attached, so the new IDs continue after the layers already
    // present. With 1 layer in the take and 2 in the stack, the stack's layers get IDs 1 and 2.
    const int before = take->GetLayerCount();
    for (int i = 0; i < hostStack->ObjectGetCount(KAnimationLayer::ClassId); ++i)
        static_cast<KAnimationLayer*>(hostStack->ObjectGet(KAnimationLayer::ClassId, i))->SetLayerID(before + i, true);
    take->SetAnimationStack(hostStack, false);
    if (!stack)
        return;
    take->SetLocalTimeSpan(ZelAM_ToHostTimeSpan(stack->GetLocalTimeSpan()));
    take->SetReferenceTimeSpan(ZelAM_ToHostTimeSpan(stack->GetReferenceTimeSpan()));
    sdk::KString description;
    // The comments change just when the property exists and can be read as a string; otherwise the
    // take keeps its own.
    const sdk::KZelProperty property = stack->FindProperty("Description", true);
    if (property.IsValid() && property.Get(&description, sdk::eZelTypeString))
        take->SetComments(description.Buffer());
}

// Fills one take from its take info, then brings in the animation, and last adjusts the spans to
// the data if asked. That order matters because the final step reads the extent of the imported
// animation. A missing info or take counts as success.
bool ZelAM::ImportTake(KTake* take, sdk::KZelTakeInfo* info, KZelOptionsTake&, int timeSpanMode,
                       sdk::KZelAnimStack* stack)
{
    ZelAM_ProfilerBlock block("ZelAM::ImportTake");
    if (!info || !take)
        return true;
    ZelAM_Trace("\n[ZelAM]: - Importing take '%s'...", info->mName.Buffer());
    take->SetLocalTimeSpan(ZelAM_ToHostTimeSpan(info->mLocalTimeSpan));
    take->SetReferenceTimeSpan(ZelAM_ToHostTimeSpan(info->mReferenceTimeSpan));
    take->SetComments(info->mDescription.Buffer());
    // The layers are set up before those listed in the file are added by name and ID, and the
    // current layer is chosen last because its ID may belong to one just added.
    take->InitLayers();
    for (int i = 0; i < info->mLayerInfoList.GetCount(); ++i) {
        const sdk::KLayerInfo* layer = info->mLayerInfoList[i];
        if (layer)
            take->AddLayer(layer->mName.Buffer(), layer->mId, true);
    }
    // -1 means that the file records no current layer.
    if (info->mCurrentLayer != -1)
        take->SetCurrentLayerID(info->mCurrentLayer);
    if (KImage* image = ZelAM_ToHostImage(info->GetTakeThumbnail())) {
        take->SetThumbnail(image);
        image->Destroy();
    }
    KScene& scene = KCore::TheOne().GetScene();
    // The take becomes current before its animation is imported, and it is not switched back here;
    // ImportSettings settles the final choice.
    scene.SetCurrentTake(take, false);
    scene.CurrentTakeUpdated(false);
    const bool result = ImportTakeAnimation(take, info, stack);
    // The local span becomes the extent of the data, and the reference span is that extent moved
    // by the distance between the file's two starts. With a local start of 10, a reference start
    // of 15 and data from 100 to 200, the offset is 5, so local is 100 to 200 and reference 105 to
    // 205.
    if (timeSpanMode == 2) {
        const int64_t localStart = ZelAM_ToHostTime(info->mLocalTimeSpan.GetStart()).Get();
        const int64_t referenceStart = ZelAM_ToHostTime(info->mReferenceTimeSpan.GetStart()).Get();
        const KTimeSpan data = take->GetDataTimeSpan();
        int64_t offset = 0, start = 0, stop = 0;
        // A span or offset beyond the tick range leaves the take's spans as the take info gave them.
        if (Finite(data.GetStart()) && Finite(data.GetStop()) &&
            !__builtin_sub_overflow(referenceStart, localStart, &offset) &&
            !__builtin_add_overflow(data.GetStart().Get(), offset, &start) &&
            !__builtin_add_overflow(data.GetStop().Get(), offset, &stop)) {
            take->SetLocalTimeSpan(data);
            take->SetReferenceTimeSpan(KTimeSpan(start, stop));
            // The transport limits follow just while this take is the current one, so another
            // take's range is not disturbed.
            if (scene.GetCurrentTake(false) == take) {
                KTimingManager::TheOne().SetBegin(data.GetStart(), 0);
                KTimingManager::TheOne().SetEnd(data.GetStop(), 0);
            }
        }
    }
    return result;
}

// First imports the curves of the paired properties, then refreshes the node types of the take's
// layers. The second step needs both a take and a file stack.
bool ZelAM::ImportTakeAnimation(KTake* take, sdk::KZelTakeInfo*, sdk::KZelAnimStack* stack)
{
    for (int i = 0; i < mPropertyPairs.GetCount(); ++i) {
        ZelAM_PropertyPair pair = mPropertyPairs[i];
        if (!pair.mHostPlug || !pair.mHostPlug->Is(KProperty::ClassId))
            continue;
        auto* property = static_cast<KProperty*>(pair.mHostPlug);
        // The choice is made per owner: a property whose owner has animation switched off in the
        // options keeps what it has.
        if (mOptions.GetSceneOption(property->GetOwnerObject()).Animation())
            ImportPropertyAnimation(property, take, pair.mProperty, stack);
    }
    if (!take || !stack)
        return true;
    const int stackLayers = stack->GetSrcObjectCount(sdk::KZelAnimLayer::ClassId);
    // Layers are paired from the top, as the stack's layers were attached after the take's own.
    // With 4 layers in the take and 3 in the stack, m is 3 and host layers 1, 2 and 3 are updated.
    // The smaller count keeps the index from going below zero.
    const int m = std::min(take->GetLayerCount(), stackLayers);
    for (int i = 0; i < m; ++i) {
        sdk::KZelObject* sdkLayer = stack->GetSrcObject(sdk::KZelAnimLayer::ClassId, i);
        KAnimationLayer* hostLayer = take->GetLayerAt(take->GetLayerCount() - m + i);
        if (sdkLayer && hostLayer)
            ZelAM_UpdateLayerNodeTypes(hostLayer, false);
    }
    return true;
}

// Copies a property's curves from the file into the take, one node per layer. Both sides must be
// animatable and the file must hold at least one curve node; otherwise the function returns early
// and the existing animation is untouched, since the clearing comes after these tests.
void ZelAM::ImportPropertyAnimation(KProperty* hostProperty, KTake* take, sdk::KZelProperty& property,
                                    sdk::KZelAnimStack* stack)
{
    if (!hostProperty || !take || !hostProperty->IsAnimatable() ||
        (hostProperty->GetStatus() & kPropertyNotAnimatedByLoad) != 0 ||
        !property.GetFlag(sdk::KZelProperty::eZelPropertyFlags(sdk::ZelPropertyFlags::eZelAnimatable)) ||
        property.GetSrcObjectCount(sdk::KZelAnimCurveNode::ClassId) < 1)
        return;
    // This kind of property is switched to animated on the base layer before its node is fetched
    // from the take.
    if (hostProperty->Is(KEvaluationProperty::ClassId))
        static_cast<KEvaluationProperty*>(hostProperty)->SetAnimated(true, KFCurveLayerInfo::Base);
    KFCurveNode* node = take->GetAnimationNode(hostProperty, 0, true);
    if (!node)
        return;
    // The file's animation replaces what the take held.
    node->Delete(KTime(KTime::kMinusInfinite), KTime(KTime::kInfinite));
    // Pending candidate values are cleared as well as the keys, so neither remains beside the
    // imported curves.
    node->CandidateClear(0, true);
    sdk::KZelObject* owner = property.GetZelObject();
    // A property that belongs to an animation layer itself has its curves under that same layer,
    // so they go straight into the node fetched above and the stack is not needed.
    if (owner && owner->Is(sdk::KZelAnimLayer::ClassId)) {
        if (sdk::KZelAnimCurveNode* curves = property.GetCurveNode(static_cast<sdk::KZelAnimLayer*>(owner)))
            ZelAM_ImportCurveNode(node, curves, true);
        return;
    }
    if (!stack)
        return;
    const int stackLayers = stack->GetSrcObjectCount(sdk::KZelAnimLayer::ClassId);
    for (int i = 0; i < stackLayers; ++i) {
        auto* layer = static_cast<sdk::KZelAnimLayer*>(stack->GetSrcObject(sdk::KZelAnimLayer::ClassId, i));
        sdk::KZelAnimCurveNode* curves = layer ? property.GetCurveNode(layer) : nullptr;
        if (!curves)
            continue;
        // The stack's first layer goes to the take's base layer, the others to the top of the
        // take. With 4 layers in the take and 3 in the stack, file layers 0, 1 and 2 land on host
        // layers 0, 2 and 3. This differs from the pairing in ImportTakeAnimation, which maps file
        // layer 0 to host layer 1 in that case.
        const int hostIndex = i == 0 ? 0 : take->GetLayerCount() + i - stackLayers;
        KAnimationLayer* hostLayer = take->GetLayerAt(hostIndex);
        if (!hostLayer)
            continue;
        // The take keeps one node per property and layer: the layer's node of the property.
        KFCurveNode* layerNode = take->GetAnimationNode(hostProperty, hostLayer->GetLayerInfo().GetLayerID(), true);
        if (layerNode)
            ZelAM_ImportCurveNode(layerNode, curves, true);
    }
}

// Walks the pairs and lets each host object finish its load according to its type. The branches
// exclude one another and the first that fits wins, so characters, rigs, layers and markers do not
// reach the general ZelRetrieve call at the end.
bool ZelAM::ImportCleanup()
{
    // True for files before version 7.2: 6.9 and 7.1 count as older, 7.2 and 8.0 do not.
    const bool older = mFileVersionMajor < 7 || (mFileVersionMajor == 7 && mFileVersionMinor < 2);
    for (int i = 0; i < mObjectPairs.GetCount(); ++i) {
        const ZelAM_ObjectPair pair = mObjectPairs[i];
        sdk::KZelObject* sdkObject = pair.mSdkObject;
        KObject* host = pair.mHostObject;
        if (!sdkObject || !host)
            continue;
        if (sdkObject->Is(sdk::KZelCharacter::ClassId) && host->Is(KCharacter::ClassId)) {
            auto* character = static_cast<KCharacter*>(host);
            // The property is removed last, so it is still there while the conversion and the
            // clean-up run.
            ZelAM_ConvertCharacter(character, static_cast<sdk::KZelCharacter*>(sdkObject), 0);
            KCharacter_ZelRetrieveCleanUp(character, older);
            DestroyUnlessKept(character, "GyrVersion");
        } else if (sdkObject->Is(sdk::KZelControlSetPlug::ClassId) && host->Is(KControlSetPlug::ClassId)) {
            auto* rig = static_cast<KControlSetPlug*>(host);
            rig->OldAxisSupportCheck();
            DestroyUnlessKept(rig, "HardLook");
            DestroyUnlessKept(rig, "NormalLook");
            if (older) {
                for (int f = 0; f < rig->GetFKModelCount(); ++f) {
                    KControlSetPlug::KElement* element = rig->GetFKModel(f);
                    if (!element || !element->GetModel())
                        continue;
                    // The look is read once, before any reset, so a value just written is not
                    // mapped a second time. Looks 0, 1 and 4 become 5, 2 becomes 8 and 3 becomes
                    // 7; an element with any other look keeps both its look and its offsets.
                    const int look = ElementLook(*element);
                    if (look == 0 || look == 1 || look == 4)
                        ResetRigElement(*element, 5);
                    else if (look == 2)
                        ResetRigElement(*element, 8);
                    else if (look == 3)
                        ResetRigElement(*element, 7);
                }
                // Effectors have a mapping of their own: 4 becomes 3 here, whereas it becomes 5
                // for the FK models above. Effectors with other looks are left alone.
                for (int s = 0; s < rig->GetIKEffectorSetCount(); ++s) {
                    for (int e = rig->GetIKEffectorCount(s) - 1; e >= 0; --e) {
                        KControlSetPlug::KElement* element = rig->GetIKEffector(s, e);
                        if (element && ElementLook(*element) == 4)
                            ResetRigElement(*element, 3);
                    }
                }
            }
        } else if (sdkObject->Is(sdk::KZelAnimLayer::ClassId) && host->Is(KAnimationLayer::ClassId)) {
            auto* layer = static_cast<sdk::KZelAnimLayer*>(sdkObject);
            // Carries over the bypass setting for type codes 0 to 23. Codes are just added, so one
            // that is unset in the file does not remove an entry the host layer already has.
            for (int index = 0; index <= 23; ++index) {
                if (layer->GetBlendModeBypass(static_cast<sdk::EZelType>(index)))
                    ZelAM_AddHostDataTypeForCode(static_cast<KAnimationLayer*>(host)->GetBlendModeBypass(), index);
            }
        } else if (host->Is(KModelMarker::ClassId)) {
            DestroyUnlessKept(host, "DrawLink");
        } else if (auto* storable = dynamic_cast<IKStorable*>(host->IQuery(kInterfaceStorable, 0))) {
            storable->ZelRetrieve(mStorable, 8);
        }
    }
    return true;
}

// Queues the imported objects with the jobs chosen in the options and runs the merge. The manager
// is not reset first, because ImportSettings has already queued layers and take names in it and a
// reset would drop them.
bool ZelAM::ExecuteMerge()
{
    ZelAM_ProfilerBlock block("ZelAM::ExecuteMerge");
    ZelAM_Trace("**************Import batch:**********************\n");
    KMergeManager* merge = Object_GetMergeManager();
    for (int i = 0; i < mObjectPairs.GetCount(); ++i) {
        KObject* host = mObjectPairs[i].mHostObject;
        // Animation layers are left out here because ImportSettings queues the ones it needs with
        // their own jobs. Objects in mMatchedObjects are not queued either.
        if (!host || !host->IsMergeable() || host->Is(KAnimationLayer::ClassId) || host->IsSystemObject() ||
            mMatchedObjects.Find(host) >= 0)
            continue;
        const KSceneOption option = mOptions.GetSceneOption(host);
        merge->Add(host->GetObjectFullOriginalName().Buffer(), host, ConvertToMergeInfoElement(option.Element()),
                   ConvertToMergeInfoAnimation(option.Animation()));
    }
    // The folder step comes after the objects are queued and before the run, so that it can still
    // affect the merge.
    ApplyFolderMergeInfo();
    merge->Run();
    // Has to come before Reset(), as it reads the outcome of the run from the manager.
    FollowMerge(*merge);
    merge->Reset();
    KGetGlobalProgress(true)->Step();
    return true;
}

// Merges with jobs given by two lists and not by the scene options. Unlike ExecuteMerge it starts
// from an empty manager, so anything queued earlier is dropped, and it filters out just null and
// system objects.
void ZelAM::ExecuteCustomMerge(KArrayTemplate<KObject*, 0>& a, KArrayTemplate<KObject*, 0>& b)
{
    ZelAM_ProfilerBlock block("ZelAM::ExecuteCustomMerge");
    KMergeManager* merge = Object_GetMergeManager();
    merge->Reset();
    for (int i = mObjectPairs.GetCount() - 1; i >= 0; --i) {
        KObject* host = mObjectPairs[i].mHostObject;
        if (!host || host->IsSystemObject())
            continue;
        // Each object is registered first and then given element job 2, the default for objects
        // that appear in neither list.
        merge->Add(host->GetObjectFullOriginalName().Buffer(), host, ElementJob(0), AnimationJob(1));
        merge->SetJobs(host, ElementJob(2), AnimationJob(1));
    }
    // The lists override that default, a with element job 0 and b with job 1. The loop over b runs
    // second, so for an object in both lists the call with job 1 is the last one made.
    for (int i = a.GetCount() - 1; i >= 0; --i)
        merge->SetJobs(a[i], ElementJob(0), AnimationJob(1));
    for (int i = b.GetCount() - 1; i >= 0; --i)
        merge->SetJobs(b[i], ElementJob(1), AnimationJob(1));
    ApplyFolderMergeInfo();
    merge->Run();
    FollowMerge(*merge);
    merge->Reset();
    KGetGlobalProgress(true)->Step();
}
