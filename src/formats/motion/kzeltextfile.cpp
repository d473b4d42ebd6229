/*
 * Reads text files line by line as keywords, strings and numbers, and writes formatted text
 * through a file replacer. When reading, blocks of the file go into a read-ahead buffer,
 * LoadLineInBuffer copies one line from there into mBuffer, and NextLine sets mPosition to its
 * first useful character. Keyword matching and the typed reads then work at mPosition and move it
 * along the line, so NextLine has to succeed before they find anything. When writing, Print
 * gathers text in mPending, Flush hands it to the replacer and Commit completes the file; closing
 * without a Commit discards the output. Number parsing does not depend on the process locale.
 */
#include "formats/motion/kzeltextfile.h"

#include "core/kdecimaltext.h"
#include "core/kstring.h"
#include "core/kzelmemoryallocator.h"
#include "platform/clocale.h"
#include "platform/files.h"
#include "platform/replacefile.h"

#include <algorithm>
#include <charconv>
#include <climits>
#include <cmath>
#include <cstring>
#include <limits>
#include <string>

namespace zelsdk_2012_0 {

namespace {

const int kInitialBufferSize = 10240;
/// Bytes of the file read at a time.
const size_t kReadAheadSize = 64 * 1024;
/// Written text is handed to the file in pieces of about this size.
const size_t kFlushSize = 64 * 1024;
/// Messages are cut to this many bytes, their terminating zero included.
const size_t kMessageSize = 1024;

/// Lower case of the ASCII letters only, so that matching never depends on the locale.
char Lower(char c) { return c >= 'A' && c <= 'Z' ? static_cast<char>(c - 'A' + 'a') : c; }

/// White space as the "C" locale's scanf skips it.
bool IsScanSpace(char c) { return c == ' ' || c == '\t' || c == '\n' || c == '\v' || c == '\f' || c == '\r'; }

bool IsDigit(char c) { return c >= '0' && c <= '9'; }

bool IsHexDigit(char c) { return IsDigit(c) || (Lower(c) >= 'a' && Lower(c) <= 'f'); }

/// Whether text starts with the word, without regard to case.
bool StartsWithNoCase(const char* text, const char* word)
{
    for (; *word; ++word, ++text) {
        // When text is the shorter one, its terminating zero differs from the word's letter, so
        // the loop stops there and reads no further.
        if (Lower(*text) != Lower(*word))
            return false;
    }
    return true;
}

// The index lies within a, because the prefix match has already shown that a has at least that
// many characters.
bool EqualsNoCase(const char* a, const char* b) { return StartsWithNoCase(a, b) && a[std::strlen(b)] == '\0'; }

/// Whether a number whose conversion was out of range is too large (rather than too small):
/// the place of its first significant digit plus its exponent. digits ends at the exponent
/// mark of the base.
bool OutOfRangeIsLarge(const char* digits, const char* end, char exponentMark, bool hex)
{
    // Place is the position of the first significant digit relative to the point. "1e400" has
    // place 1 and exponent 400, so 401 says too large; "0.001e-400" has place -2, so -402 says too
    // small.
    long long place = 0;
    bool significant = false;
    bool fraction = false;
    const char* p = digits;
    for (; p < end && Lower(*p) != exponentMark; ++p) {
        if (*p == '.') {
            fraction = true;
            continue;
        }
        const bool zero = *p == '0';
        if (!significant && zero) {
            if (fraction)
                --place;
            continue;
        }
        significant = true;
        if (!fraction)
            ++place;
    }
    long long exponent = 0;
    if (p < end) {
        ++p;
        const bool negative = *p == '-';
        if (*p == '-' || *p == '+')
            ++p;
        // The cap keeps a very long exponent from overflowing while its sign still decides the
        // answer.
        for (; p < end && IsDigit(*p); ++p)
            exponent = std::min(exponent * 10 + (*p - '0'), 1LL << 40);
        if (negative)
            exponent = -exponent;
    }
    // A hexadecimal digit is four binary places; the exponent counts binary places.
    return (hex ? place * 4 : place) + exponent > 0;
}

/// One number by the rules of scanf's "%lf" in the "C" locale: white space, a sign, then a
/// decimal or hexadecimal number, an infinity or a NaN. Answers the end of the text used, or
/// null when no number starts there; a number beyond the range of a double is an infinity
/// or a zero of its sign, as scanf gives it. The text ends at the first zero or at end; a
/// short decimal is read in one look where the bytes up to readable let it read ahead.
const char* ParseDouble(const char* text, const char* end, const char* readable, double& value)
{
    const char* p = text;
    while (IsScanSpace(*p))
        ++p;
    const bool negative = *p == '-';
    if (*p == '-' || *p == '+')
        ++p;
    double magnitude = 0.0;
    // A hexadecimal digit must follow the "0x", otherwise the text is read as a decimal number.
    // The tests run left to right, so none looks beyond the terminating zero.
    const bool hex = p[0] == '0' && Lower(p[1]) == 'x' && (IsHexDigit(p[2]) || (p[2] == '.' && IsHexDigit(p[3])));
    const char* read = nullptr;
    if (!hex) {
        read = readable - p >= kPackedReach ? PackedDecimal(p, magnitude) : nullptr;
        // The one look sees sixteen characters: a number going on past them is read in full.
        read = read && !IsDigit(*read) ? read : FastDecimal(p, end, magnitude);
    }
    if (read) {
        value = negative ? -magnitude : magnitude;
        return read;
    }
    // std::from_chars takes neither leading white space, a plus sign nor the "0x" prefix, so all
    // three were passed over before this point.
    const char* digits = hex ? p + 2 : p;
    const std::from_chars_result result =
        std::from_chars(digits, end, magnitude, hex ? std::chars_format::hex : std::chars_format::general);
    if (result.ec == std::errc::invalid_argument)
        return nullptr;
    // std::from_chars leaves magnitude untouched when the result is out of range, so the value has
    // to be chosen here.
    if (result.ec == std::errc::result_out_of_range)
        magnitude = OutOfRangeIsLarge(digits, result.ptr, hex ? 'p' : 'e', hex) ? std::numeric_limits<double>::infinity()
                                                                               : 0.0;
    value = negative ? -magnitude : magnitude;
    return result.ptr;
}

/// One integer by the rules of scanf's "%d", clamped to the range of an int.
const char* ParseInteger(const char* text, int& value)
{
    const char* p = text;
    while (IsScanSpace(*p))
        ++p;
    const bool negative = *p == '-';
    if (*p == '-' || *p == '+')
        ++p;
    if (!IsDigit(*p))
        return nullptr;
    // The magnitude stops growing at INT_MAX + 1, which is just enough for INT_MIN: "-2147483648"
    // is kept, while "2147483648" becomes 2147483647. Digits past the cap are still consumed, so
    // the returned end is the end of the whole number.
    long long magnitude = 0;
    for (; IsDigit(*p); ++p)
        magnitude = std::min(magnitude * 10 + (*p - '0'), static_cast<long long>(INT_MAX) + 1);
    const long long signedValue = negative ? -magnitude : magnitude;
    value = static_cast<int>(std::max<long long>(INT_MIN, std::min<long long>(INT_MAX, signedValue)));
    return p;
}

// The attribute lets the compiler check the arguments against the format string.
std::string FormatText(const char* format, ...) __attribute__((format(printf, 1, 2)));
std::string FormatText(const char* format, ...)
{
    std::va_list arguments;
    va_start(arguments, format);
    std::string text = platform::FormatCLocale(format, arguments);
    va_end(arguments);
    return text;
}

} // namespace

KZelTextFile::KZelTextFile(const char* typeName, const char* delimiters, const char* comments, bool caseSensitive,
                           bool messagesEnabled)
    : mMessagesEnabled(messagesEnabled)
    , mCaseSensitive(caseSensitive)
    , mDelimiters(delimiters)
    , mStringDelimiters(delimiters)
    , mComments(comments)
    , mTypeName(typeName)
{
    // When the allocation fails the size stays 0 and the object still exists, but Open then
    // refuses every file.
    mBuffer = static_cast<char*>(ZelSdkMalloc(kInitialBufferSize));
    mBufferSize = mBuffer ? kInitialBufferSize : 0;
    SetDelimiterTable();
    EmptyBuffer();
}

KZelTextFile::~KZelTextFile()
{
    // Close comes before the frees because it writes an empty line into mBuffer.
    Close();
    ZelSdkFree(mBuffer);
    ZelSdkFree(mAhead);
}

void KZelTextFile::EmptyBuffer()
{
    // An empty line leaves mPosition on a terminating zero, or null without a buffer; the typed
    // reads test for both and fail.
    if (mBuffer)
        mBuffer[0] = '\0';
    mPosition = mBuffer;
    mLineEnd = mBuffer;
}

void KZelTextFile::SetDelimiterTable()
{
    // The table mirrors mDelimiters and must be rebuilt whenever that set changes. The unsigned
    // cast keeps bytes above 127 from becoming negative indexes.
    std::fill(std::begin(mDelimiterTable), std::end(mDelimiterTable), false);
    for (const char* c = mDelimiters; c && *c; ++c)
        mDelimiterTable[static_cast<unsigned char>(Lower(*c))] = true;
}

// ---------------------------------------------------------------------------------------
// Opening and closing

bool KZelTextFile::Open(const char* path, const char* mode)
{
    // Whatever was open is closed first, and uncommitted output is lost with it. Only the first
    // letter of the mode counts, so "r" and "rb" do the same.
    Close();
    mLineNumber = 0;
    mLineTooLong = false;
    if (!mBuffer || !path || !mode)
        return false;
    if (mode[0] == 'r') {
        if (!mAhead)
            mAhead = static_cast<char*>(ZelSdkMalloc(kReadAheadSize));
        DropReadAhead();
        if (!mAhead)
            return false;
        mFile = platform::OpenRegularFile(path);
        if (!mFile)
            return false;
        platform::StreamKind kind;
        // A size that cannot be found out is kept as 0 and does not stop the opening.
        if (!platform::GetStreamKind(mFile, kind, mReadSize))
            mReadSize = 0;
        mEof = false;
        if (platform::SeekFile(mFile, 0, SEEK_SET))
            NextLine();
        // An empty file opens successfully too; NextLine has then already set mEof, so callers
        // learn of it there.
        return true;
    }
    if (mode[0] != 'w')
        return false;
    mReplacer = ZelSdkAllocObject<platform::FileReplacer>();
    mPending = ZelSdkAllocObject<KString>();
    // Close also cleans up when only one of the two objects could be made.
    if (!mReplacer || !mPending || !mReplacer->Open(path)) {
        Close();
        return false;
    }
    mEof = false;
    mPrintFailed = false;
    return true;
}

bool KZelTextFile::Close()
{
    // Answers true when the read file closed without an error or a writer was open, and false when
    // nothing was open.
    mReadSize = 0;
    bool closed = false;
    if (mFile) {
        closed = std::fclose(mFile) == 0;
        mFile = nullptr;
    }
    if (mReplacer) {
        // Text still waiting in mPending is not flushed here, so a writer must call Commit before
        // Close to keep its output.
        closed = true;
        mReplacer->Discard();
    }
    ZelSdkFreeObject(mReplacer);
    mReplacer = nullptr;
    ZelSdkFreeObject(mPending);
    mPending = nullptr;
    mEof = true;
    mLineNumber = 0;
    DropReadAhead();
    EmptyBuffer();
    return closed;
}

bool KZelTextFile::Flush()
{
    // A failed write is remembered in mPrintFailed until the next Open for writing, so one failure
    // makes each later Flush and the final Commit fail. The pending text is emptied even then,
    // which keeps it from growing without end.
    if (!mReplacer || !mPending)
        return false;
    if (!mPending->IsEmpty() && !mReplacer->Write(mPending->Buffer(), mPending->GetLen()))
        mPrintFailed = true;
    mPending->Empty();
    return !mPrintFailed;
}

bool KZelTextFile::Commit()
{
    if (!mReplacer)
        return false;
    // The last pending text must reach the replacer before it commits, and a failed Flush skips
    // the commit, so a partly written file is discarded instead.
    const bool written = Flush() && mReplacer->Commit();
    if (!written)
        mReplacer->Discard();
    return written;
}

// ---------------------------------------------------------------------------------------
// Lines

bool KZelTextFile::Grow()
{
    // At least one more fill; doubling keeps a long line linear to read. The cap leaves room
    // for one character beyond the longest line, which tells a line too long.
    const long long wanted = static_cast<long long>(mBufferSize) + std::max(kInitialBufferSize - 1, mBufferSize);
    // From the initial 10240 bytes the size goes to 20480, then 40960, and so on up to the cap.
    const int size = static_cast<int>(std::min<long long>(wanted, static_cast<long long>(kMaxLineLength) + 2));
    char* grown = static_cast<char*>(ZelSdkRealloc(mBuffer, static_cast<size_t>(size)));
    // On failure mBuffer and its size stay as they were. On success the block may have moved, so
    // mPosition and mLineEnd are stale until NextLine sets them again.
    if (!grown)
        return false;
    mBuffer = grown;
    mBufferSize = size;
    return true;
}

bool KZelTextFile::Reserve(int count)
{
    // The extra one is for the terminating zero. At the cap there is nothing more to gain, so the
    // request fails.
    while (count + 1 > mBufferSize) {
        if (mBufferSize >= kMaxLineLength + 2 || !Grow())
            return false;
    }
    return true;
}

bool KZelTextFile::FillReadAhead()
{
    // A read error and the end of the file both give 0 bytes here and are treated alike.
    const size_t read = std::fread(mAhead, 1, kReadAheadSize, mFile);
    mAheadNext = mAhead;
    mAheadEnd = mAhead + read;
    return read > 0;
}

bool KZelTextFile::LoadLineInBuffer(int offset)
{
    if (!mFile || !mBuffer || !mAhead)
        return false;
    // Loading starts at offset, keeping the characters before it. A line may span several
    // read-ahead blocks, so the loop appends pieces until it meets a newline or the file ends. A
    // last line without a newline still counts as loaded; only a call that finds no bytes at all
    // reports the end.
    int count = offset;
    bool any = false;
    bool loaded = true;
    while (mAheadNext < mAheadEnd || FillReadAhead()) {
        any = true;
        const size_t available = static_cast<size_t>(mAheadEnd - mAheadNext);
        const char* newline = static_cast<const char*>(std::memchr(mAheadNext, '\n', available));
        const size_t text = newline ? static_cast<size_t>(newline - mAheadNext) : available;
        // The line is too long at its first character past the limit.
        const size_t room = static_cast<size_t>(kMaxLineLength - count);
        const bool tooLong = text > room;
        // The newline is copied with the line but not counted against the limit. For a line too
        // long, one character past the limit is taken, which fills the buffer to kMaxLineLength +
        // 1 characters plus the zero, exactly the cap in Grow.
        const int take = static_cast<int>(tooLong ? room + 1 : newline ? text + 1 : text);
        // Running out of memory ends the file as a line too long does.
        if (!Reserve(count + take)) {
            loaded = false;
            break;
        }
        std::memcpy(mBuffer + count, mAheadNext, static_cast<size_t>(take));
        mAheadNext += take;
        count += take;
        if (tooLong) {
            mLineTooLong = true;
            loaded = false;
            break;
        }
        if (newline)
            break;
    }
    // After a failure the zero goes to the front, so no part of the line can be read by mistake.
    mBuffer[loaded ? count : 0] = '\0';
    return loaded && any;
}

bool KZelTextFile::NextLine()
{
    // Lines that hold only delimiters, or begin with a comment character after them, are skipped
    // but still counted in mLineNumber. mEmptyLineSkipped tells whether that happened before the
    // line now delivered.
    mEmptyLineSkipped = false;
    for (int loaded = 0;; ++loaded) {
        // The flag is tested before loading because the rest of an overlong line is still in the
        // read-ahead and would otherwise pass for a new line.
        if (mLineTooLong || !LoadLineInBuffer(0)) {
            mEof = true;
            EmptyBuffer();
            return false;
        }
        if (loaded > 0)
            mEmptyLineSkipped = true;
        ++mLineNumber;
        mPosition = mBuffer;
        // Comment characters are tested first, so one that is also a delimiter still starts a
        // comment. The newline is still in the buffer here, so a blank line is skipped only when
        // the delimiters include it.
        while (*mPosition && !Find(mComments, *mPosition) && Find(mDelimiters, *mPosition))
            ++mPosition;
        if (*mPosition == '\0' || Find(mComments, *mPosition))
            continue;
        size_t length = std::strlen(mBuffer);
        if (length > 0 && mBuffer[length - 1] == '\n')
            mBuffer[--length] = '\0';
        mLineEnd = mBuffer + length;
        return true;
    }
}

bool KZelTextFile::FirstLine()
{
    if (!mFile || !platform::SeekFile(mFile, 0, SEEK_SET))
        return false;
    // Bytes read before the seek belong to the old place in the file and would be delivered first
    // if they were kept. mLineTooLong must be cleared as well, or NextLine would end at once.
    DropReadAhead();
    mEof = false;
    mLineTooLong = false;
    return NextLine();
}

// ---------------------------------------------------------------------------------------
// Keywords and characters

bool KZelTextFile::InitTokens(KToken* tokens)
{
    // A token list ends at the first entry whose text is null or empty; Match relies on the same
    // end mark.
    for (; tokens && tokens->mText && *tokens->mText; ++tokens)
        tokens->mCount.store(0, std::memory_order_relaxed);
    return false;
}

char* KZelTextFile::CmpTok(char* position, const KToken& token)
{
    if (!position || !token.mText)
        return nullptr;
    // Keywords match without regard to case even when the file was set up as case sensitive.
    return StartsWithNoCase(position, token.mText) ? position + std::strlen(token.mText) : nullptr;
}

int KZelTextFile::Match(const KToken* tokens, bool wholeWord) const
{
    // The first match in list order wins. Without wholeWord, a token "Rot" listed before "RotX"
    // would also take the text "RotX", so longer tokens must come first.
    for (int i = 0; tokens && tokens[i].mText && *tokens[i].mText; ++i) {
        const char* after = CmpTok(mPosition, tokens[i]);
        if (after && (!wholeWord || !*after || IsDelimiter(*after)))
            return i;
    }
    return -1;
}

int KZelTextFile::Take(KToken* tokens, int index)
{
    // Passes on the -1 of a failed Match without touching the position or a count, so the Handle
    // methods can chain the two calls directly.
    if (index < 0)
        return -1;
    mPosition = Strip(CmpTok(mPosition, tokens[index]));
    tokens[index].mCount.fetch_add(1, std::memory_order_relaxed);
    return index;
}

// The Check methods only look, while the Handle methods also move past the token and count it. The
// Word variants demand a delimiter or the end of the line after it.
int KZelTextFile::Check(const KToken* tokens) const { return Match(tokens, false); }

int KZelTextFile::Handle(KToken* tokens) { return Take(tokens, Match(tokens, false)); }

int KZelTextFile::CheckWord(const KToken* tokens) const { return Match(tokens, true); }

int KZelTextFile::HandleWord(KToken* tokens) { return Take(tokens, Match(tokens, true)); }

bool KZelTextFile::Find(const char* set, char c)
{
    for (; set && *set; ++set) {
        if (c == Lower(*set))
            return true;
    }
    return false;
}

bool KZelTextFile::PeakChar(char& c) const
{
    if (!mPosition || !*mPosition)
        return false;
    c = *mPosition;
    return true;
}

bool KZelTextFile::GetChar(char& c)
{
    if (!PeakChar(c))
        return false;
    // Moves by exactly one character without Strip, unlike the typed reads, so a delimiter that
    // follows is the next character read.
    ++mPosition;
    return true;
}

// ---------------------------------------------------------------------------------------
// Typed reads

bool KZelTextFile::GetString(char* buffer, int maxLength)
{
    if (!mPosition || !*mPosition || !buffer)
        return false;
    int count = 0;
    // The buffer needs maxLength + 1 bytes, the last for the zero. Text longer than that is cut,
    // and its rest stays in the line for the next read. Standing on a string delimiter gives an
    // empty string and still succeeds.
    while (count < maxLength && mPosition[count] && !Find(mStringDelimiters, mPosition[count])) {
        buffer[count] = mPosition[count];
        ++count;
    }
    if (maxLength >= 0)
        buffer[count] = '\0';
    mPosition = Strip(mPosition + count);
    return true;
}

bool KZelTextFile::GetString(KString& text)
{
    char buffer[1024];
    if (!GetString(buffer, 1023))
        return false;
    text = buffer;
    return true;
}

bool KZelTextFile::GetInteger(int& value)
{
    if (!mPosition || !*mPosition)
        return false;
    // Without a number both the value and the position stay unchanged, so the caller can try
    // another kind of read.
    const char* end = ParseInteger(mPosition, value);
    if (!end)
        return false;
    // Adding the distance to mPosition gives a writable pointer from the const end without a cast.
    mPosition = Strip(mPosition + (end - mPosition));
    return true;
}

KZelTextFile::TextSpan KZelTextFile::SpanAt(const char* position) const
{
    // The addresses are compared as integers because the position may lie outside mBuffer, where
    // ordering pointers is not defined by the language. Within the buffer, the bytes behind the
    // line up to the buffer's size may be read ahead; for other text, nothing past its terminating
    // zero may be.
    const auto at = reinterpret_cast<uintptr_t>(position);
    if (mBuffer && at >= reinterpret_cast<uintptr_t>(mBuffer) && at <= reinterpret_cast<uintptr_t>(mLineEnd))
        return {mLineEnd, mBuffer + mBufferSize};
    const char* end = position + std::strlen(position);
    return {end, end};
}

bool KZelTextFile::GetDouble(double& value, double scale)
{
    return mPosition && ReadDoubleIn(SpanAt(mPosition), value, scale);
}

bool KZelTextFile::GetDoubles(double* values, int count)
{
    if (count <= 0)
        return true;
    if (!mPosition)
        return false;
    // The numbers stay within the text of the first: one span serves them all.
    const TextSpan span = SpanAt(mPosition);
    // Numbers read before a failure are already stored and consumed, unlike in GetPair and
    // GetVector, which change nothing unless the whole group was read.
    for (int i = 0; i < count; ++i) {
        if (!ReadDoubleIn(span, values[i], 1.0))
            return false;
    }
    return true;
}

inline bool KZelTextFile::ReadDoubleIn(const TextSpan& span, double& value, double scale)
{
    if (!*mPosition)
        return false;
    // These two tests accept an infinity only as the entire rest of the line, in lower case when
    // the file is case sensitive. Anything else, such as "-inf 3", goes on to ParseDouble. The
    // scale is not applied to an infinity found here.
    const bool exact = mCaseSensitive;
    // Only a rest of the line that starts as an infinity can be one.
    const bool infinity = *mPosition == '-' || Lower(*mPosition) == 'i';
    if (infinity && (exact ? std::strcmp(mPosition, "-inf") == 0 : EqualsNoCase(mPosition, "-inf"))) {
        value = -std::numeric_limits<double>::infinity();
        mPosition = Strip(mPosition + 4);
        return true;
    }
    if (infinity && (exact ? std::strcmp(mPosition, "inf") == 0 : EqualsNoCase(mPosition, "inf"))) {
        value = std::numeric_limits<double>::infinity();
        mPosition = Strip(mPosition + 3);
        return true;
    }
    double read = 0.0;
    const char* end = ParseDouble(mPosition, span.end, span.readable, read);
    if (!end)
        return false;
    value = read * scale;
    mPosition = Strip(mPosition + (end - mPosition));
    return true;
}

bool KZelTextFile::GetPair(double* values, double scale)
{
    if (!mPosition || !*mPosition || !values)
        return false;
    // Works on a local position and local values, so a failure at the second number leaves the
    // line and the caller's values as they were.
    char* position = mPosition;
    double read[2];
    for (double& value : read) {
        // Here an infinity needs to match only at the start of the text, so a second number may
        // follow it, as in "-inf 2".
        if (position[0] == '-' && StartsWithNoCase(position + 1, "inf")) {
            value = -std::numeric_limits<double>::infinity();
            position += 4;
        } else if (StartsWithNoCase(position, "inf")) {
            value = std::numeric_limits<double>::infinity();
            position += 3;
        } else {
            const TextSpan span = SpanAt(position);
            const char* end = ParseDouble(position, span.end, span.readable, value);
            if (!end)
                return false;
            value *= scale;
            position += end - position;
        }
        position = Strip(position);
    }
    values[0] = read[0];
    values[1] = read[1];
    mPosition = position;
    return true;
}

bool KZelTextFile::GetVector(double* values, double scale)
{
    if (!mPosition || !*mPosition || !values)
        return false;
    const char* position = mPosition;
    double read[3];
    // Between the three numbers only the white space that ParseDouble skips is passed over; Strip
    // runs once, after the last.
    for (double& value : read) {
        const TextSpan span = SpanAt(position);
        position = ParseDouble(position, span.end, span.readable, value);
        if (!position)
            return false;
    }
    // Nothing is stored until all three numbers were read.
    for (int i = 0; i < 3; ++i)
        values[i] = read[i] * scale;
    mPosition = Strip(mPosition + (position - mPosition));
    return true;
}

int KZelTextFile::Compare(const char* a, const char* b) const
{
    if (mCaseSensitive) {
        const int order = std::strcmp(a, b);
        // The case-sensitive result is -1, 0 or 1, but the other branch answers the distance of
        // the letters: "a" against "C" gives -2. Callers should use only the sign.
        return order < 0 ? -1 : order > 0 ? 1 : 0;
    }
    for (;; ++a, ++b) {
        const int difference = static_cast<unsigned char>(Lower(*a)) - static_cast<unsigned char>(Lower(*b));
        if (difference != 0 || !*a)
            return difference;
    }
}

const char* KZelTextFile::SetDel(const char* delimiters)
{
    // The previous set is returned so that a caller can switch delimiters for a while and put them
    // back.
    const char* previous = mDelimiters;
    mDelimiters = delimiters;
    SetDelimiterTable();
    return previous;
}

const char* KZelTextFile::SetStringDel(const char* delimiters)
{
    // No table is rebuilt, because GetString searches this set directly.
    const char* previous = mStringDelimiters;
    mStringDelimiters = delimiters;
    return previous;
}

// ---------------------------------------------------------------------------------------
// Messages and printing

bool KZelTextFile::Message(KMessageCallback callback, const char* kind, const char* format, std::va_list arguments)
{
    // Nothing is formatted when messages are off or no callback is set, so such calls cost little.
    if (!mMessagesEnabled || !callback)
        return false;
    std::string text = FormatText("%s read %s (line %d): ", mTypeName ? mTypeName : "", kind, mLineNumber);
    text += platform::FormatCLocale(format, arguments);
    // The cut applies to prefix and message together: at most 1023 bytes remain, leaving one for
    // the zero.
    if (text.size() >= kMessageSize)
        text.resize(kMessageSize - 1);
    callback(text.c_str());
    return true;
}

bool KZelTextFile::Debug(const char* format, ...)
{
    std::va_list arguments;
    va_start(arguments, format);
    Message(mDebugCallback, "debug", format, arguments);
    va_end(arguments);
    // The result is fixed and says nothing about whether a callback received the text; Warning
    // answers false in the same way and Error true.
    return false;
}

bool KZelTextFile::Warning(const char* format, ...)
{
    std::va_list arguments;
    va_start(arguments, format);
    Message(mWarningCallback, "warning", format, arguments);
    va_end(arguments);
    return false;
}

bool KZelTextFile::Error(const char* format, ...)
{
    std::va_list arguments;
    va_start(arguments, format);
    Message(mErrorCallback, "error", format, arguments);
    va_end(arguments);
    return true;
}

int KZelTextFile::Print(int indent, const char* format, ...)
{
    if (!mReplacer || !mPending)
        return -1;
    std::va_list arguments;
    va_start(arguments, format);
    const std::string text = platform::FormatCLocale(format, arguments);
    va_end(arguments);
    // Each indent level is two spaces, and they are not included in the returned length.
    for (int i = 0; i < indent; ++i)
        *mPending += "  ";
    *mPending += text.c_str();
    // Text reaches the replacer only once enough has gathered, so a write failure may show up
    // several calls late. The result of Commit is what tells whether everything was written.
    if (mPending->GetLen() >= kFlushSize)
        Flush();
    return mPrintFailed ? -1 : static_cast<int>(text.size());
}

} // namespace zelsdk_2012_0
