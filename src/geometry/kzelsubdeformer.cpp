#include "geometry/kzelsubdeformer.h"

#include "geometry/kzeldeformerutils.h"

namespace zelsdk_2012_0 {

KZelSubDeformer::KZelSubDeformer(KZelSdkManager& manager, const char* name)
    : KZelObjectClass<KZelSubDeformer, KZelObject>(manager, name), mMultiLayer(false),
      mError(gZelDeformerErrorTexts, eErrorCount)
{
}

KStringList KZelSubDeformer::SubDeformerTypeFlags()
{
    KStringList flags;
    flags.Add("SubDeformer");
    return flags;
}

} // namespace zelsdk_2012_0
