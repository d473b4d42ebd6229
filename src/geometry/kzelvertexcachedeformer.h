#ifndef ZEL_GEOMETRY_KZELVERTEXCACHEDEFORMER_H
#define ZEL_GEOMETRY_KZELVERTEXCACHEDEFORMER_H

#include "geometry/kzeldeformer.h"
#include "manager/kzelobjectclass.h"

namespace zelsdk_2012_0 {

/// A deformer that plays a vertex cache.
class KZelVertexCacheDeformer : public KZelObjectClass<KZelVertexCacheDeformer, KZelDeformer>
{
protected:
    friend class KZelObjectClass<KZelVertexCacheDeformer, KZelDeformer>;
    KZelVertexCacheDeformer(KZelSdkManager& manager, const char* name)
        : KZelObjectClass<KZelVertexCacheDeformer, KZelDeformer>(manager, name)
    {
    }
};

} // namespace zelsdk_2012_0

#endif
