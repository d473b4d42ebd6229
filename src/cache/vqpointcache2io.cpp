#include "cache/vqpointcache2io.h"

namespace zelsdk_2012_0 {

vqPointCache2IO::vqPointCache2IO()
    : mFile(nullptr), mFileVersion(0), mPointCount(0), mStartFrame(0.0f), mSampleRate(0.0f), mSampleCount(0),
      mFramesWritten(0)
{
}

vqPointCache2IO::~vqPointCache2IO()
{
    if (mFile)
        std::fclose(mFile);
}

} // namespace zelsdk_2012_0
