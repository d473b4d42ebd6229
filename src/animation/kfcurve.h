#ifndef ZEL_ANIMATION_KFCURVE_H
#define ZEL_ANIMATION_KFCURVE_H

namespace zelsdk_2012_0 {

/// The animation curve of the curve engine.
class KFCurve
{
public:
    /// Creates the engine's process-wide key storage when it is missing; the first manager
    /// calls it.
    static void AllocateGlobals();
    /// Frees it; the last manager calls it.
    static void FreeGlobals();
};

} // namespace zelsdk_2012_0

#endif
