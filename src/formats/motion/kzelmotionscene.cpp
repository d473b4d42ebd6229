#include "formats/motion/kzelmotionscene.h"

#include "animation/filters/kfcurvefilterconstantkeyreducer.h"
#include "animation/filters/kfcurvefiltergimblekiller.h"
#include "animation/filters/kfcurvefilterunroll.h"
#include "animation/kfcurve.h"
#include "animation/kzelanimcurve.h"
#include "animation/kzelanimcurvenode.h"
#include "animation/kzelanimlayer.h"
#include "animation/kzelanimstack.h"
#include "core/kpath.h"
#include "formats/motion/kzelmotionoptions.h"
#include "io/kzeliosettings.h"
#include "scene/kzelglobalsettings.h"
#include "scene/kzelnode.h"
#include "scene/kzelscene.h"
#include "scene/kzelskeleton.h"
#include "scene/kzeltakeinfo.h"

#include <algorithm>
#include <climits>
#include <cstdint>
#include <limits>
#include <utility>
#include <vector>

namespace zelsdk_2012_0 {
namespace motionscene {

namespace {

const float kTangentWeight = 0.3333333f;

/// The rotation filters of the global curve settings; 0 is none.
enum ERotationFilter
{
    eGimbleKiller = 1,
    eUnroll = 2
};

} // namespace

KZelNode* CreateLimbNode(KZelSdkManager* manager, const char* name)
{
    KZelNode* node = KZelNode::Create(manager, name);
    KZelSkeleton* skeleton = node ? KZelSkeleton::Create(manager, "") : nullptr;
    if (!skeleton) {
        if (node)
            node->Destroy();
        return nullptr;
    }
    skeleton->SetSkeletonType(KZelSkeleton::eSkeletonLimbNode);
    node->SetNodeAttribute(skeleton);
    return node;
}

bool GetTakeCurves(KZelProperty& property, const char* takeName, KFCurve** curves)
{
    KZelAnimCurveNode* curveNode = property.GetCurveNode(true, takeName);
    if (!curveNode)
        return false;
    for (unsigned int channel = 0; channel < 3; ++channel) {
        KZelAnimCurve* curve = curveNode->GetCurve(channel);
        if (!curve)
            curve = curveNode->CreateCurve(curveNode->GetName(), channel);
        curves[channel] = curve ? curve->GetKFCurve() : nullptr;
        if (!curves[channel])
            return false;
    }
    return true;
}

void SetKey(KFCurve* curve, int index, KTime time, double value)
{
    curve->KeySet(index, time, static_cast<float>(value), KFCURVE_INTERPOLATION_CUBIC, KFCURVE_TANGEANT_AUTO, 0.0f,
                  0.0f, 0, kTangentWeight, kTangentWeight, 0.0f, 0.0f);
}

bool AppendKeys(KFCurve* curve, const std::vector<KTime>& times, const std::vector<float>& values)
{
    KFCurveKey attributes;
    attributes.Set(KTime(), 0.0f, KFCURVE_INTERPOLATION_CUBIC, KFCURVE_TANGEANT_AUTO, 0.0f, 0.0f, 0, kTangentWeight,
                   kTangentWeight, 0.0f, 0.0f);
    const size_t count = std::min(times.size(), values.size());
    return curve->KeyAppendRun(times.data(), values.data(), static_cast<int>(count), attributes);
}

void BeginKeys(KFCurve* curve, int keys)
{
    // Room that cannot be had is not needed: the keys then grow the buffer as they come.
    if (!curve->ResizeKeyBuffer(keys, true))
        curve->ResizeKeyBuffer(0, true);
    curve->KeyModifyBegin();
}

int ReservedKeys(int frames, uint64_t fileBytes, int valuesPerFrame)
{
    const uint64_t bound = fileBytes / (2 * static_cast<uint64_t>(std::max(1, valuesPerFrame)));
    return static_cast<int>(std::min<uint64_t>(static_cast<uint64_t>(std::max(0, frames)), bound));
}

void EndKeys(KFCurve* curve) { curve->KeyModifyEnd(); }

void FilterRotation(KFCurve** curves)
{
    switch (KFCURVE_GetRotationFilterToApply()) {
    case eUnroll: {
        KFCurveFilterUnroll unroll;
        unroll.Apply(curves, 3);
        break;
    }
    case eGimbleKiller: {
        KFCurveFilterGimbleKiller killer;
        killer.Apply(curves, 3);
        break;
    }
    default:
        break;
    }
    FilterTranslation(curves);
}

void FilterTranslation(KFCurve** curves)
{
    if (!KFCURVE_GetUseConstantKeyReducer())
        return;
    KFCurveFilterConstantKeyReducer reducer;
    reducer.Apply(curves, 3);
}

int ImportFrameCount(KZelIOSettings* settings, int fileFrameCount)
{
    if (!settings)
        return std::max(0, fileFrameCount);
    if (settings->GetIntProp(motionoption::kImportFrameCount, 0) > fileFrameCount)
        settings->SetIntProp(motionoption::kImportFrameCount, fileFrameCount);
    return std::max(0, settings->GetIntProp(motionoption::kImportFrameCount, 0));
}

ImportChoices SaveImportChoices(KZelIOSettings* settings)
{
    ImportChoices choices;
    if (settings) {
        choices.mFrameCount = settings->GetIntProp(motionoption::kImportFrameCount, 0);
        choices.mFrameRate = settings->GetDoubleProp(motionoption::kImportFrameRate, 0.0);
        choices.mTimeMode = settings->mImportMotionInfo.mTimeMode;
    }
    return choices;
}

void RestoreImportChoices(KZelIOSettings* settings, const ImportChoices& choices)
{
    if (!settings)
        return;
    settings->SetIntProp(motionoption::kImportFrameCount, choices.mFrameCount);
    settings->SetDoubleProp(motionoption::kImportFrameRate, choices.mFrameRate);
    settings->mImportMotionInfo.mTimeMode = choices.mTimeMode;
}

void SetImportTake(KZelScene* scene, KZelIOSettings* settings, const char* takeName)
{
    const KTime start = settings ? settings->GetKTimeProp(motionoption::kImportStart, KTime()) : KTime();
    const int frames = settings ? settings->GetIntProp(motionoption::kImportFrameCount, 0) : 0;
    KTime stop = start;
    if (frames > 0)
        stop += settings->mImportMotionInfo.GetFrameDuration() * (frames - 1);
    KZelTakeInfo info;
    info.mName = takeName;
    info.mLocalTimeSpan.Set(start, stop);
    info.mReferenceTimeSpan.Set(start, stop);
    scene->SetTakeInfo(info);
    scene->ActiveAnimStackName.Set(KString(takeName));
    TakeImportTimeMode(scene, settings);
}

void TakeImportTimeMode(KZelScene* scene, KZelIOSettings* settings)
{
    if (settings && settings->mImportMotionInfo.mTimeMode != KTime::eTimeModeDefault)
        scene->GetGlobalSettings().SetTimeMode(settings->mImportMotionInfo.mTimeMode);
}

KZelAnimStack* ActiveStack(KZelScene* scene)
{
    const KString active = scene->ActiveAnimStackName.Get();
    for (int i = 0, count = scene->GetSrcObjectCount(KZelAnimStack::ClassId); i < count; ++i) {
        KZelAnimStack* stack = static_cast<KZelAnimStack*>(scene->GetSrcObject(KZelAnimStack::ClassId, i));
        if (stack && active == stack->GetName())
            return stack;
    }
    return static_cast<KZelAnimStack*>(scene->GetSrcObject(KZelAnimStack::ClassId, 0));
}

KZelAnimLayer* ActiveLayer(KZelScene* scene)
{
    KZelAnimStack* stack = ActiveStack(scene);
    return stack ? static_cast<KZelAnimLayer*>(stack->GetSrcObject(KZelAnimLayer::ClassId, 0)) : nullptr;
}

namespace {

/// The frames of the step from the span's start until one at or after its stop: a stop
/// between two frames is held by the later one, or the last key's pose would never be written.
/// Where that frame would lie past the last time a KTime holds, the range stops short.
int FramesIn(const KTimeSpan& span, KTime step)
{
    if (step.Get() <= 0 || span.GetStop() < span.GetStart())
        return 0;
    const uint64_t length = static_cast<uint64_t>(span.GetStop().Get()) - static_cast<uint64_t>(span.GetStart().Get());
    const uint64_t period = static_cast<uint64_t>(step.Get());
    const uint64_t beyond = length % period != 0 ? period - length % period : 0;
    // Unsigned: a stop before time 0 leaves more room than an int64_t holds.
    const uint64_t room =
        static_cast<uint64_t>(std::numeric_limits<int64_t>::max()) - static_cast<uint64_t>(span.GetStop().Get());
    const uint64_t steps = length / period + (beyond != 0 && beyond <= room ? 1 : 0);
    return static_cast<int>(std::min<uint64_t>(steps, INT_MAX - 1) + 1);
}

} // namespace

bool GetExportRange(KZelScene& scene, KZelIOSettings* settings, ExportRange& range)
{
    range.mStep = settings ? settings->mExportMotionInfo.GetFrameDuration() : KTime();
    range.mRate = settings ? settings->GetDoubleProp(motionoption::kExportFrameRate, 0.0) : 0.0;
    if (settings && settings->mExportMotionInfo.HoldsGlobalTimeMode()) {
        // For a write, the global time mode is the written scene's: a file read keeps its rate.
        const KTime::ETimeMode mode = scene.GetGlobalSettings().GetTimeMode();
        range.mStep.SetTime(0, 0, 0, 1, 0, mode);
        range.mRate = KTime::GetFrameRate(mode);
    }
    range.mFrames = settings ? settings->GetIntProp(motionoption::kExportFrameCount, 0) : 0;
    range.mStart = settings ? settings->GetKTimeProp(motionoption::kExportStart, KTime()) : KTime();
    if (range.mFrames > 0)
        return true;
    // No range chosen: what the scene animates, as a user who exports with the defaults means.
    KTimeSpan span(kTimeInfinite, KTime(-std::numeric_limits<int64_t>::max()));
    KZelAnimStack* stack = ActiveStack(&scene);
    if (!stack || !scene.GetRootNode()->GetAnimationInterval(span, stack))
        scene.GetGlobalSettings().GetTimelineDefaultTimeSpan(span);
    range.mStart = span.GetStart();
    range.mFrames = FramesIn(span, range.mStep);
    return range.mFrames > 0;
}

bool DeeperThan(KZelNode* node, int limit)
{
    std::vector<std::pair<KZelNode*, int>> pending;
    if (node)
        pending.emplace_back(node, 1);
    while (!pending.empty()) {
        const std::pair<KZelNode*, int> next = pending.back();
        pending.pop_back();
        if (next.second > limit)
            return true;
        for (int i = 0; i < next.first->GetChildCount(); ++i) {
            if (KZelNode* child = next.first->GetChild(i))
                pending.emplace_back(child, next.second + 1);
        }
    }
    return false;
}

bool TurnsThroughRotationSpace(KZelNode& node)
{
    // The transform turns through it while the rotation limits are on.
    return node.GetLimits().GetRotationLimitActive() && !node.GetUseRotationSpaceForLimitOnly(KZelNode::eSourcePivot);
}

namespace {

/// A node that does not turn through its rotation space gets the plain one it turns by: no
/// pre- or post-rotation and the X-Y-Z order, in use. Its motion stays as it was, and stays
/// so when its rotation goes on.
void UsePlainRotationSpace(KZelNode& node)
{
    if (TurnsThroughRotationSpace(node))
        return;
    const KZelVector4 zero(0.0, 0.0, 0.0, 0.0);
    node.SetPreRotation(KZelNode::eSourcePivot, zero);
    node.SetPostRotation(KZelNode::eSourcePivot, zero);
    node.SetRotationOrder(KZelNode::eSourcePivot, eEulerXYZ);
    node.SetUseRotationSpaceForLimitOnly(KZelNode::eSourcePivot, false);
}

} // namespace

void ReadyForConversion(KZelNode& node)
{
    UsePlainRotationSpace(node);
    node.SetRotationActive(true);
    // The conversion counts the pivots of active sets only, while evaluation always uses the
    // source set's: a source set left inactive (every node read from a file) would lose its
    // pre-rotation from the motion.
    node.SetPivotState(KZelNode::eSourcePivot, KZelNode::ePivotActive);
    node.SetPivotState(KZelNode::eDestinationPivot, KZelNode::ePivotActive);
    node.SetRotationOffset(KZelNode::eDestinationPivot, node.GetRotationOffset(KZelNode::eSourcePivot));
    node.SetPreRotation(KZelNode::eDestinationPivot, node.GetPreRotation(KZelNode::eSourcePivot));
}

KString DuplicateNamesText(const char* path)
{
    KString text("Duplicate names found in ");
    text += KZelExtractFileName(path, true);
    text += ":";
    return text;
}

KString CannotOpenText(const char* path)
{
    KString text("Cannot open file \"");
    text += path ? path : "";
    text += "\" for writing.";
    return text.GetLen() > 1023 ? text.Left(1023) : text;
}

const char* const kTooDeepText = "The skeleton is nested more than 256 joints deep.";
const char* const kNoFrameText = "The frame range to export holds no frame.";
const char* const kSeveralRootsText = "The scene holds several skeleton roots: select the one to export.";

} // namespace motionscene
} // namespace zelsdk_2012_0
