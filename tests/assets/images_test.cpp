/*
 * Checks how images convert, store, copy and resample pixels, how an image process filters buffer
 * types, and that a corpus of stored inputs passes the image checks. Most tests write a known byte
 * pattern into an image and compare what comes back: Block makes the pattern, Raw puts it into a
 * raw image and Bytes reads an image through ReadTile. The resampling tests use Row and Reds
 * instead, which go straight to the buffer of a raw image through its locks. Tests about memory
 * install SizeHooks, whose size list and limit are static, so only one may be alive at a time.
 */
#include "../support/imagechecks.h"
#include "../support/managerfixture.h"
#include "../support/regressions.h"

#include "assets/kzelimage.h"
#include "assets/kzelimagebuffer.h"
#include "assets/kzelimageprocess.h"
#include "assets/kzelrawimage.h"
#include "assets/kzeltiledimage.h"
#include "core/kzelmemoryallocator.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <climits>
#include <cmath>
#include <cstdint>
#include <cstdlib>
#include <cstring>
#include <filesystem>
#include <fstream>
#include <iterator>
#include <limits>
#include <vector>

using namespace zelsdk_2012_0;
using zeltest::ManagerTest;

namespace {

using Format = KZelImagePixelFormat;

// Equal to a default-constructed format, as the first test checks.
const Format kRGBA8(Format::eComponent8bit, Format::ePixelRGBA);
const Format kRGB8(Format::eComponent8bit, Format::ePixelRGB);

// ---------------------------------------------------------------------------------------
// Pixel formats

TEST(KZelImagePixelFormat, SizesOfEachFormat)
{
    struct Case
    {
        Format format;
        int channelSize;
        int channelNumber;
        int pixelSize;
    };
    // The pixel size is the product of the other two, 2 x 3 = 6 for 16-bit BGR. An unknown
    // component encoding has size 0 and an unknown pixel encoding has 0 channels, so either makes
    // the pixel size 0.
    const Case cases[] = {
        {Format(), 1, 4, 4},
        {Format(Format::eComponent16bit, Format::ePixelBGR), 2, 3, 6},
        {Format(Format::eComponent32bitFloat, Format::ePixelRGBA), 4, 4, 16},
        {Format(static_cast<Format::ComponentEncoding>(3), Format::ePixelRGB), 0, 3, 0},
        {Format(Format::eComponent8bit, static_cast<Format::PixelEncoding>(-1)), 1, 0, 0},
    };
    for (const Case& c : cases) {
        EXPECT_EQ(c.format.ChannelSize(), c.channelSize);
        EXPECT_EQ(c.format.ChannelNumber(), c.channelNumber);
        EXPECT_EQ(c.format.PixelSize(), c.pixelSize);
    }
    EXPECT_TRUE(Format() == kRGBA8);
    EXPECT_TRUE(Format() != kRGB8);
}

/// One pixel of channels given as doubles, stored in the format.
std::vector<unsigned char> Pixel(const Format& format, std::vector<double> channels)
{
    // The loop runs over the given channels, so there must be no more of them than the format has,
    // or it would write past the pixel.
    std::vector<unsigned char> bytes(static_cast<size_t>(format.PixelSize()));
    for (size_t c = 0; c < channels.size(); ++c) {
        unsigned char* at = bytes.data() + c * static_cast<size_t>(format.ChannelSize());
        if (format.GetComponentEncoding() == Format::eComponent8bit)
            *at = static_cast<unsigned char>(channels[c]);
        else if (format.GetComponentEncoding() == Format::eComponent16bit) {
            const uint16_t value = static_cast<uint16_t>(channels[c]);
            // Copied bytewise because the byte buffer promises no object of the wider type at this
            // address. An encoding other than 8 or 16 bits is taken as 32-bit float below.
            std::memcpy(at, &value, sizeof value);
        } else {
            const float value = static_cast<float>(channels[c]);
            std::memcpy(at, &value, sizeof value);
        }
    }
    return bytes;
}

/// The pixel converted into the format, read back as doubles.
std::vector<double> Converted(const Format& to, const Format& from, std::vector<double> channels)
{
    const std::vector<unsigned char> source = Pixel(from, channels);
    // The filler makes a channel that was left unwritten visible: it would read back as 171 in 8
    // bits, not as the 0 expected for a missing alpha.
    std::vector<unsigned char> out(static_cast<size_t>(to.PixelSize()), 0xAB);
    to.ConvertData(source.data(), from, 1, 1, out.data());
    std::vector<double> values;
    for (int c = 0; c < to.ChannelNumber(); ++c) {
        const unsigned char* at = out.data() + c * to.ChannelSize();
        if (to.GetComponentEncoding() == Format::eComponent8bit)
            values.push_back(*at);
        else if (to.GetComponentEncoding() == Format::eComponent16bit) {
            uint16_t value;
            std::memcpy(&value, at, sizeof value);
            values.push_back(value);
        } else {
            float value;
            std::memcpy(&value, at, sizeof value);
            values.push_back(value);
        }
    }
    return values;
}

TEST(KZelImagePixelFormat, ConvertsChannelsOrderAndAlpha)
{
    const Format rgba16(Format::eComponent16bit, Format::ePixelRGBA);
    const Format rgbFloat(Format::eComponent32bitFloat, Format::ePixelRGB);
    struct Case
    {
        Format to;
        Format from;
        std::vector<double> in;
        std::vector<double> out;
    };
    // NaN compares false with every bound, so clamping by comparison alone does not settle it; the
    // expected channel value is 0.
    const double nan = std::numeric_limits<double>::quiet_NaN();
    // From 8 to 16 bits a value is multiplied by 257: 128 gives 32896 and 64 gives 16448. The way
    // back divides by 257 and drops the rest, so 257 gives 1 but 256 gives 0. Floats are clamped
    // to 0 to 1, scaled and rounded: 0.5 gives 127.5 and so 128, or 32767.5 and so 32768.
    const Case cases[] = {
        // A missing alpha becomes 0, not the top value; red and blue change places.
        {Format(Format::eComponent8bit, Format::ePixelBGRA), kRGB8, {10, 20, 30}, {30, 20, 10, 0}},
        {rgba16, kRGBA8, {255, 128, 0, 64}, {65535, 32896, 0, 16448}},
        {kRGBA8, rgba16, {65535, 32896, 0, 16448}, {255, 128, 0, 64}},
        // 16 to 8 bits truncates.
        {kRGB8, Format(Format::eComponent16bit, Format::ePixelRGB), {65535, 257, 256}, {255, 1, 0}},
        {kRGB8, rgbFloat, {-0.5, 0.5, 2.0}, {0, 128, 255}},
        {Format(Format::eComponent16bit, Format::ePixelRGB), rgbFloat, {-0.5, 0.5, 2.0}, {0, 32768, 65535}},
        {kRGB8, rgbFloat, {nan, 1.0, 0.0}, {0, 255, 0}},
        {rgbFloat, kRGB8, {255, 0, 0}, {1.0, 0, 0}},
        {rgbFloat, Format(Format::eComponent16bit, Format::ePixelRGB), {65535, 0, 0}, {1.0, 0, 0}},
        // A source alpha is dropped.
        {Format(Format::eComponent8bit, Format::ePixelBGR), kRGBA8, {1, 2, 3, 4}, {3, 2, 1}},
    };
    for (const Case& c : cases)
        EXPECT_EQ(Converted(c.to, c.from, c.in), c.out);
}

TEST(KZelImagePixelFormat, EveryIntegerValueSurvivesTheFloatRoundTrip)
{
    // A float has 24 significant bits, enough to tell 65536 levels apart, so a loss in the round
    // trip would come from the scaling or the rounding.
    const Format floats(Format::eComponent32bitFloat, Format::ePixelRGB);
    const Format bytes(Format::eComponent8bit, Format::ePixelRGB);
    const Format words(Format::eComponent16bit, Format::ePixelRGB);
    for (const Format& integer : {bytes, words}) {
        const int top = integer == bytes ? 255 : 65535;
        // Three channels a pixel, every value once, the last one repeated to fill the pixel.
        const int pixels = (top + 3) / 3;
        // For 8 bits there are 86 pixels with 258 channels: the values 0 to 255 and then 255 twice
        // more. For 16 bits there are 21846 pixels with 65538 channels.
        std::vector<unsigned char> source(static_cast<size_t>(pixels * integer.PixelSize()));
        for (int i = 0; i < pixels * 3; ++i) {
            const uint16_t value = static_cast<uint16_t>(std::min(i, top));
            if (integer == bytes)
                source[static_cast<size_t>(i)] = static_cast<unsigned char>(value);
            else
                std::memcpy(&source[static_cast<size_t>(i) * 2], &value, 2);
        }
        std::vector<unsigned char> asFloat(static_cast<size_t>(pixels * floats.PixelSize()));
        std::vector<unsigned char> back(source.size());
        floats.ConvertData(source.data(), integer, pixels, 1, asFloat.data());
        integer.ConvertData(asFloat.data(), floats, pixels, 1, back.data());
        EXPECT_EQ(back, source) << top;
    }
}

TEST(KZelImagePixelFormat, UnknownFormatsWriteNothing)
{
    const unsigned char source[16] = {1, 2, 3, 4};
    unsigned char out[16];
    // Each unknown encoding is tried both as source and as destination, paired with a known
    // format, so that a refusal must come from the unknown side.
    const Format unknownComponent(static_cast<Format::ComponentEncoding>(5), Format::ePixelRGB);
    const Format unknownPixel(Format::eComponent8bit, static_cast<Format::PixelEncoding>(4));
    for (auto [to, from] : {std::pair{kRGB8, unknownComponent}, std::pair{unknownComponent, kRGB8},
                            std::pair{kRGB8, unknownPixel}, std::pair{unknownPixel, kRGB8}}) {
        // The marker differs from the first source bytes, so a changed first byte means that the
        // conversion wrote something.
        std::memset(out, 0xCD, sizeof out);
        to.ConvertData(source, from, 1, 1, out);
        EXPECT_EQ(out[0], 0xCD);
    }
    std::memset(out, 0xCD, sizeof out);
    // Both formats are known here; the negative width alone must stop the conversion.
    kRGB8.ConvertData(source, kRGBA8, -1, 1, out);
    EXPECT_EQ(out[0], 0xCD);
}

// ---------------------------------------------------------------------------------------
// Images and copies

/// A block of pixels whose byte i holds base + i.
struct Block
{
    // The pixel data points into this object's own bytes, so a Block must outlive every use of its
    // data. Byte values wrap at 256: in a 10 x 10 RGBA block starting at 0, byte 256 holds 0
    // again.
    Block(const Format& format, int width, int height, int base = 0)
        : bytes(static_cast<size_t>(width * height * format.PixelSize()))
    {
        for (size_t i = 0; i < bytes.size(); ++i)
            bytes[i] = static_cast<unsigned char>(base + static_cast<int>(i));
        data.mData = bytes.data();
        data.mFormat = format;
        data.mWidth = width;
        data.mHeight = height;
    }
    // The coordinates are not checked and must lie inside the block. Rows follow each other
    // without padding, so in a 3-wide RGBA block pixel (0, 1) starts at byte 12.
    const unsigned char* At(int x, int y) const
    {
        return bytes.data() + (x + y * data.mWidth) * data.mFormat.PixelSize();
    }

    std::vector<unsigned char> bytes;
    KZelImageData data;
};

class ImageTest : public ManagerTest
{
protected:
    // The block is gone when this returns, so the image depends on Init having copied the pixels.
    // Calling Block again with the same arguments rebuilds the expected content.
    KZelRawImage* Raw(const Format& format, int width, int height, int base = 0)
    {
        KZelRawImage* image = KZelRawImage::Create(mManager, "raw");
        EXPECT_NE(image, nullptr);
        Block block(format, width, height, base);
        EXPECT_TRUE(image->Init(block.data));
        return image;
    }
    // Reading through ReadTile in the image's own format works for raw and tiled images alike and
    // needs no conversion.
    static std::vector<unsigned char> Bytes(const KZelImage& image)
    {
        const KZelImagePixelFormat format = image.GetPixelFormat();
        const int count = image.Width.Get() * image.Height.Get() * format.PixelSize();
        std::vector<unsigned char> bytes(static_cast<size_t>(count));
        KZelImageData out;
        out.mData = bytes.data();
        out.mFormat = format;
        out.mWidth = image.Width.Get();
        out.mHeight = image.Height.Get();
        // An image of size 0 gives an empty vector without calling ReadTile, which has no pixels
        // to deliver and would count as a failure.
        EXPECT_TRUE(bytes.empty() || image.ReadTile(out, 0, 0, 0, 0, out.mWidth, out.mHeight));
        return bytes;
    }
};

TEST_F(ImageTest, NewImageHasNoPixelsAndInitSetsItsProperties)
{
    KZelImage* image = KZelImage::Create(mManager, "image");
    ASSERT_NE(image, nullptr);
    EXPECT_EQ(image->Width.Get(), 0);
    EXPECT_EQ(image->Height.Get(), 0);
    EXPECT_STREQ(image->ComponentEncoding.GetEnumValue(image->ComponentEncoding.Get()), "8bit");
    EXPECT_STREQ(image->PixelEncoding.GetEnumValue(image->PixelEncoding.Get()), "RGBA");
    EXPECT_EQ(image->Url.Get(), "");
    // Width, height and both encodings differ from the values of the new image checked above, so a
    // property that Init failed to set would show.
    EXPECT_TRUE(image->Init(Format(Format::eComponent16bit, Format::ePixelBGR), 5, 7));
    EXPECT_STREQ(image->ComponentEncoding.GetEnumValue(image->ComponentEncoding.Get()), "16bit");
    EXPECT_STREQ(image->PixelEncoding.GetEnumValue(image->PixelEncoding.Get()), "BGR");
    EXPECT_EQ(image->Width.Get(), 5);
    EXPECT_EQ(image->Height.Get(), 7);
    EXPECT_EQ(image->GetPixelFormat(), Format(Format::eComponent16bit, Format::ePixelBGR));

    // Creating an image in another object makes it a source of that object. With a null container
    // there is nothing to create it in, and the result is null; the cast there picks the overload.
    KZelImage* contained = KZelImage::Create(image, "contained");
    ASSERT_NE(contained, nullptr);
    EXPECT_TRUE(image->IsConnectedSrcObject(contained));
    EXPECT_EQ(KZelRawImage::Create(static_cast<KZelObject*>(nullptr), "none"), nullptr);
}

TEST_F(ImageTest, RectangleCopiesClipToBothSides)
{
    const Block source(kRGBA8, 4, 4, 1);
    Block small(kRGBA8, 3, 3, 200);
    KZelRawImage* image = KZelRawImage::Create(mManager, "image");
    ASSERT_TRUE(image->Init(small.data));
    // From (1, 1) only 2 columns and 2 rows remain in the 3 x 3 image, so the 4 x 4 request
    // shrinks to 2 x 2. ReadTile then overwrites the small block with the image's content.
    ASSERT_TRUE(image->WriteTile(1, 1, source.data, 0, 0, 4, 4));
    ASSERT_TRUE(image->ReadTile(small.data, 0, 0, 0, 0, 3, 3));
    // Only the 2 x 2 pixels that fit, byte for byte, alpha included.
    EXPECT_EQ(std::memcmp(small.At(1, 1), source.At(0, 0), 8), 0);
    EXPECT_EQ(std::memcmp(small.At(1, 2), source.At(0, 1), 8), 0);
    // Pixels left of and above the target keep the small pattern: row 1 starts at byte 12, hence
    // 212.
    EXPECT_EQ(small.At(0, 0)[0], 200);
    EXPECT_EQ(small.At(0, 1)[0], 200 + 12);
    // A corner that lies just past the edge, column 3 of 3 here and column 4 of 4 below, is
    // refused and not clipped to an empty copy.
    EXPECT_FALSE(image->WriteTile(3, 0, source.data, 0, 0, 4, 4));
    EXPECT_FALSE(image->WriteTile(0, 0, source.data, 4, 0, 1, 1));
    // Nothing to copy is still a copy.
    EXPECT_TRUE(image->WriteTile(0, 0, source.data, 0, 0, 0, 3));
}

TEST_F(ImageTest, ReadTileCopiesTheRectangleThatFits)
{
    KZelRawImage* image = Raw(kRGBA8, 4, 4, 1);
    Block block(kRGBA8, 10, 10, 0);
    std::vector<unsigned char> before = block.bytes;
    // From source (2, 1) the 4 x 4 image has 2 columns and 3 rows left, so the block changes only
    // in columns 3 to 4 and rows 3 to 5. Block pixel (3, 3) comes from image pixel (2, 1), which
    // gives the offsets of 1 and 2 below.
    ASSERT_TRUE(image->ReadTile(block.data, 3, 3, 2, 1, 10, 10));
    const Block source(kRGBA8, 4, 4, 1);
    for (int y = 0; y < 10; ++y) {
        for (int x = 0; x < 10; ++x) {
            const bool copied = x >= 3 && x < 5 && y >= 3 && y < 6;
            const unsigned char* expected = copied ? source.At(x - 1, y - 2) : before.data() + (x + y * 10) * 4;
            EXPECT_EQ(std::memcmp(block.At(x, y), expected, 4), 0) << x << "," << y;
        }
    }
}

TEST_F(ImageTest, CopiesBetweenFormatsConvertEachRow)
{
    KZelTiledImage* image = KZelTiledImage::Create(mManager, "tiled");
    // The tiled image differs from both blocks in component size and channel order, so the write
    // and the read each have to convert. Multiplying by 257 and dividing again restores each 8-bit
    // value exactly.
    ASSERT_TRUE(image->Init(Format(Format::eComponent16bit, Format::ePixelBGR), 2, 2));
    const Block source(kRGBA8, 2, 2, 10);
    ASSERT_TRUE(image->WriteTile(0, 0, source.data, 0, 0, 2, 2));
    Block back(kRGB8, 2, 2, 0);
    ASSERT_TRUE(image->ReadTile(back.data, 0, 0, 0, 0, 2, 2));
    // RGBA (10 + 4i, ...) went to BGR in 16 bits and came back as RGB without alpha.
    for (int i = 0; i < 4; ++i) {
        const unsigned char* pixel = back.bytes.data() + i * 3;
        EXPECT_EQ(pixel[0], 10 + 4 * i);
        EXPECT_EQ(pixel[1], 11 + 4 * i);
        EXPECT_EQ(pixel[2], 12 + 4 * i);
    }
}

TEST_F(ImageTest, OverlappingCopiesWithinOneImageReadTheSourceFirst)
{
    struct Case
    {
        int dstX, dstY, srcX, srcY;
    };
    // The four cases move the rectangle down and right, up and left, right, and down, so no single
    // copying direction suits them all. Moving from (0, 0) to (1, 1) in plain forward order would
    // overwrite pixel (1, 1) before it is read as the source of (2, 2).
    for (const Case& c : {Case{1, 1, 0, 0}, Case{0, 0, 1, 1}, Case{1, 0, 0, 0}, Case{0, 1, 0, 0}}) {
        KZelRawImage* image = Raw(kRGB8, 4, 4, 0);
        // The expected pixels come from a fresh pattern because the image overwrites its own
        // source.
        const Block original(kRGB8, 4, 4, 0);
        ASSERT_TRUE(image->WriteTile(c.dstX, c.dstY, image, c.srcX, c.srcY, 3, 3));
        const std::vector<unsigned char> after = Bytes(*image);
        for (int y = 0; y < 3; ++y) {
            for (int x = 0; x < 3; ++x) {
                const unsigned char* pixel = after.data() + ((c.dstX + x) + (c.dstY + y) * 4) * 3;
                EXPECT_EQ(std::memcmp(pixel, original.At(c.srcX + x, c.srcY + y), 3), 0);
            }
        }
    }
}

TEST_F(ImageTest, RefusedCopiesWriteNothing)
{
    KZelRawImage* image = Raw(kRGBA8, 4, 4, 1);
    const std::vector<unsigned char> before = Bytes(*image);
    const Block source(kRGBA8, 4, 4, 100);
    // This shares the pixels and size of the good source, so its pixel encoding is the only reason
    // left to refuse it.
    KZelImageData unknown = source.data;
    unknown.mFormat = Format(Format::eComponent8bit, static_cast<Format::PixelEncoding>(4));
    KZelImageData empty;
    // A plain KZelImage takes a format and a size but gives no pixels to copy from or to, so it is
    // refused on either side.
    KZelImage* plain = KZelImage::Create(mManager, "plain");
    plain->Init(kRGBA8, 4, 4);
    struct Case
    {
        const char* name;
        bool copied;
    };
    // The copies run here, while the table is being filled; the single comparison after the loop
    // then covers every one of them.
    const Case cases[] = {
        {"negative destination", image->WriteTile(-1, 0, source.data, 0, 0, 2, 2)},
        {"negative source", image->WriteTile(0, 0, source.data, 0, -1, 2, 2)},
        {"negative width", image->WriteTile(0, 0, source.data, 0, 0, -2, 2)},
        {"negative height", image->WriteTile(0, 0, source.data, 0, 0, 2, -1)},
        {"unknown encoding", image->WriteTile(0, 0, unknown, 0, 0, 2, 2)},
        {"empty block", image->WriteTile(0, 0, empty, 0, 0, 2, 2)},
        {"plain image source", image->WriteTile(0, 0, plain, 0, 0, 2, 2)},
        {"plain image destination", plain->WriteTile(0, 0, image, 0, 0, 2, 2)},
        {"null image", image->WriteTile(0, 0, static_cast<KZelImage*>(nullptr), 0, 0, 2, 2)},
    };
    for (const Case& c : cases)
        EXPECT_FALSE(c.copied) << c.name;
    EXPECT_EQ(Bytes(*image), before);
}

TEST_F(ImageTest, InitFromAnImageTakesItsPixels)
{
    KZelRawImage* source = Raw(Format(Format::eComponent32bitFloat, Format::ePixelRGB), 3, 2, 5);
    KZelTiledImage* copy = KZelTiledImage::Create(mManager, "copy");
    ASSERT_TRUE(copy->Init(source));
    EXPECT_EQ(copy->GetPixelFormat(), source->GetPixelFormat());
    EXPECT_EQ(Bytes(*copy), Bytes(*source));

    KZelRawImage* empty = KZelRawImage::Create(mManager, "empty");
    // Init takes over the size even though it returns false: the copy was 3 x 2 before and now has
    // width 0.
    EXPECT_FALSE(copy->Init(empty));
    EXPECT_EQ(copy->Width.Get(), 0);
    EXPECT_FALSE(copy->Init(static_cast<const KZelImage*>(nullptr)));

    // Copy, and with it Clone, take format, size and pixels.
    KZelObject* clone = source->Clone(KZelObject::eZelCloneCopy, nullptr);
    // Clone returns the base type; the cast checks that the clone is a raw image again.
    KZelRawImage* rawClone = dynamic_cast<KZelRawImage*>(clone);
    ASSERT_NE(rawClone, nullptr);
    EXPECT_EQ(Bytes(*rawClone), Bytes(*source));
}

// ---------------------------------------------------------------------------------------
// Buffers

/// Allocation hooks that refuse blocks above a size and remember the sizes they saw.
class SizeHooks
{
public:
    // The limit and the empty list are in place before the handler is installed, so the list holds
    // only requests made after construction. Without an argument no block is refused.
    explicit SizeHooks(size_t largest = SIZE_MAX)
    {
        sLargest = largest;
        Sizes().clear();
        SetMallocHandler(&Malloc);
    }
    // Puts back the handler of the default allocator, not whichever handler was set before, so
    // instances must not be nested.
    ~SizeHooks() { SetMallocHandler(KZelDefaultMemoryAllocator().mMallocHandler); }
    SizeHooks(const SizeHooks&) = delete;
    SizeHooks& operator=(const SizeHooks&) = delete;

    // The vector grows through operator new and not through the SDK handler, so recording a size
    // does not call the handler again.
    static std::vector<size_t>& Sizes()
    {
        static std::vector<size_t> sizes;
        return sizes;
    }
    static bool Saw(size_t size) { return std::find(Sizes().begin(), Sizes().end(), size) != Sizes().end(); }
    /// Blocks of at least 64 KiB asked for.
    static int LargeRequests()
    {
        // The threshold keeps small requests, such as the 16 bytes of a 2 x 2 RGBA image, out of
        // the count.
        return static_cast<int>(std::count_if(Sizes().begin(), Sizes().end(), [](size_t s) { return s >= 65536; }));
    }

private:
    // The size is recorded before the limit is applied, so a refused request still counts as
    // tried. Accepted blocks come from std::malloc and must suit the free handler, which is not
    // replaced.
    static void* Malloc(size_t size)
    {
        Sizes().push_back(size);
        return size > sLargest ? nullptr : std::malloc(size);
    }
    inline static size_t sLargest = SIZE_MAX;
};

bool AllZero(const void* data, size_t size)
{
    const unsigned char* bytes = static_cast<const unsigned char*>(data);
    return std::all_of(bytes, bytes + size, [](unsigned char b) { return b == 0; });
}

TEST_F(ImageTest, RawBufferFollowsTheByteSize)
{
    KZelRawImage* image = KZelRawImage::Create(mManager, "raw");
    // Before Init the image has size 0 and no buffer to lock.
    EXPECT_EQ(image->LockRead(), nullptr);
    SizeHooks hooks;
    // 2 x 3 pixels of 4 bytes make 24 bytes, the exact size asked for, and a new buffer starts
    // zeroed.
    ASSERT_TRUE(image->Init(kRGBA8, 2, 3));
    unsigned char* pixels = static_cast<unsigned char*>(image->LockWrite());
    ASSERT_NE(pixels, nullptr);
    EXPECT_TRUE(SizeHooks::Saw(24));
    EXPECT_TRUE(AllZero(pixels, 24));
    for (int i = 0; i < 24; ++i)
        pixels[i] = static_cast<unsigned char>(i + 1);
    image->UnlockWrite();

    // The same byte count keeps the bytes, whatever changed.
    ASSERT_TRUE(image->Init(kRGBA8, 3, 2));
    image->Url.Set(KString("elsewhere"));
    // 3 x 2 pixels still take 24 bytes, so the same buffer is described with the new sides, and
    // the last byte written above is still 24.
    const KZelImageData* view = image->ReadLock(0, 0);
    EXPECT_EQ(view->mData, pixels);
    EXPECT_EQ(view->mWidth, 3);
    EXPECT_EQ(view->mHeight, 2);
    EXPECT_EQ(static_cast<const unsigned char*>(view->mData)[23], 24);

    // Three bytes a pixel make 18 bytes. A smaller size also gets a new zeroed buffer, so the old
    // pixels are dropped and not cut short.
    ASSERT_TRUE(image->Init(kRGB8, 2, 3));
    const void* fresh = image->LockRead();
    ASSERT_NE(fresh, nullptr);
    EXPECT_TRUE(SizeHooks::Saw(18));
    EXPECT_TRUE(AllZero(fresh, 18));
}

TEST_F(ImageTest, BufferSizesOfEachFormat)
{
    SizeHooks hooks;
    struct Case
    {
        Format format;
        size_t bytes;
    };
    // Sixteen pixels of 6 bytes make 96, and of 16 bytes make 256. Tiled images must ask for the
    // same single block as raw ones.
    const Case cases[] = {
        {Format(Format::eComponent16bit, Format::ePixelBGR), 96},
        {Format(Format::eComponent32bitFloat, Format::ePixelRGBA), 256},
    };
    for (const Case& c : cases) {
        for (KZelImage* image : {static_cast<KZelImage*>(KZelRawImage::Create(mManager, "raw")),
                                 static_cast<KZelImage*>(KZelTiledImage::Create(mManager, "tiled"))}) {
            SizeHooks::Sizes().clear();
            image->Init(c.format, 4, 4);
            // The write makes sure the buffer is needed, whenever the image allocates it. The
            // temporary block lives until the end of the whole expression, so its data stays valid
            // during the call.
            EXPECT_TRUE(image->WriteTile(0, 0, Block(c.format, 4, 4).data, 0, 0, 4, 4));
            EXPECT_TRUE(SizeHooks::Saw(c.bytes)) << c.bytes;
        }
    }
}

TEST_F(ImageTest, ReadLockDescribesTheImage)
{
    KZelRawImage* image = KZelRawImage::Create(mManager, "raw");
    const KZelImageData* empty = image->ReadLock(0, 0);
    EXPECT_EQ(empty->mData, nullptr);
    EXPECT_EQ(empty->mWidth, 0);
    image->Init(Format(Format::eComponent16bit, Format::ePixelBGRA), 3, 5);
    // Copied by value because the locks hand out a pointer to one shared description, as the
    // comparison with WriteLock shows; a kept pointer would be compared with itself.
    const KZelImageData first = *image->ReadLock(0, 0);
    // The tile coordinates lie outside the 3 x 5 image and yet give the same whole image.
    const KZelImageData* second = image->ReadLock(7, 9);
    EXPECT_EQ(second, image->WriteLock(1, 1));
    EXPECT_NE(second->mData, nullptr);
    EXPECT_EQ(second->mData, first.mData);
    EXPECT_EQ(second->mFormat, Format(Format::eComponent16bit, Format::ePixelBGRA));
    EXPECT_EQ(second->mWidth, 3);
    EXPECT_EQ(second->mHeight, 5);
    EXPECT_EQ(second->mReserved1, 0);
    EXPECT_EQ(second->mReserved2, 0);
}

TEST_F(ImageTest, SizesThatCannotBeHeldGiveNoPixels)
{
    // Refuses blocks of 1 GiB and more, as a full machine would.
    SizeHooks hooks(size_t(1) << 30);
    const Format rgbaFloat(Format::eComponent32bitFloat, Format::ePixelRGBA);
    struct Case
    {
        const char* name;
        Format format;
        int width;
        int height;
        bool tiled;
        bool allocationTried;
    };
    // INT_MAX squared is nearly 2^62, so 16 bytes a pixel pass 2^64 and 4 bytes pass 2^63. 65536 x
    // 8192 x 4 is exactly 2^31: too much for a tiled image, while a raw image asks for it and is
    // refused by the hook. Sides -2 and -3 multiply to a positive 6, so each side has to be
    // checked by itself.
    const Case cases[] = {
        {"past 2^64", rgbaFloat, INT_MAX, INT_MAX, false, false},
        {"past 2^63", kRGBA8, INT_MAX, INT_MAX, false, false},
        {"2^31 in a tiled image", kRGBA8, 65536, 8192, true, false},
        {"past 2^31 in a tiled image", rgbaFloat, 65536, 65536, true, false},
        {"2^31 not allocated", kRGBA8, 65536, 8192, false, true},
        {"0 x 0", kRGBA8, 0, 0, false, false},
        {"negative sides", kRGBA8, -2, -3, false, false},
    };
    for (const Case& c : cases) {
        KZelImage* image = c.tiled ? static_cast<KZelImage*>(KZelTiledImage::Create(mManager, "tiled"))
                                   : static_cast<KZelImage*>(KZelRawImage::Create(mManager, "raw"));
        image->Init(c.format, c.width, c.height);
        // Cleared after Init, so the counts below cover only what the locks ask for.
        SizeHooks::Sizes().clear();
        Block block(kRGBA8, 2, 2);
        EXPECT_FALSE(image->WriteTile(0, 0, block.data, 0, 0, 2, 2)) << c.name;
        // This lock follows the failed write and must give no pixels either, without raising the
        // count checked next.
        if (KZelRawImage* raw = dynamic_cast<KZelRawImage*>(image)) {
            EXPECT_EQ(raw->ReadLock(0, 0)->mData, nullptr) << c.name;
        }
        EXPECT_EQ(SizeHooks::LargeRequests(), c.allocationTried ? 1 : 0) << c.name;
        // A refused size is not asked for again at every lock, only after a new size.
        EXPECT_FALSE(image->ReadTile(block.data, 0, 0, 0, 0, 1, 1));
        EXPECT_EQ(SizeHooks::LargeRequests(), c.allocationTried ? 1 : 0) << c.name;
        // A usable size ends the refusal: 16 bytes pass the hook, and the same image can be
        // written again.
        image->Init(kRGBA8, 2, 2);
        EXPECT_TRUE(image->WriteTile(0, 0, block.data, 0, 0, 2, 2)) << c.name;
    }
}

TEST_F(ImageTest, BufferNeverOutgrowsItsProperties)
{
    // A reference clone reads its source's size until it writes its own, and is told nothing
    // when the source changes: its buffer still follows what it reads.
    KZelImage* sources[] = {Raw(kRGBA8, 2, 2, 1), KZelTiledImage::Create(mManager, "tiled")};
    // The tiled image takes its size and pixels from a raw one, so both kinds start with the same
    // 16 bytes.
    sources[1]->Init(Raw(kRGBA8, 2, 2, 1));
    for (KZelImage* source : sources) {
        KZelImage* reference = dynamic_cast<KZelImage*>(source->Clone(KZelObject::eZelCloneReference, nullptr));
        ASSERT_NE(reference, nullptr);
        EXPECT_EQ(Bytes(*reference).size(), 16u);
        // Only the source is initialised, yet the reference reads width 64 through it. Its buffer
        // held 16 bytes and must now hold 16384; a stale one would be read far past its end.
        source->Init(kRGBA8, 64, 64);
        ASSERT_EQ(reference->Width.Get(), 64);
        const std::vector<unsigned char> bytes = Bytes(*reference);
        EXPECT_EQ(bytes.size(), 64u * 64u * 4u);
        // The new size brings a new zeroed buffer, so no byte of the old pattern remains.
        EXPECT_TRUE(AllZero(bytes.data(), bytes.size()));
    }
}

// ---------------------------------------------------------------------------------------
// Image process

/// A process that records what it was given.
class Process : public KZelImageProcess
{
public:
    // The creator registered for the class. The block comes from ZelSdkMalloc, hence the placement
    // new, and a failed allocation is passed to FinishCreate as null.
    static KZelPlug* Make(KZelSdkManager& manager, const char* name, const KZelPlug* from, const char*, const char*)
    {
        void* block = ZelSdkMalloc(sizeof(Process));
        return FinishCreate(block ? new (block) Process(manager, name) : nullptr, from);
    }

    int mCalls = 0;
    int mLast = 0;

protected:
    Process(KZelSdkManager& manager, const char* name) : KZelImageProcess(manager, name) {}
    // The result depends only on the first argument, so a test can choose success or failure, and
    // the sum shows that the four numbers arrived.
    bool DoProcessInplaceImageData(KZelImageData*, EFrameBufferType*, int a, int b, int c, int d) override
    {
        ++mCalls;
        mLast = a + b + c + d;
        return a > 0;
    }
};

TEST_F(ImageTest, ImageProcessIsAbstractAndFiltersBufferTypes)
{
    // The abstract class gives no object, so the test registers a concrete class below it and
    // creates the process by class id.
    EXPECT_EQ(KZelImageProcess::Create(mManager, "process"), nullptr);
    const kZelClassId concrete =
        mManager->Internal_RegisterZelClass("TestImageProcess", KZelImageProcess::ClassId, &Process::Make, nullptr,
                                            nullptr);
    Process* process = static_cast<Process*>(mManager->CreateNewObjectFromClassId(concrete, "process"));
    ASSERT_NE(process, nullptr);
    using Type = KZelImageProcess::EFrameBufferType;
    // The default of -1 has every bit set, so a type with at least one bit passes, and type 0,
    // having none, does not.
    EXPECT_EQ(process->FrameBufferFilter.Get(), -1);
    for (int type : {1, 2, 8, 1 << 30})
        EXPECT_TRUE(process->WantsBufferType(static_cast<Type>(type)));
    EXPECT_FALSE(process->WantsBufferType(static_cast<Type>(0)));
    // A type passes when it shares a bit with the filter: 4 to 7 contain bit 4, while 1 to 3 and 8
    // do not.
    process->FrameBufferFilter.Set(4);
    for (int type = 1; type <= 8; ++type)
        EXPECT_EQ(process->WantsBufferType(static_cast<Type>(type)), type >= 4 && type <= 7) << type;

    // The sums are 10 and then 9, so mLast holds that of the second call. That call returns false
    // but is still counted, which shows that the result is handed through unchanged.
    EXPECT_TRUE(process->ProcessInplaceImageData(nullptr, nullptr, 1, 2, 3, 4));
    EXPECT_FALSE(process->ProcessInplaceImageData(nullptr, nullptr, 0, 2, 3, 4));
    EXPECT_EQ(process->mCalls, 2);
    EXPECT_EQ(process->mLast, 9);
}

// ---------------------------------------------------------------------------------------
// Resampling

/// An 8-bit image of one row whose reds are given; green and blue follow red, alpha is 7.
KZelRawImage* Row(KZelSdkManager* manager, const Format& format, std::vector<int> reds)
{
    // The pixels are written as single bytes in three or four channels, so the format must be an
    // 8-bit one with at least three channels.
    KZelRawImage* image = KZelRawImage::Create(manager, "row");
    image->Init(format, static_cast<int>(reds.size()), 1);
    unsigned char* pixels = static_cast<unsigned char*>(image->LockWrite());
    const int channels = format.ChannelNumber();
    for (size_t i = 0; i < reds.size(); ++i) {
        for (int c = 0; c < 3; ++c)
            pixels[i * channels + c] = static_cast<unsigned char>(reds[i]);
        if (channels == 4)
            pixels[i * channels + 3] = 7;
    }
    image->UnlockWrite();
    return image;
}

std::vector<int> Reds(const KZelImage& image, int channel = 0)
{
    std::vector<int> reds;
    // The reference cast throws for an image that is not raw. The pixels are read as single bytes,
    // so the format must be 8-bit; channel 3 selects alpha and needs a four-channel format.
    const KZelRawImage& raw = dynamic_cast<const KZelRawImage&>(image);
    const unsigned char* pixels = static_cast<const unsigned char*>(raw.LockRead());
    const int channels = image.GetPixelFormat().ChannelNumber();
    for (int i = 0; i < image.Width.Get() * image.Height.Get(); ++i)
        reds.push_back(pixels[i * channels + channel]);
    return reds;
}

TEST_F(ImageTest, BoxWideningTruncatesEachProduct)
{
    KZelRawImage* source = Row(mManager, kRGB8, {100, 201});
    KZelRawImage* wide = KZelRawImage::Create(mManager, "wide");
    // Output column 1 lies halfway between both sources, each weighing 0.5: 50 + trunc(100.5) =
    // 150, where rounding each product would give 151. The other columns take a single source with
    // weight 1.
    ASSERT_TRUE(source->ResizeImageWidth(*wide, 4, KZelImage::eBoxFilter, 0.0));
    EXPECT_EQ(wide->Width.Get(), 4);
    EXPECT_EQ(wide->Height.Get(), 1);
    EXPECT_EQ(Reds(*wide), (std::vector<int>{100, 150, 201, 201}));
}

TEST_F(ImageTest, FilterWeightsOfEachMode)
{
    // The weight of source column k in one output column, read from an image lit only at k.
    const auto weights = [&](int sources, int outputs, KZelImage::EScalingFilterMode mode, int output) {
        // With one source at 255 and the others at 0, the output is the truncated product of 255
        // and that source's weight: 0.25 gives 63.75 and so 63. The two counts must differ, since
        // a resize to the same width is refused.
        std::vector<int> seen;
        for (int k = 0; k < sources; ++k) {
            std::vector<int> reds(static_cast<size_t>(sources), 0);
            reds[static_cast<size_t>(k)] = 255;
            KZelRawImage* source = Row(mManager, kRGB8, reds);
            KZelRawImage* out = KZelRawImage::Create(mManager, "out");
            EXPECT_TRUE(source->ResizeImageWidth(*out, outputs, mode, 0.0));
            seen.push_back(Reds(*out)[static_cast<size_t>(output)]);
        }
        return seen;
    };
    // Shrinking 8 to 4: centre 2, weights 0, 0.25, 0.5, 0.25, 0 on columns 0 to 4.
    EXPECT_EQ(weights(8, 4, KZelImage::eTriangleFilter, 1), (std::vector<int>{0, 63, 127, 63, 0, 0, 0, 0}));
    // Widening 10 to 20: centre 5.5, the normal density on columns 3 to 8 (9 lies past 3).
    EXPECT_EQ(weights(10, 20, KZelImage::eGaussianFilter, 11), (std::vector<int>{0, 0, 0, 4, 33, 89, 89, 33, 4, 0}));
}

TEST(KZelImageFilterSpan, SourcesOfOneOutput)
{
    // Whether the span is cut shows in no pixel (the index cut weighs 0), only here.
    struct Case
    {
        const char* name;
        int outputs, sources;
        double support;
        int output, first, last;
    };
    // Output 11 of 20 over 10 sources has its centre at 5.5 and reaches from 2.5 to 8.5. The
    // columns around that are 2 to 9, one more than the 7 a support of 3 allows, and 2 is dropped.
    // For 20 to 40 the centre is 10.5 and the columns are 7 to 14, of which 14 is dropped. Spans
    // also end at the last source, so box column 3 stops at 1.
    const Case cases[] = {
        {"box widening 2 to 4, column 1", 4, 2, 0.5, 1, 0, 1},
        {"box widening 2 to 4, column 3", 4, 2, 0.5, 3, 1, 1},
        {"triangle shrinking 8 to 4, column 1", 4, 8, 1.0, 1, 0, 4},
        {"Gaussian widening 10 to 20, column 11, cut at the front", 20, 10, 3.0, 11, 3, 9},
        {"Gaussian widening 20 to 40, column 21, cut at the back", 40, 20, 3.0, 21, 7, 13},
        {"support past every source", 3, 4, 1e300, 1, 0, 3},
    };
    for (const Case& c : cases) {
        // No case expects -100, so a bound that the function leaves unset fails the comparison.
        int first = -100;
        int last = -100;
        KZelImageFilterSpan(c.outputs, c.sources, c.support, c.output, first, last);
        EXPECT_EQ(first, c.first) << c.name;
        EXPECT_EQ(last, c.last) << c.name;
    }
}

TEST_F(ImageTest, ResamplingKeepsChannelsInPlaceAndAlphaOpaque)
{
    // Every height resize output byte lands in its own pixel: an RGB image gets three bytes a
    // pixel, column by column.
    KZelRawImage* rgb = KZelRawImage::Create(mManager, "rgb");
    rgb->Init(kRGB8, 3, 4);
    Block uniform(kRGB8, 3, 4);
    // Each pixel holds 10, 20, 30, so the channels differ but the rows do not. Whatever the row
    // weights, a channel that lands in the wrong place shows as a wrong value.
    for (size_t i = 0; i < uniform.bytes.size(); ++i)
        uniform.bytes[i] = static_cast<unsigned char>(10 * (i % 3 + 1));
    ASSERT_TRUE(rgb->WriteTile(0, 0, uniform.data, 0, 0, 3, 4));
    KZelRawImage* tall = KZelRawImage::Create(mManager, "tall");
    ASSERT_TRUE(rgb->ResizeImageHeight(*tall, 7, KZelImage::eBoxFilter, 0.0));
    EXPECT_EQ(tall->Width.Get(), 3);
    EXPECT_EQ(tall->Height.Get(), 7);
    const std::vector<unsigned char> bytes = Bytes(*tall);
    for (size_t i = 0; i < bytes.size(); ++i)
        EXPECT_EQ(bytes[i], 10 * (i % 3 + 1)) << i;

    KZelRawImage* rgba = Row(mManager, kRGBA8, {9, 9, 9});
    // The source alpha is 7 and the result must be 255: resampling sets alpha to opaque and does
    // not filter it. This overload without a destination resizes the image itself.
    ASSERT_TRUE(rgba->ResizeImageWidth(5, KZelImage::eTriangleFilter, 0.0));
    EXPECT_EQ(rgba->Width.Get(), 5);
    EXPECT_EQ(rgba->GetPixelFormat(), kRGBA8);
    EXPECT_EQ(Reds(*rgba, 3), (std::vector<int>(5, 255)));
    // Into itself it works in place; one source row weighs 1.
    const std::vector<int> row = Reds(*rgba);
    // Source and destination are the same image, so the row must still be readable after the new
    // size is set. Both output rows take the only source row unchanged, which gives the row twice.
    ASSERT_TRUE(rgba->ResizeImageHeight(*rgba, 2, KZelImage::eBoxFilter, 0.0));
    EXPECT_EQ(rgba->Height.Get(), 2);
    std::vector<int> twice = row;
    twice.insert(twice.end(), row.begin(), row.end());
    EXPECT_EQ(Reds(*rgba), twice);
}

TEST_F(ImageTest, RefusedResizesChangeNothing)
{
    KZelRawImage* source = Row(mManager, kRGB8, {1, 2, 3});
    KZelRawImage* dst = KZelRawImage::Create(mManager, "dst");
    KZelRawImage* words = KZelRawImage::Create(mManager, "words");
    words->Init(Format(Format::eComponent16bit, Format::ePixelRGB), 3, 1);
    const double nan = std::numeric_limits<double>::quiet_NaN();
    // Casts values outside the enumeration, so that modes -1 and 3 can be passed.
    const auto mode = [](int value) { return static_cast<KZelImage::EScalingFilterMode>(value); };
    struct Case
    {
        const char* name;
        bool resized;
    };
    // The calls run while the table is being filled and share one source and one destination, so
    // the checks after the loop show whether any of them left a trace.
    const Case cases[] = {
        {"same width", source->ResizeImageWidth(*dst, 3, KZelImage::eBoxFilter, 0.0)},
        {"same width in place", source->ResizeImageWidth(3, KZelImage::eBoxFilter, 0.0)},
        {"negative width", source->ResizeImageWidth(*dst, -4, KZelImage::eBoxFilter, 0.0)},
        {"16-bit components", words->ResizeImageWidth(*dst, 6, KZelImage::eBoxFilter, 0.0)},
        {"mode 3", source->ResizeImageWidth(*dst, 6, mode(3), 0.0)},
        {"mode -1", source->ResizeImageHeight(*dst, 2, mode(-1), 0.0)},
        {"filter width -1", source->ResizeImageWidth(*dst, 6, KZelImage::eBoxFilter, -1.0)},
        {"filter width NaN", source->ResizeImageWidth(6, KZelImage::eBoxFilter, nan)},
    };
    for (const Case& c : cases)
        EXPECT_FALSE(c.resized) << c.name;
    // Width 0 means that the destination was never initialised: these refusals come before it is
    // touched.
    EXPECT_EQ(dst->Width.Get(), 0);
    EXPECT_EQ(source->Width.Get(), 3);
    EXPECT_EQ(Reds(*source), (std::vector<int>{1, 2, 3}));

    // Without pixels on either side the destination is initialised, then refused.
    KZelRawImage* empty = KZelRawImage::Create(mManager, "empty");
    EXPECT_FALSE(empty->ResizeImageWidth(4, KZelImage::eBoxFilter, 0.0));
    EXPECT_FALSE(source->ResizeImageWidth(*dst, 0, KZelImage::eBoxFilter, 0.0));
    // The plain image has a format and a size, so the new size can be worked out and given to the
    // destination, but it has no pixels to resample. The destination therefore keeps width 6
    // although the call fails.
    KZelImage* plain = KZelImage::Create(mManager, "plain");
    plain->Init(kRGB8, 3, 1);
    EXPECT_FALSE(plain->ResizeImageWidth(*dst, 6, KZelImage::eBoxFilter, 0.0));
    EXPECT_EQ(dst->Width.Get(), 6);
}

TEST_F(ImageTest, WideSupportTakesEverySource)
{
    // The huge filter width must be cut to the four columns there are before it is used as an
    // index.
    KZelRawImage* source = Row(mManager, kRGB8, {100, 100, 100, 100});
    KZelRawImage* out = KZelRawImage::Create(mManager, "out");
    ASSERT_TRUE(source->ResizeImageWidth(*out, 3, KZelImage::eBoxFilter, 1e300));
    // Four equal weights of 0.25: 4 x trunc(25).
    EXPECT_EQ(Reds(*out), (std::vector<int>{100, 100, 100}));
    // A weight table too large to hold is refused, not fatal.
    SizeHooks hooks(size_t(1) << 20);
    // The 6000 source bytes fit under the 1 MiB limit, but each of 1000 outputs takes 2000
    // sources. Those 2,000,000 weights would pass 1,048,576 bytes even at one byte each.
    KZelRawImage* wide = Row(mManager, kRGB8, std::vector<int>(2000, 1));
    EXPECT_FALSE(wide->ResizeImageWidth(*out, 1000, KZelImage::eBoxFilter, 1e300));
}

// ---------------------------------------------------------------------------------------
// Inputs of the image fuzz target

TEST_F(ImageTest, FuzzInputsKeepTheirPromises)
{
    // Held to the end of the test, so it covers the check of each input.
    const zeltest::ImageAllocationLimit limit;
    std::vector<zeltest::RegressionInput> inputs = zeltest::RegressionInputs("assets", "image");
    // The seeds show that the promises hold on each operation's ordinary inputs too.
    const std::filesystem::path seeds = std::filesystem::path(ZEL_SOURCE_DIR) / ".." / "fuzz" / "corpus" / "image";
    for (const auto& entry : std::filesystem::directory_iterator(seeds)) {
        // Binary mode keeps the bytes as stored; a text mode that translates line ends would
        // change the input on some platforms.
        std::ifstream file(entry.path(), std::ios::binary);
        inputs.push_back({entry.path().filename().string(),
                          std::string(std::istreambuf_iterator<char>(file), std::istreambuf_iterator<char>())});
    }
    // Guards against passing with hardly any inputs, since the loop below would succeed on an
    // empty list.
    EXPECT_GE(inputs.size(), 10u);
    // CheckImageInput returns an empty string when the promises hold and a description otherwise;
    // the name tells which input failed. The same manager serves all inputs in turn.
    for (const zeltest::RegressionInput& input : inputs)
        EXPECT_EQ(zeltest::CheckImageInput(*mManager, input.mBytes), "") << input.mName;
}

} // namespace
