/*
 * Turns a motion file into a new take on a skeleton that is already held in the import motion
 * record. GetReadOptions sets defaults and pre-scans the file; Read runs the pre-scan itself when
 * that step was skipped. Read then has the file object read the motion against the held skeleton,
 * makes a stack under a free name and merges the skeleton's nodes into the scene. Since the held
 * skeleton outlives the import, its curves are destroyed on success and on failure once the file
 * has been read.
 */
#include "formats/motion/kzelreaderacclaimamc.h"

#include "animation/kzelanimlayer.h"
#include "animation/kzelanimstack.h"
#include "core/kpath.h"
#include "core/kzelmemoryallocator.h"
#include "formats/motion/kzelacclaimshared.h"
#include "formats/motion/kzelasfscene.h"
#include "formats/motion/kzelfileacclaimamc.h"
#include "formats/motion/kzelmotionscene.h"
#include "io/kzelbuiltinformats.h"
#include "io/kzeliosettings.h"
#include "scene/kzelnode.h"
#include "scene/kzelscene.h"

namespace zelsdk_2012_0 {

namespace {

KZelReader* CreateReaderAcclaimAmc(KZelSdkManager& manager, int id)
{
    return ZelSdkAllocObject<KZelReaderAcclaimAmc>(manager, id);
}

// The comma expression stores the factory in the format's slot during static initialisation; the
// constant exists only to run that assignment.
[[maybe_unused]] const bool kSlotFilled = (KZelBuiltInFormats::sReaderAcclaimAmc = &CreateReaderAcclaimAmc, true);

bool Option(KZelIOSettings* settings, const char* path, bool otherwise)
{
    return settings ? settings->GetBoolProp(path, otherwise) : otherwise;
}

KZelAnimStack* FindStack(KZelScene& scene, const KString& name)
{
    for (int i = 0, count = scene.GetSrcObjectCount(KZelAnimStack::ClassId); i < count; ++i) {
        KZelObject* stack = scene.GetSrcObject(KZelAnimStack::ClassId, i);
        if (stack && name == stack->GetName())
            return static_cast<KZelAnimStack*>(stack);
    }
    return nullptr;
}

/// The take's stack with a layer, made when missing; null when it cannot be.
KZelAnimStack* TakeStack(KZelScene& scene, const KString& take)
{
    KZelAnimStack* stack = FindStack(scene, take);
    if (!stack) {
        scene.CreateAnimStack(take.Buffer());
        // The second lookup, not the create call, decides whether the stack was made.
        stack = FindStack(scene, take);
    }
    // Covers two outcomes: a null stack goes back as failure, and a stack that already has a layer
    // goes back unchanged.
    if (!stack || stack->GetSrcObject(KZelAnimLayer::ClassId, 0))
        return stack;
    KZelAnimLayer* layer = KZelAnimLayer::Create(&scene, "Layer0");
    return layer && stack->AddMember(layer) ? stack : nullptr;
}

} // namespace

KZelReaderAcclaimAmc::KZelReaderAcclaimAmc(KZelSdkManager& manager, int id) : KZelSkeletonFileReader(manager, id) {}

bool KZelReaderAcclaimAmc::GetReadOptions(bool)
{
    if (!mFile) {
        mError.SetLastErrorID(eFileNotOpened);
        return false;
    }
    // These overwrite earlier values, so a caller's own choices must be set after this call and
    // before Read.
    if (KZelIOSettings* settings = GetIOSettings()) {
        settings->SetBoolProp(acclaim::kAmcCreateReferenceNode, true);
        settings->SetBoolProp(acclaim::kAmcDummyNodes, false);
        settings->SetBoolProp(acclaim::kAmcLimits, false);
        settings->SetBoolProp(acclaim::kAmcBaseTInOffset, true);
        settings->SetBoolProp(acclaim::kAmcBaseRInPrerotation, true);
    }
    return PreScan();
}

bool KZelReaderAcclaimAmc::PreScan()
{
    KZelIOSettings* settings = GetIOSettings();
    if (settings) {
        // The direction and time mode of a reset, without releasing the skeleton that the
        // skeleton import left for this motion.
        settings->mImportMotionInfo.mDirection = 0;
        settings->mImportMotionInfo.SetTimeMode(KTime::eTimeModeDefault, 0.0);
    }
    mFile->SetIOSettings(settings);
    // Keeps Read from scanning again, which would overwrite choices made after the options step.
    mOptionsRead = true;
    if (mFile->ReadOptions())
        return true;
    mError.SetLastErrorID(eFileCorrupted);
    return false;
}

// Tries the bare file name first, then counts up until no stack matches: with "walk" and "walk 1"
// in the scene, walk.amc becomes "walk 2".
KString KZelReaderAcclaimAmc::GenerateTakeName(KZelScene& scene, KString)
{
    const KString base = KZelExtractFileName(mFileName.Buffer(), false);
    KArrayTemplate<KString*> names;
    scene.FillAnimStackNameArray(names);
    KString candidate = base;
    for (int suffix = 1;; ++suffix) {
        bool used = false;
        for (int i = 0; i < names.GetCount() && !used; ++i)
            used = names[i] && *names[i] == candidate;
        if (!used)
            break;
        candidate = base + " " + suffix;
    }
    // The name array holds allocated strings that belong to this method, so they are freed here.
    while (names.GetCount() > 0)
        ZelSdkFreeObject(names.RemoveLast());
    return candidate;
}

bool KZelReaderAcclaimAmc::Read(KZelDocument* document)
{
    KZelScene* scene = ReadTarget(document);
    if (!scene)
        return false;
    KZelIOSettings* settings = GetIOSettings();
    KZelAsfScene* asf = settings ? settings->mImportMotionInfo.mAsfScene : nullptr;
    if (!asf || !asf->mRoot) {
        mError.SetLastErrorID(eUnidentifiedError);
        return false;
    }
    // Without the options step, the motion is read at the file's rate and whole, as that step
    // would offer it.
    if (!mOptionsRead && !PreScan())
        return false;
    // Both flags go to the file read and to MergeNodes alike, so the curves and the nodes follow
    // the same choice.
    const bool tInOffset = Option(settings, acclaim::kAmcBaseTInOffset, true);
    const bool rInPreRotation = Option(settings, acclaim::kAmcBaseRInPrerotation, true);
    mFile->SetIOSettings(settings);
    const bool read = mFile->Read(scene, asf, tInOffset, rInPreRotation);
    // The name is picked before the stack is made; afterwards the take's own stack would count as
    // a clash.
    const KString take = read ? GenerateTakeName(*scene, mFileName) : KString();
    KZelAnimStack* stack = read ? TakeStack(*scene, take) : nullptr;
    if (!stack) {
        // The skeleton outlives this scene: it keeps no curve of it.
        asf->mRoot->DestroyCurves();
        mError.SetLastErrorID(read ? eUnidentifiedError : eFileCorrupted);
        return false;
    }

    const bool limits = Option(settings, acclaim::kAmcLimits, false);
    KZelNode* under = scene->GetRootNode();
    if (Option(settings, acclaim::kAmcCreateReferenceNode, true)) {
        KString name(asf->mName[0] ? asf->mName : "ASF");
        name += ":reference";
        // An existing reference node is reused, and moved directly below the root if it has
        // another parent. If none can be made, under becomes null and the merge counts as failed.
        KZelNode* reference = under->FindChild(name.Buffer(), true, false);
        if (!reference)
            reference = KZelNode::Create(scene, name.Buffer());
        if (reference && reference->GetParent() != under)
            under->AddChild(reference);
        under = reference;
    }
    const bool merged = under && asf->MergeNodes(scene, under, take.Buffer(), limits, tInOffset, rInPreRotation);
    // Comes before the result is tested so that both outcomes drop the curves.
    asf->mRoot->DestroyCurves();
    if (!merged) {
        mError.SetLastErrorID(eFileCorrupted);
        return false;
    }
    // Needs the frame count and time mode settled by the scan: 120 frames give a span ending 119
    // frame durations after its start.
    motionscene::SetImportTake(scene, settings, take.Buffer());
    return true;
}

} // namespace zelsdk_2012_0
