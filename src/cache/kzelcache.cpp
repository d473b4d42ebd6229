/*
 * Gives one object access to point caches of two formats: QM, an .xml description with data files
 * behind vqCacheFileInterface, and PC2, a single file behind vqPointCache2IO. The format property
 * picks the branch: OpenFile creates the matching handle and stores it with the open flag in the
 * record behind mImpl, and later calls check record, format, handle and often the flag before they
 * use it. QM values are addressed by channel and time, PC2 values by sample number. Times arrive
 * as KTime and reach the QM library as ticks of 1/6000 second. The two conversions work on files
 * by name and need nothing open.
 */
#include "cache/kzelcache.h"

#include "cache/kzelcacheimpl.h"
#include "cache/vqpointcache2io.h"
#include "components/vqCache/vqcachefileinterface.h"
#include "core/kpath.h"
#include "core/kzelmemoryallocator.h"
#include "object/kzeldatatype.h"
#include "platform/files.h"

#include <cfloat>
#include <climits>
#include <cstdlib>
#include <type_traits>

namespace zelsdk_2012_0 {

namespace {

// The position of a text is its EError value, so the order here has to follow the enum. A value
// inserted in one place alone shifts the messages after it.
const char* kErrorTexts[KZelCache::eErrorCount] = {
    "Point cache data is not supported on this architecture",
    "Invalid absolute path",
    "Invalid sampling rate",
    "Invalid/unspecified cache format",
    "Unsupported file version",
    "Conversion from PC2 to QM failed",
    "Conversion from QM to PC2 failed",
    "Cache file not found",
    "Cache file not opened",
    "Cache file could not be created",
    "Invalid open flag",
    "Error writing sample data",
    "Error reading sample data",
    "Error cache datatype not supported",
    "Invalid channel index",
    "Sampling type for this channel is irregular",
    "Error retrieving channel interpretation data",
    "Error retrieving channel sampling rate",
    "Invalid file index",
    "Error retrieving data file name",
    "Error retrieving channel start time",
    "Error retrieving channel point count",
    "Specified time is out of range",
    "BeginWriteAt not called",
};

// Answers for a cache whose record could not be allocated.
KError& NoRecordError()
{
    // One object per thread, so that clearing it for one caller cannot disturb another thread. It
    // is cleared on each request because a caller may have set an error in it through the
    // reference.
    static thread_local KError error(nullptr, 0);
    error.ClearLastError();
    return error;
}

} // namespace

// The open flag has a meaning only while one of the two handles is set, which is why the checks
// look at the handle before the flag.
KZelCacheImpl::KZelCacheImpl(const char** table, int count)
    : mOpenFlag(KZelCache::eReadOnly), mSampleBuffer(nullptr), mSampleBufferSize(0), mWriteBegun(false),
      mError(table, count), mCacheFile(nullptr), mPC2File(nullptr)
{
}

// Frees whatever is still open without answering whether a write was completed. CloseFile has to
// run first when that result matters.
KZelCacheImpl::~KZelCacheImpl()
{
    ZelSdkFreeObject(mCacheFile);
    ZelSdkFreeObject(mPC2File);
    ZelSdkFree(mSampleBuffer);
}

const char** KZelCache::GetErrorTable() { return kErrorTexts; }

const char* KZelCache::sCacheFilePropertyName = "CacheFileName";
const char* KZelCache::sCacheFileAbsolutePathPropertyName = "CacheAbsoluteFileName";
const char* KZelCache::sCacheFileTypePropertyName = "CacheFileType";

// The record's allocation can fail and the constructor does not report it. mImpl is then null, and
// the methods test for that themselves or through IsOpen and the Check functions.
KZelCache::KZelCache(KZelSdkManager& manager, const char* name)
    : KZelObjectClass<KZelCache, KZelObject>(manager, name),
      mImpl(ZelSdkAllocObject<KZelCacheImpl>(kErrorTexts, static_cast<int>(eErrorCount)))
{
}

KZelCache::~KZelCache() { ReleaseImpl(); }

// Lets the record go before the base class does its own teardown.
void KZelCache::Destruct(bool recursive, bool dependents)
{
    ReleaseImpl();
    KZelObjectClass<KZelCache, KZelObject>::Destruct(recursive, dependents);
}

void KZelCache::ReleaseImpl()
{
    ZelSdkFreeObject(mImpl);
    // Both Destruct and the destructor come through here; a pointer left in place would be freed
    // twice.
    mImpl = nullptr;
}

// Answers a usable reference even without a record, so callers need no null test.
KError& KZelCache::GetError() { return mImpl ? mImpl->mError : NoRecordError(); }

KZelCache::EError KZelCache::GetLastErrorID() const
{
    // -1 stands for a cache without a record; it is outside the range of the error table.
    return static_cast<EError>(mImpl ? mImpl->mError.GetLastErrorID() : -1);
}

const char* KZelCache::GetLastErrorString() const { return mImpl ? mImpl->mError.GetLastErrorString() : ""; }


// Names, format, properties.

bool KZelCache::ConstructProperties(bool forceSet)
{
    KZelObjectClass<KZelCache, KZelObject>::ConstructProperties(forceSet);
    mCacheFile = KZelProperty::Create(this, DTString, sCacheFilePropertyName, "", true, nullptr);
    mCacheAbsoluteFile = KZelProperty::Create(this, DTString, sCacheFileAbsolutePathPropertyName, "", true, nullptr);
    mCacheFileType = KZelProperty::Create(this, DTEnum, sCacheFileTypePropertyName, "", true, nullptr);
    return true;
}

// A source of another class becomes null in the cast, and the object is then built as if it had no
// source.
void KZelCache::Construct(const KZelObject* from) { Construct(dynamic_cast<const KZelCache*>(from)); }

// Without a source the format starts as unknown, which OpenFile refuses until SetCacheFileFormat
// has chosen one. With a source the format is left as the base call set it up.
void KZelCache::Construct(const KZelCache* from)
{
    KZelObjectClass<KZelCache, KZelObject>::Construct(static_cast<const KZelObject*>(from));
    if (!from)
        mCacheFileType.Set(eUnknownFileFormat);
}

// Stores both names unchecked; they are looked at by the next open or conversion. A file already
// open is not affected, but GetCacheDataFileName builds its relative names from the value stored
// at that time.
void KZelCache::SetCacheFileName(const char* relative, const char* absolute)
{
    mCacheFile.Set(KString(relative));
    mCacheAbsoluteFile.Set(KString(absolute));
}

void KZelCache::GetCacheFileName(KString& relative, KString& absolute) const
{
    relative = "";
    absolute = "";
    relative = mCacheFile.Get();
    absolute = mCacheAbsoluteFile.Get();
}

// Close the file before changing the format. IsOpen, CloseFile and the checks choose the handle by
// the current format, so one opened under the former format is out of their reach until that
// format is set again.
void KZelCache::SetCacheFileFormat(EFileFormat format) { mCacheFileType.Set(format); }

KZelCache::EFileFormat KZelCache::GetCacheFileFormat() const { return mCacheFileType.Get(); }

void KZelCache::SetError(EError error)
{
    if (mImpl)
        mImpl->mError.SetLastErrorID(error);
}

// Time.

namespace {

/// KTime ticks in one cache tick (1/6000 s of 46,186,158,000 ticks a second).
const int64_t kTimeTicksPerCacheTick = 7697693;

/// A frame rate the cache takes: not below the double epsilon (nor NaN), and giving a time
/// per frame that fits 32 bits.
bool FrameRateIsValid(double frameRate)
{
    // The first test fails for NaN and also keeps zero out of the division after it. The second
    // keeps the cast in TimePerFrame within int: a rate of 0.000002 would give 3,000,000,000 and
    // is refused.
    return frameRate >= DBL_EPSILON && 6000.0 / frameRate < 2147483648.0;
}

// Cache ticks per frame, cut to a whole number: 30 gives 200, 29.97 gives 200 as well (from
// 200.2), and a rate above 6000 gives 0.
int TimePerFrame(double frameRate) { return static_cast<int>(6000.0 / frameRate); }

bool IsVectorType(int type) { return type == KZelCache::eDoubleVectorArray || type == KZelCache::eFloatVectorArray; }

} // namespace

// One second, 46,186,158,000 KTime ticks, gives 6000. The remainder is dropped toward zero, so
// times less than one cache tick from zero on either side both give 0. Beyond the int range, about
// 357,913 seconds, the answer is false and ticks keeps its value.
bool KZelCache::TimeToTicks(const KTime& time, int& ticks)
{
    // (t * 6) / 46,186,158 without the product's overflow: the same quotient toward zero.
    const int64_t value = time.Get() / kTimeTicksPerCacheTick;
    if (value < INT_MIN || value > INT_MAX)
        return false;
    ticks = static_cast<int>(value);
    return true;
}

// Widened before the product, which would leave 32 bits from 279 ticks on. Each int gives an exact
// time that TimeToTicks turns back into the same number.
KTime KZelCache::TicksToTime(int ticks) { return KTime(static_cast<int64_t>(ticks) * kTimeTicksPerCacheTick); }

// File names.

KZelCacheFileNames SplitCacheFileName(const KString& absolute)
{
    KZelCacheFileNames names;
    names.mAbsolute = absolute;
    // Backslashes go first, so that directory and name are cut at one kind of separator. The
    // directory ends in a slash and the name has no extension, so callers can join directory, name
    // and a new extension directly.
    names.mAbsolute.ReplaceAll('\\', '/');
    names.mDirectory = ExtractDirectory(names.mAbsolute.Buffer()) + "/";
    names.mName = ExtractFileName(names.mAbsolute.Buffer(), false);
    return names;
}

bool CacheFileExists(const char* path) { return platform::IsRegularFile(path); }

// Looks for the file by the absolute name first, then by the relative one made absolute. With
// byExtension the absolute name's extension is replaced: /a/run.abc with ".pc2" looks for
// /a/run.pc2. Without it the absolute name is tried as it stands, while the relative one still
// gets the extension. names is filled even on failure, so callers go by the answer; notFound is
// set only then and lists both paths tried.
bool ResolveCacheFileNames(const KString& relative, const KString& absolute, const char* extension, bool byExtension,
                           KZelCacheFileNames& names, KString& notFound)
{
    names = SplitCacheFileName(absolute);
    const KString candidate = byExtension ? names.mDirectory + names.mName + extension : names.mAbsolute;
    if (CacheFileExists(candidate.Buffer()))
        return true;
    KString fromRelative = relative;
    fromRelative.ReplaceAll('\\', '/');
    KZelCacheFileNames alternative = SplitCacheFileName(KFullPath(fromRelative.Buffer()));
    const KString other = alternative.mDirectory + alternative.mName + extension;
    if (!CacheFileExists(other.Buffer())) {
        notFound = KString(kErrorTexts[KZelCache::eCacheFileNotFound]) + " " + candidate + ", " + other;
        return false;
    }
    // The file found is the one worked on, whatever extension the relative name had.
    if (!byExtension)
        alternative.mAbsolute = other;
    names = alternative;
    return true;
}

// Opening and closing.

bool KZelCache::OpenFileForRead()
{
    // Reading uses none of the values after the flag; 1.0 is there because OpenFile checks the
    // frame rate in both directions.
    return OpenFile(eReadOnly, eSingleFile, 1.0, nullptr, nullptr, 0, 0, 0.0, eDoubleVectorArray);
}

bool KZelCache::OpenFileForWrite(EQMFileCount fileCount, double frameRate, const char* channelName, EQMDataType dataType,
                                 const char* interpretation)
{
    // The zeros are the PC2 sample count, point count and start offset, which a QM cache does not
    // use.
    return OpenFile(eWriteOnly, fileCount, frameRate, channelName, interpretation, 0, 0, 0.0, dataType);
}

bool KZelCache::OpenFileForWrite(double frameStartOffset, double frameRate, unsigned sampleCount, unsigned pointCount)
{
    // The format property, not the overload called, decides what is created. With QM set, the
    // counts and the offset go unused and the channel gets the default name and interpretation.
    return OpenFile(eWriteOnly, eSingleFile, frameRate, nullptr, nullptr, sampleCount, pointCount, frameStartOffset,
                    eDoubleVectorArray);
}

// Builds the handle in a local variable and stores it, together with the flag, only after the last
// step that can fail. A failed open therefore leaves the cache closed, with its former sample
// buffer in place.
bool KZelCache::OpenFile(EOpenFlag flag, EQMFileCount fileCount, double frameRate, const char* channelName,
                         const char* interpretation, unsigned sampleCount, unsigned pointCount, double frameStartOffset,
                         EQMDataType dataType)
{
    if (!mImpl)
        return false;
    const EFileFormat format = GetCacheFileFormat();
    // An open file is not opened again: the same flag counts as success and the other arguments
    // are ignored, while another flag gives false. Close first to change rate, channel or counts.
    if ((format == eQM && mImpl->mCacheFile) || (format == ePC2 && mImpl->mPC2File))
        return flag == mImpl->mOpenFlag;
    if (format == eUnknownFileFormat) {
        SetError(eInvalidCacheFormat);
        return false;
    }
    if (!FrameRateIsValid(frameRate)) {
        SetError(eInvalidSamplingRate);
        return false;
    }
    KZelCacheFileNames names;
    const KString absolute = mCacheAbsoluteFile.Get();
    const char* extension = format == ePC2 ? ".pc2" : ".xml";
    if (flag == eReadOnly) {
        KString notFound;
        if (!ResolveCacheFileNames(mCacheFile.Get(), absolute, extension, true, names, notFound)) {
            mImpl->mError.SetLastError(eCacheFileNotFound, notFound.Buffer());
            return false;
        }
    } else {
        // Writing goes by the absolute name alone; the relative one is a fallback for files that
        // already exist.
        names = SplitCacheFileName(absolute);
    }
    const KString notCreated = names.mDirectory + names.mName + " " + kErrorTexts[eCacheFileNotCreated];
    if (format == ePC2) {
        // For PC2 the frame rate given is only checked. The header is written at once, with the
        // two counts, the start offset and a fixed sample rate of 1.
        vqPointCache2IO* file = ZelSdkAllocObject<vqPointCache2IO>();
        if (!file)
            return false;
        if (flag == eReadOnly) {
            // The name itself: the candidate only told that the file is there.
            if (!file->Open(names.mAbsolute.Buffer(), false)) {
                ZelSdkFreeObject(file);
                return false;
            }
        } else if (names.mName.IsEmpty() || !file->Open(names.mAbsolute.Buffer(), true) ||
                   !file->WriteHeader(static_cast<int>(pointCount), static_cast<int>(sampleCount),
                                      static_cast<float>(frameStartOffset), 1.0f)) {
            // An empty file name, a file that cannot be created and a header that cannot be
            // written all end here with the same message.
            file->Discard();
            ZelSdkFreeObject(file);
            mImpl->mError.SetLastError(eCacheFileNotCreated, notCreated.Buffer());
            return false;
        }
        // Three floats per point: 1000 points need 3000 values, or 12,000 bytes. The number must
        // fit the record's 32-bit size, which allows 1,431,655,765 points. When reading,
        // pointCount is 0, the buffer stays null, and the first Read of a sample allocates it.
        const size_t values = static_cast<size_t>(pointCount) * 3;
        float* buffer = nullptr;
        if (pointCount != 0 && (values > UINT32_MAX || !(buffer = static_cast<float*>(ZelSdkMalloc(values * sizeof(float)))))) {
            file->Discard();
            ZelSdkFreeObject(file);
            mImpl->mError.SetLastError(eCacheFileNotCreated, notCreated.Buffer());
            return false;
        }
        // The former buffer is given up only here, where nothing can fail any more.
        ZelSdkFree(mImpl->mSampleBuffer);
        mImpl->mSampleBuffer = buffer;
        mImpl->mSampleBufferSize = static_cast<uint32_t>(values);
        mImpl->mPC2File = file;
        mImpl->mOpenFlag = flag;
        return true;
    }
    if (format != eQM)
        return false;
    vqCacheFileInterface* cache = ZelSdkAllocObject<vqCacheFileInterface>();
    if (!cache)
        return false;
    if (flag == eReadOnly) {
        if (!cache->OpenForRead(names.mName.Buffer(), names.mDirectory.Buffer())) {
            ZelSdkFreeObject(cache);
            return false;
        }
        // Set for each QM cache opened for reading; EnableMultiChannelFetching can change it
        // afterwards.
        cache->EnableMultiChannelFetching(true);
    } else {
        // Without a channel name the file's name without extension serves as one, and without an
        // interpretation the channel is marked as "Points".
        const char* channel = channelName ? channelName : names.mName.Buffer();
        const char* meaning = interpretation ? interpretation : "Points";
        unsigned index = 0;
        // The order matters: the empty name is refused before anything is created, and a channel
        // can be added only to a cache that OpenForWrite has set up. The channel's index is
        // dropped here; GetChannelIndex finds it by name.
        if (names.mName.IsEmpty() ||
            !cache->OpenForWrite(names.mDirectory.Buffer(), names.mName.Buffer(), fileCount == eOneFilePerFrame,
                                 TimePerFrame(frameRate)) ||
            !cache->AddChannel(channel, meaning, dataType, &index)) {
            ZelSdkFreeObject(cache);
            mImpl->mError.SetLastError(eCacheFileNotCreated, notCreated.Buffer());
            return false;
        }
    }
    mImpl->mCacheFile = cache;
    mImpl->mOpenFlag = flag;
    return true;
}

bool KZelCache::IsOpen() const
{
    if (!mImpl)
        return false;
    const EFileFormat format = GetCacheFileFormat();
    return (format == eQM && mImpl->mCacheFile) || (format == ePC2 && mImpl->mPC2File);
}

// The result counts only for a file opened for writing, where Close has to finish the data; a
// reader is just freed. The handle is cleared in both cases, so a second call finds nothing open
// and answers true. The sample buffer stays for the next open to replace.
bool KZelCache::CloseFile()
{
    if (!mImpl)
        return true;
    bool completed = true;
    switch (GetCacheFileFormat()) {
    case ePC2:
        if (mImpl->mPC2File && mImpl->mOpenFlag == eWriteOnly)
            completed = mImpl->mPC2File->Close();
        ZelSdkFreeObject(mImpl->mPC2File);
        mImpl->mPC2File = nullptr;
        break;
    case eQM:
        // Cleared so that the next file opened does not start out as if BeginWriteAt had been
        // called for it.
        mImpl->mWriteBegun = false;
        if (mImpl->mCacheFile && mImpl->mOpenFlag == eWriteOnly)
            completed = mImpl->mCacheFile->Close();
        ZelSdkFreeObject(mImpl->mCacheFile);
        mImpl->mCacheFile = nullptr;
        break;
    default:
        break;
    }
    // Reported, never taken for success: the files written are not whole.
    if (!completed)
        SetError(eErrorWritingSamples);
    return completed;
}

bool KZelCache::AddChannel(const char* name, EQMDataType dataType, const char* interpretation, unsigned& index)
{
    if (!name || !interpretation || !CheckQM())
        return false;
    if (mImpl->mOpenFlag != eWriteOnly) {
        SetError(eInvalidOpenFlag);
        return false;
    }
    // Once the cache holds more than one channel, Write is refused outside BeginWriteAt and
    // EndWriteAt.
    return mImpl->mCacheFile->AddChannel(name, interpretation, dataType, &index);
}

// Checks.

bool KZelCache::CheckQM()
{
    // The first failed test decides the error: an open PC2 file gives the format error, not the
    // one for a file that is not open. After true, mImpl and mCacheFile are both set, and callers
    // use them without further tests. The open flag is left to the callers that need one
    // direction.
    if (!mImpl)
        return false;
    if (GetCacheFileFormat() != eQM) {
        SetError(eInvalidCacheFormat);
        return false;
    }
    if (!mImpl->mCacheFile) {
        SetError(eCacheFileNotOpened);
        return false;
    }
    return true;
}

bool KZelCache::CheckQMChannel(int channel)
{
    if (!CheckQM())
        return false;
    // Channels run from 0 to the count less one.
    if (channel < 0 || channel >= mImpl->mCacheFile->GetChannelCount()) {
        SetError(eInvalidChannelIndex);
        return false;
    }
    return true;
}

// Besides the handle this tests the direction, so the queries that ask for eReadOnly, such as
// GetSampleCount, answer 0 with an open flag error while a PC2 file is being written.
bool KZelCache::CheckPC2(EOpenFlag mode)
{
    if (!mImpl)
        return false;
    if (GetCacheFileFormat() != ePC2) {
        SetError(eInvalidCacheFormat);
        return false;
    }
    if (!mImpl->mPC2File) {
        SetError(eCacheFileNotOpened);
        return false;
    }
    if (mImpl->mOpenFlag != mode) {
        SetError(eInvalidOpenFlag);
        return false;
    }
    return true;
}

// Queries.

int KZelCache::GetChannelCount()
{
    if (!mImpl)
        return -1;
    switch (GetCacheFileFormat()) {
    case eQM:
        return CheckQM() ? mImpl->mCacheFile->GetChannelCount() : -1;
    case ePC2:
        // A PC2 file has no channels of its own and counts as one; -1 means failure in both
        // formats.
        if (mImpl->mPC2File)
            return 1;
        SetError(eCacheFileNotOpened);
        return -1;
    default:
        return -1;
    }
}

int KZelCache::GetChannelIndex(const char* name)
{
    if (!IsOpen()) {
        SetError(eCacheFileNotOpened);
        return -1;
    }
    // No name means the first channel, and a PC2 file gives 0 for whatever name is asked. The test
    // comes after IsOpen, so a closed cache still gives -1. A QM name that is not found also gives
    // -1, but sets no error here.
    if (!name || !*name || GetCacheFileFormat() == ePC2)
        return 0;
    unsigned index = 0;
    return mImpl->mCacheFile->GetChannelIndex(name, &index) ? static_cast<int>(index) : -1;
}

bool KZelCache::GetChannelName(int channel, KString& name)
{
    if (channel < 0 || !mImpl)
        return false;
    const EFileFormat format = GetCacheFileFormat();
    if (format != ePC2 && format != eQM)
        return false;
    if (!IsOpen()) {
        SetError(eCacheFileNotOpened);
        return false;
    }
    if (format == ePC2) {
        // PC2 channels have no names: the text is empty for each index not below 0.
        name = "";
        return true;
    }
    char* text = nullptr;
    if (!mImpl->mCacheFile->GetChannelName(channel, &text))
        return false;
    name = text;
    // The library's text is released with std::free, not ZelSdkFree, and only after name has taken
    // its value.
    std::free(text);
    return true;
}

bool KZelCache::GetChannelDataType(int channel, EQMDataType& type)
{
    if (channel < 0 || !CheckQM())
        return false;
    int code = 0;
    if (!mImpl->mCacheFile->GetChannelDataType(channel, &code))
        return false;
    // The library's code is taken as an EQMDataType unchanged, and AddChannel passes enum values
    // the other way, so both numberings have to agree.
    type = static_cast<EQMDataType>(code);
    return true;
}

bool KZelCache::GetChannelInterpretation(int channel, KString& interpretation)
{
    if (!CheckQMChannel(channel))
        return false;
    char* text = nullptr;
    if (!mImpl->mCacheFile->GetChannelInterpretation(channel, &text)) {
        SetError(eErrorRetrievingInterpretation);
        return false;
    }
    interpretation = text;
    std::free(text);
    return true;
}

bool KZelCache::GetChannelSamplingType(int channel, EQMSamplingType& type)
{
    if (!CheckQMChannel(channel))
        return false;
    type = mImpl->mCacheFile->IsChannelRegular(channel) ? eSamplingRegular : eSamplingIrregular;
    return true;
}

bool KZelCache::GetChannelSamplingRate(int channel, KTime& rate)
{
    if (!CheckQMChannel(channel))
        return false;
    if (!mImpl->mCacheFile->IsChannelRegular(channel)) {
        SetError(eChannelSamplingIrregular);
        return false;
    }
    int ticks = 0;
    if (!mImpl->mCacheFile->GetChannelSamplingRate(channel, &ticks)) {
        SetError(eErrorRetrievingSamplingRate);
        return false;
    }
    // The rate is a span of time, not a frequency: 200 ticks become 1/30 of a second.
    rate = TicksToTime(ticks);
    return true;
}

bool KZelCache::GetChannelSampleCount(int channel, unsigned& count)
{
    if (!CheckQMChannel(channel))
        return false;
    count = mImpl->mCacheFile->GetChannelSampleCount(channel);
    return true;
}

bool KZelCache::GetChannelPointCount(int channel, KTime time, unsigned& count)
{
    if (!CheckQMChannel(channel))
        return false;
    KTime start, end;
    if (!GetAnimationRange(channel, start, end))
        return false;
    int ticks = 0;
    // Both ends of the range belong to it. The comparison uses the full KTime, so a time a single
    // KTime tick past the end is refused although it would convert to the last cache tick.
    if (time < start || time > end || !TimeToTicks(time, ticks)) {
        SetError(eTimeOutOfRange);
        return false;
    }
    if (!mImpl->mCacheFile->GetChannelPointCount(channel, ticks, &count)) {
        SetError(eErrorRetrievingPointCount);
        return false;
    }
    return true;
}

bool KZelCache::GetAnimationRange(int channel, KTime& start, KTime& end)
{
    if (channel < 0 || !CheckQM() || channel >= mImpl->mCacheFile->GetChannelCount())
        return false;
    int first = 0, last = 0;
    if (!mImpl->mCacheFile->GetChannelStartTime(channel, &first) || !mImpl->mCacheFile->GetChannelEndTime(channel, &last))
        return false;
    // Written only after both ends were read, so a failure leaves the caller's two values alone.
    start = TicksToTime(first);
    end = TicksToTime(last);
    return true;
}

bool KZelCache::GetCacheType(EQMFileCount& count)
{
    if (!CheckQM())
        return false;
    // 0 is the library's code for a single file; other values are taken as one file per frame.
    count = mImpl->mCacheFile->GetCacheType() == 0 ? eSingleFile : eOneFilePerFrame;
    return true;
}

int KZelCache::GetCacheDataFileCount()
{
    if (!mImpl || GetCacheFileFormat() != eQM || !mImpl->mCacheFile)
        return 0;
    const unsigned files = mImpl->mCacheFile->GetDataFileCount();
    // The library's list has one entry in front that is not counted here: 4 entries give 3 files,
    // with the indices 0 to 2. The test for 0 keeps the unsigned subtraction from wrapping.
    return files == 0 ? 0 : static_cast<int>(std::min<unsigned>(files - 1, INT_MAX));
}

bool KZelCache::GetCacheDataFileName(int index, KString& relative, KString& absolute)
{
    if (!CheckQM())
        return false;
    if (index < 0 || index >= GetCacheDataFileCount()) {
        SetError(eInvalidFileIndex);
        return false;
    }
    char* name = nullptr;
    // Skips the same first entry that GetCacheDataFileCount leaves out, so index 0 asks for entry
    // 1.
    if (!mImpl->mCacheFile->GetDataFileName(index + 1, &name)) {
        SetError(eErrorRetrievingDataFileName);
        return false;
    }
    absolute = name;
    std::free(name);
    absolute.ReplaceAll('\\', '/');
    KString folder = mCacheFile.Get();
    folder.ReplaceAll('\\', '/');
    // A relative name without a folder keeps the data file's name alone.
    folder = ExtractDirectoryFromFilePath(folder.Buffer());
    const KString file = ExtractFileName(absolute.Buffer(), true);
    // Joins the folder of the stored relative cache name to the data file's own name: with
    // caches/run.xml stored, a data file /tmp/x/run1.dat gives caches/run1.dat.
    relative = folder.IsEmpty() ? file : folder + "/" + file;
    return true;
}

bool KZelCache::EnableMultiChannelFetching(bool multiChannelFetching)
{
    if (!CheckQM())
        return false;
    mImpl->mCacheFile->EnableMultiChannelFetching(multiChannelFetching);
    return true;
}

bool KZelCache::GetNextTimeWithData(KTime time, KTime& next, int channel)
{
    if (!CheckQM())
        return false;
    // -1 asks for the next data of any channel; other values must be valid indices.
    if (channel != -1 && (channel < 0 || channel >= mImpl->mCacheFile->GetChannelCount())) {
        SetError(eInvalidChannelIndex);
        return false;
    }
    int ticks = 0;
    if (!TimeToTicks(time, ticks)) {
        SetError(eTimeOutOfRange);
        return false;
    }
    int found = 0;
    // The time has already been cut to a whole cache tick. When nothing is found the answer is
    // false, next keeps its value and no error is set here.
    const bool any = channel == -1;
    if (any ? !mImpl->mCacheFile->GetNextTimeWithDataAnyChannel(ticks, &found)
            : !mImpl->mCacheFile->GetNextTimeWithData(channel, ticks, &found))
        return false;
    next = TicksToTime(found);
    return true;
}

int KZelCache::GetDataCount(int channel)
{
    unsigned count = 0;
    // A count above INT_MAX is held there. 0 means an empty channel or a failure;
    // GetChannelSampleCount tells the two apart.
    return GetChannelSampleCount(channel, count) ? static_cast<int>(std::min<unsigned>(count, INT_MAX)) : 0;
}

bool KZelCache::GetDataTime(int channel, unsigned index, KTime& time)
{
    if (!CheckQMChannel(channel))
        return false;
    int ticks = 0;
    if (!mImpl->mCacheFile->GetDataTime(channel, index, &ticks))
        return false;
    time = TicksToTime(ticks);
    return true;
}

double KZelCache::GetSamplingFrameRate()
{
    switch (GetCacheFileFormat()) {
    case eQM: {
        if (!CheckQM())
            return 0.0;
        const int timePerFrame = mImpl->mCacheFile->GetTimePerFrame();
        // Computed back from a whole number of ticks, so it can differ from the rate given at
        // opening: 29.97 was stored as 200 and comes back as 30. The test for 0 keeps out the
        // division by zero that a rate above 6000 would lead to.
        return timePerFrame == 0 ? 0.0 : 6000.0 / timePerFrame;
    }
    case ePC2:
        return CheckPC2(eReadOnly) ? static_cast<double>(mImpl->mPC2File->GetSampleRate()) : 0.0;
    default:
        SetError(eInvalidCacheFormat);
        return 0.0;
    }
}

KTime KZelCache::GetCacheTimePerFrame()
{
    const double rate = GetSamplingFrameRate();
    // A rate below 1 has no whole frames a second to divide by.
    if (!(rate >= 1.0) || rate >= 9.2e18)
        return KTime(0);
    // The fraction of the rate is dropped before the division; 24 gives 1,924,423,250 KTime ticks.
    // The test above also stops NaN and the 0.0 of a failed query, and its upper limit keeps the
    // cast within 64 bits.
    return KTime(46186158000LL / static_cast<int64_t>(rate));
}

unsigned KZelCache::GetSampleCount()
{
    return CheckPC2(eReadOnly) ? static_cast<unsigned>(mImpl->mPC2File->GetSampleCount()) : 0;
}

unsigned KZelCache::GetPointCount()
{
    // Counts coordinates, not points: 100 points give 300. Read of a sample compares its
    // pointCount with the header's 100, so this result does not fit there unchanged.
    return CheckPC2(eReadOnly) ? static_cast<unsigned>(mImpl->mPC2File->GetPointCount()) * 3 : 0;
}

double KZelCache::GetFrameStartOffset()
{
    return CheckPC2(eReadOnly) ? static_cast<double>(mImpl->mPC2File->GetStartFrame()) : 0.0;
}

// Values of a QM cache.

namespace {

/// An array from the allocation hooks, freed when it goes.
template <typename Value>
class TemporaryValues
{
public:
    // Asks for one byte when count is 0, so that a null pointer can be taken as a failed
    // allocation.
    explicit TemporaryValues(size_t count)
        : mValues(static_cast<Value*>(ZelSdkMalloc(count ? count * sizeof(Value) : 1)))
    {
    }
    ~TemporaryValues() { ZelSdkFree(mValues); }
    // A copy would free the same array a second time.
    TemporaryValues(const TemporaryValues&) = delete;
    TemporaryValues& operator=(const TemporaryValues&) = delete;
    Value* Get() const { return mValues; }

private:
    Value* mValues;
};

/// The library type the caller's values are stored as straight, and the one they are
/// converted through (double <-> float); 0 when the type takes no values of Value.
template <typename Value>
bool TypeTakes(int type, bool& straight)
{
    // Integers go to and from 32-bit integer channels only; they are not converted.
    if constexpr (std::is_same<Value, int>::value) {
        straight = true;
        return type == KZelCache::eInt32Array;
    } else {
        const bool doubles = type == KZelCache::eDoubleArray || type == KZelCache::eDoubleVectorArray;
        const bool floats = type == KZelCache::eFloatArray || type == KZelCache::eFloatVectorArray;
        // With doubles, an eDoubleVectorArray channel is straight, while an eFloatVectorArray one
        // is accepted but has to go through a temporary array of floats.
        straight = std::is_same<Value, double>::value ? doubles : floats;
        return doubles || floats;
    }
}

// For int this names double, which merely lets WriteValues compile for int; integers are straight
// and no value passes through that type.
template <typename Value>
using OtherValue = typename std::conditional<std::is_same<Value, double>::value, float, double>::type;

} // namespace

// count is in elements of the channel's type, so a vector channel fills three values for each and
// the buffer must have room for them. Data goes right into the buffer when the types match,
// otherwise through a temporary array. A time with fewer or more elements than asked for is a
// failure, and the buffer may have been written by then.
template <typename Value>
bool KZelCache::ReadValues(int channel, KTime& time, Value* buffer, unsigned count)
{
    if (!CheckQM())
        return false;
    if (mImpl->mOpenFlag != eReadOnly) {
        SetError(eInvalidOpenFlag);
        return false;
    }
    if (!buffer)
        return false;
    EQMDataType type = eUnknownData;
    if (!GetChannelDataType(channel, type))
        return false;
    int ticks = 0;
    if (!TimeToTicks(time, ticks)) {
        SetError(eTimeOutOfRange);
        return false;
    }
    bool straight = false;
    if (!TypeTakes<Value>(type, straight)) {
        SetError(eErrorDataTypeNotSupported);
        return false;
    }
    // The library takes the count as an int.
    if (count > INT_MAX) {
        SetError(eErrorReadingSamples);
        return false;
    }
    int read = static_cast<int>(count);
    if (straight) {
        void* data = buffer;
        if (!mImpl->mCacheFile->ReadData(channel, ticks, &data, &read) || read != static_cast<int>(count)) {
            SetError(eErrorReadingSamples);
            return false;
        }
        return true;
    }
    if constexpr (!std::is_same<Value, int>::value) {
        // 10 vectors need 30 values in the temporary array, but the count exchanged with the
        // library stays 10.
        const size_t values = static_cast<size_t>(count) * (IsVectorType(type) ? 3 : 1);
        TemporaryValues<OtherValue<Value>> temporary(values);
        if (!temporary.Get())
            return false;
        void* data = temporary.Get();
        if (!mImpl->mCacheFile->ReadData(channel, ticks, &data, &read) || read != static_cast<int>(count)) {
            SetError(eErrorReadingSamples);
            return false;
        }
        for (size_t i = 0; i < values; ++i)
            buffer[i] = static_cast<Value>(temporary.Get()[i]);
        return true;
    }
    // Needed for the compiler: integers are straight and have returned above, and the other types
    // return from the conversion.
    return false;
}

bool KZelCache::Read(int channel, KTime& time, int* buffer, unsigned count) { return ReadValues(channel, time, buffer, count); }

bool KZelCache::Read(int channel, KTime& time, double* buffer, unsigned count)
{
    return ReadValues(channel, time, buffer, count);
}

bool KZelCache::Read(int channel, KTime& time, float* buffer, unsigned count)
{
    return ReadValues(channel, time, buffer, count);
}

// Starts one time that several channels can share. Until EndWriteAt, Write passes its data on
// without a BeginWrite and EndWrite of its own.
bool KZelCache::BeginWriteAt(KTime& time)
{
    if (!CheckQM())
        return false;
    if (mImpl->mOpenFlag != eWriteOnly) {
        SetError(eInvalidOpenFlag);
        return false;
    }
    int ticks = 0;
    if (!TimeToTicks(time, ticks)) {
        SetError(eTimeOutOfRange);
        return false;
    }
    mImpl->mWriteBegun = true;
    mImpl->mCacheFile->BeginWrite(ticks);
    return true;
}

bool KZelCache::EndWriteAt()
{
    if (!CheckQM())
        return false;
    if (mImpl->mOpenFlag != eWriteOnly) {
        SetError(eInvalidOpenFlag);
        return false;
    }
    mImpl->mCacheFile->EndWrite();
    // From here on a cache with one channel again wraps each Write by itself, and one with several
    // refuses it.
    mImpl->mWriteBegun = false;
    return true;
}

// Checks and converts as ReadValues does, in the other direction: the caller's buffer stays
// unchanged and holds three values per element for vector channels. Data joins the time begun by
// BeginWriteAt, or makes up a whole time by itself.
template <typename Value>
bool KZelCache::WriteValues(int channel, KTime& time, Value* buffer, unsigned count)
{
    if (!buffer || !CheckQM())
        return false;
    if (mImpl->mOpenFlag != eWriteOnly) {
        SetError(eInvalidOpenFlag);
        return false;
    }
    EQMDataType type = eUnknownData;
    if (!GetChannelDataType(channel, type))
        return false;
    // Wrapping a single write would end the time before the other channels had theirs, so a cache
    // with several channels needs the explicit call.
    if (!mImpl->mWriteBegun && mImpl->mCacheFile->GetChannelCount() > 1) {
        SetError(eBeginWriteAtNotCalled);
        return false;
    }
    bool straight = false;
    if (!TypeTakes<Value>(type, straight)) {
        SetError(eErrorDataTypeNotSupported);
        return false;
    }
    int ticks = 0;
    if (!TimeToTicks(time, ticks)) {
        SetError(eTimeOutOfRange);
        return false;
    }
    if (count > INT_MAX) {
        SetError(eErrorWritingSamples);
        return false;
    }
    const void* data = buffer;
    // Declared outside the branch below because data may point into it until WriteData has run.
    // Matching types need no array and pass 0.
    TemporaryValues<OtherValue<Value>> temporary(straight ? 0 : static_cast<size_t>(count) * (IsVectorType(type) ? 3 : 1));
    if (!straight) {
        if (!temporary.Get())
            return false;
        const size_t values = static_cast<size_t>(count) * (IsVectorType(type) ? 3 : 1);
        for (size_t i = 0; i < values; ++i)
            temporary.Get()[i] = static_cast<OtherValue<Value>>(buffer[i]);
        data = temporary.Get();
    }
    vqCacheFileInterface& cache = *mImpl->mCacheFile;
    bool written = false;
    if (mImpl->mWriteBegun) {
        written = cache.WriteData(channel, ticks, data, static_cast<int>(count));
    } else {
        // A cache of one channel writes a whole time; its end must be complete too.
        const bool begun = cache.BeginWrite(ticks);
        written = begun && cache.WriteData(channel, ticks, data, static_cast<int>(count));
        // EndWrite stands before written in the condition, so that a time once begun is ended even
        // when its data failed. The result is true only if all three steps worked.
        written = (begun ? cache.EndWrite() : false) && written;
    }
    if (!written)
        SetError(eErrorWritingSamples);
    return written;
}

bool KZelCache::Write(int channel, KTime& time, int* buffer, unsigned count) { return WriteValues(channel, time, buffer, count); }

bool KZelCache::Write(int channel, KTime& time, double* buffer, unsigned count)
{
    return WriteValues(channel, time, buffer, count);
}

bool KZelCache::Write(int channel, KTime& time, float* buffer, unsigned count)
{
    return WriteValues(channel, time, buffer, count);
}

// Samples of a PC2 file.

bool KZelCache::Read(unsigned sample, double* buffer, unsigned pointCount)
{
    if (!CheckPC2(eReadOnly) || !buffer)
        return false;
    vqPointCache2IO& file = *mImpl->mPC2File;
    // The buffer is sized only for the header's count, which the file was checked to hold.
    if (pointCount != static_cast<unsigned>(file.GetPointCount()) || sample > INT_MAX) {
        SetError(eErrorReadingSamples);
        return false;
    }
    const size_t values = static_cast<size_t>(pointCount) * 3;
    // The buffer only grows and is kept between calls, so reading sample after sample allocates
    // once.
    if (mImpl->mSampleBufferSize < values) {
        ZelSdkFree(mImpl->mSampleBuffer);
        // Set to 0 before allocating: if that fails, the size agrees with the null pointer and the
        // next call tries again.
        mImpl->mSampleBufferSize = 0;
        mImpl->mSampleBuffer = static_cast<float*>(ZelSdkMalloc(values * sizeof(float)));
        if (!mImpl->mSampleBuffer) {
            SetError(eErrorReadingSamples);
            return false;
        }
        mImpl->mSampleBufferSize = static_cast<uint32_t>(values);
    }
    int points = static_cast<int>(pointCount);
    // The file holds floats; they are read into the record's buffer and then widened into the
    // caller's doubles.
    if (!file.ReadSample(static_cast<int>(sample), mImpl->mSampleBuffer, &points)) {
        SetError(eErrorReadingSamples);
        return false;
    }
    for (size_t i = 0; i < values; ++i)
        buffer[i] = mImpl->mSampleBuffer[i];
    return true;
}

bool KZelCache::Write(unsigned sample, double* buffer)
{
    if (!buffer || !CheckPC2(eWriteOnly))
        return false;
    vqPointCache2IO& file = *mImpl->mPC2File;
    // No count is passed, so the buffer must hold three doubles for each point the file was opened
    // with: 300 for 100 points.
    const size_t values = static_cast<size_t>(file.GetPointCount()) * 3;
    if (mImpl->mSampleBufferSize < values) {
        ZelSdkFree(mImpl->mSampleBuffer);
        mImpl->mSampleBufferSize = 0;
        mImpl->mSampleBuffer = static_cast<float*>(ZelSdkMalloc(values * sizeof(float)));
        if (!mImpl->mSampleBuffer) {
            SetError(eErrorWritingSamples);
            return false;
        }
        mImpl->mSampleBufferSize = static_cast<uint32_t>(values);
    }
    // Values are narrowed to float, so what is read back has float precision.
    for (size_t i = 0; i < values; ++i)
        mImpl->mSampleBuffer[i] = static_cast<float>(buffer[i]);
    // The size test comes first because the number is cast to int. Whether the sample lies within
    // the file's count is left to WriteSample.
    if (sample > INT_MAX || !file.WriteSample(static_cast<int>(sample), mImpl->mSampleBuffer)) {
        SetError(eErrorWritingSamples);
        return false;
    }
    return true;
}

// Conversions.

bool KZelCache::ConvertFromPC2ToQM(EQMFileCount fileCount, double frameRate)
{
    if (!mImpl)
        return false;
    if (!FrameRateIsValid(frameRate)) {
        SetError(eInvalidSamplingRate);
        return false;
    }
    if (GetCacheFileFormat() != ePC2)
        return false;
    KZelCacheFileNames names;
    KString notFound;
    // Takes the absolute name with the extension it has; ".pc2" is applied only to the relative
    // name when the first file is missing.
    if (!ResolveCacheFileNames(mCacheFile.Get(), mCacheAbsoluteFile.Get(), ".pc2", false, names, notFound)) {
        mImpl->mError.SetLastError(eCacheFileNotFound, notFound.Buffer());
        return false;
    }
    // The QM cache goes next to the source, under its name without extension. This object's own
    // names and format stay as they were, so it still describes the PC2 file.
    if (!ConvertPC2ToQM(names.mAbsolute.Buffer(), names.mDirectory.Buffer(),
                        ExtractFileName(names.mAbsolute.Buffer(), false).Buffer(), fileCount == eOneFilePerFrame,
                        TimePerFrame(frameRate))) {
        SetError(eConversionFromPC2Failed);
        return false;
    }
    return true;
}

bool KZelCache::ConvertFromQMToPC2(double frameRate, unsigned channel)
{
    if (!mImpl)
        return false;
    if (!FrameRateIsValid(frameRate)) {
        SetError(eInvalidSamplingRate);
        return false;
    }
    if (GetCacheFileFormat() != eQM)
        return false;
    KZelCacheFileNames names;
    KString notFound;
    if (!ResolveCacheFileNames(mCacheFile.Get(), mCacheAbsoluteFile.Get(), ".xml", false, names, notFound)) {
        mImpl->mError.SetLastError(eCacheFileNotFound, notFound.Buffer());
        return false;
    }
    // The description's name with "pc2" for its last three characters.
    KString pc2 = names.mAbsolute;
    const size_t length = pc2.GetLen();
    // /a/run.xml becomes /a/run.pc2. The cut goes by length and not by the dot, so the name needs
    // an extension of three characters.
    pc2 = (length >= 3 ? pc2.Left(length - 3) : KString()) + "pc2";
    // A single channel is converted, the one the caller names; the frame rate is passed as ticks
    // per frame, 200 for 30.
    if (!ConvertQMToPC2(pc2.Buffer(), names.mDirectory.Buffer(), ExtractFileName(pc2.Buffer(), false).Buffer(), channel,
                        TimePerFrame(frameRate))) {
        SetError(eConversionFromQMFailed);
        return false;
    }
    return true;
}

} // namespace zelsdk_2012_0
