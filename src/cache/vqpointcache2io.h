#ifndef ZEL_CACHE_VQPOINTCACHE2IO_H
#define ZEL_CACHE_VQPOINTCACHE2IO_H

#include <cstdint>
#include <cstdio>

namespace zelsdk_2012_0 {

namespace platform {
class FileReplacer;
} // namespace platform

/// A PC2 point-cache file: a 32-byte header ("POINTCACHE2", version 1, point count, start frame,
/// sampling rate, sample count; little-endian) and then each sample's points as x, y, z floats.
/// One object handles one file. Only regular files are read; a file written is made beside its
/// name and put in place when it is closed, so the old file stays until the new one is whole.
class vqPointCache2IO
{
public:
    /// No file; every header value 0.
    vqPointCache2IO();
    /// Closes the file when one is still open (a file being written is put in place).
    virtual ~vqPointCache2IO();
    vqPointCache2IO(const vqPointCache2IO&) = delete;
    vqPointCache2IO& operator=(const vqPointCache2IO&) = delete;

    /// Writing: starts a new file (nothing is written yet). Reading: opens the file and checks
    /// its header; a header that fails a check, or whose point count would not fit one sample
    /// in the file, is refused. An open file is closed first.
    bool Open(const char* path, bool forWrite);
    /// Reads sample index (pointCount points, three floats each). A point count other than the
    /// header's is handed back through the pointer and the read fails; so does a sample the
    /// file does not hold whole.
    bool ReadSample(int index, float* buffer, int* pointCount);
    /// Version 1 and the four values; false for a negative count, a rate that is not positive
    /// or no file being written.
    bool WriteHeader(int pointCount, int sampleCount, float startFrame, float samplingRate);
    /// Samples go in order 0, 1, ... below the sample count, after the header.
    bool WriteSample(int index, const float* data);
    /// A file being written is put in place; false when it could not be completed.
    bool Close();
    /// A file being written is thrown away and the old one left as it was; a file read is closed.
    void Discard();
    bool IsOpen() const;
    bool IsWriting() const { return mWriter != nullptr; }
    static int GetHeaderSize() { return 32; }

    // The header as last read or set, whether a file is open or not.
    int32_t GetFileVersion() const { return mFileVersion; }
    int32_t GetPointCount() const { return mPointCount; }
    float GetStartFrame() const { return mStartFrame; }
    float GetSampleRate() const { return mSampleRate; }
    int32_t GetSampleCount() const { return mSampleCount; }

protected:
    std::FILE* mFile;
    // The header, in file order.
    int32_t mFileVersion;
    int32_t mPointCount;
    float mStartFrame;
    float mSampleRate;
    int32_t mSampleCount;
    /// Frames written since the header was written.
    int32_t mFramesWritten;

private:
    bool ReadHeader();

    platform::FileReplacer* mWriter;
    /// Bytes of the file read, to check offsets before seeking.
    uint64_t mFileSize;
};

} // namespace zelsdk_2012_0

#endif
