#ifndef ZEL_TESTS_SUPPORT_RENAMINGCHECKS_H
#define ZEL_TESTS_SUPPORT_RENAMINGCHECKS_H

// The promises of the renaming marks on any name, checked by the renaming fuzz target and by
// the io suite on the inputs that once broke one. The input: a byte of choices, a byte of
// letter-case flips, then the name.

#include "core/kutf.h"
#include "io/kzelrenamingstrategy.h"
#include "io/kzelrenamingstrategybase.h"
#include "io/kzelrenamingstrategyutilities.h"
#include "scene/kname.h"

#include <cstring>
#include <string>

namespace zeltest {

namespace renamingchecks {

using namespace zelsdk_2012_0;

inline std::string Text(const KString& text) { return std::string(text.Buffer(), text.GetLen()); }
inline KString Bytes(const std::string& text) { return KString(text.data(), text.size()); }

inline bool HasMarker(const std::string& text)
{
    return text.find("ZELASC") != std::string::npos || text.find("ZELCHR") != std::string::npos;
}

/// The text as the codec reads it: each run between zero bytes through UTF-16 and back.
inline std::string Normalized(const std::string& text)
{
    std::string out;
    for (size_t start = 0; start <= text.size();) {
        const std::string run = text.substr(start, text.find('\0', start) - start);
        const size_t units = KUtf8ToUtf16(run.c_str(), nullptr, 0);
        std::u16string wide(units + 1, u'\0');
        KUtf8ToUtf16(run.c_str(), wide.data(), wide.size());
        const size_t bytes = KUtf16ToUtf8(wide.c_str(), nullptr, 0);
        std::string narrow(bytes + 1, '\0');
        KUtf16ToUtf8(wide.c_str(), narrow.data(), narrow.size());
        out += narrow.substr(0, bytes);
        start += run.size() + 1;
        if (start <= text.size())
            out += '\0';
    }
    return out;
}

/// "" when every decoder answers a text no longer than its input.
inline std::string CheckDecoders(const std::string& name)
{
    using Utilities = KZelRenamingStrategyUtilities;
    bool (*decoders[])(KString&) = {&Utilities::DecodeNonAlpha, &Utilities::DecodeDuplicate,
                                     &Utilities::DecodeCaseInsensitive};
    for (auto decode : decoders) {
        KString text = Bytes(name);
        const bool changed = decode(text);
        if (text.GetLen() > name.size())
            return "a decoder never lengthens a name";
        if (!changed && Text(text) != name)
            return "a decoder that answers false leaves the name as it is";
    }
    return "";
}

inline std::string CheckCodes(const std::string& name, bool first, const char* keep)
{
    using Utilities = KZelRenamingStrategyUtilities;
    if (HasMarker(name))
        return "";
    KString bytes = Bytes(name);
    const bool coded = Utilities::EncodeNonAlpha(bytes, first, keep, true);
    if (coded == (Text(bytes) == name))
        return "the byte form answers true exactly when it coded";
    Utilities::DecodeNonAlpha(bytes);
    if (!(name.empty() && first) && Text(bytes) != name)
        return "byte codes decode to the same bytes";
    KString units = Bytes(name);
    Utilities::EncodeNonAlpha(units, first, keep, false);
    Utilities::DecodeNonAlpha(units);
    if (Text(units) != Normalized(name))
        return "unit codes decode to the text as the codec reads it";
    return "";
}

inline std::string CheckCaseRecord(const std::string& name, unsigned flips)
{
    using Utilities = KZelRenamingStrategyUtilities;
    std::string reference = name.substr(0, 32);
    const std::string variant = reference;
    for (size_t i = 0; i < reference.size() && i < 8; ++i) {
        char& c = reference[i];
        if ((flips >> i & 1) && ((c >= 'a' && c <= 'z') || (c >= 'A' && c <= 'Z')))
            c = static_cast<char>(c ^ 0x20);
    }
    KString text = Bytes(variant);
    if (!Utilities::EncodeCaseInsensitive(text, Bytes(reference)))
        return "a letter-case variant gets a record";
    // A reference that runs into a mark of its own ("..._ncl2" before the record's "_")
    // cannot be told apart from it.
    if (Text(text).find("_ncl2_") != reference.size())
        return "";
    Utilities::DecodeCaseInsensitive(text);
    if (Text(text) != variant)
        return "a letter-case record restores the name";
    return "";
}

/// The strategies run on the name for termination and memory safety; Dremor's codes must
/// come back.
inline std::string CheckStrategies(const std::string& bytes, unsigned choice)
{
    static const char* const kSymbols[][2] = {{":", ":"}, {".", ":"}, {"::", ":"}, {":", "::"},
                                              {"ab", "ba"}, {"", "_"},  {":", "x:"}, {"a", "aa"}};
    const char* name = bytes.c_str();
    const auto& symbols = kSymbols[choice % 8];
    KZelRenamingStrategy to(KZelRenamingStrategy::eToZEL, false);
    to.SetInNameSpaceSymbol(symbols[0]);
    to.SetOutNameSpaceSymbol(symbols[1]);
    to.SetFirstNotNum(true);
    KName first(name);
    KName second(name);
    to.Rename(first);
    to.Rename(second);
    KZelRenamingStrategy from(KZelRenamingStrategy::eFromZEL, false);
    from.SetInNameSpaceSymbol(symbols[1]);
    from.SetOutNameSpaceSymbol(symbols[0]);
    from.Rename(second);

    KZelRenamingStrategyTamo tamo;
    KName coded(name);
    tamo.EncodeString(coded, (choice & 8) != 0);
    tamo.DecodeString(coded);

    KZelRenamingStrategyDremor dremor;
    KName plain(name);
    dremor.EncodeString(plain, false);
    dremor.DecodeString(plain);
    if (!HasMarker(std::string(name)) && std::strcmp(plain.GetCurrentName(), name) != 0)
        return "Dremor's codes give the name back";
    return "";
}

} // namespace renamingchecks

/// "" when every promise holds for the input, else the promise it breaks.
inline std::string CheckRenamingInput(const std::string& input)
{
    using namespace renamingchecks;
    const unsigned choice = input.size() > 0 ? static_cast<unsigned char>(input[0]) : 0;
    const unsigned flips = input.size() > 1 ? static_cast<unsigned char>(input[1]) : 0;
    const std::string name = input.size() > 2 ? input.substr(2) : std::string();
    static const char* const kKeep[] = {"_", "_.", "_:", ""};
    std::string broken = CheckDecoders(name);
    if (broken.empty())
        broken = CheckCodes(name, (choice & 1) != 0, kKeep[(choice >> 1) & 3]);
    if (broken.empty())
        broken = CheckCaseRecord(name, flips);
    if (broken.empty())
        broken = CheckStrategies(name, choice >> 3);
    return broken;
}

} // namespace zeltest

#endif
