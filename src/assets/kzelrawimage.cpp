#include "assets/kzelrawimage.h"

#include "assets/kzelimagebuffer.h"

#include <cstdint>

namespace zelsdk_2012_0 {

bool KZelRawImage::PropertyNotify(eZelPropertyNotify type, KZelProperty* property)
{
    if (type == eZelPropertyNotifySet)
        mBufferDirty = true;
    return KZelObjectClass<KZelRawImage, KZelImage>::PropertyNotify(type, property);
}

void KZelRawImage::ValidateBuffer() const
{
    const uint64_t needed = KZelImageBufferBytes(*this, static_cast<uint64_t>(PTRDIFF_MAX));
    // Values can also change without a set (read through a reference or from the class
    // default): a buffer that no longer fits them is never handed out. Without a set, no
    // buffer is allocated, so a refused size is not asked for at every lock.
    if (needed != mBufferSize && (mBufferDirty || mImageData.mData)) {
        mImageData.mData = KZelImageReplaceBuffer(mImageData.mData, needed);
        mBufferSize = mImageData.mData ? needed : 0;
    }
    mBufferDirty = false;
}

void* KZelRawImage::LockRead() const
{
    ValidateBuffer();
    return mImageData.mData;
}

void* KZelRawImage::LockWrite()
{
    ValidateBuffer();
    return mImageData.mData;
}

KZelImageData* KZelRawImage::Describe() const
{
    ValidateBuffer();
    mImageData.mFormat = GetPixelFormat();
    mImageData.mReserved1 = 0;
    mImageData.mReserved2 = 0;
    mImageData.mWidth = Width.Get();
    mImageData.mHeight = Height.Get();
    return &mImageData;
}

const KZelImageData* KZelRawImage::ReadLock(int, int) const { return Describe(); }

KZelImageData* KZelRawImage::WriteLock(int, int) { return Describe(); }

void KZelRawImage::Destruct(bool recursive, bool dependents)
{
    KZelObjectClass<KZelRawImage, KZelImage>::Destruct(recursive, dependents);
    mImageData.mData = KZelImageReplaceBuffer(mImageData.mData, 0);
    mBufferSize = 0;
}

} // namespace zelsdk_2012_0
