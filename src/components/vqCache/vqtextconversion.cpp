/*
 * Converts text between wide characters and narrow text, in the C locale or in UTF-8, and adds
 * bounded formatting and character classes for both widths. The converters work in two calls: with
 * a null destination they answer the length without terminator, and with a buffer they fill it, 0
 * standing for failure as well as for empty text. Locale conversions try the whole text through
 * the C library first and fall back to the lossy functions, which put a replacement where a
 * character does not convert. UTF-8 goes through the core codec in pieces split at zero
 * characters. Locale conversions and the character classes depend on the current C locale.
 */
#include "components/vqCache/vqtextconversion.h"

#include "core/kutf.h"
#include "core/kzelmemoryallocator.h"

#include <cctype>
#include <climits>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <cwchar>
#include <cwctype>
#include <string>

namespace zelsdk_2012_0 {
namespace vqString {

namespace {

// Wide characters the letter classes leave out but names use as letters. Sorted: a lookup
// stops at the first entry above the character.
constexpr wchar_t kExtraLetters[] = {0x2103, 0x3005, 0x309B, 0x309C, 0x309D, 0x309E, 0x30FC, 0x30FD, 0x30FE, 0};

constexpr unsigned char kByteOrderMark[] = {0xEF, 0xBB, 0xBF};

// The ctype functions take values in the unsigned char range, so a char from 0x80 up, negative
// where char is signed, must be widened this way before a call.
int Byte(char c) { return static_cast<unsigned char>(c); }
wint_t Wide(wchar_t c) { return static_cast<wint_t>(c); }

// The result rule shared by both formatters: taken with two characters to spare, else -1.
int Accepted(int result, uint64_t count)
{
    // With a count of 8, a result of 6 is accepted and 7 is refused, although 7 characters and a
    // terminator would fit. The sum is taken in 64 bits, so a result of INT_MAX does not overflow.
    if (result < 0 || static_cast<uint64_t>(result) + 1 >= count)
        return -1;
    return result;
}

size_t SizeOfCount(uint64_t count) { return count > SIZE_MAX ? SIZE_MAX : static_cast<size_t>(count); }

// The codec reads terminated text; a counted range may hold zero bytes, which pass through
// as zero characters.
std::u32string DecodeUtf8Range(const char* text, size_t bytes)
{
    // Each turn converts the text up to the next zero byte, then adds that zero itself. The three
    // bytes 'a', 0, 'b' give three characters in two turns.
    std::u32string out;
    size_t at = 0;
    while (at < bytes) {
        const size_t segment = strnlen(text + at, bytes - at);
        const std::string terminated(text + at, segment);
        // The first call only measures. The extra element gives the codec room for its terminator
        // and is cut off again afterwards, so that the next piece follows directly.
        const size_t needed = KUtf8ToUtf32(terminated.c_str(), nullptr, 0);
        const size_t start = out.size();
        out.resize(start + needed + 1);
        KUtf8ToUtf32(terminated.c_str(), &out[start], needed + 1);
        out.resize(start + needed);
        at += segment;
        // Stopping short of the end means that a zero byte was met; it is carried over here, since
        // the codec did not see it.
        if (at < bytes) {
            out.push_back(0);
            ++at;
        }
    }
    return out;
}

// The counterpart of DecodeUtf8Range: pieces between zero characters are encoded one by one, and
// each zero becomes one zero byte.
std::string EncodeUtf8Range(const wchar_t* text, size_t count)
{
    std::string out;
    size_t at = 0;
    while (at < count) {
        std::u32string segment;
        for (; at < count && text[at] != 0; ++at)
            segment.push_back(static_cast<char32_t>(static_cast<uint32_t>(text[at])));
        const size_t needed = KUtf32ToUtf8(segment.c_str(), nullptr, 0);
        const size_t start = out.size();
        out.resize(start + needed + 1);
        KUtf32ToUtf8(segment.c_str(), &out[start], needed + 1);
        out.resize(start + needed);
        if (at < count) {
            out.push_back(0);
            ++at;
        }
    }
    return out;
}

// Lengths are answered as int32_t, so the converters check here before narrowing a size and answer
// 0 for a larger one.
bool FitsCount(size_t n) { return n <= static_cast<size_t>(INT32_MAX); }

} // namespace

// The argument only selects the width; its value is ignored.
char ReplacementChar(char) { return '?'; }
wchar_t ReplacementChar(wchar_t) { return L'?'; }

int FormatN(char* buffer, uint64_t count, const char* format, std::va_list arguments)
{
    if (!buffer || !format || count == 0)
        return -1;
    // A refused result does not leave the buffer untouched: text that is too long has already been
    // written to it, cut to the count. The argument list is used up by the call, so a caller who
    // wants to retry needs a va_copy made beforehand.
    return Accepted(std::vsnprintf(buffer, SizeOfCount(count), format, arguments), count);
}

int FormatN(char* buffer, uint64_t count, const char* format, ...)
{
    std::va_list arguments;
    va_start(arguments, format);
    const int result = FormatN(buffer, count, format, arguments);
    va_end(arguments);
    return result;
}

// The C library here already reads "%s" as narrow and "%S" as wide text in wide formats, so
// the format is used as it is.
int FormatWideN(wchar_t* buffer, uint64_t count, const wchar_t* format, std::va_list arguments)
{
    if (!buffer || !format || count == 0)
        return -1;
    return Accepted(std::vswprintf(buffer, SizeOfCount(count), format, arguments), count);
}

int FormatWideN(wchar_t* buffer, uint64_t count, const wchar_t* format, ...)
{
    std::va_list arguments;
    va_start(arguments, format);
    const int result = FormatWideN(buffer, count, format, arguments);
    va_end(arguments);
    return result;
}

// Exchanges the narrow and wide meaning of string and character conversions in a heap copy, which
// the caller owns; the format passed in is not changed. "%-10.3s" becomes "%-10.3S", while "%ls"
// stays as it is because the 'l' ends the match.
wchar_t* SwapWideFormat(const wchar_t* format)
{
    wchar_t* copy = ZelStrDupWC(format);
    if (!copy)
        return nullptr;
    for (wchar_t* p = std::wcschr(copy, L'%'); p; p = std::wcschr(p, L'%')) {
        // Both characters of "%%" are skipped together; otherwise the second would be taken for
        // the start of a conversion, and "%%s" would be altered.
        if (p[1] == L'%') {
            p += 2;
            continue;
        }
        ++p;
        if (*p == L'-')
            ++p;
        while (*p >= L'0' && *p <= L'9')
            ++p;
        if (*p == L'.')
            ++p;
        while (*p >= L'0' && *p <= L'9')
            ++p;
        switch (*p) {
        case L's': *p++ = L'S'; break;
        case L'S': *p++ = L's'; break;
        case L'c': *p++ = L'C'; break;
        case L'C': *p++ = L'c'; break;
        default: break; // scanning goes on from this very character
        }
    }
    return copy;
}

// The source must be terminated, since it is measured up to its NUL. srcBytes matters only when
// the text does not convert: it then serves as the upper limit, at one character a byte, and a
// negative value makes the call fail.
int32_t LocaleToWide(const char* src, int32_t srcBytes, wchar_t* dst, int32_t capacity)
{
    if (!src)
        return 0;
    std::mbstate_t state{};
    const char* cursor = src;
    const size_t needed = std::mbsrtowcs(nullptr, &cursor, 0, &state);
    int64_t n;
    if (needed == static_cast<size_t>(-1)) {
        if (srcBytes < 0)
            return 0;
        n = srcBytes;
    } else {
        if (!FitsCount(needed))
            return 0;
        n = static_cast<int64_t>(needed);
    }
    if (!dst)
        return static_cast<int32_t>(n);
    // Room for the terminator is required: 5 characters need a capacity of 6, and with 5 nothing
    // is written.
    if (n >= capacity)
        return 0;
    if (needed != static_cast<size_t>(-1)) {
        state = std::mbstate_t{};
        cursor = src;
        const size_t converted = std::mbsrtowcs(dst, &cursor, static_cast<size_t>(capacity), &state);
        if (converted != static_cast<size_t>(-1))
            return static_cast<int32_t>(converted);
    }
    return LossyLocaleToWide(src, dst, capacity, static_cast<int32_t>(n));
}

// The unnamed count is ignored and the source is read up to its terminator. ok reports only
// whether the text could be represented, so a null source or a buffer that is too small can answer
// 0 with ok still true.
int32_t WideToLocale(const wchar_t* src, int32_t, char* dst, int32_t capacity, bool* ok)
{
    if (ok)
        *ok = true;
    if (!src)
        return 0;
    std::mbstate_t state{};
    const wchar_t* cursor = src;
    const size_t needed = std::wcsrtombs(nullptr, &cursor, 0, &state);
    const bool representable = needed != static_cast<size_t>(-1);
    // The lossy form writes one byte a character, so the character count is also the byte count
    // when the text does not convert.
    const size_t length = representable ? needed : std::wcslen(src);
    if (!representable && ok)
        *ok = false;
    if (!FitsCount(length))
        return 0;
    const int32_t n = static_cast<int32_t>(length);
    if (!dst)
        return n;
    if (n >= capacity)
        return 0;
    // A text that does not convert goes straight to the lossy form: converting it whole could
    // stop at the room's end before reaching the bad character, unterminated.
    if (representable) {
        state = std::mbstate_t{};
        cursor = src;
        const size_t converted = std::wcsrtombs(dst, &cursor, static_cast<size_t>(capacity), &state);
        if (converted != static_cast<size_t>(-1))
            return static_cast<int32_t>(converted);
    }
    LossyWideToLocale(src, dst, capacity, n);
    if (ok)
        *ok = false;
    return n;
}

// A byte count of -1 means up to the terminator; another count is taken exactly, zero bytes
// included. Unlike LocaleToWide, a buffer of exactly the text's length is accepted but left
// unterminated: 3 characters fill a capacity of 3, and a capacity of 4 adds the zero.
int32_t UTF8ToWide(const char* src, int32_t bytes, wchar_t* dst, int32_t capacity, bool keepBOM)
{
    if (!src || bytes < -1)
        return 0;
    size_t length = bytes == -1 ? std::strlen(src) : static_cast<size_t>(bytes);
    // A mark is found only when three bytes are present, so the subtraction cannot wrap.
    if (!keepBOM && UTF8BOMLength(src, bytes) == 3) {
        src += 3;
        length -= 3;
    }
    const std::u32string wide = DecodeUtf8Range(src, length);
    if (!FitsCount(wide.size()))
        return 0;
    const int32_t n = static_cast<int32_t>(wide.size());
    if (!dst)
        return n;
    if (capacity < n)
        return 0;
    for (int32_t i = 0; i < n; ++i)
        dst[i] = static_cast<wchar_t>(wide[static_cast<size_t>(i)]);
    if (capacity > n)
        dst[n] = 0;
    return n;
}

// Follows the rules of UTF8ToWide for the count of -1, embedded zeros and the optional terminator,
// with capacity in bytes.
int32_t WideToUTF8(const wchar_t* src, int32_t count, char* dst, int32_t capacity)
{
    if (!src || count < -1)
        return 0;
    const std::string narrow = EncodeUtf8Range(src, count == -1 ? std::wcslen(src) : static_cast<size_t>(count));
    if (!FitsCount(narrow.size()))
        return 0;
    const int32_t n = static_cast<int32_t>(narrow.size());
    if (!dst)
        return n;
    if (capacity < n)
        return 0;
    std::memcpy(dst, narrow.data(), narrow.size());
    if (capacity > n)
        dst[n] = 0;
    return n;
}

int32_t UTF8BOMLength(const char* text, int32_t length)
{
    if (!text || (length != -1 && length < 3))
        return 0;
    // With a length of -1 the loop stays inside a shorter text, because its terminator differs
    // from the mark and ends the comparison.
    for (int i = 0; i < 3; ++i)
        if (static_cast<unsigned char>(text[i]) != kByteOrderMark[i])
            return 0;
    return 3;
}

int32_t LossyLocaleToWide(const char* src, wchar_t* dst, int32_t capacity, int32_t n)
{
    if (!src || !dst || capacity <= 0)
        return 0;
    // The smaller of n and capacity - 1, but at least 0: a capacity of 4 with n of 10 leaves room
    // for 3 characters and the terminator at index 3.
    const int32_t room = n < capacity - 1 ? (n > 0 ? n : 0) : capacity - 1;
    const size_t longest = MB_CUR_MAX;
    std::mbstate_t state{};
    int32_t written = 0;
    while (written < room) {
        // Never look past the terminator, even inside a sequence cut short by it.
        const size_t available = strnlen(src, longest);
        if (available == 0)
            break;
        wchar_t c = 0;
        size_t used = std::mbrtowc(&c, src, available, &state);
        // A sequence that is invalid or cut short costs one byte and gives one replacement, so the
        // loop moves on and can pick up the next good character. The state is reset because it is
        // unspecified after an error.
        if (used == static_cast<size_t>(-1) || used == static_cast<size_t>(-2) || used == 0) {
            c = ReplacementChar(L'\0');
            used = 1;
            state = std::mbstate_t{};
        }
        dst[written++] = c;
        src += used;
    }
    // The text ends at written. When the source ran out early, the last place of the room is
    // zeroed too, and what lies between keeps its old content.
    dst[written] = 0;
    dst[room] = 0;
    return written;
}

int32_t LossyWideToLocale(const wchar_t* src, char* dst, int32_t capacity, int32_t n)
{
    if (!src || !dst || capacity <= 0)
        return 0;
    const int32_t room = n < capacity - 1 ? (n > 0 ? n : 0) : capacity - 1;
    int32_t written = 0;
    for (; written < room && src[written] != 0; ++written) {
        char bytes[MB_LEN_MAX];
        std::mbstate_t state{};
        const size_t length = std::wcrtomb(bytes, src[written], &state);
        // Only one-byte results are kept, which holds the output to one byte a character. In a
        // UTF-8 locale even a valid U+00E9, two bytes long, becomes '?' here.
        dst[written] = length == 1 ? bytes[0] : ReplacementChar('\0');
    }
    dst[written] = 0;
    dst[room] = 0;
    return written;
}

// Nothing is replaced here: a bad sequence gives (size_t)-1, and a result equal to count means
// that no terminator was written.
size_t LocaleToWideRaw(wchar_t* dst, const char* src, size_t count) { return std::mbstowcs(dst, src, count); }

// Searching for the zero character finds the terminator, not null.
const wchar_t* FindChar(const wchar_t* text, wchar_t c) { return text ? std::wcschr(text, c) : nullptr; }

bool IsAscii(char c) { return Byte(c) < 0x80; }
bool IsAscii(wchar_t c) { return static_cast<uint32_t>(c) < 0x80; }
bool IsUpper(char c) { return std::isupper(Byte(c)) != 0; }
bool IsUpper(wchar_t c) { return std::iswupper(Wide(c)) != 0; }
bool IsLower(char c) { return std::islower(Byte(c)) != 0; }
bool IsLower(wchar_t c) { return std::iswlower(Wide(c)) != 0; }
bool IsDigit(char c) { return std::isdigit(Byte(c)) != 0; }
bool IsDigit(wchar_t c) { return std::iswdigit(Wide(c)) != 0; }
bool IsHexDigit(char c) { return std::isxdigit(Byte(c)) != 0; }
bool IsHexDigit(wchar_t c) { return std::iswxdigit(Wide(c)) != 0; }
bool IsSpace(char c) { return std::isspace(Byte(c)) != 0; }
bool IsSpace(wchar_t c) { return std::iswspace(Wide(c)) != 0; }
bool IsControl(char c) { return std::iscntrl(Byte(c)) != 0; }
bool IsControl(wchar_t c) { return std::iswcntrl(Wide(c)) != 0; }
bool IsNewline(char c) { return (c == '\n' || c == '\r') && IsControl(c); }
bool IsNewline(wchar_t c) { return (c == L'\n' || c == L'\r') && IsControl(c); }
bool IsTab(char c) { return c == '\t' && IsControl(c); }
bool IsTab(wchar_t c) { return c == L'\t' && IsControl(c); }
bool IsExtraLetter(char) { return false; }

bool IsExtraLetter(wchar_t c)
{
    // For 0x3006 the loop passes 0x2103 and 0x3005 and stops at 0x309B. The closing 0 ends it for
    // characters above the last entry, so it must stay last.
    for (const wchar_t* extra = kExtraLetters; *extra && *extra <= c; ++extra)
        if (*extra == c)
            return true;
    return false;
}

bool IsAlnum(char c) { return std::isalnum(Byte(c)) != 0; }
bool IsAlnum(wchar_t c) { return std::iswalnum(Wide(c)) != 0 || IsExtraLetter(c); }
bool IsAlpha(char c) { return IsAlnum(c) && !IsDigit(c); }
// Letters are what remains of the alphanumerics without digits, so the extra letters count.
// iswdigit accepts only 0 to 9, hence digits of other scripts that iswalnum accepts count as
// letters.
bool IsAlpha(wchar_t c) { return IsAlnum(c) && !IsDigit(c); }
bool IsPunct(char c) { return std::ispunct(Byte(c)) != 0; }
// The extra letters are taken out here, so that none is both a letter and punctuation.
bool IsPunct(wchar_t c) { return std::iswpunct(Wide(c)) != 0 && !IsExtraLetter(c); }
bool IsPrint(char c) { return std::isprint(Byte(c)) != 0; }
bool IsPrint(wchar_t c) { return !IsTab(c) && (std::iswprint(Wide(c)) != 0 || IsExtraLetter(c)); }
bool IsGraph(char c) { return std::isgraph(Byte(c)) != 0; }
bool IsGraph(wchar_t c) { return std::iswgraph(Wide(c)) != 0 || IsExtraLetter(c); }
char ToUpper(char c) { return static_cast<char>(std::toupper(Byte(c))); }
wchar_t ToUpper(wchar_t c) { return static_cast<wchar_t>(std::towupper(Wide(c))); }
char ToLower(char c) { return static_cast<char>(std::tolower(Byte(c))); }
wchar_t ToLower(wchar_t c) { return static_cast<wchar_t>(std::towlower(Wide(c))); }

} // namespace vqString
} // namespace zelsdk_2012_0
