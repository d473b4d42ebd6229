/*
 * Manages a thumbnail's pixel buffer: SetSize allocates it, CopyPixels fills it and FreeImage
 * releases it. SetSize reads the pixel format and, for a custom size, the two side properties at
 * the moment of the call, so these must be in place first. The byte count recorded with the buffer
 * limits what CopyPixels writes.
 */
#include "scene/kzelthumbnail.h"

#include <cstdint>
#include <cstring>

namespace zelsdk_2012_0 {

namespace {

const int kDefaultCustomSide = 100;

uint64_t BytesPerPixel(KZelThumbnail::EDataFormat format) { return format == KZelThumbnail::eRGB_24 ? 3 : 4; }

} // namespace

bool KZelThumbnail::ConstructProperties(bool forceSet)
{
    CustomHeight.InitWithDefault(this, "CustomHeight", DTInteger, kDefaultCustomSide, forceSet);
    CustomWidth.InitWithDefault(this, "CustomWidth", DTInteger, kDefaultCustomSide, forceSet);
    return true;
}

void KZelThumbnail::Destruct(bool recursive, bool dependents)
{
    FreeImage();
    KZelObjectClass<KZelThumbnail, KZelObject>::Destruct(recursive, dependents);
}

// Pointer and count are cleared together, so that CopyPixels writes nothing while there is no
// buffer.
void KZelThumbnail::FreeImage()
{
    ZelSdkFree(mImage);
    mImage = nullptr;
    mImageBytes = 0;
}

unsigned long KZelThumbnail::GetSizeInBytes() const
{
    uint64_t pixels = 0;
    switch (mSize) {
    case e64x64:
        pixels = 64 * 64;
        break;
    case e128x128:
        pixels = 128 * 128;
        break;
    case eCUSTOM_SIZE:
        // Sides read from a file may be anything: 64 bits hold any product of two ints.
        if (mCustomWidth > 0 && mCustomHeight > 0)
            pixels = static_cast<uint64_t>(mCustomWidth) * static_cast<uint64_t>(mCustomHeight);
        break;
    default:
        break;
    }
    const uint64_t bytes = pixels * BytesPerPixel(mDataFormat);
    // Zero stands for no usable size, and SetSize then allocates nothing. A custom 40000 by 40000
    // image at 4 bytes per pixel needs 6400000000 bytes, more than 32 bits hold, so it gives 0.
    return bytes > UINT32_MAX ? 0 : static_cast<unsigned long>(bytes);
}

void KZelThumbnail::SetSize(EImageSize size)
{
    FreeImage();
    mSize = size;
    if (size == eCUSTOM_SIZE) {
        // GetSizeInBytes works from these members, so editing the properties afterwards does not
        // by itself change the size.
        mCustomHeight = CustomHeight.Get();
        mCustomWidth = CustomWidth.Get();
    }
    if (size != e64x64 && size != e128x128 && size != eCUSTOM_SIZE)
        return;
    const size_t bytes = GetSizeInBytes();
    if (bytes == 0)
        return;
    mImage = static_cast<unsigned char*>(ZelSdkMalloc(bytes));
    mImageBytes = mImage ? bytes : 0;
}

void KZelThumbnail::CopyPixels(const unsigned char* pixels, size_t count)
{
    const size_t bytes = count < mImageBytes ? count : mImageBytes;
    if (pixels && bytes > 0)
        std::memcpy(mImage, pixels, bytes);
}

// The caller must supply at least GetSizeInBytes() bytes, since the length of pixels cannot be
// checked.
bool KZelThumbnail::SetThumbnailImage(const unsigned char* pixels)
{
    if (mSize == eNOT_SET || !pixels)
        return false;
    CopyPixels(pixels, GetSizeInBytes());
    return true;
}

KZelObject& KZelThumbnail::Copy(const KZelObject& other)
{
    if (!Copyable(other))
        return *this;
    KZelObject::Copy(other);
    const KZelThumbnail& source = static_cast<const KZelThumbnail&>(other);
    // The format goes first because SetSize computes the allocation from it.
    mDataFormat = source.mDataFormat;
    SetSize(source.mSize);
    // The source's buffer may be smaller than its properties now say.
    CopyPixels(source.mImage, source.mImageBytes < GetSizeInBytes() ? source.mImageBytes : GetSizeInBytes());
    return *this;
}

} // namespace zelsdk_2012_0
