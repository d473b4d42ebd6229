#ifndef ZEL_FORMATS_MOTION_KZELREADERMOTIONANALYSISHTR_H
#define ZEL_FORMATS_MOTION_KZELREADERMOTIONANALYSISHTR_H

#include "formats/motion/kzelfilemotionanalysishtr.h"
#include "formats/motion/kzelskeletonfileio.h"

namespace zelsdk_2012_0 {

/// Imports an HTR file: a skeleton of limb nodes under "HTR:reference" (or the scene's root)
/// with its base positions in the pivots, a rest pose and one take named after the file.
class KZelReaderMotionAnalysisHtr : public KZelSkeletonFileReader<KZelFileMotionAnalysisHtr>
{
public:
    KZelReaderMotionAnalysisHtr(KZelSdkManager& manager, int id);
    /// Reads the header: the frame count and the time mode of the import; the base position
    /// goes to the pivots.
    bool GetReadOptions(bool parseFile = true) override;
    bool Read(KZelDocument* document) override;
};

} // namespace zelsdk_2012_0

#endif
