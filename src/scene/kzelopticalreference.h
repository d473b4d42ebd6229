#ifndef ZEL_SCENE_KZELOPTICALREFERENCE_H
#define ZEL_SCENE_KZELOPTICALREFERENCE_H

#include "core/kstringlist.h"
#include "manager/kzelobjectclass.h"
#include "scene/kzelnodeattribute.h"

namespace zelsdk_2012_0 {

/// The reference of a set of optical markers; nothing beyond the base's colour.
class KZelOpticalReference : public KZelObjectClass<KZelOpticalReference, KZelNodeAttribute>
{
public:
    EAttributeType GetAttributeType() const override { return eAttributeOpticalReference; }
    /// "Marker".
    KStringList GetTypeFlags() const override;

protected:
    friend class KZelObjectClass<KZelOpticalReference, KZelNodeAttribute>;
    KZelOpticalReference(KZelSdkManager& manager, const char* name)
        : KZelObjectClass<KZelOpticalReference, KZelNodeAttribute>(manager, name)
    {
    }
};

} // namespace zelsdk_2012_0

#endif
