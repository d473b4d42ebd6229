#ifndef ZEL_COMPONENTS_VQCACHE_VQCACHEFILEACCESSOR_H
#define ZEL_COMPONENTS_VQCACHE_VQCACHEFILEACCESSOR_H

#include "components/vqCache/vqstring.h"

#include <cstdint>
#include <vector>

namespace zelsdk_2012_0 {

class vqCacheChannel;
class vqCacheFileIO;

namespace vqThread {
class Mutex;
class Semaphore;
} // namespace vqThread

/// The access layer of a multi-file cache: where it lives (a directory and a base name),
/// whether it keeps its times in one data file or one file per time, its time per frame, its
/// channels and the extra texts of its description. It reads and writes the description,
/// names the data files, writes one time's records and reads a channel's values at any time,
/// exactly or interpolated. Times are signed cache ticks. Every operation answers false (0, a
/// null array) on failure and leaves the accessor usable; nothing is thrown.
///
/// File names, with directory D, base name B and time per frame F: the description D B ".xml",
/// the data file of a one-file cache D B ".qm", the file of time t of a per-time cache
/// D B "Frame" (t / F) ".qm", or with "Tick" (t % F) before ".qm" when that is above 0.
/// A negative time whose name is another time's cannot be written or read there.
///
/// Shared by its owner and, while it runs, the read-ahead thread: made by Create, given up
/// with Release, never deleted directly.
class vqCacheFileAccessor
{
public:
    enum FileKind
    {
        kNoFiles = 0,
        kOneFile = 1,        ///< one data file for every time
        kOneFilePerFrame = 2 ///< one data file per time
    };

    /// A new accessor holding one reference, its creator's; null without memory.
    static vqCacheFileAccessor* Create();
    void AddReference();
    /// Gives up one reference; the last destroys the accessor.
    void Release();

    // Set-up.

    /// Takes the IO (owned from now on; the one held before is deleted).
    void SetFileIO(vqCacheFileIO* io);
    vqCacheFileIO* GetFileIO() const { return mFileIO; }
    /// Kept ending with a separator: one is appended to a directory that lacks it.
    void SetDirectory(const vqString::IString& directory);
    vqString::IString GetDirectory() const { return mDirectory; }
    void SetBaseName(const vqString::IString& baseName) { mBaseName = baseName; }
    vqString::IString GetBaseName() const { return mBaseName; }
    int GetFileKind() const { return mFileKind; }
    void SetFileKind(int kind) { mFileKind = kind; }
    int GetTimePerFrame() const { return mTimePerFrame; }
    void SetTimePerFrame(int ticks) { mTimePerFrame = ticks; }
    /// Exact reads fill every channel's buffer for the time read.
    bool IsMultiChannelFetching() const { return mMultiChannelFetching; }
    void SetMultiChannelFetching(bool on) { mMultiChannelFetching = on; }
    /// Samples live in the channels' buffers: writes copy into them, exact reads come from them.
    bool IsMemoryMode() const { return mMemoryMode; }
    void SetMemoryMode(bool on) { mMemoryMode = on; }

    // Description.

    /// Reads D B ".xml" and takes over its kind, time per frame, extra texts and the channels
    /// whose names are new. The directory and base name are kept even when reading fails.
    bool ReadDescription(const vqString::IString& baseName, const vqString::IString& directory);
    bool WriteDescription(const vqString::IString& path);
    bool WriteDescriptionFile();
    unsigned GetExtraInfoCount() const { return static_cast<unsigned>(mExtraInfo.size()); }
    /// Nothing when the index is out of range.
    void GetExtraInfo(unsigned index, vqString::IString& text) const;
    void AddExtraInfo(const vqString::IString& text);

    // Channels. An index out of range answers false, 0 or nothing.

    /// index receives the channel count; false when the name is taken.
    bool AddChannel(const vqString::IString& name, const vqString::IString& interpretation, int dataType,
                    unsigned& index);
    /// A channel like another accessor's: its range, rate, sampling and, when irregular, times.
    /// False, adding nothing, for a channel that claims more samples than the data files it
    /// was described with can hold.
    bool AddChannelCopy(const vqCacheChannel& channel);
    /// Adds a copy of every channel (its times loaded first) and the extra texts to the other;
    /// false at the first channel refused.
    bool CopyChannelsTo(vqCacheFileAccessor& other);
    unsigned GetChannelCount() const { return static_cast<unsigned>(mChannels.size()); }
    vqCacheChannel* GetChannel(unsigned index) const;
    /// The first channel of that name.
    bool GetChannelIndex(const vqString::IString& name, unsigned& index) const;
    bool GetChannelName(unsigned index, vqString::IString& name) const;
    bool GetChannelDataType(unsigned index, int& type) const;
    bool GetChannelInterpretation(unsigned index, vqString::IString& interpretation) const;
    bool GetChannelStartTime(unsigned index, int& t) const;
    bool GetChannelEndTime(unsigned index, int& t) const;
    bool GetChannelInterpolation(unsigned index, int& mode) const;
    bool SetChannelInterpolation(unsigned index, int mode);
    bool IsChannelRegular(unsigned index) const;
    /// The rate of a regular channel; 0 and false for an irregular one.
    bool GetChannelSamplingRate(unsigned index, int& rate) const;
    /// Irregular (1) then loads the channel's times.
    bool SetChannelSamplingType(unsigned index, int type);
    /// Types 2 to 6.
    bool IsChannelTypeSupported(unsigned index) const;
    /// The smallest start and largest end over the channels; false without channels.
    bool GetTimeRange(int& start, int& end) const;
    void ClampTimeRanges(int start, int end);

    // Times with data. Irregular channels without times get them from the data files, once.

    bool LoadAllChannelTimes();
    bool LoadChannelTimes(unsigned index);
    bool LoadChannelTimesFromOneFile(unsigned index);
    /// The times of the frame files in the directory, ascending; names that do not spell a
    /// time after B "Frame" are passed over, and times outside the channels' range dropped.
    bool ListDataFileTimes(std::vector<int>& times);
    int GetChannelSampleCount(unsigned index);
    bool GetDataTime(unsigned index, unsigned n, int& t);
    bool GetNextTimeWithData(unsigned index, int t, int& next);
    bool GetNextTimeWithDataAnyChannel(int t, int& next);
    bool GetPreviousTimeWithDataAnyChannel(int t, int& previous);

    // Files.

    static vqString::IString MakeDescriptionFileName(const vqString::IString& directory,
                                                     const vqString::IString& baseName);
    vqString::IString GetOneFileName() const;
    /// Empty when the time per frame is not positive.
    vqString::IString GetFrameFileName(int t) const;
    /// The description counts as file 0.
    unsigned GetDataFileCount();
    bool GetDataFileName(unsigned n, vqString::IString& name);
    /// Only a per-time cache takes the IO (the old one is deleted); otherwise it stays the caller's.
    bool UseNewDataFileIO(vqCacheFileIO* io);

    // Writing one time: BeginWrite, WriteData per channel, EndWrite.

    bool BeginWrite(int t);
    /// The channel records t as a time with data once its record is written.
    bool WriteData(unsigned index, int t, const void* data, int count);
    /// False when the group cannot be ended or the time's file cannot be completed.
    bool EndWrite();
    bool WriteChannelRecord(unsigned index, int t, const void* data, int count);
    /// Memory mode only.
    bool WriteNumber(unsigned index, int t, double value);
    bool ReadNumber(unsigned index, int t, double& value);

    // Reading. count is the caller's point count, data the address of the caller's array
    // pointer (memory mode hands back the buffered array itself), countOut the points delivered.

    /// The exact sample, else the value interpolated between its neighbours.
    bool ReadData(unsigned index, int t, int count, void** data, int& countOut);
    bool ReadSample(unsigned index, int t, int count, void** data, int& countOut);
    bool ReadInterpolated(unsigned index, int t, int count, void** data, int& countOut);
    bool ReadLinear(unsigned index, int t, int t0, int t1, int count, void** data, int& countOut);
    bool ReadCubic(unsigned index, int t, int t0, int t1, int count, void** data, int& countOut);
    static double CatmullRom(double p0, double p1, double p2, double p3, double h);
    static float CatmullRom(float p0, float p1, float p2, float p3, float h);
    /// On a count other than the stored one: false, with the stored count in countOut.
    bool ReadFromDataFile(unsigned index, int t, int count, void** data, int& countOut);
    /// Loads every channel's values of time t into the buffers through the IO, first evicting
    /// one sample (not among keepTimes) from each channel holding more than the buffer size.
    bool BufferTime(int t, const std::vector<int>& keepTimes, vqCacheFileIO* io);
    /// t, up to buffer size - 2 following times with data, then the latest earlier one.
    void CollectBufferTimes(int t, std::vector<int>& times);
    bool HasData(unsigned index, int t);
    /// Leaves the reader inside the time's group, on the channel's record.
    bool FindChannelInDataFile(unsigned index, int t);
    bool GetChannelPointCount(unsigned index, int t, unsigned& count);
    bool ReadPointCountFromDataFile(unsigned index, int t, unsigned& count);
    /// A malloc array of count points of the channel's type; null for types without arrays.
    void* AllocateSampleBuffer(unsigned index, unsigned count) const;
    bool ReadChannelArray(unsigned index, void* data, unsigned count, vqCacheFileIO* io);

    static bool CopyChannelData(vqCacheFileAccessor& source, unsigned sourceIndex, vqCacheFileAccessor& target,
                                unsigned targetIndex, int t, bool fromPrevious);
    static bool CopyChannelDataByName(vqCacheFileAccessor& source, const vqString::IString& sourceName,
                                      vqCacheFileAccessor& target, const vqString::IString& targetName, int t,
                                      bool fromPrevious);

    // The readers' current time, which the buffers are kept around.

    void SetCurrentTime(int t);
    bool GetCurrentTime(int& t);

    // Read-ahead: a thread of the accessor keeps every channel's buffer filled with the
    // readers' current time, the times with data after it and the one before, through an IO
    // of its own; exact reads then come from the buffers, waiting for the thread when needed.
    // A read of a time the thread cannot load fails. Time lists are settled before the thread
    // starts; while it runs they change only under the buffer mutex.

    /// False when the thread runs already or cannot be started (then nothing runs).
    bool startMultiThreadRead(bool verbose);
    /// Asks the thread to end after its current step; false when it did not run.
    bool StopMultiThreadRead();
    bool IsMultiThreadReading() const;
    unsigned GetBufferSize() const;
    /// Sizes below 3 are ignored.
    void SetBufferSize(unsigned size);
    /// Takes a tenth (at least one) off the buffer size, never below 3.
    void ShrinkBuffer();
    /// The thread's step: the first listed time around the current one at which a channel
    /// has data but no buffered sample (times whose load failed are passed over).
    bool FindTimeToBuffer(int& t);
    /// Loads time t through the read-ahead IO, keeping the current time's list.
    bool BufferTimeAhead(int t);
    /// The thread's body; argument is the accessor, which it holds a reference to.
    static void ReadAheadThread(void* accessor);
    /// GetChannelPointCount under the buffer mutex while the thread runs.
    bool GetChannelPointCountLocked(unsigned index, int t, unsigned& count);
    void WaitForReadAheadWork();
    void PostDataReady();
    vqThread::Mutex* GetBufferMutex() const { return mBufferMutex; }
    /// Stores the IO the thread reads through (not owned by the field; the thread deletes it).
    void SetReadAheadIO(vqCacheFileIO* io);
    /// Closes and deletes the IO in the field and clears it.
    void DeleteReadAheadIO();
    /// The holders: the owner, and the thread while it runs.
    int GetReferenceCount() const;

protected:
    vqCacheFileAccessor();
    virtual ~vqCacheFileAccessor();
    vqCacheFileAccessor(const vqCacheFileAccessor&) = delete;
    vqCacheFileAccessor& operator=(const vqCacheFileAccessor&) = delete;

private:
    bool MakeChannel(const vqString::IString& name, const vqString::IString& interpretation, int dataType);
    /// The most samples one channel can have in the data files as they are now.
    int64_t DataFileSampleLimit();
    /// The frame file of t when it is that time's own: false for a time per frame that is
    /// not positive and for a negative time whose name is another time's.
    bool FrameFileFor(int t, vqString::IString& name) const;
    /// Opens t's frame file with a read-mode IO; a writer's IO would replace the file.
    bool OpenFrameForReading(vqCacheFileIO* io, int t);
    /// Enters the channel group of t: by its time in one file, the only one in a frame file.
    bool FindTimeGroup(vqCacheFileIO* io, int t);
    /// Whether the record's data chunk, next in the IO, holds exactly count points of the type.
    bool RecordFits(vqCacheFileIO* io, int dataType, uint32_t count);
    /// Skips what follows a record's count up to the next record.
    void SkipRecordData(vqCacheFileIO* io);
    bool ScanFrameFiles(unsigned index, const std::vector<int>& fileTimes);
    void MarkIrregular(unsigned index);
    bool AllChannelsEmpty() const;
    bool SmallestStart(int& start) const;
    bool NextTimeAnyChannel(int t, int& next) const;
    bool PreviousTimeAnyChannel(int t, int& previous) const;
    /// The buffer list of t; the thread never rescans time lists (loadTimes false).
    void CollectBufferTimes(int t, std::vector<int>& times, bool loadTimes);
    bool BufferTimeAhead(int t, vqCacheFileIO* io);
    /// Exact read while the thread runs: from the buffer, waiting for the thread to load t.
    bool ReadBufferedAhead(vqCacheChannel& channel, int t, int count, void** data, int& countOut);
    /// Whether the thread failed to load t since a reader last asked for it; the buffer mutex is held.
    bool IsUnloadable(int t) const;
    void ForgetUnloadable(int t);
    /// Whether a channel has data at t but no buffered sample there.
    bool LacksBufferedSample(int t) const;
    bool IsRunning() const;
    void RunReadAhead();

    vqCacheFileIO* mFileIO = nullptr;
    vqCacheFileIO* mReadAheadIO = nullptr;
    int mFileKind = kNoFiles;
    bool mMemoryMode = false;
    vqString::IString mDirectory;
    vqString::IString mBaseName;
    int mTimePerFrame = 250;
    bool mMultiChannelFetching = false;
    std::vector<vqString::IString> mExtraInfo;
    std::vector<vqCacheChannel*> mChannels;
    /// Per channel: its times were looked for in the data files.
    std::vector<bool> mTimesScanned;
    int mReferences = 1;
    // Read-ahead state. The locks and semaphores are made by the first start of the
    // read-ahead thread; until then none exists and nothing is locked.
    bool mReadAheadRunning = false;
    vqThread::Semaphore* mWorkSemaphore = nullptr;
    vqThread::Semaphore* mDataReadySemaphore = nullptr;
    unsigned mBufferSize = 3;
    int mCurrentTime = 0;
    bool mHasCurrentTime = false;
    vqThread::Mutex* mStateMutex = nullptr;
    vqThread::Mutex* mTimeMutex = nullptr;
    vqThread::Mutex* mBufferMutex = nullptr;
    bool mVerbose = false;
    /// Starts of the thread; a thread whose start is not the latest ends.
    unsigned mGeneration = 0;
    /// Times the thread could not load (buffer mutex).
    std::vector<int> mUnloadableTimes;
};

} // namespace zelsdk_2012_0

#endif
