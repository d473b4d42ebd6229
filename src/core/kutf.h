#ifndef ZEL_CORE_KUTF_H
#define ZEL_CORE_KUTF_H

#include <cstddef>

namespace zelsdk_2012_0 {

// The one codec between UTF-8, UTF-16 and UTF-32. Decoding never fails: each malformed
// sequence (bad or truncated UTF-8, an unpaired surrogate, a value above U+10FFFF) becomes
// U+FFFD, so every input gives some text.
//
// Bounded forms: at most capacity - 1 units and a terminating zero are written (nothing when
// capacity is 0 or out is null), and a character is never split. The answer is the number of
// units the whole conversion needs, terminator excluded: an answer >= capacity means the
// output was cut. A null text converts as the empty text.
size_t KUtf8ToUtf16(const char* text, char16_t* out, size_t capacity);
size_t KUtf8ToUtf32(const char* text, char32_t* out, size_t capacity);
size_t KUtf16ToUtf8(const char16_t* text, char* out, size_t capacity);
size_t KUtf16ToUtf32(const char16_t* text, char32_t* out, size_t capacity);
size_t KUtf32ToUtf8(const char32_t* text, char* out, size_t capacity);
size_t KUtf32ToUtf16(const char32_t* text, char16_t* out, size_t capacity);

/// Whether the bytes are well-formed UTF-8 (a zero byte counts as a character here).
bool KIsValidUtf8(const char* text, size_t length);

// Whole-text conversions into a new zero-terminated buffer from ZelSdkMalloc, which the caller
// releases with ZelSdkFree. The output is set to null first and stays null for a null input or
// a failed allocation. Wide texts are wchar_t, UTF-32 here. The 8-bit encoding of the system
// (the "Ansi" forms) is UTF-8, so those forms only replace malformed sequences.
void KZelUTF8ToWidechar(const char* text, wchar_t*& out);
void KZelWideCharToUTF8(const wchar_t* text, char*& out);
void KZelWideCharToAnsi(const wchar_t* text, char*& out);
void KZelAnsiToWideChar(const char* text, wchar_t*& out);
void KZelAnsiToUTF8(const char* text, char*& out);
void KZelUTF8ToAnsi(const char* text, char*& out);
// 16-bit units, for files and peers that store them.
void KZelUTF8ToUTF16(const char* text, char16_t*& out);
void KZelUTF16ToUTF8(const char16_t* text, char*& out);

} // namespace zelsdk_2012_0

#endif
