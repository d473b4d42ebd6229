#ifndef ZEL_FORMATS_NATIVE_KZELSTREAMVIEW_H
#define ZEL_FORMATS_NATIVE_KZELSTREAMVIEW_H
// Internal: not part of the interface.

#include "core/kfile.h"

namespace zelsdk_2012_0 {

/// The caller's stream as the field engine sees it. Closing the project closes its file:
/// here that puts the stream back where it stood and leaves it open, for the caller (the
/// importer reads the same stream after the registry's probes). Nothing is written to it.
class KStreamView : public KFile
{
public:
    explicit KStreamView(KFile& stream) : mStream(stream), mStart(stream.GetPosition())
    {
        mFileMode = kRead;
        mFullFileName = stream.GetFullFileName();
    }

    bool Close() override
    {
        if (mStart >= 0)
            mStream.SetPosition(mStart);
        return true;
    }
    uint64_t Read(void* data, uint64_t count) override { return mStream.Read(data, count); }
    char* ReadString(char* buffer, int size, bool word) override { return mStream.ReadString(buffer, size, word); }
    uint64_t Write(const void*, uint64_t) override { return 0; }
    void Seek(kSeekPos origin, long offset) override { mStream.Seek(origin, offset); }
    long GetPosition() const override { return mStream.GetPosition(); }
    void SetPosition(long position) override { mStream.SetPosition(position); }
    bool IsOpened() const override { return mStream.IsOpened(); }
    const KString& GetFullFileName() override { return mFullFileName; }
    kFileMode GetFileMode() const override { return kRead; }
    int GetError() override { return mStream.GetError(); }
    void ClearError() override { mStream.ClearError(); }
    bool EndOfFile() override { return mStream.EndOfFile(); }
    int Truncate(uint64_t) override { return -1; }
    void* GetMemoryFileInfo(uint32_t& size) override { return mStream.GetMemoryFileInfo(size); }

private:
    KFile& mStream;
    long mStart;
};

} // namespace zelsdk_2012_0

#endif
