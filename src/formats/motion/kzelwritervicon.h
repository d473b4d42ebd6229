#ifndef ZEL_FORMATS_MOTION_KZELWRITERVICON_H
#define ZEL_FORMATS_MOTION_KZELWRITERVICON_H

#include "formats/motion/kzelwritermotionbase.h"

namespace zelsdk_2012_0 {

/// Exports a scene's selected markers as a C3D file of DEC data, floating-point by default.
class KZelWriterVicon : public KZelWriterMotionBase
{
public:
    KZelWriterVicon(KZelSdkManager& manager, int id);
    ~KZelWriterVicon() override;

    /// Error 6, "Vicon C3D only support frame range [0, 65536]", unless the frames to write
    /// are at least one and all numbered within 0 to 65535.
    bool PreprocessScene(KZelScene& scene) override;

protected:
    IZelFileMotionBase* CreateFileObject(char* path) override;
    /// Gaps as gaps, floating-point data, positions from the scene's root.
    void SetWriteOptions() override;
};

} // namespace zelsdk_2012_0

#endif
