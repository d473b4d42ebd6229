/*
 * Keeps a host picture in one byte vector and fills, recolours or resizes it. Init sizes the
 * vector and sets the format from which the other methods work out their pixel step, so it comes
 * first. BytesPerPixel doubles as the test for a known format, answering 0 for the rest.
 */
#include "plugin/host/kimage.h"

#include <algorithm>
#include <cstring>
#include <new>
#include <utility>

namespace {
constexpr int kMaxSide = 4096;
}

int KImage::BytesPerPixel(int format)
{
    switch (format) {
    case 2:
    case 4:
        return 4;
    case 3:
    case 5:
        return 3;
    default:
        return 0;
    }
}

bool KImage::Init(int width, int height, int format)
{
    const int bytes = BytesPerPixel(format);
    // Nothing is changed before these checks pass, so a refused call keeps the picture as it was.
    if (bytes == 0 || width < 1 || height < 1 || width > kMaxSide || height > kMaxSide)
        return false;
    mPixels.assign(static_cast<size_t>(width) * static_cast<size_t>(height) * static_cast<size_t>(bytes), 0);
    mWidth = width;
    mHeight = height;
    mFormat = format;
    return true;
}

size_t KImage::CopyPixels(const unsigned char* pixels, size_t size)
{
    const size_t count = pixels ? std::min(size, mPixels.size()) : 0;
    if (count)
        std::memcpy(mPixels.data(), pixels, count);
    return count;
}

bool KImage::ConvertFormat(int format)
{
    const bool swap = (mFormat == 4 && format == 2) || (mFormat == 2 && format == 4) ||
                      (mFormat == 5 && format == 3) || (mFormat == 3 && format == 5);
    if (!swap)
        return mFormat == format;
    const size_t step = static_cast<size_t>(BytesPerPixel(mFormat));
    // The first and third bytes of a pixel trade places; a fourth stays put.
    for (size_t i = 0; i + 2 < mPixels.size(); i += step)
        std::swap(mPixels[i], mPixels[i + 2]);
    mFormat = format;
    return true;
}

bool KImage::Resample(int width, int height)
{
    // An image never initialised has format 0, which Init refuses, so the loops never read an
    // empty source.
    KImage target;
    if (!target.Init(width, height, mFormat))
        return false;
    const size_t bytes = static_cast<size_t>(BytesPerPixel(mFormat));
    for (int y = 0; y < height; ++y) {
        // Rounding down keeps sy below mHeight: from 5 rows to 2, row 1 reads 1 * 5 / 2 = 2.
        const int sy = static_cast<int>(static_cast<long long>(y) * mHeight / height);
        for (int x = 0; x < width; ++x) {
            const int sx = static_cast<int>(static_cast<long long>(x) * mWidth / width);
            std::memcpy(&target.mPixels[(static_cast<size_t>(y) * width + x) * bytes],
                        &mPixels[(static_cast<size_t>(sy) * mWidth + sx) * bytes], bytes);
        }
    }
    *this = std::move(target);
    return true;
}

KImage* KImageCreate() { return new (std::nothrow) KImage; }
