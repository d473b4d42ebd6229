/*
 * Keeps two separate records for a channel: the times that have data, and the samples currently
 * buffered in memory, sorted by time. Times are held as a start, end and rate while they form an
 * even grid, and turn into a sorted list once a time breaks it. Storing a sample normally adds its
 * time as well, but dropping samples leaves the times in place, so a time may be known without its
 * data being loaded. The storing, reading and evicting methods work under mMutex, while the time
 * queries take no lock themselves.
 */
#include "components/vqCache/vqcachechannel.h"

#include "components/vqCache/vqcachedata.h"

#include <algorithm>
#include <climits>
#include <cstdint>
#include <cstdlib>
#include <cstring>
#include <new>

namespace zelsdk_2012_0 {

using vqString::IString;

namespace {

struct TypeName
{
    int mCode;
    const wchar_t* mName;
};

// In the order names are compared on reading.
constexpr TypeName kTypeNames[] = {
    {kCacheDouble, L"Double"},
    {kCacheDoubleArray, L"DoubleArray"},
    {kCacheDoubleVectorArray, L"DoubleVectorArray"},
    {kCacheInt32Array, L"Int32Array"},
    {kCacheFloatArray, L"FloatArray"},
    {kCacheFloatVectorArray, L"FloatVectorArray"},
};

// Caps a count at INT_MAX; only the upper end is checked because callers pass counts that are not
// negative.
int Clamped(int64_t value) { return value > INT_MAX ? INT_MAX : static_cast<int>(value); }

} // namespace

IString vqCacheDataTypeName(int code)
{
    for (const TypeName& entry : kTypeNames)
        if (entry.mCode == code)
            return IString(entry.mName);
    return IString(L"UnknownData");
}

// Text that matches no table entry gives kCacheUnknownData, and so does "UnknownData" itself,
// which is not in the table.
int vqCacheDataTypeFromName(const IString& text)
{
    for (const TypeName& entry : kTypeNames)
        if (text == entry.mName)
            return entry.mCode;
    return kCacheUnknownData;
}

// A vector point is three components, hence 24 bytes for doubles and 12 for floats. Other codes,
// kCacheDouble among them, give 0, so a block size computed from them is zero.
int vqCacheDataTypeBytesPerPoint(int code)
{
    switch (code) {
    case kCacheDoubleArray:
        return 8;
    case kCacheDoubleVectorArray:
        return 24;
    case kCacheInt32Array:
    case kCacheFloatArray:
        return 4;
    case kCacheFloatVectorArray:
        return 12;
    default:
        return 0;
    }
}

vqCacheChannel::vqCacheChannel() = default;

// Floating-point types start out linearly interpolated; integer arrays and unrecognised types hold
// the previous sample instead.
vqCacheChannel::vqCacheChannel(const IString& name, const IString& interpretation, int dataType)
    : mName(name), mInterpretation(interpretation), mDataType(dataType)
{
    switch (dataType) {
    case kCacheDouble:
    case kCacheDoubleArray:
    case kCacheDoubleVectorArray:
    case kCacheFloatArray:
    case kCacheFloatVectorArray:
        mInterpolation = kCacheLinear;
        break;
    default:
        mInterpolation = kCachePreviousSample;
        break;
    }
}

vqCacheChannel::~vqCacheChannel() { ClearSamples(); }

bool vqCacheChannel::IsNamed(const IString& name) const { return mName == name; }

bool vqCacheChannel::IsInterpretedAs(const IString& interpretation) const { return mInterpretation == interpretation; }

// Going regular drops the list but keeps start, end and rate. Going irregular does not build a
// list from the grid; ConvertToIrregular does that.
void vqCacheChannel::SetSamplingType(int type)
{
    mSamplingType = type;
    if (type == kCacheRegular)
        mTimes.clear();
}

void vqCacheChannel::AddListedTime(int t)
{
    // With an empty list the old range is overwritten, not widened, so ConvertToIrregular must
    // copy the grid's range before its first call here.
    if (mTimes.empty()) {
        mStartTime = t;
        mEndTime = t;
    } else {
        mStartTime = std::min(mStartTime, t);
        mEndTime = std::max(mEndTime, t);
    }
    // Times mostly arrive in order: appending is the common case.
    if (mTimes.empty() || mTimes.back() < t) {
        mTimes.push_back(t);
        return;
    }
    // The last entry is at least t at this point, so lower_bound cannot return end() and may be
    // dereferenced. An equal entry means a duplicate, which is dropped.
    const auto at = std::lower_bound(mTimes.begin(), mTimes.end(), t);
    if (*at != t)
        mTimes.insert(at, t);
}

// Extends the grid if t fits, otherwise switches to a list. With 10 stored, adding 15 sets the
// rate to 5; 20 then moves the end and 5 moves the start. Adding 12 fits no step, so the list
// becomes 5, 10, 12, 15, 20.
void vqCacheChannel::AddTime(int t)
{
    if (IsIrregular()) {
        AddListedTime(t);
        return;
    }
    // Widened to 64 bits so that differences between distant times cannot overflow. An end below
    // the start marks an empty range.
    const int64_t s = mStartTime, e = mEndTime, r = mSamplingRate, time = t;
    if (e < s) {
        mStartTime = mEndTime = t;
        mSamplingRate = 0;
        return;
    }
    if (e == s) {
        if (time == s)
            return;
        // A step the rate cannot hold makes a list instead.
        const int64_t step = time > s ? time - s : e - time;
        if (step <= INT_MAX) {
            if (time > s)
                mEndTime = t;
            else
                mStartTime = t;
            mSamplingRate = static_cast<int>(step);
            return;
        }
    } else if (HasGrid()) {
        // Only a time exactly one step outside extends the grid: with end 20 and rate 5, 30 would
        // leave a hole at 25 and so forces a list.
        if (time > e && time - e == r) {
            mEndTime = t;
            return;
        }
        if (time >= s && time <= e && (time - s) % r == 0)
            return;
        if (time < s && s - time == r) {
            mStartTime = t;
            return;
        }
    }
    // The type has to change first, since ConvertToIrregular does nothing on a regular channel.
    mSamplingType = kCacheIrregular;
    ConvertToIrregular(t);
}

void vqCacheChannel::ConvertToIrregular(int t)
{
    if (!IsIrregular())
        return;
    const int64_t s = mStartTime, e = mEndTime, r = mSamplingRate;
    if (e == s) {
        AddListedTime(static_cast<int>(s));
    } else if (e > s && r > 0) {
        // The 64-bit counter lets the loop end normally when the last step passes INT_MAX. Every
        // grid time becomes a list entry, so long grids cost memory here.
        for (int64_t time = s; time <= e; time += r)
            AddListedTime(static_cast<int>(time));
    }
    AddListedTime(t);
}

// Answers from the recorded times, not from the buffered samples; FindSample tells whether data is
// in memory.
bool vqCacheChannel::HasDataAt(int t) const
{
    if (IsIrregular())
        return std::binary_search(mTimes.begin(), mTimes.end(), t);
    const int64_t s = mStartTime, e = mEndTime, r = mSamplingRate, time = t;
    if (s == e)
        return time == s;
    return r > 0 && time >= s && time <= e && (time - s) % r == 0;
}

// Finds the nearest recorded time strictly before t, leaving previous untouched when there is
// none. Any t beyond the end gives the end time directly.
bool vqCacheChannel::GetPreviousTimeWithData(int t, int& previous) const
{
    if (t <= mStartTime)
        return false;
    if (t > mEndTime) {
        previous = mEndTime;
        return true;
    }
    if (IsIrregular()) {
        const auto at = std::lower_bound(mTimes.begin(), mTimes.end(), t);
        if (at == mTimes.begin())
            return false;
        previous = *(at - 1);
        return true;
    }
    if (!HasGrid())
        return false;
    // The grid time strictly below t (the numerator is not negative: t is above the start).
    const int64_t s = mStartTime, r = mSamplingRate;
    // With start 10 and rate 5, t = 20 gives 10 + 5 * (9 / 5) = 15. Subtracting 1 first is what
    // keeps a t on the grid from returning itself.
    previous = static_cast<int>(s + r * ((static_cast<int64_t>(t) - 1 - s) / r));
    return true;
}

bool vqCacheChannel::GetNextTimeWithData(int t, int& next) const
{
    if (t < mStartTime) {
        next = mStartTime;
        return true;
    }
    if (t >= mEndTime)
        return false;
    if (IsIrregular()) {
        const auto at = std::upper_bound(mTimes.begin(), mTimes.end(), t);
        if (at == mTimes.end())
            return false;
        next = *at;
        return true;
    }
    if (!HasGrid())
        return false;
    const int64_t s = mStartTime, r = mSamplingRate;
    // With start 10 and rate 5, both 15 and 17 give 10 + 5 * 2 = 20, so a t on the grid moves on
    // to the following time.
    const int64_t time = s + r * ((static_cast<int64_t>(t) - s) / r + 1);
    if (time > INT_MAX)
        return false;
    next = static_cast<int>(time);
    return true;
}

bool vqCacheChannel::IsEmpty() const { return IsIrregular() ? mTimes.empty() : mEndTime < mStartTime; }

// Counts recorded times, unlike GetBufferedCount, which counts samples in memory. A grid from 10
// to 20 by 5 gives 10 / 5 + 1 = 3.
int vqCacheChannel::GetSampleCount() const
{
    if (IsIrregular())
        return Clamped(static_cast<int64_t>(mTimes.size()));
    const int64_t s = mStartTime, e = mEndTime, r = mSamplingRate;
    if (e < s)
        return 0;
    if (e == s)
        return 1;
    return r > 0 ? Clamped((e - s) / r + 1) : 0;
}

bool vqCacheChannel::GetDataTime(unsigned n, int& t) const
{
    const int count = GetSampleCount();
    // Compared in 64 bits so that a large unsigned n is not mistaken for a negative index.
    if (static_cast<int64_t>(n) >= count)
        return false;
    if (count == 1)
        t = mStartTime;
    else if (IsIrregular())
        t = mTimes[n];
    else
        t = static_cast<int>(mStartTime + static_cast<int64_t>(n) * mSamplingRate);
    return true;
}

bool vqCacheChannel::CopyTimes(const vqCacheChannel& other)
{
    if (!IsIrregular() || !other.IsIrregular())
        return false;
    if (&other != this)
        mTimes = other.mTimes;
    return true;
}

bool vqCacheChannel::GetTimes(std::vector<int>& times) const
{
    if (!IsIrregular())
        return false;
    times = mTimes;
    return true;
}

// Binary search that relies on mSamples being sorted with one entry per time. It takes no lock, so
// callers must hold mMutex; index is written only on success.
bool vqCacheChannel::Locate(int t, size_t& index) const
{
    const auto at = std::lower_bound(mSamples.begin(), mSamples.end(), t,
                                     [](const Slot& slot, int time) { return slot.mSample->GetTime() < time; });
    if (at == mSamples.end() || at->mSample->GetTime() != t)
        return false;
    index = static_cast<size_t>(at - mSamples.begin());
    return true;
}

void vqCacheChannel::Remove(size_t index)
{
    // The slot is copied because erase overwrites or destroys the original. The data block is then
    // freed before the sample, whose GetPointer is still needed to reach it.
    const Slot slot = mSamples[index];
    mSamples.erase(mSamples.begin() + static_cast<std::ptrdiff_t>(index));
    if (slot.mOwned)
        std::free(slot.mSample->GetPointer());
    delete slot.mSample;
}

// Takes over the sample object in either case; owned says only whether its data block must be
// freed too. A sample already at the same time is released and replaced, which keeps times unique.
void vqCacheChannel::InsertSample(vqCacheData* sample, bool owned)
{
    const int t = sample->GetTime();
    size_t index = 0;
    if (Locate(t, index)) {
        Slot& slot = mSamples[index];
        if (slot.mOwned)
            std::free(slot.mSample->GetPointer());
        delete slot.mSample;
        slot = Slot{sample, owned};
        return;
    }
    const auto at = std::upper_bound(mSamples.begin(), mSamples.end(), t,
                                     [](int time, const Slot& slot) { return time < slot.mSample->GetTime(); });
    mSamples.insert(at, Slot{sample, owned});
}

// With copy set and a stored type, the data goes into a block the slot owns. Otherwise only the
// pointer is kept, and the caller's memory must outlive the sample. All allocation comes before
// InsertSample, so a failure leaves the existing sample and times unchanged.
bool vqCacheChannel::StoreSample(const void* data, int count, bool copy, int t, bool recordTime)
{
    vqThread::MutexLock lock(mMutex);
    lock.Acquire();
    if (count < 0)
        return false;
    void* stored = const_cast<void*>(data);
    const bool owned = copy && vqCacheDataTypeIsStored(mDataType);
    if (owned) {
        // Three points of kCacheFloatVectorArray need 3 * 12 = 36 bytes.
        const size_t bytes = static_cast<size_t>(count) * static_cast<size_t>(vqCacheDataTypeBytesPerPoint(mDataType));
        if (bytes && !data)
            return false;
        // malloc(0) may return null, which would look like a failed allocation, so an empty sample
        // still gets one byte.
        stored = std::malloc(bytes ? bytes : 1);
        if (!stored)
            return false;
        if (bytes)
            std::memcpy(stored, data, bytes);
    }
    vqCacheData* sample = new (std::nothrow) vqPtrCacheData(stored, count, t);
    if (!sample) {
        if (owned)
            std::free(stored);
        return false;
    }
    InsertSample(sample, owned);
    if (recordTime)
        AddTime(t);
    // Reflects the latest call only; freeing goes by each slot's own mOwned flag.
    mOwnsData = copy;
    return true;
}

void vqCacheChannel::StoreNumber(double value, int t)
{
    vqThread::MutexLock lock(mMutex);
    lock.Acquire();
    mOwnsData = false;
    // The value lives inside the sample object, so there is no separate block to free and the slot
    // is marked not owned.
    if (vqCacheData* sample = new (std::nothrow) vqNumericCacheData(value, t))
        InsertSample(sample, false);
    AddTime(t);
}

// Passing lock as false leaves mMutex alone, so the caller must already hold it. The index stays
// meaningful only until samples are next inserted or removed.
bool vqCacheChannel::FindSample(int t, unsigned& index, bool lock) const
{
    vqThread::MutexLock holder(mMutex);
    if (lock)
        holder.Acquire();
    size_t at = 0;
    if (!Locate(t, at))
        return false;
    index = static_cast<unsigned>(at);
    return true;
}

// Hands out the stored pointer, not a copy. An owned block is freed once its sample is replaced,
// evicted or cleared; CopySample avoids that dependence by copying under the lock.
bool vqCacheChannel::GetSample(int t, void*& data, int& count) const
{
    vqThread::MutexLock lock(mMutex);
    lock.Acquire();
    size_t at = 0;
    if (!Locate(t, at))
        return false;
    data = mSamples[at].mSample->GetPointer();
    count = mSamples[at].mSample->GetCount();
    return true;
}

bool vqCacheChannel::CopySample(void* destination, int count, int t) const
{
    vqThread::MutexLock lock(mMutex);
    lock.Acquire();
    size_t at = 0;
    if (!vqCacheDataTypeIsStored(mDataType) || !Locate(t, at))
        return false;
    const vqCacheData* sample = mSamples[at].mSample;
    // The count must match exactly; there is no partial copy, and destination needs room for count
    // points of the channel's type.
    if (sample->GetCount() != count)
        return false;
    const size_t bytes = static_cast<size_t>(count) * static_cast<size_t>(vqCacheDataTypeBytesPerPoint(mDataType));
    if (bytes && (!destination || !sample->GetPointer()))
        return false;
    if (bytes)
        std::memcpy(destination, sample->GetPointer(), bytes);
    return true;
}

bool vqCacheChannel::GetNumber(int t, double& value) const
{
    vqThread::MutexLock lock(mMutex);
    lock.Acquire();
    size_t at = 0;
    if (!Locate(t, at))
        return false;
    value = mSamples[at].mSample->GetNumber();
    return true;
}

unsigned vqCacheChannel::GetBufferedCount() const
{
    vqThread::MutexLock lock(mMutex);
    lock.Acquire();
    return static_cast<unsigned>(mSamples.size());
}

// Drops the earliest sample whose time is not listed: with 10, 15 and 20 buffered and 10 listed,
// 15 goes. An empty list protects nothing, and if all are listed nothing is removed. The recorded
// times stay, so HasDataAt(15) does not change.
void vqCacheChannel::EvictOneExcept(const std::vector<int>& times)
{
    vqThread::MutexLock lock(mMutex);
    lock.Acquire();
    for (size_t i = 0; i < mSamples.size(); ++i)
        if (times.empty() || std::find(times.begin(), times.end(), mSamples[i].mSample->GetTime()) == times.end()) {
            Remove(i);
            return;
        }
}

void vqCacheChannel::ClearSamples()
{
    vqThread::MutexLock lock(mMutex);
    lock.Acquire();
    // Removing from the back spares the vector from shifting the remaining slots each time.
    while (!mSamples.empty())
        Remove(mSamples.size() - 1);
}

} // namespace zelsdk_2012_0
