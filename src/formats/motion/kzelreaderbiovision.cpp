/*
 * Registers a BVH reader factory at static initialization and runs the import in a fixed order.
 * Read resolves the target scene, builds the skeleton, has the file read its frames and sets up
 * the take last; a failure in the first three steps ends the import with false.
 */
#include "formats/motion/kzelreaderbiovision.h"

#include "core/kzelmemoryallocator.h"
#include "formats/motion/kzelmotionoptions.h"
#include "formats/motion/kzelmotionscene.h"
#include "io/kzelbuiltinformats.h"
#include "scene/kzelscene.h"

namespace zelsdk_2012_0 {

namespace {

KZelReader* CreateReaderBiovision(KZelSdkManager& manager, int id)
{
    return ZelSdkAllocObject<KZelReaderBiovision>(manager, id);
}

[[maybe_unused]] const bool kSlotFilled = (KZelBuiltInFormats::sReaderBiovision = &CreateReaderBiovision, true);

} // namespace

KZelReaderBiovision::KZelReaderBiovision(KZelSdkManager& manager, int id) : KZelSkeletonFileReader(manager, id) {}

bool KZelReaderBiovision::GetReadOptions(bool) { return ReadFileOptions(); }

bool KZelReaderBiovision::Read(KZelDocument* document)
{
    KZelScene* scene = ReadTarget(document);
    if (!scene || !ReadSkeleton(*scene, motionoption::kBvhCreateReferenceNode, "BVH:reference"))
        return false;
    // The skeleton is built by now; a frame failure is reported as a corrupted file and no take is
    // set.
    if (!mFile->ReadFrames()) {
        mError.SetLastErrorID(eFileCorrupted);
        return false;
    }
    motionscene::SetImportTake(scene, GetIOSettings(), TakeName().Buffer());
    return true;
}

} // namespace zelsdk_2012_0
