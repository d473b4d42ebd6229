#ifndef ZEL_ASSETS_KZELTILEDIMAGE_H
#define ZEL_ASSETS_KZELTILEDIMAGE_H

#include "assets/kzelimage.h"
#include "manager/kzelobjectclass.h"

#include <cstdint>

namespace zelsdk_2012_0 {

/// An image that owns its pixels in one buffer like the raw image (the name implies no tile
/// layout), without a descriptor of it. Its byte count is a signed 32-bit value: pixels of
/// 2^31 bytes or more get no buffer.
class KZelTiledImage : public KZelObjectClass<KZelTiledImage, KZelImage>
{
public:
    /// The pixels; null while the image has none, or when they would take 2^31 bytes or more
    /// or cannot be allocated.
    void* LockRead() const override;
    void UnlockRead() const override {}
    void* LockWrite() override;
    void UnlockWrite() override {}

    /// Any value set marks the buffer for a check at the next lock.
    bool PropertyNotify(eZelPropertyNotify type, KZelProperty* property) override;

protected:
    friend class KZelObjectClass<KZelTiledImage, KZelImage>;
    KZelTiledImage(KZelSdkManager& manager, const char* name)
        : KZelObjectClass<KZelTiledImage, KZelImage>(manager, name)
    {
    }

    void Destruct(bool recursive, bool dependents) override;
    /// Brings the buffer to the byte size the properties ask for, when they were set since.
    virtual void ValidateBuffer() const;

private:
    mutable void* mBuffer = nullptr;
    mutable int32_t mBufferSize = 0;
    mutable bool mBufferDirty = false;
};

} // namespace zelsdk_2012_0

#endif
