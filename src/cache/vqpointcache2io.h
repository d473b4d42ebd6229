#ifndef ZEL_CACHE_VQPOINTCACHE2IO_H
#define ZEL_CACHE_VQPOINTCACHE2IO_H

#include <cstdint>
#include <cstdio>

namespace zelsdk_2012_0 {

/// A PC2 point-cache file: its handle and the values of its header.
class vqPointCache2IO
{
public:
    /// No file; every header value 0.
    vqPointCache2IO();
    /// Closes the file when one is still open.
    virtual ~vqPointCache2IO();
    vqPointCache2IO(const vqPointCache2IO&) = delete;
    vqPointCache2IO& operator=(const vqPointCache2IO&) = delete;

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
    /// Frames written since the file was created.
    int32_t mFramesWritten;
};

} // namespace zelsdk_2012_0

#endif
