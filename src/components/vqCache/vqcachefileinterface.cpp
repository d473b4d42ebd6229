/*
 * Puts plain C types in front of a cache accessor, which does the real work of describing, reading
 * and writing the cache. The usual path of a call is to turn away a null accessor or a bad channel
 * number, convert UTF-8 text to IString, pass the call on, and hand the result back through a
 * pointer or as malloc text. Opening also creates the vqCacheFileIffIO that the accessor uses for
 * the data files. To write a cache, OpenForWrite comes first, then channels are added, since
 * WriteData refuses a channel the accessor does not count, and Close finishes the work.
 */
#include "components/vqCache/vqcachefileinterface.h"

#include "components/vqCache/vqcachefileaccessor.h"
#include "components/vqCache/vqcachefileio.h"

#include <cstdlib>
#include <cstring>
#include <new>
#include <string>

namespace zelsdk_2012_0 {

using vqString::IString;

namespace {

IString FromUtf8(const char* text)
{
    // Null gives an empty string, so callers may pass optional texts straight through.
    if (!text)
        return IString();
    // strncmp stops at a terminating zero, so a text shorter than the three-byte mark is not read
    // past its end.
    if (std::strncmp(text, "\xEF\xBB\xBF", 3) == 0)
        text += 3;
    return IString(text, vqString::kEncodingUTF8);
}

/// A malloc copy of the text's UTF-8 form; null without memory.
char* ToUtf8Copy(const IString& text)
{
    const std::string bytes = text.AsUTF8();
    // One byte more than the text, so that the copy below takes the terminating zero along.
    char* copy = static_cast<char*>(std::malloc(bytes.size() + 1));
    if (copy)
        std::memcpy(copy, bytes.c_str(), bytes.size() + 1);
    return copy;
}

// Answers false when there is nowhere to put the copy or no memory for it; in the second case *out
// has been set to null. The getters call it last, so nothing is allocated unless the lookup
// succeeded.
bool ToUtf8Copy(const IString& text, char** out)
{
    if (!out)
        return false;
    *out = ToUtf8Copy(text);
    return *out != nullptr;
}

// Guards the channel calls: once it answers true, the accessor is not null and the number can be
// cast to unsigned. With 3 channels it accepts 0 to 2. The sign is tested before the cast, because
// -1 would otherwise turn into a huge unsigned number.
bool ValidChannel(const vqCacheFileAccessor* accessor, int channel)
{
    return accessor && channel >= 0 && static_cast<unsigned>(channel) < accessor->GetChannelCount();
}

} // namespace

vqCacheFileInterface::vqCacheFileInterface() : mAccessor(vqCacheFileAccessor::Create()) {}

vqCacheFileInterface::~vqCacheFileInterface()
{
    // The accessor is null when the constructor could not create one; there is then nothing to
    // stop or release.
    if (!mAccessor)
        return;
    // Nobody could stop a thread whose accessor has no other owner left.
    mAccessor->StopMultiThreadRead();
    mAccessor->Release();
}

bool vqCacheFileInterface::OpenForRead(const char* name, const char* directory)
{
    if (!mAccessor)
        return false;
    vqCacheFileIO* io = new (std::nothrow) vqCacheFileIffIO(vqCacheFileIO::kRead);
    if (!io)
        return false;
    // The reader is handed over before the description is read, and the local pointer is used
    // again below to open the single data file. The accessor must therefore keep this object as
    // its file IO in between.
    mAccessor->SetFileIO(io);
    if (!mAccessor->ReadDescription(FromUtf8(name), FromUtf8(directory)))
        return false;
    // The kind is known only once the description has been read, so this choice cannot move
    // further up.
    switch (mAccessor->GetFileKind()) {
    case vqCacheFileAccessor::kOneFile:
        return io->Open(mAccessor->GetOneFileName());
    case vqCacheFileAccessor::kOneFilePerFrame:
        return true;
    default:
        return false;
    }
}

bool vqCacheFileInterface::OpenForWrite(const char* directory, const char* name, int oneFilePerFrame, int timePerFrame)
{
    if (!mAccessor)
        return false;
    mAccessor->SetDirectory(FromUtf8(directory));
    mAccessor->SetBaseName(FromUtf8(name));
    // Other values are refused before a kind is set or a writer is made; the directory and base
    // name have already been stored by then.
    if (oneFilePerFrame != 0 && oneFilePerFrame != 1)
        return false;
    mAccessor->SetFileKind(oneFilePerFrame ? vqCacheFileAccessor::kOneFilePerFrame : vqCacheFileAccessor::kOneFile);
    mAccessor->SetTimePerFrame(timePerFrame);
    vqCacheFileIO* io = new (std::nothrow) vqCacheFileIffIO(vqCacheFileIO::kWrite);
    if (!io)
        return false;
    mAccessor->SetFileIO(io);
    // With one file per frame there is no single file to start, so nothing is opened here.
    if (oneFilePerFrame)
        return true;
    // The header has to be the first thing in the file, because opening it for reading expects the
    // header group before the channel groups.
    return io->Open(mAccessor->GetOneFileName()) && io->WriteHeader(IString(L"0.1"), 0, 1);
}

bool vqCacheFileInterface::AddChannel(const char* name, const char* interpretation, int dataType, unsigned* index)
{
    unsigned added = 0;
    const bool result = mAccessor && mAccessor->AddChannel(FromUtf8(name), FromUtf8(interpretation), dataType, added);
    // The index is written on failure too; without an accessor it becomes 0, so callers must go by
    // the returned value and not by the index.
    if (index)
        *index = added;
    return result;
}

bool vqCacheFileInterface::Close()
{
    if (!mAccessor)
        return false;
    // The one data file is put in place first: a description must not announce what is not there.
    bool closed = true;
    vqCacheFileIO* io = mAccessor->GetFileIO();
    // Only a writer with a file open is closed here. A reader keeps its file, and a cache of one
    // file per frame may have none open at this point.
    if (io && io->GetMode() != vqCacheFileIO::kRead && io->IsOpen())
        closed = io->Close();
    return mAccessor->WriteDescriptionFile() && closed;
}

char* vqCacheFileInterface::GetDirectory() const { return mAccessor ? ToUtf8Copy(mAccessor->GetDirectory()) : nullptr; }

char* vqCacheFileInterface::GetName() const { return mAccessor ? ToUtf8Copy(mAccessor->GetBaseName()) : nullptr; }

int vqCacheFileInterface::GetCacheType() const
{
    // The whole comparison is the condition of the choice, so a missing accessor answers 1, just
    // like a kind other than kOneFile.
    return mAccessor && mAccessor->GetFileKind() == vqCacheFileAccessor::kOneFile ? 0 : 1;
}

int vqCacheFileInterface::GetTimePerFrame() const { return mAccessor ? mAccessor->GetTimePerFrame() : 0; }

int vqCacheFileInterface::GetChannelCount() const
{
    return mAccessor ? static_cast<int>(mAccessor->GetChannelCount()) : 0;
}

bool vqCacheFileInterface::GetChannelIndex(const char* name, unsigned* index) const
{
    unsigned found = 0;
    // A null name is refused here, since FromUtf8 would turn it into a search for the empty name.
    // *index stays as it was when nothing is found.
    if (!mAccessor || !name || !mAccessor->GetChannelIndex(FromUtf8(name), found))
        return false;
    if (index)
        *index = found;
    return true;
}

bool vqCacheFileInterface::GetChannelName(int channel, char** name) const
{
    IString text;
    return ValidChannel(mAccessor, channel) && mAccessor->GetChannelName(static_cast<unsigned>(channel), text) &&
           ToUtf8Copy(text, name);
}

bool vqCacheFileInterface::GetChannelDataType(int channel, int* type) const
{
    // The value goes through a local, so the caller's variable changes only on success. The time
    // and point count getters below work the same way.
    int code = 0;
    if (!ValidChannel(mAccessor, channel) || !type || !mAccessor->GetChannelDataType(static_cast<unsigned>(channel), code))
        return false;
    *type = code;
    return true;
}

bool vqCacheFileInterface::GetChannelInterpretation(int channel, char** text) const
{
    IString interpretation;
    return ValidChannel(mAccessor, channel) &&
           mAccessor->GetChannelInterpretation(static_cast<unsigned>(channel), interpretation) &&
           ToUtf8Copy(interpretation, text);
}

bool vqCacheFileInterface::IsChannelRegular(int channel) const
{
    return ValidChannel(mAccessor, channel) && mAccessor->IsChannelRegular(static_cast<unsigned>(channel));
}

bool vqCacheFileInterface::GetChannelSamplingRate(int channel, int* ticks) const
{
    int rate = 0;
    const bool found = ValidChannel(mAccessor, channel) && mAccessor->GetChannelSamplingRate(static_cast<unsigned>(channel), rate);
    // Unlike its neighbours, this getter writes on failure too: *ticks becomes 0 when no rate was
    // found. With a null pointer the answer is false even if there is a rate.
    if (ticks)
        *ticks = found ? rate : 0;
    return found && ticks;
}

bool vqCacheFileInterface::GetChannelStartTime(int channel, int* ticks) const
{
    int t = 0;
    if (!ticks || !ValidChannel(mAccessor, channel) || !mAccessor->GetChannelStartTime(static_cast<unsigned>(channel), t))
        return false;
    *ticks = t;
    return true;
}

bool vqCacheFileInterface::GetChannelEndTime(int channel, int* ticks) const
{
    int t = 0;
    if (!ticks || !ValidChannel(mAccessor, channel) || !mAccessor->GetChannelEndTime(static_cast<unsigned>(channel), t))
        return false;
    *ticks = t;
    return true;
}

unsigned vqCacheFileInterface::GetChannelSampleCount(int channel)
{
    if (!ValidChannel(mAccessor, channel))
        return 0;
    const int count = mAccessor->GetChannelSampleCount(static_cast<unsigned>(channel));
    // A negative count from the accessor becomes 0; cast directly, -1 would read as about four
    // billion samples.
    return count > 0 ? static_cast<unsigned>(count) : 0;
}

bool vqCacheFileInterface::GetDataTime(int channel, unsigned n, int* ticks)
{
    int t = 0;
    if (!ticks || !ValidChannel(mAccessor, channel) || !mAccessor->GetDataTime(static_cast<unsigned>(channel), n, t))
        return false;
    *ticks = t;
    return true;
}

bool vqCacheFileInterface::GetNextTimeWithData(int channel, int ticks, int* next)
{
    int t = 0;
    if (!next || !ValidChannel(mAccessor, channel) ||
        !mAccessor->GetNextTimeWithData(static_cast<unsigned>(channel), ticks, t))
        return false;
    *next = t;
    return true;
}

bool vqCacheFileInterface::GetNextTimeWithDataAnyChannel(int ticks, int* next)
{
    int t = 0;
    if (!next || !mAccessor || !mAccessor->GetNextTimeWithDataAnyChannel(ticks, t))
        return false;
    *next = t;
    return true;
}

bool vqCacheFileInterface::GetChannelPointCount(int channel, int ticks, unsigned* count)
{
    unsigned points = 0;
    if (!count || !ValidChannel(mAccessor, channel) ||
        !mAccessor->GetChannelPointCountLocked(static_cast<unsigned>(channel), ticks, points))
        return false;
    *count = points;
    return true;
}

unsigned vqCacheFileInterface::GetDataFileCount() { return mAccessor ? mAccessor->GetDataFileCount() : 0; }

bool vqCacheFileInterface::GetDataFileName(int n, char** name)
{
    IString text;
    // Only negative numbers are stopped here; whether n is too large is left to the accessor's
    // answer.
    return mAccessor && n >= 0 && mAccessor->GetDataFileName(static_cast<unsigned>(n), text) && ToUtf8Copy(text, name);
}

bool vqCacheFileInterface::ReadData(int channel, int ticks, void** buffer, int* count)
{
    // These early refusals leave *count at the capacity the caller put in. After them it is
    // overwritten, even when the read fails, so it must be set again before the next call.
    if (!count || !buffer || !ValidChannel(mAccessor, channel))
        return false;
    int read = 0;
    const bool result = mAccessor->ReadData(static_cast<unsigned>(channel), ticks, *count, buffer, read);
    *count = read;
    return result;
}

bool vqCacheFileInterface::BeginWrite(int ticks) { return mAccessor && mAccessor->BeginWrite(ticks); }

bool vqCacheFileInterface::WriteData(int channel, int ticks, const void* data, int count)
{
    return ValidChannel(mAccessor, channel) && mAccessor->WriteData(static_cast<unsigned>(channel), ticks, data, count);
}

bool vqCacheFileInterface::EndWrite() { return mAccessor && mAccessor->EndWrite(); }

bool vqCacheFileInterface::EnableMultiChannelFetching(bool on)
{
    if (!mAccessor)
        return false;
    mAccessor->SetMultiChannelFetching(on);
    // The times are loaded whichever way the flag was set, and the answer tells only whether that
    // loading worked.
    return mAccessor->LoadAllChannelTimes();
}

bool vqCacheFileInterface::UseNewDataFileIO()
{
    if (!mAccessor)
        return false;
    vqCacheFileIO* io = new (std::nothrow) vqCacheFileIffIO(vqCacheFileIO::kWrite);
    // The accessor takes the writer over only when it answers true; otherwise it still belongs to
    // this function and is deleted below. Deleting null, after a failed allocation, does nothing.
    if (io && mAccessor->UseNewDataFileIO(io))
        return true;
    delete io;
    return false;
}

bool vqCacheFileInterface::CopyChannelData(vqCacheFileInterface& source, int sourceChannel, vqCacheFileInterface& target,
                                           int targetChannel, int ticks)
{
    // The two numbers are checked against their own caches, since source and target may have
    // different channel counts.
    return ValidChannel(source.mAccessor, sourceChannel) && ValidChannel(target.mAccessor, targetChannel) &&
           vqCacheFileAccessor::CopyChannelData(*source.mAccessor, static_cast<unsigned>(sourceChannel),
                                                *target.mAccessor, static_cast<unsigned>(targetChannel), ticks, false);
}

bool vqCacheFileInterface::StartReadAhead(int verbose) { return mAccessor && mAccessor->startMultiThreadRead(verbose != 0); }

bool vqCacheFileInterface::StopReadAhead() { return mAccessor && mAccessor->StopMultiThreadRead(); }

bool vqCacheFileInterface::IsReadAheadRunning() const { return mAccessor && mAccessor->IsMultiThreadReading(); }

void vqCacheFileInterface::SetReadAheadBufferSize(unsigned size)
{
    if (mAccessor)
        mAccessor->SetBufferSize(size);
}

} // namespace zelsdk_2012_0
