#ifndef ZEL_TESTS_SUPPORT_VQSTRINGCHECKS_H
#define ZEL_TESTS_SUPPORT_VQSTRINGCHECKS_H

// What the cache library's strings and file names promise for any outside text, checked by
// the vqstring fuzz target and by the suite that replays its regressions. The input's first
// byte chooses the locale (bit 0: C, else UTF-8), the file-name separator (bit 1: '\', else
// '/') and the room given to the bounded converters (the rest); the text follows, up to a
// zero byte.

#include "components/vqCache/vqfilename.h"
#include "components/vqCache/vqstring.h"
#include "components/vqCache/vqtextconversion.h"
#include "core/kdynarray.h"
#include "support/threadlocale.h"

#include <cstdlib>
#include <cstring>
#include <memory>
#include <string>
#include <vector>

namespace zeltest {

namespace vqstringchecks {

using zelsdk_2012_0::vqString::CString;
using zelsdk_2012_0::vqString::IString;
namespace vqString = zelsdk_2012_0::vqString;
namespace vqOS = zelsdk_2012_0::vqOS;

inline std::wstring Text(const IString& s) { return std::wstring(s.Data(), s.Length()); }

// A locale may decode values that are no character (past U+10FFFF); UTF-8 carries those as
// U+FFFD, and everything else exactly.
inline std::string RoundTripBroken(const IString& wide)
{
    std::wstring expected = Text(wide);
    for (wchar_t& c : expected)
        if (static_cast<uint32_t>(c) > 0x10FFFF || (c >= 0xD800 && c <= 0xDFFF))
            c = 0xFFFD;
    const char* utf8 = wide.AsUTF8();
    const int32_t n = vqString::UTF8ToWide(utf8, -1, nullptr, 0, true);
    std::vector<wchar_t> back(static_cast<size_t>(n) + 1);
    vqString::UTF8ToWide(utf8, -1, back.data(), n + 1, true);
    return std::wstring(back.data(), static_cast<size_t>(n)) == expected ? "" : "UTF-8 reads back as it was";
}

inline std::string RoomsBroken(const std::string& text, const IString& wide, int32_t room)
{
    const int32_t bytes = static_cast<int32_t>(text.size());
    std::vector<wchar_t> wideOut(static_cast<size_t>(room) + 1, L'#');
    vqString::LocaleToWide(text.c_str(), bytes, wideOut.data(), room);
    vqString::UTF8ToWide(text.data(), bytes, wideOut.data(), room, false);
    vqString::LossyLocaleToWide(text.c_str(), wideOut.data(), room, bytes);
    if (wideOut[static_cast<size_t>(room)] != L'#')
        return "wide conversions stay within their room";
    std::vector<char> narrowOut(static_cast<size_t>(room) + 1, '#');
    vqString::WideToLocale(wide.Data(), -1, narrowOut.data(), room);
    vqString::WideToUTF8(wide.Data(), -1, narrowOut.data(), room);
    vqString::LossyWideToLocale(wide.Data(), narrowOut.data(), room, static_cast<int32_t>(wide.Length()));
    return narrowOut[static_cast<size_t>(room)] == '#' ? "" : "narrow conversions stay within their room";
}

// The text only ever goes in as an argument.
inline std::string FormatBroken(const std::string& text, const IString& wide)
{
    IString formatted;
    const uint32_t length = formatted.Format(L"[%S]", wide.Data());
    if (length != wide.Length() + 2 || Text(formatted) != L"[" + Text(wide) + L"]")
        return "a wide argument formats as it is";
    formatted.Format(L"[%s]", text.c_str());
    formatted.Format("[%s|%S]", text.c_str(), wide.Data());
    CString narrow;
    if (narrow.Format("[%s]", text.c_str()) != text.size() + 2)
        return "a narrow argument formats as it is";
    narrow.Format("[%S]", wide.Data());
    return "";
}

inline std::string SplitBroken(const IString& path, wchar_t separator)
{
    const vqOS::Filename name(path, separator);
    if (vqOS::Filename::Normalize(name.Path(), separator) != name.Path())
        return "a normalized path normalizes to itself";
    name.Volume();
    name.Directory();
    name.BaseName();
    name.Extension();
    name.IsAbsolute();
    if (name.Components().mCount != 5)
        return "a file name has five parts";
    vqOS::Filename::Join(name.Directory(), name.Name());
    return "";
}

} // namespace vqstringchecks

/// The empty text when every promise holds for the input, else the one that failed.
inline std::string VqStringPromiseBroken(const std::string& input)
{
    using namespace vqstringchecks;
    const uint8_t choice = input.empty() ? 0 : static_cast<uint8_t>(input[0]);
    const std::string rest = input.empty() ? std::string() : input.substr(1);
    const std::string text(rest.c_str()); // up to a zero byte
    const bool cLocale = (choice & 1) != 0;
    // Made once: loading a locale for every input would take most of the time.
    static ThreadLocale* const sLocales[2] = {new ThreadLocale(nullptr, false), new ThreadLocale("C", false)};
    const LocaleUse locale(*sLocales[cLocale ? 1 : 0]);

    const IString fromUtf8(text.c_str(), vqString::kEncodingUTF8);
    const IString fromLocale(text.c_str(), vqString::kEncodingLocale);
    for (const IString* wide : {&fromUtf8, &fromLocale}) {
        std::string broken = RoundTripBroken(*wide);
        const char* narrow = wide->AsChar(vqString::kEncodingLocale);
        if (broken.empty() && cLocale && std::strlen(narrow) != wide->Length())
            broken = "the C locale gives one byte a character";
        if (broken.empty())
            broken = FormatBroken(text, *wide);
        if (broken.empty())
            broken = SplitBroken(*wide, (choice & 2) ? L'\\' : L'/');
        if (broken.empty())
            broken = RoomsBroken(text, *wide, (choice >> 2) % 24);
        if (!broken.empty())
            return broken;
    }

    IString edited;
    edited.Assign(fromUtf8);
    edited.ReplaceAll(IString(L"/"), IString(L"//"));
    edited.Find(fromLocale);
    edited.RFind(L'.');
    edited.ToUpper().TrimLeadingSpace().TrimTrailingSpace();
    edited.CompareNoCase(fromLocale);
    std::free(edited.DuplicateChar(vqString::kEncodingUTF8));
    return "";
}

} // namespace zeltest

#endif
