#ifndef ZEL_GEOMETRY_KZELBLENDSHAPECHANNEL_H
#define ZEL_GEOMETRY_KZELBLENDSHAPECHANNEL_H

#include "geometry/kzelsubdeformer.h"
#include "manager/kzelobjectclass.h"

namespace zelsdk_2012_0 {

/// One channel of a blend shape, with its target shapes.
class KZelBlendShapeChannel : public KZelObjectClass<KZelBlendShapeChannel, KZelSubDeformer>
{
protected:
    friend class KZelObjectClass<KZelBlendShapeChannel, KZelSubDeformer>;
    KZelBlendShapeChannel(KZelSdkManager& manager, const char* name)
        : KZelObjectClass<KZelBlendShapeChannel, KZelSubDeformer>(manager, name)
    {
    }
};

} // namespace zelsdk_2012_0

#endif
