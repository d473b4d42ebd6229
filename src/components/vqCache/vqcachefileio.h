#ifndef ZEL_COMPONENTS_VQCACHE_VQCACHEFILEIO_H
#define ZEL_COMPONENTS_VQCACHE_VQCACHEFILEIO_H

#include "components/iff/FLIB/vqifffile.h"
#include "components/vqCache/vqifftag.h"
#include "components/vqCache/vqstring.h"

#include <cstdint>
#include <string>

namespace zelsdk_2012_0 {

/// The reader or writer of one data file of a multi-file cache: a header group, then one
/// channel group per written time holding, per channel, its name, its point count and its
/// values. Counts are point counts; arrays are in host byte order. Every operation answers
/// false (0 for ReadSize) on failure and leaves the reader where the failing step stopped.
class vqCacheFileIO
{
public:
    enum Mode
    {
        kRead = 0,
        kWrite = 1, ///< a new file, put in place of the old one when it is closed complete
        kAppend = 2 ///< the end of an existing file
    };

    explicit vqCacheFileIO(int mode) : mMode(mode) {}
    virtual ~vqCacheFileIO();
    vqCacheFileIO(const vqCacheFileIO&) = delete;
    vqCacheFileIO& operator=(const vqCacheFileIO&) = delete;

    /// Opens the file in the object's mode (an open file is closed first); in read mode the
    /// header is read too.
    virtual bool Open(const vqString::IString& path) = 0;
    /// Nothing when no file is open; false when what was written could not be completed.
    virtual bool Close() = 0;
    virtual bool IsOpen() const = 0;
    /// Reads the header group into start, end and version; false in write mode.
    virtual bool ReadHeader() = 0;
    virtual bool WriteHeader(const vqString::IString& version, int start, int end) = 0;
    virtual bool BeginChannelGroup() = 0;
    /// Ends the group being written.
    virtual bool EndGroup() = 0;
    /// Enters the next channel group of the file.
    virtual bool FindChannelGroup() = 0;
    /// Skips the rest of the group being read and leaves it.
    virtual bool LeaveGroup() = 0;
    virtual bool WriteTime(int t) = 0;
    /// Reads the next chunk as the group's time.
    virtual bool ReadTime(int& t) = 0;
    /// Enters the channel group of time t of a one-file cache, searching on from where the
    /// reader stands and starting again from the top once.
    virtual bool FindTime(int t, int& found) = 0;
    virtual bool ReadTimeValue(int& t) = 0;
    /// The next chunk's point count; 0 when it is not a count.
    virtual uint32_t ReadSize() = 0;
    virtual bool WriteDoubleArray(const double* data, uint32_t n) = 0;
    /// The next chunk must hold exactly n points of the type; the array is untouched otherwise.
    virtual bool ReadDoubleArray(double* data, uint32_t n) = 0;
    virtual bool WriteFloatArray(const float* data, uint32_t n) = 0;
    virtual bool ReadIntArray(int32_t* data, uint32_t n) = 0;
    virtual bool WriteIntArray(const int32_t* data, uint32_t n) = 0;
    virtual bool ReadFloatArray(float* data, uint32_t n) = 0;
    virtual bool WriteDoubleVectorArray(const double* data, uint32_t n) = 0;
    virtual bool ReadDoubleVectorArray(double* data, uint32_t n) = 0;
    virtual bool WriteFloatVectorArray(const float* data, uint32_t n) = 0;
    virtual bool ReadFloatVectorArray(float* data, uint32_t n) = 0;
    virtual bool WriteChannelName(const vqString::IString& name) = 0;
    /// Walks the current group to the record of the channel; the reader then stands on its count.
    virtual bool FindChannel(const vqString::IString& name) = 0;
    /// Reads the next chunk as a channel name.
    virtual bool ReadChannelName(vqString::IString& name) = 0;
    /// Opens the file again from its start; only in read mode (reopening a file being written
    /// would throw its content away).
    virtual bool Reopen() = 0;
    /// The tag and size of the next chunk of the current group, left unread; false at a
    /// group or the end.
    virtual bool PeekChunk(vqIffTag& tag, uint32_t& size) = 0;
    /// Skips the next chunk or group of the current group.
    virtual bool SkipChunk() = 0;

    int GetMode() const { return mMode; }
    int GetStartTime() const { return mStartTime; }
    int GetEndTime() const { return mEndTime; }
    vqString::IString GetVersion() const { return mVersion; }

protected:
    int mStartTime = 0;
    int mEndTime = 0;
    vqString::IString mVersion;
    int mMode;
};

/// The data files as IFF files: groups "FOR4", 4-byte alignment, big-endian numbers. Files are
/// opened only as the plain files their names say. A file written is made beside its target
/// and renamed over it when it is closed complete.
class vqCacheFileIffIO : public vqCacheFileIO
{
public:
    explicit vqCacheFileIffIO(int mode);
    ~vqCacheFileIffIO() override;

    bool Open(const vqString::IString& path) override;
    bool Close() override;
    bool IsOpen() const override;
    bool ReadHeader() override;
    bool WriteHeader(const vqString::IString& version, int start, int end) override;
    bool BeginChannelGroup() override;
    bool EndGroup() override;
    bool FindChannelGroup() override;
    bool LeaveGroup() override;
    bool WriteTime(int t) override;
    bool ReadTime(int& t) override;
    bool FindTime(int t, int& found) override;
    bool ReadTimeValue(int& t) override;
    uint32_t ReadSize() override;
    bool WriteDoubleArray(const double* data, uint32_t n) override;
    bool ReadDoubleArray(double* data, uint32_t n) override;
    bool WriteFloatArray(const float* data, uint32_t n) override;
    bool ReadIntArray(int32_t* data, uint32_t n) override;
    bool WriteIntArray(const int32_t* data, uint32_t n) override;
    bool ReadFloatArray(float* data, uint32_t n) override;
    bool WriteDoubleVectorArray(const double* data, uint32_t n) override;
    bool ReadDoubleVectorArray(double* data, uint32_t n) override;
    bool WriteFloatVectorArray(const float* data, uint32_t n) override;
    bool ReadFloatVectorArray(float* data, uint32_t n) override;
    bool WriteChannelName(const vqString::IString& name) override;
    bool FindChannel(const vqString::IString& name) override;
    bool ReadChannelName(vqString::IString& name) override;
    bool Reopen() override;
    bool PeekChunk(vqIffTag& tag, uint32_t& size) override;
    bool SkipChunk() override;

    bool OpenFile(const vqString::IString& path) { return Open(vqString::IString(path)); }
    /// Reads the next chunk; true when it has the tag and is not empty: its text up to the
    /// first zero byte (UTF-8). The chunk is consumed either way.
    bool ReadStringChunk(vqIffTag tag, vqString::IString& text);

    // General chunks, not used by the cache files themselves.
    bool BeginGroup(vqIffTag type);
    bool WriteIntChunk(vqIffTag tag, int32_t value);
    bool ReadIntChunk(vqIffTag tag, int32_t& value);
    bool WriteStringChunk(vqIffTag tag, const vqString::IString& text);
    bool WriteInt3(int32_t value);
    /// 0 on failure.
    int32_t ReadInt3();
    /// One byte, 'T' or 'F'.
    bool WriteBool(bool value);
    bool ReadBool(bool& value);
    /// Enters the next group of the current level, passing over plain chunks.
    bool EnterNextGroup(vqIffTag* type = nullptr);
    /// Enters groups of the current level until one has the type.
    bool FindGroup(vqIffTag type);

    vqIffFile& GetIffFile() { return mFile; }

private:
    bool ReadArray(vqIffTag tag, unsigned wordSize, unsigned wordsPerPoint, void* data, uint32_t n);
    bool WriteArray(vqIffTag tag, unsigned wordSize, unsigned wordsPerPoint, const void* data, uint32_t n);
    /// Leaves every group the reader stands in.
    void LeaveToTop();

    vqIffFile mFile;
    vqString::IString mPath;
    std::string mTemporary; ///< the file being written, renamed over the target at the close
    int mDepth = 0;         ///< groups entered while reading
};

} // namespace zelsdk_2012_0

#endif
