#ifndef ZEL_ASSETS_KZELRAWIMAGE_H
#define ZEL_ASSETS_KZELRAWIMAGE_H

#include "assets/kzelimage.h"
#include "manager/kzelobjectclass.h"

#include <cstdint>

namespace zelsdk_2012_0 {

/// An image that owns its pixels in one buffer, laid out as a KZelImageData, and hands out a
/// descriptor of it. The buffer follows the properties lazily: a lock after the byte size
/// changed replaces it with a zero-filled one (pointers taken before are then stale); a
/// change that keeps the byte size keeps the bytes.
class KZelRawImage : public KZelObjectClass<KZelRawImage, KZelImage>
{
public:
    /// The pixels; null while the image has none, or when they would not fit in memory.
    void* LockRead() const override;
    void UnlockRead() const override {}
    void* LockWrite() override;
    void UnlockWrite() override {}

    /// The image's own descriptor of its buffer, refreshed from the properties: valid until
    /// the next lock or the image's end. mData is null while there are no pixels. The two
    /// integers are not used.
    virtual const KZelImageData* ReadLock(int, int) const;
    virtual void ReadUnlock(const KZelImageData*) const {}
    virtual KZelImageData* WriteLock(int, int);
    virtual void WriteUnlock(KZelImageData*) {}

    /// Any value set marks the buffer for a check at the next lock.
    bool PropertyNotify(eZelPropertyNotify type, KZelProperty* property) override;

protected:
    friend class KZelObjectClass<KZelRawImage, KZelImage>;
    KZelRawImage(KZelSdkManager& manager, const char* name) : KZelObjectClass<KZelRawImage, KZelImage>(manager, name) {}

    void Destruct(bool recursive, bool dependents) override;
    /// Brings the buffer to the byte size the properties ask for, when they were set since.
    virtual void ValidateBuffer() const;

private:
    /// The descriptor, its buffer validated and its fields taken from the properties.
    KZelImageData* Describe() const;

    mutable KZelImageData mImageData;
    mutable uint64_t mBufferSize = 0;
    mutable bool mBufferDirty = false;
};

} // namespace zelsdk_2012_0

#endif
