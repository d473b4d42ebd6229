#ifndef ZEL_PLUGIN_HOST_KIMAGE_H
#define ZEL_PLUGIN_HOST_KIMAGE_H
// Internal: not part of the interface.

#include <cstddef>
#include <vector>

/// A host picture: a pixel format, a size and its pixels row after row. Formats: 2 RGBA and 4
/// BGRA (four bytes a pixel), 3 RGB and 5 BGR (three bytes a pixel).
class KImage
{
public:
    /// Zero pixels of that size and format; false (the image left empty) for a size below 1,
    /// beyond 4096 on a side, or another format.
    bool Init(int width, int height, int format);
    void Destroy() { delete this; }
    int GetFormat() const { return mFormat; }
    int GetWidth() const { return mWidth; }
    int GetHeight() const { return mHeight; }
    unsigned char* GetBuffer() { return mPixels.data(); }
    const unsigned char* GetBuffer() const { return mPixels.data(); }
    size_t GetBufferSize() const { return mPixels.size(); }
    /// Copies at most the image's bytes from pixels; the number copied.
    size_t CopyPixels(const unsigned char* pixels, size_t size);
    /// RGB and BGR orders swapped between formats 4 and 2, 5 and 3; false for other pairs.
    bool ConvertFormat(int format);
    /// Nearest-pixel resampling to the size; false for a size Init refuses.
    bool Resample(int width, int height);

    static int BytesPerPixel(int format);

private:
    int mFormat = 0;
    int mWidth = 0;
    int mHeight = 0;
    std::vector<unsigned char> mPixels;
};

/// A new empty image.
KImage* KImageCreate();

#endif
