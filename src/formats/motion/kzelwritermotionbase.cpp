#include "formats/motion/kzelwritermotionbase.h"

#include "animation/kzelanimcurve.h"
#include "animation/kzelanimcurvenode.h"
#include "animation/kzelanimevaluator.h"
#include "animation/kzelanimlayer.h"
#include "animation/kzelanimstack.h"
#include "core/kzelmemoryallocator.h"
#include "formats/motion/kzelfilemotionbase.h"
#include "formats/motion/kzelmotionoptions.h"
#include "formats/motion/kzelmotionscene.h"
#include "formats/motion/kzelopticaloptions.h"
#include "io/kzeliosettings.h"
#include "io/kzelwriteundo.h"
#include "math/kzelvector4.h"
#include "scene/kzelmarker.h"
#include "scene/kzelnode.h"
#include "scene/kzelopticalreference.h"
#include "scene/kzelscene.h"

#include <vector>

namespace zelsdk_2012_0 {

namespace {

/// The stack named by the scene's active stack, else its first one; null when it has none.
KZelAnimStack* ActiveStack(KZelScene& scene)
{
    const KString active = scene.ActiveAnimStackName.Get();
    for (int i = 0, count = scene.GetSrcObjectCount(KZelAnimStack::ClassId); i < count; ++i) {
        KZelAnimStack* stack = static_cast<KZelAnimStack*>(scene.GetSrcObject(KZelAnimStack::ClassId, i));
        if (stack && active == stack->GetName())
            return stack;
    }
    return static_cast<KZelAnimStack*>(scene.GetSrcObject(KZelAnimStack::ClassId, 0));
}

} // namespace

KZelWriterMotionBase::KZelWriterMotionBase(KZelSdkManager& manager, int id) : KZelWriter(manager, id) {}

KZelWriterMotionBase::~KZelWriterMotionBase()
{
    if (mFile)
        FileClose();
}

bool KZelWriterMotionBase::FileCreate(char* fileName)
{
    if (mFile)
        FileClose();
    mFile = fileName ? CreateFileObject(fileName) : nullptr;
    if (mFile)
        return true;
    mError.SetLastError(eFileNotOpened, motionscene::CannotOpenText(fileName).Buffer());
    return false;
}

bool KZelWriterMotionBase::FileClose()
{
    if (!mFile) {
        mError.SetLastErrorID(eFileNotOpened);
        return false;
    }
    ZelSdkFreeObject(mFile);
    mFile = nullptr;
    return true;
}

bool KZelWriterMotionBase::IsFileOpen() { return mFile != nullptr; }

void KZelWriterMotionBase::GetWriteOptions() { SetWriteOptions(); }

bool KZelWriterMotionBase::PreprocessScene(KZelScene&) { return true; }

bool KZelWriterMotionBase::PostprocessScene(KZelScene&) { return true; }

bool KZelWriterMotionBase::Write(KZelDocument* document)
{
    if (!document) {
        mError.SetLastErrorID(eEmbeddedOutOfSpace);
        return false;
    }
    KZelScene* scene = dynamic_cast<KZelScene*>(document);
    if (!scene) {
        mError.SetLastErrorID(eInvalidDocumentHandle);
        return false;
    }
    if (!PreprocessScene(*scene))
        return false;
    if (!mFile) {
        mError.SetLastErrorID(eFileNotOpened);
        return false;
    }
    KZelIOSettings* settings = GetIOSettings();
    KZelNode* root = nullptr;
    if (!settings || settings->GetBoolProp(motionoption::kExportFromGlobalPosition, true))
        root = FindRootNode(*scene);
    if (!root)
        root = scene->GetRootNode();
    // The frames are sampled from the scene re-pivoted in place; the undo gives it back.
    KZelWriteUndo undo(*mManager);
    undo.KeepTransforms(root);
    root->ResetPivotSetAndConvertAnimation(30.0, false, true, true);

    KArrayTemplate<KZelNode*> nodes;
    KArrayTemplate<KString*> names;
    KArrayTemplate<KZelVector4> positions;
    FillNodeArray(nodes, root);
    const bool filled = FillNameArray(names, nodes);
    FillTranslationArray(positions, nodes);
    const auto releaseNames = [&names]() {
        for (int i = 0; i < names.GetCount(); ++i)
            ZelSdkFreeObject(names[i]);
        names.Clear();
    };
    if (!filled || positions.GetCount() != nodes.GetCount()) {
        releaseNames();
        mError.SetLastErrorID(eUnidentifiedError);
        return false;
    }
    KZelAnimStack* stack = ActiveStack(*scene);

    const int frames = settings ? settings->GetIntProp(motionoption::kExportFrameCount, 0) : 0;
    KTime time = settings ? settings->GetKTimeProp(motionoption::kExportStart, KTime()) : KTime();
    const double rate = settings ? settings->GetDoubleProp(motionoption::kExportFrameRate, 0.0) : 0.0;
    const KTime period = settings ? settings->mExportMotionInfo.GetFrameDuration() : KTime();
    const bool gaps = settings && settings->GetBoolProp(motionoption::kExportGapsAsValidData, false);
    const double realFormat = settings && settings->GetBoolProp(motionoption::kExportC3DRealFormat, false) ? -1.0 : 1.0;

    mFile->PrintHeader(nodes.GetCount(), time, frames, rate, realFormat);
    mFile->PrintAnimationHeader(names);
    for (int k = 1; k <= frames && !mFile->PrintFailed(); ++k) {
        UpdateTranslationArray(positions, nodes, time, gaps, stack);
        mFile->PrintAnimationFrame(positions.GetArray(), positions.GetCount(), time, k);
        time += period;
    }
    mFile->PrintFooter();
    releaseNames();
    PostprocessScene(*scene);
    if (!mFile->Commit()) {
        if (const char* reason = mFile->GetPrintError())
            mError.SetLastError(eDocumentNotSupported, reason);
        else
            mError.SetLastErrorID(eOutOfDiskSpace);
        return false;
    }
    return true;
}

void KZelWriterMotionBase::FillNodeArray(KArrayTemplate<KZelNode*>& nodes, KZelNode* node)
{
    // Depth first with a stack of its own: a deep hierarchy does not deepen the call stack.
    std::vector<KZelNode*> pending;
    if (node)
        pending.push_back(node);
    while (!pending.empty()) {
        KZelNode* next = pending.back();
        pending.pop_back();
        if (next->GetSelected() && !next->GetOpticalReference())
            nodes.Add(next);
        for (int i = next->GetChildCount() - 1; i >= 0; --i) {
            if (KZelNode* child = next->GetChild(i))
                pending.push_back(child);
        }
    }
}

bool KZelWriterMotionBase::FillNameArray(KArrayTemplate<KString*>& names, KArrayTemplate<KZelNode*>& nodes)
{
    for (int i = 0; i < nodes.GetCount(); ++i) {
        const KString full(nodes[i]->GetName());
        const int colon = full.ReverseFind(':');
        KString* name = ZelSdkAllocObject<KString>(colon >= 0 ? full.Mid(static_cast<size_t>(colon) + 1) : full);
        if (!name)
            return false;
        if (names.Add(name) < 0) {
            ZelSdkFreeObject(name);
            return false;
        }
    }
    return true;
}

void KZelWriterMotionBase::FillTranslationArray(KArrayTemplate<KZelVector4>& positions,
                                                KArrayTemplate<KZelNode*>& nodes)
{
    for (int i = 0; i < nodes.GetCount(); ++i) {
        const KZelXMatrix& transform = nodes[i]->EvaluateGlobalTransform(kTimeInfinite, KZelNode::eSourcePivot);
        if (positions.Add(transform.GetT()) < 0)
            return;
    }
}

void KZelWriterMotionBase::UpdateTranslationArray(KArrayTemplate<KZelVector4>& positions,
                                                  KArrayTemplate<KZelNode*>& nodes, KTime time, bool gaps,
                                                  KZelAnimStack* stack)
{
    KZelAnimLayer* layer = nodes.GetCount() > 0 && stack
                               ? static_cast<KZelAnimLayer*>(stack->GetSrcObject(KZelAnimLayer::ClassId, 0))
                               : nullptr;
    KZelScene* scene = nodes.GetCount() > 0 ? nodes[0]->GetScene() : nullptr;
    KZelAnimEvaluator* evaluator = scene ? scene->GetEvaluator() : nullptr;
    for (int i = 0; i < nodes.GetCount() && i < positions.GetCount(); ++i) {
        KZelNode* node = nodes[i];
        const KZelXMatrix& transform =
            evaluator ? evaluator->GetNodeGlobalTransform(node, time, KZelNode::eSourcePivot, false, false)
                      : node->EvaluateGlobalTransform(time, KZelNode::eSourcePivot);
        const KZelVector4 translation = transform.GetT();
        double occluded = 0.0;
        KZelMarker* marker = gaps ? nullptr : node->GetMarker();
        KZelProperty* occlusion = marker ? marker->GetOcclusion() : nullptr;
        if (occlusion && layer) {
            KZelProperty handle(*occlusion);
            KZelAnimCurveNode* curveNode = handle.GetCurveNode(layer, false);
            KZelAnimCurve* curve = curveNode ? curveNode->GetCurve(0) : nullptr;
            if (curve && curve->Evaluate(time) > 0.5f)
                occluded = 1.0;
        }
        positions[i] = KZelVector4(translation[0], translation[1], translation[2], occluded);
    }
}

} // namespace zelsdk_2012_0
