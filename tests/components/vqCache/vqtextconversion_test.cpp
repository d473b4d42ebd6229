/*
 * Checks printf-style formatting with fixed meanings for narrow and wide arguments, conversions
 * between wide text, UTF-8 and the thread's locale, and character classification. The exact
 * conversions answer the number of units written, or 0 when the destination is too small, while
 * the lossy ones cut the text to fit. The helpers call a conversion with no destination to learn
 * the length, then again with a buffer one unit longer, filled with '#' so that a missing
 * terminator shows. Tests that depend on the character set switch the thread's locale first.
 */
#include "components/vqCache/vqtextconversion.h"

#include "core/kzelmemoryallocator.h"
#include "support/threadlocale.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

using namespace zelsdk_2012_0;
using namespace zelsdk_2012_0::vqString;
using zeltest::ThreadLocale;

namespace {

std::wstring Swapped(const wchar_t* format)
{
    // SwapWideFormat hands back a new string that the caller releases with ZelSdkFree, so the text
    // is copied out before that.
    wchar_t* copy = SwapWideFormat(format);
    const std::wstring result = copy ? copy : L"(null)";
    ZelSdkFree(copy);
    return result;
}

std::wstring Utf8ToWide(const std::string& bytes, bool keepBOM = false)
{
    const int32_t n = UTF8ToWide(bytes.data(), static_cast<int32_t>(bytes.size()), nullptr, 0, keepBOM);
    std::vector<wchar_t> out(static_cast<size_t>(n) + 1, L'#');
    // The converting call must agree with the length that the measuring call answered.
    EXPECT_EQ(UTF8ToWide(bytes.data(), static_cast<int32_t>(bytes.size()), out.data(), n + 1, keepBOM), n);
    return std::wstring(out.data(), static_cast<size_t>(n));
}

std::string WideToLocaleText(const wchar_t* text, bool& ok)
{
    const int32_t n = WideToLocale(text, -1, nullptr, 0, &ok);
    std::vector<char> out(static_cast<size_t>(n) + 1, '#');
    // Sets ok again, so the caller sees the outcome of the real conversion and not of the
    // measuring one.
    const int32_t written = WideToLocale(text, -1, out.data(), n + 1, &ok);
    EXPECT_EQ(out[static_cast<size_t>(written)], '\0');
    return std::string(out.data(), static_cast<size_t>(written));
}

std::wstring LocaleToWideText(const char* text)
{
    const int32_t bytes = static_cast<int32_t>(std::string(text).size());
    const int32_t n = LocaleToWide(text, bytes, nullptr, 0);
    std::vector<wchar_t> out(static_cast<size_t>(n) + 1, L'#');
    const int32_t written = LocaleToWide(text, bytes, out.data(), n + 1);
    return std::wstring(out.data(), static_cast<size_t>(written));
}

} // namespace

TEST(VqTextConversionTest, SwapExchangesTheCaseOfStringAndCharacterConversionsOnly)
{
    // Flags, width and precision are passed over, as in "%-10.3s". "%ls" already names its width
    // and stays. In "100%%s" the percent sign is escaped, so the 's' is ordinary text.
    const struct
    {
        const wchar_t* format;
        const wchar_t* swapped;
    } cases[] = {
        {L"%-10.3s", L"%-10.3S"}, {L"%C", L"%c"},     {L"%ls", L"%ls"},         {L"%d", L"%d"},
        {L"100%%s", L"100%%s"},   {L"%s%S", L"%S%s"}, {L"a %c b %5S", L"a %C b %5s"}, {L"%", L"%"},
    };
    for (const auto& c : cases)
        EXPECT_EQ(Swapped(c.format), c.swapped) << c.format;
    // A null format gives null, not an empty string.
    EXPECT_EQ(SwapWideFormat(nullptr), nullptr);
}

TEST(VqTextConversionTest, FormattedResultsNeedTwoCharactersToSpare)
{
    char narrow[16];
    // With a limit of 10, eight characters pass. Nine and a terminator would fill the ten exactly
    // but are refused, and the array of 16 shows that the limit decides, not the memory.
    EXPECT_EQ(FormatN(narrow, 10, "%s", "12345678"), 8);
    EXPECT_STREQ(narrow, "12345678");
    EXPECT_EQ(FormatN(narrow, 10, "%s", "123456789"), -1);
    wchar_t wide[16];
    EXPECT_EQ(FormatWideN(wide, 10, L"%s", "12345678"), 8);
    EXPECT_EQ(FormatWideN(wide, 10, L"%S", L"123456789"), -1);
    EXPECT_EQ(FormatN(narrow, 0, "x"), -1);
    EXPECT_EQ(FormatN(nullptr, 10, "x"), -1);
}

TEST(VqTextConversionTest, EveryFormatReadsLowerCaseAsNarrowAndUpperCaseAsWide)
{
    char narrow[64];
    // The cast is needed because %C reads a wint_t and a variadic call does not convert a wchar_t
    // to it.
    ASSERT_GT(FormatN(narrow, sizeof narrow, "%s|%S|%c|%C", "n", L"w", 'x', static_cast<wint_t>(L'y')), 0);
    EXPECT_STREQ(narrow, "n|w|x|y");
    wchar_t wide[64];
    ASSERT_GT(FormatWideN(wide, 64, L"%s|%S|%c|%C", "n", L"w", 'x', static_cast<wint_t>(L'y')), 0);
    EXPECT_STREQ(wide, L"n|w|x|y");
}

TEST(VqTextConversionTest, Utf8ByteOrderMarkIsDroppedUnlessKept)
{
    // Split so that "abc" is not read as more hex digits of the last escape.
    const std::string text = "\xEF\xBB\xBF"
                             "abc";
    EXPECT_EQ(Utf8ToWide(text), L"abc");
    EXPECT_EQ(Utf8ToWide(text, true), std::wstring(L"\xFEFF") + L"abc");
    // A length of -1 means that the text runs to its terminator.
    EXPECT_EQ(UTF8ToWide(text.c_str(), -1, nullptr, 0, false), 3);
    EXPECT_EQ(UTF8BOMLength(text.c_str()), 3);
    // Only two bytes may be looked at, so the three-byte mark is not recognised.
    EXPECT_EQ(UTF8BOMLength(text.c_str(), 2), 0);
    EXPECT_EQ(UTF8BOMLength(nullptr), 0);
}

TEST(VqTextConversionTest, Utf8ConversionsReplaceWhatIsNotText)
{
    // A bad lead byte, a truncated sequence, an overlong form and a zero byte in a counted text.
    EXPECT_EQ(Utf8ToWide(std::string("a\xFF" "b\xE2\x82", 5)), L"a\xFFFD" L"b\xFFFD");
    // An overlong form gives one U+FFFD for each of its bytes, whereas the cut sequence E2 82
    // above gives a single one.
    EXPECT_EQ(Utf8ToWide("\xC0\xAF"), L"\xFFFD\xFFFD");
    EXPECT_EQ(Utf8ToWide(std::string("a\0b", 3)), std::wstring(L"a\0b", 3));

    // A surrogate and a value above 0x10FFFF are not characters; each becomes the three bytes of
    // U+FFFD, so the result is 1 + 3 + 3 = 7.
    const wchar_t notCharacters[] = {L'x', static_cast<wchar_t>(0xD800), static_cast<wchar_t>(0x110000), 0};
    char narrow[16];
    ASSERT_EQ(WideToUTF8(notCharacters, -1, narrow, sizeof narrow), 7);
    EXPECT_EQ(std::string(narrow), "x\xEF\xBF\xBD\xEF\xBF\xBD");
    // Two bytes and three bytes fill the room of 5 exactly, so the text is compared by count and
    // not by terminator.
    EXPECT_EQ(WideToUTF8(L"\x00E9\x20AC", -1, narrow, 5), 5);
    EXPECT_EQ(std::string(narrow, 5), "\xC3\xA9\xE2\x82\xAC");
}

TEST(VqTextConversionTest, ADestinationTooSmallIsAFailureNotACut)
{
    wchar_t wide[4];
    EXPECT_EQ(LocaleToWide("abc", 3, wide, 3), 0) << "the terminator needs a fourth character";
    EXPECT_EQ(LocaleToWide("abc", 3, wide, 4), 3);
    char narrow[4];
    EXPECT_EQ(WideToLocale(L"abc", 3, narrow, 3), 0);
    EXPECT_EQ(UTF8ToWide("abcd", -1, wide, 3, false), 0);
    EXPECT_EQ(WideToUTF8(L"abcd", -1, narrow, 3), 0);
    EXPECT_EQ(LocaleToWide(nullptr, 0, wide, 4), 0);
    EXPECT_EQ(WideToLocale(nullptr, 0, narrow, 4), 0);
}

TEST(VqTextConversionTest, TheCLocaleReplacesWhatItCannotHold)
{
    ThreadLocale locale("C");
    ASSERT_TRUE(locale.Active());
    // Starts as the opposite of the expected answer, so the check shows that the conversion sets
    // it.
    bool ok = true;
    EXPECT_EQ(WideToLocaleText(L"a\x00E9z", ok), "a?z");
    EXPECT_FALSE(ok);
    EXPECT_EQ(WideToLocaleText(L"plain", ok), "plain");
    EXPECT_TRUE(ok);
    // U+00E9 is two bytes here and gives two marks, while in the wide direction it is one
    // character and gives one.
    EXPECT_EQ(LocaleToWideText("a\xC3\xA9z"), L"a??z") << "each undecodable byte becomes one '?'";
}

TEST(VqTextConversionTest, AUtf8LocaleConvertsExactlyUntilOneCharacterCannotBeHeld)
{
    ThreadLocale locale;
    if (!locale.Active())
        GTEST_SKIP() << "no UTF-8 locale";
    bool ok = false;
    EXPECT_EQ(WideToLocaleText(L"a\x00E9\x20AC", ok), "a\xC3\xA9\xE2\x82\xAC");
    EXPECT_TRUE(ok);
    EXPECT_EQ(LocaleToWideText("a\xC3\xA9\xE2\x82\xAC"), L"a\x00E9\x20AC");
    // One character the locale cannot hold makes the whole text one byte a character.
    const wchar_t mixed[] = {L'a', 0x00E9, static_cast<wchar_t>(0xD800), L'z', 0};
    EXPECT_EQ(WideToLocaleText(mixed, ok), "a??z");
    EXPECT_FALSE(ok);
}

TEST(VqTextConversionTest, LossyConvertersGiveOneUnitPerCharacterAndStayInTheirRoom)
{
    ThreadLocale locale;
    if (!locale.Active())
        GTEST_SKIP() << "no UTF-8 locale";
    char narrow[8];
    // The filler shows how far the converter wrote: five characters, the terminator at index 5,
    // and index 6 untouched.
    std::fill(std::begin(narrow), std::end(narrow), '#');
    EXPECT_EQ(LossyWideToLocale(L"ab\x00E9\x4E2D" L"c", narrow, 8, 5), 5);
    EXPECT_EQ(std::string(narrow, 6), std::string("ab??c\0", 6));
    EXPECT_EQ(narrow[6], '#');
    // Room for 4 holds three characters and the terminator. The text is cut here, where
    // WideToLocale would answer 0.
    EXPECT_EQ(LossyWideToLocale(L"abcdef", narrow, 4, 6), 3);
    EXPECT_STREQ(narrow, "abc");

    wchar_t wide[8];
    // Four bytes give three characters: 'a', a '?' for the stray 0xFF, and one for the pair C3 A9.
    EXPECT_EQ(LossyLocaleToWide("a\xFF\xC3\xA9", wide, 8, 4), 3);
    EXPECT_EQ(std::wstring(wide), L"a?\x00E9");
    EXPECT_EQ(LossyLocaleToWide("a\xC3", wide, 8, 8), 2) << "a sequence cut by the terminator";
    EXPECT_EQ(std::wstring(wide), L"a?");
}

TEST(VqTextConversionTest, ExtraLettersCountAsLettersOnlyInTheWideClasses)
{
    EXPECT_TRUE(IsAlpha(static_cast<wchar_t>(0x30FC)));
    EXPECT_TRUE(IsAlnum(static_cast<wchar_t>(0x2103)));
    EXPECT_TRUE(IsGraph(static_cast<wchar_t>(0x3005)));
    // An extra letter counts as a letter, so it must not count as punctuation as well.
    EXPECT_FALSE(IsPunct(static_cast<wchar_t>(0x30FC)));
    EXPECT_FALSE(IsExtraLetter(static_cast<wchar_t>(0x30FB)));
    // Covers all 256 byte values: no narrow character is an extra letter.
    for (int byte = 0; byte < 256; ++byte)
        EXPECT_FALSE(IsExtraLetter(static_cast<char>(byte)));
    EXPECT_FALSE(IsPrint(L'\t'));
    EXPECT_TRUE(IsPrint(L'a'));
    EXPECT_FALSE(IsAlpha('7'));
    EXPECT_TRUE(IsAlpha('q'));
    EXPECT_TRUE(IsNewline('\r'));
    EXPECT_TRUE(IsTab(L'\t'));
    // A char of 0xC3 can be negative, and must still be judged as the byte value 0xC3, which is
    // above 0x7F.
    EXPECT_FALSE(IsAscii(static_cast<char>(0xC3)));
    EXPECT_FALSE(IsUpper(static_cast<char>(0xC9))) << "narrow characters are their byte values";
    EXPECT_EQ(ToUpper(L'q'), L'Q');
    EXPECT_EQ(ToLower('Q'), 'q');
    // The argument only selects the narrow or the wide form of the replacement.
    EXPECT_EQ(ReplacementChar('\0'), '?');
    EXPECT_EQ(ReplacementChar(L'\0'), L'?');
    const wchar_t* text = L"abc";
    EXPECT_EQ(FindChar(text, L'c'), text + 2);
    EXPECT_EQ(FindChar(text, L'z'), nullptr);
    EXPECT_EQ(FindChar(nullptr, L'c'), nullptr);
}
