#ifndef ZEL_FORMATS_MOTION_KZELREADERBIOVISION_H
#define ZEL_FORMATS_MOTION_KZELREADERBIOVISION_H

#include "formats/motion/kzelfilebiovision.h"
#include "formats/motion/kzelskeletonfileio.h"

namespace zelsdk_2012_0 {

/// Imports a BVH file: a skeleton of limb nodes under "BVH:reference" (or the scene's root)
/// with one take named after the file.
class KZelReaderBiovision : public KZelSkeletonFileReader<KZelFileBiovision>
{
public:
    KZelReaderBiovision(KZelSdkManager& manager, int id);
    /// Reads ahead to the motion header: the frame count and the time mode of the import.
    bool GetReadOptions(bool parseFile = true) override;
    bool Read(KZelDocument* document) override;
};

} // namespace zelsdk_2012_0

#endif
