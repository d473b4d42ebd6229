/*
 * Exercises the conversions between UTF-8, UTF-16 and UTF-32, both those that fill a caller's
 * buffer and those that allocate the result. The buffer versions return the length of the whole
 * conversion without its terminator, however little room they get, so the helpers call them once
 * to measure and again to write. Malformed input does not make a conversion fail: it turns into
 * U+FFFD, and KIsValidUtf8 tells it apart from text that really holds that character.
 */
#include "core/kutf.h"
#include "core/kzelmemoryallocator.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

using namespace zelsdk_2012_0;

namespace {

std::u16string ToUtf16(const std::string& text)
{
    // One unit more than measured, for the terminator. The '#' fill shows up in a comparison if
    // the second call reports more than it wrote.
    std::u16string out(KUtf8ToUtf16(text.c_str(), nullptr, 0) + 1, u'#');
    out.resize(KUtf8ToUtf16(text.c_str(), &out[0], out.size()));
    return out;
}

std::u32string ToUtf32(const std::string& text)
{
    std::u32string out(KUtf8ToUtf32(text.c_str(), nullptr, 0) + 1, U'#');
    out.resize(KUtf8ToUtf32(text.c_str(), &out[0], out.size()));
    return out;
}

std::string FromUtf16(const std::u16string& text)
{
    std::string out(KUtf16ToUtf8(text.c_str(), nullptr, 0) + 1, '#');
    out.resize(KUtf16ToUtf8(text.c_str(), &out[0], out.size()));
    return out;
}

} // namespace

TEST(KUtfTest, WellFormedTextRoundTrips)
{
    const struct
    {
        std::string utf8;
        std::u16string utf16;
        std::u32string utf32;
    } cases[] = {
        {"", u"", U""},
        {"abc", u"abc", U"abc"},
        {"\xC3\xA9", u"\u00E9", U"\u00E9"},
        {"\xE2\x82\xAC", u"\u20AC", U"\u20AC"},
        {"\xF0\x9D\x84\x9E", u"\U0001D11E", U"\U0001D11E"},
        {"\xEF\xBF\xBD", u"\uFFFD", U"\uFFFD"},
        {"a\xF4\x8F\xBF\xBFz", u"a\U0010FFFFz", U"a\U0010FFFFz"},
    };
    for (const auto& c : cases) {
        EXPECT_EQ(ToUtf16(c.utf8), c.utf16) << c.utf8;
        EXPECT_EQ(ToUtf32(c.utf8), c.utf32) << c.utf8;
        EXPECT_EQ(FromUtf16(c.utf16), c.utf8);
        // Eight bytes a character is twice what UTF-8 can need. The + 1 holds the terminator and
        // keeps &back[0] usable for the empty case.
        std::string back(8 * c.utf32.size() + 1, '#');
        back.resize(KUtf32ToUtf8(c.utf32.c_str(), &back[0], back.size()));
        EXPECT_EQ(back, c.utf8);
        std::u32string wide(c.utf16.size() + 1, U'#');
        wide.resize(KUtf16ToUtf32(c.utf16.c_str(), &wide[0], wide.size()));
        EXPECT_EQ(wide, c.utf32);
        // Two units a character covers surrogate pairs: U+1D11E becomes D834 DD1E.
        std::u16string narrow(2 * c.utf32.size() + 1, u'#');
        narrow.resize(KUtf32ToUtf16(c.utf32.c_str(), &narrow[0], narrow.size()));
        EXPECT_EQ(narrow, c.utf16);
        EXPECT_TRUE(KIsValidUtf8(c.utf8.data(), c.utf8.size())) << c.utf8;
    }
}

TEST(KUtfTest, MalformedInputBecomesReplacementCharacters)
{
    // A sequence that starts well and is cut short is one error, so E2 82 gives a single U+FFFD.
    // Bytes that cannot belong together are replaced one by one: A0 may not follow ED, so ED A0 80
    // gives three. Some literals are split because a following a or b would be taken as another
    // hex digit of the escape.
    const struct
    {
        std::string utf8;
        std::u32string decoded;
    } cases[] = {
        {"\xC3", U"\uFFFD"},                               // cut short by the end
        {"\xE2\x82" "a", U"\uFFFDa"},                      // cut short by an ASCII byte
        {"\xC0\xAF", U"\uFFFD\uFFFD"},                     // overlong
        {"\xED\xA0\x80", U"\uFFFD\uFFFD\uFFFD"},           // an encoded surrogate
        {"\xF4\x90\x80\x80", U"\uFFFD\uFFFD\uFFFD\uFFFD"}, // above U+10FFFF
        {"a\xFF" "b", U"a\uFFFDb"},
        {"\x80", U"\uFFFD"},
    };
    for (const auto& c : cases) {
        EXPECT_EQ(ToUtf32(c.utf8), c.decoded);
        EXPECT_FALSE(KIsValidUtf8(c.utf8.data(), c.utf8.size()));
    }
    // Each unpaired surrogate is replaced alone; the 'a' after the first one must survive.
    const char16_t lone[] = {0xD800, u'a', 0xDC00, 0};
    std::u32string out(8, U'#');
    out.resize(KUtf16ToUtf32(lone, &out[0], out.size()));
    EXPECT_EQ(out, U"\uFFFDa\uFFFD");
    // A value above 0x10FFFF and a surrogate value are both unencodable. Each becomes the three
    // bytes of U+FFFD, so with 'b' the output is 7 bytes.
    const char32_t outside[] = {0x110000, 0xD800, U'b', 0};
    std::string bytes(16, '#');
    bytes.resize(KUtf32ToUtf8(outside, &bytes[0], bytes.size()));
    EXPECT_EQ(bytes, "\xEF\xBF\xBD\xEF\xBF\xBD" "b");
}

TEST(KUtfTest, ValidityCheckStaysInsideItsLength)
{
    // Exactly sized heap blocks: a read past the end would be caught by the address sanitizer.
    const std::vector<std::pair<std::string, bool>> cases = {
        {std::string("a\0b", 3), true}, {"\xE2\x82", false}, {"\xE2\x82\xAC", true}, {"", true}};
    for (const auto& [text, valid] : cases) {
        // A std::string keeps a terminator after its last byte, which would hide a read one past
        // the end; the vector copy has none.
        std::vector<char> block(text.begin(), text.end());
        EXPECT_EQ(KIsValidUtf8(block.data(), block.size()), valid);
    }
    EXPECT_TRUE(KIsValidUtf8(nullptr, 0));
    EXPECT_FALSE(KIsValidUtf8(nullptr, 3));
}

TEST(KUtfTest, BoundedOutputIsTerminatedAndNeverSplitsACharacter)
{
    const char32_t text[] = {U'a', 0x20AC, U'b', 0};
    char out[6];
    std::fill(out, out + 6, '#');
    // Three bytes hold 'a' and a terminator but not the three-byte U+20AC. Output stops there: 'b'
    // would still fit, but writing it would leave a gap in the text.
    EXPECT_EQ(KUtf32ToUtf8(text, out, 3), 5u) << "the whole conversion needs 5 bytes";
    EXPECT_STREQ(out, "a");
    EXPECT_EQ(out[3], '#');

    char16_t pair[3] = {u'#', u'#', u'#'};
    // The pair needs two units plus a terminator, so with room for two only the terminator is
    // written.
    EXPECT_EQ(KUtf8ToUtf16("\xF0\x9D\x84\x9E", pair, 2), 2u);
    EXPECT_EQ(pair[0], 0) << "half a surrogate pair is never written";
    EXPECT_EQ(pair[1], u'#');

    char untouched = '#';
    EXPECT_EQ(KUtf16ToUtf8(u"xy", &untouched, 0), 2u);
    EXPECT_EQ(untouched, '#');
    char empty[2] = {'#', '#'};
    EXPECT_EQ(KUtf16ToUtf8(nullptr, empty, 2), 0u);
    EXPECT_EQ(empty[0], '\0');
}

TEST(KUtfTest, AllocatingConversions)
{
    // A non-null start value proves that null input sets the result to null. It also shows that
    // the old pointer is overwritten and not freed, so the caller must free each result before
    // reusing the variable.
    wchar_t* wide = reinterpret_cast<wchar_t*>(1);
    KZelUTF8ToWidechar(nullptr, wide);
    EXPECT_EQ(wide, nullptr);
    KZelUTF8ToWidechar("", wide);
    ASSERT_NE(wide, nullptr);
    EXPECT_EQ(wide[0], L'\0');
    ZelSdkFree(wide);

    KZelUTF8ToWidechar("a\xC3\xA9\xE2\x82\xAC", wide);
    EXPECT_STREQ(wide, L"a\u00E9\u20AC");
    char* narrow = nullptr;
    KZelWideCharToUTF8(wide, narrow);
    EXPECT_STREQ(narrow, "a\xC3\xA9\xE2\x82\xAC");
    ZelSdkFree(narrow);
    KZelWideCharToAnsi(wide, narrow); // the 8-bit encoding is UTF-8: nothing is lost
    EXPECT_STREQ(narrow, "a\xC3\xA9\xE2\x82\xAC");
    ZelSdkFree(narrow);
    ZelSdkFree(wide);

    // Each bad byte grows to three: the output is sized for it.
    KZelUTF8ToAnsi("\xFF\xFF\xFF", narrow);
    EXPECT_STREQ(narrow, "\xEF\xBF\xBD\xEF\xBF\xBD\xEF\xBF\xBD");
    ZelSdkFree(narrow);
    KZelAnsiToUTF8("x\x80", narrow);
    EXPECT_STREQ(narrow, "x\xEF\xBF\xBD");
    ZelSdkFree(narrow);

    char16_t* units = nullptr;
    KZelUTF8ToUTF16("\xF0\x9D\x84\x9E", units);
    ASSERT_NE(units, nullptr);
    EXPECT_EQ(std::u16string(units), u"\U0001D11E");
    KZelUTF16ToUTF8(units, narrow);
    EXPECT_STREQ(narrow, "\xF0\x9D\x84\x9E");
    ZelSdkFree(narrow);
    ZelSdkFree(units);
}
