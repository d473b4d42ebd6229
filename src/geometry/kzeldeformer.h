#ifndef ZEL_GEOMETRY_KZELDEFORMER_H
#define ZEL_GEOMETRY_KZELDEFORMER_H

#include "manager/kzelobjectclass.h"
#include "object/kzelobject.h"

namespace zelsdk_2012_0 {

/// The base of deformers.
class KZelDeformer : public KZelObjectClass<KZelDeformer, KZelObject>
{
protected:
    friend class KZelObjectClass<KZelDeformer, KZelObject>;
    KZelDeformer(KZelSdkManager& manager, const char* name)
        : KZelObjectClass<KZelDeformer, KZelObject>(manager, name)
    {
    }
};

} // namespace zelsdk_2012_0

#endif
