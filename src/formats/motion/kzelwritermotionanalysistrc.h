#ifndef ZEL_FORMATS_MOTION_KZELWRITERMOTIONANALYSISTRC_H
#define ZEL_FORMATS_MOTION_KZELWRITERMOTIONANALYSISTRC_H

#include "formats/motion/kzelwritermotionbase.h"

namespace zelsdk_2012_0 {

/// Exports a scene's selected markers as a version-4 TRC file in millimetres.
class KZelWriterMotionAnalysisTrc : public KZelWriterMotionBase
{
public:
    KZelWriterMotionAnalysisTrc(KZelSdkManager& manager, int id);
    ~KZelWriterMotionAnalysisTrc() override;

protected:
    IZelFileMotionBase* CreateFileObject(char* path) override;
    /// Gaps are written as gaps, positions from the scene's root.
    void SetWriteOptions() override;
};

} // namespace zelsdk_2012_0

#endif
