#ifndef ZEL_GEOMETRY_KZELSUBDEFORMER_H
#define ZEL_GEOMETRY_KZELSUBDEFORMER_H

#include "manager/kzelobjectclass.h"
#include "object/kzelobject.h"

namespace zelsdk_2012_0 {

/// The base of the parts of a deformer.
class KZelSubDeformer : public KZelObjectClass<KZelSubDeformer, KZelObject>
{
protected:
    friend class KZelObjectClass<KZelSubDeformer, KZelObject>;
    KZelSubDeformer(KZelSdkManager& manager, const char* name)
        : KZelObjectClass<KZelSubDeformer, KZelObject>(manager, name)
    {
    }
};

} // namespace zelsdk_2012_0

#endif
