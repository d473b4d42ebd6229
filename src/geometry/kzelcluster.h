#ifndef ZEL_GEOMETRY_KZELCLUSTER_H
#define ZEL_GEOMETRY_KZELCLUSTER_H

#include "geometry/kzelsubdeformer.h"
#include "manager/kzelobjectclass.h"

namespace zelsdk_2012_0 {

/// The points of a skin bound to one node, with their weights.
class KZelCluster : public KZelObjectClass<KZelCluster, KZelSubDeformer>
{
protected:
    friend class KZelObjectClass<KZelCluster, KZelSubDeformer>;
    KZelCluster(KZelSdkManager& manager, const char* name)
        : KZelObjectClass<KZelCluster, KZelSubDeformer>(manager, name)
    {
    }
};

} // namespace zelsdk_2012_0

#endif
