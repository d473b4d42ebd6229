#ifndef ZEL_FORMATS_MOTION_KZELREADERADAPTIVEOPTICS_H
#define ZEL_FORMATS_MOTION_KZELREADERADAPTIVEOPTICS_H

#include "formats/motion/kzelreadermotionbase.h"

namespace zelsdk_2012_0 {

/// Imports an AOA file as markers under "AOA:optical", or, made with mcd true, an MCD file
/// under "MCD:optical".
class KZelReaderAdaptiveOptics : public KZelReaderMotionBase
{
public:
    KZelReaderAdaptiveOptics(KZelSdkManager& manager, int id, bool mcd);
    ~KZelReaderAdaptiveOptics() override;

protected:
    IZelFileMotionBase* CreateFileObject(char* path) override;
    /// Markers as optical segments, exact zeros occluded, occluded ones held.
    void SetReadOptions() override;
};

} // namespace zelsdk_2012_0

#endif
