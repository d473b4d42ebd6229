/*
 * Gives each vqIffFile object one library file to own, and adds a buffered write mode and a parser
 * that calls hooks. In buffered mode chunks collect in memory, so their sizes are known before a
 * header is written; EndGroup writes the whole group at once, while Overflow moves to direct
 * writing when the data outgrows the limit. The mode, the buffers and the pending group are shared
 * by all objects, so only one buffered group can be in progress in the process. Parse walks chunks
 * and nested groups through ParseLevel, which hands them to a callback object or to plain
 * functions.
 */
#include "components/iff/FLIB/vqifffile.h"

#include "components/iff/FLIB/flprivate.h"
#include "core/kzelmemoryallocator.h"

#include <algorithm>
#include <cstring>
#include <new>
#include <vector>

namespace zelsdk_2012_0 {

namespace {

// The buffered write mode's state, shared by every object.
bool gBuffered = false;
// Kept from BeginGroup until EndGroup or Overflow writes the group's header.
vqIffTag gGroupTag;
vqIffTag gGroupType;
// Data bytes held in the buffers of the pending group or chunk; headers and padding are not
// counted.
size_t gTotal = 0;
vqIffBuffer* gBuffers = nullptr;
// Slots that have been constructed. It can exceed fsIndex + 1, since slots keep their memory for
// later chunks.
int gBufferCount = 0;

constexpr size_t kBufferedLimit = 0x10000;
constexpr size_t kFirstCapacity = 1024;

// Sets the last error and returns the same code, so that an error exit takes one statement.
int Fail(int code)
{
    FlSetError(code);
    return code;
}

// Compares the first three characters only, so variants that differ in the fourth, such as '4' or
// '8', are recognised alike.
bool IsFormTag(uint32_t tag)
{
    const uint32_t head = tag & 0xFFFFFF00u;
    return head == (FlTags::kFOR4 & 0xFFFFFF00u) || head == (FlTags::kPRO4 & 0xFFFFFF00u);
}

// The tag's fourth character decides the padding: '4' aligns to 4 bytes, '8' to 8 and others to 2.
// A mask is the alignment minus one.
uint32_t GroupMask(uint32_t tag)
{
    const char fourth = static_cast<char>(tag & 0xFF);
    return fourth == '4' ? 3 : fourth == '8' ? 7 : 1;
}

// Works only for masks of that form: with mask 3, length 5 becomes 8 and length 8 stays 8.
size_t Align(size_t length, uint32_t mask) { return (length + mask) & ~static_cast<size_t>(mask); }

void PutBigEndian(unsigned char* bytes, uint32_t value)
{
    bytes[0] = static_cast<unsigned char>(value >> 24);
    bytes[1] = static_cast<unsigned char>(value >> 16);
    bytes[2] = static_cast<unsigned char>(value >> 8);
    bytes[3] = static_cast<unsigned char>(value);
}

// Keeps four spare bytes behind the data. Growth is at least 1024 bytes: at capacity 0, adding 10
// bytes allocates 1024 and adding 3000 allocates 3004. If the allocation fails, the buffer keeps
// its old data and size.
bool Append(vqIffBuffer& buffer, const void* data, size_t n)
{
    if (buffer.fUsed + n + 4 > buffer.fCapacity) {
        const size_t capacity = buffer.fCapacity + std::max(n + 4, kFirstCapacity);
        unsigned char* grown = static_cast<unsigned char*>(ZelSdkRealloc(buffer.fData, capacity));
        if (!grown)
            return false;
        buffer.fData = grown;
        buffer.fCapacity = capacity;
    }
    if (n)
        std::memcpy(buffer.fData + buffer.fUsed, data, n);
    buffer.fUsed += n;
    return true;
}

/// A buffered chunk written whole: header with its length, data, end.
int WriteBufferedChunk(FlFile* file, vqIffBuffer& buffer)
{
    int result = FlBeginChunk(file, buffer.fTag.Value(), static_cast<int64_t>(buffer.fUsed));
    // The library may report a short write without setting an error; the fallback code keeps that
    // from looking like success.
    if (result == kFlOk && buffer.fUsed &&
        FlWriteChunkData(file, buffer.fData, buffer.fUsed) != buffer.fUsed)
        result = FlGetError() ? FlGetError() : kFlErrSystem;
    if (result == kFlOk)
        result = FlEndChunk(file);
    // Emptied on failure as well, but the memory stays for the next chunk.
    buffer.fUsed = 0;
    return result;
}

} // namespace

// Index of the newest buffer in use, -1 when there is none.
int vqIffBuffer::fsIndex = -1;
// True while a buffered group waits for EndGroup or Overflow; groups written directly do not set
// it.
bool vqIffFile::fInGroup = false;

vqIffParserCallback::~vqIffParserCallback() = default;
// The defaults answer 0, which lets the parse go on, so a subclass overrides only the hooks of the
// numbered set it selects with SetKind.
int vqIffParserCallback::OnList1(vqIffFile*, const vqIffTag*, const vqIffTag*) { return 0; }
int vqIffParserCallback::OnForm1(vqIffFile*, const vqIffTag*, const vqIffTag*) { return 0; }
int vqIffParserCallback::OnChunk1(vqIffFile*, const vqIffTag*, uint32_t) { return 0; }
int vqIffParserCallback::OnList2(vqIffFile*, const vqIffTag*, const vqIffTag*) { return 0; }
int vqIffParserCallback::OnForm2(vqIffFile*, const vqIffTag*, const vqIffTag*) { return 0; }
int vqIffParserCallback::OnChunk2(vqIffFile*, const vqIffTag*, uint32_t) { return 0; }
int vqIffParserCallback::OnList3(vqIffFile*, const vqIffTag*, const vqIffTag*) { return 0; }
int vqIffParserCallback::OnForm3(vqIffFile*, const vqIffTag*, const vqIffTag*) { return 0; }
int vqIffParserCallback::OnChunk3(vqIffFile*, const vqIffTag*, uint32_t) { return 0; }
int vqIffParserCallback::OnList4(vqIffFile*, const vqIffTag*, const vqIffTag*) { return 0; }
int vqIffParserCallback::OnForm4(vqIffFile*, const vqIffTag*, const vqIffTag*) { return 0; }
int vqIffParserCallback::OnChunk4(vqIffFile*, const vqIffTag*, uint32_t) { return 0; }

// A number outside 1 to 4 is refused and the earlier choice stays.
bool vqIffParserCallback::SetKind(int kind)
{
    if (kind < 1 || kind > 4)
        return false;
    fKind = kind;
    return true;
}

vqFlibWrapper::~vqFlibWrapper() = default;
int vqFlibWrapper::BeginChunk(FlFile* file, vqIffTag tag, int64_t size) { return FlBeginChunk(file, tag.Value(), size); }
int vqFlibWrapper::EndChunk(FlFile* file) { return FlEndChunk(file); }
int vqFlibWrapper::WriteChunk(FlFile* file, vqIffTag tag, int64_t size, const void* data)
{
    return FlWriteChunk(file, tag.Value(), size, data);
}
int vqFlibWrapper::WritePrefixedChunk(FlFile* file, vqIffTag tag, int64_t size, const void* data, uint32_t prefix)
{
    return FlWritePrefixedChunk(file, tag.Value(), size, data, prefix);
}
int vqFlibWrapper::BeginGroup(FlFile* file, vqIffTag tag, vqIffTag type)
{
    return FlBeginGroup(file, tag.Value(), type.Value());
}
int vqFlibWrapper::EndGroup(FlFile* file) { return FlEndGroup(file); }
int vqFlibWrapper::ReadChunkHeader(FlFile* file, vqIffTag* tag, uint32_t* size)
{
    // The library fills a plain integer, which is then converted to the tag class. The caller's
    // tag is assigned even on failure and is 0 if the library stored nothing.
    uint32_t value = 0;
    const int result = FlReadChunkHeader(file, &value, size);
    if (tag)
        *tag = value;
    return result;
}
void* vqFlibWrapper::ReadChunk(FlFile* file, vqIffTag* tag, uint32_t* size)
{
    uint32_t value = 0;
    void* data = FlReadChunk(file, &value, size);
    if (tag)
        *tag = value;
    return data;
}
int vqFlibWrapper::EnterGroup(FlFile* file, vqIffTag* tag, vqIffTag* type)
{
    uint32_t tagValue = 0, typeValue = 0;
    const int result = FlEnterGroup(file, &tagValue, &typeValue);
    if (tag)
        *tag = tagValue;
    if (type)
        *type = typeValue;
    return result;
}
int vqFlibWrapper::SkipGroup(FlFile* file) { return FlSkipGroup(file); }

vqIffFile::vqIffFile() = default;

// A failed open shows only in the missing file, which later calls report as kFlErrOutOfOrder or
// -1.
vqIffFile::vqIffFile(const char* name, const char* mode, int a, int b) { Open(name, mode, a, b); }

// The result of closing is lost here; a writer that needs to know whether it worked calls Close
// first.
vqIffFile::~vqIffFile()
{
    if (fFile)
        FlClose(fFile);
}

bool vqIffFile::Open(const char* name, const char* mode, int, int)
{
    // Closes the current file first, even if the new one then cannot be opened.
    if (fFile)
        Close();
    fFile = FlOpenPlain(name, mode);
    return fFile != nullptr;
}

bool vqIffFile::Reopen(const char* name, const char* mode)
{
    if (!fFile)
        return Open(name, mode);
    // A failed reopen frees the record.
    fFile = FlReopen(name, mode, fFile);
    return fFile != nullptr;
}

int vqIffFile::Close()
{
    if (!fFile)
        return -1;
    // Taken out of the object before the call, so the destructor cannot close the same record
    // again.
    FlFile* file = fFile;
    fFile = nullptr;
    return FlClose(file);
}

int vqIffFile::Abort()
{
    if (!fFile)
        return -1;
    FlFile* file = fFile;
    fFile = nullptr;
    return FlAbort(file);
}

// Applies to all objects. Chunks already collected are not written by this call, so switch only
// between groups or chunks.
void vqIffFile::SetBuffered(bool on) { gBuffered = on; }
bool vqIffFile::IsBuffered() { return gBuffered; }

// Throws away collected data that has not been written. Every index and count goes back to its
// start together, so no later call reaches into the freed array; the mode itself stays as it is.
void vqIffFile::ReleaseBuffers()
{
    for (int i = 0; i < gBufferCount; ++i)
        ZelSdkFree(gBuffers[i].fData);
    ZelSdkFree(gBuffers);
    gBuffers = nullptr;
    gBufferCount = 0;
    vqIffBuffer::fsIndex = -1;
    gTotal = 0;
    fInGroup = false;
}

int vqIffFile::BeginGroup(vqIffTag tag, vqIffTag type)
{
    if (!fFile)
        return Fail(kFlErrOutOfOrder);
    if (!gBuffered)
        return FlBeginGroup(fFile, tag.Value(), type.Value());
    // Buffered groups do not nest, and a group cannot start while a buffered chunk is pending.
    if (fInGroup || vqIffBuffer::fsIndex != -1)
        return Fail(kFlErrOutOfOrder);
    // The top bit is set when the first character of the type is above 0x7F; this is refused
    // before anything is stored.
    if (type.Value() & 0x80000000u)
        return Fail(kFlErrBadFormType);
    gGroupTag = tag;
    gGroupType = type;
    fInGroup = true;
    gTotal = 0;
    return kFlOk;
}

// Makes the next slot current. The slot index moves only after the memory is there, so a failure
// leaves the earlier state intact.
vqIffBuffer* vqIffFile::OpenBuffer()
{
    const int index = vqIffBuffer::fsIndex + 1;
    if (index >= gBufferCount) {
        // May move the whole array, so pointers to buffers from before this call are no longer
        // valid.
        vqIffBuffer* grown =
            static_cast<vqIffBuffer*>(ZelSdkRealloc(gBuffers, sizeof(vqIffBuffer) * static_cast<size_t>(index + 1)));
        if (!grown)
            return nullptr;
        gBuffers = grown;
        // Only a slot beyond the old count is constructed; constructing a used one again would
        // lose its allocation.
        new (&gBuffers[index]) vqIffBuffer();
        gBufferCount = index + 1;
    }
    vqIffBuffer::fsIndex = index;
    return &gBuffers[index];
}

// Direct writing passes any negative size on as -1. Buffered writing ignores the size, since the
// collected data gives the true one.
int vqIffFile::BeginChunk(vqIffTag tag, int64_t size)
{
    if (!fFile)
        return Fail(kFlErrOutOfOrder);
    if (!gBuffered)
        return FlBeginChunk(fFile, tag.Value(), size < 0 ? -1 : size);
    vqIffBuffer* buffer = OpenBuffer();
    if (!buffer)
        return -1;
    buffer->fTag = tag;
    buffer->fUsed = 0;
    return kFlOk;
}

// Moves everything collected so far to the file and turns buffering off for good. With buffers 0
// to 2, the first two are written as finished chunks and the third is begun and left open, so the
// caller's next Write, EndChunk and EndGroup go on directly in the library. Write makes sure that
// at least one buffer is in use.
int vqIffFile::Overflow()
{
    gBuffered = false;
    const bool grouped = fInGroup;
    fInGroup = false;
    int result = kFlOk;
    if (grouped)
        result = FlBeginGroup(fFile, gGroupTag.Value(), gGroupType.Value());
    const int last = vqIffBuffer::fsIndex;
    for (int i = 0; i < last && result == kFlOk; ++i)
        result = WriteBufferedChunk(fFile, gBuffers[i]);
    if (result == kFlOk) {
        vqIffBuffer& open = gBuffers[last];
        // The size is given as -1, because more data for this chunk is still to come.
        result = FlBeginChunk(fFile, open.fTag.Value(), -1);
        if (result == kFlOk && open.fUsed && FlWriteChunkData(fFile, open.fData, open.fUsed) != open.fUsed)
            result = FlGetError() ? FlGetError() : kFlErrSystem;
        open.fUsed = 0;
    }
    // Runs after a failure too, when some buffers were never written, so that their data cannot
    // turn up in a later chunk.
    for (int i = 0; i <= last; ++i)
        gBuffers[i].fUsed = 0;
    vqIffBuffer::fsIndex = -1;
    gTotal = 0;
    return result;
}

// Returns the bytes accepted: n on success, 0 when nothing could be buffered. Null data is allowed
// only with n equal to 0.
size_t vqIffFile::Write(const void* data, size_t n)
{
    if (!fFile || (!data && n)) {
        Fail(kFlErrOutOfOrder);
        return 0;
    }
    if (!gBuffered)
        return FlWriteChunkData(fFile, data, n);
    if (vqIffBuffer::fsIndex < 0) {
        Fail(kFlErrOutOfOrder);
        return 0;
    }
    // A total of exactly 65536 still fits: with 65000 bytes held, 536 more are buffered, while 537
    // cause the overflow and go straight to the file.
    if (gTotal + n > kBufferedLimit) {
        if (Overflow() != kFlOk)
            return 0;
        return FlWriteChunkData(fFile, data, n);
    }
    // Append sets no error, which is why WriteString falls back to kFlErrNoMemory when it finds
    // none.
    if (!Append(gBuffers[vqIffBuffer::fsIndex], data, n))
        return 0;
    gTotal += n;
    return n;
}

int vqIffFile::WriteString(const char* text)
{
    // A missing text counts as success and writes nothing, not even a terminator.
    if (!text)
        return kFlOk;
    if (!gBuffered)
        return fFile ? FlWriteString(fFile, text) : Fail(kFlErrOutOfOrder);
    const size_t n = std::strlen(text) + 1;
    return Write(text, n) == n ? kFlOk : (FlGetError() ? FlGetError() : kFlErrNoMemory);
}

int vqIffFile::WriteString(const char* text, size_t n)
{
    if (!text)
        return kFlOk;
    if (!gBuffered)
        return fFile ? FlWriteString(fFile, text) : Fail(kFlErrOutOfOrder);
    // Never past the text's own end, whatever n says.
    const size_t length = strnlen(text, n);
    if (length && Write(text, length) != length)
        return FlGetError() ? FlGetError() : kFlErrNoMemory;
    // The terminator is written separately, since the counted part need not contain one: in
    // buffered mode "abcdef" with n 3 stores "abc" and a zero, four bytes.
    const char zero = '\0';
    return Write(&zero, 1) == 1 ? kFlOk : (FlGetError() ? FlGetError() : kFlErrNoMemory);
}

int vqIffFile::WriteChunk(vqIffTag tag, int64_t size, const void* data)
{
    return fFile ? fWrapper.WriteChunk(fFile, tag, size, data) : Fail(kFlErrOutOfOrder);
}

int vqIffFile::WritePrefixedChunk(vqIffTag tag, int64_t n, const void* data, uint32_t prefix)
{
    if (!fFile)
        return Fail(kFlErrOutOfOrder);
    // A negative size cannot stand for "unknown" here, because adding the four prefix bytes would
    // turn -1 into a valid looking 3.
    if (n < 0)
        return Fail(kFlErrBadSize);
    return fWrapper.WritePrefixedChunk(fFile, tag, n + 4, data, prefix);
}

int vqIffFile::EndChunk()
{
    if (!fFile)
        return Fail(kFlErrOutOfOrder);
    if (!gBuffered)
        return FlEndChunk(fFile);
    if (vqIffBuffer::fsIndex < 0)
        return Fail(kFlErrOutOfOrder);
    // Within a group the finished chunk just stays in its buffer and the next BeginChunk takes a
    // new slot; EndGroup writes them all. Outside a group the chunk is written at once and its
    // slot is given back.
    if (fInGroup)
        return kFlOk;
    const int result = WriteBufferedChunk(fFile, gBuffers[vqIffBuffer::fsIndex]);
    gTotal = 0;
    --vqIffBuffer::fsIndex;
    return result;
}

// Builds the group in memory and writes it in one piece. A group with one chunk of 5 bytes and
// mask 3 takes 4 bytes for the type, 8 for the header and 8 for the padded data, 20 in all.
int vqIffFile::EndGroup()
{
    if (!fFile)
        return Fail(kFlErrOutOfOrder);
    if (!gBuffered)
        return FlEndGroup(fFile);
    if (!fInGroup)
        return Fail(kFlErrOutOfOrder);
    fInGroup = false;
    // Buffering ends with every group; SetBuffered has to be called again before the next one.
    gBuffered = false;
    // The group goes out as one chunk of known size whose data holds the form type and the
    // buffered chunks, padded as the library would pad them; so it also works at top level.
    const uint32_t mask = std::max(GroupMask(gGroupTag.Value()), fFile->current->mask);
    std::vector<unsigned char> content(4);
    PutBigEndian(content.data(), gGroupType.Value());
    for (int i = 0; i <= vqIffBuffer::fsIndex; ++i) {
        vqIffBuffer& buffer = gBuffers[i];
        unsigned char header[8];
        PutBigEndian(header, buffer.fTag.Value());
        // The header carries the true length; the padding added below is not part of it.
        PutBigEndian(header + 4, static_cast<uint32_t>(buffer.fUsed));
        content.insert(content.end(), header, header + 8);
        if (buffer.fUsed)
            content.insert(content.end(), buffer.fData, buffer.fData + buffer.fUsed);
        content.resize(content.size() + Align(buffer.fUsed, mask) - buffer.fUsed, 0);
        buffer.fUsed = 0;
    }
    vqIffBuffer::fsIndex = -1;
    gTotal = 0;
    int result = FlBeginChunk(fFile, gGroupTag.Value(), static_cast<int64_t>(content.size()));
    if (result == kFlOk && FlWriteChunkData(fFile, content.data(), content.size()) != content.size())
        result = FlGetError() ? FlGetError() : kFlErrSystem;
    if (result == kFlOk)
        result = FlEndChunk(fFile);
    return result;
}

// Splits the first four bytes off a chunk and returns the rest, with the size reduced to match. A
// chunk shorter than four bytes gives null and leaves the outputs untouched.
const unsigned char* vqIffFile::ReadPrefixedChunk(vqIffTag* tag, uint32_t* size, uint32_t* prefix)
{
    if (!fFile)
        return nullptr;
    uint32_t tagValue = 0, chunkSize = 0;
    const unsigned char* data = static_cast<const unsigned char*>(FlReadChunk(fFile, &tagValue, &chunkSize));
    if (!data || chunkSize < 4)
        return nullptr;
    if (tag)
        *tag = tagValue;
    if (size)
        *size = chunkSize - 4;
    // Copied byte for byte in the file's order; no conversion to the machine's order takes place.
    if (prefix)
        std::memcpy(prefix, data, 4);
    return data + 4;
}

unsigned char* vqIffFile::ReadPrefixedChunkCopy(vqIffTag* tag, uint32_t* size, uint32_t* prefix)
{
    if (!fFile)
        return nullptr;
    uint32_t tagValue = 0, chunkSize = 0;
    unsigned char* data = static_cast<unsigned char*>(FlReadChunkCopy(fFile, &tagValue, &chunkSize));
    if (!data)
        return nullptr;
    if (chunkSize < 4) {
        ZelSdkFree(data);
        return nullptr;
    }
    if (tag)
        *tag = tagValue;
    if (size)
        *size = chunkSize - 4;
    if (prefix)
        std::memcpy(prefix, data, 4);
    // The allocation begins four bytes before the returned pointer, and that start is the address
    // to free.
    return data + 4;
}

int vqIffFile::SkipGroup() { return fFile ? FlSkipGroup(fFile) : Fail(kFlErrOutOfOrder); }

// The callback is borrowed and must outlive the parse. With a callback set, the two methods serve
// only as switches: ParseLevel checks that they are not null, but the callback's kind picks the
// hook.
void vqIffFile::SetCallback(vqIffParserCallback* callback, vqIffGroupMethod formMethod, vqIffGroupMethod listMethod)
{
    fCallback = callback;
    fFormMethod = formMethod;
    fListMethod = listMethod;
}

// A callback takes precedence over the plain function. With neither set the answer is 0 and the
// chunk is passed over.
int vqIffFile::CallChunkHook(vqIffTag tag, uint32_t size)
{
    if (fCallback) {
        switch (fCallback->fKind) {
        case 1: return fCallback->OnChunk1(this, &tag, size);
        case 2: return fCallback->OnChunk2(this, &tag, size);
        case 3: return fCallback->OnChunk3(this, &tag, size);
        case 4: return fCallback->OnChunk4(this, &tag, size);
        default: return 0;
        }
    }
    return fChunkFunction ? fChunkFunction(this, &tag, size) : 0;
}

// Handles one nesting level and calls itself for each group inside. It returns kFlEnd when the
// level is finished; any other result, including a hook's nonzero answer, goes up unchanged
// through all levels and stops the parse.
int vqIffFile::ParseLevel()
{
    for (;;) {
        uint32_t tagValue = 0, size = 0;
        const int header = FlReadChunkHeader(fFile, &tagValue, &size);
        if (header == kFlOk) {
            const int answer = CallChunkHook(vqIffTag(tagValue), size);
            if (answer != 0)
                return answer;
            // The chunk is finished here after a zero answer, so a hook may read all, some or none
            // of its data.
            const int finished = FlFinishChunk(fFile);
            if (finished != kFlOk)
                return finished;
            continue;
        }
        if (header == kFlEnd) {
            // Tells the hook that the level is over, by a GEND tag of size 0. The answer is not
            // used.
            CallChunkHook(vqIffTag("GEND"), 0);
            return kFlEnd;
        }
        if (header != kFlGroup)
            return header;
        uint32_t typeValue = 0;
        const int entered = FlEnterGroup(fFile, &tagValue, &typeValue);
        if (entered != kFlOk)
            return entered;
        const vqIffTag tag(tagValue), type(typeValue);
        const bool form = IsFormTag(tagValue);
        if (fCallback) {
            // A group without a matching method stops the parse. It is left first, since it has
            // already been entered.
            if (!(form ? fFormMethod : fListMethod)) {
                FlLeaveGroup(fFile);
                return kFlErrOutOfOrder;
            }
            vqIffParserCallback& c = *fCallback;
            // What the callback's group hooks return is ignored, whereas a nonzero answer from a
            // plain group function below stops the parse.
            switch (c.fKind) {
            case 1: form ? c.OnForm1(this, &tag, &type) : c.OnList1(this, &tag, &type); break;
            case 2: form ? c.OnForm2(this, &tag, &type) : c.OnList2(this, &tag, &type); break;
            case 3: form ? c.OnForm3(this, &tag, &type) : c.OnList3(this, &tag, &type); break;
            case 4: form ? c.OnForm4(this, &tag, &type) : c.OnList4(this, &tag, &type); break;
            default: break;
            }
        } else if (vqIffGroupFunction function = form ? fFormFunction : fListFunction) {
            const int answer = function(this, &tag, &type);
            if (answer != 0)
                return answer;
        }
        const int inner = ParseLevel();
        if (inner != kFlEnd)
            return inner;
        const int left = FlLeaveGroup(fFile);
        if (left != kFlOk)
            return left;
    }
}

int vqIffFile::Parse()
{
    if (!fFile)
        return Fail(kFlErrOutOfOrder);
    // Read before the walk, because entering groups changes the current level.
    const bool top = fFile->current->parent == nullptr;
    int result = ParseLevel();
    // At top level running out of data is the normal end, so the error is cleared. A parse begun
    // inside a group reports it as an error.
    if (top && result == kFlErrEndOfFile) {
        FlSetError(kFlOk);
        result = kFlEnd;
    }
    if (result != kFlEnd && result != kFlStopWalk)
        FlSetError(result);
    return result;
}

// Copies one chunk, or one group with everything in it, and returns kFlOk; kFlEnd means that the
// current level has no more items. To copy a whole level, call it until it stops returning kFlOk.
int vqIffFile::CopyItem(vqIffFile& destination)
{
    if (!fFile || !destination.fFile)
        return Fail(kFlErrOutOfOrder);
    uint32_t tag = 0, size = 0;
    const int header = FlReadChunkHeader(fFile, &tag, &size);
    if (header == kFlOk) {
        const void* data = FlReadChunk(fFile, &tag, &size);
        return data ? FlWriteChunk(destination.fFile, tag, size, data) : FlGetError();
    }
    if (header != kFlGroup)
        return header;
    uint32_t type = 0;
    const int entered = FlEnterGroup(fFile, &tag, &type);
    if (entered != kFlOk)
        return entered;
    int result = destination.BeginGroup(vqIffTag(tag), vqIffTag(type));
    if (result != kFlOk)
        return result;
    // Each call copies one item of the group, so the loop needs no body. Only kFlEnd means the
    // group is complete; other results are passed up with both groups still open.
    while ((result = CopyItem(destination)) == kFlOk) {
    }
    if (result != kFlEnd)
        return result;
    result = destination.EndGroup();
    if (result != kFlOk)
        return result;
    return FlLeaveGroup(fFile);
}

// Reads one big-endian number and returns the position after it: bytes 0, 0, 1, 2 give 258. Too
// few bytes give null and leave the count unchanged; since null is also accepted as input, calls
// can be chained and checked once at the end.
const unsigned char* vqIffFile::TakeInt32(const unsigned char* buffer, int* remaining, int32_t* value)
{
    if (!buffer || !remaining || *remaining < 4)
        return nullptr;
    // Widened to unsigned first, so that a leading byte of 0x80 or more is not shifted into a sign
    // bit.
    const uint32_t raw = static_cast<uint32_t>(buffer[0]) << 24 | static_cast<uint32_t>(buffer[1]) << 16 |
                         static_cast<uint32_t>(buffer[2]) << 8 | buffer[3];
    if (value)
        *value = static_cast<int32_t>(raw);
    *remaining -= 4;
    return buffer + 4;
}

const unsigned char* vqIffFile::TakeChar(const unsigned char* buffer, int* remaining, char* value)
{
    if (!buffer || !remaining || *remaining < 1)
        return nullptr;
    if (value)
        *value = static_cast<char>(buffer[0]);
    *remaining -= 1;
    return buffer + 1;
}

const unsigned char* vqIffFile::TakeBool(const unsigned char* buffer, int* remaining, bool* value)
{
    if (!buffer || !remaining || *remaining < 1)
        return nullptr;
    // Only the value 1 is true; 2 or 255 reads as false.
    if (value)
        *value = buffer[0] == 1;
    *remaining -= 1;
    return buffer + 1;
}

} // namespace zelsdk_2012_0
