/*
 * Writes a node tree as a BVH file in two passes: WriteNode prints the joint hierarchy once, then
 * WriteNodeMotion prints one line of channel values for each frame. Both passes visit the nodes in
 * the same order and leave out the same end sites, because motion values are matched to joints by
 * position alone. Write re-pivots the scene before the first pass and keeps its undo object alive
 * through both. The members mRoot and mFromGlobal tell the passes which node is the root and which
 * transform it uses.
 */
#include "formats/motion/kzelwriterbiovision.h"

#include "animation/kzelanimcurvenode.h"
#include "animation/kzelanimevaluator.h"
#include "core/kzelmemoryallocator.h"
#include "formats/motion/kzelfilebiovision.h"
#include "formats/motion/kzelmotionoptions.h"
#include "formats/motion/kzelmotionscene.h"
#include "io/kzelbuiltinformats.h"
#include "io/kzeliosettings.h"
#include "io/kzelwriteundo.h"
#include "math/kgekernels.h"
#include "math/kmeuler.h"
#include "scene/kzellimitsutilities.h"
#include "scene/kzelnode.h"
#include "scene/kzelscene.h"
#include "scene/kzelskeleton.h"

namespace zelsdk_2012_0 {

namespace {

KZelWriter* CreateWriterBiovision(KZelSdkManager& manager, int id)
{
    return ZelSdkAllocObject<KZelWriterBiovision>(manager, id);
}

[[maybe_unused]] const bool kSlotFilled = (KZelBuiltInFormats::sWriterBiovision = &CreateWriterBiovision, true);

/// Rotation order 6 applies Y, then X, then Z: read backwards, the channels Z, X, Y.
const int kZxyOrder = 6;

// Multiplies x, y and z only; the fourth component is carried over from v.
KZelVector4 Scaled(const KZelVector4& v, const KZelVector4& scale)
{
    return KZelVector4(v[0] * scale[0], v[1] * scale[1], v[2] * scale[2], v[3]);
}

bool Animated(KZelProperty& property)
{
    // A property that has no curve node counts as not animated.
    const KZelAnimCurveNode* curveNode = property.GetCurveNode(false);
    return curveNode && curveNode->IsAnimated();
}

} // namespace

KZelWriterBiovision::KZelWriterBiovision(KZelSdkManager& manager, int id) : KZelSkeletonFileWriter(manager, id) {}

void KZelWriterBiovision::GetWriteOptions()
{
    KZelIOSettings* settings = GetIOSettings();
    if (!settings)
        return;
    settings->mExportMotionInfo.Reset(1);
    settings->SetBoolProp(motionoption::kBvhTranslation, false);
    settings->SetBoolProp(motionoption::kExportFromGlobalPosition, false);
}

bool KZelWriterBiovision::PreprocessScene(KZelScene&) { return false; }

bool KZelWriterBiovision::PostprocessScene(KZelScene&) { return false; }

bool KZelWriterBiovision::Write(KZelDocument* document)
{
    KZelScene* scene = WriteTarget(document);
    if (!scene)
        return false;
    PreprocessScene(*scene);
    KZelNode* root = CanPrint() ? WriteRoot(*scene, "Can not find root node.") : nullptr;
    motionscene::ExportRange range;
    if (!root || !WriteRange(*scene, range))
        return false;
    mRoot = root;
    KString spaces("Spaces are not allowed in BVH node names:");
    if (!CheckSpaceInNodeNameRecursive(mRoot, spaces)) {
        mError.SetLastError(eDocumentNotSupported, spaces.Buffer());
        mRoot = nullptr;
        return false;
    }
    // Every walk below goes down one level per joint.
    if (motionscene::DeeperThan(mRoot, motionoption::kMaxNesting)) {
        mError.SetLastError(eUnidentifiedError, motionscene::kTooDeepText);
        mRoot = nullptr;
        return false;
    }

    KZelIOSettings* settings = GetIOSettings();
    // Missing settings mean translation channels for the joints and a global root, the reverse of
    // what GetWriteOptions stores.
    const bool rotationOnly = settings && !settings->GetBoolProp(motionoption::kBvhTranslation, true);
    mFromGlobal = !settings || settings->GetBoolProp(motionoption::kExportFromGlobalPosition, true);
    // The joints are written from the scene re-pivoted in place; the undo gives it back.
    KZelWriteUndo undo(*mManager);
    // The transforms have to be recorded before the conversion on the next line alters them.
    undo.KeepTransforms(mRoot);
    undo.ChangeCurves(*scene, [this] { mRoot->ResetPivotSetAndConvertAnimation(30.0, false, true, true); });

    const KZelVector4 unit(1.0, 1.0, 1.0, 1.0);
    // The flags and the unit scale must equal those given to WriteNodeMotion below, or the
    // channels declared here would not fit the values printed there.
    WriteNode(mRoot, 0, rotationOnly, true, unit);

    mFile->PrintMotionHeader(range.mFrames, range.mStep.GetSecondDouble());
    KZelAnimEvaluator* evaluator = scene->GetEvaluator();
    KTime time = range.mStart;
    // A failed print ends the sampling early; Commit afterwards decides whether the export
    // succeeded.
    for (int i = 0; i < range.mFrames && !mFile->PrintFailed(); ++i) {
        mFile->PrintMotionFrameBegin();
        WriteNodeMotion(mRoot, time, rotationOnly, true, unit, evaluator);
        time += range.mStep;
        mFile->PrintMotionFrameEnd();
    }
    mRoot = nullptr;
    PostprocessScene(*scene);
    if (!mFile->Commit()) {
        mError.SetLastErrorID(eOutOfDiskSpace);
        return false;
    }
    return true;
}

// A node with children, or a leaf with siblings, is a joint of its own. An only child without
// children is an end site unless it is a limb node with animated translation or rotation; such a
// limb is an end site only if its name contains "_End". So an animated limb "Toe" keeps its
// channels, while an animated "Toe_End" loses them.
bool KZelWriterBiovision::IsEndSite(KZelNode* node)
{
    if (node->GetChildCount() > 0)
        return false;
    if (node->GetParent() && node->GetParent()->GetChildCount() > 1)
        return false;
    const KZelSkeleton* skeleton = node->GetSkeleton();
    if (!skeleton || skeleton->GetSkeletonType() != KZelSkeleton::eSkeletonLimbNode)
        return true;
    if (!Animated(node->LclTranslation) && !Animated(node->LclRotation))
        return true;
    return node->GetNameWithoutNameSpacePrefix().Find("_End") >= 0;
}

// BVH has no scale channel, so scaling is multiplied down the tree and worked into the offsets.
// With a parent scaling of (2, 1, 1), a child translation of (5, 3, 0) is written as (10, 3, 0),
// and if the child scales x by 3, its own children get the factor 6 on x.
void KZelWriterBiovision::WriteNode(KZelNode* node, int depth, bool rotationOnly, bool zxy, const KZelVector4& scale)
{
    const bool isRoot = node == mRoot;
    const KZelXMatrix transform = isRoot && mFromGlobal
                                      ? node->EvaluateGlobalTransform(kTimeInfinite, KZelNode::eSourcePivot)
                                      : node->EvaluateLocalTransform(kTimeInfinite, KZelNode::eSourcePivot);
    const KZelVector4 translation = Scaled(transform.GetT(), scale);
    const KZelVector4 scaling = Scaled(transform.GetS(), scale);
    if (IsEndSite(node)) {
        // An end site carries only its offset: its name is dropped and it gets no channels, which
        // is why WriteNodeMotion skips it.
        mFile->PrintJointEndSite(translation, depth);
        return;
    }
    mFile->PrintJointBegin(node->GetNameWithoutNameSpacePrefix().Buffer(), isRoot, translation, depth, rotationOnly,
                           zxy);
    if (node->GetChildCount() > 0) {
        for (int i = 0; i < node->GetChildCount(); ++i)
            WriteNode(node->GetChild(i), depth + 1, rotationOnly, zxy, scaling);
    } else {
        // A leaf that is a joint of its own ends in a site along its bone.
        KZelLimitsUtilities limits(&node->GetLimits());
        // The axis and length read below depend on this update, so it has to come first.
        limits.UpdateAutomatic(node);
        const KZelVector4 axis = limits.GetRotationAxis();
        double m[16];
        KgeMatrixIdentity(m);
        KgeEulerXYZToRMatrix(m, axis[0], axis[1], axis[2]);
        const double length = limits.GetAxisLength();
        // The first matrix row is the X axis turned by the limit's rotation axis, so the site lies
        // one axis length along it. With zero angles, a length of 4 and a scaling of (2, 1, 1),
        // the site is (8, 0, 0).
        const KZelVector4 site(m[0] * length * scaling[0], m[1] * length * scaling[1], m[2] * length * scaling[2],
                               1.0);
        mFile->PrintJointEndSite(site, depth + 1);
    }
    mFile->PrintJointEnd(depth);
}

void KZelWriterBiovision::WriteNodeMotion(KZelNode* node, KTime time, bool rotationOnly, bool zxy,
                                          const KZelVector4& scale, KZelAnimEvaluator* evaluator)
{
    // The test must stay the same as in WriteNode: a value printed for a node without channels
    // would shift the values of the joints after it.
    if (IsEndSite(node))
        return;
    const bool isRoot = node == mRoot;
    const KZelXMatrix transform =
        isRoot && mFromGlobal ? evaluator->GetNodeGlobalTransform(node, time, KZelNode::eSourcePivot, false, false)
                              : evaluator->GetNodeLocalTransform(node, time, KZelNode::eSourcePivot, false, false);
    const KZelVector4 translation = Scaled(transform.GetT(), scale);
    const KZelVector4 scaling = Scaled(transform.GetS(), scale);
    KZelVector4 rotation = transform.GetR();
    // The evaluated angles are in XYZ order. Using the same three numbers in another order would
    // give a different orientation, so they go through a matrix and are extracted again in the
    // order that the channels use.
    if (zxy) {
        double m[16];
        KgeMatrixIdentity(m);
        KgeEulerXYZToRMatrix(m, rotation[0], rotation[1], rotation[2]);
        double angles[3];
        KmMatrixToEuler(angles, m, kZxyOrder);
        rotation = KZelVector4(angles[0], angles[1], angles[2], 0.0);
    }
    mFile->PrintMotion(isRoot, translation, rotation, rotationOnly, zxy);
    // Children follow directly after their parent, as in the hierarchy, and receive the
    // accumulated scaling.
    for (int i = 0; i < node->GetChildCount(); ++i)
        WriteNodeMotion(node->GetChild(i), time, rotationOnly, zxy, scaling, evaluator);
}

} // namespace zelsdk_2012_0
