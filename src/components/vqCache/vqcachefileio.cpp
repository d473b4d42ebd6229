/*
 * Reads and writes cache data files as nested IFF groups and chunks. A reader passes the header in
 * Open, enters a channel group with FindTime or FindChannelGroup, goes to a channel by name, then
 * takes its count and its array, in the order in which the chunks were written. A writer works on
 * a temporary file, puts down the header and the channel groups, and Close renames the result over
 * the target. The reading calls share the file position and mDepth, the number of groups entered,
 * so the order of calls matters. Reads that meet an unexpected chunk generally consume it, while
 * PeekChunk leaves it in place.
 */
#include "components/vqCache/vqcachefileio.h"

#include "components/iff/FLIB/flchunk.h"
#include "platform/files.h"
#include "platform/replacefile.h"

#include <algorithm>
#include <cstring>

namespace zelsdk_2012_0 {

using vqString::IString;
namespace tags = vqCacheChunkTags;

namespace {

constexpr uint32_t kFOR4 = FlTags::kFOR4;
/// Values are converted and written this many bytes at a time.
constexpr size_t kWritePiece = 16 * 1024;

// The bytes are widened before the shift, since a first byte of 0x80 or more shifted by 24 would
// not fit an int. The bytes 00 00 17 70 give 0x1770, which is 6000.
uint32_t ReadBigEndian32(const unsigned char* bytes)
{
    return static_cast<uint32_t>(bytes[0]) << 24 | static_cast<uint32_t>(bytes[1]) << 16 |
           static_cast<uint32_t>(bytes[2]) << 8 | bytes[3];
}

void PutBigEndian32(unsigned char* bytes, uint32_t value)
{
    bytes[0] = static_cast<unsigned char>(value >> 24);
    bytes[1] = static_cast<unsigned char>(value >> 16);
    bytes[2] = static_cast<unsigned char>(value >> 8);
    bytes[3] = static_cast<unsigned char>(value);
}

/// Turns a run of words between host and file (big-endian) order.
void SwapWords(unsigned char* to, const unsigned char* from, size_t words, unsigned wordSize)
{
#if defined(__BYTE_ORDER__) && __BYTE_ORDER__ == __ORDER_BIG_ENDIAN__
    // File order is host order here, so the words are copied as they are.
    std::memcpy(to, from, words * wordSize);
#else
    // Reverses the bytes inside a word and keeps the order of the words: the float 1.0 lies in
    // memory as 00 00 80 3F and goes to the file as 3F 80 00 00. The two buffers must not overlap,
    // or bytes would be overwritten before they are read.
    for (size_t i = 0; i < words; ++i, to += wordSize, from += wordSize)
        for (unsigned j = 0; j < wordSize; ++j)
            to[j] = from[wordSize - 1 - j];
#endif
}

/// The length of a chunk's text: up to its first zero byte or its end.
size_t TextLength(const char* data, uint32_t size)
{
    // The search is bounded by the chunk size, so text without a terminating zero is fine. Five
    // bytes "ab", zero, "cd" give 2; five letters without a zero give 5.
    const void* zero = std::memchr(data, 0, size);
    return zero ? static_cast<size_t>(static_cast<const char*>(zero) - data) : size;
}

bool IsChannelGroupType(uint32_t type)
{
    // Reading accepts both group types, while BeginChannelGroup writes only the first.
    return type == tags::kChannelGroup.Value() || type == tags::kChannelGroupAlternate.Value();
}

} // namespace

vqCacheFileIO::~vqCacheFileIO() = default;

vqCacheFileIffIO::vqCacheFileIffIO(int mode) : vqCacheFileIO(mode) {}

// A writer destroyed with its file open still goes through Close, so the file is put in place just
// as by an explicit call. In a destructor the call reaches this class's own Close, not an override
// further down.
vqCacheFileIffIO::~vqCacheFileIffIO() { Close(); }

bool vqCacheFileIffIO::IsOpen() const { return mFile.GetFile() != nullptr; }

bool vqCacheFileIffIO::Open(const IString& path)
{
    // The old file is finished first, because Close still needs the old mPath as the target of its
    // rename.
    Close();
    if (path.IsEmpty())
        return false;
    mPath = path;
    mDepth = 0;
    const std::string name = IString(path).AsUTF8();
    switch (mMode) {
    case kRead:
        if (!mFile.Open(name.c_str(), "r"))
            return false;
        // An open for reading succeeds only with a readable header, and then leaves the reader
        // behind it, in front of the first channel group.
        if (ReadHeader())
            return true;
        mFile.Close();
        return false;
    case kWrite:
        // The target itself is not touched yet: readers of the old file see it unchanged until
        // Close renames the new one over it.
        mTemporary = platform::CreateReplacementFile(name.c_str());
        if (mTemporary.empty())
            return false;
        if (mFile.Open(mTemporary.c_str(), "w"))
            return true;
        // The replacement file exists already, so it is removed when it cannot be opened for
        // writing.
        platform::RemoveFile(mTemporary.c_str());
        mTemporary.clear();
        return false;
    case kAppend:
        // Appending works on the existing file itself. mTemporary stays empty, so Close has
        // nothing to rename and what is written cannot be taken back.
        if (!mFile.Open(name.c_str(), "r+"))
            return false;
        // Moves to the end, so that new groups follow the old content instead of overwriting it.
        if (FlSeek(mFile.GetFile(), 0, 2) == kFlOk)
            return true;
        mFile.Close();
        return false;
    default:
        return false;
    }
}

bool vqCacheFileIffIO::Close()
{
    if (!IsOpen())
        return true;
    bool closed = mFile.Close() == 0;
    mDepth = 0;
    if (!mTemporary.empty()) {
        const std::string target = IString(mPath).AsUTF8();
        // The rename is tried only if the file itself closed without error. If either step fails,
        // the temporary file is removed and the old target keeps its place.
        closed = closed && platform::RenamePath(mTemporary.c_str(), target.c_str());
        if (!closed)
            platform::RemoveFile(mTemporary.c_str());
        mTemporary.clear();
    }
    return closed;
}

bool vqCacheFileIffIO::Reopen()
{
    if (!IsOpen() || mMode != kRead)
        return false;
    // A backward time search rewinds: opening the file again would cost more than the search.
    if (FlRewind(mFile.GetFile()) != kFlOk)
        return Open(IString(mPath));
    mDepth = 0;
    // The open read the header, and the same bytes give the same values: stepping over it
    // is enough.
    vqIffTag type;
    // Ends where Open ends, behind the header group at the top level, so a search can go on in the
    // same way after either.
    if (EnterNextGroup(&type) && type == tags::kCache && LeaveGroup())
        return true;
    Close();
    return false;
}

void vqCacheFileIffIO::LeaveToTop()
{
    while (mDepth > 0)
        LeaveGroup();
}

bool vqCacheFileIffIO::ReadHeader()
{
    if (mMode == kWrite || !IsOpen())
        return false;
    vqIffTag type;
    if (!EnterNextGroup(&type) || type != tags::kCache)
        return false;
    FlFile* file = mFile.GetFile();
    uint32_t tag = 0, size = 0;
    // This only looks at the header of the chunk; the chunk itself is still unread, which is why
    // ReadStringChunk can read the same header again below.
    const int first = FlReadChunkHeader(file, &tag, &size);
    if (first != kFlOk && first != kFlGroup)
        return false;
    // A header without version text still reads.
    if (first == kFlOk && tag == tags::kVersion.Value()) {
        if (!ReadStringChunk(tags::kVersion, mVersion))
            mVersion = IString();
    } else {
        mVersion = IString();
        // The first chunk stands in the version's place whatever its tag is, and is passed over.
        // The start and end times must follow directly, in that order.
        if (FlFinishChunk(file) != kFlOk)
            return false;
    }
    // The times go through locals, so the stored start and end change only when both could be
    // read.
    int32_t start = 0, end = 0;
    if (!ReadIntChunk(tags::kStartTime, start) || !ReadIntChunk(tags::kEndTime, end))
        return false;
    mStartTime = start;
    mEndTime = end;
    return LeaveGroup();
}

bool vqCacheFileIffIO::WriteHeader(const IString& version, int start, int end)
{
    // The order of version, start and end is fixed by ReadHeader, which reads them one after the
    // other without searching.
    return mFile.BeginGroup(vqIffTag(kFOR4), tags::kCache) == kFlOk && WriteStringChunk(tags::kVersion, version) &&
           WriteIntChunk(tags::kStartTime, start) && WriteIntChunk(tags::kEndTime, end) && mFile.EndGroup() == kFlOk;
}

bool vqCacheFileIffIO::BeginChannelGroup() { return BeginGroup(tags::kChannelGroup); }

// The counterpart of BeginGroup when writing. Groups being written are not counted in mDepth; a
// group entered while reading is left with LeaveGroup instead.
bool vqCacheFileIffIO::EndGroup() { return IsOpen() && mFile.EndGroup() == kFlOk; }

bool vqCacheFileIffIO::BeginGroup(vqIffTag type)
{
    return IsOpen() && mFile.BeginGroup(vqIffTag(kFOR4), type) == kFlOk;
}

bool vqCacheFileIffIO::EnterNextGroup(vqIffTag* type)
{
    if (!IsOpen())
        return false;
    FlFile* file = mFile.GetFile();
    for (;;) {
        uint32_t tag = 0, form = 0;
        // A plain chunk in the way is skipped and the loop tries again; any other answer, such as
        // the end of the level, ends the search. After success the reader stands inside the group
        // and owes one LeaveGroup.
        const int entered = FlEnterGroup(file, &tag, &form);
        if (entered == kFlOk) {
            ++mDepth;
            if (type)
                *type = form;
            return true;
        }
        if (entered != kFlPlainChunk || FlFinishChunk(file) != kFlOk)
            return false;
    }
}

// Searches forward from where the reader stands and stays on that level, since it leaves a group
// of another type before trying the next. On success the reader is inside the group found.
bool vqCacheFileIffIO::FindGroup(vqIffTag type)
{
    vqIffTag found;
    while (EnterNextGroup(&found)) {
        if (found == type)
            return true;
        if (!LeaveGroup())
            return false;
    }
    return false;
}

bool vqCacheFileIffIO::FindChannelGroup()
{
    // Channel groups stand at the top of the file: a search starts there, whatever group an
    // earlier read left the reader in.
    LeaveToTop();
    vqIffTag type;
    while (EnterNextGroup(&type)) {
        if (IsChannelGroupType(type.Value()))
            return true;
        // Leaving skips to the end of the group, so the next round, or the next call, goes on with
        // the group after it.
        if (!LeaveGroup())
            return false;
    }
    return false;
}

bool vqCacheFileIffIO::LeaveGroup()
{
    if (!IsOpen() || mDepth == 0)
        return false;
    // The library drops the level even when skipping to its end fails.
    --mDepth;
    return FlLeaveGroup(mFile.GetFile()) == kFlOk;
}

bool vqCacheFileIffIO::WriteTime(int t) { return WriteIntChunk(tags::kTime, t); }

bool vqCacheFileIffIO::ReadTime(int& t)
{
    int32_t value = 0;
    if (!ReadIntChunk(tags::kTime, value))
        return false;
    t = value;
    return true;
}

bool vqCacheFileIffIO::ReadTimeValue(int& t) { return ReadTime(t); }

// Relies on channel groups standing in ascending order of time. With groups at 0, 250 and 500 and
// the reader in 500, a search for 250 meets the end, rewinds, passes 0 and stops in 250. A search
// for 300 from the top passes 250, meets 500 and fails without another pass. On success the reader
// stands just behind the time chunk, ready for FindChannel.
bool vqCacheFileIffIO::FindTime(int t, int& found)
{
    // Set once the single restart is used up, or once a restart could bring nothing new. It also
    // ends the search when no group matches.
    bool rewound = false;
    for (;;) {
        if (!FindChannelGroup()) {
            if (rewound || !Reopen())
                return false;
            rewound = true;
            if (!FindChannelGroup())
                return false;
        }
        int time = 0;
        if (!ReadTime(time)) {
            // A group without a readable time never matches.
            LeaveGroup();
            continue;
        }
        if (time == t) {
            found = t;
            return true;
        }
        if (time < t) {
            // Groups ascend: from here on the time can only come later in the file.
            rewound = true;
            LeaveGroup();
            continue;
        }
        // The reader has come out beyond the wanted time, so the group can only lie earlier. This
        // also happens when the same time is asked for twice: the search leaves the current group
        // first, and finds it again after the restart.
        if (rewound || !Reopen())
            return false;
        rewound = true;
    }
}

bool vqCacheFileIffIO::WriteIntChunk(vqIffTag tag, int32_t value)
{
    unsigned char bytes[4];
    // The cast keeps the bit pattern of negative values: -1 is stored as FF FF FF FF, and
    // ReadIntChunk turns it back into -1.
    PutBigEndian32(bytes, static_cast<uint32_t>(value));
    return IsOpen() && mFile.WriteChunk(tag, 4, bytes) == kFlOk;
}

bool vqCacheFileIffIO::ReadIntChunk(vqIffTag tag, int32_t& value)
{
    if (!IsOpen())
        return false;
    FlFile* file = mFile.GetFile();
    uint32_t found = 0, size = 0;
    const int header = FlReadChunkHeader(file, &found, &size);
    if (header != kFlOk && header != kFlGroup)
        return false;
    if (header != kFlOk || found != tag.Value() || size != 4) {
        // A chunk that does not fit is consumed all the same, so the next read starts behind it; a
        // group in its place is skipped whole. A caller unsure of what comes next should use
        // PeekChunk first. The value is left alone on failure.
        FlFinishChunk(file);
        return false;
    }
    const unsigned char* data = static_cast<const unsigned char*>(FlReadChunk(file, nullptr, nullptr));
    if (!data)
        return false;
    value = static_cast<int32_t>(ReadBigEndian32(data));
    return true;
}

bool vqCacheFileIffIO::WriteStringChunk(vqIffTag tag, const IString& text)
{
    const IString copy(text);
    const char* bytes = copy.AsUTF8();
    // The terminating zero is written too, so "abc" takes 4 bytes and an empty text takes 1.
    // ReadStringChunk refuses a chunk of size 0, so without that byte an empty text could not be
    // read back.
    return IsOpen() && mFile.WriteChunk(tag, static_cast<int64_t>(std::strlen(bytes)) + 1, bytes) == kFlOk;
}

bool vqCacheFileIffIO::ReadStringChunk(vqIffTag tag, IString& text)
{
    if (!IsOpen())
        return false;
    FlFile* file = mFile.GetFile();
    uint32_t found = 0, size = 0;
    const int header = FlReadChunkHeader(file, &found, &size);
    if (header != kFlOk && header != kFlGroup)
        return false;
    if (header != kFlOk || found != tag.Value() || size == 0) {
        FlFinishChunk(file);
        return false;
    }
    const char* data = static_cast<const char*>(FlReadChunk(file, nullptr, &size));
    if (!data)
        return false;
    // The whole chunk is read: a line break inside a name stays part of it.
    text.Assign(std::string(data, TextLength(data, size)).c_str(), vqString::kEncodingUTF8);
    return true;
}

bool vqCacheFileIffIO::WriteInt3(int32_t value) { return WriteIntChunk(tags::kInt, value); }

int32_t vqCacheFileIffIO::ReadInt3()
{
    int32_t value = 0;
    // A stored 0 and a failed read look alike here; ReadIntChunk tells them apart.
    return ReadIntChunk(tags::kInt, value) ? value : 0;
}

bool vqCacheFileIffIO::WriteBool(bool value)
{
    const char byte = value ? 'T' : 'F';
    return IsOpen() && mFile.WriteChunk(tags::kBool, 1, &byte) == kFlOk;
}

bool vqCacheFileIffIO::ReadBool(bool& value)
{
    if (!IsOpen())
        return false;
    FlFile* file = mFile.GetFile();
    uint32_t found = 0, size = 0;
    const int header = FlReadChunkHeader(file, &found, &size);
    if (header != kFlOk && header != kFlGroup)
        return false;
    if (header != kFlOk || found != tags::kBool.Value() || size != 1) {
        FlFinishChunk(file);
        return false;
    }
    const char* data = static_cast<const char*>(FlReadChunk(file, nullptr, nullptr));
    // Only the two letters that WriteBool writes are accepted. Any other byte is a failure, not
    // false, and leaves value unchanged, although the chunk is consumed.
    if (!data || (*data != 'T' && *data != 'F'))
        return false;
    value = *data == 'T';
    return true;
}

uint32_t vqCacheFileIffIO::ReadSize()
{
    int32_t value = 0;
    // The count was stored as a signed number by WriteArray. The result 0 may mean an empty array
    // as well as a failed read.
    return ReadIntChunk(tags::kSize, value) ? static_cast<uint32_t>(value) : 0;
}

bool vqCacheFileIffIO::ReadArray(vqIffTag tag, unsigned wordSize, unsigned wordsPerPoint, void* data, uint32_t n)
{
    if (!IsOpen())
        return false;
    FlFile* file = mFile.GetFile();
    uint32_t found = 0, size = 0;
    const int header = FlReadChunkHeader(file, &found, &size);
    if (header != kFlOk && header != kFlGroup)
        return false;
    // In 64 bits: a count whose bytes wrap 32 bits never matches a chunk.
    const uint64_t words = static_cast<uint64_t>(n) * wordsPerPoint;
    if (header != kFlOk || found != tag.Value() || size != words * wordSize || (n && !data)) {
        FlFinishChunk(file);
        return false;
    }
    const unsigned char* bytes = static_cast<const unsigned char*>(FlReadChunk(file, nullptr, nullptr));
    if (!bytes)
        return false;
    // The array is written to only here, after the tag, the size and the pointer have passed, so a
    // failed read leaves it as it was.
    SwapWords(static_cast<unsigned char*>(data), bytes, static_cast<size_t>(words), wordSize);
    return true;
}

bool vqCacheFileIffIO::WriteArray(vqIffTag tag, unsigned wordSize, unsigned wordsPerPoint, const void* data, uint32_t n)
{
    const uint64_t words = static_cast<uint64_t>(n) * wordsPerPoint;
    const uint64_t bytes = words * wordSize;
    // The size must fit a positive 32-bit number, which also makes the cast of n below lossless.
    // For double vectors of 24 bytes the largest n is 89478485. A null pointer is accepted only
    // for an empty array.
    if (!IsOpen() || bytes > 0x7FFFFFFFu || (n && !data))
        return false;
    // The count goes in front of the array in a chunk of its own, which is why a reader calls
    // ReadSize before the array call and passes the result as n.
    if (!WriteIntChunk(tags::kSize, static_cast<int32_t>(n)) || mFile.BeginChunk(tag, static_cast<int64_t>(bytes)) != kFlOk)
        return false;
    unsigned char piece[kWritePiece];
    // The word sizes in use, 4 and 8, divide the piece evenly, so no word is split between pieces.
    // 5000 floats go out as 4096 and then 904 words. Converting in a separate buffer leaves the
    // caller's data unchanged.
    const size_t wordsPerPiece = kWritePiece / wordSize;
    const unsigned char* from = static_cast<const unsigned char*>(data);
    for (uint64_t done = 0; done < words;) {
        const size_t count = static_cast<size_t>(std::min<uint64_t>(wordsPerPiece, words - done));
        SwapWords(piece, from + done * wordSize, count, wordSize);
        if (mFile.Write(piece, count * wordSize) != count * wordSize)
            return false;
        done += count;
    }
    return mFile.EndChunk() == kFlOk;
}

// The two numbers are the bytes of a value and the values of a point. The write and read calls of
// a type must agree on them and on the tag, or ReadArray refuses the chunk.
bool vqCacheFileIffIO::WriteDoubleArray(const double* data, uint32_t n) { return WriteArray(tags::kDoubleArray, 8, 1, data, n); }
bool vqCacheFileIffIO::ReadDoubleArray(double* data, uint32_t n) { return ReadArray(tags::kDoubleArray, 8, 1, data, n); }
bool vqCacheFileIffIO::WriteFloatArray(const float* data, uint32_t n) { return WriteArray(tags::kFloatArray, 4, 1, data, n); }
bool vqCacheFileIffIO::ReadFloatArray(float* data, uint32_t n) { return ReadArray(tags::kFloatArray, 4, 1, data, n); }
bool vqCacheFileIffIO::WriteIntArray(const int32_t* data, uint32_t n) { return WriteArray(tags::kIntArray, 4, 1, data, n); }
bool vqCacheFileIffIO::ReadIntArray(int32_t* data, uint32_t n) { return ReadArray(tags::kIntArray, 4, 1, data, n); }

bool vqCacheFileIffIO::WriteDoubleVectorArray(const double* data, uint32_t n)
{
    // Here n counts points, so data must hold three values for each: n = 4 means 12 doubles, or 96
    // bytes.
    return WriteArray(tags::kDoubleVectorArray, 8, 3, data, n);
}

bool vqCacheFileIffIO::ReadDoubleVectorArray(double* data, uint32_t n)
{
    return ReadArray(tags::kDoubleVectorArray, 8, 3, data, n);
}

bool vqCacheFileIffIO::WriteFloatVectorArray(const float* data, uint32_t n)
{
    return WriteArray(tags::kFloatVectorArray, 4, 3, data, n);
}

bool vqCacheFileIffIO::ReadFloatVectorArray(float* data, uint32_t n)
{
    return ReadArray(tags::kFloatVectorArray, 4, 3, data, n);
}

// Has to come before the channel's array, because FindChannel stops behind the name and expects
// the count next.
bool vqCacheFileIffIO::WriteChannelName(const IString& name) { return WriteStringChunk(tags::kChannelName, name); }

bool vqCacheFileIffIO::ReadChannelName(IString& name) { return ReadStringChunk(tags::kChannelName, name); }

// Searches only forward from the reader's place in the current group. A channel whose name has
// already been passed is not found until the group is entered again, so channels are best read in
// file order.
bool vqCacheFileIffIO::FindChannel(const IString& name)
{
    if (!IsOpen())
        return false;
    const IString copy(name);
    const char* wanted = copy.AsUTF8();
    const size_t length = std::strlen(wanted);
    FlFile* file = mFile.GetFile();
    for (;;) {
        uint32_t tag = 0, size = 0;
        const int header = FlReadChunkHeader(file, &tag, &size);
        if (header != kFlOk && header != kFlGroup)
            return false;
        // Times, counts, arrays and nested groups are skipped on the way to the next name.
        if (header != kFlOk || tag != tags::kChannelName.Value()) {
            if (FlFinishChunk(file) != kFlOk)
                return false;
            continue;
        }
        const char* data = static_cast<const char*>(FlReadChunk(file, nullptr, &size));
        if (!data)
            return false;
        // Lengths are compared first, so "pos" does not match "position", and memcmp stays inside
        // the chunk.
        if (TextLength(data, size) == length && std::memcmp(data, wanted, length) == 0)
            return true;
    }
}

bool vqCacheFileIffIO::PeekChunk(vqIffTag& tag, uint32_t& size)
{
    if (!IsOpen())
        return false;
    uint32_t found = 0;
    // Only the header is looked at, so repeated calls give the same chunk and a read call can
    // still take it. The tag is set on success only; size must not be used after a false answer.
    if (FlReadChunkHeader(mFile.GetFile(), &found, &size) != kFlOk)
        return false;
    tag = found;
    return true;
}

bool vqCacheFileIffIO::SkipChunk()
{
    if (!IsOpen())
        return false;
    FlFile* file = mFile.GetFile();
    const int header = FlReadChunkHeader(file, nullptr, nullptr);
    // Takes groups as well as plain chunks, so it can also step over a group at which PeekChunk
    // answered false. At the end of the level it fails.
    return (header == kFlOk || header == kFlGroup) && FlFinishChunk(file) == kFlOk;
}

} // namespace zelsdk_2012_0
