#ifndef ZEL_COMPONENTS_VQCACHE_VQCACHEDESCRIPTIONIO_H
#define ZEL_COMPONENTS_VQCACHE_VQCACHEDESCRIPTIONIO_H

#include "components/vqCache/vqstring.h"

#include <vector>

namespace zelsdk_2012_0 {

/// The XML description of a multi-file cache: how its data files are organised, its time per
/// frame, an optional range, a version text, extra texts and its channels. Documents are read
/// without network, DTDs or entities: one that declares entities is refused.
class vqCacheDescriptionIO
{
public:
    enum Kind
    {
        kOneFile = 1,        ///< "OneFile"
        kOneFilePerFrame = 2 ///< "OneFilePerFrame"
    };

    /// One channel as the document describes it.
    struct ChannelRecord
    {
        vqString::IString mName;
        int mDataType;
        vqString::IString mInterpretation;
        int mSamplingType; ///< 0 regular, 1 irregular
        int mSamplingRate;
        int mStartTime;
        int mEndTime;
    };

    explicit vqCacheDescriptionIO(const vqString::IString& fileName);
    virtual ~vqCacheDescriptionIO();
    vqCacheDescriptionIO(const vqCacheDescriptionIO&) = delete;
    vqCacheDescriptionIO& operator=(const vqCacheDescriptionIO&) = delete;

    void AddChannel(const vqString::IString& name, int dataType, const vqString::IString& interpretation,
                    int samplingType, int samplingRate, int startTime, int endTime);
    void AddExtra(const vqString::IString& text);

    int GetKind() const { return mKind; }
    void SetKind(int kind) { mKind = kind; }
    vqString::IString GetVersion() const { return mVersion; }
    void SetVersion(const vqString::IString& version) { mVersion = version; }
    /// Sets the range and marks it set, so that it is written.
    void SetRange(int start, int end);
    bool IsRangeSet() const { return mRangeSet; }
    int GetRangeStart() const { return mRangeStart; }
    int GetRangeEnd() const { return mRangeEnd; }
    /// 250 until set or read.
    int GetTimePerFrame() const { return mTimePerFrame; }
    void SetTimePerFrame(int ticks) { mTimePerFrame = ticks; }

    unsigned GetChannelCount() const { return static_cast<unsigned>(mChannels.size()); }
    /// False, the output untouched, for an index beyond the records.
    bool GetChannelName(unsigned index, vqString::IString& name) const;
    bool GetChannelInterpretation(unsigned index, vqString::IString& interpretation) const;
    bool GetChannelDataType(unsigned index, int& dataType) const;
    /// 1 beyond the records.
    int GetChannelSamplingType(unsigned index) const;
    /// -1 beyond the records.
    int GetChannelSamplingRate(unsigned index) const;
    int GetChannelStartTime(unsigned index) const;
    int GetChannelEndTime(unsigned index) const;
    unsigned GetExtraCount() const { return static_cast<unsigned>(mExtras.size()); }
    /// The output is untouched beyond the texts.
    bool GetExtra(unsigned index, vqString::IString& text) const;

    /// Writes the document to the file name (a new file put in place of the old one). False
    /// for a kind or sampling type the document cannot carry, a text XML cannot carry, or a
    /// file that could not be written.
    bool Write();
    /// Reads the document. False for a file that does not parse, declares entities, has
    /// another root, or lacks a required attribute, has a value outside its names, or a
    /// number that is not a decimal integer; what was read up to the failure stays.
    bool Read();

private:
    vqString::IString mFileName;
    std::vector<ChannelRecord> mChannels;
    vqString::IString mVersion;
    std::vector<vqString::IString> mExtras;
    int mKind = kOneFilePerFrame;
    int mRangeStart = 0;
    int mRangeEnd = 0;
    int mTimePerFrame = 250;
    bool mRangeSet = false;
};

} // namespace zelsdk_2012_0

#endif
