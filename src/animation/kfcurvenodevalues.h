#ifndef ZEL_ANIMATION_KFCURVENODEVALUES_H
#define ZEL_ANIMATION_KFCURVENODEVALUES_H
// Internal: not part of the interface.

#include <algorithm>
#include <memory>

namespace zelsdk_2012_0 {
namespace kfcurvenode_detail {

/// Scratch doubles for the values of one node: on the stack for the usual few channels, on
/// the heap for wider nodes (a matrix node has sixteen).
class Values
{
public:
    /// At least four doubles, all set to fill.
    explicit Values(int count, double fill = 0.0) : mSize(std::max(count, 4))
    {
        if (mSize > kInline) {
            mHeap.reset(new double[mSize]);
            mData = mHeap.get();
        }
        std::fill(mData, mData + mSize, fill);
    }
    Values(const Values&) = delete;
    Values& operator=(const Values&) = delete;

    double* Data() { return mData; }
    int Size() const { return mSize; }
    double& operator[](int index) { return mData[index]; }

private:
    static constexpr int kInline = 16;
    double mInline[kInline];
    std::unique_ptr<double[]> mHeap;
    double* mData = mInline;
    int mSize;
};

} // namespace kfcurvenode_detail
} // namespace zelsdk_2012_0

#endif
