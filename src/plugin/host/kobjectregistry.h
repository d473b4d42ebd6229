#ifndef ZEL_PLUGIN_HOST_KOBJECTREGISTRY_H
#define ZEL_PLUGIN_HOST_KOBJECTREGISTRY_H
// Internal: not part of the interface.

#include "plugin/host/kplug.h"
#include "plugin/host/kstring.h"

/// One call of Object_Register as the host recorded it.
struct KObjectRegistration
{
    KString mPath;
    KString mName;
    KString mLabel;
    KObjectFactory mFactory;
    bool mFlag;
    const char* mText;
    IObject* mObject;
    /// An earlier registration had the same path and name; the newer one is the one used.
    bool mRepeated;
};

/// Enters a factory under a registry path and a name. Every call is recorded, a repeated
/// path and name included (the latest factory then serves); false only for a null or empty
/// path or name or a null factory.
bool Object_Register(const char* path, const char* name, const char* label, KObjectFactory factory, bool flag,
                     const char* text, IObject* object);
/// Makes an object through the factory registered under the path and sub-type name, handing
/// it the owner, the full name and the pointer; null for a path and name nobody registered
/// or when the factory makes nothing.
IObject* Object_Create(const char* path, const char* subType, IObject* owner, const char* fullName, void* data,
                       int reserved);

/// The registrations in call order.
int Object_GetRegistrationCount();
/// Null outside 0 to count - 1.
const KObjectRegistration* Object_GetRegistration(int index);
/// Forgets every registration; the host does it when it unloads its plug-ins.
void Object_ClearRegistry();

#endif
