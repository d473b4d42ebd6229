#ifndef ZEL_FORMATS_NATIVE_KZELZEL6LASTCAMERA_H
#define ZEL_FORMATS_NATIVE_KZELZEL6LASTCAMERA_H
// Internal: not part of the interface.

#include "math/kzelvector4.h"

namespace zelsdk_2012_0 {

/// The vectors of the last camera record that a version-6 reader read, from which the model
/// reader restores the legacy vectors of the producer cameras. One set for the process,
/// zero vectors (w included) until a camera is read.
struct KZelZel6LastCamera
{
    KZelVector4 mPosition;
    KZelVector4 mUpVector;
    KZelVector4 mInterestPosition;
};

extern KZelZel6LastCamera gZel6LastCamera;

} // namespace zelsdk_2012_0

#endif
