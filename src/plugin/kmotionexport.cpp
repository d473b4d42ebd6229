// Building an SDK scene from host models: nodes, take stacks and animation.

#include "plugin/kmotionexportcontext.h"

#include "animation/kzelanimcurvenode.h"
#include "animation/kzelanimlayer.h"
#include "animation/kzelanimstack.h"
#include "io/kzeliosettings.h"
#include "plugin/host/kcharacter.h"
#include "plugin/host/kconstraintanimation.h"
#include "plugin/host/kfcurve.h"
#include "plugin/host/kmessagehandler.h"
#include "plugin/host/kmodel.h"
#include "plugin/host/kproperty.h"
#include "plugin/host/kscene.h"
#include "plugin/kmotionstream.h"
#include "plugin/zelam.h"
#include "plugin/zelamcharacters.h"
#include "plugin/zelamcurves.h"
#include "plugin/zelamtimes.h"
#include "scene/kzelglobalsettings.h"
#include "scene/kzelmarker.h"
#include "scene/kzelnode.h"
#include "scene/kzelscene.h"
#include "scene/kzeltakeinfo.h"

#include <cmath>
#include <memory>
#include <string>

namespace sdk = zelsdk_2012_0;

namespace {

const char* const kUniqueNamesText =
    "All exported models should have unique names.\nThe following names appear more than once:";
// ZelAM_SetBatchExportTimes fills these same paths for a batch; values found there are what keep
// Export from computing its own.
const char* const kStartOption = "Export|AdvOptGrp|FileFormat|Motion_Base|MotionStart";
const char* const kFrameCountOption = "Export|AdvOptGrp|FileFormat|Motion_Base|MotionFrameCount";
const char* const kFrameRateOption = "Export|AdvOptGrp|FileFormat|Motion_Base|MotionFrameRate";

// Answers the first stack of that name, or null. Lookup by name rather than by position lets
// callers skip takes freely.
sdk::KZelAnimStack* FindStack(sdk::KZelScene* scene, const char* name)
{
    for (int i = 0, count = scene->GetSrcObjectCount(sdk::KZelAnimStack::ClassId); i < count; ++i) {
        auto* stack = static_cast<sdk::KZelAnimStack*>(scene->GetSrcObject(sdk::KZelAnimStack::ClassId, i));
        if (KString(stack->GetName()) == name)
            return stack;
    }
    return nullptr;
}

// A stack for the take, with its take info, made the active one.
sdk::KZelAnimStack* MakeStack(sdk::KZelScene* scene, const sdk::KZelTakeInfo& info)
{
    // The stack has to exist before the lookup at the end. If none of that name is found the
    // answer is null, which the export methods accept: they then write property values without
    // curves.
    scene->CreateAnimStack(info.mName.Buffer());
    scene->SetTakeInfo(info);
    scene->ActiveAnimStackName.Set(info.mName);
    return FindStack(scene, info.mName.Buffer());
}

} // namespace

// Builds the SDK scene in three steps: nodes for the models, a stack for each take to write, then
// the animation of each node on that stack. Native files can hold several takes and characters,
// motion files get one take with start, rate and frame count. On failure the scene is emptied, so
// no half-built one is left.
bool KMotionExportContext::Export(KObject* models, sdk::KZelScene* scene, KMotionFileSettings* settings)
{
    if (!models || !scene || !settings || !settings->mIOSettings || !scene->GetRootNode())
        return false;
    mScene = scene;
    // Everything from an earlier run is reset, so one context can export repeatedly. Both flags
    // stay false for native files, as the motion branch alone reads them from the options.
    mGapsAsValidData = mUnusedSegments = false;
    mExportedModels = KGenericObjectList();
    mExportedNodes.Clear();
    mErrorText = "";
    sdk::KZelIOSettings* io = settings->mIOSettings;
    bool useLabelName = true;
    if (settings->IsMotionExport()) {
        KString message(kUniqueNamesText);
        // Tested before any node is created, because the motion branch goes on to name nodes
        // without their labels. The same text is shown to the user and kept in mErrorText.
        if (!CheckUniqueNames(models, message)) {
            GetMainMessageHandler()->DisplayWarning("Error", message.Buffer(), "Ok", nullptr, nullptr, 0, 0);
            mErrorText = message;
            mScene = nullptr;
            return false;
        }
        KMotionOptionPaths paths(*settings);
        mGapsAsValidData = io->GetBoolProp(paths.GetPath("MotionGapsAsValidData"), false);
        mUnusedSegments = io->GetBoolProp(paths.GetPath("MOTION_UNUSED_SEGMENTS"), false);
        useLabelName = false;
    }
    // The nodes come first: the animation passes below walk mExportedModels and mExportedNodes and
    // create no model nodes themselves.
    sdk::KZelNode* root = scene->GetRootNode();
    for (int i = 0, count = models->ObjectGetCount(KTransformNode::ClassId); i < count; ++i)
        CreateNode(static_cast<KTransformNode*>(models->ObjectGet(KTransformNode::ClassId, i)), root, true,
                   useLabelName);

    KScene& hostScene = KCore::TheOne().GetScene();
    bool result = true;
    if (settings->IsNativeExport()) {
        // With no takes listed, the current take is described and added, so the loop below handles
        // this case like the others.
        if (settings->mTakeInfos.GetCount() == 0) {
            auto* info = new sdk::KZelTakeInfo;
            ZelAM_FillTakeInfo(scene, hostScene.GetCurrentTake(true), info);
            settings->mTakeInfos.Add(info);
        }
        KString firstTake;
        for (int i = 0; i < settings->mTakeInfos.GetCount() && result; ++i) {
            sdk::KZelTakeInfo* info = settings->mTakeInfos[i];
            KTake* take = info ? hostScene.FindTake(info->mName.Buffer()) : nullptr;
            // A null entry, a take the host no longer has and a deselected one are passed over
            // without failing the export.
            if (!take || !info->mSelect)
                continue;
            // Optical models carry a current take of their own, so they are switched before their
            // animation is read.
            SetOpticalTake(models, take);
            // Prefers the scene's current take. With A, B and C exported and B current, A is noted
            // first, B replaces it and C changes nothing; if the current take is not exported, A
            // remains.
            if (take == hostScene.GetCurrentTake(true) || firstTake.IsEmpty())
                firstTake = info->mName.Buffer();
            // Stacks are found by name, so takes left out shift nothing.
            result = ExportTakeAnimation(take, MakeStack(scene, *info));
        }
        // MakeStack activates each stack it creates, which would leave the last take active; this
        // sets the preferred one after all are built.
        if (!firstTake.IsEmpty())
            scene->ActiveAnimStackName.Set(firstTake.Buffer());
        // On unless switched off; the character batch sets it from mKeepCharacterConstraint.
        if (io->GetBoolProp("Export|AdvOptGrp|Zel|Character", true)) {
            for (int i = 0, count = models->ObjectGetCount(KCharacter::ClassId); i < count; ++i)
                ZelAM_KCharacterExport(scene, static_cast<KCharacter*>(models->ObjectGet(KCharacter::ClassId, i)));
        }
    } else if (settings->IsMotionExport()) {
        const sdk::KString takeName = io->GetStringProp("Import|AdvOptGrp|FileFormat|Zel|Current_Take_Name", "");
        // An empty or unknown name falls back to the scene's current take.
        KTake* take = takeName.IsEmpty() ? nullptr : hostScene.FindTake(takeName.Buffer());
        if (!take)
            take = hostScene.GetCurrentTake(true);
        SetOpticalTake(models, take);
        sdk::KZelTakeInfo info;
        ZelAM_FillTakeInfo(scene, take, &info);
        sdk::KZelAnimStack* stack = MakeStack(scene, info);
        // Times are worked out here just for a caller that set none of the three. A batch has
        // filled in the take name, so its start and count are kept.
        if (takeName.IsEmpty() && io->GetKTimeProp(kStartOption, sdk::KTime()).Get() == 0 &&
            io->GetIntProp(kFrameCountOption, 0) == 0) {
            sdk::KTime start = info.mLocalTimeSpan.GetStart();
            sdk::KTime stop = info.mLocalTimeSpan.GetStop();
            // The record writes its rate under its own direction's options, which the frame
            // count below reads.
            io->mExportMotionInfo.mDirection = 1;
            // The optical's sampling is used when it is the sole transform node in the set; among
            // other models the scene's time mode applies.
            KModelOptical* optical = GetSingleOptical(models);
            const double period = optical ? optical->GetSamplingPeriod().GetSecondDouble() : 0.0;
            if (optical && period > 0.0) {
                // The optical data keeps its own sampling.
                io->mExportMotionInfo.SetTimeMode(sdk::KTime::eTimeModeDefault, 1.0 / period);
                start = sdk::KTime(optical->GetFirstSampleTime().Get());
                stop = sdk::KTime(optical->GetLastSampleTime().Get());
            } else {
                io->mExportMotionInfo.SetTimeMode(scene->GetGlobalSettings().GetTimeMode(), 0.0);
            }
            // Both end frames count: 1.5 s at 25 frames a second is 37.5 + 1 = 38.5, which the
            // rounding below turns into 39.
            double frames = (stop.GetSecondDouble() - start.GetSecondDouble()) * io->GetDoubleProp(kFrameRateOption, 0.0)
                            + 1.0;
            double whole = 0.0;
            const double fraction = std::modf(frames, &whole);
            frames = whole + (fraction >= 0.5 ? 1.0 : 0.0);
            io->SetKTimeProp(kStartOption, start);
            io->SetIntProp(kFrameCountOption, static_cast<int>(frames));
        }
        result = ExportTakeAnimation(take, stack);
    }
    // Puts the optical models on the scene's current take again, whether or not the export
    // succeeded.
    SetOpticalTake(models, hostScene.GetCurrentTake(true));
    if (!result)
        scene->Clear();
    mScene = nullptr;
    return result;
}

// The two lists run in parallel, model i belonging to node i, so they must be filled and cleared
// together. The first failure stops the pass, and an empty list succeeds.
bool KMotionExportContext::ExportTakeAnimation(KTake* take, sdk::KZelAnimStack* stack)
{
    bool result = true;
    for (int i = 0; i < mExportedNodes.GetCount() && result; ++i)
        result = ExportModelAnimation(take, stack, static_cast<KTransformNode*>(mExportedModels[i]), mExportedNodes[i]);
    return result;
}

bool KMotionExportContext::ExportModelAnimation(KTake* take, sdk::KZelAnimStack* stack, KTransformNode* model,
                                                sdk::KZelNode* node)
{
    if (!ExportTransformAnimation(model, take, stack, node))
        return false;
    auto* optical = dynamic_cast<KModelOptical*>(model);
    // Unused segments are written for optical models alone, and after the model's own animation
    // has succeeded.
    return mUnusedSegments && optical ? ExportUnusedSegments(take, stack, optical, node) : true;
}

bool KMotionExportContext::ExportUnusedSegments(KTake*, sdk::KZelAnimStack* stack, KModelOptical* optical,
                                                sdk::KZelNode* opticalNode)
{
    // Having nothing to write to counts as success, so a missing optical or node does not discard
    // the whole scene.
    if (!optical || !opticalNode || !mScene)
        return true;
    auto* layer = stack ? static_cast<sdk::KZelAnimLayer*>(stack->GetSrcObject(sdk::KZelAnimLayer::ClassId, 0))
                        : nullptr;
    // Numbering goes on after the markers and counts unassigned segments, not segment indexes.
    // With 4 markers and segments 0, 1 and 2, of which 1 is assigned, the names are "*Unnamed_5"
    // for segment 0 and "*Unnamed_6" for segment 2.
    const int base = optical->GetMarkerCount();
    int n = 0;
    for (int i = 0; i < optical->GetSegmentCount(); ++i) {
        if (optical->IsSegmentAssigned(i))
            continue;
        const std::string name = "*Unnamed_" + std::to_string(n + base + 1);
        // Counted before anything can fail, so a segment whose node cannot be made still uses up
        // its number and the later names do not shift.
        ++n;
        // A child that already has the name is reused and just receives curves; otherwise a
        // selected optical marker node is made.
        sdk::KZelNode* node = opticalNode->FindChild(name.c_str(), false, false);
        if (!node) {
            node = sdk::KZelNode::Create(mScene, name.c_str());
            sdk::KZelMarker* marker = node ? sdk::KZelMarker::Create(mScene, "") : nullptr;
            if (!marker)
                continue;
            node->SetSelected(true);
            marker->SetType(sdk::KZelMarker::eMarkerOptical);
            node->SetNodeAttribute(marker);
            opticalNode->AddChild(node);
        }
        sdk::KZelMarker* marker = node->GetMarker();
        // Without a layer the node stays in the scene, but no curves are written for it.
        if (!layer || !marker)
            continue;
        // The first three take the translation in X, Y and Z, the fourth the occlusion. They are
        // temporary host curves, copied out of the segment and freed at the end of each round.
        std::unique_ptr<KFCurve> curves[4];
        for (auto& curve : curves)
            curve = std::make_unique<KFCurve>();
        optical->CopySegmentAnimation(i, curves[0].get(), curves[1].get(), curves[2].get(), curves[3].get());
        if (sdk::KZelAnimCurveNode* translation = node->LclTranslation.GetCurveNode(layer, true)) {
            for (unsigned int c = 0; c < 3; ++c) {
                if (sdk::KZelAnimCurve* curve = translation->CreateCurve(node->LclTranslation.GetName().Buffer(), c))
                    ZelAM_ExportCurve(curve, curves[c].get(), true);
            }
        }
        sdk::KZelProperty* occlusion = marker->GetOcclusion();
        sdk::KZelAnimCurveNode* occlusionNode = occlusion ? occlusion->GetCurveNode(layer, true) : nullptr;
        if (sdk::KZelAnimCurve* curve = occlusionNode ? occlusionNode->CreateCurve("Occlusion", 0U) : nullptr)
            ZelAM_ExportCurve(curve, curves[3].get(), true);
    }
    return true;
}

// Looks at the set's direct sources and leaves an optical that is already on the take untouched.
// Null models do nothing.
void KMotionExportContext::SetOpticalTake(KObject* models, KTake* take)
{
    for (int i = 0, count = models ? models->GetSrcCount() : 0; i < count; ++i) {
        auto* optical = dynamic_cast<KModelOptical*>(models->GetSrc(i));
        if (optical && optical->GetCurrentTake() != take)
            optical->SetCurrentTake(take, false);
    }
}

// Answers null for two or more transform nodes even if one is optical, since a file has one rate
// and the optical's own sampling would then be forced on the others.
KModelOptical* KMotionExportContext::GetSingleOptical(KObject* models)
{
    if (!models || models->ObjectGetCount(KTransformNode::ClassId) != 1)
        return nullptr;
    return dynamic_cast<KModelOptical*>(models->ObjectGet(KTransformNode::ClassId, 0));
}

bool KMotionExportContext::ExportTransformAnimation(KTransformNode* model, KTake* take, sdk::KZelAnimStack* stack,
                                                    sdk::KZelNode* node)
{
    // This false travels up through ExportTakeAnimation to Export, which then clears the scene; a
    // missing curve or layer is no failure.
    if (!model || !node)
        return false;
    auto* layer = stack ? static_cast<sdk::KZelAnimLayer*>(stack->GetSrcObject(sdk::KZelAnimLayer::ClassId, 0))
                        : nullptr;
    // Pairs each SDK property with its host counterpart, so values and curves go through the same
    // list and cannot be crossed.
    const struct
    {
        sdk::KZelProperty& mSdk;
        KProperty* mHost;
    } properties[] = {
        {node->LclTranslation, model->GetLclTranslationProperty()},
        {node->LclRotation, model->GetLclRotationProperty()},
        {node->LclScaling, model->GetLclScalingProperty()},
    };
    // Static values are written first and need no layer; a property without animation keeps this
    // value in the file.
    for (const auto& property : properties)
        ZelAM::ExportPropertyValue(property.mSdk, property.mHost);
    for (const auto& property : properties) {
        // Marked animatable before a curve node is asked for, and marked even when there is no
        // layer.
        property.mSdk.ModifyFlag(sdk::KZelProperty::eZelPropertyFlags(sdk::ZelPropertyFlags::eZelAnimatable), true);
        if (!layer)
            continue;
        if (sdk::KZelAnimCurveNode* curveNode = layer->CreateCurveNode(property.mSdk))
            ExportPropertyAnimation(model, take, property.mHost, curveNode);
    }
    // An optical marker's gaps: occluded frames, unless the file takes gaps as valid data.
    sdk::KZelMarker* marker = node->GetMarker();
    auto* hostMarker = dynamic_cast<KModelMarker*>(model->IQuery(kInterfaceMarker, 0));
    // Occlusion needs a marker on both sides and an SDK marker of optical type; in other cases the
    // pointer stays null and the block below is skipped.
    sdk::KZelProperty* occlusion = marker && hostMarker && marker->GetType() == sdk::KZelMarker::eMarkerOptical
                                       ? marker->GetOcclusion()
                                       : nullptr;
    if (!mGapsAsValidData && occlusion) {
        occlusion->ModifyFlag(sdk::KZelProperty::eZelPropertyFlags(sdk::ZelPropertyFlags::eZelAnimatable), true);
        if (sdk::KZelAnimCurveNode* curveNode = layer ? layer->CreateCurveNode(*occlusion) : nullptr)
            ExportPropertyAnimation(model, take, hostMarker->GetOcclusionProperty(), curveNode);
        // Outside the layer test, so the occlusion value is written even when no curve node could
        // be made.
        ZelAM::ExportPropertyValue(*occlusion, hostMarker->GetOcclusionProperty());
    }
    return true;
}

void KMotionExportContext::ExportPropertyAnimation(KTransformNode* model, KTake* take, KProperty* property,
                                                   sdk::KZelAnimCurveNode* curveNode)
{
    // The host keeps animation by the property's connector, not by the property. One that is no
    // evaluation property or has no connector simply has no curves to export.
    auto* connector = dynamic_cast<KEvaluationProperty*>(property);
    connector = connector ? connector->GetPropertyConnector() : nullptr;
    if (!take || !connector || !curveNode)
        return;
    // Reads the base layer; may answer null, which leaves the static value written earlier.
    KFCurveNode* hostNode = take->GetAnimationNode(connector, KFCurveLayerInfo::Base.GetLayerID(), false);
    // An optical marker moved by a constraint shows the constraint's animation, made for this
    // export only.
    std::unique_ptr<KFCurveNode> driven;
    const auto* marker = model ? dynamic_cast<const KModelMarker*>(model->IQuery(kInterfaceMarker, 0)) : nullptr;
    // An optical model itself is excluded, leaving markers of kind 1. The search stops at the
    // first source property whose owner yields constraint animation.
    if (marker && marker->GetMarkerKind() == 1 && !model->Is(KModelOptical::ClassId)) {
        for (int i = 0; i < connector->GetSrcCount() && !driven; ++i) {
            auto* from = dynamic_cast<KProperty*>(connector->GetSrc(i));
            if (from)
                driven.reset(KConstraint_GetAnimationNode(from->GetOwnerObject(), from, take));
        }
    }
    // The constraint's curves take the place of the take's own. They belong to driven, which is
    // declared at function level so that they live until ZelAM_ExportCurveNode below has read
    // them.
    if (driven)
        hostNode = driven.get();
    if (hostNode)
        ZelAM_ExportCurveNode(curveNode, hostNode);
}
