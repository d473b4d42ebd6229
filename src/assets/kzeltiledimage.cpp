#include "assets/kzeltiledimage.h"

#include "assets/kzelimagebuffer.h"

#include <cstdint>

namespace zelsdk_2012_0 {

bool KZelTiledImage::PropertyNotify(eZelPropertyNotify type, KZelProperty* property)
{
    if (type == eZelPropertyNotifySet)
        mBufferDirty = true;
    return KZelObjectClass<KZelTiledImage, KZelImage>::PropertyNotify(type, property);
}

void KZelTiledImage::ValidateBuffer() const
{
    // The byte count is kept in 32 signed bits.
    const uint64_t needed = KZelImageBufferBytes(*this, static_cast<uint64_t>(INT32_MAX));
    // Values can also change without a set (read through a reference or from the class
    // default): a buffer that no longer fits them is never handed out. Without a set, no
    // buffer is allocated, so a refused size is not asked for at every lock.
    if (needed != static_cast<uint64_t>(mBufferSize) && (mBufferDirty || mBuffer)) {
        mBuffer = KZelImageReplaceBuffer(mBuffer, needed);
        mBufferSize = mBuffer ? static_cast<int32_t>(needed) : 0;
    }
    mBufferDirty = false;
}

void* KZelTiledImage::LockRead() const
{
    ValidateBuffer();
    return mBuffer;
}

void* KZelTiledImage::LockWrite()
{
    ValidateBuffer();
    return mBuffer;
}

void KZelTiledImage::Destruct(bool recursive, bool dependents)
{
    KZelObjectClass<KZelTiledImage, KZelImage>::Destruct(recursive, dependents);
    mBuffer = KZelImageReplaceBuffer(mBuffer, 0);
    mBufferSize = 0;
}

} // namespace zelsdk_2012_0
