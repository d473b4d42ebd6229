#ifndef ZEL_ASSETS_KZELLIBRARY_H
#define ZEL_ASSETS_KZELLIBRARY_H

#include "scene/kzeldocument.h"

namespace zelsdk_2012_0 {

/// A document that holds assets. An object's parent library is its first destination object
/// of this class.
class KZelLibrary : public KZelDocument
{
public:
    static kZelClassId ClassId;

    static KZelLibrary* Create(KZelSdkManager* manager, const char* name);
    /// Null for a null object; else made through the object's manager and connected into it.
    static KZelLibrary* Create(KZelObject* container, const char* name);
    static KZelPlug* SdkManagerCreate(KZelSdkManager& manager, const char* name, const KZelPlug* from,
                                      const char* fileType, const char* fileSubType);

    kZelClassId GetClassId() const override { return ClassId; }

protected:
    KZelLibrary(KZelSdkManager& manager, const char* name) : KZelDocument(manager, name) {}
};

} // namespace zelsdk_2012_0

#endif
