#ifndef ZEL_PLUGIN_HOST_KCXCOMPONENT_H
#define ZEL_PLUGIN_HOST_KCXCOMPONENT_H
// Internal: not part of the interface.

#include "plugin/host/kplug.h"

class IObject;

// The host's public SDK, which extensions see host objects through.
namespace VNSDK2012 {

/// The public view of one host object.
class CXComponent
{
public:
    explicit CXComponent(KPlug* plug) : mHandle(plug->GetPlugHdl()) {}
    /// The object; null once it is gone.
    KPlug* GetPlug() const { return mHandle.HKPlug(); }

private:
    HdlKPlug mHandle;
};

/// The component of the object (its IObject, which must be a host plug); one per object,
/// made on first request when create is true. Null for null, an object that is not a host
/// plug, or none made yet.
CXComponent* CXGetCXComponent(IObject* object, bool create);
/// Destroys every component.
void CXReleaseComponents();

} // namespace VNSDK2012

#endif
