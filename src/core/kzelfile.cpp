/*
 * Forwards file operations to a KFile that the constructor builds in a block from ZelSdkMalloc and
 * the destructor takes down again. If that block cannot be had, mFile stays null for the object's
 * lifetime and the calls fall back on a fixed answer such as false, 0 or a null pointer. Remove
 * and Rename work from names alone and do not touch mFile.
 */
#include "core/kfile.h"

#include "core/kzelmemoryallocator.h"
#include "platform/clocale.h"

#include <cstdarg>
#include <new>

namespace zelsdk_2012_0 {

KZelFile::KZelFile() : mFile(nullptr)
{
    void* block = ZelSdkMalloc(sizeof(KFile));
    if (block)
        mFile = new (block) KFile();
}

KZelFile::~KZelFile()
{
    if (!mFile)
        return;
    // Construction was in place, so destruction is too: the destructor runs first, then the block
    // goes back through the free hook. A plain delete would bypass that hook.
    mFile->~KFile();
    ZelSdkFree(mFile);
}

bool KZelFile::Open(const char* name, eFileMode mode, bool text)
{
    // The cast carries the number over unchanged, so eFileMode and kFileMode must keep equal
    // values for equal modes. GetFileMode casts back under the same rule.
    return mFile && mFile->Open(name, static_cast<kFileMode>(mode), text);
}

bool KZelFile::Open(const char* name, const char* mode) { return mFile && mFile->Open(name, mode); }
bool KZelFile::IsOpened() const { return mFile && mFile->IsOpened(); }
// Without a KFile there is nothing to close, which counts as success, unlike the false given by
// Open and IsOpened.
bool KZelFile::Close() { return !mFile || mFile->Close(); }
uint64_t KZelFile::Read(void* data, uint64_t count) { return mFile ? mFile->Read(data, count) : 0; }

char* KZelFile::ReadString(char* buffer, int size, bool word)
{
    return mFile ? mFile->ReadString(buffer, size, word) : nullptr;
}

int KZelFile::ReadInt32(int* value, bool swap) { return mFile ? mFile->ReadInt32(value, swap) : 0; }
unsigned int KZelFile::ReadUInt32(unsigned int* value, bool swap) { return mFile ? mFile->ReadUInt32(value, swap) : 0; }
short KZelFile::ReadInt16(short* value, bool swap) { return mFile ? mFile->ReadInt16(value, swap) : 0; }

unsigned short KZelFile::ReadUInt16(unsigned short* value, bool swap)
{
    return mFile ? mFile->ReadUInt16(value, swap) : 0;
}

char KZelFile::ReadChar(char* value) { return mFile ? mFile->ReadChar(value) : 0; }
unsigned char KZelFile::ReadUChar(unsigned char* value) { return mFile ? mFile->ReadUChar(value) : 0; }
uint64_t KZelFile::Write(const void* data, uint64_t count) { return mFile ? mFile->Write(data, count) : 0; }

void KZelFile::Format(const char* format, ...)
{
    if (!mFile || !format)
        return;
    std::va_list arguments;
    va_start(arguments, format);
    // The whole text is built before anything is written, so no fixed buffer limits its length.
    const std::string text = platform::FormatCLocale(format, arguments);
    va_end(arguments);
    // Handed over as data, never as a format: a "%" in the text stays one.
    mFile->Write(text.data(), text.size());
}

void KZelFile::Seek(eSeekPos origin, long offset)
{
    if (mFile)
        mFile->Seek(static_cast<kSeekPos>(origin), offset);
}

long KZelFile::GetPosition() const { return mFile ? mFile->GetPosition() : 0; }

void KZelFile::SetPosition(long position)
{
    if (mFile)
        mFile->SetPosition(position);
}

bool KZelFile::EndOfFile() { return mFile && mFile->EndOfFile(); }
// eRead is also the answer without a KFile, so it does not prove that a file is open.
KZelFile::eFileMode KZelFile::GetFileMode() const { return mFile ? static_cast<eFileMode>(mFile->GetFileMode()) : eRead; }
int KZelFile::GetError() { return mFile ? mFile->GetError() : 0; }

void KZelFile::ClearError()
{
    if (mFile)
        mFile->ClearError();
}

// Without a KFile this gives -1, whereas GetError gives 0.
int KZelFile::Truncate(uint64_t size) { return mFile ? mFile->Truncate(size) : -1; }
const char* KZelFile::GetFullFileName() { return mFile ? mFile->GetFullFileName().Buffer() : ""; }
int KZelFile::Remove(const char* name) { return KFile::Remove(KString(name)); }
int KZelFile::Rename(const char* from, const char* to) { return KFile::Rename(KString(from), KString(to)); }

} // namespace zelsdk_2012_0
