#ifndef ZEL_ASSETS_KZELIMAGE_H
#define ZEL_ASSETS_KZELIMAGE_H

#include "core/kstring.h"
#include "manager/kzelobjectclass.h"
#include "object/kzelobject.h"
#include "object/kzeltypedproperty.h"

namespace zelsdk_2012_0 {

/// How the pixels of an image are stored: the width of one channel and which channels a
/// pixel has, in which order.
class KZelImagePixelFormat
{
public:
    // Fixed to int: a value read from a property may lie outside the enumerators.
    enum ComponentEncoding : int
    {
        eComponent8bit = 0,
        eComponent16bit = 1,
        eComponent32bitFloat = 2
    };
    enum PixelEncoding : int
    {
        ePixelRGB = 0,
        ePixelRGBA = 1,
        ePixelBGR = 2,
        ePixelBGRA = 3
    };

    /// 8-bit RGBA.
    KZelImagePixelFormat() = default;
    KZelImagePixelFormat(ComponentEncoding component, PixelEncoding pixel)
        : mComponentEncoding(component), mPixelEncoding(pixel)
    {
    }

    bool operator==(const KZelImagePixelFormat& other) const
    {
        return mComponentEncoding == other.mComponentEncoding && mPixelEncoding == other.mPixelEncoding;
    }
    bool operator!=(const KZelImagePixelFormat& other) const { return !(*this == other); }

    ComponentEncoding GetComponentEncoding() const { return mComponentEncoding; }
    void SetComponentEncoding(ComponentEncoding encoding) { mComponentEncoding = encoding; }
    PixelEncoding GetPixelEncoding() const { return mPixelEncoding; }
    void SetPixelEncoding(PixelEncoding encoding) { mPixelEncoding = encoding; }

    /// Bytes per channel; 0 for an encoding outside the three.
    int ChannelSize() const;
    /// Channels per pixel; 0 for an encoding outside the four.
    int ChannelNumber() const;
    /// Bytes per pixel.
    int PixelSize() const { return ChannelSize() * ChannelNumber(); }
    /// Both encodings are among the known ones.
    bool IsValid() const { return PixelSize() > 0; }

    /// Converts width x height consecutive pixels of src, stored in srcFormat, into dst in
    /// this format. Red and blue change places between the two orders; an alpha the source
    /// lacks becomes 0. src and dst must not overlap. Writes nothing when either format is
    /// not a known one or the count is not positive.
    void ConvertData(const void* src, const KZelImagePixelFormat& srcFormat, int width, int height, void* dst) const;

private:
    ComponentEncoding mComponentEncoding = eComponent8bit;
    PixelEncoding mPixelEncoding = ePixelRGBA;
};

/// A block of pixels in memory owned by the caller: rows from row 0 on, without padding,
/// pixel (x, y) at byte (x + y * mWidth) * PixelSize of mData.
struct KZelImageData
{
    void* mData = nullptr;
    KZelImagePixelFormat mFormat;
    int mReserved1 = 0;
    int mReserved2 = 0;
    int mWidth = 0;
    int mHeight = 0;
};

/// An image: its size, pixel format and origin as properties, and its pixels through the
/// locks. This base keeps no pixels; its locks yield null.
class KZelImage : public KZelObjectClass<KZelImage, KZelObject>
{
public:
    /// The filter of a resampling, with its default support.
    enum EScalingFilterMode : int
    {
        /// 1 inside the support; support 0.5.
        eBoxFilter = 0,
        /// Falls linearly to 0 at the support; support 1.
        eTriangleFilter = 1,
        /// The normal density; support 3.
        eGaussianFilter = 2
    };

    KZelTypedProperty<int> Width;
    KZelTypedProperty<int> Height;
    KZelTypedProperty<KZelImagePixelFormat::ComponentEncoding> ComponentEncoding;
    KZelTypedProperty<KZelImagePixelFormat::PixelEncoding> PixelEncoding;
    KZelTypedProperty<KString> Url;

    /// Sets the size and format; images that own pixels adapt their memory at the next lock.
    bool Init(KZelImagePixelFormat format, int width, int height);
    /// Takes the source's format and size, then copies all of it; false for a null or empty
    /// source, or one whose pixels cannot be read.
    bool Init(const KZelImage* src);
    bool Init(const KZelImageData& src);

    KZelImagePixelFormat GetPixelFormat() const;

    // Rectangle copies. The rectangle is clipped to both sides; false, with nothing written,
    // when a start lies outside its side, for negative coordinates or sizes, formats that are
    // not known ones, or a side without pixels (such as a plain KZelImage). Rectangles that
    // overlap in one block are copied as if through a copy of the source.
    bool ReadTile(const KZelImageData& dst, int dstX, int dstY, int srcX, int srcY, int width, int height) const;
    bool ReadTile(KZelImage* dst, int dstX, int dstY, int srcX, int srcY, int width, int height) const;
    bool WriteTile(int dstX, int dstY, const KZelImageData& src, int srcX, int srcY, int width, int height);
    bool WriteTile(int dstX, int dstY, const KZelImage* src, int srcX, int srcY, int width, int height);

    // Resampling of 8-bit images, one direction at a time. Each output channel adds the
    // truncated products of its source bytes and weights; alpha comes out opaque. False for
    // the current size, a negative one, a component encoding other than 8 bits, a filter
    // mode outside the three, a negative or non-finite filter width, or an image without
    // pixels (dst is then already initialised). A filter width of 0 takes the mode's own.
    bool ResizeImageWidth(KZelImage& dst, int newWidth, EScalingFilterMode mode, double filterWidth) const;
    bool ResizeImageHeight(KZelImage& dst, int newHeight, EScalingFilterMode mode, double filterWidth) const;
    /// In place, through a copy of this image.
    bool ResizeImageWidth(int newWidth, EScalingFilterMode mode, double filterWidth);
    bool ResizeImageHeight(int newHeight, EScalingFilterMode mode, double filterWidth);

protected:
    friend class KZelObjectClass<KZelImage, KZelObject>;
    KZelImage(KZelSdkManager& manager, const char* name) : KZelObjectClass<KZelImage, KZelObject>(manager, name) {}

    bool ConstructProperties(bool forceSet) override;
    /// Properties, then format, size and pixels of another image of this class.
    KZelObject& Copy(const KZelObject& from) override;

private:
    // Pixel access, laid out as a KZelImageData of the image's format and size. Each access
    // is bracketed by the matching unlock.
    virtual void* LockRead() const { return nullptr; }
    virtual void UnlockRead() const {}
    virtual void* LockWrite() { return nullptr; }
    virtual void UnlockWrite() {}

    static bool ImageCopy(const KZelImageData& dst, int dstX, int dstY, const KZelImageData& src, int srcX, int srcY,
                          int width, int height);
    static bool ImageCopy(const KZelImageData& dst, int dstX, int dstY, const KZelImage* src, int srcX, int srcY,
                          int width, int height);
    static bool ImageCopy(KZelImage* dst, int dstX, int dstY, const KZelImageData& src, int srcX, int srcY, int width,
                          int height);
    static bool ImageCopy(KZelImage* dst, int dstX, int dstY, const KZelImage* src, int srcX, int srcY, int width,
                          int height);

    /// What every resize refuses before it changes anything.
    bool CanResample(bool alongWidth, int newSize, EScalingFilterMode mode, double filterWidth) const;
    /// Resamples along one direction into dst; alongWidth tells which.
    bool Resample(KZelImage& dst, bool alongWidth, int newSize, EScalingFilterMode mode, double filterWidth) const;
    bool ResampleInPlace(bool alongWidth, int newSize, EScalingFilterMode mode, double filterWidth);
};

/// Registers the four image classes with the manager, each with its file type, and keeps
/// their ids in their static ClassId; false when one could not be registered or the manager
/// is null. Run by the class table of the first manager.
bool Module_ImageInit(KZelSdkManager* manager);
/// The image classes' ids become invalid: the class registry destroys their records.
bool Module_ImageRelease(KZelSdkManager* manager);

} // namespace zelsdk_2012_0

#endif
