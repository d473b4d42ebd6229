#ifndef ZEL_COMPONENTS_VQCACHE_VQTEXTCONVERSION_H
#define ZEL_COMPONENTS_VQCACHE_VQTEXTCONVERSION_H

#include <cstdarg>
#include <cstddef>
#include <cstdint>

namespace zelsdk_2012_0 {

/// The cache library's text layer: bounded formatting, conversions between narrow text (in the
/// current locale or in UTF-8) and wide text, and character classes. Wide text is wchar_t, 32
/// bits a character. In every format, narrow or wide, "%s" takes narrow text and "%S" wide
/// text, "%c" a narrow and "%C" a wide character. Narrow text in the locale follows the calling
/// thread's locale (uselocale), else the process's.
namespace vqString {

/// '?' in each width; the lossy converters put it for what they cannot convert.
char ReplacementChar(char);
wchar_t ReplacementChar(wchar_t);

/// Formats at most count characters into buffer. The length r of the result when
/// 0 <= r < count - 1, else -1: a result is taken only with two characters to spare.
int FormatN(char* buffer, uint64_t count, const char* format, std::va_list arguments);
int FormatN(char* buffer, uint64_t count, const char* format, ...);
/// The same for wide text.
int FormatWideN(wchar_t* buffer, uint64_t count, const wchar_t* format, std::va_list arguments);
int FormatWideN(wchar_t* buffer, uint64_t count, const wchar_t* format, ...);
/// A copy of the format in which every conversion's s/S and c/C letter changes case; the
/// caller frees it with ZelSdkFree. Null for a null format or when memory runs out.
wchar_t* SwapWideFormat(const wchar_t* format);

// Conversions. Each answers the characters (or bytes) produced, terminator excluded, or
// with a null destination the number needed; 0 on failure. A destination too small for the
// result and its terminator is a failure, never a cut result.

/// Narrow text in the locale to wide; undecodable bytes become '?'. The whole terminated text
/// is converted; srcBytes is its length, used when the text does not decode.
int32_t LocaleToWide(const char* src, int32_t srcBytes, wchar_t* dst, int32_t capacity);
/// Wide text to narrow text in the locale. ok, when given, turns false when a character could
/// not be represented: the whole text then comes out one byte a character, '?' for each
/// character that is not a single byte. srcCount is not used.
int32_t WideToLocale(const wchar_t* src, int32_t srcCount, char* dst, int32_t capacity, bool* ok = nullptr);
/// UTF-8 (bytes long, or terminated when bytes is -1) to wide; a leading byte-order mark is
/// dropped unless keepBOM. Malformed sequences become U+FFFD.
int32_t UTF8ToWide(const char* src, int32_t bytes, wchar_t* dst, int32_t capacity, bool keepBOM = false);
/// Wide text (count characters, or terminated when count is -1) to UTF-8. Values that are no
/// character (surrogates, past U+10FFFF) become U+FFFD.
int32_t WideToUTF8(const wchar_t* src, int32_t count, char* dst, int32_t capacity);
/// 3 when the text (length bytes, or terminated when -1) starts with the UTF-8 byte-order mark.
int32_t UTF8BOMLength(const char* text, int32_t length = -1);
/// Writes at most min(n, capacity - 1) wide characters and a terminator, '?' for each byte that
/// does not decode; stops at the text's end. Answers the characters written.
int32_t LossyLocaleToWide(const char* src, wchar_t* dst, int32_t capacity, int32_t n);
/// Writes min(n, capacity - 1) bytes and a terminator, one byte a character, '?' for each
/// character that is not exactly one byte in the locale. Answers the bytes written.
int32_t LossyWideToLocale(const wchar_t* src, char* dst, int32_t capacity, int32_t n);
/// mbstowcs as it is: no replacement.
size_t LocaleToWideRaw(wchar_t* dst, const char* src, size_t count);
/// The first occurrence of c in the text, or null.
const wchar_t* FindChar(const wchar_t* text, wchar_t c);

// Character classes and case, in the current locale; a narrow character is classified as its
// byte value. A few wide characters outside the letter classes count as letters (the
// "extra letters", such as U+30FC).
bool IsAscii(char c);
bool IsAscii(wchar_t c);
bool IsUpper(char c);
bool IsUpper(wchar_t c);
bool IsLower(char c);
bool IsLower(wchar_t c);
bool IsDigit(char c);
bool IsDigit(wchar_t c);
bool IsHexDigit(char c);
bool IsHexDigit(wchar_t c);
bool IsSpace(char c);
bool IsSpace(wchar_t c);
bool IsControl(char c);
bool IsControl(wchar_t c);
bool IsNewline(char c);
bool IsNewline(wchar_t c);
bool IsTab(char c);
bool IsTab(wchar_t c);
bool IsExtraLetter(char c);
bool IsExtraLetter(wchar_t c);
bool IsAlnum(char c);
bool IsAlnum(wchar_t c);
bool IsAlpha(char c);
bool IsAlpha(wchar_t c);
bool IsPunct(char c);
bool IsPunct(wchar_t c);
bool IsPrint(char c);
bool IsPrint(wchar_t c);
bool IsGraph(char c);
bool IsGraph(wchar_t c);
char ToUpper(char c);
wchar_t ToUpper(wchar_t c);
char ToLower(char c);
wchar_t ToLower(wchar_t c);

} // namespace vqString
} // namespace zelsdk_2012_0

#endif
