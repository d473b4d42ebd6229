/*
 * Samples the global positions of chosen nodes over a frame range and prints them through a
 * format's file object. FileCreate has to come before Write, because Write fails without the file
 * object it gets from the derived class. Write resolves the range, lets the format check it,
 * resets the export root's pivots under an undo, and collects nodes, names and positions in
 * parallel arrays, where entry i stands for the same node throughout. It then refreshes the
 * positions before printing each frame, and succeeds only if the final Commit does.
 */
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

const char* const kNoMarkerText = "The scene has no marker to write: select the nodes to export.";

} // namespace

KZelWriterMotionBase::KZelWriterMotionBase(KZelSdkManager& manager, int id) : KZelWriter(manager, id) {}

KZelWriterMotionBase::~KZelWriterMotionBase()
{
    // The test keeps FileClose from recording an error when no file is open. Inside a destructor
    // the call reaches this class's FileClose, as the derived part is already gone.
    if (mFile)
        FileClose();
}

bool KZelWriterMotionBase::FileCreate(char* fileName)
{
    // A second create closes the earlier file first, so the writer owns at most one file object at
    // a time.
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
    // The null makes IsFileOpen report a closed file and lets a second close fail with an error
    // instead of freeing the object twice.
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
    // The range is resolved first: a format's preparation checks it.
    if (!motionscene::GetExportRange(*scene, GetIOSettings(), mRange)) {
        mError.SetLastError(eDocumentNotSupported, motionscene::kNoFrameText);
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
    // Without settings the option counts as on and FindRootNode chooses the export root. When the
    // option is off, or no such node is found, the scene's own root node is taken.
    if (!settings || settings->GetBoolProp(motionoption::kExportFromGlobalPosition, true))
        root = FindRootNode(*scene);
    if (!root)
        root = scene->GetRootNode();
    // The frames are sampled from the scene re-pivoted in place; the undo gives it back.
    KZelWriteUndo undo(*mManager);
    // The transforms have to be recorded before ChangeCurves runs its callback, which resets the
    // pivots; afterwards the original values would be gone.
    undo.KeepTransforms(root);
    undo.ChangeCurves(*scene, [root] { root->ResetPivotSetAndConvertAnimation(30.0, false, true, true); });

    KArrayTemplate<KZelNode*> nodes;
    KArrayTemplate<KString*> names;
    KArrayTemplate<KZelVector4> positions;
    FillNodeArray(nodes, root);
    // All nodes are taken only when nothing in the whole scene is selected. If the selection lies
    // outside the export root, the export fails with the text below rather than writing nodes
    // nobody selected.
    if (nodes.GetCount() == 0 && !AnySelected(*scene))
        FillNodeArray(nodes, root, false);
    if (nodes.GetCount() == 0) {
        mError.SetLastError(eDocumentNotSupported, kNoMarkerText);
        return false;
    }
    const bool filled = FillNameArray(names, nodes);
    FillTranslationArray(positions, nodes);
    // The name strings belong to this function, so each way out from here on has to release them.
    const auto releaseNames = [&names]() {
        for (int i = 0; i < names.GetCount(); ++i)
            ZelSdkFreeObject(names[i]);
        names.Clear();
    };
    // FillTranslationArray reports nothing itself: it stops at the first failed add, which shows
    // here as fewer positions than nodes.
    if (!filled || positions.GetCount() != nodes.GetCount()) {
        releaseNames();
        mError.SetLastErrorID(eUnidentifiedError);
        return false;
    }
    KZelAnimStack* stack = motionscene::ActiveStack(scene);

    const int frames = mRange.mFrames;
    KTime time = mRange.mStart;
    const double rate = mRange.mRate;
    const KTime period = mRange.mStep;
    const bool gaps = settings && settings->GetBoolProp(motionoption::kExportGapsAsValidData, false);
    // The choice travels as a sign: -1.0 when the real format is asked for, 1.0 when it is not or
    // there are no settings.
    const double realFormat = settings && settings->GetBoolProp(motionoption::kExportC3DRealFormat, false) ? -1.0 : 1.0;

    mFile->PrintHeader(nodes.GetCount(), time, frames, rate, realFormat);
    mFile->PrintAnimationHeader(names);
    // Frame numbers start at 1 while the time starts at the range's start, so frame k is sampled
    // at start + (k - 1) * step; three frames fall on start, start + step and start + 2 * step. A
    // print failure ends the loop early.
    for (int k = 1; k <= frames && !mFile->PrintFailed(); ++k) {
        UpdateTranslationArray(positions, nodes, time, gaps, stack);
        mFile->PrintAnimationFrame(positions.GetArray(), positions.GetCount(), time, k);
        time += period;
    }
    mFile->PrintFooter();
    releaseNames();
    PostprocessScene(*scene);
    if (!mFile->Commit()) {
        // A reason given by the file object becomes the error text; without one the failure is
        // reported as a full disk.
        if (const char* reason = mFile->GetPrintError())
            mError.SetLastError(eDocumentNotSupported, reason);
        else
            mError.SetLastErrorID(eOutOfDiskSpace);
        return false;
    }
    return true;
}

void KZelWriterMotionBase::FillNodeArray(KArrayTemplate<KZelNode*>& nodes, KZelNode* node, bool selectedOnly)
{
    // Depth first with a stack of its own: a deep hierarchy does not deepen the call stack.
    std::vector<KZelNode*> pending;
    if (node)
        pending.push_back(node);
    while (!pending.empty()) {
        KZelNode* next = pending.back();
        pending.pop_back();
        // Without the selection filter, having a parent is what counts, which leaves out the
        // scene's root. A node that is not wanted is still descended into, so wanted nodes below
        // it are found.
        const bool wanted = selectedOnly ? next->GetSelected() : next->GetParent() != nullptr;
        if (wanted && !next->GetOpticalReference())
            nodes.Add(next);
        // Children are pushed last to first because the stack hands back the latest entry. With
        // children A and B, B goes in before A, so A and its whole subtree come out ahead of B.
        for (int i = next->GetChildCount() - 1; i >= 0; --i) {
            if (KZelNode* child = next->GetChild(i))
                pending.push_back(child);
        }
    }
}

bool KZelWriterMotionBase::AnySelected(KZelScene& scene)
{
    KArrayTemplate<KZelNode*> selected;
    // The search starts at the scene's root, not the export root, and uses the same filter as the
    // export, so a selected optical reference alone does not count.
    FillNodeArray(selected, scene.GetRootNode());
    return selected.GetCount() > 0;
}

bool KZelWriterMotionBase::FillNameArray(KArrayTemplate<KString*>& names, KArrayTemplate<KZelNode*>& nodes)
{
    for (int i = 0; i < nodes.GetCount(); ++i) {
        const KString full(nodes[i]->GetName());
        // For "Actor:Hand:Wrist" the last colon is at index 10, and the text from index 11 gives
        // "Wrist". A name without a colon is kept whole.
        const int colon = full.ReverseFind(':');
        KString* name = ZelSdkAllocObject<KString>(colon >= 0 ? full.Mid(static_cast<size_t>(colon) + 1) : full);
        if (!name)
            return false;
        // A string the array did not take is freed here; those already added stay in the array for
        // the caller to release, also after a false result.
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
        // These positions are taken at kTimeInfinite rather than at a frame's time. They give the
        // array its length, since UpdateTranslationArray overwrites existing entries and adds
        // none; it does so before the first frame is printed.
        const KZelXMatrix& transform = nodes[i]->EvaluateGlobalTransform(kTimeInfinite, KZelNode::eSourcePivot);
        if (positions.Add(transform.GetT()) < 0)
            return;
    }
}

void KZelWriterMotionBase::UpdateTranslationArray(KArrayTemplate<KZelVector4>& positions,
                                                  KArrayTemplate<KZelNode*>& nodes, KTime time, bool gaps,
                                                  KZelAnimStack* stack)
{
    // Without nodes, a stack or a first layer this stays null, and then no occlusion is looked up:
    // the positions are still updated, with w at 0.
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
        // With gaps written as valid data the marker is not even fetched, so w remains 0 for every
        // node. Nodes that are no markers end up the same way.
        KZelMarker* marker = gaps ? nullptr : node->GetMarker();
        KZelProperty* occlusion = marker ? marker->GetOcclusion() : nullptr;
        if (occlusion && layer) {
            KZelProperty handle(*occlusion);
            KZelAnimCurveNode* curveNode = handle.GetCurveNode(layer, false);
            KZelAnimCurve* curve = curveNode ? curveNode->GetCurve(0) : nullptr;
            // The comparison is strict: a curve value of 0.5 still counts as visible, 0.6 as
            // occluded.
            if (curve && curve->Evaluate(time) > 0.5f)
                occluded = 1.0;
        }
        positions[i] = KZelVector4(translation[0], translation[1], translation[2], occluded);
    }
}

} // namespace zelsdk_2012_0
