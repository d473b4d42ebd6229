#ifndef ZEL_CORE_KZELSTREAM_H
#define ZEL_CORE_KZELSTREAM_H

#include "core/kstring.h"

#include <cstdint>
#include <cstdio>
#include <string>

namespace zelsdk_2012_0 {

/// The minimal byte stream through which objects write and read their content.
class KZelStream
{
public:
    virtual ~KZelStream();
    virtual int GetState();
    virtual bool Open();
    virtual bool Close();
    virtual bool CloseAndRemove();
    /// The count written or read; 0 for a closed stream or a size below 1.
    virtual int Write(const void* data, int size);
    virtual int Read(void* data, int size);
};

/// A stream over a temporary file of its own: created exclusively (mode 0600) in a new
/// private folder (mode 0700) under the temporary folder, named with the prefix "tolp".
/// Both are removed by CloseAndRemove and by the destructor, since no one else knows the name.
class KZelTempFileStream : public KZelStream
{
public:
    enum { eNeverOpened = 0, eOpen = 1, eRemoved = 2 };

    KZelTempFileStream();
    ~KZelTempFileStream() override;
    KZelTempFileStream(const KZelTempFileStream&) = delete;
    KZelTempFileStream& operator=(const KZelTempFileStream&) = delete;

    /// 1 open; 2 closed after a removal; else 0.
    int GetState() override;
    /// True when already open; a stream that was closed opens a new file.
    bool Open() override;
    bool Close() override;
    bool CloseAndRemove() override;
    int Write(const void* data, int size) override;
    int Read(void* data, int size) override;

    // Positioning for the store that owns the stream.
    bool SeekTo(int64_t offset);
    bool SeekToEnd();
    int64_t Tell();
    bool Flush();
    /// The file's path; empty until the first open and after a removal.
    const KString& GetFileName() const { return mFileName; }

private:
    std::FILE* mStream;
    bool mOpen;
    bool mRemoved;
    KString mFileName;
    std::string mFolder;
};

} // namespace zelsdk_2012_0

#endif
