/*
 * Pins down two string classes, CString for narrow and IString for wide text, in formatting,
 * searching, editing, comparing and converting. Searches and formats answer npos when they find or
 * produce nothing, while editing a string that has text at a position past its end throws
 * std::out_of_range. IString makes narrow copies on request and keeps them until one of its own
 * editing methods changes the text. Tests whose result depends on the character set put the thread
 * into the "C" locale first.
 */
#include "components/vqCache/vqstring.h"

#include "components/vqCache/vqtextconversion.h"
#include "core/kdynarray.h"
#include "support/regressions.h"
#include "support/threadlocale.h"
#include "support/vqstringchecks.h"

#include <gtest/gtest.h>

#include <cstdlib>
#include <stdexcept>
#include <string>
#include <vector>

using namespace zelsdk_2012_0;
using vqString::CString;
using vqString::IString;
using zeltest::ThreadLocale;

namespace {

// Built from pointer and length, so that a nul character inside the text takes part in the
// comparison.
std::wstring Text(const IString& s) { return std::wstring(s.Data(), s.Length()); }

bool Never(wchar_t) { return false; }
bool IsB(wchar_t c) { return c == L'b'; }

} // namespace

// %s takes a char pointer and %S a wchar_t pointer whatever the width of the format string, so an
// argument list need not change with the class.
TEST(VqStringTest, FormatsReadLowerCaseAsNarrowAndUpperCaseAsWideText)
{
    CString narrow;
    EXPECT_EQ(narrow.Format("%s|%S|%d", "n", L"w", 7), 5u);
    EXPECT_STREQ(narrow.Data(), "n|w|7");
    IString wide;
    EXPECT_EQ(wide.Format(L"%s|%S|%d", "n", L"w", 7), 5u);
    EXPECT_EQ(Text(wide), L"n|w|7");
    IString fromNarrowFormat;
    EXPECT_EQ(fromNarrowFormat.Format("%s|%S", "n", L"w"), 3u);
    EXPECT_EQ(Text(fromNarrowFormat), L"n|w");
    IString fromStringFormat;
    EXPECT_EQ(fromStringFormat.Format(IString(L"<%S>"), L"x"), 3u);
    EXPECT_EQ(Text(fromStringFormat), L"<x>");
}

TEST(VqStringTest, AFailedOrEmptyFormatKeepsTheString)
{
    // The "C" locale holds neither the two bytes nor the wide character used below, so both
    // conversions must fail.
    ThreadLocale locale("C");
    ASSERT_TRUE(locale.Active());
    IString s(L"kept");
    // An empty result is reported like a failure and leaves the old text in place.
    EXPECT_EQ(s.Format(L"%s", ""), IString::npos);
    EXPECT_EQ(Text(s), L"kept");
    // A character the locale cannot hold fails at once, whatever the room.
    EXPECT_EQ(s.Format(L"%s", "\xC3\xA9"), IString::npos);
    CString c("kept");
    EXPECT_EQ(c.Format("%S", L"\x00E9"), CString::npos);
    EXPECT_STREQ(c.Data(), "kept");
}

TEST(VqStringTest, LongResultsGrowTheBufferFromAnyStartingSize)
{
    const std::string big(10 * 1024 * 1024, 'x');
    IString wide;
    EXPECT_EQ(wide.Format(L"%s!", big.c_str()), big.size() + 1);
    // Indices start at 0, so the '!' after big.size() characters sits at index big.size().
    EXPECT_EQ(wide.At(static_cast<uint32_t>(big.size())), L'!');
    CString narrow;
    // The leading number is the starting buffer size; 1 leaves no room for "abc42", so the result
    // is reached only by growing.
    EXPECT_EQ(narrow.Format(1, "%s%d", "abc", 42), 5u);
    EXPECT_STREQ(narrow.Data(), "abc42");
    EXPECT_EQ(narrow.Format(-5, "%d", 1), 1u) << "a size below 1 starts at the default";
}

TEST(VqStringTest, SearchingForNothingFindsNothing)
{
    const IString abc(L"abc");
    // Differs from std::wstring, whose find answers 0 for an empty text.
    EXPECT_EQ(abc.Find(L""), IString::npos);
    EXPECT_EQ(abc.Find(IString()), IString::npos);
    EXPECT_EQ(abc.Find(static_cast<const wchar_t*>(nullptr)), IString::npos);
    EXPECT_EQ(IString().Find(L'a'), IString::npos);
    EXPECT_EQ(abc.Find(L"bc"), 1u);
    // The second argument is where the search starts; the only 'a' is at 0, before it.
    EXPECT_EQ(abc.Find(L'a', 1), IString::npos);
    EXPECT_EQ(IString(L"abcabc").RFind(L'b'), 4u);
    // "bc" stands at 1 and 4. The start of 3 bounds where a match may begin, so the one at 4 is
    // passed over.
    EXPECT_EQ(IString(L"abcabc").RFind(L"bc", 3), 1u);
    EXPECT_EQ(CString("abc").Find(""), CString::npos);
    EXPECT_EQ(CString("a.b.c").RFind('.'), 3u);
    EXPECT_EQ(abc.FindIf(IsB), 1u);
    EXPECT_EQ(abc.FindIf(IsB, 2), IString::npos);
}

TEST(VqStringTest, ReverseSearchWithAPredicateGoesDownFromTheEnd)
{
    // Static because Visit is a plain function and can capture nothing. In "abc" the distance of a
    // letter from 'a' is also its index, so the list shows the order of the visits.
    static std::vector<uint32_t> visited;
    struct Recorder
    {
        static bool Visit(wchar_t c)
        {
            visited.push_back(static_cast<uint32_t>(c - L'a'));
            return false;
        }
    };
    EXPECT_EQ(IString(L"abc").RFindIf(Recorder::Visit), IString::npos);
    EXPECT_EQ(visited, (std::vector<uint32_t>{2, 1, 0}));
    // Starting at index 2 skips the 'b' at 3 and finds the one at 1.
    EXPECT_EQ(IString(L"abcb").RFindIf(IsB, 2), 1u);
    EXPECT_EQ(IString(L"abc").RFindIf(IsB, 99), 1u) << "a start past the end begins at the last";
    EXPECT_EQ(IString().RFindIf(Never), IString::npos);
}

TEST(VqStringTest, ReplaceAllScansOnAfterWhatItPutIn)
{
    // Each search resumes behind the inserted text. "aaa" therefore grows to six letters and
    // stops, where rescanning would never end. "abab" becomes "bab", then the "ab" at 1 gives
    // "bb". An empty sought text changes nothing.
    const struct
    {
        const wchar_t* text;
        const wchar_t* what;
        const wchar_t* with;
        const wchar_t* result;
    } cases[] = {
        {L"aaa", L"a", L"aa", L"aaaaaa"},
        {L"a-b-c", L"-", L"", L"abc"},
        {L"abab", L"ab", L"b", L"bb"},
        {L"xyz", L"", L"q", L"xyz"},
        {L"", L"a", L"b", L""},
    };
    for (const auto& c : cases) {
        IString s(c.text);
        EXPECT_EQ(Text(s.ReplaceAll(c.what, c.with)), c.result) << c.text;
    }
    // The sought text lives in the string being rewritten, so the call must not depend on it after
    // changing it.
    IString self(L"ab");
    EXPECT_EQ(Text(self.ReplaceAll(self, L"x")), L"x") << "the sought text may be the string itself";
}

TEST(VqStringTest, ErasePastTheEndThrowsUnlessTheStringIsEmpty)
{
    IString empty;
    // An empty string accepts any erase position and stays empty, while other strings check it.
    EXPECT_NO_THROW(empty.Erase(5));
    EXPECT_TRUE(empty.IsEmpty());
    IString s(L"abc");
    // The length is 3, so 4 is the first position refused by all four calls.
    EXPECT_THROW(s.Erase(4), std::out_of_range);
    EXPECT_THROW(s.Insert(4, L'x'), std::out_of_range);
    EXPECT_THROW(s.Replace(4, 1, L"x"), std::out_of_range);
    EXPECT_THROW(s.Substring(4), std::out_of_range);
    // Edits work in place: this leaves "ac", which the next erase cuts to "a".
    EXPECT_EQ(Text(s.Erase(1, 1)), L"ac");
    EXPECT_EQ(Text(s.Erase(1)), L"a");
    CString narrow("abc");
    EXPECT_THROW(narrow.Erase(9), std::out_of_range);
    EXPECT_NO_THROW(CString().Erase(9));
    EXPECT_STREQ(narrow.Erase(0, 2).Data(), "c");
}

TEST(VqStringTest, TheLocaleCopyPutsAQuestionMarkForWhatTheLocaleCannotHold)
{
    ThreadLocale locale("C");
    ASSERT_TRUE(locale.Active());
    // Four wide characters. The locale copy has one byte for each plus the terminator, 5 in all;
    // UTF-8 needs 1 + 2 + 3 + 1 bytes plus the terminator, 8.
    const IString s(L"a\x00E9\x4E2Dz");
    EXPECT_STREQ(s.AsChar(vqString::kEncodingLocale), "a??z");
    EXPECT_EQ(s.CharSize(vqString::kEncodingLocale), 5u);
    EXPECT_STREQ(s.AsUTF8(), "a\xC3\xA9\xE4\xB8\xAD" "z");
    EXPECT_EQ(s.UTF8Size(), 8u);
    EXPECT_STREQ(s.AsChar(static_cast<vqString::Encoding>(7)), "a??z") << "unknown encodings read as the locale";
}

TEST(VqStringTest, NarrowCopiesAreMadeOncePerChangeAndEncoding)
{
    IString s(L"one");
    // The pointer belongs to the string's kept copy, and asking again without a change must give
    // the same one.
    const char* first = s.AsUTF8();
    EXPECT_EQ(s.AsUTF8(), first);
    *s.Ref(0) = L'O';
    EXPECT_STREQ(s.AsUTF8(), "one") << "writing through Ref does not refresh the copy";
    // Append makes the kept copy stale, so the next request converts again and also shows the 'O'
    // written through Ref.
    s.Append(L'!');
    EXPECT_STREQ(s.AsUTF8(), "One!");
    char* duplicate = s.DuplicateChar(vqString::kEncodingUTF8);
    EXPECT_STREQ(duplicate, "One!");
    // The duplicate is the caller's own memory and is released with std::free.
    std::free(duplicate);
    EXPECT_STREQ(s.ToCString().Data(), "One!");
}

TEST(VqStringTest, Utf8TextLosesItsByteOrderMarkAndUndecodableBytes)
{
    // The literal is split because 'a', 'b' and 'c' are hex digits and would be read as part of
    // the \xBF escape.
    EXPECT_EQ(Text(IString("\xEF\xBB\xBF" "abc", vqString::kEncodingUTF8)), L"abc");
    EXPECT_EQ(Text(IString("a\xFF", vqString::kEncodingUTF8)), L"a\xFFFD");
    EXPECT_EQ(Text(IString(CString("\xC3\xA9"), vqString::kEncodingUTF8)), L"\x00E9");
    // A null pointer reads as empty text.
    EXPECT_EQ(Text(IString(static_cast<const char*>(nullptr), vqString::kEncodingUTF8)), L"");
    EXPECT_EQ(Text(IString(3, 'z', vqString::kEncodingLocale)), L"zzz");
    IString assigned(L"old");
    assigned.Assign("", vqString::kEncodingUTF8);
    EXPECT_TRUE(assigned.IsEmpty());
}

TEST(VqStringTest, CopyingStopsAtANulCharacterWhileAssigningKeepsIt)
{
    // The explicit length of 5 counts the nul. Copy construction takes the text up to that nul,
    // while assignment takes all five characters.
    const IString withNul(L"ab\0cd", 5);
    EXPECT_EQ(withNul.Length(), 5u);
    const IString copied(withNul);
    EXPECT_EQ(Text(copied), L"ab");
    IString assigned;
    assigned = withNul;
    EXPECT_EQ(assigned.Length(), 5u);
    IString moved(IString(L"xy\0z", 4));
    EXPECT_EQ(moved.Length(), 4u) << "a moved string keeps all of its text";
}

TEST(VqStringTest, SizesIndicesAndLimits)
{
    // An empty string and a string of one character both answer 0, so LastIndex cannot tell
    // whether there is a character to read.
    EXPECT_EQ(IString().LastIndex(), 0u);
    EXPECT_EQ(IString(L"x").LastIndex(), 0u);
    EXPECT_EQ(IString(L"xyz").LastIndex(), 2u);
    EXPECT_EQ(IString().MaxLength(), 0xFFFFFFFEu);
    EXPECT_EQ(CString().MaxLength(), 0xFFFFFFFEu);
    // Counts the terminator: four characters of 4 bytes each, which holds where wchar_t is 4 bytes
    // wide.
    EXPECT_EQ(IString(L"abc").ByteSize(), 16u);
    EXPECT_EQ(CString("abc").ByteSize(), 4u);
    EXPECT_TRUE(IString().IsNull());
    // Index 2 is below the length and count 3 does not exceed it, so the range passes although 2 +
    // 3 runs beyond the end.
    EXPECT_TRUE(IString(L"abc").IsValidRange(2, 3)) << "the count is held against the whole length";
    EXPECT_FALSE(IString(L"abc").IsValidRange(3, 1));
    EXPECT_EQ(IString(L"abc").At(3), L'\0');
    EXPECT_EQ(IString(L"abc").At(99), L'\0');
    IString s(L"abc");
    // At may read the terminator's position, but Ref gives no pointer to write there.
    EXPECT_EQ(s.Ref(3), nullptr);
    EXPECT_GE(s.Reserve(100), 100u);
}

TEST(VqStringTest, EditingTrimmingAndCase)
{
    IString s(L"  Mixed Case\t");
    s.TrimLeadingSpace().TrimTrailingSpace();
    EXPECT_EQ(Text(s), L"Mixed Case");
    EXPECT_EQ(Text(IString(s).ToUpper()), L"MIXED CASE");
    EXPECT_EQ(Text(IString(L"xxaxx").TrimLeading(L'x').TrimTrailing(L'x')), L"a");
    // Runs from "b" to "ab" to "abc"; position 3 then equals the length, which Insert accepts as
    // the end.
    EXPECT_EQ(Text(IString(L"b").Prepend(L"a").Append(L'c').Insert(3, L"d")), L"abcd");
    EXPECT_EQ(Text(IString(L"abcd").Replace(1, 2, L'X')), L"aXd");
    EXPECT_EQ(Text(IString(L"abcd").Substring(1, 2)), L"bc");
    EXPECT_EQ(Text(IString(L"abc") + L"d" + L'e' + IString(L"f")), L"abcdef");
    IString a(L"a");
    IString b(L"b");
    a.Swap(b);
    EXPECT_EQ(Text(a), L"b");
    EXPECT_STREQ(CString(" x ").TrimLeadingSpace().TrimTrailingSpace().Data(), "x");
    EXPECT_STREQ((CString("a") + CString("b")).Substring(1).Data(), "b");
    EXPECT_STREQ(CString("aBc").ToUpper().Data(), "ABC");
    EXPECT_STREQ(CString(3, 'z').Data(), "zzz");
    EXPECT_STREQ(CString("abcdef", 3).Data(), "abc");
}

TEST(VqStringTest, StringsOfTheOtherClassAppendThroughUtf8)
{
    IString wide(L"\x00E9");
    CString narrow("n");
    // Called through the base class, Append takes either kind of string. U+00E9 arrives in the
    // narrow string as two bytes, and in the other direction three bytes become the single
    // character U+20AC.
    vqString::String& base = narrow;
    base.Append(wide);
    EXPECT_STREQ(narrow.Data(), "n\xC3\xA9");
    vqString::String& wideBase = wide;
    wideBase.Append(CString("\xE2\x82\xAC"));
    EXPECT_EQ(Text(wide), L"\x00E9\x20AC");
}

TEST(VqStringTest, ComparisonsAreOrdinalUnlessAskedOtherwise)
{
    EXPECT_LT(IString(L"ab").Compare(IString(L"abc")), 0);
    EXPECT_GT(IString(L"b").Compare(IString(L"abc")), 0);
    // Plain code order: 'B' is 0x42 and 'a' is 0x61, so capitals sort before small letters.
    EXPECT_TRUE(IString(L"B") < IString(L"a"));
    EXPECT_EQ(IString(L"ABC").CompareNoCase(IString(L"abc")), 0);
    EXPECT_EQ(IString(L"x").Collate(IString(L"x")), 0);
    EXPECT_TRUE(IString(L"x") == L"x");
    EXPECT_TRUE(IString(L"x") == L'x');
    EXPECT_TRUE(IString(L"x") != L"y");
    EXPECT_TRUE(CString("a") <= CString("a"));
    EXPECT_EQ(CString("ABC").CompareNoCase(CString("abc")), 0);
    EXPECT_EQ(CString("abc").Compare("abd"), -1);
    EXPECT_TRUE(IString(L"abc").IsAscii());
    EXPECT_FALSE(IString(L"\x00E9").IsAscii());
    EXPECT_TRUE(IString().IsAscii());
}

TEST(VqStringTest, CopiesHandedOutAreTheCallersToFree)
{
    // The string is a temporary that is gone after this statement, so the copy must have memory of
    // its own.
    wchar_t* wide = IString(L"abc").Duplicate();
    EXPECT_STREQ(wide, L"abc");
    std::free(wide);
    char* narrow = CString("abc").Duplicate();
    EXPECT_STREQ(narrow, "abc");
    std::free(narrow);
    // A string made by New is released by Delete, which also accepts null.
    vqString::String::Delete(CString::New("heap"));
    vqString::String::Delete(nullptr);
}

TEST(VqStringTest, ArraysOfStringsCopyAndDestroyTheirElements)
{
    KDynArray names;
    // The array is untyped; this tells it how to copy and destroy its elements, so it is set
    // before the first push.
    names.mType = &vqString::IStringArrayType;
    // Ten characters: five, the nul, and four more.
    const IString first(L"first\0kept", 10);
    ASSERT_NE(KDynArray::PushBackCopy(&names, &first), nullptr);
    ASSERT_NE(KDynArray::PushBackCopy(&names, &first), nullptr);
    KDynArray copy(names);
    ASSERT_EQ(copy.mCount, 2);
    // The text after the nul must survive in the array, although copy construction of an IString
    // would stop there.
    EXPECT_EQ(static_cast<const IString*>(copy.mData)[1].Length(), 10u);
    KDynArray::Clear(&names);
    EXPECT_EQ(names.mCount, 0);
}

TEST(VqStringTest, FuzzRegressionsKeepEveryPromise)
{
    const std::vector<zeltest::RegressionInput> inputs = zeltest::RegressionInputs("components", "vqstring");
    // With no inputs the loop below would pass without having checked anything.
    EXPECT_FALSE(inputs.empty());
    // VqStringPromiseBroken answers a text, and an empty one means that the input broke no
    // promise.
    for (const zeltest::RegressionInput& input : inputs)
        EXPECT_EQ(zeltest::VqStringPromiseBroken(input.mBytes), "") << input.mName;
}
