#ifndef ZEL_SCENE_KZELTHUMBNAIL_H
#define ZEL_SCENE_KZELTHUMBNAIL_H

#include "manager/kzelobjectclass.h"
#include "object/kzelobject.h"
#include "object/kzeltypedproperty.h"

#include <cstddef>

namespace zelsdk_2012_0 {

/// A preview image: 64 or 128 pixels square, or of a custom size, in RGB or RGBA bytes.
/// Set the format first, then the size, then fill the pixels.
class KZelThumbnail : public KZelObjectClass<KZelThumbnail, KZelObject>
{
public:
    enum EDataFormat : int
    {
        eRGB_24 = 0,
        eRGBA_32 = 1
    };
    enum EImageSize : int
    {
        eNOT_SET = 0,
        e64x64 = 64,
        e128x128 = 128,
        eCUSTOM_SIZE = -1
    };

    /// Read by SetSize for the custom size.
    KZelTypedProperty<int> CustomHeight;
    KZelTypedProperty<int> CustomWidth;

    /// The buffer is left as it is.
    void SetDataFormat(EDataFormat format) { mDataFormat = format; }
    EDataFormat GetDataFormat() const { return mDataFormat; }
    /// A new buffer for the size and the current format (the custom size takes its
    /// dimensions from the two properties now). Other sizes are kept but get no buffer.
    void SetSize(EImageSize size);
    EImageSize GetSize() const { return mSize; }
    /// The bytes the size and format need; 0 for other sizes, for a custom size with a side
    /// below 1 and for one past 4 GiB.
    unsigned long GetSizeInBytes() const;
    /// Copies GetSizeInBytes() bytes of pixels, never more than the buffer holds. False
    /// without a size or pixels.
    bool SetThumbnailImage(const unsigned char* pixels);
    /// Null without a buffer; readers fill it with GetSizeInBytes() bytes.
    unsigned char* GetThumbnailImage() const { return mImage; }

    /// Properties, format, size and pixels of another thumbnail.
    KZelObject& Copy(const KZelObject& other) override;

protected:
    friend class KZelObjectClass<KZelThumbnail, KZelObject>;
    KZelThumbnail(KZelSdkManager& manager, const char* name)
        : KZelObjectClass<KZelThumbnail, KZelObject>(manager, name)
    {
    }

    bool ConstructProperties(bool forceSet) override;
    void Destruct(bool recursive, bool dependents) override;

private:
    void FreeImage();
    /// Copies up to count bytes, never past the buffer.
    void CopyPixels(const unsigned char* pixels, size_t count);

    EDataFormat mDataFormat = eRGB_24;
    EImageSize mSize = eNOT_SET;
    unsigned char* mImage = nullptr;
    /// What mImage holds, which a later format change does not alter.
    size_t mImageBytes = 0;
    int mCustomHeight = 0;
    int mCustomWidth = 0;
};

} // namespace zelsdk_2012_0

#endif
