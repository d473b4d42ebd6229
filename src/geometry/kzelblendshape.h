#ifndef ZEL_GEOMETRY_KZELBLENDSHAPE_H
#define ZEL_GEOMETRY_KZELBLENDSHAPE_H

#include "geometry/kzeldeformer.h"
#include "manager/kzelobjectclass.h"

namespace zelsdk_2012_0 {

/// A blend-shape deformer.
class KZelBlendShape : public KZelObjectClass<KZelBlendShape, KZelDeformer>
{
protected:
    friend class KZelObjectClass<KZelBlendShape, KZelDeformer>;
    KZelBlendShape(KZelSdkManager& manager, const char* name)
        : KZelObjectClass<KZelBlendShape, KZelDeformer>(manager, name)
    {
    }
};

} // namespace zelsdk_2012_0

#endif
