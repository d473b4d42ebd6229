#ifndef ZEL_FORMATS_MOTION_KZELREADERVICON_H
#define ZEL_FORMATS_MOTION_KZELREADERVICON_H

#include "formats/motion/kzelreadermotionbase.h"

namespace zelsdk_2012_0 {

/// Imports a C3D file as markers under "C3D:optical".
class KZelReaderVicon : public KZelReaderMotionBase
{
public:
    KZelReaderVicon(KZelSdkManager& manager, int id);
    ~KZelReaderVicon() override;

protected:
    IZelFileMotionBase* CreateFileObject(char* path) override;
    /// Markers as optical segments, occluded ones held, actor prefixes kept where the file
    /// says it uses them; a "TIMECODES" parameter moves the start by its time.
    void SetReadOptions() override;
};

} // namespace zelsdk_2012_0

#endif
