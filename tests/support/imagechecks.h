#ifndef ZEL_TESTS_SUPPORT_IMAGECHECKS_H
#define ZEL_TESTS_SUPPORT_IMAGECHECKS_H

// The promises of the images on any pixels, formats, sizes and rectangles, checked by the
// image fuzz target and by the assets suite on the inputs that once broke one. The input: a
// byte choosing the operation, the bytes of its parameters (formats, sizes, signed
// coordinates, filter), then pixel bytes. Sizes stay small, but a flag turns a side into a
// full 32-bit value, so that sizes past what memory holds are tried too.

#include "assets/kzelimage.h"
#include "assets/kzelrawimage.h"
#include "assets/kzeltiledimage.h"
#include "core/kzelmemoryallocator.h"
#include "manager/kzelsdkmanager.h"

#include <algorithm>
#include <cmath>
#include <cstdint>
#include <cstdlib>
#include <cstring>
#include <limits>
#include <string>
#include <vector>

namespace zeltest {

namespace imagechecks {

using namespace zelsdk_2012_0;
using Format = KZelImagePixelFormat;

/// Reads the parameters from the front of the input; zeros once it is used up.
class Reader
{
public:
    explicit Reader(const std::string& input) : mInput(input) {}

    uint8_t Byte() { return mAt < mInput.size() ? static_cast<uint8_t>(mInput[mAt++]) : 0; }
    int Signed() { return static_cast<int8_t>(Byte()); }
    int32_t Int()
    {
        uint32_t value = 0;
        for (int i = 0; i < 4; ++i)
            value = value << 8 | Byte();
        return static_cast<int32_t>(value);
    }
    /// Encodings one past the known ones included.
    Format PixelFormat()
    {
        const uint8_t byte = Byte();
        return Format(static_cast<Format::ComponentEncoding>(byte % 4),
                      static_cast<Format::PixelEncoding>(byte / 4 % 5));
    }
    /// 0 to 15, or any 32-bit value when the top bit is set.
    int Side()
    {
        const uint8_t byte = Byte();
        return byte & 0x80 ? Int() : byte % 16;
    }
    /// The next count bytes; what is missing repeats the bytes left (or is 0 without any).
    std::vector<unsigned char> Pixels(size_t count)
    {
        std::vector<unsigned char> bytes(count, 0);
        const size_t left = mInput.size() - mAt;
        for (size_t i = 0; left > 0 && i < count; ++i)
            bytes[i] = static_cast<unsigned char>(mInput[mAt + i % left]);
        mAt += std::min(count, left);
        return bytes;
    }

private:
    const std::string& mInput;
    size_t mAt = 0;
};

/// A block whose pixels fill an owned vector; the byte count is checked first, so that a
/// block is never larger than its vector.
struct Block
{
    Block(const Format& format, int width, int height, Reader& reader)
    {
        data.mFormat = format;
        data.mWidth = width;
        data.mHeight = height;
        if (width <= 0 || height <= 0 || width > 64 || height > 64)
            return;
        bytes = reader.Pixels(static_cast<size_t>(width * height * format.PixelSize()));
        data.mData = bytes.empty() ? nullptr : bytes.data();
    }
    std::vector<unsigned char> bytes;
    KZelImageData data;
};

/// The buffer of a raw or tiled image for writing; null when it has none.
inline void* LockPixels(KZelImage& image)
{
    if (KZelRawImage* raw = dynamic_cast<KZelRawImage*>(&image))
        return raw->LockWrite();
    if (KZelTiledImage* tiled = dynamic_cast<KZelTiledImage*>(&image))
        return tiled->LockWrite();
    return nullptr;
}

/// The pixels of a raw or tiled image as its own format has them; empty when it has none.
inline std::vector<unsigned char> Snapshot(const KZelImage& image)
{
    const void* data = nullptr;
    if (const KZelRawImage* raw = dynamic_cast<const KZelRawImage*>(&image))
        data = raw->LockRead();
    else if (const KZelTiledImage* tiled = dynamic_cast<const KZelTiledImage*>(&image))
        data = tiled->LockRead();
    const int width = image.Width.Get();
    const int height = image.Height.Get();
    const int pixel = image.GetPixelFormat().PixelSize();
    std::vector<unsigned char> bytes;
    // A buffer handed out holds the whole image, whatever its size.
    if (data && width > 0 && height > 0 && pixel > 0)
        bytes.assign(static_cast<const unsigned char*>(data),
                     static_cast<const unsigned char*>(data) + static_cast<size_t>(width) * height * pixel);
    return bytes;
}

inline KZelImage* NewImage(KZelSdkManager& manager, bool tiled)
{
    return tiled ? static_cast<KZelImage*>(KZelTiledImage::Create(&manager, "tiled"))
                 : static_cast<KZelImage*>(KZelRawImage::Create(&manager, "raw"));
}

/// Conversions write exactly the pixels asked for, and only between known formats; 8-bit
/// and 16-bit channels come back from floats unchanged.
inline std::string CheckConvert(Reader& reader)
{
    const Format from = reader.PixelFormat();
    const Format to = reader.PixelFormat();
    const int count = reader.Byte() % 33;
    const size_t fromBytes = static_cast<size_t>(count * std::max(from.PixelSize(), 1));
    const std::vector<unsigned char> source = reader.Pixels(fromBytes);
    // A guard pixel past the end shows any write beyond the count.
    const size_t toBytes = static_cast<size_t>((count + 1) * std::max(to.PixelSize(), 1));
    std::vector<unsigned char> out(toBytes, 0xA5);
    to.ConvertData(source.data(), from, count, 1, out.data());
    const size_t written = static_cast<size_t>(count * to.PixelSize());
    for (size_t i = from.IsValid() && to.IsValid() ? written : 0; i < out.size(); ++i) {
        if (out[i] != 0xA5)
            return "a conversion wrote outside the pixels asked for";
    }
    if (!from.IsValid() || from.GetComponentEncoding() == Format::eComponent32bitFloat)
        return "";
    const Format floats(Format::eComponent32bitFloat, from.GetPixelEncoding());
    std::vector<unsigned char> viaFloat(static_cast<size_t>(count * floats.PixelSize()));
    std::vector<unsigned char> back(source.size());
    floats.ConvertData(source.data(), from, count, 1, viaFloat.data());
    from.ConvertData(viaFloat.data(), floats, count, 1, back.data());
    return back == source ? "" : "an integer channel changed through a float";
}

/// The clipped rectangle of a copy as the copy defines it; false when it is refused.
inline bool Clip(int dstWidth, int dstHeight, int dstX, int dstY, int srcWidth, int srcHeight, int srcX, int srcY,
                 int& width, int& height)
{
    if (dstX < 0 || dstY < 0 || srcX < 0 || srcY < 0 || width < 0 || height < 0)
        return false;
    if (dstX >= dstWidth || dstY >= dstHeight || srcX >= srcWidth || srcY >= srcHeight)
        return false;
    width = std::min({width, dstWidth - dstX, srcWidth - srcX});
    height = std::min({height, dstHeight - dstY, srcHeight - srcY});
    return true;
}

/// A copy into an image changes only the clipped rectangle, which holds the source's pixels
/// when the formats are equal; a refused copy changes nothing. Within one image the source is
/// read as it was before the copy.
inline std::string CheckCopy(KZelSdkManager& manager, Reader& reader, bool withinImage)
{
    KZelImage* image = NewImage(manager, reader.Byte() & 1);
    if (!image)
        return "";
    const Format format = reader.PixelFormat();
    const int width = reader.Side();
    const int height = reader.Side();
    image->Init(format, width, height);
    Block initial(format, width, height, reader);
    image->WriteTile(0, 0, initial.data, 0, 0, width, height);
    const Format blockFormat = withinImage ? format : reader.PixelFormat();
    const int blockWidth = withinImage ? width : reader.Side();
    const int blockHeight = withinImage ? height : reader.Side();
    const int dstX = reader.Signed();
    const int dstY = reader.Signed();
    const int srcX = reader.Signed();
    const int srcY = reader.Signed();
    int copyWidth = reader.Signed();
    int copyHeight = reader.Signed();
    Block block(blockFormat, blockWidth, blockHeight, reader);
    const std::vector<unsigned char> before = Snapshot(*image);
    const bool copied = withinImage ? image->WriteTile(dstX, dstY, image, srcX, srcY, copyWidth, copyHeight)
                                    : image->WriteTile(dstX, dstY, block.data, srcX, srcY, copyWidth, copyHeight);
    const std::vector<unsigned char> after = Snapshot(*image);
    const std::vector<unsigned char>& source = withinImage ? before : block.bytes;
    std::string broken;
    const bool clipped = Clip(width, height, dstX, dstY, blockWidth, blockHeight, srcX, srcY, copyWidth, copyHeight);
    if (copied && (!clipped || before.empty())) {
        broken = "a copy that must be refused answered true";
    } else if (!copied) {
        if (after != before)
            broken = "a refused copy changed the image";
    } else {
        const size_t pixel = static_cast<size_t>(format.PixelSize());
        for (int y = 0; y < height && broken.empty(); ++y) {
            for (int x = 0; x < width && broken.empty(); ++x) {
                const size_t at = (static_cast<size_t>(y) * width + x) * pixel;
                const bool inside = x >= dstX && x < dstX + copyWidth && y >= dstY && y < dstY + copyHeight;
                if (!inside && std::memcmp(&after[at], &before[at], pixel) != 0)
                    broken = "a copy changed a pixel outside its rectangle";
                if (!inside || blockFormat != format)
                    continue;
                const size_t from =
                    (static_cast<size_t>(srcY + y - dstY) * blockWidth + (srcX + x - dstX)) * pixel;
                if (std::memcmp(&after[at], &source[from], pixel) != 0)
                    broken = "a copy between equal formats changed a pixel";
            }
        }
    }
    image->Destroy();
    return broken;
}

/// A lock hands out the whole image or nothing; filling it all must stay inside the buffer
/// (the sanitizer sees the rest).
inline std::string CheckBuffer(KZelSdkManager& manager, Reader& reader)
{
    KZelImage* image = NewImage(manager, reader.Byte() & 1);
    if (!image)
        return "";
    for (int round = 0; round < 3; ++round) {
        const Format format = reader.PixelFormat();
        const int width = reader.Side();
        const int height = reader.Side();
        image->Init(format, width, height);
        void* pixels = LockPixels(*image);
        if (pixels)
            std::memset(pixels, 0x5A, static_cast<size_t>(width) * height * format.PixelSize());
        if (pixels && (width <= 0 || height <= 0 || !format.IsValid())) {
            image->Destroy();
            return "an image without pixels handed out a buffer";
        }
    }
    image->Destroy();
    return "";
}

/// A resize gives the size asked for, keeps the format and makes alpha opaque, or changes
/// nothing of the source.
inline std::string CheckResize(KZelSdkManager& manager, Reader& reader)
{
    KZelImage* image = NewImage(manager, reader.Byte() & 1);
    KZelImage* dst = NewImage(manager, reader.Byte() & 1);
    if (!image || !dst)
        return "";
    const Format format = reader.PixelFormat();
    const int width = reader.Side();
    const int height = reader.Side();
    const bool alongWidth = reader.Byte() & 1;
    const bool inPlace = reader.Byte() & 1;
    // The three modes, one past them, and -1.
    const uint8_t modeByte = reader.Byte();
    const int mode = modeByte % 5 == 4 ? -1 : modeByte % 5;
    const double widths[] = {0.0, 0.25, 1.0, 2.5, 40.0, -1.0, std::numeric_limits<double>::quiet_NaN(), 1e300};
    const double filterWidth = widths[reader.Byte() % 8];
    const int newSize = reader.Side();
    image->Init(format, width, height);
    Block pixels(format, width, height, reader);
    image->WriteTile(0, 0, pixels.data, 0, 0, width, height);
    const auto filter = static_cast<KZelImage::EScalingFilterMode>(mode);
    KZelImage& target = inPlace ? *image : *dst;
    const bool resized = alongWidth ? image->ResizeImageWidth(target, newSize, filter, filterWidth)
                                    : image->ResizeImageHeight(target, newSize, filter, filterWidth);
    std::string broken;
    if (resized) {
        const int expectedWidth = alongWidth ? newSize : width;
        const int expectedHeight = alongWidth ? height : newSize;
        if (target.Width.Get() != expectedWidth || target.Height.Get() != expectedHeight ||
            target.GetPixelFormat() != format)
            broken = "a resize gave another size or format";
        const std::vector<unsigned char> out = Snapshot(target);
        for (size_t i = 3; broken.empty() && format.ChannelNumber() == 4 && i < out.size(); i += 4) {
            if (out[i] != 255)
                broken = "a resize left alpha transparent";
        }
    } else if (!inPlace && (image->Width.Get() != width || image->Height.Get() != height)) {
        broken = "a refused resize changed the source";
    }
    image->Destroy();
    dst->Destroy();
    return broken;
}

} // namespace imagechecks

/// Runs one input in the manager; "" when every promise held, else the one that broke.
inline std::string CheckImageInput(zelsdk_2012_0::KZelSdkManager& manager, const std::string& input)
{
    imagechecks::Reader reader(input);
    switch (reader.Byte() % 5) {
    case 0:
        return imagechecks::CheckConvert(reader);
    case 1:
        return imagechecks::CheckCopy(manager, reader, false);
    case 2:
        return imagechecks::CheckCopy(manager, reader, true);
    case 3:
        return imagechecks::CheckBuffer(manager, reader);
    default:
        return imagechecks::CheckResize(manager, reader);
    }
}

/// Allocation hooks that refuse blocks of more than 4 MiB for their lifetime, as a machine
/// short of memory would: sizes past that are answered without pixels, not by ending the run.
class ImageAllocationLimit
{
public:
    ImageAllocationLimit() { zelsdk_2012_0::SetMallocHandler(&Malloc); }
    ~ImageAllocationLimit()
    {
        zelsdk_2012_0::SetMallocHandler(zelsdk_2012_0::KZelDefaultMemoryAllocator().mMallocHandler);
    }
    ImageAllocationLimit(const ImageAllocationLimit&) = delete;
    ImageAllocationLimit& operator=(const ImageAllocationLimit&) = delete;

private:
    static void* Malloc(size_t size) { return size > (size_t(4) << 20) ? nullptr : std::malloc(size); }
};

} // namespace zeltest

#endif
