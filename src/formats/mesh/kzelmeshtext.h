#ifndef ZEL_FORMATS_MESH_KZELMESHTEXT_H
#define ZEL_FORMATS_MESH_KZELMESHTEXT_H
// Internal: not part of the interface.

// The text layer the OBJ, MTL and DXF readers and writers share: buffered reading with
// 64-bit positions, numbers read and written as the "C" locale has them whatever the
// caller's locale, and output that reaches its file only once it is complete.

#include "platform/replacefile.h"

#include <charconv>
#include <cstdint>
#include <cstdio>
#include <cstring>
#include <memory>
#include <string>
#include <string_view>
#include <vector>

namespace zelsdk_2012_0 {

class KZelFile;

namespace meshtext {

/// The bytes of an open file, read through a buffer, with one byte of push-back.
class KTextSource
{
public:
    /// Over a file object the caller keeps open.
    explicit KTextSource(KZelFile& file);
    /// Over a stream the caller keeps open.
    explicit KTextSource(std::FILE* stream);
    KTextSource(const KTextSource&) = delete;
    KTextSource& operator=(const KTextSource&) = delete;

    /// The next byte (0 to 255), or -1 at the end.
    int Get()
    {
        if (mNext == mEnd && !Fill())
            return -1;
        return static_cast<unsigned char>(mBuffer[mNext++]);
    }
    /// Gives back the byte the last Get answered.
    void Unget(int c)
    {
        if (c >= 0 && mNext > 0)
            --mNext;
    }
    /// The offset of the next byte.
    int64_t Tell() const { return mBufferStart + static_cast<int64_t>(mNext); }
    /// False, with the position unknown, when the file cannot be positioned there. Until the
    /// first Seek the source reads from wherever its file is.
    bool Seek(int64_t position);
    /// The bytes delivered by Get since the source was made.
    uint64_t Delivered() const { return mDelivered + mNext; }

    /// One line without its end ("\n", "\r\n" or a lone "\r"); false at the end of the file
    /// when nothing was left. At most limit bytes are taken; the rest stays for the next call.
    bool ReadLine(std::string& line, size_t limit = SIZE_MAX);
    /// Skips white space (line ends included), then reads at most limit bytes of one word;
    /// the byte after it stays. False at the end of the file.
    bool ReadWord(std::string& word, size_t limit);

private:
    bool Fill();

    KZelFile* mFile = nullptr;
    std::FILE* mStream = nullptr;
    std::vector<char> mBuffer;
    size_t mNext = 0;
    size_t mEnd = 0;
    int64_t mBufferStart = 0;
    uint64_t mDelivered = 0;
};

/// The lines of an open file, each handed out whole from one buffer that grows to the longest
/// line: no copy and no allocation per line. Text that starts with a byte-order mark is read
/// as the mark says: after a UTF-8 mark the bytes as they are, after a UTF-16 mark (either
/// byte order) their UTF-8 form.
class KLineSource
{
public:
    /// Over a file object the caller keeps open, from wherever its position is.
    explicit KLineSource(KZelFile& file);
    KLineSource(const KLineSource&) = delete;
    KLineSource& operator=(const KLineSource&) = delete;

    /// The next line without its end ("\n", "\r\n" or a lone "\r"); false at the end of the
    /// file when nothing was left. The view lasts until the next call.
    bool Next(std::string_view& line);

private:
    enum class EText
    {
        eUnknown, ///< nothing read yet
        eBytes,
        eUtf16LittleEndian,
        eUtf16BigEndian
    };

    /// Reads more bytes after those not yet handed out; false when the file has no more.
    bool Fill();
    /// The first bytes read: a mark is taken off, and a UTF-16 one sets the text's form.
    void TakeByteOrderMark();
    /// The whole 16-bit units read so far in their UTF-8 form after the bytes in hand; a unit
    /// cut by the end of a read, and a leading surrogate, wait for the rest unless the file
    /// has no more.
    void DecodeUnits();

    KZelFile& mFile;
    std::vector<char> mBuffer;
    size_t mNext = 0;
    size_t mEnd = 0;
    bool mAtEnd = false;
    EText mText = EText::eUnknown;
    std::string mUnits; ///< UTF-16 bytes read and not yet decoded
};

inline bool IsSpace(int c) { return c == ' ' || c == '\t' || c == '\n' || c == '\v' || c == '\f' || c == '\r'; }

/// The text without white space at either end.
std::string_view Trim(std::string_view text);
/// The first white-space-delimited word; empty when there is none.
std::string_view FirstWord(std::string_view text);
/// The words between white space (blanks, tabs and the other white-space bytes).
std::vector<std::string_view> Words(std::string_view text);

/// Reads up to count numbers one after the other, each after optional white space, as a
/// "%lf" conversion reads them; answers how many were read before the first that is not one.
int ScanDoubles(std::string_view text, double* values, int count);
/// One "%d" number at the start of the text (after white space); false when there is none
/// or it does not fit an int.
bool ScanInt(std::string_view text, int& value);

/// printf-style text under the "C" locale.
std::string Format(const char* format, ...) __attribute__((format(printf, 1, 2)));

/// The name with every control byte replaced by "_", so that it cannot end a line or start
/// another statement in a text file.
std::string PlainName(std::string_view name);

/// Case-blind ordering of ASCII texts, the order the readers' name maps keep.
struct NoCaseLess
{
    bool operator()(const std::string& a, const std::string& b) const;
};

/// Room a number takes as "%f" writes it (the 309 digits of the largest before the point, the
/// point and six decimals, a sign), and as "%d" writes an int.
constexpr size_t kFixedText = 320;
constexpr size_t kIntText = 11;

/// Writes the number at the given place as "%f" writes it under the "C" locale, and answers
/// the end; kFixedText bytes must be free there.
inline char* PutFixedAt(char* at, double value)
{
    // Digits and signs only: to_chars writes no locale's decimal point, and gives exactly
    // what "%f" gives, ties rounded to even.
    return std::to_chars(at, at + kFixedText, value, std::chars_format::fixed, 6).ptr;
}
/// The same for an int as "%d" writes it, in kIntText bytes.
inline char* PutIntAt(char* at, int value) { return std::to_chars(at, at + kIntText, value).ptr; }

/// Text written to a temporary file beside its target, which replaces the target only when
/// everything was written. The text gathers in a block that goes to the file when full: the
/// writers put a few bytes at a time, a number or a line.
class KTextOutput
{
public:
    KTextOutput() : mBlock(new char[kBlockSize]) {}
    KTextOutput(const KTextOutput&) = delete;
    KTextOutput& operator=(const KTextOutput&) = delete;

    /// False when the temporary file cannot be made.
    bool Open(const char* path);
    bool IsOpen() const { return mOpen; }
    void Put(std::string_view text)
    {
        if (!mOpen)
            return;
        if (text.size() > kBlockSize - mUsed) {
            PutBeyondBlock(text);
            return;
        }
        std::memcpy(mBlock.get() + mUsed, text.data(), text.size());
        mUsed += text.size();
    }
    void Print(const char* format, ...) __attribute__((format(printf, 2, 3)));
    /// Puts what fill writes: fill is given a place with room for at most bytes, and answers
    /// the end of what it wrote there.
    template <typename Fill>
    void PutFilled(size_t most, Fill fill)
    {
        if (!mOpen)
            return;
        if (most > kBlockSize - mUsed)
            Flush();
        if (most > kBlockSize) {
            std::unique_ptr<char[]> text(new char[most]);
            Put(std::string_view(text.get(), static_cast<size_t>(fill(text.get()) - text.get())));
            return;
        }
        mUsed = static_cast<size_t>(fill(mBlock.get() + mUsed) - mBlock.get());
    }
    /// Writes what is pending; false once any write failed.
    bool Flush();
    /// Writes what is left and puts the file in place; false (the target unchanged) when any
    /// write failed.
    bool Commit();
    /// Drops the temporary file.
    void Discard();

private:
    static constexpr size_t kBlockSize = 1024 * 1024;

    void PutBeyondBlock(std::string_view text);

    platform::FileReplacer mFile;
    std::unique_ptr<char[]> mBlock;
    size_t mUsed = 0;
    bool mOpen = false;
    bool mFailed = false;
};

} // namespace meshtext
} // namespace zelsdk_2012_0

#endif
