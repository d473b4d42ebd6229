#ifndef ZEL_FORMATS_NATIVE_KZELZEL5PROPERTIES_H
#define ZEL_FORMATS_NATIVE_KZELZEL5PROPERTIES_H
// Internal: not part of the interface.

namespace zelsdk_2012_0 {

class KZel;
class KZelObject;
class KZelSdkManager;

/// The "UserProperty" blocks of the current block onto the object (before-version-6 layout
/// only; the version-6 layout reads nothing).
void KZel5ReadUserProperties(KZel& zel, KZelSdkManager& manager, KZelObject& object);
/// The "Properties" block of the current block into the object's existing properties and
/// those of its node attribute (version-6 layout only).
void KZel5ReadPropertyBlock(KZel& zel, KZelObject& object);
/// The object's "Properties" block, at the engine's place.
void KZel5WritePropertyBlock(KZel& zel, KZelObject& object);

} // namespace zelsdk_2012_0

#endif
