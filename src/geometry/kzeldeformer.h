#ifndef ZEL_GEOMETRY_KZELDEFORMER_H
#define ZEL_GEOMETRY_KZELDEFORMER_H

#include "core/kerror.h"
#include "core/kstringlist.h"
#include "manager/kzelobjectclass.h"
#include "object/kzelobject.h"

namespace zelsdk_2012_0 {

/// What deformers and the parts of deformers keep beside their object: a multi-layer flag
/// and an error holder over the one text "Error".
class KZelDeformerCommon
{
public:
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

protected:
    KZelDeformerCommon();

private:
    bool mMultiLayer;
    KError mError;
};

/// The base of deformers. A deformer is a source object of each geometry it deforms; it
/// computes nothing, it keeps what readers, writers and converters store in it.
class KZelDeformer : public KZelObjectClass<KZelDeformer, KZelObject>, public KZelDeformerCommon
{
public:
    enum EDeformerType
    {
        eUnidentified = 0,
        eSkin = 1,
        eBlendShape = 2,
        eVertexCache = 3
    };

    virtual EDeformerType GetDeformerType() const { return eUnidentified; }

protected:
    friend class KZelObjectClass<KZelDeformer, KZelObject>;
    KZelDeformer(KZelSdkManager& manager, const char* name) : KZelObjectClass<KZelDeformer, KZelObject>(manager, name)
    {
    }

    /// "Deformer": the type flags of every concrete deformer.
    static KStringList DeformerTypeFlags();
};

} // namespace zelsdk_2012_0

#endif
