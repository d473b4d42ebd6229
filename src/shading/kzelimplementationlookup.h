#ifndef ZEL_SHADING_KZELIMPLEMENTATIONLOOKUP_H
#define ZEL_SHADING_KZELIMPLEMENTATIONLOOKUP_H

namespace zelsdk_2012_0 {

class KZelImplementation;
class KZelObject;
class KZelSdkManager;

/// The implementation that realises the object for the rendering target its property name
/// names: "ImplementationHLSL", "ImplementationCGFX", "ImplementationMentalRay" or
/// "ImplementationPreview" (exactly so written). Sought among the implementations attached to
/// the object, then read from the description file the object's property of that name
/// locates (and attached); then the same along the objects it is a reference to. Null when
/// none answers.
const KZelImplementation* GetImplementation(const KZelObject* object, const char* implementationPropertyName);

/// Module hooks of the external-reference lookup; nothing to set up or release.
bool Module_XRefInit(KZelSdkManager* manager);
bool Module_XRefRelease(KZelSdkManager* manager);

} // namespace zelsdk_2012_0

#endif
