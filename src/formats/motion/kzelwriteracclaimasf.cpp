/*
 * Checks a scene's node tree, builds a bone tree from it and prints that as an ASF skeleton. Write
 * runs the checks first, then BuildSkeleton makes the bones and InvalidateLimits walks bones and
 * nodes side by side to flag some of them before printing. After a successful commit the bone tree
 * passes to the export motion record in the IO settings, which GetWriteOptions resets beforehand;
 * without settings it is destroyed.
 */
#include "formats/motion/kzelwriteracclaimasf.h"

#include "core/kzelmemoryallocator.h"
#include "formats/motion/kzelacclaimshared.h"
#include "formats/motion/kzelasfscene.h"
#include "formats/motion/kzelfileacclaimasf.h"
#include "formats/motion/kzelmotionoptions.h"
#include "formats/motion/kzelmotionscene.h"
#include "io/kzelbuiltinformats.h"
#include "io/kzeliosettings.h"
#include "scene/kzelnode.h"
#include "scene/kzelscene.h"

#include <cmath>

namespace zelsdk_2012_0 {

namespace {

KZelWriter* CreateWriterAcclaimAsf(KZelSdkManager& manager, int id)
{
    return ZelSdkAllocObject<KZelWriterAcclaimAsf>(manager, id);
}

// The comma expression stores the factory in the format slot during static initialisation and then
// yields true; the constant exists for that side effect alone.
[[maybe_unused]] const bool kSlotFilled = (KZelBuiltInFormats::sWriterAcclaimAsf = &CreateWriterAcclaimAsf, true);

const double kPostRotationTolerance = 1e-6;

/// The bone made for a node's child below the bone: the child bone of its name, or the one
/// below the dummy made for it.
KZelAsfNode* BoneOf(KZelAsfNode& bone, const KString& name)
{
    // A dummy is accepted only when it has exactly one child and that child bears the name. For
    // the node "Arm" this finds either "Arm" itself or "ArmDummy" with the single child "Arm".
    const KString dummy = name + "Dummy";
    for (int i = 0; i < bone.GetChildCount(); ++i) {
        KZelAsfNode* child = bone.GetChild(i);
        if (child->mName == name)
            return child;
        if (child->mName == dummy && child->GetChildCount() == 1 && child->GetChild(0)->mName == name)
            return child->GetChild(0);
    }
    return nullptr;
}

} // namespace

KZelWriterAcclaimAsf::KZelWriterAcclaimAsf(KZelSdkManager& manager, int id) : KZelSkeletonFileWriter(manager, id) {}

void KZelWriterAcclaimAsf::GetWriteOptions()
{
    // Without settings nothing is set here, and Write and BuildSkeleton then fall back to the
    // opposite choices: translation dofs on and the global position taken.
    KZelIOSettings* settings = GetIOSettings();
    if (!settings)
        return;
    settings->mExportMotionInfo.Reset(1);
    settings->SetBoolProp(motionoption::kExportFromGlobalPosition, false);
    settings->SetBoolProp(acclaim::kAsfTranslation, false);
    settings->SetBoolProp(acclaim::kAsfFrameRateUsed, true);
    settings->SetBoolProp(acclaim::kAsfFrameRange, false);
}

bool KZelWriterAcclaimAsf::PreprocessScene(KZelScene&) { return false; }

bool KZelWriterAcclaimAsf::PostprocessScene(KZelScene&) { return false; }

bool KZelWriterAcclaimAsf::Write(KZelDocument* document)
{
    KZelScene* scene = WriteTarget(document);
    KZelNode* root = scene && CanPrint() ? WriteRoot(*scene, "Scene must have a single root node.") : nullptr;
    if (!root)
        return false;
    KString spaces;
    if (!CheckSpaceInNodeNameRecursive(root, spaces)) {
        mError.SetLastError(eFileNotCreated, "Spaces are not allowed in ASF node names.");
        return false;
    }
    // The search covers the nodes below the root, so one of them at whatever depth stops the
    // export if it is called "root".
    if (root->FindChild("root", true, false)) {
        mError.SetLastError(eFileNotCreated, "Model name \"root\" is only allowed for the ASF root node.");
        return false;
    }
    // Every walk of the skeleton goes down one level per bone.
    if (motionscene::DeeperThan(root, motionoption::kMaxNesting)) {
        mError.SetLastError(eDocumentNotSupported, motionscene::kTooDeepText);
        return false;
    }

    KZelIOSettings* settings = GetIOSettings();
    KZelAsfScene* asf =
        BuildSkeleton(root, settings, !settings || settings->GetBoolProp(acclaim::kAsfTranslation, true));
    if (!asf) {
        mError.SetLastErrorID(eDocumentNotSupported);
        return false;
    }
    mFile->Write(asf);
    if (!mFile->Commit()) {
        // A skeleton whose file could not be put in place is destroyed here and never reaches the
        // record.
        asf->Destroy();
        mError.SetLastErrorID(eOutOfDiskSpace);
        return false;
    }
    // With settings the bone tree outlives this call, because the motion export that follows needs
    // it; it must not be destroyed here.
    if (settings)
        settings->mExportMotionInfo.SetAsfScene(asf, true);
    else
        asf->Destroy();
    return true;
}

KZelAsfScene* KZelWriterAcclaimAsf::BuildSkeleton(KZelNode* root, KZelIOSettings* settings, bool translation)
{
    const bool fromGlobal = !settings || settings->GetBoolProp(motionoption::kExportFromGlobalPosition, true);
    KZelVector4 scale(1.0, 1.0, 1.0, 1.0);
    // Scaling from above the root matters only when the global position is asked for; otherwise,
    // or when the root has no parent, the factor stays 1 on each axis.
    if (fromGlobal && root->GetParent())
        scale = root->GetParent()->EvaluateLocalScaling(kTimeInfinite, KZelNode::eSourcePivot, false, false);
    KZelAsfScene* asf = ZelSdkAllocObject<KZelAsfScene>();
    if (!asf || !asf->BuildFromNode(root, translation, scale)) {
        if (asf)
            asf->Destroy();
        return nullptr;
    }
    InvalidateLimits(asf->mRoot, root);
    return asf;
}

// Either argument may be null. BoneOf gives null for a node that has no bone, such as a pruned
// leaf, and the walk ends there.
void KZelWriterAcclaimAsf::InvalidateLimits(KZelAsfNode* bone, KZelNode* node)
{
    if (!bone || !node)
        return;
    const KZelVector4& post = node->GetPostRotation(KZelNode::eSourcePivot);
    for (int i = 0; i < 3; ++i) {
        // One axis over the tolerance is enough: a post-rotation of (0, 0, 90) marks the bone, (0,
        // 0, 1e-7) does not. The flag is only ever set here, so marks already on a bone stay.
        if (std::fabs(post[i]) > kPostRotationTolerance)
            bone->mLimitsInvalid = true;
    }
    // Bones are paired with nodes by name: dummies and pruned leaves shift their places.
    for (int i = 0; i < node->GetChildCount(); ++i) {
        KZelNode* child = node->GetChild(i);
        InvalidateLimits(BoneOf(*bone, child->GetNameWithoutNameSpacePrefix()), child);
    }
}

} // namespace zelsdk_2012_0
