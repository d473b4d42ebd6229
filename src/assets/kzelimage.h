#ifndef ZEL_ASSETS_KZELIMAGE_H
#define ZEL_ASSETS_KZELIMAGE_H

#include "manager/kzelobjectclass.h"
#include "object/kzelobject.h"

namespace zelsdk_2012_0 {

/// An image.
class KZelImage : public KZelObjectClass<KZelImage, KZelObject>
{
protected:
    friend class KZelObjectClass<KZelImage, KZelObject>;
    KZelImage(KZelSdkManager& manager, const char* name) : KZelObjectClass<KZelImage, KZelObject>(manager, name) {}
};

/// Registers the four image classes with the manager, each with its file type, and keeps
/// their ids in their static ClassId; false when one could not be registered or the manager
/// is null. Run by the class table of the first manager.
bool Module_ImageInit(KZelSdkManager* manager);
/// The image classes' ids become invalid: the class registry destroys their records.
bool Module_ImageRelease(KZelSdkManager* manager);

} // namespace zelsdk_2012_0

#endif
