/*
 * Moves pixels between images and plain memory blocks, converting channel depth and channel order
 * on the way. The tile and initialising methods pass their work to the ImageCopy overloads; those
 * taking an image lock its pixels, describe them as a block and call the block-to-block overload,
 * which does the checking, clipping and copying. Rows in different formats go through ConvertData,
 * which converts one channel at a time. An image's size and format live in its properties, so
 * these must be set before pixels are written. The rest computes and replaces pixel buffers and
 * registers the image classes with the manager.
 */
#include "assets/kzelimage.h"

#include "assets/kzelimagebuffer.h"
#include "assets/kzelimageprocess.h"
#include "assets/kzelrawimage.h"
#include "assets/kzeltiledimage.h"
#include "core/kzelmemoryallocator.h"
#include "object/kzeldatatype.h"

#include <algorithm>
#include <cstdint>
#include <cstring>

namespace zelsdk_2012_0 {

namespace {

float FloatFromBits(uint32_t bits)
{
    // Copying the bytes is the defined way to reinterpret them; reading the integer through a
    // float pointer would break the aliasing rules.
    float value;
    std::memcpy(&value, &bits, sizeof value);
    return value;
}

// The single-precision numbers nearest 1/255 and 1/65535: stored float channels depend on them.
const float kInverse255 = FloatFromBits(0x3B808081u);
const float kInverse65535 = FloatFromBits(0x37800080u);

// Blocks given by callers need not be aligned for their channel type.
template <typename T>
T Load(const unsigned char* at)
{
    T value;
    std::memcpy(&value, at, sizeof value);
    return value;
}

template <typename T>
void Store(unsigned char* at, T value)
{
    std::memcpy(at, &value, sizeof value);
}

/// A float channel rounded into 0..top; NaN falls with the values at or below 0.
uint32_t FloatToInteger(float value, float top)
{
    if (!(value > 0.0f))
        return 0;
    // Values from 1 upwards, infinity included, are settled before the cast, whose behavior is
    // undefined for a float that does not fit the integer type.
    if (value >= 1.0f)
        return static_cast<uint32_t>(top);
    // Adding one half before the cast cuts off the fraction rounds to the nearest step: 0.5 with a
    // top of 255 gives 127.5 + 0.5, so 128.
    const float scaled = value * top + 0.5f;
    return static_cast<uint32_t>(scaled);
}

using Encoding = KZelImagePixelFormat::ComponentEncoding;

void ConvertChannel(const unsigned char* src, Encoding from, unsigned char* dst, Encoding to)
{
    switch (from) {
    case KZelImagePixelFormat::eComponent8bit: {
        // Multiplying by 257 spreads 0..255 over the full 16-bit range, since 255 * 257 is 65535;
        // 128 becomes 32896.
        const uint8_t value = *src;
        if (to == KZelImagePixelFormat::eComponent8bit)
            *dst = value;
        else if (to == KZelImagePixelFormat::eComponent16bit)
            Store<uint16_t>(dst, static_cast<uint16_t>(value * 257));
        else
            Store<float>(dst, static_cast<float>(value) * kInverse255);
        return;
    }
    case KZelImagePixelFormat::eComponent16bit: {
        // The division undoes the factor 257 exactly, so an 8-bit value survives the way to 16
        // bits and back. Values in between are cut down, not rounded: 65535 gives 255, but 65534
        // gives 254.
        const uint16_t value = Load<uint16_t>(src);
        if (to == KZelImagePixelFormat::eComponent8bit)
            *dst = static_cast<uint8_t>(value / 257);
        else if (to == KZelImagePixelFormat::eComponent16bit)
            Store<uint16_t>(dst, value);
        else
            Store<float>(dst, static_cast<float>(value) * kInverse65535);
        return;
    }
    default: {
        // Float to float is stored as it is, so values outside 0..1 are kept; they are clamped
        // only on the way to an integer encoding.
        const float value = Load<float>(src);
        if (to == KZelImagePixelFormat::eComponent8bit)
            *dst = static_cast<uint8_t>(FloatToInteger(value, 255.0f));
        else if (to == KZelImagePixelFormat::eComponent16bit)
            Store<uint16_t>(dst, static_cast<uint16_t>(FloatToInteger(value, 65535.0f)));
        else
            Store<float>(dst, value);
        return;
    }
    }
}

// The encodings fall into two orders, red first and blue first. ConvertData needs only to know
// whether source and target agree.
bool RedFirst(KZelImagePixelFormat::PixelEncoding encoding)
{
    return encoding == KZelImagePixelFormat::ePixelRGB || encoding == KZelImagePixelFormat::ePixelRGBA;
}

bool HasAlpha(KZelImagePixelFormat::PixelEncoding encoding)
{
    return encoding == KZelImagePixelFormat::ePixelRGBA || encoding == KZelImagePixelFormat::ePixelBGRA;
}

/// A block with pixels whose bytes fit the address space: a larger one cannot exist, and its
/// pixel offsets would wrap.
bool BlockFits(const KZelImageData& block)
{
    if (!block.mData || !block.mFormat.IsValid() || block.mWidth <= 0 || block.mHeight <= 0)
        return false;
    // Two positive ints multiply to less than 2^62, so the pixel count cannot wrap in 64 bits.
    // Multiplying by a pixel size of up to 16 bytes (four float channels) can, which is why that
    // step is checked.
    const uint64_t pixels = static_cast<uint64_t>(block.mWidth) * static_cast<uint64_t>(block.mHeight);
    uint64_t bytes = 0;
    return !__builtin_mul_overflow(pixels, static_cast<uint64_t>(block.mFormat.PixelSize()), &bytes) &&
           bytes <= static_cast<uint64_t>(PTRDIFF_MAX);
}

unsigned char* PixelAt(const KZelImageData& block, int x, int y)
{
    // Computed in 64 bits because an int product could overflow: row 50000 of a block 50000 pixels
    // wide starts at index 2500000000. Rows follow each other without padding.
    const uint64_t index = static_cast<uint64_t>(y) * static_cast<uint64_t>(block.mWidth) + static_cast<uint64_t>(x);
    return static_cast<unsigned char*>(block.mData) + index * static_cast<uint64_t>(block.mFormat.PixelSize());
}

/// The address of pixel (x, y) of a block, which may be one past its last pixel.
uintptr_t AddressOf(const KZelImageData& block, int x, int y)
{
    // An integer result, because RectanglesOverlap compares addresses that may belong to unrelated
    // blocks, where comparing pointers has no specified order.
    const uint64_t index = static_cast<uint64_t>(y) * static_cast<uint64_t>(block.mWidth) + static_cast<uint64_t>(x);
    return reinterpret_cast<uintptr_t>(block.mData) + index * static_cast<uint64_t>(block.mFormat.PixelSize());
}

/// Whether the bytes of the two rectangles of width x height pixels can meet.
bool RectanglesOverlap(const KZelImageData& dst, int dstX, int dstY, const KZelImageData& src, int srcX, int srcY,
                       int width, int height)
{
    // Each rectangle is taken as one span from its first pixel to the end of its last row, so the
    // test may say yes for rectangles that share no pixel. In a block 10 pixels wide, 2x2 tiles at
    // x 0 and x 5 span pixels 0 to 12 and 5 to 17, ends excluded, and count as meeting. That only
    // costs a temporary copy. The height must be at least 1.
    const uintptr_t dstBegin = AddressOf(dst, dstX, dstY);
    const uintptr_t dstEnd = AddressOf(dst, dstX + width, dstY + height - 1);
    const uintptr_t srcBegin = AddressOf(src, srcX, srcY);
    const uintptr_t srcEnd = AddressOf(src, srcX + width, srcY + height - 1);
    return dstBegin < srcEnd && srcBegin < dstEnd;
}

/// The view of an image's pixels that the copies work on.
KZelImageData ImageView(const KZelImage& image, void* pixels)
{
    // The view owns nothing and is good only while the lock that produced the pixels is held. A
    // null pixel pointer is passed on and refused later by BlockFits.
    KZelImageData view;
    view.mData = pixels;
    view.mFormat = image.GetPixelFormat();
    view.mWidth = image.Width.Get();
    view.mHeight = image.Height.Get();
    return view;
}

} // namespace

// ---------------------------------------------------------------------------------------
// Pixel format

int KZelImagePixelFormat::ChannelSize() const
{
    switch (mComponentEncoding) {
    case eComponent8bit:
        return 1;
    case eComponent16bit:
        return 2;
    case eComponent32bitFloat:
        return 4;
    default:
        return 0;
    }
}

int KZelImagePixelFormat::ChannelNumber() const
{
    switch (mPixelEncoding) {
    case ePixelRGB:
    case ePixelBGR:
        return 3;
    case ePixelRGBA:
    case ePixelBGRA:
        return 4;
    default:
        return 0;
    }
}

// Both blocks are read and written as tightly packed pixels, with no gap between rows. They must
// not overlap: with a wider target format, writing one pixel would destroy source pixels not yet
// read. Missing blocks, sizes below 1 and invalid formats leave the target untouched.
void KZelImagePixelFormat::ConvertData(const void* src, const KZelImagePixelFormat& srcFormat, int width, int height,
                                       void* dst) const
{
    if (!src || !dst || width <= 0 || height <= 0 || !IsValid() || !srcFormat.IsValid())
        return;
    const uint64_t count = static_cast<uint64_t>(width) * static_cast<uint64_t>(height);
    const size_t srcStep = static_cast<size_t>(srcFormat.PixelSize());
    const size_t dstStep = static_cast<size_t>(PixelSize());
    const size_t srcChannel = static_cast<size_t>(srcFormat.ChannelSize());
    const size_t dstChannel = static_cast<size_t>(ChannelSize());
    const bool sameOrder = RedFirst(srcFormat.mPixelEncoding) == RedFirst(mPixelEncoding);
    const bool srcAlpha = HasAlpha(srcFormat.mPixelEncoding);
    const bool dstAlpha = HasAlpha(mPixelEncoding);
    const unsigned char* in = static_cast<const unsigned char*>(src);
    unsigned char* out = static_cast<unsigned char*>(dst);
    for (uint64_t i = 0; i < count; ++i, in += srcStep, out += dstStep) {
        for (size_t c = 0; c < 3; ++c) {
            // When the orders differ, the first and third channels swap and green stays: from BGRA
            // to RGB, target channel 0 is read from source channel 2.
            const size_t from = sameOrder ? c : 2 - c;
            ConvertChannel(in + from * srcChannel, srcFormat.mComponentEncoding, out + c * dstChannel,
                           mComponentEncoding);
        }
        if (!dstAlpha)
            continue;
        // Alpha is the fourth channel in both orders, so it needs no swap. A target alpha with no
        // source counterpart becomes 0; all-zero bytes mean 0 in each of the encodings, float
        // included.
        if (srcAlpha)
            ConvertChannel(in + 3 * srcChannel, srcFormat.mComponentEncoding, out + 3 * dstChannel, mComponentEncoding);
        else
            std::memset(out + 3 * dstChannel, 0, dstChannel);
    }
}

// ---------------------------------------------------------------------------------------
// Image

bool KZelImage::ConstructProperties(bool forceSet)
{
    // The size is no default: an image starts without pixels, whatever its class root holds.
    Width.InitWithDefault(this, "Width", DTInteger, 0, true);
    Height.InitWithDefault(this, "Height", DTInteger, 0, true);
    ComponentEncoding.InitWithDefault(this, "ComponentEncoding", DTEnum, KZelImagePixelFormat::eComponent8bit,
                                      forceSet);
    // The texts have to follow the order of the enumerators, because Init stores an enumerator in
    // the property and GetPixelFormat reads it back as one.
    for (const char* text : {"8bit", "16bit", "32bitfloat"})
        ComponentEncoding.AddEnumValue(text);
    PixelEncoding.InitWithDefault(this, "PixelEncoding", DTEnum, KZelImagePixelFormat::ePixelRGBA, forceSet);
    for (const char* text : {"RGB", "RGBA", "BGR", "BGRA"})
        PixelEncoding.AddEnumValue(text);
    Url.InitWithDefault(this, "Url", DTUrl, KString(), forceSet);
    KZelObjectClass<KZelImage, KZelObject>::ConstructProperties(forceSet);
    return true;
}

KZelObject& KZelImage::Copy(const KZelObject& from)
{
    const KZelImage* image = dynamic_cast<const KZelImage*>(&from);
    if (!image || !Copyable(from))
        return *this;
    // The base copy comes first and Init afterwards, which takes over size, format and pixels. An
    // object that is not an image, or not copyable to this one, has been turned away above with
    // nothing changed.
    KZelObjectClass<KZelImage, KZelObject>::Copy(from);
    Init(image);
    return *this;
}

bool KZelImage::Init(KZelImagePixelFormat format, int width, int height)
{
    // Describes the pixels without writing any. The copying overloads call this first, because
    // ImageCopy takes the bounds and the format of an image from these properties.
    Width.Set(width);
    Height.Set(height);
    ComponentEncoding.Set(format.GetComponentEncoding());
    PixelEncoding.Set(format.GetPixelEncoding());
    return true;
}

bool KZelImage::Init(const KZelImage* src)
{
    if (!src)
        return false;
    const int width = src->Width.Get();
    const int height = src->Height.Get();
    Init(src->GetPixelFormat(), width, height);
    // A source of size 0 makes this answer false, since position (0, 0) lies outside it; size and
    // format have been taken over by then.
    return ImageCopy(this, 0, 0, src, 0, 0, width, height);
}

bool KZelImage::Init(const KZelImageData& src)
{
    Init(src.mFormat, src.mWidth, src.mHeight);
    return ImageCopy(this, 0, 0, src, 0, 0, src.mWidth, src.mHeight);
}

KZelImagePixelFormat KZelImage::GetPixelFormat() const
{
    return KZelImagePixelFormat(ComponentEncoding.Get(), PixelEncoding.Get());
}

// The image is the source when reading and the target when writing. The type of the other side
// selects the ImageCopy overload and so which images get locked.
bool KZelImage::ReadTile(const KZelImageData& dst, int dstX, int dstY, int srcX, int srcY, int width,
                         int height) const
{
    return ImageCopy(dst, dstX, dstY, this, srcX, srcY, width, height);
}

bool KZelImage::ReadTile(KZelImage* dst, int dstX, int dstY, int srcX, int srcY, int width, int height) const
{
    return ImageCopy(dst, dstX, dstY, this, srcX, srcY, width, height);
}

bool KZelImage::WriteTile(int dstX, int dstY, const KZelImageData& src, int srcX, int srcY, int width, int height)
{
    return ImageCopy(this, dstX, dstY, src, srcX, srcY, width, height);
}

bool KZelImage::WriteTile(int dstX, int dstY, const KZelImage* src, int srcX, int srcY, int width, int height)
{
    return ImageCopy(this, dstX, dstY, src, srcX, srcY, width, height);
}

// Copies the part of the rectangle that lies inside both blocks. Each refusal, a failed allocation
// included, happens before the first target byte is written, so an answer of false leaves the
// target as it was.
bool KZelImage::ImageCopy(const KZelImageData& dst, int dstX, int dstY, const KZelImageData& src, int srcX, int srcY,
                          int width, int height)
{
    if (dstX < 0 || dstY < 0 || srcX < 0 || srcY < 0 || width < 0 || height < 0)
        return false;
    if (dstX >= dst.mWidth || dstY >= dst.mHeight || srcX >= src.mWidth || srcY >= src.mHeight)
        return false;
    if (!BlockFits(dst) || !BlockFits(src))
        return false;
    // Both starting points are inside their blocks by now, so the differences are at least 1 and
    // cannot overflow. Asking for 64 columns at dstX 90 of a target 100 wide, from a source 64
    // wide at 0, leaves 10.
    width = std::min({width, dst.mWidth - dstX, src.mWidth - srcX});
    height = std::min({height, dst.mHeight - dstY, src.mHeight - srcY});
    // Reached with 0 only when the caller asked for an empty rectangle, which counts as done. The
    // position and block checks above still apply to such a request.
    if (width == 0 || height == 0)
        return true;

    KZelImageData from = src;
    int fromX = srcX;
    int fromY = srcY;
    void* copy = nullptr;
    if (RectanglesOverlap(dst, dstX, dstY, src, srcX, srcY, width, height)) {
        // Read all of the source before anything of it is overwritten.
        const size_t rowBytes = static_cast<size_t>(width) * static_cast<size_t>(src.mFormat.PixelSize());
        // The product cannot wrap: the clipped rectangle is part of a block whose total size
        // BlockFits has accepted.
        copy = ZelSdkMalloc(rowBytes * static_cast<size_t>(height));
        if (!copy)
            return false;
        for (int i = 0; i < height; ++i)
            std::memcpy(static_cast<unsigned char*>(copy) + rowBytes * static_cast<size_t>(i),
                        PixelAt(src, srcX, srcY + i), rowBytes);
        // The copy holds just the rectangle, packed without gaps, so its width becomes the row
        // length and reading restarts at (0, 0). The format stays that of the source.
        from.mData = copy;
        from.mWidth = width;
        from.mHeight = height;
        fromX = 0;
        fromY = 0;
    }
    const bool sameFormat = dst.mFormat == src.mFormat;
    const size_t rowBytes = static_cast<size_t>(width) * static_cast<size_t>(src.mFormat.PixelSize());
    for (int i = 0; i < height; ++i) {
        const unsigned char* in = PixelAt(from, fromX, fromY + i);
        unsigned char* out = PixelAt(dst, dstX, dstY + i);
        if (sameFormat)
            std::memcpy(out, in, rowBytes);
        else
            dst.mFormat.ConvertData(in, src.mFormat, width, 1, out);
    }
    ZelSdkFree(copy);
    return true;
}

bool KZelImage::ImageCopy(const KZelImageData& dst, int dstX, int dstY, const KZelImage* src, int srcX, int srcY,
                          int width, int height)
{
    if (!src)
        return false;
    // A lock that gives no pixels needs no branch here: the block copy refuses the null view, and
    // the unlock runs on success and failure alike.
    const KZelImageData view = ImageView(*src, src->LockRead());
    const bool copied = ImageCopy(dst, dstX, dstY, view, srcX, srcY, width, height);
    src->UnlockRead();
    return copied;
}

bool KZelImage::ImageCopy(KZelImage* dst, int dstX, int dstY, const KZelImageData& src, int srcX, int srcY, int width,
                          int height)
{
    if (!dst)
        return false;
    // The target is locked for writing even when the copy is then refused, and unlocked in either
    // case, so the calls stay paired.
    const KZelImageData view = ImageView(*dst, dst->LockWrite());
    const bool copied = ImageCopy(view, dstX, dstY, src, srcX, srcY, width, height);
    dst->UnlockWrite();
    return copied;
}

bool KZelImage::ImageCopy(KZelImage* dst, int dstX, int dstY, const KZelImage* src, int srcX, int srcY, int width,
                          int height)
{
    if (!dst || !src)
        return false;
    // The source is locked first and released last. If both views show the same memory, as may
    // happen when an image is copied onto itself, the overlap check of the block copy takes care
    // of it.
    const KZelImageData from = ImageView(*src, src->LockRead());
    const KZelImageData to = ImageView(*dst, dst->LockWrite());
    const bool copied = ImageCopy(to, dstX, dstY, from, srcX, srcY, width, height);
    dst->UnlockWrite();
    src->UnlockRead();
    return copied;
}

// ---------------------------------------------------------------------------------------
// Pixel buffers of the images that own them

uint64_t KZelImageBufferBytes(const KZelImage& image, uint64_t limit)
{
    // The result 0 stands for an empty image, a product that overflows and a size above the limit
    // alike. A 4x2 image in 8-bit RGBA needs 4 * 2 * 4 = 32 bytes, so a limit of 31 gives 0.
    const int width = image.Width.Get();
    const int height = image.Height.Get();
    if (width <= 0 || height <= 0)
        return 0;
    const uint64_t pixels = static_cast<uint64_t>(width) * static_cast<uint64_t>(height);
    uint64_t bytes = 0;
    if (__builtin_mul_overflow(pixels, static_cast<uint64_t>(image.GetPixelFormat().PixelSize()), &bytes))
        return 0;
    return bytes <= limit ? bytes : 0;
}

void* KZelImageReplaceBuffer(void* buffer, uint64_t bytes)
{
    // The old buffer goes first, so both are never held at once. Its pointer is dead whatever
    // follows, and the caller must store the result even when it is null.
    ZelSdkFree(buffer);
    // A size of 0, which KZelImageBufferBytes gives for unusable dimensions, yields no buffer. The
    // other test matters where size_t is narrower than 64 bits and the cast below would cut the
    // size.
    if (bytes == 0 || bytes > SIZE_MAX)
        return nullptr;
    void* fresh = ZelSdkMalloc(static_cast<size_t>(bytes));
    if (fresh)
        std::memset(fresh, 0, static_cast<size_t>(bytes));
    return fresh;
}

// ---------------------------------------------------------------------------------------
// Module

namespace {

template <typename T>
bool Register(KZelSdkManager& manager, const char* name, const kZelClassId& parent, kZelPlugConstructor creator,
              const char* fileType)
{
    // The id is stored in the class itself, where creation by class id and later registrations
    // that name it as parent read it.
    T::ClassId = manager.Internal_RegisterZelClass(name, parent, creator, fileType, nullptr);
    return T::ClassId.IsValid();
}

} // namespace

bool Module_ImageInit(KZelSdkManager* manager)
{
    if (!manager)
        return false;
    // KZelImage has to come first, because the raw and tiled images pass its id as their parent.
    // The results are joined with &=, which does not short-circuit: after a failure the other
    // classes are still registered, and the answer is false.
    bool registered =
        Register<KZelImage>(*manager, "KZelImage", KZelObject::ClassId, &KZelImage::SdkManagerCreate, "KZelImage");
    // "Rawe" is the stored name of the type; files written before depend on it.
    registered &= Register<KZelRawImage>(*manager, "KZelRawImage", KZelImage::ClassId, &KZelRawImage::SdkManagerCreate,
                                         "KZelRaweImage");
    registered &= Register<KZelTiledImage>(*manager, "KZelTiledImage", KZelImage::ClassId,
                                           &KZelTiledImage::SdkManagerCreate, "KZelTiledImage");
    registered &= Register<KZelImageProcess>(*manager, "KZelImageProcess", KZelObject::ClassId,
                                             KZelImageProcess::SdkManagerCreate, "KZelImageProcess");
    return registered;
}

bool Module_ImageRelease(KZelSdkManager*)
{
    // Resets the ids that Module_ImageInit stored in the classes; the manager is not consulted, so
    // null is accepted here, unlike at initialisation.
    KZelImage::ClassId = kZelClassId();
    KZelRawImage::ClassId = kZelClassId();
    KZelTiledImage::ClassId = kZelClassId();
    KZelImageProcess::ClassId = kZelClassId();
    return true;
}

} // namespace zelsdk_2012_0
