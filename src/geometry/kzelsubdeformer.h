#ifndef ZEL_GEOMETRY_KZELSUBDEFORMER_H
#define ZEL_GEOMETRY_KZELSUBDEFORMER_H

#include "core/kstringlist.h"
#include "geometry/kzeldeformer.h"
#include "manager/kzelobjectclass.h"
#include "object/kzelobject.h"

namespace zelsdk_2012_0 {

/// The base of the parts of a deformer (a skin's clusters, a blend shape's channels): each is
/// a source object of its deformer.
class KZelSubDeformer : public KZelObjectClass<KZelSubDeformer, KZelObject>, public KZelDeformerCommon
{
public:
    enum ESubDeformerType
    {
        eUnidentified = 0,
        eCluster = 1,
        eBlendShapeChannel = 2
    };

    virtual ESubDeformerType GetSubDeformerType() const { return eUnidentified; }

protected:
    friend class KZelObjectClass<KZelSubDeformer, KZelObject>;
    KZelSubDeformer(KZelSdkManager& manager, const char* name)
        : KZelObjectClass<KZelSubDeformer, KZelObject>(manager, name)
    {
    }

    /// "SubDeformer": the type flags of every concrete sub-deformer.
    static KStringList SubDeformerTypeFlags();
};

} // namespace zelsdk_2012_0

#endif
