#ifndef ZEL_FORMATS_MOTION_KZELWRITERADAPTIVEOPTICS_H
#define ZEL_FORMATS_MOTION_KZELWRITERADAPTIVEOPTICS_H

#include "formats/motion/kzelwritermotionbase.h"

namespace zelsdk_2012_0 {

/// Exports a scene's selected markers as an AOA file, or, made with mcd true, an MCD file.
class KZelWriterAdaptiveOptics : public KZelWriterMotionBase
{
public:
    KZelWriterAdaptiveOptics(KZelSdkManager& manager, int id, bool mcd);
    ~KZelWriterAdaptiveOptics() override;

protected:
    IZelFileMotionBase* CreateFileObject(char* path) override;
    /// Positions from the scene's root.
    void SetWriteOptions() override;
};

} // namespace zelsdk_2012_0

#endif
