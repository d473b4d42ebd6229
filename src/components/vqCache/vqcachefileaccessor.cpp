/*
 * Keeps the channels of a cache together with the data files behind them, which are either one
 * file for all times or one file per frame time. ReadDescription makes the channels; the times of
 * irregular ones are found later by scanning the data files, the first time a lookup needs them.
 * Writing runs from BeginWrite through WriteData for the channels to EndWrite, and a description
 * written afterwards carries the ranges the channels gathered. The list of channels and the list
 * of scanned flags share their indexes and must grow together. Changes to time lists during
 * loading are made under the buffer mutex.
 */
#include "components/vqCache/vqcachefileaccessor.h"

#include "components/vqCache/vqcachechannel.h"
#include "components/vqCache/vqcachedescriptionio.h"
#include "components/vqCache/vqcachefileio.h"
#include "components/vqCache/vqfile.h"
#include "components/vqCache/vqfiletransport.h"
#include "components/vqCache/vqcachelibrarylock.h"
#include "components/vqCache/vqthread.h"
#include "core/kdynarray.h"

#include <algorithm>
#include <charconv>
#include <climits>
#include <cstdio>
#include <memory>
#include <new>
#include <string>

namespace zelsdk_2012_0 {

using vqString::IString;

namespace {

IString Decimal(int64_t value) { return IString(std::to_string(value).c_str(), vqString::kEncodingUTF8); }

bool IsSeparator(wchar_t c) { return c == L'/' || c == L'\\'; }

/// Digits with an optional leading minus when signed is allowed, and nothing else.
bool ParseDecimal(const std::string& text, bool allowSign, int64_t& value)
{
    const char* first = text.c_str();
    const char* last = first + text.size();
    // An empty text is refused here, and the last test refuses anything left after the digits, so
    // "12a" is no number.
    if (first == last || (!allowSign && *first == '-'))
        return false;
    const auto result = std::from_chars(first, last, value);
    return result.ec == std::errc() && result.ptr == last;
}

/// The time a frame file's name spells after the prefix: frame digits, then optionally "Tick"
/// and tick digits.
bool FrameFileTime(const std::string& rest, int timePerFrame, int64_t& time)
{
    // With 250 ticks per frame, "12Tick50" gives 12 * 250 + 50 = 3050, and "12" alone gives 3000.
    // Without "Tick" the position is npos, and substr then takes the whole text as the frame.
    const size_t tick = rest.find("Tick");
    int64_t frame = 0, ticks = 0;
    if (!ParseDecimal(rest.substr(0, tick), true, frame))
        return false;
    // A "Tick" with no digits after it fails, because ParseDecimal refuses an empty text.
    if (tick != std::string::npos && !ParseDecimal(rest.substr(tick + 4), false, ticks))
        return false;
    // Both are at most 19 digits: the products and sums below cannot overflow 64 bits when
    // the frame is first checked against the range an int time can reach.
    if (frame > INT_MAX || frame < INT_MIN || ticks > INT_MAX)
        return false;
    time = frame * timePerFrame + ticks;
    return time >= INT_MIN && time <= INT_MAX;
}

} // namespace

// Returns null instead of throwing when there is no memory for the object.
vqCacheFileAccessor* vqCacheFileAccessor::Create() { return new (std::nothrow) vqCacheFileAccessor(); }

vqCacheFileAccessor::vqCacheFileAccessor() = default;

vqCacheFileAccessor::~vqCacheFileAccessor()
{
    for (vqCacheChannel* channel : mChannels)
        delete channel;
    // The file is closed while its object still exists; the accessor owns that object and deletes
    // it next.
    if (mFileIO)
        mFileIO->Close();
    delete mFileIO;
    delete mReadAheadIO;
    // An exception leaving a destructor would end the program, so a failure here is only printed.
    // Locks that were never made are null, and deleting null does nothing.
    try {
        delete mWorkSemaphore;
        delete mDataReadySemaphore;
        delete mStateMutex;
        delete mTimeMutex;
        delete mBufferMutex;
    } catch (...) {
        std::fputs("Error:  vqCacheFileAccessor Mutex or semaphore destruct failed\n", stdout);
    }
}

void vqCacheFileAccessor::AddReference()
{
    vqScopedLock lock(mStateMutex);
    ++mReferences;
}

void vqCacheFileAccessor::Release()
{
    // The count is decided under the lock, but the deletion waits until the inner block has let go
    // of it, because the destructor deletes that same mutex.
    bool last = false;
    {
        vqScopedLock lock(mStateMutex);
        last = --mReferences == 0;
    }
    if (last)
        delete this;
}

void vqCacheFileAccessor::SetFileIO(vqCacheFileIO* io)
{
    // Setting the object already in use must do nothing, since the lines below would delete it and
    // then keep the dead pointer. Otherwise the accessor takes ownership of the new one.
    if (io == mFileIO)
        return;
    delete mFileIO;
    mFileIO = io;
}

void vqCacheFileAccessor::SetDirectory(const IString& directory)
{
    mDirectory = directory;
    // File names are made by plain joining, so "cache" becomes "cache/" here. An empty directory
    // stays empty and leaves the names relative to the current folder.
    if (!mDirectory.IsEmpty() && !IsSeparator(mDirectory.At(mDirectory.Length() - 1)))
        mDirectory.Append(L'/');
}

// Description.

bool vqCacheFileAccessor::ReadDescription(const IString& baseName, const IString& directory)
{
    // The names are set before the read because the path is built from them, and they stay set
    // when the read fails. The mode, kind, extra texts and channels change only after it has
    // succeeded.
    SetBaseName(baseName);
    SetDirectory(directory);
    vqCacheDescriptionIO description(MakeDescriptionFileName(mDirectory, mBaseName));
    if (!description.Read())
        return false;
    mMemoryMode = false;
    mFileKind = description.GetKind();
    mTimePerFrame = description.GetTimePerFrame();
    for (unsigned i = 0; i < description.GetExtraCount(); ++i) {
        IString text;
        description.GetExtra(i, text);
        mExtraInfo.push_back(text);
    }
    // Marks where the new channels begin, so that channels present before the call keep their own
    // sample limit.
    const size_t known = mChannels.size();
    for (unsigned i = 0; i < description.GetChannelCount(); ++i) {
        IString name, interpretation;
        int type = kCacheUnknownData;
        unsigned existing = 0;
        description.GetChannelName(i, name);
        // The first channel of a name wins, whether it was there before the call or came earlier
        // in the same document; the later record is ignored.
        if (GetChannelIndex(name, existing))
            continue;
        description.GetChannelInterpretation(i, interpretation);
        description.GetChannelDataType(i, type);
        if (!MakeChannel(name, interpretation, type))
            return false;
        vqCacheChannel* channel = mChannels.back();
        channel->SetSamplingType(description.GetChannelSamplingType(i));
        channel->SetSamplingRate(description.GetChannelSamplingRate(i));
        channel->SetStartTime(description.GetChannelStartTime(i));
        channel->SetEndTime(description.GetChannelEndTime(i));
    }
    if (mChannels.size() > known) {
        // This has to follow the loop: for frame files the limit counts only files whose times lie
        // in the range the channels claim, and that range is known once their starts and ends are
        // set. It is worked out once for all new channels.
        const int64_t limit = DataFileSampleLimit();
        for (size_t i = known; i < mChannels.size(); ++i)
            mChannels[i]->SetSampleLimit(limit);
    }
    return true;
}

int64_t vqCacheFileAccessor::DataFileSampleLimit()
{
    if (mFileKind == kOneFile) {
        // Each time of a channel is a channel group of its own: a group header, a time chunk
        // and a channel-name chunk, 12 + 12 + 8 bytes at the least.
        const uint64_t kSmallestSampleBytes = 32;
        vqOS::FileInfo info;
        // Without a file there can be no samples, so the limit is 0 and only a channel that claims
        // none stays within it.
        if (vqOS::File::GetFileInfo(GetOneFileName(), info).Code() != 0 || !info.mIsFile)
            return 0;
        // The division rounds down: a file of 1000 bytes can hold at most 31 groups of 32 bytes.
        return static_cast<int64_t>(info.mSize / kSmallestSampleBytes);
    }
    std::vector<int> times;
    if (mFileKind == kOneFilePerFrame && ListDataFileTimes(times))
        return static_cast<int64_t>(times.size());
    return 0;
}

bool vqCacheFileAccessor::WriteDescription(const IString& path)
{
    // Leaving memory mode has a lasting effect: from here on WriteData no longer buffers samples,
    // and WriteNumber and ReadNumber refuse.
    mMemoryMode = false;
    vqCacheDescriptionIO description(path);
    description.SetKind(mFileKind);
    // GetTimeRange leaves these untouched when there are no channels, so the range is then written
    // as 0 to 0.
    int start = 0, end = 0;
    GetTimeRange(start, end);
    description.SetRange(start, end);
    description.SetTimePerFrame(mTimePerFrame);
    description.SetVersion(IString(L"2.0"));
    for (const IString& text : mExtraInfo)
        description.AddExtra(text);
    for (const vqCacheChannel* channel : mChannels)
        description.AddChannel(channel->GetName(), channel->GetDataType(), channel->GetInterpretation(),
                               channel->GetSamplingType(), channel->GetSamplingRate(), channel->GetStartTime(),
                               channel->GetEndTime());
    return description.Write();
}

bool vqCacheFileAccessor::WriteDescriptionFile()
{
    return WriteDescription(MakeDescriptionFileName(mDirectory, mBaseName));
}

void vqCacheFileAccessor::GetExtraInfo(unsigned index, IString& text) const
{
    if (index < mExtraInfo.size())
        text = mExtraInfo[index];
}

void vqCacheFileAccessor::AddExtraInfo(const IString& text) { mExtraInfo.push_back(text); }

// Channels.

bool vqCacheFileAccessor::MakeChannel(const IString& name, const IString& interpretation, int dataType)
{
    // The channel's lock may fail to be made: that is a failed add, never an exception.
    std::unique_ptr<vqCacheChannel> channel;
    try {
        channel.reset(new vqCacheChannel(name, interpretation, dataType));
        // Room is made in both lists while a failure can still be undone. The two push_back calls
        // below then need no memory, so the channel cannot be lost after release and the lists
        // cannot end up with different lengths.
        mChannels.reserve(mChannels.size() + 1);
        mTimesScanned.reserve(mChannels.size() + 1);
    } catch (...) {
        return false;
    }
    mChannels.push_back(channel.release());
    mTimesScanned.push_back(false);
    return true;
}

bool vqCacheFileAccessor::AddChannel(const IString& name, const IString& interpretation, int dataType, unsigned& index)
{
    // The new channel goes to the end, so its index is the count before the add. When the add
    // fails, the index is one past the last channel and must not be used.
    index = GetChannelCount();
    unsigned existing = 0;
    return !GetChannelIndex(name, existing) && MakeChannel(name, interpretation, dataType);
}

bool vqCacheFileAccessor::AddChannelCopy(const vqCacheChannel& source)
{
    unsigned index = 0;
    // A source whose description claims more samples than its files can hold is refused before
    // anything is added here.
    if (!source.IsWithinSampleLimit() ||
        !AddChannel(source.GetName(), source.GetInterpretation(), source.GetDataType(), index))
        return false;
    vqCacheChannel* channel = mChannels[index];
    channel->SetSampleLimit(source.GetSampleLimit());
    channel->SetStartTime(source.GetStartTime());
    channel->SetEndTime(source.GetEndTime());
    channel->SetSamplingRate(source.GetSamplingRate());
    channel->SetSamplingType(source.GetSamplingType());
    // Must come after the sampling type is set, because CopyTimes copies a list only when both
    // channels are irregular. For a regular channel it has nothing to do: the start, end and rate
    // above already carry the grid.
    channel->CopyTimes(source);
    return true;
}

bool vqCacheFileAccessor::CopyChannelsTo(vqCacheFileAccessor& other)
{
    for (unsigned i = 0; i < GetChannelCount(); ++i) {
        // An irregular channel may not have its times yet, and the copy takes them from the
        // channel. The result is not checked, so a channel whose files cannot be scanned is copied
        // with the times it has.
        LoadChannelTimes(i);
        // The copy stops at the first refusal, for example a name the other accessor already has.
        // Channels added before that stay there, and the extra texts are then not copied.
        if (!other.AddChannelCopy(*mChannels[i]))
            return false;
    }
    for (const IString& text : mExtraInfo)
        other.AddExtraInfo(text);
    return true;
}

vqCacheChannel* vqCacheFileAccessor::GetChannel(unsigned index) const
{
    // The lookups below rely on this null to turn an index beyond the channels into a false
    // result.
    return index < mChannels.size() ? mChannels[index] : nullptr;
}

bool vqCacheFileAccessor::GetChannelIndex(const IString& name, unsigned& index) const
{
    // Names are compared one by one from the front. AddChannel and ReadDescription both ask here
    // before making a channel, which keeps names unique.
    for (size_t i = 0; i < mChannels.size(); ++i)
        if (mChannels[i]->IsNamed(name)) {
            index = static_cast<unsigned>(i);
            return true;
        }
    return false;
}

bool vqCacheFileAccessor::GetChannelName(unsigned index, IString& name) const
{
    const vqCacheChannel* channel = GetChannel(index);
    if (!channel)
        return false;
    name = channel->GetName();
    return true;
}

bool vqCacheFileAccessor::GetChannelDataType(unsigned index, int& type) const
{
    const vqCacheChannel* channel = GetChannel(index);
    if (!channel)
        return false;
    type = channel->GetDataType();
    return true;
}

bool vqCacheFileAccessor::GetChannelInterpretation(unsigned index, IString& interpretation) const
{
    const vqCacheChannel* channel = GetChannel(index);
    if (!channel)
        return false;
    interpretation = channel->GetInterpretation();
    return true;
}

bool vqCacheFileAccessor::GetChannelStartTime(unsigned index, int& t) const
{
    const vqCacheChannel* channel = GetChannel(index);
    if (!channel)
        return false;
    t = channel->GetStartTime();
    return true;
}

bool vqCacheFileAccessor::GetChannelEndTime(unsigned index, int& t) const
{
    const vqCacheChannel* channel = GetChannel(index);
    if (!channel)
        return false;
    t = channel->GetEndTime();
    return true;
}

bool vqCacheFileAccessor::GetChannelInterpolation(unsigned index, int& mode) const
{
    const vqCacheChannel* channel = GetChannel(index);
    if (!channel)
        return false;
    mode = channel->GetInterpolation();
    return true;
}

bool vqCacheFileAccessor::SetChannelInterpolation(unsigned index, int mode)
{
    vqCacheChannel* channel = GetChannel(index);
    if (!channel)
        return false;
    channel->SetInterpolation(mode);
    return true;
}

bool vqCacheFileAccessor::IsChannelRegular(unsigned index) const
{
    const vqCacheChannel* channel = GetChannel(index);
    return channel && channel->GetSamplingType() == kCacheRegular;
}

bool vqCacheFileAccessor::GetChannelSamplingRate(unsigned index, int& rate) const
{
    // The output is cleared first, so an irregular channel or a bad index gives 0 along with
    // false.
    rate = 0;
    if (!IsChannelRegular(index))
        return false;
    rate = mChannels[index]->GetSamplingRate();
    return true;
}

bool vqCacheFileAccessor::SetChannelSamplingType(unsigned index, int type)
{
    // The mutex is still held when LoadChannelTimes takes it again below, so this relies on a lock
    // that the same thread may enter twice.
    vqScopedLock lock(mBufferMutex);
    vqCacheChannel* channel = GetChannel(index);
    if (!channel)
        return false;
    channel->SetSamplingType(type);
    // Clearing the flag lets the files be scanned again; a turn to irregular does so at once, and
    // its result becomes the result of the call.
    mTimesScanned[index] = false;
    return type != kCacheIrregular || LoadChannelTimes(index);
}

// Changes the type without scanning; the next call that loads times does that. The index is not
// checked, so it must be that of an existing channel.
void vqCacheFileAccessor::MarkIrregular(unsigned index)
{
    vqScopedLock lock(mBufferMutex);
    mChannels[index]->SetSamplingType(kCacheIrregular);
    mTimesScanned[index] = false;
}

bool vqCacheFileAccessor::IsChannelTypeSupported(unsigned index) const
{
    const vqCacheChannel* channel = GetChannel(index);
    return channel && vqCacheDataTypeIsStored(channel->GetDataType());
}

bool vqCacheFileAccessor::GetTimeRange(int& start, int& end) const
{
    if (mChannels.empty())
        return false;
    // Starting from the first channel avoids made-up limits. The result spans all channels: 0 to
    // 500 and 250 to 1000 together give 0 to 1000.
    start = mChannels.front()->GetStartTime();
    end = mChannels.front()->GetEndTime();
    for (const vqCacheChannel* channel : mChannels) {
        start = std::min(start, channel->GetStartTime());
        end = std::max(end, channel->GetEndTime());
    }
    return true;
}

void vqCacheFileAccessor::ClampTimeRanges(int start, int end)
{
    // Ranges are only narrowed: a channel from 0 to 1000 clamped to 250 and 2000 becomes 250 to
    // 1000.
    for (vqCacheChannel* channel : mChannels) {
        if (channel->GetStartTime() < start)
            channel->SetStartTime(start);
        if (channel->GetEndTime() > end)
            channel->SetEndTime(end);
    }
}

// Times with data.

bool vqCacheFileAccessor::LoadAllChannelTimes()
{
    // Time lists change only under the buffer mutex once the read-ahead made it.
    vqScopedLock lock(mBufferMutex);
    // The folder is listed at most once, when the first channel needs it, and the list is shared
    // by the channels after it.
    std::vector<int> fileTimes;
    bool listed = false;
    for (unsigned i = 0; i < GetChannelCount(); ++i) {
        const vqCacheChannel* channel = mChannels[i];
        // A regular channel works out its times from its grid, and one with times needs no scan.
        // The flag covers the remaining case, a channel whose scan found nothing, which would
        // otherwise be scanned on each call.
        if (channel->GetSamplingType() == kCacheRegular || !channel->IsEmpty() || mTimesScanned[i])
            continue;
        if (mFileKind == kOneFile) {
            if (!LoadChannelTimesFromOneFile(i))
                return false;
        } else if (mFileKind == kOneFilePerFrame) {
            if (!listed && !ListDataFileTimes(fileTimes))
                return false;
            listed = true;
            if (!ScanFrameFiles(i, fileTimes))
                return false;
        }
    }
    return true;
}

bool vqCacheFileAccessor::LoadChannelTimes(unsigned index)
{
    vqScopedLock lock(mBufferMutex);
    const vqCacheChannel* channel = GetChannel(index);
    if (!channel)
        return false;
    // The same test as in LoadAllChannelTimes; having nothing to do counts as success.
    if (channel->GetSamplingType() == kCacheRegular || !channel->IsEmpty() || mTimesScanned[index])
        return true;
    if (mFileKind == kOneFile)
        return LoadChannelTimesFromOneFile(index);
    if (mFileKind == kOneFilePerFrame) {
        std::vector<int> fileTimes;
        return ListDataFileTimes(fileTimes) && ScanFrameFiles(index, fileTimes);
    }
    return true;
}

bool vqCacheFileAccessor::ScanFrameFiles(unsigned index, const std::vector<int>& fileTimes)
{
    // This refusal comes before the flag is set, so a scan asked for while the file object is in
    // another mode can still be made later.
    if (!mFileIO || mFileIO->GetMode() != vqCacheFileIO::kRead)
        return false;
    vqCacheChannel* channel = mChannels[index];
    const IString name = channel->GetName();
    for (int t : fileTimes) {
        // A file that cannot be opened is passed over: its time is missing from the channel, but
        // the scan goes on.
        if (!OpenFrameForReading(mFileIO, t))
            continue;
        // A file for a time is no proof that this channel has data in it, so the channel's name is
        // looked up in each one. The times arrive in ascending order from ListDataFileTimes.
        if (mFileIO->FindChannelGroup() && mFileIO->FindChannel(name))
            channel->AddTime(t);
        mFileIO->Close();
    }
    mTimesScanned[index] = true;
    return true;
}

bool vqCacheFileAccessor::LoadChannelTimesFromOneFile(unsigned index)
{
    vqCacheChannel* channel = GetChannel(index);
    if (!channel || mFileKind != kOneFile || !mFileIO || !mFileIO->IsOpen() || !mFileIO->Reopen())
        return false;
    const IString name = channel->GetName();
    std::vector<int> times;
    while (mFileIO->FindChannelGroup()) {
        int t = 0;
        // A group whose time cannot be read ends the walk, and the times found up to there are
        // kept.
        if (!mFileIO->ReadTimeValue(t))
            break;
        // Only groups that hold this channel count, so channels of one file may have different
        // times.
        if (mFileIO->FindChannel(name))
            times.push_back(t);
        mFileIO->LeaveGroup();
    }
    // Added in ascending order every time is appended: a file whose groups run backwards
    // would otherwise cost an insertion into the middle of the list per group.
    std::sort(times.begin(), times.end());
    for (int t : times)
        channel->AddTime(t);
    mTimesScanned[index] = true;
    return true;
}

bool vqCacheFileAccessor::ListDataFileTimes(std::vector<int>& times)
{
    times.clear();
    // Names are turned into times by multiplying with the time per frame, so without a positive
    // one no listing is possible.
    if (mTimePerFrame <= 0)
        return false;
    std::unique_ptr<vqOS::File> folder(
        vqOS::FileFactory::Instance().CreateFile(mDirectory.IsEmpty() ? IString(L".") : mDirectory));
    if (!folder)
        return false;
    KDynArray names;
    names.mType = &vqString::IStringArrayType;
    if (folder->ListDirectory(names, false).Code() != 0)
        return false;
    int first = INT_MIN, last = INT_MAX;
    // With channels present, files outside their common range are left out; without any, every
    // time an int can hold is taken.
    const bool bounded = GetTimeRange(first, last);
    const std::string prefix = IString(mBaseName + IString(L"Frame")).AsUTF8();
    for (int i = 0; i < names.mCount; ++i) {
        const std::string entry = IString(static_cast<const IString*>(names.mData)[i]).AsUTF8();
        if (entry == "." || entry == "..")
            continue;
        // Only what follows the last dot is cut off, and the extension itself is not compared.
        const std::string stem = entry.substr(0, entry.rfind('.'));
        int64_t time = 0;
        // The prefix test must come first: it fails for a name shorter than the prefix, where
        // substr would throw. With base name "smoke" and 250 ticks per frame,
        // "smokeFrame4Tick10.qm" gives 4 * 250 + 10 = 1010.
        if (stem.compare(0, prefix.size(), prefix) != 0 ||
            !FrameFileTime(stem.substr(prefix.size()), mTimePerFrame, time))
            continue;
        if (!bounded || (time >= first && time <= last))
            times.push_back(static_cast<int>(time));
    }
    // The system lists a folder in no particular order.
    std::sort(times.begin(), times.end());
    return true;
}

int vqCacheFileAccessor::GetChannelSampleCount(unsigned index)
{
    if (!GetChannel(index))
        return 0;
    // The result is not checked: after a failed scan the count is that of the times the channel
    // already has.
    LoadChannelTimes(index);
    return mChannels[index]->GetSampleCount();
}

bool vqCacheFileAccessor::GetDataTime(unsigned index, unsigned n, int& t)
{
    if (!GetChannel(index))
        return false;
    LoadChannelTimes(index);
    return mChannels[index]->GetDataTime(n, t);
}

bool vqCacheFileAccessor::GetNextTimeWithData(unsigned index, int t, int& next)
{
    if (!GetChannel(index))
        return false;
    LoadChannelTimes(index);
    return mChannels[index]->GetNextTimeWithData(t, next);
}

bool vqCacheFileAccessor::NextTimeAnyChannel(int t, int& next) const
{
    bool found = false;
    for (const vqCacheChannel* channel : mChannels) {
        int candidate = 0;
        // Keeps the smallest candidate: when one channel goes on at 250 and another at 100, the
        // answer is 100. The caller's variable is written only when a time is found, and since t
        // is a copy, callers may pass one variable for both and step through the times.
        if (channel->GetNextTimeWithData(t, candidate) && (!found || candidate < next)) {
            next = candidate;
            found = true;
        }
    }
    return found;
}

bool vqCacheFileAccessor::PreviousTimeAnyChannel(int t, int& previous) const
{
    bool found = false;
    for (const vqCacheChannel* channel : mChannels) {
        int candidate = 0;
        // The mirror of the search above: the largest of the earlier times wins.
        if (channel->GetPreviousTimeWithData(t, candidate) && (!found || candidate > previous)) {
            previous = candidate;
            found = true;
        }
    }
    return found;
}

bool vqCacheFileAccessor::GetNextTimeWithDataAnyChannel(int t, int& next)
{
    // The search itself is const and sees only loaded times, so the lists are filled first; the
    // same holds for the previous time below.
    LoadAllChannelTimes();
    return NextTimeAnyChannel(t, next);
}

bool vqCacheFileAccessor::GetPreviousTimeWithDataAnyChannel(int t, int& previous)
{
    LoadAllChannelTimes();
    return PreviousTimeAnyChannel(t, previous);
}

// Files.

IString vqCacheFileAccessor::MakeDescriptionFileName(const IString& directory, const IString& baseName)
{
    return directory + baseName + L".xml";
}

IString vqCacheFileAccessor::GetOneFileName() const { return mDirectory + mBaseName + L".qm"; }

IString vqCacheFileAccessor::GetFrameFileName(int t) const
{
    if (mTimePerFrame <= 0)
        return IString();
    // The inverse of FrameFileTime: at 250 ticks per frame, 3050 is frame 12 and tick 50, named
    // "Frame12Tick50", while 3000 is just "Frame12".
    const int frame = t / mTimePerFrame;
    const int tick = t % mTimePerFrame;
    IString name = mDirectory + mBaseName + L"Frame" + Decimal(frame);
    if (tick > 0)
        name += IString(L"Tick") + Decimal(tick);
    return name + L".qm";
}

bool vqCacheFileAccessor::FrameFileFor(int t, IString& name) const
{
    // A negative time off the frame grid would be named as the frame toward zero.
    if (mTimePerFrame <= 0 || t % mTimePerFrame < 0)
        return false;
    name = GetFrameFileName(t);
    return true;
}

bool vqCacheFileAccessor::OpenFrameForReading(vqCacheFileIO* io, int t)
{
    IString name;
    // The tests run from left to right, so the name is filled in before Open uses it, and a
    // missing object or one not in read mode is never asked to open.
    return io && io->GetMode() == vqCacheFileIO::kRead && FrameFileFor(t, name) && io->Open(name);
}

bool vqCacheFileAccessor::AllChannelsEmpty() const
{
    return std::all_of(mChannels.begin(), mChannels.end(), [](const vqCacheChannel* channel) { return channel->IsEmpty(); });
}

bool vqCacheFileAccessor::SmallestStart(int& start) const
{
    int end = 0;
    return GetTimeRange(start, end);
}

unsigned vqCacheFileAccessor::GetDataFileCount()
{
    // The description and the single data file.
    if (mFileKind == kOneFile)
        return 2;
    if (mFileKind != kOneFilePerFrame)
        return 0;
    LoadAllChannelTimes();
    int t = 0;
    if (AllChannelsEmpty() || !SmallestStart(t))
        return 0;
    // Counts the description and the file of the earliest time; each later time at which some
    // channel has data adds one. Times 0, 250 and 500 give 4.
    unsigned count = 2;
    while (NextTimeAnyChannel(t, t))
        ++count;
    return count;
}

bool vqCacheFileAccessor::GetDataFileName(unsigned n, IString& name)
{
    if (mFileKind != kOneFile && mFileKind != kOneFilePerFrame)
        return false;
    if (n == 0) {
        name = MakeDescriptionFileName(mDirectory, mBaseName);
        return true;
    }
    if (mFileKind == kOneFile) {
        if (n != 1)
            return false;
        name = GetOneFileName();
        return true;
    }
    LoadAllChannelTimes();
    int t = 0;
    if (AllChannelsEmpty() || !SmallestStart(t))
        return false;
    // File 1 is that of the earliest start, and each further number moves one time on: with times
    // 0, 250 and 500, file 3 is the one for 500. The walk starts over on each call.
    for (unsigned i = 1; i < n; ++i)
        if (!NextTimeAnyChannel(t, t))
            return false;
    name = GetFrameFileName(t);
    return !name.IsEmpty();
}

bool vqCacheFileAccessor::UseNewDataFileIO(vqCacheFileIO* io)
{
    // When this refuses, the object has not been taken over and still belongs to the caller.
    // Otherwise the accessor owns it and uses it at once to find missing times.
    if (mFileKind != kOneFilePerFrame)
        return false;
    SetFileIO(io);
    LoadAllChannelTimes();
    return true;
}

// Writing.

bool vqCacheFileAccessor::BeginWrite(int t)
{
    if (!mFileIO)
        return false;
    // A frame file is opened here, with a header whose range is the single time t. In the one-file
    // kind the file must already be open, which the next test checks.
    if (mFileKind == kOneFilePerFrame) {
        IString name;
        if (!FrameFileFor(t, name) || !mFileIO->Open(name) || !mFileIO->WriteHeader(IString(L"0.1"), t, t))
            return false;
    }
    if (!mFileIO->IsOpen() || !mFileIO->BeginChannelGroup())
        return false;
    // Groups of the one file need a time record, which LoadChannelTimesFromOneFile reads back. A
    // frame file's time is spelled by its name, so no record is written for it.
    return mFileKind != kOneFile || mFileIO->WriteTime(t);
}

bool vqCacheFileAccessor::WriteData(unsigned index, int t, const void* data, int count)
{
    vqCacheChannel* channel = GetChannel(index);
    if (!channel)
        return false;
    // In memory mode the points are copied, so the caller may reuse its array afterwards, and the
    // time is recorded along with the sample. That is why the time is added below only outside
    // this mode.
    if (mMemoryMode && !channel->StoreSample(data, count, true, t, true))
        return false;
    // Without files there is nothing that can fail, so the data counts as written. Memory mode
    // does not replace the files: with a file kind set, both happen.
    const bool written = mFileKind == kNoFiles || WriteChannelRecord(index, t, data, count);
    // A time whose record did not reach the file is not claimed by the channel.
    if (written && !mMemoryMode)
        channel->AddTime(t);
    return written;
}

bool vqCacheFileAccessor::WriteChannelRecord(unsigned index, int, const void* data, int count)
{
    const vqCacheChannel* channel = GetChannel(index);
    // The name goes before the array because readers find a channel's data by its name. A negative
    // count is refused first, as the conversion below would make it a huge one.
    if (!channel || !mFileIO || !mFileIO->IsOpen() || count < 0 || !mFileIO->WriteChannelName(channel->GetName()))
        return false;
    // The count is in points, and the vector writers get it unchanged, so it must not be
    // multiplied by three.
    const uint32_t n = static_cast<uint32_t>(count);
    switch (channel->GetDataType()) {
    case kCacheDoubleArray:
        return mFileIO->WriteDoubleArray(static_cast<const double*>(data), n);
    case kCacheDoubleVectorArray:
        return mFileIO->WriteDoubleVectorArray(static_cast<const double*>(data), n);
    case kCacheInt32Array:
        return mFileIO->WriteIntArray(static_cast<const int32_t*>(data), n);
    case kCacheFloatArray:
        return mFileIO->WriteFloatArray(static_cast<const float*>(data), n);
    case kCacheFloatVectorArray:
        return mFileIO->WriteFloatVectorArray(static_cast<const float*>(data), n);
    default:
        return false;
    }
}

bool vqCacheFileAccessor::EndWrite()
{
    if (!mFileIO || !mFileIO->IsOpen())
        return false;
    bool ended = mFileIO->EndGroup();
    // Close comes first in the expression so that the frame file is closed even when ending the
    // group failed. The one file stays open for the next time.
    if (mFileKind == kOneFilePerFrame)
        ended = mFileIO->Close() && ended;
    return ended;
}

bool vqCacheFileAccessor::WriteNumber(unsigned index, int t, double value)
{
    vqCacheChannel* channel = GetChannel(index);
    // Single numbers live only in the channel's buffer, so outside memory mode there is nowhere to
    // put them.
    if (!channel || !mMemoryMode)
        return false;
    channel->StoreNumber(value, t);
    return true;
}

bool vqCacheFileAccessor::ReadNumber(unsigned index, int t, double& value)
{
    const vqCacheChannel* channel = GetChannel(index);
    // The value is looked up in the buffer for exactly the time t; no interpolation is done here.
    return channel && mMemoryMode && channel->GetNumber(t, value);
}

} // namespace zelsdk_2012_0
