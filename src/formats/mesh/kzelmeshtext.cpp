/*
 * Splits text files into bytes, words, lines and numbers, and gathers output in a block on its way
 * to a file. One reader hands out bytes from a small buffer and can seek; the other hands out
 * lines as views into a growing buffer and turns UTF-16 into UTF-8 as it reads. Each pulls data
 * through its own Fill when the bytes in hand do not suffice. The scanning functions work on the
 * caller's text and keep no state. Output runs from Open to Commit, and a failed write is
 * remembered in between.
 */
#include "formats/mesh/kzelmeshtext.h"

#include "core/kfile.h"
#include "core/kutf.h"
#include "platform/clocale.h"
#include "platform/files.h"

#include <algorithm>
#include <cctype>
#include <charconv>
#include <cmath>
#include <cstdarg>
#include <cstring>
#include <limits>

namespace zelsdk_2012_0 {
namespace meshtext {

namespace {

constexpr size_t kSourceBuffer = 16 * 1024;
constexpr size_t kLineBuffer = 256 * 1024;
constexpr size_t kUnitChunk = 128 * 1024;

int Lower(unsigned char c) { return (c >= 'A' && c <= 'Z') ? c + ('a' - 'A') : c; }

/// The magnitude a "%lf" conversion gives for a number from_chars finds out of range: an
/// overflow becomes infinite, an underflow zero.
double OutOfRange(std::string_view number)
{
    // The text may begin with a sign, which the caller applies itself. "1e-999" gives zero by the
    // sign of its exponent alone; "1e999" gives infinity because a nonzero digit stands before the
    // point.
    size_t digits = number.find_first_of("eE");
    const bool negativeExponent = digits != std::string_view::npos && digits + 1 < number.size() &&
                                  number[digits + 1] == '-';
    if (negativeExponent)
        return 0.0;
    const std::string_view mantissa = number.substr(0, digits);
    const size_t point = mantissa.find('.');
    const std::string_view whole = mantissa.substr(0, point);
    const bool anyWholeDigit = whole.find_first_not_of("0+-") != std::string_view::npos;
    return anyWholeDigit ? std::numeric_limits<double>::infinity() : 0.0;
}

/// The UTF-8 form of the units after the first end bytes of out, which grows to hold it. The
/// codec ends a text at a zero unit: each run between zero units is converted in turn, and
/// each zero unit stays a zero byte.
void AppendUtf8(const std::u16string& units, std::vector<char>& out, size_t& end)
{
    const char16_t* run = units.c_str();
    const char16_t* const stop = run + units.size();
    for (;;) {
        // This first call only measures. For the units a, 0, b it finds length 1, and the loop
        // goes on to write "a", a zero byte and "b", three bytes in all.
        const size_t length = KUtf16ToUtf8(run, nullptr, 0);
        // The codec's terminator needs a byte too, which a zero unit then takes.
        if (out.size() < end + length + 1)
            out.resize(std::max(out.size() * 2, end + length + 1));
        KUtf16ToUtf8(run, out.data() + end, length + 1);
        end += length;
        run += std::char_traits<char16_t>::length(run);
        if (run == stop)
            return;
        out[end++] = '\0';
        ++run;
    }
}

} // namespace

// ---------------------------------------------------------------------------------------
// KTextSource

KTextSource::KTextSource(KZelFile& file) : mFile(&file), mBuffer(kSourceBuffer) {}

KTextSource::KTextSource(std::FILE* stream) : mStream(stream), mBuffer(kSourceBuffer) {}

// Replaces the whole buffer, so it may be called only when every byte in it was consumed (mNext ==
// mEnd); bytes left over would be skipped and yet counted as delivered.
bool KTextSource::Fill()
{
    mBufferStart += static_cast<int64_t>(mEnd);
    mDelivered += mEnd;
    mNext = 0;
    mEnd = 0;
    if (mFile)
        mEnd = static_cast<size_t>(mFile->Read(mBuffer.data(), mBuffer.size()));
    else if (mStream)
        mEnd = std::fread(mBuffer.data(), 1, mBuffer.size(), mStream);
    return mEnd > 0;
}

bool KTextSource::Seek(int64_t position)
{
    // Within the bytes in hand the file need not move; a fresh source has none and positions
    // its file, wherever an earlier reader left it.
    if (mEnd > 0 && position >= mBufferStart && position <= mBufferStart + static_cast<int64_t>(mEnd)) {
        // Delivered() is mDelivered + mNext, and a move must not change that sum. From 0 and 100,
        // a jump to index 4000 makes mDelivered wrap below zero, and adding 4000 gives 100 again,
        // as unsigned arithmetic guarantees.
        mDelivered += mNext;
        mNext = static_cast<size_t>(position - mBufferStart);
        mDelivered -= mNext;
        return true;
    }
    mDelivered += mNext;
    mNext = 0;
    mEnd = 0;
    mBufferStart = position;
    if (position < 0)
        return false;
    if (mFile) {
        mFile->Seek(KZelFile::eBegin, static_cast<long>(position));
        return mFile->GetPosition() == static_cast<long>(position);
    }
    return mStream && platform::SeekFile(mStream, position, SEEK_SET);
}

bool KTextSource::ReadLine(std::string& line, size_t limit)
{
    line.clear();
    if (mNext == mEnd && !Fill())
        return false;
    // The bytes before the line end are taken a buffer at a time.
    for (;;) {
        const char* begin = mBuffer.data() + mNext;
        const char* end = mBuffer.data() + mEnd;
        const char* stop = begin;
        while (stop < end && *stop != '\n' && *stop != '\r')
            ++stop;
        const size_t run = static_cast<size_t>(stop - begin);
        const size_t room = limit - line.size();
        // With limit 4, "abcdef" comes out as "abcd" and then "ef". A line of exactly limit bytes
        // does not enter here, so its end is consumed too and no empty line follows it.
        if (run > room) {
            line.append(begin, room);
            mNext += room;
            return true;
        }
        line.append(begin, run);
        mNext += run;
        if (stop < end) {
            ++mNext;
            // Get may refill the buffer here; the byte it answers is then the first of the new
            // buffer, so Unget can still give it back. At the end of the file Unget ignores the
            // -1.
            if (*stop == '\r') {
                const int next = Get();
                if (next != '\n')
                    Unget(next);
            }
            return true;
        }
        if (!Fill())
            return true;
    }
}

bool KTextSource::ReadWord(std::string& word, size_t limit)
{
    word.clear();
    int c = Get();
    while (c >= 0 && IsSpace(c))
        c = Get();
    if (c < 0)
        return false;
    while (c >= 0 && !IsSpace(c) && word.size() < limit) {
        word.push_back(static_cast<char>(c));
        c = Get();
    }
    Unget(c);
    return true;
}

// ---------------------------------------------------------------------------------------
// KLineSource

KLineSource::KLineSource(KZelFile& file) : mFile(file), mBuffer(kLineBuffer) {}

bool KLineSource::Fill()
{
    if (mAtEnd)
        return false;
    // What is left moves to the front; a line longer than the buffer doubles it.
    if (mNext > 0) {
        // Moving the bytes invalidates views handed out before, but offsets counted from mNext
        // stay right, which Next relies on for its searched count.
        std::memmove(mBuffer.data(), mBuffer.data() + mNext, mEnd - mNext);
        mEnd -= mNext;
        mNext = 0;
    }
    // Without this growth a full buffer would ask for zero bytes, and the answer of zero would be
    // taken for the end of the file.
    if (mEnd == mBuffer.size())
        mBuffer.resize(mBuffer.size() * 2);
    const size_t before = mEnd;
    if (mText == EText::eUtf16LittleEndian || mText == EText::eUtf16BigEndian) {
        const size_t held = mUnits.size();
        mUnits.resize(held + kUnitChunk);
        const uint64_t read = mFile.Read(&mUnits[held], kUnitChunk);
        mUnits.resize(held + static_cast<size_t>(read));
        // Only an empty read means the end; a short one does not. DecodeUnits still runs after it,
        // so that a held surrogate or odd byte comes out.
        mAtEnd = read == 0;
        DecodeUnits();
        return mEnd > before;
    }
    const uint64_t read = mFile.Read(mBuffer.data() + mEnd, mBuffer.size() - mEnd);
    mEnd += static_cast<size_t>(read);
    mAtEnd = read == 0;
    if (mText == EText::eUnknown)
        TakeByteOrderMark();
    return mEnd > before;
}

void KLineSource::TakeByteOrderMark()
{
    mText = EText::eBytes;
    const std::string_view first(mBuffer.data() + mNext, mEnd - mNext);
    if (first.substr(0, 3) == "\xEF\xBB\xBF") {
        mNext += 3;
        return;
    }
    const std::string_view mark = first.substr(0, 2);
    if (mark != "\xFF\xFE" && mark != "\xFE\xFF")
        return;
    mText = mark[0] == '\xFF' ? EText::eUtf16LittleEndian : EText::eUtf16BigEndian;
    // The raw bytes after the mark are copied out first; then mEnd drops back, so that their
    // decoded form takes their place in the buffer.
    mUnits.assign(first.substr(2));
    mEnd = mNext;
    DecodeUnits();
}

void KLineSource::DecodeUnits()
{
    const bool little = mText == EText::eUtf16LittleEndian;
    std::u16string units(mUnits.size() / 2, u'\0');
    for (size_t i = 0; i < units.size(); ++i) {
        const auto low = static_cast<unsigned char>(mUnits[2 * i + (little ? 0 : 1)]);
        const auto high = static_cast<unsigned char>(mUnits[2 * i + (little ? 1 : 0)]);
        units[i] = static_cast<char16_t>(low | high << 8);
    }
    // The partner of a leading surrogate at the end of a read comes with the next read. Converted
    // now, the pair would be torn into two malformed halves.
    if (!mAtEnd && !units.empty() && units.back() >= 0xD800 && units.back() <= 0xDBFF)
        units.pop_back();
    mUnits.erase(0, 2 * units.size());
    // Cut off by the end of the file, a unit is malformed like any other sequence.
    if (mAtEnd && !mUnits.empty()) {
        units.push_back(0xFFFD);
        mUnits.clear();
    }
    AppendUtf8(units, mBuffer, mEnd);
}

bool KLineSource::Next(std::string_view& line)
{
    size_t searched = 0; ///< bytes after mNext known to hold no line end
    for (;;) {
        const char* begin = mBuffer.data() + mNext;
        const char* from = begin + searched;
        const size_t left = mEnd - mNext - searched;
        const char* feed = static_cast<const char*>(std::memchr(from, '\n', left));
        const char* stop = feed ? feed : mBuffer.data() + mEnd;
        const char* ret = static_cast<const char*>(std::memchr(from, '\r', static_cast<size_t>(stop - from)));
        // A carriage return last in the buffer may still be followed by its line feed.
        const bool undecided = ret && ret + 1 == mBuffer.data() + mEnd && !mAtEnd;
        if ((feed || ret) && !undecided) {
            const char* end = ret ? ret : feed;
            line = std::string_view(begin, static_cast<size_t>(end - begin));
            // For "a\r\nb" the line is "a" and mNext lands 2 past its end, on the "b"; for "a\rb"
            // it lands 1 past, again on the "b".
            const bool pair = ret && ret + 1 < mBuffer.data() + mEnd && ret[1] == '\n';
            mNext = static_cast<size_t>(end - mBuffer.data()) + (pair ? 2 : 1);
            return true;
        }
        if (mAtEnd) {
            if (mNext == mEnd)
                return false;
            line = std::string_view(begin, mEnd - mNext);
            mNext = mEnd;
            return true;
        }
        // The next pass searches only new bytes, so a very long line is not scanned again after
        // every read. An undecided carriage return is left out of the count so that it is found
        // again.
        searched = mEnd - (undecided ? 1 : 0) - mNext;
        Fill();
    }
}

// ---------------------------------------------------------------------------------------
// Words and numbers

std::string_view Trim(std::string_view text)
{
    size_t first = 0;
    while (first < text.size() && IsSpace(static_cast<unsigned char>(text[first])))
        ++first;
    size_t last = text.size();
    while (last > first && IsSpace(static_cast<unsigned char>(text[last - 1])))
        --last;
    return text.substr(first, last - first);
}

std::string_view FirstWord(std::string_view text)
{
    size_t start = 0;
    while (start < text.size() && IsSpace(static_cast<unsigned char>(text[start])))
        ++start;
    size_t end = start;
    while (end < text.size() && !IsSpace(static_cast<unsigned char>(text[end])))
        ++end;
    return text.substr(start, end - start);
}

std::vector<std::string_view> Words(std::string_view text)
{
    std::vector<std::string_view> words;
    size_t i = 0;
    while (i < text.size()) {
        while (i < text.size() && IsSpace(static_cast<unsigned char>(text[i])))
            ++i;
        const size_t start = i;
        while (i < text.size() && !IsSpace(static_cast<unsigned char>(text[i])))
            ++i;
        if (i > start)
            words.push_back(text.substr(start, i - start));
    }
    return words;
}

int ScanDoubles(std::string_view text, double* values, int count)
{
    const char* p = text.data();
    const char* const end = p + text.size();
    int read = 0;
    while (read < count) {
        // No white space is required between numbers: "1-2" gives 1 and -2, while "1 2 x" gives
        // two numbers and stops. Entries from the returned count on are left untouched.
        while (p < end && IsSpace(static_cast<unsigned char>(*p)))
            ++p;
        const char* start = p;
        bool negative = false;
        if (p < end && (*p == '+' || *p == '-')) {
            negative = *p == '-';
            ++p;
        }
        // A second sign is not a number.
        if (p == end || *p == '+' || *p == '-')
            return read;
        double value = 0.0;
        const std::from_chars_result result = std::from_chars(p, end, value, std::chars_format::general);
        if (result.ec == std::errc::invalid_argument)
            return read;
        if (result.ec == std::errc::result_out_of_range)
            value = OutOfRange(std::string_view(start, static_cast<size_t>(result.ptr - start)));
        values[read++] = negative ? -value : value;
        p = result.ptr;
    }
    return read;
}

bool ScanInt(std::string_view text, int& value)
{
    const char* p = text.data();
    const char* const end = p + text.size();
    while (p < end && IsSpace(static_cast<unsigned char>(*p)))
        ++p;
    // from_chars handles a minus itself but rejects a plus. Without the inner test "+-5" would be
    // read as -5.
    if (p < end && *p == '+') {
        ++p;
        if (p < end && *p == '-')
            return false;
    }
    int parsed = 0;
    const std::from_chars_result result = std::from_chars(p, end, parsed);
    // The caller's value is written only on success, so a default put there survives a failure.
    // Text after the digits is ignored: "12abc" gives 12.
    if (result.ec != std::errc())
        return false;
    value = parsed;
    return true;
}

std::string Format(const char* format, ...)
{
    std::va_list arguments;
    va_start(arguments, format);
    std::string text = platform::FormatCLocale(format, arguments);
    va_end(arguments);
    return text;
}

std::string PlainName(std::string_view name)
{
    std::string plain(name);
    // Bytes from 0x80 up are kept, so UTF-8 names pass unchanged; "a\nb" becomes "a_b".
    for (char& c : plain) {
        const unsigned char byte = static_cast<unsigned char>(c);
        if (byte < 0x20 || byte == 0x7f)
            c = '_';
    }
    return plain;
}

// Names that differ only in ASCII case are equivalent, so a map with this order holds one entry
// for "Cube" and "CUBE". Bytes compare as unsigned, and where one text begins the other, the
// shorter comes first.
bool NoCaseLess::operator()(const std::string& a, const std::string& b) const
{
    const size_t common = a.size() < b.size() ? a.size() : b.size();
    for (size_t i = 0; i < common; ++i) {
        const int left = Lower(static_cast<unsigned char>(a[i]));
        const int right = Lower(static_cast<unsigned char>(b[i]));
        if (left != right)
            return left < right;
    }
    return a.size() < b.size();
}

// ---------------------------------------------------------------------------------------
// KTextOutput

bool KTextOutput::Open(const char* path)
{
    Discard();
    mOpen = mFile.Open(path);
    return mOpen;
}

void KTextOutput::PutBeyondBlock(std::string_view text)
{
    // The pending block goes out first to keep the text in order. That also leaves mUsed at 0, so
    // the Put below finds room and cannot come back here.
    Flush();
    if (text.size() <= kBlockSize) {
        Put(text);
        return;
    }
    if (!mFile.Write(text.data(), text.size()))
        mFailed = true;
}

void KTextOutput::Print(const char* format, ...)
{
    std::va_list arguments;
    va_start(arguments, format);
    const std::string text = platform::FormatCLocale(format, arguments);
    va_end(arguments);
    Put(text);
}

bool KTextOutput::Flush()
{
    // A failure stays in mFailed until Discard, so a later write that succeeds does not hide it.
    // mUsed is reset even then, which lets callers go on putting text and check once, in Commit.
    if (mUsed > 0 && !mFile.Write(mBlock.get(), mUsed))
        mFailed = true;
    mUsed = 0;
    return !mFailed;
}

bool KTextOutput::Commit()
{
    if (!mOpen)
        return false;
    // Cleared before anything is written, so that Put does nothing afterwards and a second Commit
    // answers false.
    mOpen = false;
    if (!Flush()) {
        mFile.Discard();
        return false;
    }
    return mFile.Commit();
}

void KTextOutput::Discard()
{
    mFile.Discard();
    mUsed = 0;
    mOpen = false;
    mFailed = false;
}

} // namespace meshtext
} // namespace zelsdk_2012_0
