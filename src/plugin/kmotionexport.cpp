// Building an SDK scene from host models: nodes, take stacks and animation.

#include "plugin/kmotionexportcontext.h"

#include "animation/kzelanimcurvenode.h"
#include "animation/kzelanimlayer.h"
#include "animation/kzelanimstack.h"
#include "io/kzeliosettings.h"
#include "plugin/host/kcharacter.h"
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
#include "scene/kzelnode.h"
#include "scene/kzelscene.h"
#include "scene/kzeltakeinfo.h"

#include <cmath>
#include <memory>

namespace sdk = zelsdk_2012_0;

namespace {

const char* const kUniqueNamesText =
    "All exported models should have unique names.\nThe following names appear more than once:";
const char* const kStartOption = "Export|AdvOptGrp|FileFormat|Motion_Base|MotionStart";
const char* const kFrameCountOption = "Export|AdvOptGrp|FileFormat|Motion_Base|MotionFrameCount";
const char* const kFrameRateOption = "Export|AdvOptGrp|FileFormat|Motion_Base|MotionFrameRate";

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
    scene->CreateAnimStack(info.mName.Buffer());
    scene->SetTakeInfo(info);
    scene->ActiveAnimStackName.Set(info.mName);
    return FindStack(scene, info.mName.Buffer());
}

} // namespace

bool KMotionExportContext::Export(KObject* models, sdk::KZelScene* scene, KMotionFileSettings* settings)
{
    if (!models || !scene || !settings || !settings->mIOSettings || !scene->GetRootNode())
        return false;
    mScene = scene;
    mGapsAsValidData = mUnusedSegments = false;
    mExportedModels = KGenericObjectList();
    mExportedNodes.Clear();
    mErrorText = "";
    sdk::KZelIOSettings* io = settings->mIOSettings;
    bool useLabelName = true;
    if (settings->IsMotionExport()) {
        KString message(kUniqueNamesText);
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
    sdk::KZelNode* root = scene->GetRootNode();
    for (int i = 0, count = models->ObjectGetCount(KTransformNode::ClassId); i < count; ++i)
        CreateNode(static_cast<KTransformNode*>(models->ObjectGet(KTransformNode::ClassId, i)), root, true,
                   useLabelName);

    KScene& hostScene = KCore::TheOne().GetScene();
    bool result = true;
    if (settings->IsNativeExport()) {
        if (settings->mTakeInfos.GetCount() == 0) {
            auto* info = new sdk::KZelTakeInfo;
            ZelAM_FillTakeInfo(scene, hostScene.GetCurrentTake(true), info);
            settings->mTakeInfos.Add(info);
        }
        KString firstTake;
        for (int i = 0; i < settings->mTakeInfos.GetCount() && result; ++i) {
            sdk::KZelTakeInfo* info = settings->mTakeInfos[i];
            KTake* take = info ? hostScene.FindTake(info->mName.Buffer()) : nullptr;
            if (!take || !info->mSelect)
                continue;
            if (take == hostScene.GetCurrentTake(true) || firstTake.IsEmpty())
                firstTake = info->mName.Buffer();
            // Stacks are found by name, so takes left out shift nothing.
            result = ExportTakeAnimation(take, MakeStack(scene, *info));
        }
        if (!firstTake.IsEmpty())
            scene->ActiveAnimStackName.Set(firstTake.Buffer());
        if (io->GetBoolProp("Export|AdvOptGrp|Zel|Character", true)) {
            for (int i = 0, count = models->ObjectGetCount(KCharacter::ClassId); i < count; ++i)
                ZelAM_KCharacterExport(scene, static_cast<KCharacter*>(models->ObjectGet(KCharacter::ClassId, i)));
        }
    } else if (settings->IsMotionExport()) {
        const sdk::KString takeName = io->GetStringProp("Import|AdvOptGrp|FileFormat|Zel|Current_Take_Name", "");
        KTake* take = takeName.IsEmpty() ? nullptr : hostScene.FindTake(takeName.Buffer());
        if (!take)
            take = hostScene.GetCurrentTake(true);
        sdk::KZelTakeInfo info;
        ZelAM_FillTakeInfo(scene, take, &info);
        sdk::KZelAnimStack* stack = MakeStack(scene, info);
        if (takeName.IsEmpty() && io->GetKTimeProp(kStartOption, sdk::KTime()).Get() == 0 &&
            io->GetIntProp(kFrameCountOption, 0) == 0) {
            io->mExportMotionInfo.SetTimeMode(scene->GetGlobalSettings().GetTimeMode(), 0.0);
            const sdk::KTime start = info.mLocalTimeSpan.GetStart();
            const sdk::KTime stop = info.mLocalTimeSpan.GetStop();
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
    if (!result)
        scene->Clear();
    mScene = nullptr;
    return result;
}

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
    return ExportTransformAnimation(model, take, stack, node);
}

bool KMotionExportContext::ExportTransformAnimation(KTransformNode* model, KTake* take, sdk::KZelAnimStack* stack,
                                                    sdk::KZelNode* node)
{
    if (!model || !node)
        return false;
    auto* layer = stack ? static_cast<sdk::KZelAnimLayer*>(stack->GetSrcObject(sdk::KZelAnimLayer::ClassId, 0))
                        : nullptr;
    const struct
    {
        sdk::KZelProperty& mSdk;
        KProperty* mHost;
    } properties[] = {
        {node->LclTranslation, model->GetLclTranslationProperty()},
        {node->LclRotation, model->GetLclRotationProperty()},
        {node->LclScaling, model->GetLclScalingProperty()},
    };
    for (const auto& property : properties)
        ZelAM::ExportPropertyValue(property.mSdk, property.mHost);
    for (const auto& property : properties) {
        property.mSdk.ModifyFlag(sdk::KZelProperty::eZelPropertyFlags(sdk::ZelPropertyFlags::eZelAnimatable), true);
        if (!layer)
            continue;
        if (sdk::KZelAnimCurveNode* curveNode = layer->CreateCurveNode(property.mSdk))
            ExportPropertyAnimation(model, take, property.mHost, curveNode);
    }
    return true;
}

void KMotionExportContext::ExportPropertyAnimation(KTransformNode*, KTake* take, KProperty* property,
                                                   sdk::KZelAnimCurveNode* curveNode)
{
    if (!take || !property || !curveNode)
        return;
    if (KFCurveNode* hostNode = take->GetAnimationNode(property, KFCurveLayerInfo::Base.GetLayerID(), false))
        ZelAM_ExportCurveNode(curveNode, hostNode);
}
