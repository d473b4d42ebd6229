/*
 * Keeps a mask of wanted buffer kinds as a property and hands in-place processing to the concrete
 * class.
 */
#include "assets/kzelimageprocess.h"

#include "assets/kzelcreatechecked.h"
#include "object/kzeldatatype.h"

namespace zelsdk_2012_0 {

KZelImageProcess* KZelImageProcess::Create(KZelSdkManager* manager, const char* name)
{
    return KZelCreateChecked<KZelImageProcess>(manager, name);
}

bool KZelImageProcess::ConstructProperties(bool forceSet)
{
    FrameBufferFilter.InitWithDefault(this, "FrameBufferFilter", DTInteger, -1, forceSet);
    KZelObject::ConstructProperties(forceSet);
    return true;
}

bool KZelImageProcess::WantsBufferType(EFrameBufferType type) const
{
    // One shared bit is enough: mask 6 accepts type 2 but not 1, and -1 refuses only type 0.
    return (static_cast<int>(type) & FrameBufferFilter.Get()) != 0;
}

bool KZelImageProcess::ProcessInplaceImageData(KZelImageData* data, EFrameBufferType* types, int a, int b, int c,
                                               int d)
{
    // The mask is not consulted here, whatever the types are.
    return DoProcessInplaceImageData(data, types, a, b, c, d);
}

} // namespace zelsdk_2012_0
