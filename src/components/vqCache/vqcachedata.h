#ifndef ZEL_COMPONENTS_VQCACHE_VQCACHEDATA_H
#define ZEL_COMPONENTS_VQCACHE_VQCACHEDATA_H

namespace zelsdk_2012_0 {

/// One buffered sample of a cache channel: its time, and a number or an array of points.
class vqCacheData
{
public:
    vqCacheData() : mTime(0) {}
    explicit vqCacheData(int time) : mTime(time) {}
    virtual ~vqCacheData();

    /// The point array of a pointer sample; null for a number.
    virtual void* GetPointer() const = 0;
    /// The number of a number sample; 0.0 for a pointer sample.
    virtual double GetNumber() const = 0;
    /// The point count of a pointer sample; 0 for a number.
    virtual int GetCount() const;

    /// The sample's time, by which the channel keeps its buffer in order.
    int GetTime() const { return mTime; }

private:
    int mTime;
};

class vqNumericCacheData : public vqCacheData
{
public:
    vqNumericCacheData(double value, int time) : vqCacheData(time), mValue(value) {}

    void* GetPointer() const override;
    double GetNumber() const override;

private:
    double mValue;
};

/// A point array and its count. The array is never freed here: the channel that buffers the
/// sample knows whether it owns it.
class vqPtrCacheData : public vqCacheData
{
public:
    vqPtrCacheData(void* data, int count, int time) : vqCacheData(time), mData(data), mCount(count) {}

    void* GetPointer() const override;
    double GetNumber() const override;
    int GetCount() const override;

private:
    void* mData;
    int mCount;
};

} // namespace zelsdk_2012_0

#endif
