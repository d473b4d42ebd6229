#ifndef ZEL_SCENE_KZELLIGHT_H
#define ZEL_SCENE_KZELLIGHT_H

#include "core/kstring.h"
#include "manager/kzelobjectclass.h"
#include "scene/kzelnodeattribute.h"

namespace zelsdk_2012_0 {

/// A light.
class KZelLight : public KZelObjectClass<KZelLight, KZelNodeAttribute>
{
public:
    EAttributeType GetAttributeType() const override { return eAttributeLight; }
    /// The default of the light's "FileName" property: empty.
    inline static KString sDefaultFileName;

protected:
    friend class KZelObjectClass<KZelLight, KZelNodeAttribute>;
    KZelLight(KZelSdkManager& manager, const char* name)
        : KZelObjectClass<KZelLight, KZelNodeAttribute>(manager, name)
    {
    }
};

} // namespace zelsdk_2012_0

#endif
