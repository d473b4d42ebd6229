#ifndef ZEL_GEOMETRY_KZELSUBDEFORMER_H
#define ZEL_GEOMETRY_KZELSUBDEFORMER_H

#include "core/kerror.h"
#include "core/kstringlist.h"
#include "manager/kzelobjectclass.h"
#include "object/kzelobject.h"

namespace zelsdk_2012_0 {

/// The base of the parts of a deformer (a skin's clusters, a blend shape's channels): each is
/// a source object of its deformer.
class KZelSubDeformer : public KZelObjectClass<KZelSubDeformer, KZelObject>
{
public:
    enum ESubDeformerType
    {
        eUnidentified = 0,
        eCluster = 1,
        eBlendShapeChannel = 2
    };
    /// An int, so that -1 (no error recorded) is one of its values.
    enum EError : int
    {
        eError = 0,
        eErrorCount
    };

    void SetMultiLayer(bool multiLayer) { mMultiLayer = multiLayer; }
    bool GetMultiLayer() const { return mMultiLayer; }

    KError& GetError() { return mError; }
    EError GetLastErrorID() const { return static_cast<EError>(mError.GetLastErrorID()); }
    const char* GetLastErrorString() const { return mError.GetLastErrorString(); }

    virtual ESubDeformerType GetSubDeformerType() const { return eUnidentified; }

protected:
    friend class KZelObjectClass<KZelSubDeformer, KZelObject>;
    KZelSubDeformer(KZelSdkManager& manager, const char* name);

    /// "SubDeformer": the type flags of every concrete sub-deformer.
    static KStringList SubDeformerTypeFlags();

private:
    bool mMultiLayer;
    KError mError;
};

} // namespace zelsdk_2012_0

#endif
