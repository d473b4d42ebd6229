/*
 * Declares an object type that adds no data or behaviour of its own to its base.
 */
#ifndef ZEL_SCENE_KZELOBJECTMETADATA_H
#define ZEL_SCENE_KZELOBJECTMETADATA_H

#include "manager/kzelobjectclass.h"
#include "object/kzelobject.h"

namespace zelsdk_2012_0 {

/// Free-form data that describes another object.
class KZelObjectMetaData : public KZelObjectClass<KZelObjectMetaData, KZelObject>
{
protected:
    // The constructor is protected, so the base template needs friendship to create instances.
    friend class KZelObjectClass<KZelObjectMetaData, KZelObject>;
    KZelObjectMetaData(KZelSdkManager& manager, const char* name)
        : KZelObjectClass<KZelObjectMetaData, KZelObject>(manager, name)
    {
    }
};

} // namespace zelsdk_2012_0

#endif
