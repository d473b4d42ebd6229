#ifndef ZEL_CACHE_KZELCACHE_H
#define ZEL_CACHE_KZELCACHE_H

#include "core/kerror.h"
#include "core/kstring.h"
#include "core/ktime.h"
#include "manager/kzelobjectclass.h"
#include "object/kzelobject.h"
#include "object/kzeltypedproperty.h"

namespace zelsdk_2012_0 {

struct KZelCacheImpl;

/// A vertex cache on disk: the point positions of a geometry over time, as one PC2 file or as a
/// multi-file cache (QM: a description ".xml" beside one data file ".qm" or one per frame).
/// The file names and the format are properties; files are opened, read and written through
/// the object, which records what went wrong in its error holder. Cache times are ticks of
/// 1/6000 s; a KTime converts to the tick it falls in, toward zero, and a time whose tick
/// leaves 32 bits gives eTimeOutOfRange.
class KZelCache : public KZelObjectClass<KZelCache, KZelObject>
{
public:
    enum EFileFormat : int
    {
        eUnknownFileFormat = 0,
        ePC2 = 1,
        eQM = 2
    };

    enum EQMFileCount : int
    {
        eSingleFile = 0,
        eOneFilePerFrame = 1
    };

    /// The channel types of the cache library.
    enum EQMDataType : int
    {
        eUnknownData = 0,
        eDouble = 1,
        eDoubleArray = 2,
        eDoubleVectorArray = 3, ///< x, y, z per point
        eInt32Array = 4,
        eFloatArray = 5,
        eFloatVectorArray = 6
    };

    enum EQMSamplingType : int
    {
        eSamplingRegular = 0,
        eSamplingIrregular = 1
    };

    /// "CacheFileName": the relative file name.
    static const char* sCacheFilePropertyName;
    /// "CacheAbsoluteFileName".
    static const char* sCacheFileAbsolutePathPropertyName;
    /// "CacheFileType": an EFileFormat.
    static const char* sCacheFileTypePropertyName;

    // Names and format.

    void SetCacheFileName(const char* relative, const char* absolute);
    void GetCacheFileName(KString& relative, KString& absolute) const;
    void SetCacheFileFormat(EFileFormat format);
    EFileFormat GetCacheFileFormat() const;

    // Opening and closing.

    /// Finds the file from the absolute name, else from the relative one against the current
    /// folder. A PC2 file opens its header; a QM cache its description, with multi-channel
    /// fetching on.
    bool OpenFileForRead();
    /// A QM cache with its first channel (named after the cache when channelName is null,
    /// interpreted "Points" when interpretation is null).
    bool OpenFileForWrite(EQMFileCount fileCount, double frameRate, const char* channelName = nullptr,
                          EQMDataType dataType = eDoubleVectorArray, const char* interpretation = nullptr);
    /// A PC2 file, its header written at once (sampling rate 1.0).
    bool OpenFileForWrite(double frameStartOffset, double frameRate, unsigned sampleCount, unsigned pointCount);
    bool IsOpen() const;
    /// Completes what was written (a QM cache writes its description) and closes; false, with
    /// eErrorWritingSamples, when the files could not be completed.
    bool CloseFile();

    /// Another channel of a QM cache open for writing; index receives its number. False for a
    /// null name or interpretation and for a name taken.
    bool AddChannel(const char* name, EQMDataType dataType, const char* interpretation, unsigned& index);

    // Queries of a QM cache (a PC2 file answers those it can: one channel).

    int GetChannelCount();
    /// -1 when there is no such channel.
    int GetChannelIndex(const char* name);
    bool GetChannelName(int channel, KString& name);
    bool GetChannelDataType(int channel, EQMDataType& type);
    bool GetChannelInterpretation(int channel, KString& interpretation);
    bool GetChannelSamplingType(int channel, EQMSamplingType& type);
    bool GetChannelSamplingRate(int channel, KTime& rate);
    bool GetChannelSampleCount(int channel, unsigned& count);
    bool GetChannelPointCount(int channel, KTime time, unsigned& count);
    bool GetAnimationRange(int channel, KTime& start, KTime& end);
    bool GetCacheType(EQMFileCount& count);
    /// The data files, the description not counted.
    int GetCacheDataFileCount();
    bool GetCacheDataFileName(int index, KString& relative, KString& absolute);
    bool EnableMultiChannelFetching(bool multiChannelFetching);
    /// Channel -1: the earliest time after time at which any channel has data.
    bool GetNextTimeWithData(KTime time, KTime& next, int channel = -1);
    int GetDataCount(int channel);
    bool GetDataTime(int channel, unsigned index, KTime& time);
    /// QM: 6000 / the time per frame; PC2: the header's sampling rate.
    double GetSamplingFrameRate();
    /// The KTime of one frame at GetSamplingFrameRate(); 0 for a rate below 1.
    KTime GetCacheTimePerFrame();

    // Queries of a PC2 file open for reading.

    unsigned GetSampleCount();
    /// Values of one sample: three per point.
    unsigned GetPointCount();
    double GetFrameStartOffset();

    // Values. QM: count is the number of elements, or of points of a vector array; values are
    // widened or narrowed between float and double types.

    bool Read(int channel, KTime& time, int* buffer, unsigned count);
    bool Read(int channel, KTime& time, double* buffer, unsigned count);
    bool Read(int channel, KTime& time, float* buffer, unsigned count);
    bool BeginWriteAt(KTime& time);
    bool EndWriteAt();
    /// Without BeginWriteAt only in a cache of one channel, which then writes a whole time.
    bool Write(int channel, KTime& time, int* buffer, unsigned count);
    bool Write(int channel, KTime& time, double* buffer, unsigned count);
    bool Write(int channel, KTime& time, float* buffer, unsigned count);
    /// PC2: one whole sample of pointCount points (the header's).
    bool Read(unsigned sample, double* buffer, unsigned pointCount);
    /// PC2: samples in order 0, 1, ...
    bool Write(unsigned sample, double* buffer);

    // Conversions, written beside the cache's files; the properties are left as they are.

    /// The PC2 file as a QM cache of one channel named after the file, at frameRate.
    bool ConvertFromPC2ToQM(EQMFileCount fileCount, double frameRate);
    /// A channel (double or float vectors) of the QM cache as a PC2 file of the same name.
    bool ConvertFromQMToPC2(double frameRate, unsigned channel);

    /// KTime to cache ticks toward zero; false when the tick leaves 32 bits.
    static bool TimeToTicks(const KTime& time, int& ticks);
    static KTime TicksToTime(int ticks);
    enum EError : int
    {
        eUnsupportedArchitecture = 0,
        eInvalidAbsolutePath = 1,
        eInvalidSamplingRate = 2,
        eInvalidCacheFormat = 3,
        eUnsupportedFileVersion = 4,
        eConversionFromPC2Failed = 5,
        eConversionFromQMFailed = 6,
        eCacheFileNotFound = 7,
        eCacheFileNotOpened = 8,
        eCacheFileNotCreated = 9,
        eInvalidOpenFlag = 10,
        eErrorWritingSamples = 11,
        eErrorReadingSamples = 12,
        eErrorDataTypeNotSupported = 13,
        eInvalidChannelIndex = 14,
        eChannelSamplingIrregular = 15,
        eErrorRetrievingInterpretation = 16,
        eErrorRetrievingSamplingRate = 17,
        eInvalidFileIndex = 18,
        eErrorRetrievingDataFileName = 19,
        eErrorRetrievingStartTime = 20,
        eErrorRetrievingPointCount = 21,
        eTimeOutOfRange = 22,
        eBeginWriteAtNotCalled = 23,
        eErrorCount = 24
    };

    enum EOpenFlag : int32_t
    {
        eReadOnly = 0,
        eWriteOnly = 1
    };

    /// The cache's texts for its error numbers, eErrorCount of them.
    static const char** GetErrorTable();

    /// A holder without a table when the cache has no private record.
    KError& GetError();
    /// -1 while no error was recorded.
    EError GetLastErrorID() const;
    const char* GetLastErrorString() const;

protected:
    friend class KZelObjectClass<KZelCache, KZelObject>;
    /// Null record when it cannot be allocated.
    KZelCache(KZelSdkManager& manager, const char* name);
    ~KZelCache() override;
    /// Destroys the private record with the files it holds (a QM cache being written does
    /// not get its description).
    void Destruct(bool recursive, bool dependents) override;
    bool ConstructProperties(bool forceSet) override;
    using KZelObject::Construct;
    void Construct(const KZelObject* from) override;
    /// A new cache (from null) has no format.
    virtual void Construct(const KZelCache* from);

    bool OpenFile(EOpenFlag flag, EQMFileCount fileCount, double frameRate, const char* channelName,
                  const char* interpretation, unsigned sampleCount, unsigned pointCount, double frameStartOffset,
                  EQMDataType dataType);

private:
    void ReleaseImpl();
    void SetError(EError error);
    /// The QM cache open, else its error (format 3, file 8) recorded.
    bool CheckQM();
    /// CheckQM and a channel index in range, else eInvalidChannelIndex.
    bool CheckQMChannel(int channel);
    /// The PC2 file open in the mode, else its error (3, 8, 10).
    bool CheckPC2(EOpenFlag mode);
    template <typename Value>
    bool ReadValues(int channel, KTime& time, Value* buffer, unsigned count);
    template <typename Value>
    bool WriteValues(int channel, KTime& time, Value* buffer, unsigned count);

    KZelCacheImpl* mImpl;
    KZelTypedProperty<KString> mCacheFile;
    KZelTypedProperty<KString> mCacheAbsoluteFile;
    KZelTypedProperty<EFileFormat> mCacheFileType;
};

} // namespace zelsdk_2012_0

#endif
