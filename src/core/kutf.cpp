/*
 * Converts zero-terminated text between 8, 16 and 32-bit units, one character at a time. Transcode
 * is the shared loop: Decode picks a decoder by the size of the input unit, Encode picks a form by
 * the size of the output unit. Malformed input is replaced while decoding, so Encode does no
 * checks of its own. The bounded functions hand the caller's buffer to Transcode, while the
 * allocating ones first size a new buffer, by a measuring pass or by a worst-case bound.
 * KIsValidUtf8 runs the same UTF-8 decoder but looks at its malformed flag instead of the
 * character.
 */
#include "core/kutf.h"

#include "core/kzelmemoryallocator.h"

#include <cstdint>
#include <cstring>
#include <cwchar>
#include <limits>

namespace zelsdk_2012_0 {

namespace {

constexpr char32_t kReplacement = 0xFFFD;

bool IsSurrogate(char32_t c) { return c >= 0xD800 && c <= 0xDFFF; }

// Consumes the longest well-formed prefix; a bad sequence yields one U+FFFD and never
// consumes a zero byte, so the terminator is always seen. Bytes at or past end (when given)
// read as zero.
char32_t DecodeUtf8(const unsigned char*& p, const unsigned char* end, bool& malformed)
{
    malformed = false;
    const unsigned char lead = *p++;
    if (lead < 0x80)
        return lead;
    int trail = 0;
    char32_t code = 0;
    // These bounds hold for the byte right after the lead; later bytes use 80 to BF. For E2 82 AC
    // the lead gives 2, then code becomes 0x82 and finally 0x20AC.
    unsigned char low = 0x80, high = 0xBF;
    // C0 and C1 are left out because they could only spell values below 0x80, which have a
    // one-byte form.
    if (lead >= 0xC2 && lead <= 0xDF) {
        trail = 1;
        code = lead & 0x1F;
    } else if (lead >= 0xE0 && lead <= 0xEF) {
        trail = 2;
        code = lead & 0x0F;
        low = lead == 0xE0 ? 0xA0 : 0x80; // no overlong forms
        high = lead == 0xED ? 0x9F : 0xBF; // no surrogates
    } else if (lead >= 0xF0 && lead <= 0xF4) {
        trail = 3;
        code = lead & 0x07;
        low = lead == 0xF0 ? 0x90 : 0x80;
        high = lead == 0xF4 ? 0x8F : 0xBF; // nothing above U+10FFFF
    } else {
        malformed = true;
        return kReplacement;
    }
    for (int i = 0; i < trail; ++i) {
        const unsigned char byte = (end && p >= end) ? 0 : *p;
        // The rejected byte is not consumed, so the next call reads it as a lead: E2 41 gives
        // U+FFFD and then the letter A.
        if (byte < (i == 0 ? low : 0x80) || byte > (i == 0 ? high : 0xBF)) {
            malformed = true;
            return kReplacement;
        }
        code = (code << 6) | (byte & 0x3F);
        ++p;
    }
    return code;
}

char32_t DecodeUtf16(const char16_t*& p)
{
    const char16_t unit = *p++;
    // The unit just read was not zero, so *p is at worst the terminator, which fails the range
    // test and stays unread. D83D DE00 gives 0x10000 + 0xF400 + 0x200 = 0x1F600.
    if (unit >= 0xD800 && unit <= 0xDBFF && *p >= 0xDC00 && *p <= 0xDFFF) {
        const char16_t low = *p++;
        return 0x10000 + ((char32_t(unit) - 0xD800) << 10) + (low - 0xDC00);
    }
    return IsSurrogate(unit) ? kReplacement : unit;
}

template <class Unit>
char32_t DecodeUtf32(const Unit*& p)
{
    // A signed unit, as wchar_t can be, may hold a negative value; as unsigned it lands above
    // 0x10FFFF and is replaced.
    const uint32_t value = static_cast<uint32_t>(*p++);
    return (value > 0x10FFFF || IsSurrogate(value)) ? kReplacement : char32_t(value);
}

template <class Unit>
char32_t Decode(const Unit*& p)
{
    if constexpr (sizeof(Unit) == 1) {
        // Plain char may be signed, and the decoder's range tests need values from 0 to 255.
        const unsigned char* bytes = reinterpret_cast<const unsigned char*>(p);
        bool malformed;
        const char32_t code = DecodeUtf8(bytes, nullptr, malformed);
        p = reinterpret_cast<const Unit*>(bytes);
        return code;
    } else if constexpr (sizeof(Unit) == 2) {
        return DecodeUtf16(p);
    } else {
        return DecodeUtf32(p);
    }
}

// Writes the units of one character into units[] and answers their count.
template <class Unit>
size_t Encode(char32_t c, Unit* units)
{
    if constexpr (sizeof(Unit) == 1) {
        if (c < 0x80) {
            units[0] = Unit(c);
            return 1;
        }
        if (c < 0x800) {
            units[0] = Unit(0xC0 | (c >> 6));
            units[1] = Unit(0x80 | (c & 0x3F));
            return 2;
        }
        if (c < 0x10000) {
            units[0] = Unit(0xE0 | (c >> 12));
            units[1] = Unit(0x80 | ((c >> 6) & 0x3F));
            units[2] = Unit(0x80 | (c & 0x3F));
            return 3;
        }
        units[0] = Unit(0xF0 | (c >> 18));
        units[1] = Unit(0x80 | ((c >> 12) & 0x3F));
        units[2] = Unit(0x80 | ((c >> 6) & 0x3F));
        units[3] = Unit(0x80 | (c & 0x3F));
        return 4;
    } else if constexpr (sizeof(Unit) == 2) {
        if (c < 0x10000) {
            units[0] = Unit(c);
            return 1;
        }
        units[0] = Unit(0xD800 + ((c - 0x10000) >> 10));
        units[1] = Unit(0xDC00 + ((c - 0x10000) & 0x3FF));
        return 2;
    } else {
        units[0] = Unit(c);
        return 1;
    }
}

template <class In, class Out>
size_t Transcode(const In* text, Out* out, size_t capacity)
{
    // One unit is kept for the terminator; testing capacity first stops 0 - 1 from wrapping round
    // to a huge room.
    const size_t room = (out && capacity > 0) ? capacity - 1 : 0;
    size_t needed = 0;
    size_t written = 0;
    bool fits = true;
    while (text && *text) {
        Out units[4];
        const size_t count = Encode(Decode(text), units);
        if (fits && written + count <= room) {
            std::memcpy(out + written, units, count * sizeof(Out));
            written += count;
        } else {
            // The flag never goes back to true, so a later, shorter character cannot slip in after
            // a refused one. With 4 UTF-8 units of capacity, the characters U+0061 U+20AC U+0062
            // leave only the first in the output, and the answer is 5.
            fits = false;
        }
        needed += count;
    }
    if (out && capacity > 0)
        out[written] = Out(0);
    return needed;
}

// Measures, allocates exactly and converts.
template <class In, class Out>
void TranscodeToNew(const In* text, Out*& out)
{
    out = nullptr;
    if (!text)
        return;
    const size_t units = Transcode<In, Out>(text, nullptr, 0) + 1;
    if (units > std::numeric_limits<size_t>::max() / sizeof(Out))
        return;
    out = static_cast<Out*>(ZelSdkMalloc(units * sizeof(Out)));
    if (out)
        Transcode(text, out, units);
}

} // namespace

size_t KUtf8ToUtf16(const char* text, char16_t* out, size_t capacity) { return Transcode(text, out, capacity); }
size_t KUtf8ToUtf32(const char* text, char32_t* out, size_t capacity) { return Transcode(text, out, capacity); }
size_t KUtf16ToUtf8(const char16_t* text, char* out, size_t capacity) { return Transcode(text, out, capacity); }
size_t KUtf16ToUtf32(const char16_t* text, char32_t* out, size_t capacity) { return Transcode(text, out, capacity); }
size_t KUtf32ToUtf8(const char32_t* text, char* out, size_t capacity) { return Transcode(text, out, capacity); }
size_t KUtf32ToUtf16(const char32_t* text, char16_t* out, size_t capacity) { return Transcode(text, out, capacity); }

bool KIsValidUtf8(const char* text, size_t length)
{
    if (!text)
        return length == 0;
    const unsigned char* p = reinterpret_cast<const unsigned char*>(text);
    const unsigned char* end = p + length;
    while (p < end) {
        if (*p == 0) {
            ++p;
            continue;
        }
        bool malformed;
        // Passing end makes a sequence cut off by length read a zero and fail: E2 82 with length 2
        // is not valid.
        DecodeUtf8(p, end, malformed);
        if (malformed)
            return false;
    }
    return true;
}

// A UTF-8 text of n bytes never decodes to more than n characters, and a character never
// needs more than 4 bytes: the sizes below always hold the whole conversion.
void KZelUTF8ToWidechar(const char* text, wchar_t*& out)
{
    out = nullptr;
    if (!text)
        return;
    const size_t units = std::strlen(text) + 1;
    if (units > std::numeric_limits<size_t>::max() / sizeof(wchar_t))
        return;
    out = static_cast<wchar_t*>(ZelSdkMalloc(units * sizeof(wchar_t)));
    if (out)
        Transcode(text, out, units);
}

void KZelWideCharToUTF8(const wchar_t* text, char*& out)
{
    out = nullptr;
    if (!text)
        return;
    const size_t units = std::wcslen(text) + 1;
    // Eight bytes per unit is twice the worst case, so one converting pass is enough and no
    // measuring is needed.
    if (units > std::numeric_limits<size_t>::max() / 8)
        return;
    out = static_cast<char*>(ZelSdkMalloc(units * 8));
    if (out)
        Transcode(text, out, units * 8);
}

void KZelWideCharToAnsi(const wchar_t* text, char*& out) { TranscodeToNew(text, out); }
void KZelAnsiToWideChar(const char* text, wchar_t*& out) { KZelUTF8ToWidechar(text, out); }
// Both sides have the same unit, so well-formed text comes out byte for byte. The copy can still
// be longer than the input, since a lone FF becomes the three bytes EF BF BD; hence the measuring
// pass.
void KZelAnsiToUTF8(const char* text, char*& out) { TranscodeToNew(text, out); }
void KZelUTF8ToAnsi(const char* text, char*& out) { TranscodeToNew(text, out); }
void KZelUTF8ToUTF16(const char* text, char16_t*& out) { TranscodeToNew(text, out); }
void KZelUTF16ToUTF8(const char16_t* text, char*& out) { TranscodeToNew(text, out); }

} // namespace zelsdk_2012_0
