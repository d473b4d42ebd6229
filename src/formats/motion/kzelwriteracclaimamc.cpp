/*
 * Exports the motion of a scene's skeleton as an Acclaim AMC file and registers the writer's
 * factory with the built-in formats. Write checks the scene, obtains the matching skeleton,
 * converts the node pivots in place under an undo, and then samples one frame after another into
 * the file. The skeleton has to be updated after the conversion and before the first frame. The
 * recursive pivot helpers rely on mRoot, which is set only around the conversion.
 */
#include "formats/motion/kzelwriteracclaimamc.h"

#include "core/kzelmemoryallocator.h"
#include "formats/motion/kzelacclaimshared.h"
#include "formats/motion/kzelasfscene.h"
#include "formats/motion/kzelfileacclaimamc.h"
#include "formats/motion/kzelmotionoptions.h"
#include "formats/motion/kzelmotionscene.h"
#include "formats/motion/kzelwriteracclaimasf.h"
#include "io/kzelbuiltinformats.h"
#include "io/kzeliosettings.h"
#include "io/kzelwriteundo.h"
#include "math/kgematrix.h"
#include "math/kzelxmatrix.h"
#include "scene/kzelnode.h"
#include "scene/kzelscene.h"

#include <algorithm>
#include <climits>
#include <cmath>
#include <memory>

namespace zelsdk_2012_0 {

namespace {

KZelWriter* CreateWriterAcclaimAmc(KZelSdkManager& manager, int id)
{
    return ZelSdkAllocObject<KZelWriterAcclaimAmc>(manager, id);
}

// Initialising this constant stores the factory in its slot as a side effect; the constant's own
// value is not read.
[[maybe_unused]] const bool kSlotFilled = (KZelBuiltInFormats::sWriterAcclaimAmc = &CreateWriterAcclaimAmc, true);

/// The whole frame nearest to seconds x rate, halves going up, within the range of an int.
int FirstFrame(KTime start, double rate)
{
    const double x = start.GetSecondDouble() * rate;
    // A NaN gives 0 and an infinity the nearest end of int, since converting either to int is
    // undefined.
    if (!std::isfinite(x))
        return x > 0.0 ? INT_MAX : x < 0.0 ? INT_MIN : 0;
    // Comparing the fraction avoids adding 0.5 first, which can round a value just below a half up
    // to the next whole. A start of 1.25 s at 30 frames gives 37.5 and so 38; -2.5 gives -2.
    double whole = std::floor(x);
    if (x - whole >= 0.5)
        whole += 1.0;
    return static_cast<int>(std::clamp(whole, static_cast<double>(INT_MIN), static_cast<double>(INT_MAX)));
}

KgeAMatrix Affine(const KZelXMatrix& matrix)
{
    double elements[4][4];
    for (int r = 0; r < 4; ++r) {
        for (int c = 0; c < 4; ++c)
            elements[r][c] = matrix.Get(r, c);
    }
    return KgeAMatrix(elements);
}

} // namespace

KZelWriterAcclaimAmc::KZelWriterAcclaimAmc(KZelSdkManager& manager, int id) : KZelSkeletonFileWriter(manager, id) {}

// Sets starting values for the motion options; Write reads the four properties set here, so values
// meant to differ have to be set afterwards.
void KZelWriterAcclaimAmc::GetWriteOptions()
{
    KZelIOSettings* settings = GetIOSettings();
    if (!settings)
        return;
    // The direction and time mode of a reset, without releasing the skeleton that the
    // skeleton export left for this motion.
    settings->mExportMotionInfo.mDirection = 1;
    settings->mExportMotionInfo.SetTimeMode(KTime::eTimeModeDefault, 0.0);
    settings->SetBoolProp(motionoption::kExportFromGlobalPosition, false);
    settings->SetBoolProp(acclaim::kAmcTranslation, false);
    settings->SetBoolProp(acclaim::kAmcFrameRateUsed, true);
    settings->SetBoolProp(acclaim::kAmcFrameRange, false);
}

// Leaves the scene alone, because Write does the pivot conversion itself under its own undo.
bool KZelWriterAcclaimAmc::PreprocessScene(KZelScene&) { return false; }

bool KZelWriterAcclaimAmc::PostprocessScene(KZelScene&) { return false; }

bool KZelWriterAcclaimAmc::Write(KZelDocument* document)
{
    KZelScene* scene = WriteTarget(document);
    KZelNode* root = scene && CanPrint() ? WriteRoot(*scene, "Scene must have a single root node.") : nullptr;
    if (!root)
        return false;
    KZelIOSettings* settings = GetIOSettings();
    if (!settings) {
        mError.SetLastErrorID(eDocumentNotSupported);
        return false;
    }
    // Every walk of the skeleton goes down one level per node.
    if (motionscene::DeeperThan(root, motionoption::kMaxNesting)) {
        mError.SetLastError(eDocumentNotSupported, motionscene::kTooDeepText);
        return false;
    }
    motionscene::ExportRange range;
    if (!WriteRange(*scene, range))
        return false;
    // A skeleton export just before leaves its skeleton here; a motion exported on its own
    // brings the one the skeleton export would have written, its dofs as the motion's.
    KZelAsfScene* held = settings->mExportMotionInfo.mAsfScene;
    // Owns only a skeleton built here and destroys it on every return path. One left in the
    // settings is used without being owned, so it is not destroyed here.
    const std::unique_ptr<KZelAsfScene, void (*)(KZelAsfScene*)> own(
        held && held->mRoot
            ? nullptr
            : KZelWriterAcclaimAsf::BuildSkeleton(root, settings, settings->GetBoolProp(acclaim::kAmcTranslation, true)),
        [](KZelAsfScene* asf) { asf->Destroy(); });
    // If building failed, this falls back to the held pointer, which is then null or has no root,
    // and the test below reports the error.
    KZelAsfScene* asf = own ? own.get() : held;
    if (!asf || !asf->mRoot) {
        mError.SetLastErrorID(eDocumentNotSupported);
        return false;
    }

    // The helpers called in the callback compare each node with mRoot to reset a pivot set just
    // once, at the top.
    mRoot = root;
    // The frames are sampled from the scene re-pivoted in place; the undo gives it back.
    KZelWriteUndo undo(*mManager);
    undo.KeepTransforms(root);
    undo.ChangeCurves(*scene, [this, root] {
        // The order matters: the destination pivots are prepared, the animation is converted to
        // them, and then the source pivots take over their values so that later evaluation through
        // the source set matches the converted curves.
        SetPivotForExport(root);
        root->ConvertPivotAnimationRecursive(nullptr, KZelNode::eDestinationPivot, 30.0, false);
        ResetPivotForExport(root);
    });
    mRoot = nullptr;
    // The skeleton was made before the conversion, so it has to take up the converted nodes before
    // any frame is written.
    if (!asf->UpdateFromNode(root)) {
        mError.SetLastErrorID(eDocumentNotSupported);
        return false;
    }

    const double rate = range.mRate;
    const int first = FirstFrame(range.mStart, rate);
    // The last frame is inclusive: 10 frames from frame 30 end at 39. The wider type keeps the sum
    // from overflowing before it is clamped.
    const long long lastFrame = static_cast<long long>(first) + range.mFrames - 1;
    const int last = static_cast<int>(std::clamp<long long>(lastFrame, INT_MIN, INT_MAX));
    // Null when the option is off or the root has no parent; the frames are then written without a
    // parent transform.
    KZelNode* parent =
        settings->GetBoolProp(motionoption::kExportFromGlobalPosition, true) ? root->GetParent() : nullptr;

    mFile->WriteHeader(asf, settings->GetBoolProp(acclaim::kAmcFrameRateUsed, true), rate,
                       settings->GetBoolProp(acclaim::kAmcFrameRange, true), first, last);
    // A failed print ends the loop early, and the Commit below then fails and reports it. Frames
    // are numbered from 1 here, whatever the first frame in the header is.
    for (int i = 1; i <= range.mFrames && !mFile->PrintFailed(); ++i) {
        // Each time is computed from the start instead of being added up, so no error accumulates
        // over the frames.
        KTime time = range.mStart + range.mStep * (i - 1);
        if (parent) {
            // Evaluated anew for each frame, since the parent may be animated too.
            KgeAMatrix global = Affine(parent->EvaluateGlobalTransform(time, KZelNode::eSourcePivot, false, false));
            mFile->WriteFrame(asf, time, i, &global);
        } else {
            mFile->WriteFrame(asf, time, i, nullptr);
        }
    }
    if (!mFile->Commit()) {
        mError.SetLastErrorID(eOutOfDiskSpace);
        return false;
    }
    return true;
}

// Prepares the destination pivots from the given node down, parents before children, and gives
// each the rotation order of its source pivot.
void KZelWriterAcclaimAmc::SetPivotForExport(KZelNode* node)
{
    // Resetting a set resets it below the node too.
    if (node == mRoot)
        node->ResetPivotSet(KZelNode::eDestinationPivot);
    motionscene::ReadyForConversion(*node);
    // Each bone keeps its own order in the file.
    ERotationOrder order = eEulerXYZ;
    node->GetRotationOrder(KZelNode::eSourcePivot, order);
    node->SetRotationOrder(KZelNode::eDestinationPivot, order);
    for (int i = 0; i < node->GetChildCount(); ++i)
        SetPivotForExport(node->GetChild(i));
}

// The counterpart run after the conversion: order, rotation offset and pre-rotation go from the
// destination set back to the source set. The reset at the root comes before any copying, as it
// would otherwise wipe the copied values.
void KZelWriterAcclaimAmc::ResetPivotForExport(KZelNode* node)
{
    if (node == mRoot)
        node->ResetPivotSet(KZelNode::eSourcePivot);
    ERotationOrder order = eEulerXYZ;
    node->GetRotationOrder(KZelNode::eDestinationPivot, order);
    node->SetRotationOrder(KZelNode::eSourcePivot, order);
    node->SetRotationActive(true);
    node->SetPivotState(KZelNode::eSourcePivot, KZelNode::ePivotActive);
    node->SetRotationOffset(KZelNode::eSourcePivot, node->GetRotationOffset(KZelNode::eDestinationPivot));
    node->SetPreRotation(KZelNode::eSourcePivot, node->GetPreRotation(KZelNode::eDestinationPivot));
    for (int i = 0; i < node->GetChildCount(); ++i)
        ResetPivotForExport(node->GetChild(i));
}

} // namespace zelsdk_2012_0
