/*
 * Implements a stack of file layers. A layer with a next layer hands each operation down to it,
 * and the bottom layer hands it to the one file object it holds. Opening creates or borrows that
 * object and settles the read or write mode that subclasses consult when they close. Writes pass
 * through WriteBelow, which remembers a shortfall until ClearError or a newly adopted file resets
 * it. A layer with neither a next layer nor a file answers with neutral values such as 0, null or
 * end of file.
 */
#include "fileio/kchainedfile.h"

#include "core/kzelmemoryallocator.h"
#include "platform/clocale.h"

#include <cstdarg>
#include <cstring>
#include <string>

namespace zelsdk_2012_0 {

namespace {

KFile* MakeDiskFile(unsigned int cacheSize)
{
    if (cacheSize == 0)
        return ZelSdkAllocObject<KFile>();
    KCachedFile* cached = ZelSdkAllocObject<KCachedFile>();
    if (cached)
        cached->SetCacheSize(cacheSize);
    return cached;
}

} // namespace

void* KChainedFile::operator new(size_t size) noexcept { return ZelSdkMalloc(size); }

void KChainedFile::operator delete(void* block) noexcept { ZelSdkFree(block); }

KChainedFile::KChainedFile(int start, KChainedFile* next, EMode mode, bool ownsNext)
    : mStart(start), mNext(next), mMode(mode), mOwnsNext(ownsNext), mFile(nullptr), mOwnsFile(true),
      mShortWrite(false)
{
}

KChainedFile::~KChainedFile()
{
    // A next layer that is not owned stays alive. Deleting null is harmless, so a bottom layer
    // needs no test of its own.
    if (mOwnsNext)
        delete mNext;
    mNext = nullptr;
    // Adopting null destroys an owned file and merely lets go of a borrowed one.
    AdoptFile(nullptr, true);
}

void KChainedFile::AdoptFile(KFile* file, bool owned)
{
    // mOwnsFile still describes the old file here, so this test has to run before the new values
    // are stored.
    if (mFile && mOwnsFile)
        ZelSdkFreeObject(mFile);
    mFile = file;
    mOwnsFile = owned;
    mShortWrite = false;
}

bool KChainedFile::Open(void* buffer, uint32_t size, bool growable)
{
    if (mNext)
        return mNext->Open(buffer, size, growable);
    KMemoryFile* memory = ZelSdkAllocObject<KMemoryFile>();
    AdoptFile(memory, true);
    // The mode is eRead even for a growable block. That does not stop writing, because WriteBelow
    // does not look at the mode.
    mMode = memory && memory->Open(buffer, size, growable) ? eRead : eClosed;
    return mMode != eClosed;
}

bool KChainedFile::Open(KFile* file)
{
    if (mNext) {
        const bool opened = mNext->Open(file);
        // This layer mirrors the mode the layer below derived from the file, so GetMode answers
        // alike on both.
        mMode = mNext->GetMode();
        return opened;
    }
    AdoptFile(file, false);
    if (!file) {
        mMode = eClosed;
        return false;
    }
    // A file that can be written counts as eWrite even if it can be read too. The result tells
    // only that a file was given; GetMode tells how it may be used.
    switch (file->GetFileMode()) {
    case kRead:
        mMode = eRead;
        break;
    case kWrite:
    case kReadWrite:
    case kAppend:
        mMode = eWrite;
        break;
    default:
        mMode = eClosed;
    }
    return true;
}

bool KChainedFile::Open(const char* name, const char* modeText, unsigned int cacheSize)
{
    if (mNext)
        return mNext->Open(name, modeText, cacheSize);
    KFile* file = MakeDiskFile(cacheSize);
    AdoptFile(file, true);
    const bool opened = file && modeText && file->Open(name, modeText);
    // "r+b" gives eRead because it holds an 'r', while "w+b" gives eWrite. modeText is searched
    // only after a successful open, which already requires it to be non-null.
    mMode = !opened ? eClosed : (std::strchr(modeText, 'r') ? eRead : eWrite);
    return opened;
}

bool KChainedFile::Open(const char* name, kFileMode mode, bool text, unsigned int cacheSize)
{
    if (mNext)
        return mNext->Open(name, mode, text, cacheSize);
    KFile* file = MakeDiskFile(cacheSize);
    AdoptFile(file, true);
    const bool opened = file && file->Open(name, mode, text);
    mMode = !opened ? eClosed : (mode == kRead ? eRead : eWrite);
    return opened;
}

bool KChainedFile::Close()
{
    // The mode is dropped first, so a subclass that depends on it, as KCrcFile::Close does, must
    // test it before calling this method.
    mMode = eClosed;
    if (mNext)
        return mNext->Close();
    if (!mFile)
        return true;
    // This result is kept and joined with that of the second close, which stands left of && and so
    // runs even after a failure here.
    bool closed = mFile->Close();
    // A cached file only writes out its cache; the stream itself must go too, so that a
    // failing close is seen and the file can be renamed or opened again at once.
    if (mOwnsFile)
        closed = mFile->KFile::Close() && closed;
    return closed;
}

uint64_t KChainedFile::Read(void* buffer, uint64_t count)
{
    if (mNext)
        return mNext->Read(buffer, count);
    return mFile ? mFile->Read(buffer, count) : 0;
}

char* KChainedFile::ReadString(char* buffer, int size)
{
    if (mNext)
        return mNext->ReadString(buffer, size);
    return mFile ? mFile->ReadString(buffer, size, false) : nullptr;
}

uint64_t KChainedFile::WriteBelow(const void* buffer, uint64_t count)
{
    uint64_t written = 0;
    if (mNext)
        written = mNext->Write(buffer, count);
    else if (mFile)
        written = mFile->Write(buffer, count);
    // A null buffer is not counted as a short write. Asking for 16 bytes and getting 10 written
    // sets the flag, and later complete writes do not clear it.
    if (buffer && written < count)
        mShortWrite = true;
    return written;
}

// WriteBelow is not virtual, so a subclass that overrides Write can send finished bytes down
// without re-entering its own Write.
uint64_t KChainedFile::Write(const void* buffer, uint64_t count) { return WriteBelow(buffer, count); }

void KChainedFile::Seek(kSeekPos from, long offset)
{
    if (mNext)
        mNext->Seek(from, offset);
    else if (mFile)
        mFile->Seek(from, offset);
}

long KChainedFile::GetPosition() const
{
    if (mNext)
        return mNext->GetPosition();
    return mFile ? mFile->GetPosition() : 0;
}

void KChainedFile::SetPosition(long position)
{
    if (mNext)
        mNext->SetPosition(position);
    else if (mFile)
        mFile->SetPosition(position);
}

bool KChainedFile::IsOpened() const
{
    if (mNext)
        return mNext->IsOpened();
    return mFile && mFile->IsOpened();
}

const KString& KChainedFile::GetFullFileName() const
{
    // A static object lets the empty name be returned by reference.
    static const KString kNoName;
    if (mNext)
        return mNext->GetFullFileName();
    return mFile ? mFile->GetFullFileName() : kNoName;
}

int KChainedFile::GetError()
{
    int error = 0;
    if (mNext)
        error = mNext->GetError();
    else if (mFile)
        error = mFile->GetError();
    // A code from below wins; the remembered short write becomes 1 only when nothing below reports
    // an error.
    return error != 0 ? error : (mShortWrite ? 1 : 0);
}

void KChainedFile::ClearError()
{
    mShortWrite = false;
    if (mNext)
        mNext->ClearError();
    else if (mFile)
        mFile->ClearError();
}

bool KChainedFile::EndOfFile()
{
    if (mNext)
        return mNext->EndOfFile();
    // Without a file the layer counts as at its end, so a loop that reads up to the end stops.
    return mFile ? mFile->EndOfFile() : true;
}

void KChainedFile::Format(const char* format, ...)
{
    if (!format)
        return;
    std::va_list arguments;
    va_start(arguments, format);
    const std::string text = platform::FormatCLocale(format, arguments);
    va_end(arguments);
    // Through the layer's own Write, so that a layer that changes bytes changes these too.
    if (!text.empty())
        Write(text.data(), text.size());
}

int KChainedFile::Truncate(uint64_t size)
{
    if (mNext)
        return mNext->Truncate(size);
    return mFile ? mFile->Truncate(size) : -1;
}

void* KChainedFile::GetMemoryFileInfo(uint32_t& size)
{
    if (mNext)
        return mNext->GetMemoryFileInfo(size);
    size = 0;
    return mFile ? mFile->GetMemoryFileInfo(size) : nullptr;
}

} // namespace zelsdk_2012_0
