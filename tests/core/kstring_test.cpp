/*
 * Checks a string class: number formatting, assignment, comparison, search, replacement, slicing,
 * padding and tokens. Tables of cases pair an input with its exact result, and single checks cover
 * the edges, such as null pointers, positions at or past the end, and embedded zero bytes. Null
 * handling differs from call to call, so each behaviour is fixed separately. Number texts must not
 * depend on the process locale, which has a test of its own.
 */
#include "core/kstring.h"

#include <gtest/gtest.h>

#include "support/decimalcommalocale.h"

#include <stdexcept>

using namespace zelsdk_2012_0;

TEST(KString, NumberTexts)
{
    struct Case { KString text; const char* expected; };
    // Floating-point values get six decimals, so 1e-7 comes out as zero. The float 16777217 is
    // already 16777216 before formatting, since a float can't hold 2^24 + 1. In the last row the
    // int and the double are appended as number text, but the char as a character.
    const Case cases[] = {
        {KString(3), "3"},
        {KString(-12), "-12"},
        {KString(2.5), "2.500000"},
        {KString(1e-7), "0.000000"},
        {KString(1.5), "1.500000"},
        {KString(-0.25), "-0.250000"},
        {KString(0.1f), "0.100000"},
        {KString(16777217.0f), "16777216.000000"},
        {KString(-2147483647 - 1), "-2147483648"},
        {KString("x") + 7 + 0.5 + 'c', "x70.500000c"},
    };
    for (const Case& c : cases)
        EXPECT_EQ(c.text, c.expected);
    // 301 digits stand before the point, then the point and six decimals, so the text must not be
    // cut to a short fixed buffer.
    EXPECT_EQ(KString(1e300).GetLen(), 301u + 7u);
}

TEST(KString, NumberTextIgnoresDecimalCommaLocale)
{
    // The process locale must never leak into texts that end up in files.
    zeltest::DecimalCommaLocale comma;
    // If the comma locale could not be set, the checks below would pass without testing anything,
    // so the test stops here.
    ASSERT_TRUE(comma.Active());
    EXPECT_EQ(KString(2.5), "2.500000");
    KString s("v=");
    // Appending a number must ignore the locale just as the constructor does.
    s += 0.25f;
    EXPECT_EQ(s, "v=0.250000");
}

TEST(KString, ConstructionAndAssignmentFromText)
{
    EXPECT_EQ(KString('z', 3), "zzz");
    // The explicit length carries the text past its zero byte; without it the text would end after
    // "a".
    const KString withZero("a\0b", 3);
    EXPECT_EQ(withZero.GetLen(), 3u);
    // The cast picks the const char* overload, as a bare nullptr could fit several.
    EXPECT_TRUE(KString(static_cast<const char*>(nullptr)).IsEmpty());

    KString s("abc");
    // Appending null changes nothing, while assigning null empties the string.
    s += static_cast<const char*>(nullptr);
    EXPECT_EQ(s, "abc");
    s = static_cast<const char*>(nullptr);
    EXPECT_TRUE(s.IsEmpty());

    s = "hello";
    s.Copy("world", 3);
    EXPECT_EQ(s, "wor");
    // Copy with a null source keeps the old text, unlike the assignment from null above.
    s.Copy(nullptr, 3);
    EXPECT_EQ(s, "wor");
    // Takes just the first two characters: "wor" plus "ld" gives "world".
    s.Append("ldwide", 2);
    EXPECT_EQ(s, "world");
    s = 'q';
    EXPECT_EQ(s, "q");
}

TEST(KString, Comparisons)
{
    EXPECT_EQ(KString("abc").CompareNoCase("ABC"), 0);
    // A null pointer compares as an empty text, in Compare and in the operators alike.
    EXPECT_EQ(KString().Compare(nullptr), 0);
    EXPECT_LT(KString("ab").Compare("abc"), 0);
    EXPECT_GT(KString("\xe9").Compare("z"), 0); // unsigned bytes
    EXPECT_LT(KString("abc").CompareNoCase("ABD"), 0);
    EXPECT_TRUE(KString("ab") < KString("abc"));
    EXPECT_TRUE("abc" == KString("abc"));
    EXPECT_TRUE(KString() == static_cast<const char*>(nullptr));
    EXPECT_TRUE(KString("b") > "a");
}

TEST(KString, Search)
{
    const KString banana("banana");
    EXPECT_EQ(KString().Find('x', 0), -1);
    // An empty pattern is found at any start up to the length, so 3 still matches in "abc" and 4
    // does not.
    EXPECT_EQ(KString("abc").Find("", 3), 3);
    EXPECT_EQ(KString("abc").Find("", 4), -1);
    EXPECT_EQ(KString("abc").Find('c', 3), -1);
    // The result counts from the start of the string, not from the start position: "an" stands at
    // 1 and 3, and a search from 2 gives 3.
    EXPECT_EQ(banana.Find("an", 2), 3);
    EXPECT_EQ(banana.ReverseFind('a'), 5);
    EXPECT_EQ(KString("abc").FindOneOf("xyz", 0), -1);
    // The earliest position in the text wins, not the first character of the set: 'x' is absent
    // and 'n' first stands at 2.
    EXPECT_EQ(banana.FindOneOf("xn", 0), 2);
    EXPECT_EQ(banana.FindOneOf("", 0), -1);
}

TEST(KString, Replace)
{
    struct Case { const char* source; const char* find; const char* replace; bool result; const char* expected; };
    const Case cases[] = {
        {"aaa", "a", "aa", true, "aaaaaa"},
        {"abc", "q", "z", false, "abc"},
        {"a-b-c", "-", "", true, "abc"},
        {"abab", "ab", "ba", true, "baba"},
        {"abc", "", "x", false, "abc"}, // an empty pattern must terminate
        {"abc", nullptr, "x", false, "abc"},
    };
    for (const Case& c : cases) {
        KString s(c.source);
        // The search goes on behind the inserted text. Scanning it again would never finish for
        // "a" to "aa", and would turn "abab" into "bbaa" instead of "baba".
        EXPECT_EQ(s.ReplaceAll(c.find, c.replace), c.result) << c.source;
        EXPECT_EQ(s, c.expected) << c.source;
    }

    KString s("banana");
    EXPECT_TRUE(s.ReplaceAll('a', 'o'));
    EXPECT_EQ(s, "bonono");
    EXPECT_FALSE(s.ReplaceAll('a', 'o'));

    KString t("ab");
    // An empty pattern matches at the start position here and inserts the text, whereas ReplaceAll
    // refuses it.
    EXPECT_TRUE(t.FindAndReplace("", "x", 0));
    EXPECT_EQ(t, "xab");
    // A null replacement works as an empty one, so the match is deleted.
    EXPECT_TRUE(t.FindAndReplace("b", nullptr, 0));
    EXPECT_EQ(t, "xa");
    // The search begins at position 1, behind the only 'x', so nothing changes.
    EXPECT_FALSE(t.FindAndReplace("x", "y", 1));
    EXPECT_EQ(t, "xa");
}

TEST(KString, SubstringsAndCase)
{
    const KString abc("abc");
    // A start equal to the length gives an empty text; one position further throws.
    EXPECT_EQ(abc.Mid(3), "");
    EXPECT_EQ(abc.Mid(1, 100), "bc");
    EXPECT_EQ(abc.Left(10), "abc");
    EXPECT_EQ(abc.Right(2), "bc");
    EXPECT_EQ(abc.Right(10), "abc");
    EXPECT_THROW(abc.Mid(4), std::out_of_range);
    EXPECT_EQ(KString("a\0bc", 4).Mid(0, 4), "a"); // results stop at a zero byte
    EXPECT_EQ(KString("a1-z").Upper(), "A1-Z");
    // Bytes outside ASCII pass through unchanged; only the letter is folded.
    EXPECT_EQ(KString("\xe9Q").Lower(), "\xe9q");
}

TEST(KString, PadAndUnPad)
{
    const KString abc("abc");
    EXPECT_EQ(abc.Pad(KString::ePadLeft, 5, '*'), "**abc");
    // Padding to less than the current length cuts the text to that length.
    EXPECT_EQ(abc.Pad(KString::ePadRight, 2, '*'), "ab");
    // Three fill characters are shared as one on the left and two on the right, so the odd one
    // goes right.
    EXPECT_EQ(abc.Pad(KString::ePadBoth, 6, '-'), "-abc--");
    EXPECT_EQ(abc.Pad(static_cast<KString::PaddingType>(7), 6, '-'), "abc");
    EXPECT_EQ(KString("  a b \t").UnPad(KString::ePadBoth), "a b");
    EXPECT_EQ(KString(" a ").UnPad(KString::ePadRight), " a");
    EXPECT_EQ(KString(" a ").UnPad(KString::ePadLeft), "a ");
    EXPECT_EQ(KString(" \r\n\v\f").UnPad(KString::ePadBoth), "");
}

TEST(KString, Tokens)
{
    struct Case { const char* text; const char* separators; int count; int index; const char* token; };
    // The separators form a set of characters, and empty stretches between them are no tokens:
    // ",a,,b," holds just "a" and "b". An empty or null set leaves the whole text as one token,
    // and an index outside the count gives an empty text.
    const Case cases[] = {
        {",a,,b,", ",", 2, 1, "b"},
        {",a,,b,", ",", 2, 2, ""},
        {",a,,b,", ",", 2, -1, ""},
        {"", ",", 0, 0, ""},
        {"a b", "", 1, 0, "a b"},
        {"a b", nullptr, 1, 0, "a b"},
        {"x;y z", "; ", 3, 2, "z"},
    };
    for (const Case& c : cases) {
        const KString s(c.text);
        EXPECT_EQ(s.GetTokenCount(c.separators), c.count) << c.text;
        EXPECT_EQ(s.GetToken(c.index, c.separators), c.token) << c.text;
    }
}
