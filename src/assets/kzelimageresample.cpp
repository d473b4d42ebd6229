#include "assets/kzelimage.h"

#include "assets/kzelimagebuffer.h"
#include "core/kzelmemoryallocator.h"

#include <algorithm>
#include <cmath>
#include <cstdint>

namespace zelsdk_2012_0 {

namespace {

const double kDefaultSupport[] = {0.5, 1.0, 3.0};
const double kPi = 3.14159265358979323846;

double FilterValue(KZelImage::EScalingFilterMode mode, double t, double support)
{
    const double distance = std::fabs(t);
    switch (mode) {
    case KZelImage::eBoxFilter:
        return distance <= support ? 1.0 : 0.0;
    case KZelImage::eTriangleFilter:
        return distance < support ? support - distance : 0.0;
    default:
        return distance <= support ? std::exp(-t * t / 2.0) / std::sqrt(2.0 * kPi) : 0.0;
    }
}

/// The source indexes that make one output index, and where their weights start.
struct Contribution
{
    int mFirst;
    int mLast;
    size_t mOffset;
};

/// The weights of every output index, in two blocks from the allocation hooks: a large
/// support asks for up to outputs x sources weights, and a failed allocation must end the
/// resize with false rather than end the program.
class WeightTable
{
public:
    WeightTable() = default;
    ~WeightTable()
    {
        ZelSdkFree(mContributions);
        ZelSdkFree(mWeights);
    }
    WeightTable(const WeightTable&) = delete;
    WeightTable& operator=(const WeightTable&) = delete;

    /// scale is outputs / sources; false when the table cannot be held.
    bool Build(int outputs, int sources, KZelImage::EScalingFilterMode mode, double support)
    {
        const double scale = Scale(outputs, sources);
        const double spread = Spread(scale, support);
        const double factor = scale < 1.0 ? scale : 1.0;
        mContributions = static_cast<Contribution*>(ZelSdkMalloc(sizeof(Contribution) * static_cast<size_t>(outputs)));
        if (!mContributions)
            return false;
        // The span of each output first, to know the size of the weight block.
        uint64_t total = 0;
        for (int i = 0; i < outputs; ++i) {
            Contribution& entry = mContributions[i];
            Span(i / scale, spread, sources, entry);
            entry.mOffset = static_cast<size_t>(total);
            if (entry.mLast >= entry.mFirst)
                total += static_cast<uint64_t>(entry.mLast - entry.mFirst) + 1;
        }
        if (total > SIZE_MAX / sizeof(double))
            return false;
        mWeights = static_cast<double*>(ZelSdkMalloc(sizeof(double) * static_cast<size_t>(total)));
        if (!mWeights && total > 0)
            return false;
        for (int i = 0; i < outputs; ++i)
            Weigh(mContributions[i], i / scale, factor, mode, support);
        return true;
    }

    const Contribution& Get(int output) const { return mContributions[output]; }
    double Weight(const Contribution& entry, int source) const
    {
        return mWeights[entry.mOffset + static_cast<size_t>(source - entry.mFirst)];
    }

    static double Scale(int outputs, int sources) { return static_cast<double>(outputs) / static_cast<double>(sources); }
    /// The support in source indexes.
    static double Spread(double scale, double support) { return scale < 1.0 ? support / scale : support; }
    /// The source indexes one output index takes: one past the support on each side, less one
    /// when that spans more than twice the rounded-up support.
    static void Span(double centre, double spread, int sources, Contribution& entry)
    {
        // Clamped as doubles: a wide support would not fit an int.
        const double first = std::max(std::floor(centre - spread), 0.0);
        const double last = std::min(std::ceil(centre + spread), static_cast<double>(sources - 1));
        entry.mFirst = static_cast<int>(first);
        entry.mLast = static_cast<int>(std::max(last, first - 1.0));
        const double reach = std::ceil(spread);
        if (static_cast<double>(entry.mLast - entry.mFirst) > 2.0 * reach) {
            if (static_cast<double>(entry.mFirst) < reach)
                ++entry.mFirst;
            else
                --entry.mLast;
        }
    }

private:
    void Weigh(const Contribution& entry, double centre, double factor, KZelImage::EScalingFilterMode mode,
               double support)
    {
        double* weights = mWeights + entry.mOffset;
        double sum = 0.0;
        for (int k = entry.mFirst; k <= entry.mLast; ++k) {
            const double t = (centre - k) * factor;
            const double weight = FilterValue(mode, t, support) * factor;
            weights[k - entry.mFirst] = weight;
            sum += weight;
        }
        if (sum > 0.0) {
            for (int k = entry.mFirst; k <= entry.mLast; ++k)
                weights[k - entry.mFirst] /= sum;
        }
    }

    Contribution* mContributions = nullptr;
    double* mWeights = nullptr;
};

/// Adds the weighted source pixel into the output pixel, as the bytes of 8-bit channels:
/// each product is truncated before it is added.
void Accumulate(unsigned char* out, const unsigned char* in, double weight)
{
    for (int c = 0; c < 3; ++c)
        out[c] = static_cast<unsigned char>(out[c] + static_cast<int>(in[c] * weight));
}

} // namespace

void KZelImageFilterSpan(int outputs, int sources, double support, int output, int& first, int& last)
{
    const double scale = WeightTable::Scale(outputs, sources);
    Contribution entry{};
    WeightTable::Span(output / scale, WeightTable::Spread(scale, support), sources, entry);
    first = entry.mFirst;
    last = entry.mLast;
}

bool KZelImage::ResizeImageWidth(KZelImage& dst, int newWidth, EScalingFilterMode mode, double filterWidth) const
{
    return Resample(dst, true, newWidth, mode, filterWidth);
}

bool KZelImage::ResizeImageHeight(KZelImage& dst, int newHeight, EScalingFilterMode mode, double filterWidth) const
{
    return Resample(dst, false, newHeight, mode, filterWidth);
}

bool KZelImage::ResizeImageWidth(int newWidth, EScalingFilterMode mode, double filterWidth)
{
    return ResampleInPlace(true, newWidth, mode, filterWidth);
}

bool KZelImage::ResizeImageHeight(int newHeight, EScalingFilterMode mode, double filterWidth)
{
    return ResampleInPlace(false, newHeight, mode, filterWidth);
}

bool KZelImage::CanResample(bool alongWidth, int newSize, EScalingFilterMode mode, double filterWidth) const
{
    const int oldSize = alongWidth ? Width.Get() : Height.Get();
    if (newSize == oldSize || newSize < 0)
        return false;
    // The pixel loops work on one byte per channel.
    const KZelImagePixelFormat format = GetPixelFormat();
    if (format.GetComponentEncoding() != KZelImagePixelFormat::eComponent8bit || !format.IsValid())
        return false;
    if (mode < eBoxFilter || mode > eGaussianFilter)
        return false;
    return std::isfinite(filterWidth) && filterWidth >= 0.0;
}

bool KZelImage::Resample(KZelImage& dst, bool alongWidth, int newSize, EScalingFilterMode mode,
                         double filterWidth) const
{
    // Into itself it would read pixels that the new size already replaced.
    if (&dst == this)
        return dst.ResampleInPlace(alongWidth, newSize, mode, filterWidth);
    if (!CanResample(alongWidth, newSize, mode, filterWidth))
        return false;
    const KZelImagePixelFormat format = GetPixelFormat();
    const int width = Width.Get();
    const int height = Height.Get();
    dst.Init(format, alongWidth ? newSize : width, alongWidth ? height : newSize);
    const int dstWidth = dst.Width.Get();
    const int dstHeight = dst.Height.Get();
    if ((alongWidth ? dstHeight != height : dstWidth != width) || dst.GetPixelFormat() != format)
        return false;

    unsigned char* out = static_cast<unsigned char*>(dst.LockWrite());
    const unsigned char* in = static_cast<const unsigned char*>(LockRead());
    const int outputs = alongWidth ? dstWidth : dstHeight;
    const int sources = alongWidth ? width : height;
    WeightTable table;
    const bool ready = out && in && width > 0 && height > 0 && outputs > 0 &&
                       table.Build(outputs, sources, mode, filterWidth == 0.0 ? kDefaultSupport[mode] : filterWidth);
    if (ready) {
        const size_t channels = static_cast<size_t>(format.ChannelNumber());
        // Rows of the width resize, columns of the height resize.
        const int lines = alongWidth ? height : width;
        const auto at = [&](auto* pixels, int line, int index, int lineLength) {
            const uint64_t pixel = alongWidth ? static_cast<uint64_t>(line) * static_cast<uint64_t>(lineLength) + index
                                              : static_cast<uint64_t>(index) * static_cast<uint64_t>(width) + line;
            return pixels + pixel * channels;
        };
        for (int line = 0; line < lines; ++line) {
            for (int i = 0; i < outputs; ++i) {
                unsigned char* pixel = at(out, line, i, dstWidth);
                pixel[0] = pixel[1] = pixel[2] = 0;
                // Alpha is not resampled.
                if (channels == 4)
                    pixel[3] = 255;
                const Contribution& entry = table.Get(i);
                for (int k = entry.mFirst; k <= entry.mLast; ++k)
                    Accumulate(pixel, at(in, line, k, width), table.Weight(entry, k));
            }
        }
    }
    UnlockRead();
    dst.UnlockWrite();
    return ready;
}

bool KZelImage::ResampleInPlace(bool alongWidth, int newSize, EScalingFilterMode mode, double filterWidth)
{
    if (!CanResample(alongWidth, newSize, mode, filterWidth))
        return false;
    KZelObject* clone = Clone(eZelCloneCopy, nullptr);
    KZelImage* copy = dynamic_cast<KZelImage*>(clone);
    const bool resized = copy && copy->Resample(*this, alongWidth, newSize, mode, filterWidth);
    if (clone)
        clone->Destroy(false, false);
    return resized;
}

} // namespace zelsdk_2012_0
