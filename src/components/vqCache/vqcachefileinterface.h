#ifndef ZEL_COMPONENTS_VQCACHE_VQCACHEFILEINTERFACE_H
#define ZEL_COMPONENTS_VQCACHE_VQCACHEFILEINTERFACE_H

namespace zelsdk_2012_0 {

class vqCacheFileAccessor;

/// The front end of one multi-file cache (a description document and data files in one
/// directory) for the cache object and the format conversions. Texts handed in are UTF-8 (a
/// leading byte-order mark is skipped); texts handed out are new UTF-8 copies from malloc that
/// the caller frees. Times are cache ticks (1/6000 s). Failures answer false or 0.
class vqCacheFileInterface
{
public:
    /// With a fresh accessor (none when memory runs out: every call then fails).
    vqCacheFileInterface();
    /// Stops the read-ahead, then gives up the accessor.
    virtual ~vqCacheFileInterface();
    vqCacheFileInterface(const vqCacheFileInterface&) = delete;
    vqCacheFileInterface& operator=(const vqCacheFileInterface&) = delete;

    // Opening and closing.

    /// Reads directory + name + ".xml"; a one-file cache opens its ".qm" too, a cache of one
    /// file per time opens its files when they are read.
    bool OpenForRead(const char* name, const char* directory);
    /// oneFilePerFrame 0 or 1. A one-file cache starts its ".qm" at once, with the header
    /// version "0.1" and times 0 to 1; the file is put in place by Close.
    bool OpenForWrite(const char* directory, const char* name, int oneFilePerFrame, int timePerFrame);
    bool AddChannel(const char* name, const char* interpretation, int dataType, unsigned* index = nullptr);
    /// After writing: completes the data file being written and writes the description.
    bool Close();

    // Queries.

    char* GetDirectory() const;
    char* GetName() const;
    /// 0 for one data file, 1 otherwise.
    int GetCacheType() const;
    int GetTimePerFrame() const;
    int GetChannelCount() const;
    bool GetChannelIndex(const char* name, unsigned* index) const;
    bool GetChannelName(int channel, char** name) const;
    bool GetChannelDataType(int channel, int* type) const;
    bool GetChannelInterpretation(int channel, char** text) const;
    bool IsChannelRegular(int channel) const;
    bool GetChannelSamplingRate(int channel, int* ticks) const;
    bool GetChannelStartTime(int channel, int* ticks) const;
    bool GetChannelEndTime(int channel, int* ticks) const;
    unsigned GetChannelSampleCount(int channel);
    bool GetDataTime(int channel, unsigned n, int* ticks);
    bool GetNextTimeWithData(int channel, int ticks, int* next);
    bool GetNextTimeWithDataAnyChannel(int ticks, int* next);
    bool GetChannelPointCount(int channel, int ticks, unsigned* count);
    /// The description counts as file 0.
    unsigned GetDataFileCount();
    bool GetDataFileName(int n, char** name);

    // Data.

    /// count goes in as the capacity (elements, or points of a vector array) and comes back
    /// as the number read.
    bool ReadData(int channel, int ticks, void** buffer, int* count);
    bool BeginWrite(int ticks);
    bool WriteData(int channel, int ticks, const void* data, int count);
    bool EndWrite();
    bool EnableMultiChannelFetching(bool on);
    /// A fresh data-file writer for a cache of one file per time.
    bool UseNewDataFileIO();
    /// The values the source channel holds at exactly that time go into the target channel.
    static bool CopyChannelData(vqCacheFileInterface& source, int sourceChannel, vqCacheFileInterface& target,
                                int targetChannel, int ticks);

    // Read-ahead on a thread of the accessor.

    /// False when it runs already or cannot start.
    bool StartReadAhead(int verbose);
    /// False when it did not run.
    bool StopReadAhead();
    bool IsReadAheadRunning() const;
    /// Sizes below 3 are ignored.
    void SetReadAheadBufferSize(unsigned size);

    /// The accessor itself; null without memory.
    vqCacheFileAccessor* GetAccessor() const { return mAccessor; }

private:
    vqCacheFileAccessor* mAccessor;
};

} // namespace zelsdk_2012_0

#endif
