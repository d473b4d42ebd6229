/*
 * Keeps a path as one normalized string and splits it into its parts only when a getter first
 * asks. Text that comes in through the text constructors or SetPath runs through Normalize, which
 * unifies the separators and then collapses, strips and resolves; Join enters the same chain after
 * the unification. Parsed() builds the split from the stored path and caches it in mParts, so
 * whatever changes the path has to drop that cache. The static helpers for narrow text wrap the
 * same code and hand parts and joined paths back in the locale encoding.
 */
#include "components/vqCache/vqfilename.h"

#include "components/vqCache/vqsystemtext.h"
#include "components/vqCache/vqtextconversion.h"
#include "platform/folders.h"

#include <climits>
#include <string>
#include <vector>

namespace zelsdk_2012_0 {
namespace vqOS {

using vqString::CString;
using vqString::IString;

namespace {

constexpr uint32_t npos = IString::npos;

// A start at or past the end gives an empty string instead of reaching Substring. Parsed() relies
// on this for a name such as "a.": the dot is at 1, so the extension would start at 2, the length.
IString Slice(const IString& text, uint32_t position, uint32_t count = npos)
{
    return position >= text.Length() ? IString() : text.Substring(position, count);
}

bool HasSeparatorPair(const IString& text, wchar_t separator)
{
    return text.Length() >= 2 && text.At(0) == separator && text.At(1) == separator;
}

void Assign(IString& text, const std::wstring& value) { text.Assign(IString(value.c_str(), static_cast<int>(value.size()))); }

// Join and the constructors share the steps after separator unification.
IString Tidied(IString text, wchar_t separator)
{
    // The order matters. Collapsing first lets the later steps count on single separators after
    // the leading pair. Stripping before resolving keeps a trailing "..": "a/b/../" becomes
    // "a/b/.." and no longer matches, while the other order would give "a/".
    Filename::CollapseSeparators(text, separator);
    Filename::StripTrailingSeparators(text, separator);
    Filename::ResolveParents(text, separator);
    return text;
}

CString LocaleCopy(const IString& text) { return CString(text.AsChar(vqString::kEncodingLocale)); }

} // namespace

IString FromSystemText(const std::string& bytes)
{
    if (bytes.empty() || bytes.size() > static_cast<size_t>(INT32_MAX))
        return IString();
    const int32_t length = static_cast<int32_t>(bytes.size());
    // The first call, without a buffer, only measures; the second converts into a buffer with one
    // spare element. Empty, oversized or unconvertible text gives an empty string.
    const int32_t needed = vqString::UTF8ToWide(bytes.data(), length, nullptr, 0, true);
    if (needed <= 0)
        return IString();
    std::vector<wchar_t> buffer(static_cast<size_t>(needed) + 1);
    const int32_t converted = vqString::UTF8ToWide(bytes.data(), length, buffer.data(), needed + 1, true);
    return converted > 0 ? IString(buffer.data(), converted) : IString();
}

// The cached split. It belongs to one Filename and is neither shared nor copied, so copies and
// assignments start without it.
struct Filename::Parts
{
    IString volume;
    IString directory;
    IString name;
    IString baseName;
    IString extension;
    wchar_t separator = Filename::Separator;
};

Filename::Filename() : mSeparator(Separator), mParts(nullptr) {}

Filename::Filename(const Filename& other) : mSeparator(Separator), mPath(other.mPath), mParts(nullptr) {}

Filename::Filename(const IString& path, wchar_t separator)
    : mSeparator(separator), mPath(Normalize(path, separator)), mParts(nullptr)
{
}

Filename::Filename(const CString& text, wchar_t separator) : Filename(IString(text, vqString::kEncodingLocale), separator)
{
}

Filename::Filename(const char* text, wchar_t separator) : Filename(IString(text, vqString::kEncodingLocale), separator) {}

Filename::Filename(const IString& folder, const IString& name)
    : mSeparator(Separator), mPath(Join(folder, name)), mParts(nullptr)
{
}

Filename::Filename(const Filename& folder, const Filename& name) : Filename(folder.mPath, name.mPath) {}

Filename::~Filename() { DropParts(); }

Filename& Filename::operator=(const Filename& other)
{
    if (this != &other) {
        DropParts();
        mSeparator = other.mSeparator;
        mPath.Assign(other.mPath);
    }
    return *this;
}

Filename& Filename::operator=(const IString& path)
{
    SetPath(path);
    return *this;
}

void Filename::SetPath(const IString& path)
{
    DropParts();
    mPath = Normalize(path, mSeparator);
}

// Has to run whenever the path or separator changes, or the getters would answer for the old path.
// Deleting a null pointer does nothing, so repeated calls are harmless.
void Filename::DropParts()
{
    delete mParts;
    mParts = nullptr;
}

// The getters are const but fill the mutable cache on first use. The references they return point
// into it and end with the next DropParts, be it from an assignment, SetPath,
// SetToCurrentDirectory or the destructor.
const Filename::Parts& Filename::Parsed() const
{
    if (mParts)
        return *mParts;
    Parts* parts = new Parts;
    parts->separator = mSeparator;
    const wchar_t sep = mSeparator;
    const IString& path = mPath;
    const uint32_t length = path.Length();

    // Volume and what follows it.
    IString rest;
    bool uncRest = false;
    if (length == 1) {
        rest = path;
    } else if (length > 1 && path.At(1) == L':') {
        // "C:/a/b.txt" gives the volume "C:" and the rest "/a/b.txt".
        parts->volume = Slice(path, 0, 2);
        rest = Slice(path, 2);
    } else if (!HasSeparatorPair(path, sep)) {
        rest = path;
    } else {
        // In "//srv/share/dir/f.txt" the server ends at 5 and the share at 11, so the volume is
        // "//srv/share" and the rest "dir/f.txt". Without a separator after the share, the whole
        // path is the volume.
        const uint32_t serverEnd = path.Find(sep, 2);
        const uint32_t shareEnd = serverEnd == npos || serverEnd + 1 >= length ? npos : path.Find(sep, serverEnd + 1);
        if (shareEnd == npos) {
            parts->volume = path;
        } else {
            parts->volume = Slice(path, 0, shareEnd);
            if (shareEnd + 1 < length) {
                rest = Slice(path, shareEnd + 1);
                // This rest has lost its leading separator, unlike the rest after a drive; the
                // flag has it put back between the share and a directory that is not empty.
                uncRest = true;
            }
        }
    }

    // Directory and name.
    IString directory;
    if (rest.Length() == 1 && rest.At(0) == sep) {
        directory = rest;
    } else {
        const uint32_t last = rest.RFind(sep);
        // "/a" keeps "/" as its directory; cutting before the separator would leave it empty, as
        // for the relative path "a".
        if (last == 0) {
            directory = IString(sep);
            parts->name = Slice(rest, 1);
        } else if (last == npos) {
            parts->name = rest;
        } else {
            directory = Slice(rest, 0, last);
            parts->name = Slice(rest, last + 1);
        }
    }
    parts->directory = parts->volume;
    if (uncRest && !directory.IsEmpty())
        parts->directory.Append(sep);
    parts->directory.Append(directory);

    // Base name and extension.
    const IString& name = parts->name;
    if (!name.IsEmpty() && !(name == L".")) {
        // The last dot decides: "a.tar.gz" gives "a.tar" and "gz", while ".profile" has an empty
        // base name and the extension "profile".
        const uint32_t dot = name.RFind(L'.');
        if (dot == npos) {
            parts->baseName = name;
        } else {
            parts->baseName = Slice(name, 0, dot);
            parts->extension = Slice(name, dot + 1);
        }
    }
    mParts = parts;
    return *mParts;
}

const IString& Filename::Volume() const { return Parsed().volume; }
const IString& Filename::Directory() const { return Parsed().directory; }
const IString& Filename::Name() const { return Parsed().name; }
const IString& Filename::BaseName() const { return Parsed().baseName; }
const IString& Filename::Extension() const { return Parsed().extension; }

KDynArray Filename::Components() const
{
    KDynArray components;
    components.mType = &vqString::IStringArrayType;
    const Parts& parts = Parsed();
    // Empty parts are added too, so a part is found by its fixed index, the name at 2.
    for (const IString* part : {&parts.volume, &parts.directory, &parts.name, &parts.baseName, &parts.extension})
        KDynArray::PushBackCopy(&components, part);
    return components;
}

bool Filename::IsAbsolute() const
{
    const uint32_t length = mPath.Length();
    if (length == 0)
        return false;
    // With '/' one leading separator is enough; another separator needs a leading pair or a drive
    // root. "C:" and "C:a" are relative, since the third character has to be the separator.
    if (mSeparator == L'/' && mPath.At(0) == L'/')
        return true;
    return (length > 1 && HasSeparatorPair(mPath, mSeparator)) ||
           (length > 2 && mPath.At(1) == L':' && mPath.At(2) == mSeparator);
}

bool Filename::SetAsCurrentDirectory() const { return platform::SetCurrentFolder(mPath.AsUTF8()); }

bool Filename::MakeDirectory() const
{
    bool existed = false;
    // A folder that was there already is reported through existed, so true means that this call
    // made it.
    return platform::MakeFolder(mPath.AsUTF8(), &existed) && !existed;
}

void Filename::SetToCurrentDirectory()
{
    DropParts();
    mSeparator = Separator;
    mPath = Normalize(FromSystemText(platform::CurrentFolder()), Separator);
}

IString Filename::Join(const IString& folder, const IString& name)
{
    if (folder.IsEmpty() && name.IsEmpty())
        return IString();
    IString joined;
    joined.Assign(folder);
    if (!name.IsEmpty()) {
        // "C:" and "x" give "C:x"; a separator would make it "C:/x", a path from the drive's root.
        // Likewise an empty folder and "x" stay the relative "x".
        const bool bareDrive = folder.Length() == 2 && folder.At(1) == L':';
        if (!folder.IsEmpty() && !bareDrive)
            joined.Append(Separator);
        joined.Append(name);
    }
    return Tidied(joined, Separator);
}

IString Filename::Join(const IString& a, const IString& b, const IString& c) { return Join(Join(a, b), c); }

IString Filename::Join(const IString& a, const IString& b, const IString& c, const IString& d)
{
    // For "a", "b", "..", "x" the second pair gives "../x", which survives because no separator
    // precedes the dots; the outer Join then resolves "a/b/../x" to "a/x".
    return Join(Join(a, b), Join(c, d));
}

IString Filename::Normalize(const IString& text, wchar_t separator)
{
    const wchar_t other = separator == L'/' ? L'\\' : L'/';
    IString unified;
    unified.Assign(text);
    for (uint32_t i = 0; i < unified.Length(); ++i)
        if (unified.At(i) == other)
            *unified.Ref(i) = separator;
    return Tidied(unified, separator);
}

// One pass with the same result as erasing one separator of the first pair found at index 1
// or later, again and again.
void Filename::CollapseSeparators(IString& text, wchar_t separator)
{
    std::wstring out;
    out.reserve(text.Length());
    for (uint32_t i = 0; i < text.Length(); ++i) {
        const wchar_t c = text.At(i);
        // The size test lets a leading pair through: "//srv//x" becomes "//srv/x" and "///a"
        // becomes "//a".
        if (c == separator && out.size() >= 2 && out.back() == separator)
            continue;
        out.push_back(c);
    }
    if (out.size() != text.Length())
        Assign(text, out);
}

void Filename::StripTrailingSeparators(IString& text, wchar_t separator)
{
    const uint32_t length = text.Length();
    if (length == 0)
        return;
    // "C:/" cut down to "C:" would no longer count as absolute in IsAbsolute().
    if (length == 3 && text.At(1) == L':' && text.At(2) == separator)
        return;
    // "//srv/" has its first and last separator after the leading pair both at 5 and is kept.
    // "//srv/share/" has them at 5 and 11 and goes on to lose the last one.
    if (length >= 3 && HasSeparatorPair(text, separator) && text.RFind(separator) == text.Find(separator, 2))
        return;
    uint32_t keep = length;
    // The first character is never removed, so "/" stays and "//" becomes "/".
    while (keep > 1 && text.At(keep - 1) == separator)
        --keep;
    if (keep < length)
        text.Erase(keep);
}

// The rewriting runs left to right: the text before the first separator-".."-separator never
// holds another one, so each match is found as the output grows and rewritten at once. A
// path that starts at the root keeps it: the parent of the root is the root.
void Filename::ResolveParents(IString& text, wchar_t separator)
{
    const std::wstring parent = {separator, L'.', L'.', separator};
    std::wstring out;
    out.reserve(text.Length());
    bool rewritten = false;
    for (uint32_t i = 0; i < text.Length(); ++i) {
        out.push_back(text.At(i));
        if (out.size() < 4 || out.compare(out.size() - 4, 4, parent) != 0)
            continue;
        const std::wstring head = out.substr(0, out.size() - 4);
        const size_t lastSeparator = head.rfind(separator);
        if (lastSeparator != std::wstring::npos) {
            // The separator before the dropped component stays and can open the next match:
            // "/a/b/../../c" shrinks to "/a/", then to "/", and ends as "/c".
            out.erase(lastSeparator + 1);
        } else if (head == L"..") {
            // The text as it now stands is the result.
            for (++i; i < text.Length(); ++i)
                out.push_back(text.At(i));
            break;
        } else if (head == L".") {
            // "./../x" becomes "../x": the parent of the current folder cannot be resolved from
            // the text.
            out = {L'.', L'.', separator};
        } else if (head.empty()) {
            out = {separator};
        } else {
            // The only component cancels out together with its separator, so "a/../x" becomes the
            // relative "x" and not "/x".
            out.clear();
        }
        rewritten = true;
    }
    if (rewritten)
        Assign(text, out);
}

CString Filename::GetVolume(const char* path) { return LocaleCopy(Filename(path).Volume()); }
CString Filename::GetDirectory(const char* path) { return LocaleCopy(Filename(path).Directory()); }
CString Filename::GetName(const char* path) { return LocaleCopy(Filename(path).Name()); }
CString Filename::GetBaseName(const char* path) { return LocaleCopy(Filename(path).BaseName()); }
CString Filename::GetExtension(const char* path) { return LocaleCopy(Filename(path).Extension()); }
bool Filename::MakeDirectory(const char* path) { return Filename(path).MakeDirectory(); }

CString Filename::JoinPaths(const char* folder, const char* name)
{
    // Goes to Join without Normalize, so a backslash in either text stays, unlike in the getters
    // above.
    return LocaleCopy(Join(IString(folder, vqString::kEncodingLocale), IString(name, vqString::kEncodingLocale)));
}

uint32_t Filename::LastIndexOf(wchar_t c, const wchar_t* text) { return text ? IString(text).RFind(c) : npos; }

} // namespace vqOS
} // namespace zelsdk_2012_0
