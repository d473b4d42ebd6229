#ifndef ZEL_FILEIO_KZELFIELDLIST_H
#define ZEL_FILEIO_KZELFIELDLIST_H
// Internal: not part of the interface.

#include "fileio/kzelfield.h"

#include <cstddef>
#include <cstdint>
#include <unordered_map>

namespace zelsdk_2012_0 {

class KChainedFile;

/// The bytes of an ASCII scene file, taken from the file once and then handed to every list of
/// that file piece by piece, as the file's own line reads would hand them out: nested blocks and
/// array elements are not read from the file again. Over a memory file it reads the caller's
/// block in place; a file on disk read through no layer of its own is mapped, when it can be.
class KZelAsciiText
{
public:
    explicit KZelAsciiText(KChainedFile* file);
    ~KZelAsciiText();
    KZelAsciiText(const KZelAsciiText&) = delete;
    KZelAsciiText& operator=(const KZelAsciiText&) = delete;

    /// Takes the bytes on first use; false when they cannot be held (readers then read the
    /// file itself) or the file reads lines in a way of its own.
    bool Load();
    /// Whether the bytes are a copy of a whole file read through the plain layer alone.
    bool IsFileCopy() const;
    /// Reads through file from now on, when its bytes are the copy's: a plain layer over a
    /// file (no memory block) of the copy's length. False, changing nothing, otherwise.
    bool Adopt(KChainedFile* file);
    /// Forgets the file, which is closing; the bytes stay.
    void Detach();
    const char* Bytes() const { return mBytes; }
    uint64_t Size() const { return mSize; }
    /// The piece of line at position, as the file's line read into a buffer of size bytes would
    /// give it: its text up to its first zero byte, and the position after it. False at the end.
    bool Piece(uint64_t position, int size, const char*& text, uint64_t& length, uint64_t& next) const;

    /// The first refill of a block's text: a list that starts where the last one started finds
    /// it here instead of reading the same pieces again (the header check and the section read
    /// both start at the first record).
    struct Refill
    {
        uint64_t start = 0;
        const char* text = nullptr;
        uint64_t length = 0;
        uint64_t next = 0;
        uint64_t extentEnd = 0;
        bool blockEnded = false;
        bool sectionLevel = false;
    };
    /// From position, the start of the first line that a refill inside a nested block must read
    /// piece by piece (see the list's refill), and whether a line of blanks lies before it. The
    /// lists of every level of a block, and the projects sharing the text, pass the same lines
    /// again: answers that passed many bytes are kept.
    uint64_t PlainLinesEnd(uint64_t position, bool& blankLine);

    /// Null when none was kept for start and that kind of list.
    const Refill* FindRefill(uint64_t start, bool sectionLevel) const;
    /// Keeps a copy of a first refill when it is small.
    void KeepRefill(const Refill& refill);

    static void* operator new(size_t size) noexcept;
    static void operator delete(void* block) noexcept;

private:
    struct Walk
    {
        uint64_t to = 0;
        bool blankLine = false;
    };
    // By the position walked from; only long walks, so that there are few.
    std::unordered_map<uint64_t, Walk> mWalks;
    Refill mRefill;
    char* mRefillText;
    uint64_t mRefillCapacity;
    bool mHasRefill;
    KChainedFile* mFile;
    const char* mBytes;
    uint64_t mSize;
    bool mOwnsBytes;
    bool mPlainLayer; // read through no layer but the plain one
    int mState; // 0 not loaded, 1 loaded, -1 not to be had
};

/// One block of a scene file (the top level of a section, or the nested block of one record)
/// parsed into fields looked up by name, without regard to case; field indexes follow that
/// name order, not the file's. A list parses its own level only: a record's nested block is
/// parsed on demand by a child list made at its position, and at most one child is open.
///
/// Everything read from the file is checked before use: end offsets must move forward, values
/// must lie inside their record, markers of nested ASCII blocks inside their parent, an ASCII
/// block opened must close before the file ends, the top level of an ASCII section has no
/// closing brace and no text behind a zero byte, and lists nest at most kMaxDepth deep. A
/// broken block makes Parse answer false, never a crash or a hang.
class KZelFieldList
{
public:
    /// Children of children may go this deep below the list a reader started with.
    static constexpr int kMaxDepth = 200;

    /// A binary list given a buffer takes its values there (capacity bytes) without owning it;
    /// otherwise it allocates what it needs. ASCII lists always use a text buffer of their own,
    /// and read the file through text (which must outlive them), or through one of their own.
    KZelFieldList(KChainedFile* file, uint32_t start, bool binary, bool byteSwap, char* buffer = nullptr,
                  uint64_t capacity = 0, KZelAsciiText* text = nullptr);
    ~KZelFieldList();
    KZelFieldList(const KZelFieldList&) = delete;
    KZelFieldList& operator=(const KZelFieldList&) = delete;

    /// Reads the block once. A list whose file is not open parses as empty.
    bool Parse();
    /// ASCII: the list reads the top level of a section, not a block. Nothing closes that level,
    /// and its refills read every line of the section: there a '}' that closes no block, or
    /// text that a zero byte hides from the line read, makes Parse answer false. Lists are
    /// made for blocks; a list moved into its first block reads a block again.
    void SetSectionLevel() { mSectionLevel = true; }
    /// When the block's first record is blockName (with case) and has a nested block, moves the
    /// start to that block. Binary: nextPosition receives the end of the record, or the end of
    /// a null record right after it; ASCII leaves it alone.
    bool SetPositionToFirstBlock(const char* blockName, uint32_t& nextPosition);

    int GetFieldCount() const;
    /// Null outside the fields.
    KZelField* GetField(int index);
    const char* GetFieldName(int index);
    /// Null and index -1 when absent.
    KZelField* FindField(const char* name, int* index = nullptr);
    /// A new instance of the named field, created when absent; null when memory runs out.
    KZelField* AddField(const char* name);
    KZelField* GetCurrentField();
    void SetCurrentField(int index) { mCurrentField = index; }
    /// Closes the child and rewinds every cursor; the parsed content stays.
    void ResetPosition();

    /// A list on the block at start, in this list's form and byte order, which becomes the open
    /// child (replacing one left open). Null past kMaxDepth or when memory runs out. Not parsed.
    /// The list of a closed child is emptied and made the next child: its buffers, blocks and
    /// tables serve every block read at its depth.
    KZelFieldList* CreateChildFieldList(uint32_t start);
    KZelFieldList* DeleteChildFieldList();
    KZelFieldList* GetParentFieldList() const { return mParent; }
    void SetParentFieldList(KZelFieldList* parent) { mParent = parent; }

    KChainedFile* GetFile() const { return mFile; }
    /// ASCII: the file's bytes, loaded; null when they cannot be had.
    KZelAsciiText* GetAsciiText();
    uint32_t GetStart() const { return mStart; }

    // Lists live in blocks from the allocation hooks.
    static void* operator new(size_t size) noexcept;
    static void operator delete(void* block) noexcept;

private:
    struct Item;
    class NameIndex;

    /// As the constructor leaves a list, keeping the memory this one holds.
    void Restart(KChainedFile* file, uint32_t start, bool binary, bool byteSwap, char* buffer, uint64_t capacity,
                 KZelAsciiText* text);
    /// Destroys the fields, keeping the memory they took for the next parse.
    void EmptyFields();
    bool BinaryParse();
    bool AsciiParse();
    bool BinarySetPositionToFirstBlock(const char* blockName, uint32_t& nextPosition);
    bool AsciiSetPositionToFirstBlock(const char* blockName);
    bool ReadRecord(uint32_t position, uint32_t previousEnd, bool readValues, uint32_t& end);

    // ASCII reading: refills keep the text of this level and replace each nested block by a
    // marker " offset@"; the tokeniser takes one item at a time from that text.
    bool FillBuffer();
    bool ReadRefill();
    /// The next piece of line from the text or the file (into line), with the positions before
    /// and after it; false at the end.
    bool NextPiece(char* line, const char*& piece, uint64_t& length, long& noted, long& after);
    bool AppendLine(const char* text, uint64_t length, bool leadingBlank);
    bool Append(const char* text, uint64_t length);
    void EmptyText();
    bool StartText();
    bool NextItem(Item& item);
    int64_t PeakFieldName(uint64_t index);
    /// The position an '@' item names, or 0 when it does not lie strictly inside this block.
    uint32_t BlockMarker(const char* text) const;

    int mCurrentField;
    // The fields by name; their names are kept in it, and their indexes follow the name order.
    NameIndex* mIndex;
    KZelFieldArena mArena; // the fields and their instances
    KChainedFile* mFile;
    uint32_t mStart;
    bool mBinary;
    bool mByteSwap;
    char* mBuffer;
    bool mOwnsBuffer;
    uint64_t mCapacity;
    uint64_t mReadPosition;
    uint64_t mLength;
    bool mBlockEnded;
    KZelFieldList* mChild;
    KZelFieldList* mSpare; // the last child, closed, for the next one
    KZelFieldList* mParent;
    int mDepth;

    // ASCII: the furthest file position the refills reached, the delimiter of the last item,
    // and the last look-ahead, reused while the tokeniser is still inside the text it scanned.
    uint64_t mExtentEnd;
    char mLastDelimiter;
    uint64_t mPeekFrom;
    uint64_t mPeekStop;
    int64_t mPeekResult;

    // ASCII: the file's bytes (shared with the lists of the file, or this list's own) and the
    // position of the next piece in them while they are read.
    KZelAsciiText* mText;
    bool mOwnsText;
    bool mUseText;
    uint64_t mTextPosition;
    int mRefills;
    bool mParsing;
    bool mSectionLevel;
};

} // namespace zelsdk_2012_0

#endif
