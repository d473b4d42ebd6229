#ifndef ZEL_COMPONENTS_VQCACHE_VQCACHECHANNEL_H
#define ZEL_COMPONENTS_VQCACHE_VQCACHECHANNEL_H

#include "components/vqCache/vqstring.h"
#include "components/vqCache/vqthread.h"

#include <cstddef>
#include <cstdint>
#include <vector>

namespace zelsdk_2012_0 {

class vqCacheData;

/// What one sample of a channel holds (the codes of the cache object's data types). A point is
/// one scalar of an array type, one three-component vector of a vector type.
enum vqCacheDataType : int
{
    kCacheUnknownData = 0,
    kCacheDouble = 1, ///< one double, kept in memory only
    kCacheDoubleArray = 2,
    kCacheDoubleVectorArray = 3,
    kCacheInt32Array = 4,
    kCacheFloatArray = 5,
    kCacheFloatVectorArray = 6
};

/// How a channel is read between two samples.
enum vqCacheInterpolation : int
{
    kCacheNoInterpolation = 0,
    kCachePreviousSample = 1,
    kCacheNextSample = 2,
    kCacheLinear = 3,
    kCacheCubic = 4 ///< Catmull-Rom
};

/// How a channel's samples are spaced.
enum vqCacheSampling : int
{
    kCacheRegular = 0,  ///< start, start + rate, ... up to end
    kCacheIrregular = 1 ///< the channel's list of times
};

/// The name the description stores for a type: "UnknownData" for 0 and every code it has no
/// name for. Float arrays are "FloatArray", so that a recorded float-array cache reads back.
vqString::IString vqCacheDataTypeName(int code);
/// The type of a stored name (exact comparison); 0 for any other text.
int vqCacheDataTypeFromName(const vqString::IString& text);
/// Bytes of one point in the data files and in memory: 8, 24, 4, 4, 12 for types 2 to 6, else 0.
int vqCacheDataTypeBytesPerPoint(int code);
/// Whether the type's samples are point arrays that the data files can hold (2 to 6).
inline bool vqCacheDataTypeIsStored(int code) { return code >= kCacheDoubleArray && code <= kCacheFloatVectorArray; }

/// One named stream of values of a multi-file cache: its type, how its samples are spaced
/// (a grid or a list of times), its range, its interpolation mode, and a small buffer of
/// samples. Times are signed cache ticks. The buffer is guarded by the channel's lock and may
/// be filled from another thread; the times, range and sampling are not, and are settled
/// before such a thread starts.
class vqCacheChannel
{
public:
    /// Empty texts, type 0.
    vqCacheChannel();
    /// Regular, rate 0, start 0, end -1 (no sample); linear interpolation for types 1, 2, 3, 5
    /// and 6, the previous sample for every other type. Throws vqUtil::Error when the lock
    /// cannot be made.
    vqCacheChannel(const vqString::IString& name, const vqString::IString& interpretation, int dataType);
    virtual ~vqCacheChannel();
    vqCacheChannel(const vqCacheChannel&) = delete;
    vqCacheChannel& operator=(const vqCacheChannel&) = delete;

    bool IsNamed(const vqString::IString& name) const;
    bool IsInterpretedAs(const vqString::IString& interpretation) const;
    vqString::IString GetName() const { return mName; }
    vqString::IString GetInterpretation() const { return mInterpretation; }
    int GetDataType() const { return mDataType; }
    int GetInterpolation() const { return mInterpolation; }
    void SetInterpolation(int mode) { mInterpolation = mode; }
    int GetSamplingType() const { return mSamplingType; }
    /// Regular (0) forgets the list of times.
    void SetSamplingType(int type);
    int GetSamplingRate() const { return mSamplingRate; }
    void SetSamplingRate(int rate) { mSamplingRate = rate; }
    int GetStartTime() const { return mStartTime; }
    void SetStartTime(int t) { mStartTime = t; }
    int GetEndTime() const { return mEndTime; }
    void SetEndTime(int t) { mEndTime = t; }
    /// Whether the data pointers of the latest stored samples were copies the channel owns.
    bool OwnsData() const { return mOwnsData; }

    // Times with data. A regular grid grows while times come in step and turns into a list
    // at the first time off it. A regular channel whose start is below its end but whose rate
    // is not positive has no grid: no time inside its range has data, it has no previous or
    // next time there, and it turns irregular on its first added time.

    void AddTime(int t);
    /// Turns the grid into a list of its times and t.
    void ConvertToIrregular(int t);
    bool HasDataAt(int t) const;
    /// The latest time before t with data.
    bool GetPreviousTimeWithData(int t, int& previous) const;
    /// The earliest time after t with data.
    bool GetNextTimeWithData(int t, int& next) const;
    bool IsEmpty() const;
    /// At most the largest int.
    int GetSampleCount() const;
    /// The n-th sample time.
    bool GetDataTime(unsigned n, int& t) const;
    /// When both channels are irregular, this channel's list becomes a copy of the other's.
    bool CopyTimes(const vqCacheChannel& other);
    /// When irregular, the list of times.
    bool GetTimes(std::vector<int>& times) const;
    /// The most samples the data files the channel was described with can hold; negative
    /// (no bound) for a channel whose times come from writing. A description may claim a grid
    /// of billions of times that no file holds.
    int64_t GetSampleLimit() const { return mSampleLimit; }
    void SetSampleLimit(int64_t limit) { mSampleLimit = limit; }
    /// Whether the samples stay within the limit.
    bool IsWithinSampleLimit() const { return mSampleLimit < 0 || GetSampleCount() <= mSampleLimit; }

    // The sample buffer, ordered by time, one sample a time. Arrays are malloc blocks.

    /// Buffers the points at t (a copy when asked: then the channel frees it; otherwise the
    /// caller's array, which must outlive the sample), recording t as a time with data when
    /// asked. False when the copy cannot be made or the count is negative.
    bool StoreSample(const void* data, int count, bool copy, int t, bool recordTime);
    void StoreNumber(double value, int t);
    /// The buffer position of the sample of time t; locks only when asked.
    bool FindSample(int t, unsigned& index, bool lock) const;
    /// The buffered array itself (valid while the sample stays) and its point count.
    bool GetSample(int t, void*& data, int& count) const;
    /// Copies the sample of t into the destination when count is its point count and the
    /// type is 2 to 6; the destination is untouched otherwise.
    bool CopySample(void* destination, int count, int t) const;
    bool GetNumber(int t, double& value) const;
    unsigned GetBufferedCount() const;
    /// Removes the earliest sample whose time is not among the times (the earliest of all for
    /// an empty list); at most one.
    void EvictOneExcept(const std::vector<int>& times);
    void ClearSamples();

private:
    struct Slot
    {
        vqCacheData* mSample;
        bool mOwned; ///< the array is a copy the channel frees
    };

    bool IsIrregular() const { return mSamplingType != kCacheRegular; }
    bool HasGrid() const { return mSamplingRate > 0; }
    void AddListedTime(int t);
    /// Replaces a sample of the same time or inserts in time order; the lock is held.
    void InsertSample(vqCacheData* sample, bool owned);
    void Remove(std::size_t index);
    /// The buffer position of the sample of t; the lock is held.
    bool Locate(int t, std::size_t& index) const;

    vqString::IString mName;
    vqString::IString mInterpretation;
    bool mOwnsData = false;
    int mDataType = kCacheUnknownData;
    int mInterpolation = kCachePreviousSample;
    int mSamplingType = kCacheRegular;
    int mSamplingRate = 0;
    int mStartTime = 0;
    int mEndTime = -1;
    int64_t mSampleLimit = -1;
    mutable vqThread::Mutex mMutex;
    std::vector<Slot> mSamples;
    std::vector<int> mTimes;
};

} // namespace zelsdk_2012_0

#endif
