#ifndef ZEL_FORMATS_MOTION_KZELREADERACCLAIMAMC_H
#define ZEL_FORMATS_MOTION_KZELREADERACCLAIMAMC_H

#include "formats/motion/kzelfileacclaimamc.h"
#include "formats/motion/kzelskeletonfileio.h"

namespace zelsdk_2012_0 {

class KZelScene;

/// Imports an Acclaim motion file against the skeleton that an earlier skeleton import left
/// in the same IO settings: one take named after the file, its curves on the skeleton's
/// nodes, which are found by name or made.
class KZelReaderAcclaimAmc : public KZelSkeletonFileReader<KZelFileAcclaimAmc>
{
public:
    KZelReaderAcclaimAmc(KZelSdkManager& manager, int id);
    /// The motion options and the pre-scan of the file: frame rate, start and frame count.
    /// The skeleton held in the import motion record stays.
    bool GetReadOptions(bool parseFile = true) override;
    bool Read(KZelDocument* document) override;

    /// The file's name without folder and extension, followed by " 1", " 2", ... when a
    /// stack of the scene already has that name.
    KString GenerateTakeName(KZelScene& scene, KString unused);

private:
    /// The file's rate, start and frame count into the import options, with the import
    /// record's time mode reset first; false with error 0 for a file that cannot be read.
    bool PreScan();
};

} // namespace zelsdk_2012_0

#endif
