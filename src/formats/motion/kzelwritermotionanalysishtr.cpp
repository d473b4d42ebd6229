/*
 * Writes a node tree as an HTR file: a header, the parent of each segment, its base position, and
 * then its frames as offsets from that base. Write first moves the scene's pivots into a reduced
 * form, so that rotation offset and pre-rotation become the base and the local channels hold the
 * motion. A rest pose, if found, then replaces the base values. The printing walks share
 * IsEndSite, which keeps the segment count and the sections in agreement. The members mRoot,
 * mFromGlobal, mStart and mStep must be set before the walks that read them.
 */
#include "formats/motion/kzelwritermotionanalysishtr.h"

#include "animation/kzelanimcurve.h"
#include "core/kzelmemoryallocator.h"
#include "formats/motion/kzelfilemotionanalysishtr.h"
#include "formats/motion/kzelmotionoptions.h"
#include "formats/motion/kzelmotionscene.h"
#include "io/kzelbuiltinformats.h"
#include "io/kzeliosettings.h"
#include "io/kzelwriteundo.h"
#include "math/kgekernels.h"
#include "math/kgematrix.h"
#include "math/kgetransformutils.h"
#include "math/kmeuler.h"
#include "math/kzelmatrix.h"
#include "scene/kname.h"
#include "scene/kzellimitsutilities.h"
#include "scene/kzelnode.h"
#include "scene/kzelpose.h"
#include "scene/kzelscene.h"

#include <climits>

namespace zelsdk_2012_0 {

namespace {

KZelWriter* CreateWriterMotionAnalysisHtr(KZelSdkManager& manager, int id)
{
    return ZelSdkAllocObject<KZelWriterMotionAnalysisHtr>(manager, id);
}

[[maybe_unused]] const bool kSlotFilled =
    (KZelBuiltInFormats::sWriterMotionAnalysisHtr = &CreateWriterMotionAnalysisHtr, true);

const char* const kChannels[3] = {"X", "Y", "Z"};

/// The frames per second that the header states: whole frames of the step, 29 at 29.97.
int FrameRateOf(KTime step)
{
    const double seconds = step.GetSecondDouble();
    // Written as a negation so that a NaN step is turned away along with zero and negative ones;
    // all give 0.
    if (!(seconds > 0.0))
        return 0;
    const double rate = 1.0 / seconds;
    // Converting a double beyond the int range is undefined in C++, so a rate from a tiny step is
    // capped first. The cast drops the fraction.
    return rate < static_cast<double>(INT_MAX) ? static_cast<int>(rate) : INT_MAX;
}

/// One channel of the property at the time: its curve on the layer, else its value.
float ChannelAt(KZelTypedProperty<zelVectorTemplate3<double>>& property, KZelAnimLayer* layer, int channel,
                KTime time)
{
    // With no layer, or no curve for this channel, the property's static value serves at every
    // time.
    KZelAnimCurve* curve = layer ? property.GetCurve<KZelAnimCurve>(layer, kChannels[channel], false) : nullptr;
    if (curve)
        return curve->Evaluate(time);
    return static_cast<float>(property.Get()[channel]);
}

} // namespace

KZelWriterMotionAnalysisHtr::KZelWriterMotionAnalysisHtr(KZelSdkManager& manager, int id) : KZelSkeletonFileWriter(manager, id)
{
}

void KZelWriterMotionAnalysisHtr::GetWriteOptions()
{
    // Without settings the option is not stored, and Write then samples the root globally.
    KZelIOSettings* settings = GetIOSettings();
    if (!settings)
        return;
    settings->mExportMotionInfo.Reset(1);
    settings->SetBoolProp(motionoption::kExportFromGlobalPosition, false);
}

bool KZelWriterMotionAnalysisHtr::PreprocessScene(KZelScene&) { return false; }

bool KZelWriterMotionAnalysisHtr::PostprocessScene(KZelScene&) { return false; }

bool KZelWriterMotionAnalysisHtr::Write(KZelDocument* document)
{
    KZelScene* scene = WriteTarget(document);
    // The root is looked for only once there is a scene and a file that can be printed to.
    KZelNode* root = scene && CanPrint() ? WriteRoot(*scene, "Can not find root node.") : nullptr;
    if (!root)
        return false;
    KString spaces("Spaces are not allowed in HTR node names:");
    if (!CheckSpaceInNodeNameRecursive(root, spaces)) {
        mError.SetLastError(eDocumentNotSupported, spaces.Buffer());
        return false;
    }
    // Every walk below goes down one level per segment.
    if (motionscene::DeeperThan(root, motionoption::kMaxNesting)) {
        mError.SetLastError(eUnidentifiedError, motionscene::kTooDeepText);
        return false;
    }
    // Without a layer every frame holds the scene's values.
    KZelAnimLayer* layer = motionscene::ActiveLayer(scene);
    motionscene::ExportRange range;
    if (!WriteRange(*scene, range))
        return false;
    // Has to be set before the pivot walks, which compare each node with mRoot to decide where to
    // reset a pivot set.
    mRoot = root;
    KZelIOSettings* settings = GetIOSettings();
    mFromGlobal = !settings || settings->GetBoolProp(motionoption::kExportFromGlobalPosition, true);

    // The frames are sampled from the scene re-pivoted in place; the undo gives it back.
    KZelWriteUndo undo(*mManager);
    undo.KeepTransforms(root);
    // The three steps depend on their order: the destination set is prepared, the animation is
    // converted to it, and the result is copied back into the source set, from which the sections
    // below are read.
    undo.ChangeCurves(*scene, [this, root] {
        SetPivotForExport(root);
        root->ConvertPivotAnimationRecursive(nullptr, KZelNode::eDestinationPivot, 30.0, false);
        ResetPivotForExport(root);
    });

    // The pose is looked up by the name of the node above the skeleton: the root's own parent for
    // a global export, the scene's root node for a local one. This comes after the pivot
    // conversion, since ResetPivotForExport would overwrite the offsets and pre-rotations that
    // SetRestPose stores.
    KZelNode* owner = mFromGlobal ? root->GetParent() : scene->GetRootNode();
    if (KZelPose* pose = owner ? KZelFileMotionAnalysisHtr::FindRestPose(scene, owner->GetName()) : nullptr)
        SetRestPose(root, pose);

    const int frames = range.mFrames;
    mStart = range.mStart;
    mStep = range.mStep;

    // Lengths are divided by the unit factor: with a factor of 2, an offset of 10 is written as 5.
    // WriteNodeAnimation uses the same factor, so base positions and frames share one unit.
    const double scale = 1.0 / mUnitFactor;
    // The count must equal the number of segments that the sections below print.
    mFile->PrintHeader(GetSegmentCount(root), frames, FrameRateOf(mStep));
    mFile->PrintHierarchyHeader();
    WriteNodeHierarchy(root, nullptr);
    mFile->PrintBasePositionHeader();
    WriteNodeBasePosition(root, scale);
    WriteNodeAnimation(layer, root, frames);
    mFile->PrintEndOfFile();
    mRoot = nullptr;
    // The undo object is still in scope here, so it covers a failed commit as well as a successful
    // one.
    if (!mFile->Commit()) {
        mError.SetLastErrorID(eOutOfDiskSpace);
        return false;
    }
    return true;
}

// ---------------------------------------------------------------------------------------
// The tree

bool KZelWriterMotionAnalysisHtr::IsEndSite(KZelNode* node)
{
    // Both conditions are needed. A leaf without "_End" in its name is a full segment, and so is a
    // node such as "Arm_End" that has children, so skipping an end site never cuts off nodes below
    // it.
    return node->GetChildCount() == 0 && node->GetNameWithoutNameSpacePrefix().Find("_End") >= 0;
}

// Counts the node and its subtree without end sites. A hip with the children "Leg" and "Leg_End",
// both leaves, gives 2.
int KZelWriterMotionAnalysisHtr::GetSegmentCount(KZelNode* node)
{
    if (IsEndSite(node))
        return 0;
    int count = 1;
    for (int i = 0; i < node->GetChildCount(); ++i)
        count += GetSegmentCount(node->GetChild(i));
    return count;
}

void KZelWriterMotionAnalysisHtr::SetPivotForExport(KZelNode* node)
{
    // Resetting a set resets it below the node too.
    if (node == mRoot)
        node->ResetPivotSet(KZelNode::eDestinationPivot);
    motionscene::ReadyForConversion(*node);
    for (int i = 0; i < node->GetChildCount(); ++i)
        SetPivotForExport(node->GetChild(i));
}

void KZelWriterMotionAnalysisHtr::ResetPivotForExport(KZelNode* node)
{
    // The reset reaches the whole subtree, so it runs once at the top, before the copies; done
    // later it would wipe out values already brought back.
    if (node == mRoot)
        node->ResetPivotSet(KZelNode::eSourcePivot);
    node->SetRotationActive(true);
    node->SetPivotState(KZelNode::eDestinationPivot, KZelNode::ePivotActive);
    // Rotation offset and pre-rotation are the values that return to the source set; they later
    // become the base position.
    node->SetRotationOffset(KZelNode::eSourcePivot, node->GetRotationOffset(KZelNode::eDestinationPivot));
    node->SetPreRotation(KZelNode::eSourcePivot, node->GetPreRotation(KZelNode::eDestinationPivot));
    for (int i = 0; i < node->GetChildCount(); ++i)
        ResetPivotForExport(node->GetChild(i));
}

void KZelWriterMotionAnalysisHtr::SetRestPose(KZelNode* node, KZelPose* pose)
{
    // A node keeps its converted offset and pre-rotation if the pose is not a rest pose, does not
    // contain the node, or holds a matrix for it that is not local. The walk goes on to the
    // children in each case.
    if (pose->IsRestPose()) {
        const int index = pose->Find(KName(node->GetName()), 3);
        if (index >= 0 && pose->IsLocalMatrix(index)) {
            const KZelMatrix& matrix = pose->GetMatrix(index);
            // The translation is the matrix's last row in this library's layout.
            node->SetRotationOffset(KZelNode::eSourcePivot, matrix.GetRow(3));
            double rotation[16];
            KgeMatrixIdentity(rotation);
            // Copies the upper 3x3 part into a 4x4 identity stored row by row, so row 1, column 2
            // goes to index 6. The translation stays out of the angle extraction.
            for (int r = 0; r < 3; ++r) {
                for (int c = 0; c < 3; ++c)
                    rotation[4 * r + c] = matrix.Get(r, c);
            }
            double angles[3];
            KgeRMatrixToEulerXYZ(angles, rotation);
            node->SetPreRotation(KZelNode::eSourcePivot, KZelVector4(angles[0], angles[1], angles[2], 0.0));
        }
    }
    for (int i = 0; i < node->GetChildCount(); ++i)
        SetRestPose(node->GetChild(i), pose);
}

// Fills six floats: translation times scale in 0 to 2, rotation angles in 3 to 5. Both are
// relative to the base position, which is printed separately.
void KZelWriterMotionAnalysisHtr::SampleNode(KZelAnimLayer* layer, KZelNode* node, KTime time, float scale,
                                             float* values)
{
    // A global root transform still contains the base, so the base is taken out here: the offset
    // is subtracted and the pre-rotation is undone by multiplying with a transpose, which for a
    // rotation is its inverse. With x at 12, an offset of 2 and a scale of 0.5, the value is 5.
    if (node == mRoot && mFromGlobal) {
        const KZelXMatrix global = node->EvaluateGlobalTransform(time, KZelNode::eSourcePivot);
        const KZelVector4 offset = node->GetRotationOffset(KZelNode::eSourcePivot);
        const KZelVector4 pre = node->GetPreRotation(KZelNode::eSourcePivot);
        double preMatrix[16];
        KgeMatrixIdentity(preMatrix);
        KgeEulerXYZToRMatrix(preMatrix, pre[0], pre[1], pre[2]);
        double elements[4][4];
        for (int r = 0; r < 4; ++r) {
            for (int c = 0; c < 4; ++c)
                elements[r][c] = global.Get(r, c);
        }
        KgeRMatrix rotation;
        KgeSetRM(rotation, KgeAMatrix(elements));
        const KZelVector4 t = global.GetT();
        double withoutPre[16];
        KgeMatrixIdentity(withoutPre);
        KgeRMatrixMultTranspose(withoutPre, preMatrix, rotation);
        double angles[3];
        KgeRMatrixToEulerXYZ(angles, withoutPre);
        for (int c = 0; c < 3; ++c) {
            values[c] = static_cast<float>((t[c] - offset[c]) * scale);
            values[3 + c] = static_cast<float>(angles[c]);
        }
        return;
    }
    // Elsewhere the local channels can be read as they are, because the conversion in Write left
    // the base in the rotation offset and pre-rotation.
    for (int c = 0; c < 3; ++c) {
        values[c] = ChannelAt(node->LclTranslation, layer, c, time) * scale;
        values[3 + c] = ChannelAt(node->LclRotation, layer, c, time);
    }
}

// The root is passed a null parent, and its entry is then printed without a parent name even if
// the node has one in the scene.
void KZelWriterMotionAnalysisHtr::WriteNodeHierarchy(KZelNode* node, KZelNode* parent)
{
    if (IsEndSite(node))
        return;
    mFile->PrintHierarchy(node->GetNameWithoutNameSpacePrefix().Buffer(),
                          parent ? parent->GetNameWithoutNameSpacePrefix().Buffer() : nullptr);
    for (int i = 0; i < node->GetChildCount(); ++i)
        WriteNodeHierarchy(node->GetChild(i), node);
}

void KZelWriterMotionAnalysisHtr::WriteNodeBasePosition(KZelNode* node, double scale)
{
    if (IsEndSite(node))
        return;
    // A copy is scaled, so the offset stored on the node stays in scene units for SampleNode to
    // subtract.
    KZelVector4 offset = node->GetRotationOffset(KZelNode::eSourcePivot);
    offset *= scale;
    // The bone length is the axis length of limits not yet looked at: 1.
    const double length = KZelLimitsUtilities(&node->GetLimits()).GetAxisLength();
    mFile->PrintBasePosition(node->GetNameWithoutNameSpacePrefix().Buffer(), offset,
                             node->GetPreRotation(KZelNode::eSourcePivot), length);
    for (int i = 0; i < node->GetChildCount(); ++i)
        WriteNodeBasePosition(node->GetChild(i), scale);
}

// Prints the full range for one segment before going on to its children, so the node order matches
// that of the hierarchy section.
void KZelWriterMotionAnalysisHtr::WriteNodeAnimation(KZelAnimLayer* layer, KZelNode* node, int frameCount)
{
    if (IsEndSite(node))
        return;
    mFile->PrintFrameHeader(node->GetNameWithoutNameSpacePrefix().Buffer());
    const float scale = static_cast<float>(1.0 / mUnitFactor);
    // Each segment starts again at the beginning of the range.
    KTime time = mStart;
    // After a failed print this loop ends, and the loops of the remaining segments do not start.
    for (int i = 0; i < frameCount && !mFile->PrintFailed(); ++i) {
        float values[6];
        SampleNode(layer, node, time, scale, values);
        // Frames are numbered from 1, so a range of 3 frames is printed as 1, 2 and 3.
        mFile->PrintFrame(i + 1, KZelVector4(values[0], values[1], values[2], 1.0),
                          KZelVector4(values[3], values[4], values[5], 0.0));
        time += mStep;
    }
    for (int i = 0; i < node->GetChildCount(); ++i)
        WriteNodeAnimation(layer, node->GetChild(i), frameCount);
}

} // namespace zelsdk_2012_0
