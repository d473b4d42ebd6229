// The read-ahead thread of a multi-file cache and the reader's side of it.
//
// Locks: the thread takes the current-time mutex and the channels' mutexes only while it holds
// the buffer mutex; the state mutex is never held with another; a reader takes one at a time.

#include "components/vqCache/vqcachefileaccessor.h"

#include "components/vqCache/vqcachechannel.h"
#include "components/vqCache/vqcachefileio.h"
#include "components/vqCache/vqcachelibrarylock.h"
#include "components/vqCache/vqthread.h"

#include <algorithm>
#include <cstdio>
#include <new>

namespace zelsdk_2012_0 {

bool vqCacheFileAccessor::IsRunning() const
{
    vqScopedLock lock(mStateMutex);
    return mReadAheadRunning;
}

bool vqCacheFileAccessor::IsMultiThreadReading() const { return mStateMutex && IsRunning(); }

int vqCacheFileAccessor::GetReferenceCount() const
{
    vqScopedLock lock(mStateMutex);
    return mReferences;
}

unsigned vqCacheFileAccessor::GetBufferSize() const
{
    vqScopedLock lock(mBufferMutex);
    return mBufferSize;
}

void vqCacheFileAccessor::SetBufferSize(unsigned size)
{
    if (size < 3)
        return;
    vqScopedLock lock(mBufferMutex);
    mBufferSize = size;
}

void vqCacheFileAccessor::ShrinkBuffer()
{
    vqScopedLock lock(mBufferMutex);
    const unsigned step = std::max(1u, static_cast<unsigned>(mBufferSize * 0.1));
    if (mBufferSize >= step)
        SetBufferSize(mBufferSize - step);
}

bool vqCacheFileAccessor::startMultiThreadRead(bool verbose)
{
    if (IsMultiThreadReading())
        return false;
    mVerbose = verbose;
    LoadAllChannelTimes();
    try {
        if (!mStateMutex)
            mStateMutex = new vqThread::Mutex();
        if (!mWorkSemaphore)
            mWorkSemaphore = new vqThread::Semaphore(0);
        if (!mDataReadySemaphore)
            mDataReadySemaphore = new vqThread::Semaphore(0);
        if (!mTimeMutex)
            mTimeMutex = new vqThread::Mutex();
        if (!mBufferMutex)
            mBufferMutex = new vqThread::Mutex();
    } catch (...) {
        std::fputs("Error: semaphore creation failed in vqCacheFileAccessor::startMultiThreadRead()\n", stdout);
        return false;
    }
    {
        vqScopedLock lock(mBufferMutex);
        mUnloadableTimes.clear();
    }
    {
        vqScopedLock lock(mStateMutex);
        mReadAheadRunning = true;
        ++mGeneration;
        ++mReferences;
    }
    if (vqThread::Thread::StartDetached(&vqCacheFileAccessor::ReadAheadThread, this))
        return true;
    // Readers would wait for a thread that never came.
    vqScopedLock lock(mStateMutex);
    mReadAheadRunning = false;
    --mReferences;
    return false;
}

bool vqCacheFileAccessor::StopMultiThreadRead()
{
    if (!mStateMutex)
        return false;
    {
        vqScopedLock lock(mStateMutex);
        if (!mReadAheadRunning)
            return false;
        mReadAheadRunning = false;
    }
    mWorkSemaphore->Post();
    return true;
}

void vqCacheFileAccessor::WaitForReadAheadWork()
{
    if (mWorkSemaphore)
        mWorkSemaphore->Wait();
}

void vqCacheFileAccessor::PostDataReady()
{
    if (mDataReadySemaphore)
        mDataReadySemaphore->Post();
}

void vqCacheFileAccessor::SetReadAheadIO(vqCacheFileIO* io)
{
    vqScopedLock lock(mBufferMutex);
    mReadAheadIO = io;
}

void vqCacheFileAccessor::DeleteReadAheadIO()
{
    vqCacheFileIO* io = nullptr;
    {
        vqScopedLock lock(mBufferMutex);
        std::swap(io, mReadAheadIO);
    }
    if (io)
        io->Close();
    delete io;
}

void vqCacheFileAccessor::ReadAheadThread(void* argument)
{
    static_cast<vqCacheFileAccessor*>(argument)->RunReadAhead();
}

void vqCacheFileAccessor::RunReadAhead()
{
    unsigned generation = 0;
    {
        vqScopedLock lock(mStateMutex);
        generation = mGeneration;
    }
    // The thread's own IO: a thread stopped and replaced by a new start may still finish its
    // last step beside the new one, each through its own file.
    vqCacheFileIO* io = new (std::nothrow) vqCacheFileIffIO(vqCacheFileIO::kRead);
    if (io && mFileKind == kOneFile)
        io->Open(GetOneFileName());
    SetReadAheadIO(io);
    const auto keepRunning = [this, generation] {
        vqScopedLock lock(mStateMutex);
        return mReadAheadRunning && mGeneration == generation;
    };
    while (io && keepRunning()) {
        vqThread::MutexLock buffer(mBufferMutex);
        buffer.Acquire();
        int t = 0;
        if (!FindTimeToBuffer(t)) {
            buffer.Release();
            WaitForReadAheadWork();
            continue;
        }
        // A load that leaves a channel's sample missing (the file holds no record of it, or one
        // of another count) failed too, or the thread would load the same time forever.
        if (!BufferTimeAhead(t, io) || LacksBufferedSample(t)) {
            // Not tried again until a reader asks for it: a missing file does not make the
            // thread spin, and the reader waiting for it is told.
            mUnloadableTimes.push_back(t);
            buffer.Release();
            ShrinkBuffer();
        } else {
            buffer.Release();
        }
        PostDataReady();
    }
    {
        vqScopedLock lock(mBufferMutex);
        if (mReadAheadIO == io)
            mReadAheadIO = nullptr;
    }
    {
        // A thread that ends on its own (no IO) is not left marked as running for readers.
        vqScopedLock lock(mStateMutex);
        if (mGeneration == generation)
            mReadAheadRunning = false;
    }
    if (io)
        io->Close();
    delete io;
    // A reader still waiting learns that nothing more will come, and a thread of a newer start
    // gets back a wake-up this one may have taken.
    PostDataReady();
    if (mWorkSemaphore)
        mWorkSemaphore->Post();
    Release();
}

bool vqCacheFileAccessor::IsUnloadable(int t) const
{
    return std::find(mUnloadableTimes.begin(), mUnloadableTimes.end(), t) != mUnloadableTimes.end();
}

void vqCacheFileAccessor::ForgetUnloadable(int t)
{
    vqScopedLock lock(mBufferMutex);
    mUnloadableTimes.erase(std::remove(mUnloadableTimes.begin(), mUnloadableTimes.end(), t), mUnloadableTimes.end());
}

bool vqCacheFileAccessor::FindTimeToBuffer(int& t)
{
    int current = 0;
    if (!GetCurrentTime(current))
        return false;
    std::vector<int> times;
    CollectBufferTimes(current, times, false);
    for (size_t i = 0; i < times.size(); ++i) {
        if (IsUnloadable(times[i]) || !LacksBufferedSample(times[i]))
            continue;
        t = times[i];
        if (mVerbose)
            std::printf("cacheBuffer %d%% full\n",
                        static_cast<int>(static_cast<float>(i) / static_cast<float>(times.size()) * 100.0f));
        return true;
    }
    return false;
}

bool vqCacheFileAccessor::LacksBufferedSample(int t) const
{
    for (const vqCacheChannel* channel : mChannels) {
        unsigned position = 0;
        if (channel->HasDataAt(t) && !channel->FindSample(t, position, true))
            return true;
    }
    return false;
}

bool vqCacheFileAccessor::BufferTimeAhead(int t) { return BufferTimeAhead(t, mReadAheadIO); }

bool vqCacheFileAccessor::BufferTimeAhead(int t, vqCacheFileIO* io)
{
    int current = t;
    GetCurrentTime(current);
    std::vector<int> times;
    CollectBufferTimes(current, times, false);
    return BufferTime(t, times, io);
}

bool vqCacheFileAccessor::GetChannelPointCountLocked(unsigned index, int t, unsigned& count)
{
    if (!IsMultiThreadReading())
        return GetChannelPointCount(index, t, count);
    if (!mBufferMutex)
        return false;
    vqScopedLock lock(mBufferMutex);
    return GetChannelPointCount(index, t, count);
}

bool vqCacheFileAccessor::ReadBufferedAhead(vqCacheChannel& channel, int t, int count, void** data, int& countOut)
{
    if (channel.CopySample(*data, count, t)) {
        SetCurrentTime(t);
        countOut = count;
        return true;
    }
    // Asked again: the thread tries a time it failed on once more.
    ForgetUnloadable(t);
    SetCurrentTime(t);
    for (;;) {
        if (channel.CopySample(*data, count, t)) {
            countOut = count;
            return true;
        }
        void* sample = nullptr;
        int stored = 0;
        if (channel.GetSample(t, sample, stored)) {
            // Buffered with another count: the stored count tells the caller what to ask for.
            countOut = stored;
            return false;
        }
        {
            vqScopedLock lock(mBufferMutex);
            if (IsUnloadable(t))
                return false;
        }
        if (!IsRunning())
            return false;
        mDataReadySemaphore->Wait();
    }
}

} // namespace zelsdk_2012_0
