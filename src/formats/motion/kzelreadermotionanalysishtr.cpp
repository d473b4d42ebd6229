/*
 * Registers an HTR reader factory at static initialization and runs the import: skeleton, frames,
 * take, rest pose. The node that ReadSkeleton returns ties the steps together, since the frames
 * are read against it and the rest pose is created with its name.
 */
#include "formats/motion/kzelreadermotionanalysishtr.h"

#include "core/kzelmemoryallocator.h"
#include "formats/motion/kzelmotionoptions.h"
#include "formats/motion/kzelmotionscene.h"
#include "io/kzelbuiltinformats.h"
#include "io/kzeliosettings.h"
#include "scene/kzelnode.h"
#include "scene/kzelscene.h"

namespace zelsdk_2012_0 {

namespace {

KZelReader* CreateReaderMotionAnalysisHtr(KZelSdkManager& manager, int id)
{
    return ZelSdkAllocObject<KZelReaderMotionAnalysisHtr>(manager, id);
}

[[maybe_unused]] const bool kSlotFilled =
    (KZelBuiltInFormats::sReaderMotionAnalysisHtr = &CreateReaderMotionAnalysisHtr, true);

} // namespace

KZelReaderMotionAnalysisHtr::KZelReaderMotionAnalysisHtr(KZelSdkManager& manager, int id)
    : KZelSkeletonFileReader(manager, id)
{
}

bool KZelReaderMotionAnalysisHtr::GetReadOptions(bool)
{
    // Both base-position switches are forced on before the file's own options are read, so a false
    // left by an earlier import does not survive. With no open file the settings are not changed
    // here.
    if (KZelIOSettings* settings = mFile ? GetIOSettings() : nullptr) {
        settings->SetBoolProp(motionoption::kHtrBaseTInOffset, true);
        settings->SetBoolProp(motionoption::kHtrBaseRInPrerotation, true);
    }
    return ReadFileOptions();
}

bool KZelReaderMotionAnalysisHtr::Read(KZelDocument* document)
{
    KZelScene* scene = ReadTarget(document);
    KZelNode* parent = scene ? ReadSkeleton(*scene, motionoption::kHtrCreateReferenceNode, "HTR:reference") : nullptr;
    if (!parent)
        return false;
    if (!mFile->ReadFrames(parent)) {
        mError.SetLastErrorID(eFileCorrupted);
        return false;
    }
    motionscene::SetImportTake(scene, GetIOSettings(), TakeName().Buffer());
    // A scene without its rest pose is still the file's motion.
    mFile->CreateRestPose(mManager, scene, parent->GetName());
    return true;
}

} // namespace zelsdk_2012_0
