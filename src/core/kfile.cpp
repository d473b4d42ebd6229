#include "core/kfile.h"

#include "core/klinereader.h"
#include "core/kzelmemoryallocator.h"
#include "platform/clocale.h"
#include "platform/files.h"

#include <algorithm>
#include <cstdarg>
#include <cstring>
#include <new>

namespace zelsdk_2012_0 {

namespace {

// Reads a stream byte by byte while its lock is held.
class StreamSource
{
public:
    explicit StreamSource(std::FILE* stream) : mStream(stream) { platform::LockStream(stream); }
    ~StreamSource() { platform::UnlockStream(mStream); }
    StreamSource(const StreamSource&) = delete;
    StreamSource& operator=(const StreamSource&) = delete;

    int Get() { return platform::GetCharUnlocked(mStream); }
    void Unget(int c) { std::ungetc(c, mStream); }

private:
    std::FILE* mStream;
};

kFileMode ModeOfText(const char* mode)
{
    if (std::strchr(mode, '+'))
        return kReadWrite;
    if (std::strchr(mode, 'a'))
        return kAppend;
    return std::strchr(mode, 'w') ? kWrite : kRead;
}

void ReverseBytes(unsigned char* bytes, size_t count) { std::reverse(bytes, bytes + count); }

} // namespace

struct KFile::KFileHandle
{
    std::FILE* mStream = nullptr;
    bool mOpened = false;
};

char* KFgets(char* buffer, int size, std::FILE* stream)
{
    if (!buffer || size <= 0 || !stream)
        return nullptr;
    StreamSource source(stream);
    return detail::ReadLine(source, buffer, size);
}

bool WideCharFileOpen(std::FILE*& stream, const char* name, const char* mode)
{
    stream = platform::OpenFile(name, mode);
    return stream != nullptr;
}

KFile::KFile() : mFileMode(kRead), mHandle(nullptr)
{
    void* block = ZelSdkMalloc(sizeof(KFileHandle));
    if (block)
        mHandle = new (block) KFileHandle();
}

KFile::~KFile()
{
    if (!mHandle)
        return;
    KFile::Close();
    mHandle->~KFileHandle();
    ZelSdkFree(mHandle);
}

std::FILE* KFile::GetStream() const
{
    return (mHandle && mHandle->mOpened) ? mHandle->mStream : nullptr;
}

bool KFile::Open(const char* name, const char* mode)
{
    mFullFileName = name;
    if (!mHandle || !mode)
        return false;
    KFile::Close();
    mHandle->mOpened = WideCharFileOpen(mHandle->mStream, name, mode);
    if (mHandle->mOpened)
        mFileMode = ModeOfText(mode);
    return mHandle->mOpened;
}

bool KFile::Open(const char* name, kFileMode mode, bool text)
{
    static const char* const kModes[] = {"r", "w", "w+", "a"};
    if (mode < kRead || mode > kAppend)
        return false;
    KString modeText(kModes[mode]);
    modeText += text ? "t" : "b";
    return Open(name, modeText.Buffer());
}

bool KFile::Close()
{
    std::FILE* stream = GetStream();
    if (!stream)
        return true;
    mHandle->mOpened = false;
    mHandle->mStream = nullptr;
    const bool failedBefore = std::ferror(stream) != 0;
    return std::fclose(stream) == 0 && !failedBefore;
}

uint64_t KFile::Read(void* data, uint64_t count)
{
    std::FILE* stream = GetStream();
    if (!stream || !data)
        return 0;
    return std::fread(data, 1, static_cast<size_t>(count), stream);
}

char* KFile::ReadString(char* buffer, int size, bool word)
{
    std::FILE* stream = GetStream();
    if (!stream)
        return nullptr;
    if (!word)
        return KFgets(buffer, size, stream);
    StreamSource source(stream);
    return detail::ReadWord(source, buffer, size);
}

bool KFile::ReadNumber(void* value, size_t count, bool swap)
{
    unsigned char bytes[8];
    if (!value || count > sizeof bytes || Read(bytes, count) != count)
        return false;
    if (swap)
        ReverseBytes(bytes, count);
    std::memcpy(value, bytes, count);
    return true;
}

int KFile::ReadInt32(int* value, bool swap)
{
    if (!GetStream() || !value)
        return 0;
    ReadNumber(value, sizeof *value, swap);
    return *value;
}

unsigned int KFile::ReadUInt32(unsigned int* value, bool swap)
{
    if (!GetStream() || !value)
        return 0;
    ReadNumber(value, sizeof *value, swap);
    return *value;
}

short KFile::ReadInt16(short* value, bool swap)
{
    if (!GetStream() || !value)
        return 0;
    ReadNumber(value, sizeof *value, swap);
    return *value;
}

unsigned short KFile::ReadUInt16(unsigned short* value, bool swap)
{
    if (!GetStream() || !value)
        return 0;
    ReadNumber(value, sizeof *value, swap);
    return *value;
}

char KFile::ReadChar(char* value)
{
    if (!GetStream() || !value)
        return 0;
    ReadNumber(value, 1, false);
    return *value;
}

unsigned char KFile::ReadUChar(unsigned char* value)
{
    if (!GetStream() || !value)
        return 0;
    ReadNumber(value, 1, false);
    return *value;
}

uint64_t KFile::Write(const void* data, uint64_t count)
{
    std::FILE* stream = GetStream();
    if (!stream || !data)
        return 0;
    return std::fwrite(data, 1, static_cast<size_t>(count), stream);
}

void KFile::Seek(kSeekPos origin, long offset)
{
    std::FILE* stream = GetStream();
    if (!stream)
        return;
    if (origin == kSeekCurrent)
        platform::SeekFile(stream, offset, SEEK_CUR);
    else if (origin == kSeekEnd)
        platform::SeekFile(stream, offset, SEEK_END);
    else if (offset >= 0)
        platform::SeekFile(stream, offset, SEEK_SET);
}

long KFile::GetPosition() const
{
    std::FILE* stream = GetStream();
    return stream ? static_cast<long>(platform::TellFile(stream)) : 0;
}

void KFile::SetPosition(long position) { Seek(kSeekBegin, position); }

bool KFile::IsOpened() const { return GetStream() != nullptr; }

const KString& KFile::GetFullFileName() { return mFullFileName; }

kFileMode KFile::GetFileMode() const { return mFileMode; }

int KFile::GetError()
{
    std::FILE* stream = GetStream();
    return stream ? std::ferror(stream) : 0;
}

void KFile::ClearError()
{
    if (std::FILE* stream = GetStream())
        std::clearerr(stream);
}

bool KFile::EndOfFile()
{
    std::FILE* stream = GetStream();
    return stream && std::feof(stream) != 0;
}

void KFile::Format(const char* format, ...)
{
    if (!IsOpened() || !format)
        return;
    std::va_list arguments;
    va_start(arguments, format);
    const std::string text = platform::FormatCLocale(format, arguments);
    va_end(arguments);
    Write(text.data(), text.size());
}

int KFile::Truncate(uint64_t size)
{
    std::FILE* stream = GetStream();
    return (stream && platform::TruncateFile(stream, size)) ? 0 : -1;
}

void* KFile::GetMemoryFileInfo(uint32_t& size)
{
    size = 0;
    return nullptr;
}

int KFile::Remove(KString name)
{
    return platform::RemoveFile(name.Buffer()) ? 0 : -1;
}

int KFile::Rename(KString from, KString to)
{
    return platform::RenamePath(from.Buffer(), to.Buffer()) ? 0 : -1;
}

} // namespace zelsdk_2012_0
