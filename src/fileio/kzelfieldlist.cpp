// The field list parser: binary record chains and the ASCII tokeniser.

#include "fileio/kzelfieldlist.h"

#include "core/kzelmemoryallocator.h"
#include "fileio/kchainedfile.h"
#include "fileio/kencryptedfile.h"
#include "fileio/kzelfield.h"
#include "fileio/kzelimpl.h"

#include <algorithm>
#include <charconv>
#include <climits>
#include <cstring>
#include <new>
#include <typeinfo>

#if defined(__SSE2__)
#include <emmintrin.h>
#endif

namespace zelsdk_2012_0 {

namespace {

// Blocks up to this size keep all their values in one buffer; larger ones allocate per record.
constexpr uint64_t kOneBufferLimit = 262144000;
constexpr uint64_t kTextBufferSize = 10240;
// A line arrives in pieces of at most 6,143 bytes.
constexpr int kLineBufferSize = 6144;
constexpr int kRecordHeaderSize = 13;
// An array value: its type code and three words, then its elements.
constexpr uint64_t kArrayHeaderSize = 13;
constexpr uint64_t kArrayAlignment = 8;
constexpr char kNoDelimiter = 0;

// What the tokeniser asks of a character, looked up at once: a chain of tests per byte costs
// several times as much, far more in an instrumented build.
enum : unsigned char
{
    kBlank = 1,
    kItemStop = 2, // ends the plain run of an item
    kPeekStop = 4, // ends a look-ahead for a name's colon, or is that colon
};

struct CharTable
{
    unsigned char kind[256];
    unsigned char lower[256];
};

constexpr CharTable MakeCharTable()
{
    CharTable table{};
    for (int c = 0; c < 256; ++c) {
        const bool blank = c == ' ' || (c >= '\t' && c <= '\r');
        unsigned char kind = blank ? kBlank : 0;
        if (blank || c == 0 || c >= 128 || c == '@' || c == ':' || c == ',' || c == '"')
            kind |= kItemStop;
        if (c == 0 || c == '\n' || c == '\r' || c == '"' || c == ',' || c == '@' || c == ':')
            kind |= kPeekStop;
        table.kind[c] = kind;
        table.lower[c] = static_cast<unsigned char>(c >= 'A' && c <= 'Z' ? c - 'A' + 'a' : c);
    }
    return table;
}

constexpr CharTable kChars = MakeCharTable();

inline unsigned char Kind(char c) { return kChars.kind[static_cast<unsigned char>(c)]; }
inline bool IsBlank(unsigned char c) { return kChars.kind[c] & kBlank; }

/// The first character from text on that is not blank; end stops the walk.
inline const char* SkipBlanks(const char* text, const char* end)
{
    while (text < end && (Kind(*text) & kBlank))
        ++text;
    return text;
}

/// The quotes and braces of a piece of text in order, each found with the C library's search:
/// a test per byte costs several times as much, and far more in an instrumented build.
class StopFinder
{
public:
    // Quotes matter only where there is a brace: they are looked for when counted.
    StopFinder(const char* from, const char* end)
        : mFrom(from), mEnd(end), mQuote(nullptr), mOpen(Find(from, '{')), mClose(Find(from, '}'))
    {
    }

    /// Before the first Next.
    uint64_t CountQuotes()
    {
        mQuote = Find(mFrom, '"');
        uint64_t count = 0;
        for (const char* at = mQuote; at; at = Find(at + 1, '"'))
            ++count;
        return count;
    }
    bool HasBrace() const { return mOpen || mClose; }

    /// The next quote or brace, or null past the last.
    const char* Next()
    {
        const char** first = nullptr;
        for (const char** stop : {&mQuote, &mOpen, &mClose}) {
            if (*stop && (!first || *stop < *first))
                first = stop;
        }
        if (!first)
            return nullptr;
        const char* at = *first;
        *first = Find(at + 1, *at);
        return at;
    }

private:
    const char* Find(const char* from, char c) const
    {
        return static_cast<const char*>(std::memchr(from, c, static_cast<size_t>(mEnd - from)));
    }

    const char* mFrom;
    const char* mEnd;
    const char* mQuote;
    const char* mOpen;
    const char* mClose;
};

// Whether a piece of line (count bytes) whose text a zero byte ends (length bytes) has a byte
// other than zero after that one.
bool HidesText(const char* piece, uint64_t length, uint64_t count)
{
    count = std::min<uint64_t>(count, kLineBufferSize - 1);
    for (uint64_t i = length; i < count; ++i)
        if (piece[i] != 0)
            return true;
    return false;
}

uint32_t Word(const unsigned char* bytes, bool swap)
{
    uint32_t value = 0;
    for (int i = 0; i < 4; ++i)
        value |= static_cast<uint32_t>(bytes[i]) << (swap ? 8 * (3 - i) : 8 * i);
    return value;
}

// Moves to a position read from the file; false when the file has no such position (a memory
// file does not move then, and a read there would read elsewhere).
bool SeekTo(KChainedFile& file, uint64_t position)
{
    file.SetPosition(static_cast<long>(position));
    return file.GetPosition() == static_cast<long>(position);
}

struct RecordHeader
{
    uint32_t end = 0;
    uint32_t valueCount = 0;
    uint32_t valueBytes = 0;
    char name[256] = {};
    uint8_t nameLength = 0;
};

bool ReadHeader(KChainedFile& file, uint32_t position, bool swap, RecordHeader& header)
{
    unsigned char bytes[kRecordHeaderSize];
    if (!SeekTo(file, position) || file.Read(bytes, sizeof bytes) != sizeof bytes)
        return false;
    header.end = Word(bytes, swap);
    header.valueCount = Word(bytes + 4, swap);
    header.valueBytes = Word(bytes + 8, swap);
    header.nameLength = bytes[12];
    if (file.Read(header.name, header.nameLength) != header.nameLength)
        return false;
    header.name[header.nameLength] = 0;
    return true;
}

// A record's header, name and, most often, its values come in one read of this many bytes.
constexpr uint64_t kRecordPeek = 512;

// As ReadHeader, from one read of up to kRecordPeek bytes at position (kept in peek). When that
// read stops short of the header and name (the file ends, or a layer reads no further at once),
// the header is read as ReadHeader reads it, and peeked is 0.
bool PeekHeader(KChainedFile& file, uint32_t position, bool swap, RecordHeader& header, unsigned char* peek,
                uint64_t& peeked)
{
    peeked = 0;
    if (!SeekTo(file, position))
        return false;
    const uint64_t read = file.Read(peek, kRecordPeek);
    if (read < kRecordHeaderSize || read < kRecordHeaderSize + peek[12])
        return ReadHeader(file, position, swap, header);
    header.end = Word(peek, swap);
    header.valueCount = Word(peek + 4, swap);
    header.valueBytes = Word(peek + 8, swap);
    header.nameLength = peek[12];
    std::memcpy(header.name, peek + kRecordHeaderSize, header.nameLength);
    header.name[header.nameLength] = 0;
    peeked = read;
    return true;
}

// Undoes the ASCII escapes in place, one escape at a time, each pass over what the previous
// one left.
void Unescape(char* text)
{
    char* first = std::strchr(text, '&'); // every escape starts with it
    for (int e = 0; e < 3 && first; ++e) {
        const char* escape = kZelEscapeTexts[e];
        const size_t length = std::strlen(escape);
        char* out = first;
        for (const char* in = first; *in;) {
            if (*in == '&' && std::strncmp(in, escape, length) == 0) {
                *out++ = kZelEscapeChars[e];
                in += length;
            } else {
                *out++ = *in++;
            }
        }
        *out = 0;
    }
}

// Inside a nested block a refill only looks for braces, comments and blank pieces (quotes pair
// within a piece, so they matter only on a line with a brace), and only zero bytes and carriage
// returns change where pieces end: whole lines free of them all change nothing but the position. Answers the start of the first line from position on that
// holds one of those characters (a ';' anywhere counts), that is long enough to be read in
// several pieces, or that is not finished before size; blankLine is set when a passed line
// holds nothing but blanks.
bool StopsPlainLines(unsigned char c) { return c == '{' || c == '}' || c == '\r' || c == 0 || c == ';'; }

constexpr uint64_t kLongestPlainLine = 4096;

uint64_t WalkPlainLines(const char* bytes, uint64_t position, uint64_t size, bool& blankLine)
{
    uint64_t lineStart = position;
    // A line ends at i: a long one stops the walk, a blank one is noted.
    const auto lineEnd = [&](uint64_t i) {
        if (i + 1 - lineStart > kLongestPlainLine)
            return false;
        // A passed line holds neither '\r' nor, before its end, '\n': any other blank counts.
        blankLine = blankLine || SkipBlanks(bytes + lineStart, bytes + i) == bytes + i;
        lineStart = i + 1;
        return true;
    };
    uint64_t i = position;
#if defined(__SSE2__)
    const __m128i open = _mm_set1_epi8('{');
    const __m128i close = _mm_set1_epi8('}');
    const __m128i carriage = _mm_set1_epi8('\r');
    const __m128i zero = _mm_setzero_si128();
    const __m128i semicolon = _mm_set1_epi8(';');
    const __m128i newline = _mm_set1_epi8('\n');
    // Commas, signs, points and digits, the text of most array lines, are looked at once.
    const __m128i numberLow = _mm_set1_epi8(',');
    const __m128i numberSpan = _mm_set1_epi8('9' - ',');
    for (; i + 16 <= size; i += 16) {
        const __m128i v = _mm_loadu_si128(reinterpret_cast<const __m128i*>(bytes + i));
        const __m128i shifted = _mm_sub_epi8(v, numberLow);
        if (_mm_movemask_epi8(_mm_cmpeq_epi8(_mm_min_epu8(shifted, numberSpan), shifted)) == 0xFFFF) {
            if (i + 16 - lineStart > kLongestPlainLine)
                return lineStart;
            continue;
        }
        const __m128i stops = _mm_or_si128(
            _mm_or_si128(_mm_cmpeq_epi8(v, open), _mm_or_si128(_mm_cmpeq_epi8(v, close), _mm_cmpeq_epi8(v, carriage))),
            _mm_or_si128(_mm_cmpeq_epi8(v, zero), _mm_cmpeq_epi8(v, semicolon)));
        const unsigned stop = static_cast<unsigned>(_mm_movemask_epi8(stops));
        unsigned ends = static_cast<unsigned>(_mm_movemask_epi8(_mm_cmpeq_epi8(v, newline)));
        if (stop)
            ends &= (stop & (0u - stop)) - 1; // the line ends before the first stop
        for (; ends; ends &= ends - 1)
            if (!lineEnd(i + static_cast<uint64_t>(__builtin_ctz(ends))))
                return lineStart;
        if (stop || i + 16 - lineStart > kLongestPlainLine)
            return lineStart;
    }
#endif
    for (; i < size; ++i) {
        const unsigned char c = static_cast<unsigned char>(bytes[i]);
        if (StopsPlainLines(c) || (c == '\n' && !lineEnd(i)))
            return lineStart;
    }
    return lineStart;
}

} // namespace

// The fields of a list, found by a hash of their names without regard to case, and in name
// order once a parse ends. Putting each new name straight into a sorted array would move its
// entries once per name: a block of many names would take time in the square of their number.
class KZelFieldList::NameIndex
{
public:
    // Names lie one after another in one block that the index keeps: a block of many names is
    // not an allocation per name, and a list made again for another block reuses it.
    struct Entry
    {
        uint64_t name; // offset of the name in the block plus one; 0 for a free slot
        KZelField* field;
        uint64_t hash;
        int position; // in name order; -1 until ordered
    };

    NameIndex() = default;
    NameIndex(const NameIndex&) = delete;
    NameIndex& operator=(const NameIndex&) = delete;
    ~NameIndex()
    {
        ZelSdkFree(mNames);
        ZelSdkFree(mEntries);
        ZelSdkFree(mOrder);
    }

    const Entry* Find(const char* name) const
    {
        if (!mEntries)
            return nullptr;
        const uint64_t hash = Hash(name);
        for (uint64_t i = hash & (mCapacity - 1);; i = (i + 1) & (mCapacity - 1)) {
            const Entry& entry = mEntries[i];
            if (!entry.name)
                return nullptr;
            if (entry.hash == hash && Lowered(Name(entry), name) == 0)
                return &entry;
        }
    }

    bool Add(const char* name, KZelField* field)
    {
        if ((mCount + 1) * 2 > mCapacity && !Grow())
            return false;
        const uint64_t length = std::strlen(name) + 1;
        if (!KZelGrowBlock(mNames, mNamesCapacity, mNamesLength + length, 256))
            return false;
        std::memcpy(mNames + mNamesLength, name, static_cast<size_t>(length));
        Place(Entry{mNamesLength + 1, field, Hash(name), -1});
        mNamesLength += length;
        ++mCount;
        return true;
    }

    /// Puts every name in order. False when memory runs out; the names ordered before stay.
    bool Order()
    {
        if (mOrdered == mCount)
            return true;
        if (mCount > static_cast<uint64_t>(INT_MAX) || mCount > SIZE_MAX / sizeof(Slot))
            return false;
        if (mCount > mOrderCapacity) {
            const uint64_t capacity = std::max<uint64_t>(mCount, mOrderCapacity * 2);
            Slot* order = static_cast<Slot*>(ZelSdkRealloc(mOrder, static_cast<size_t>(capacity) * sizeof(Slot)));
            if (!order)
                return false;
            mOrder = order;
            mOrderCapacity = capacity;
        }
        uint64_t n = 0;
        for (uint64_t i = 0; i < mCapacity; ++i)
            if (mEntries[i].name)
                mOrder[n++] = Slot{mEntries[i].name, mEntries[i].field, i};
        std::sort(mOrder, mOrder + n, [this](const Slot& a, const Slot& b) {
            return Lowered(mNames + (a.name - 1), mNames + (b.name - 1)) < 0;
        });
        for (uint64_t i = 0; i < n; ++i)
            mEntries[mOrder[i].entry].position = static_cast<int>(i);
        mOrdered = n;
        return true;
    }

    int Count() const { return static_cast<int>(mOrdered); }
    /// 0 <= index < Count().
    KZelField* FieldAt(int index) const { return mOrder[index].field; }
    const char* NameAt(int index) const { return mNames + (mOrder[index].name - 1); }

    /// Destroys every field; the index is then empty, its memory kept unless it is large.
    void DestroyFields()
    {
        // Once ordered, the fields are found without a walk over the free slots.
        if (mOrdered == mCount) {
            for (uint64_t i = 0; i < mOrdered; ++i)
                mOrder[i].field->~KZelField();
        } else {
            for (uint64_t i = 0; i < mCapacity; ++i)
                if (mEntries[i].name)
                    mEntries[i].field->~KZelField();
        }
        constexpr uint64_t kKeptEntries = 1024;
        constexpr uint64_t kKeptNames = 65536;
        if (mCapacity > kKeptEntries) {
            ZelSdkFree(mEntries);
            mEntries = nullptr;
            mCapacity = 0;
            ZelSdkFree(mOrder);
            mOrder = nullptr;
            mOrderCapacity = 0;
        } else if (mCount) {
            std::memset(static_cast<void*>(mEntries), 0, static_cast<size_t>(mCapacity) * sizeof(Entry));
        }
        if (mNamesCapacity > kKeptNames) {
            ZelSdkFree(mNames);
            mNames = nullptr;
            mNamesCapacity = 0;
        }
        mNamesLength = 0;
        mCount = 0;
        mOrdered = 0;
    }

private:
    struct Slot
    {
        uint64_t name;
        KZelField* field;
        uint64_t entry;
    };

    static unsigned char Lower(char c) { return kChars.lower[static_cast<unsigned char>(c)]; }
    // Names are compared and hashed eight bytes at a time: a test per character is a call into
    // the coverage counters of a fuzz build, and names are most of a block's tokens.
    static uint64_t LowerWord(uint64_t word)
    {
        constexpr uint64_t kOnes = 0x0101010101010101ULL;
        const uint64_t low = word & (0x7F * kOnes);
        // The top bit of each byte: at least 'A', above 'Z', and not a byte of 128 or more.
        const uint64_t upper = (low + (0x80 - 'A') * kOnes) & ~(low + (0x80 - 'Z' - 1) * kOnes) & ~word & (0x80 * kOnes);
        return word | (upper >> 2);
    }
    static uint64_t Word(const char* bytes, size_t count)
    {
        uint64_t word = 0;
        std::memcpy(&word, bytes, count);
        return word;
    }
    static int Lowered(const char* left, const char* right)
    {
        // Up to the shorter name's zero byte, which both may be read to.
        const size_t n = std::min(std::strlen(left), std::strlen(right)) + 1;
        size_t i = 0;
        while (i + 8 <= n && LowerWord(Word(left + i, 8)) == LowerWord(Word(right + i, 8)))
            i += 8;
        for (; i < n; ++i) {
            const int l = Lower(left[i]);
            const int r = Lower(right[i]);
            if (l != r || l == 0)
                return l - r;
        }
        return 0; // every byte equal, up to and with both zero bytes
    }
    static uint64_t Hash(const char* name)
    {
        constexpr uint64_t kPrime = 1099511628211ULL;
        const size_t length = std::strlen(name);
        uint64_t hash = 1469598103934665603ULL ^ length;
        size_t i = 0;
        for (; i + 8 <= length; i += 8) {
            hash = (hash ^ LowerWord(Word(name + i, 8))) * kPrime;
            hash ^= hash >> 32;
        }
        hash = (hash ^ LowerWord(Word(name + i, length - i))) * kPrime;
        hash ^= hash >> 29;
        return hash * kPrime;
    }
    const char* Name(const Entry& entry) const { return mNames + (entry.name - 1); }
    void Place(const Entry& entry)
    {
        uint64_t i = entry.hash & (mCapacity - 1);
        while (mEntries[i].name)
            i = (i + 1) & (mCapacity - 1);
        mEntries[i] = entry;
    }
    bool Grow()
    {
        // Most blocks hold a handful of names: a small first table costs less to clear.
        const uint64_t capacity = mCapacity ? mCapacity * 2 : 16;
        Entry* old = mEntries;
        const uint64_t oldCapacity = mCapacity;
        if (capacity > SIZE_MAX / sizeof(Entry))
            return false;
        mEntries = static_cast<Entry*>(ZelSdkCalloc(static_cast<size_t>(capacity), sizeof(Entry)));
        if (!mEntries) {
            mEntries = old;
            return false;
        }
        mCapacity = capacity;
        for (uint64_t i = 0; i < oldCapacity; ++i)
            if (old[i].name)
                Place(old[i]);
        ZelSdkFree(old);
        // The slots of the order name entries by place.
        mOrdered = 0;
        return true;
    }

    Entry* mEntries = nullptr;
    uint64_t mCapacity = 0;
    uint64_t mCount = 0;
    char* mNames = nullptr;
    uint64_t mNamesCapacity = 0;
    uint64_t mNamesLength = 0;
    Slot* mOrder = nullptr;
    uint64_t mOrderCapacity = 0;
    uint64_t mOrdered = 0;
};

// The file's bytes.

void* KZelAsciiText::operator new(size_t size) noexcept { return ZelSdkMalloc(size); }

void KZelAsciiText::operator delete(void* block) noexcept { ZelSdkFree(block); }

KZelAsciiText::KZelAsciiText(KChainedFile* file)
    : mRefillText(nullptr), mRefillCapacity(0), mHasRefill(false), mFile(file), mBytes(nullptr), mSize(0), mOwnsBytes(false),
      mPlainLayer(false), mState(0)
{
}

KZelAsciiText::~KZelAsciiText()
{
    ZelSdkFree(mRefillText);
    if (mOwnsBytes)
        ZelSdkFree(const_cast<char*>(mBytes));
}

uint64_t KZelAsciiText::PlainLinesEnd(uint64_t position, bool& blankLine)
{
    const auto kept = mWalks.find(position);
    if (kept != mWalks.end()) {
        blankLine = kept->second.blankLine;
        return kept->second.to;
    }
    Walk walk;
    walk.to = WalkPlainLines(mBytes, position, mSize, walk.blankLine);
    // A short walk costs no more than its look-up would; a kept one stands for a line or more
    // of the longest plain line, so a file holds few of them.
    if (walk.to - position >= kLongestPlainLine) {
        try {
            mWalks.emplace(position, walk);
        } catch (const std::bad_alloc&) {
            // Not kept: the next list walks these lines again.
        }
    }
    blankLine = walk.blankLine;
    return walk.to;
}

const KZelAsciiText::Refill* KZelAsciiText::FindRefill(uint64_t start, bool sectionLevel) const
{
    return mHasRefill && mRefill.start == start && mRefill.sectionLevel == sectionLevel ? &mRefill : nullptr;
}

void KZelAsciiText::KeepRefill(const Refill& refill)
{
    // A top level of a scene holds names and markers: large texts are not worth a copy.
    constexpr uint64_t kLargestKept = 1 << 20;
    mHasRefill = false;
    if (refill.length > kLargestKept)
        return;
    // Every list of the file keeps its first refill here: the block is reused, not made anew.
    if (!KZelGrowBlock(mRefillText, mRefillCapacity, refill.length + 1, 256))
        return;
    char* const text = mRefillText;
    std::memcpy(text, refill.text, static_cast<size_t>(refill.length));
    text[refill.length] = 0;
    mRefill = refill;
    mRefill.text = text;
    mHasRefill = true;
}

bool KZelAsciiText::Load()
{
    if (mState != 0)
        return mState > 0;
    mState = -1;
    // An enciphering layer reads its lines its own way.
    if (!mFile || !mFile->IsOpened() || dynamic_cast<KEncryptedFile*>(mFile))
        return false;
    uint32_t length = 0;
    if (void* block = mFile->GetMemoryFileInfo(length)) {
        mBytes = static_cast<char*>(block);
        mSize = length;
        mState = 1;
        return true;
    }
    mPlainLayer = typeid(*mFile) == typeid(KChainedFile);
    const long position = mFile->GetPosition();
    mFile->Seek(kSeekEnd, 0);
    const long end = mFile->GetPosition();
    mFile->SetPosition(0);
    // The text is copied rather than mapped: a mapped file that another program shortens
    // while it is read would end the reading program.
    if (end >= 0 && static_cast<uint64_t>(end) < SIZE_MAX) {
        char* bytes = static_cast<char*>(ZelSdkMalloc(static_cast<size_t>(end) + 1));
        if (bytes) {
            mBytes = bytes;
            mOwnsBytes = true;
            mSize = end > 0 ? mFile->Read(bytes, static_cast<uint64_t>(end)) : 0;
            mState = mFile->GetPosition() == static_cast<long>(mSize) ? 1 : -1;
        }
    }
    mFile->SetPosition(position);
    if (mState < 0 && mOwnsBytes) {
        ZelSdkFree(const_cast<char*>(mBytes));
        mBytes = nullptr;
        mOwnsBytes = false;
        mSize = 0;
    }
    return mState > 0;
}

bool KZelAsciiText::IsFileCopy() const { return mState > 0 && mOwnsBytes && mPlainLayer; }

bool KZelAsciiText::Adopt(KChainedFile* file)
{
    uint32_t unused = 0;
    if (!IsFileCopy() || !file || !file->IsOpened() || typeid(*file) != typeid(KChainedFile) ||
        file->GetMemoryFileInfo(unused))
        return false;
    const long position = file->GetPosition();
    file->Seek(kSeekEnd, 0);
    const long end = file->GetPosition();
    file->SetPosition(position);
    if (end < 0 || static_cast<uint64_t>(end) != mSize)
        return false;
    mFile = file;
    return true;
}

void KZelAsciiText::Detach() { mFile = nullptr; }

bool KZelAsciiText::Piece(uint64_t position, int size, const char*& text, uint64_t& length, uint64_t& next) const
{
    // The line rules of the file's own reads: at most size - 1 bytes, up to and with "\n",
    // "\r\n" or a lone "\r"; a "\r" in the last place leaves its "\n" for the next piece.
    if (position >= mSize || size <= 1)
        return false;
    const char* from = mBytes + position;
    const uint64_t room = std::min<uint64_t>(static_cast<uint64_t>(size - 1), mSize - position);
    const void* newline = std::memchr(from, '\n', static_cast<size_t>(room));
    const uint64_t scan = newline ? static_cast<uint64_t>(static_cast<const char*>(newline) - from) + 1 : room;
    uint64_t count = scan;
    if (const void* cr = std::memchr(from, '\r', static_cast<size_t>(scan))) {
        count = static_cast<uint64_t>(static_cast<const char*>(cr) - from) + 1;
        if (count < static_cast<uint64_t>(size - 1) && position + count < mSize && from[count] == '\n')
            ++count;
    }
    const void* zero = std::memchr(from, 0, static_cast<size_t>(count));
    length = zero ? static_cast<uint64_t>(static_cast<const char*>(zero) - from) : count;
    text = from;
    next = position + count;
    return true;
}

struct KZelFieldList::Item
{
    char* text = nullptr;
    char delimiter = kNoDelimiter;
    bool emptyQuoted = false;
    bool skipped = false; // ended at its first character
};

void* KZelFieldList::operator new(size_t size) noexcept { return ZelSdkMalloc(size); }

void KZelFieldList::operator delete(void* block) noexcept { ZelSdkFree(block); }

KZelFieldList::KZelFieldList(KChainedFile* file, uint32_t start, bool binary, bool byteSwap, char* buffer,
                             uint64_t capacity, KZelAsciiText* text)
    : mCurrentField(0), mIndex(nullptr), mFile(nullptr), mStart(0), mBinary(false), mByteSwap(false), mBuffer(nullptr),
      mOwnsBuffer(true), mCapacity(0), mReadPosition(0), mLength(0), mBlockEnded(false), mChild(nullptr), mSpare(nullptr),
      mParent(nullptr), mDepth(0), mExtentEnd(0), mLastDelimiter(kNoDelimiter), mPeekFrom(0), mPeekStop(0),
      mPeekResult(-1), mText(nullptr), mOwnsText(false), mUseText(false), mTextPosition(0), mRefills(0), mParsing(false),
      mSectionLevel(false)
{
    Restart(file, start, binary, byteSwap, buffer, capacity, text);
}

KZelFieldList::~KZelFieldList()
{
    delete mChild;
    delete mSpare;
    if (mOwnsBuffer)
        ZelSdkFree(mBuffer);
    if (mOwnsText)
        delete mText;
    EmptyFields();
    ZelSdkFreeObject(mIndex);
}

void KZelFieldList::Restart(KChainedFile* file, uint32_t start, bool binary, bool byteSwap, char* buffer,
                            uint64_t capacity, KZelAsciiText* text)
{
    DeleteChildFieldList();
    EmptyFields();
    if (mOwnsText)
        delete mText;
    mText = text;
    mOwnsText = false;
    mFile = file;
    mStart = start;
    mBinary = binary;
    mByteSwap = binary && byteSwap;
    mReadPosition = 0;
    mLength = 0;
    mBlockEnded = false;
    mExtentEnd = start;
    mLastDelimiter = kNoDelimiter;
    mPeekFrom = mPeekStop = 0;
    mPeekResult = -1;
    mUseText = false;
    mTextPosition = 0;
    mRefills = 0;
    mParsing = false;
    mSectionLevel = false;
    if (binary) {
        if (mOwnsBuffer)
            ZelSdkFree(mBuffer);
        mBuffer = buffer;
        mOwnsBuffer = buffer == nullptr;
        mCapacity = buffer ? capacity : 0;
        return;
    }
    // A text buffer that one large block grew is not kept for the next.
    constexpr uint64_t kKeptTextBuffer = 16 * kTextBufferSize;
    if (mOwnsBuffer && mBuffer && mCapacity > kKeptTextBuffer) {
        ZelSdkFree(mBuffer);
        mBuffer = nullptr;
    }
    if (!mOwnsBuffer || !mBuffer) {
        mOwnsBuffer = true;
        mBuffer = static_cast<char*>(ZelSdkMalloc(kTextBufferSize));
        mCapacity = mBuffer ? kTextBufferSize : 0;
    }
    if (mBuffer)
        mBuffer[0] = 0;
}

void KZelFieldList::EmptyFields()
{
    if (mIndex)
        mIndex->DestroyFields();
    mArena.Reset();
    mCurrentField = 0;
}

bool KZelFieldList::Parse()
{
    mParsing = true;
    const bool parsed = mBinary ? BinaryParse() : AsciiParse();
    mParsing = false;
    return (!mIndex || mIndex->Order()) && parsed;
}

bool KZelFieldList::SetPositionToFirstBlock(const char* blockName, uint32_t& nextPosition)
{
    if (!blockName)
        return false;
    return mBinary ? BinarySetPositionToFirstBlock(blockName, nextPosition) : AsciiSetPositionToFirstBlock(blockName);
}

int KZelFieldList::GetFieldCount() const { return mIndex ? mIndex->Count() : 0; }

KZelField* KZelFieldList::GetField(int index)
{
    if (index < 0 || index >= GetFieldCount())
        return nullptr;
    return mIndex->FieldAt(index);
}

const char* KZelFieldList::GetFieldName(int index)
{
    if (index < 0 || index >= GetFieldCount())
        return nullptr;
    return mIndex->NameAt(index);
}

KZelField* KZelFieldList::FindField(const char* name, int* index)
{
    const NameIndex::Entry* entry = name && mIndex ? mIndex->Find(name) : nullptr;
    // A field not ordered yet is not one of the list's.
    if (entry && entry->position < 0)
        entry = nullptr;
    if (index)
        *index = entry ? entry->position : -1;
    return entry ? entry->field : nullptr;
}

KZelField* KZelFieldList::AddField(const char* name)
{
    if (!name)
        return nullptr;
    if (!mIndex && !(mIndex = ZelSdkAllocObject<NameIndex>()))
        return nullptr;
    const NameIndex::Entry* entry = mIndex->Find(name);
    KZelField* field = entry ? entry->field : nullptr;
    if (!field) {
        void* block = mArena.Allocate(sizeof(KZelField));
        if (!block)
            return nullptr;
        field = new (block) KZelField();
        if (!mIndex->Add(name, field)) {
            field->~KZelField();
            return nullptr;
        }
        // A parse orders its names once, at its end.
        if (!mParsing && !mIndex->Order())
            return nullptr;
    }
    return field->AddInstance(&mArena) < 0 ? nullptr : field;
}

KZelField* KZelFieldList::GetCurrentField() { return GetField(mCurrentField); }

void KZelFieldList::ResetPosition()
{
    DeleteChildFieldList();
    mCurrentField = 0;
    for (int i = 0; i < GetFieldCount(); ++i)
        mIndex->FieldAt(i)->ResetPosition();
}

KZelFieldList* KZelFieldList::CreateChildFieldList(uint32_t start)
{
    DeleteChildFieldList();
    if (mDepth >= kMaxDepth)
        return nullptr;
    // The child takes its values in the part of this list's buffer that this list leaves.
    char* lent = nullptr;
    uint64_t room = 0;
    if (mBinary && mBuffer && mReadPosition < mCapacity) {
        lent = mBuffer + mReadPosition;
        room = mCapacity - mReadPosition;
    }
    KZelAsciiText* const text = mBinary ? nullptr : GetAsciiText();
    KZelFieldList* child = mSpare;
    mSpare = nullptr;
    if (child)
        child->Restart(mFile, start, mBinary, mByteSwap, lent, room, text);
    else
        child = new KZelFieldList(mFile, start, mBinary, mByteSwap, lent, room, text);
    if (!child)
        return nullptr;
    child->mParent = this;
    child->mDepth = mDepth + 1;
    mChild = child;
    return child;
}

KZelAsciiText* KZelFieldList::GetAsciiText()
{
    if (mBinary)
        return nullptr;
    if (!mText) {
        mText = new KZelAsciiText(mFile);
        mOwnsText = mText != nullptr;
    }
    return mText && mText->Load() ? mText : nullptr;
}

KZelFieldList* KZelFieldList::DeleteChildFieldList()
{
    if (!mChild)
        return this;
    // Closed, the child gives back what its fields hold; it stays for the next child.
    mChild->DeleteChildFieldList();
    mChild->EmptyFields();
    delete mSpare;
    mSpare = mChild;
    mChild = nullptr;
    return this;
}

// Binary form.

bool KZelFieldList::BinaryParse()
{
    if (!mFile || !mFile->IsOpened())
        return true;
    // The extent: follow the end offsets to the null record. Each record must end after it
    // begins, so the walk only moves forward and ends.
    uint32_t position = mStart;
    for (;;) {
        unsigned char word[4];
        if (!SeekTo(*mFile, position) || mFile->Read(word, sizeof word) != sizeof word)
            return false;
        const uint32_t end = Word(word, mByteSwap);
        if (end == 0)
            break;
        if (end <= position)
            return false;
        position = end;
    }
    const uint64_t size = static_cast<uint64_t>(position) - mStart + 1;
    bool oneBuffer = size <= kOneBufferLimit;
    if (oneBuffer && mOwnsBuffer) {
        ZelSdkFree(mBuffer);
        mBuffer = static_cast<char*>(ZelSdkMalloc(static_cast<size_t>(size)));
        mCapacity = mBuffer ? size : 0;
        oneBuffer = mBuffer != nullptr;
    }
    mReadPosition = 0;
    mLength = 0;
    oneBuffer = oneBuffer && mBuffer;

    position = mStart;
    uint32_t previousEnd = 0;
    unsigned char peek[kRecordPeek];
    for (;;) {
        RecordHeader header;
        uint64_t peeked = 0;
        if (!PeekHeader(*mFile, position, mByteSwap, header, peek, peeked))
            return false;
        if (header.end == 0) {
            // What follows the block (a section's footer) is read from where its null record ends.
            if (peeked > 0)
                SeekTo(*mFile, static_cast<uint64_t>(position) + kRecordHeaderSize + header.nameLength);
            return true;
        }
        if (header.end <= previousEnd || header.end <= position)
            return false;
        KZelField* field = AddField(header.name);
        if (!field)
            return false;
        KZelFieldInstance* instance = field->GetCurrent();
        const uint64_t values = static_cast<uint64_t>(position) + kRecordHeaderSize + header.nameLength;
        const uint64_t valuesEnd = values + header.valueBytes;
        if (header.valueCount != 0) {
            // A length past the record's end is refused before anything is allocated.
            if (valuesEnd > header.end)
                return false;
            char* storage = nullptr;
            if (oneBuffer) {
                if (header.valueBytes > mCapacity - mReadPosition)
                    return false;
                // Room allowing, the elements of an array that is the record's first value land
                // on 8 bytes, so that they are read where they lie. The record headers that the
                // buffer does not hold leave that room in a block of sound records.
                const uint64_t pad = (kArrayAlignment - (mReadPosition + kArrayHeaderSize) % kArrayAlignment) %
                                     kArrayAlignment;
                if (pad <= mCapacity - mReadPosition - header.valueBytes)
                    mReadPosition += pad;
                storage = mBuffer + mReadPosition;
                mReadPosition += header.valueBytes;
            } else {
                storage = static_cast<char*>(ZelSdkMalloc(header.valueBytes ? header.valueBytes : 1));
                if (!storage)
                    return false;
            }
            // Values the first read took are not read again; others are read where they lie.
            const uint64_t inPeek = values - position;
            if (peeked > 0 && inPeek + header.valueBytes <= peeked)
                std::memcpy(storage, peek + inPeek, header.valueBytes);
            else if ((peeked > 0 && !SeekTo(*mFile, values)) || mFile->Read(storage, header.valueBytes) != header.valueBytes) {
                if (!oneBuffer)
                    ZelSdkFree(storage);
                return false;
            }
            if (!instance->SetBufferValues(header.valueCount, header.valueBytes, storage, mByteSwap, !oneBuffer)) {
                if (!oneBuffer && !instance->IsBinary())
                    ZelSdkFree(storage);
                return false;
            }
        }
        if (valuesEnd < header.end)
            instance->SetExtensionPosition(static_cast<uint32_t>(valuesEnd));
        previousEnd = header.end;
        position = header.end;
    }
}

bool KZelFieldList::BinarySetPositionToFirstBlock(const char* blockName, uint32_t& nextPosition)
{
    if (!mFile || !mFile->IsOpened())
        return false;
    RecordHeader header;
    if (!ReadHeader(*mFile, mStart, mByteSwap, header) || header.end == 0 || std::strcmp(header.name, blockName) != 0 ||
        header.nameLength != std::strlen(blockName))
        return false;
    const uint64_t block = static_cast<uint64_t>(mStart) + kRecordHeaderSize + header.nameLength + header.valueBytes;
    if (block >= header.end)
        return false;
    mStart = static_cast<uint32_t>(block);
    mExtentEnd = mStart;
    nextPosition = header.end;
    unsigned char next[kRecordHeaderSize];
    static const unsigned char kNullRecord[kRecordHeaderSize] = {};
    if (SeekTo(*mFile, header.end) && mFile->Read(next, sizeof next) == sizeof next && std::memcmp(next, kNullRecord, sizeof next) == 0 &&
        static_cast<uint64_t>(header.end) + kRecordHeaderSize <= UINT32_MAX)
        nextPosition = header.end + kRecordHeaderSize;
    return true;
}

// ASCII form.

void KZelFieldList::EmptyText()
{
    mReadPosition = 0;
    mLength = 0;
    if (mBuffer)
        mBuffer[0] = 0;
    mPeekFrom = mPeekStop = 0;
    mPeekResult = -1;
}

bool KZelFieldList::StartText()
{
    mBlockEnded = false;
    mExtentEnd = mStart;
    mLastDelimiter = kNoDelimiter;
    EmptyText();
    mUseText = GetAsciiText() != nullptr;
    mTextPosition = mStart;
    mRefills = 0;
    // Any file takes a position inside it; past its end only the file itself can tell.
    return (mUseText && mStart <= mText->Size()) || SeekTo(*mFile, mStart);
}

bool KZelFieldList::NextPiece(char* line, const char*& piece, uint64_t& length, long& noted, long& after)
{
    if (mUseText) {
        uint64_t next = 0;
        noted = static_cast<long>(mTextPosition);
        if (!mText->Piece(mTextPosition, kLineBufferSize, piece, length, next))
            return false;
        mTextPosition = next;
        after = static_cast<long>(next);
        return true;
    }
    noted = mFile->GetPosition();
    if (!mFile->ReadString(line, kLineBufferSize))
        return false;
    piece = line;
    length = std::strlen(line);
    after = mFile->GetPosition();
    return true;
}

bool KZelFieldList::Append(const char* text, uint64_t length)
{
    if (!mBuffer || !KZelGrowBlock(mBuffer, mCapacity, mLength + length + 1, kTextBufferSize))
        return false;
    std::memcpy(mBuffer + mLength, text, static_cast<size_t>(length));
    mLength += length;
    mBuffer[mLength] = 0;
    return true;
}

// A line that had leading blanks is joined to the text before it with one blank: a piece of a
// long line that starts without one continues the text directly.
bool KZelFieldList::AppendLine(const char* text, uint64_t length, bool leadingBlank)
{
    return (!leadingBlank || Append(" ", 1)) && Append(text, length);
}

bool KZelFieldList::FillBuffer()
{
    if (mBlockEnded)
        return true;
    mReadPosition = static_cast<uint64_t>(SkipBlanks(mBuffer + mReadPosition, mBuffer + mLength) - mBuffer);
    if (mReadPosition < mLength)
        return true;
    EmptyText();
    if (!mUseText || mRefills++ > 0)
        return ReadRefill();
    // A refill depends on nothing but where it starts.
    if (const KZelAsciiText::Refill* kept = mText->FindRefill(mStart, mSectionLevel)) {
        if (!Append(kept->text, kept->length))
            return false;
        mTextPosition = kept->next;
        mExtentEnd = std::max(mExtentEnd, kept->extentEnd);
        mBlockEnded = kept->blockEnded;
        return true;
    }
    if (!ReadRefill())
        return false;
    KZelAsciiText::Refill refill;
    refill.start = mStart;
    refill.text = mBuffer;
    refill.length = mLength;
    refill.next = mTextPosition;
    refill.extentEnd = mExtentEnd;
    refill.blockEnded = mBlockEnded;
    refill.sectionLevel = mSectionLevel;
    mText->KeepRefill(refill);
    return true;
}

bool KZelFieldList::ReadRefill()
{
    int depth = 0;
    bool readOn = false;
    bool wholeLine = true;
    bool comment = false;
    char buffer[kLineBufferSize];
    do {
        if (mUseText && depth > 0 && wholeLine) {
            bool blankLine = false;
            const uint64_t to = mText->PlainLinesEnd(mTextPosition, blankLine);
            if (to > mTextPosition) {
                mTextPosition = to;
                mExtentEnd = std::max(mExtentEnd, to);
                readOn = readOn || blankLine;
                comment = false;
                continue;
            }
        }
        const char* line = nullptr;
        uint64_t read = 0;
        long noted = 0;
        long after = 0;
        // The file ends here: inside a block this level opened, it was cut short.
        if (!NextPiece(buffer, line, read, noted, after))
            return depth == 0;
        // The line read ends a piece's text at a zero byte and drops the rest of the piece:
        // a brace or a line end among it would move where blocks and records end unseen.
        // Zero bytes alone, as after the last line, hide nothing.
        if (mSectionLevel && HidesText(line, read, static_cast<uint64_t>(after - noted)))
            return false;
        const bool continued = !wholeLine;
        wholeLine = read == 0 || line[read - 1] == '\n' || line[read - 1] == '\r';
        if (after > 0 && static_cast<uint64_t>(after) > mExtentEnd)
            mExtentEnd = static_cast<uint64_t>(after);
        const char* text = line;
        const char* const end = line + read;
        text = SkipBlanks(text, end);
        const bool leadingBlank = text != line;
        const uint64_t first = static_cast<uint64_t>(noted) + static_cast<uint64_t>(text - line);
        const uint64_t length = static_cast<uint64_t>(end - text);
        // The rest of a long comment is comment too.
        comment = (continued && comment) || (!continued && length > 0 && text[0] == ';');
        if (length == 0 || comment) {
            readOn = true;
            continue;
        }
        StopFinder stops(text, end);
        if (!stops.HasBrace()) {
            // Nothing opens or closes here: the piece is this level's text or a nested block's.
            if (depth == 0 && !AppendLine(text, length, leadingBlank))
                return false;
            continue;
        }
        // Quotes pair from the left; an unpaired last one opens nothing.
        const uint64_t quotes = stops.CountQuotes();
        uint64_t seenQuotes = 0;
        bool quoted = false;
        uint64_t current = 0;
        bool ended = false;
        for (const char* at = stops.Next(); at && !ended; at = stops.Next()) {
            const uint64_t i = static_cast<uint64_t>(at - text);
            const char c = *at;
            if (c == '"') {
                ++seenQuotes;
                if (quotes % 2 == 0 || seenQuotes < quotes)
                    quoted = !quoted;
            } else if (quoted) {
                continue;
            } else if (c == '{') {
                if (depth == 0) {
                    char marker[32];
                    marker[0] = ' ';
                    const auto result = std::to_chars(marker + 1, marker + sizeof marker - 1, first + i + 1);
                    *result.ptr = '@';
                    if (!AppendLine(text + current, i - current, leadingBlank) ||
                        !Append(marker, static_cast<uint64_t>(result.ptr + 1 - marker)))
                        return false;
                }
                ++depth;
                current = i + 1;
            } else if (c == '}') {
                --depth;
                current = i + 1;
                if (depth < 0) {
                    // A section's top level has no closing brace: ending it here would drop the
                    // rest of the file.
                    if (mSectionLevel)
                        return false;
                    // This block's own closing brace: the rest of the line is not this level's.
                    mBlockEnded = true;
                    readOn = false;
                    ended = true;
                }
            }
        }
        if (!ended && depth == 0 && !AppendLine(text + current, length - current, leadingBlank))
            return false;
        // A refill ends only at the end of a whole line outside nested blocks: none of a
        // block's lines is taken for this level's, and a long line is not cut into items.
    } while (readOn || depth > 0 || (!wholeLine && !mBlockEnded));
    return true;
}

int64_t KZelFieldList::PeakFieldName(uint64_t index)
{
    const uint64_t from = index + 1;
    if (from >= mLength || mBuffer[from] == 0)
        return -1;
    // The tokeniser moves forward: a look-ahead from inside the last one's span ends the same way.
    if (from > mPeekFrom && from <= mPeekStop)
        return mPeekResult;
    uint64_t at = from;
    int64_t result = -1;
    const char* const end = mBuffer + mLength;
    const char* p = mBuffer + at;
    while (p < end && !(Kind(*p) & kPeekStop))
        ++p;
    at = static_cast<uint64_t>(p - mBuffer);
    if (p < end && *p == ':')
        result = static_cast<int64_t>(at);
    mPeekFrom = from;
    mPeekStop = at;
    mPeekResult = result;
    return result;
}

bool KZelFieldList::NextItem(Item& item)
{
    mReadPosition = static_cast<uint64_t>(SkipBlanks(mBuffer + mReadPosition, mBuffer + mLength) - mBuffer);
    if (mReadPosition >= mLength)
        return false;
    const uint64_t start = mReadPosition;
    uint64_t textStart = start;
    uint64_t textEnd = start;
    uint64_t next = start;
    bool quotedRun = false;
    uint64_t quoteEnd = start;
    bool seen = false;
    char delimiter = mLastDelimiter;
    item = Item();
    for (uint64_t i = start;;) {
        const unsigned char c = static_cast<unsigned char>(mBuffer[i]);
        if (c == 0 || c >= 128) {
            textEnd = i;
            next = i < mLength ? i + 1 : i;
            break;
        }
        if (c == '@' || c == ':' || c == ',' || c == '\n' || c == '\r') {
            delimiter = (c == '\n' || c == '\r') ? ' ' : static_cast<char>(c);
            textEnd = i;
            next = i + 1;
            break;
        }
        if (c == '"') {
            const uint64_t run = i + 1;
            const void* close = std::memchr(mBuffer + run, '"', static_cast<size_t>(mLength - run));
            quotedRun = true;
            seen = false;
            textStart = run;
            if (!close) {
                quoteEnd = textEnd = next = mLength;
                break;
            }
            quoteEnd = static_cast<uint64_t>(static_cast<const char*>(close) - mBuffer);
            item.emptyQuoted = item.emptyQuoted || quoteEnd == run;
            i = quoteEnd + 1;
            continue;
        }
        if (IsBlank(c)) {
            const int64_t colon = seen ? PeakFieldName(i) : -1;
            if (colon >= 0) {
                delimiter = ':';
                textEnd = static_cast<uint64_t>(colon);
                next = textEnd + 1;
            } else {
                delimiter = ' ';
                textEnd = i;
                next = i + 1;
            }
            break;
        }
        seen = true;
        const char* p = mBuffer + i + 1;
        while (!(Kind(*p) & kItemStop))
            ++p;
        i = static_cast<uint64_t>(p - mBuffer);
    }
    mLastDelimiter = delimiter;
    if (!quotedRun && textEnd == start) {
        mReadPosition = start + 1;
        item.skipped = true;
        return true;
    }
    if (quotedRun)
        textEnd = quoteEnd;
    else
        textStart = start;
    mBuffer[textEnd] = 0;
    mReadPosition = next;
    item.text = mBuffer + textStart;
    item.delimiter = delimiter;
    return true;
}

uint32_t KZelFieldList::BlockMarker(const char* text) const
{
    uint64_t position = 0;
    while (IsBlank(static_cast<unsigned char>(*text)))
        ++text;
    const auto result = std::from_chars(text, text + std::strlen(text), position);
    if (result.ec != std::errc() || position <= mStart || position >= mExtentEnd || position > UINT32_MAX)
        return 0;
    return static_cast<uint32_t>(position);
}

bool KZelFieldList::AsciiParse()
{
    if (!mFile || !mFile->IsOpened())
        return true;
    if (!mBuffer || !StartText())
        return false;
    KZelField* field = nullptr;
    for (;;) {
        if (!FillBuffer())
            return false;
        Item item;
        if (!NextItem(item))
            break;
        if (item.skipped || item.delimiter == kNoDelimiter)
            continue;
        if (item.delimiter == ':') {
            field = AddField(item.text);
            if (!field)
                return false;
            continue;
        }
        const bool value = item.delimiter != '@';
        if (value && !item.text[0] && !item.emptyQuoted)
            continue;
        // Text before the first name belongs to the field of the empty name.
        if (!field && !(field = AddField("")))
            return false;
        KZelFieldInstance* instance = field->GetCurrent();
        if (!value) {
            const uint32_t block = BlockMarker(item.text);
            if (block != 0 && !instance->MarkTextBlock(block))
                return false;
            continue;
        }
        Unescape(item.text);
        if (!instance->AddValue(item.text))
            return false;
    }
    // Every text was copied into the instances.
    EmptyText();
    return true;
}

bool KZelFieldList::AsciiSetPositionToFirstBlock(const char* blockName)
{
    if (!mFile || !mFile->IsOpened() || !mBuffer || !StartText())
        return false;
    bool found = false;
    bool named = false;
    KString firstName;
    for (;;) {
        if (!FillBuffer())
            break;
        Item item;
        if (!NextItem(item))
            break;
        if (item.skipped)
            continue;
        if (item.delimiter == ':') {
            if (named)
                break;
            firstName = item.text;
            named = true;
        } else if (item.delimiter == '@') {
            const uint32_t block = BlockMarker(item.text);
            if (named && firstName == blockName && block != 0) {
                mStart = block;
                mSectionLevel = false;
                found = true;
            }
            break;
        }
    }
    EmptyText();
    return found;
}

} // namespace zelsdk_2012_0
