#ifndef ZEL_GEOMETRY_KZELSKIN_H
#define ZEL_GEOMETRY_KZELSKIN_H

#include "geometry/kzeldeformer.h"
#include "manager/kzelobjectclass.h"

namespace zelsdk_2012_0 {

/// A skin deformer: clusters that bind points to nodes.
class KZelSkin : public KZelObjectClass<KZelSkin, KZelDeformer>
{
protected:
    friend class KZelObjectClass<KZelSkin, KZelDeformer>;
    KZelSkin(KZelSdkManager& manager, const char* name) : KZelObjectClass<KZelSkin, KZelDeformer>(manager, name) {}
};

} // namespace zelsdk_2012_0

#endif
