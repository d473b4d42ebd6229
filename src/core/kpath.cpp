/*
 * Takes path texts apart, cleans them, joins them and expresses one as seen from another, working
 * on characters alone except where the current folder is asked for. Cleaning runs through
 * CleanText, which splits a path into names with Components, resolves them and writes them back
 * with "/". FullText puts the current folder before a relative path and then cleans it;
 * GetRelativePath builds on that, so both ends are absolute before their folders are compared.
 * Component lists are views into the text they were cut from, which must outlive them. Nothing
 * here keeps state between calls.
 */
#include "core/kpath.h"

#include "core/kutf.h"
#include "core/kzelmemoryallocator.h"
#include "platform/folders.h"

#include <algorithm>
#include <climits>
#include <cstring>
#include <cwchar>
#include <string>
#include <string_view>
#include <vector>

namespace zelsdk_2012_0 {

namespace {

using std::string;
using std::string_view;

constexpr size_t npos = string_view::npos;

// A null text reads as an empty one, so callers that go through here need no null test of their
// own.
string_view View(const char* text) { return text ? string_view(text) : string_view(); }

bool IsSeparator(char c) { return c == '/' || c == '\\'; }

size_t LastSeparator(string_view path) { return path.find_last_of("/\\"); }

bool HasDrive(string_view path)
{
    return path.size() >= 2 && path[1] == ':' &&
           ((path[0] >= 'A' && path[0] <= 'Z') || (path[0] >= 'a' && path[0] <= 'z'));
}

// Both leading separators must be the same character. A mixed pair such as "/\x" is no network
// path, and CleanText gives it a single "/" as its root.
bool IsNetwork(string_view path)
{
    return path.size() >= 2 && ((path[0] == '/' && path[1] == '/') || (path[0] == '\\' && path[1] == '\\'));
}

// A drive alone is enough: "C:x" counts as absolute, and CleanText writes it as "C:/x".
bool IsAbsolute(string_view path) { return (!path.empty() && IsSeparator(path[0])) || HasDrive(path); }

char LowerAscii(char c) { return (c >= 'A' && c <= 'Z') ? static_cast<char>(c - 'A' + 'a') : c; }

bool EqualNoCase(string_view a, string_view b)
{
    if (a.size() != b.size())
        return false;
    for (size_t i = 0; i < a.size(); ++i)
        if (LowerAscii(a[i]) != LowerAscii(b[i]))
            return false;
    return true;
}

// The position of the "." that starts the extension, or npos.
size_t ExtensionDot(string_view path)
{
    const size_t dot = path.rfind('.');
    const size_t separator = LastSeparator(path);
    // A dot before the last separator belongs to a folder: "a.b/c" has no extension. A name's
    // leading dot does count, so "dir/.cfg" has the extension "cfg".
    if (dot == npos || (separator != npos && dot < separator))
        return npos;
    return dot;
}

// The views point into path, whose text must stay alive and unchanged while the list is used.
// Leading, doubled and trailing separators give no entry.
std::vector<string_view> Components(string_view path)
{
    std::vector<string_view> parts;
    size_t start = 0;
    // start may equal the size, after a trailing separator or for an empty path; that last round
    // finds an empty piece, adds nothing and moves start past the end.
    while (start <= path.size()) {
        size_t end = path.find_first_of("/\\", start);
        if (end == npos)
            end = path.size();
        if (end > start)
            parts.push_back(path.substr(start, end - start));
        start = end + 1;
    }
    return parts;
}

// Where the network drive "//server/share" ends: before the fourth separator, or the whole
// path when it has exactly three.
size_t NetworkDriveEnd(string_view path)
{
    int seen = 0;
    for (size_t i = 0; i < path.size(); ++i) {
        // In "//server/share/dir" the separators stand at 0, 1, 8 and 14, so 14 is returned and
        // the drive is the text before it. With fewer than three separators there is no share, and
        // the answer is 0.
        if (IsSeparator(path[i]) && ++seen == 4)
            return i;
    }
    return seen == 3 ? path.size() : 0;
}

// An empty result has two meanings: an absolute path that climbs above its root, or a relative
// path that cancels itself out, such as "a/..".
string CleanText(string_view path)
{
    string prefix;
    string_view rest = path;
    if (HasDrive(path)) {
        prefix = string(path.substr(0, 2)) + "/";
        rest = path.substr(2);
    } else if (IsNetwork(path)) {
        // rest keeps its leading separators here; Components drops them, and the prefix alone puts
        // them back.
        prefix = "//";
    } else if (!path.empty() && IsSeparator(path[0])) {
        prefix = "/";
    }
    const bool absolute = !prefix.empty();
    std::vector<string_view> ups, kept;
    for (string_view part : Components(rest)) {
        if (part == ".")
            continue;
        // A ".." cancels the last kept name; with none left it is collected in ups. "a/../../b"
        // drops "a", collects one ".." and keeps "b", giving "../b".
        if (part != "..")
            kept.push_back(part);
        else if (!kept.empty())
            kept.pop_back();
        else
            ups.push_back(part);
    }
    if (absolute && !ups.empty())
        return string(); // above its root: no path
    // A relative path whose first name looks like a drive keeps a "./" before it: without it
    // the result would read as a drive path, and cleaning it again would change it.
    if (!absolute && ups.empty() && !kept.empty() && HasDrive(kept.front()))
        prefix = "./";
    string result = prefix;
    bool first = true;
    // An entry joins ups only while kept is empty, so writing all of ups before kept preserves the
    // order of the path.
    for (const auto* list : {&ups, &kept}) {
        for (string_view part : *list) {
            // The prefix brings its own "/", so the first name gets none; otherwise "/a" would
            // come out as "//a", a network path.
            if (!first)
                result += '/';
            result.append(part);
            first = false;
        }
    }
    return result;
}

string FullText(string_view path)
{
    if (IsAbsolute(path))
        return CleanText(path);
    return CleanText(platform::CurrentFolder() + "/" + string(path));
}

// A path ending with a separator names a folder with no file: cleaning must not make the
// folder's name the file's.
string FullFilePath(string_view path)
{
    string full = FullText(path);
    // "/a/b/" cleans to "/a/b" and gets its "/" back, so that ExtractFileName finds an empty name
    // rather than "b". The root "/" already ends with one and must not become "//".
    if (!path.empty() && IsSeparator(path.back()) && (full.empty() || full.back() != '/'))
        full += '/';
    return full;
}

// The folder names of a file's absolute path, its drive left out.
std::vector<string_view> FolderNames(string_view absolute, string& storage)
{
    // storage belongs to the caller because the returned views point into it: it must outlive them
    // and stay unchanged. "C:/a/b.txt" is stored as "C:/a", and skipping the two characters of the
    // drive leaves the one name "a".
    const size_t separator = LastSeparator(absolute);
    storage = separator == npos ? string() : string(absolute.substr(0, separator));
    const size_t drive = ExtractDrive(storage.c_str()).GetLen();
    return Components(string_view(storage).substr(drive));
}

KString ToK(const string& text) { return KString(text.c_str(), text.size()); }

} // namespace

KString ExtractFileName(const char* path, bool withExtension)
{
    string_view name = View(path);
    const size_t separator = LastSeparator(name);
    if (separator != npos)
        name = name.substr(separator + 1);
    if (!withExtension) {
        // The folders are already cut off, so the last dot can only be the name's own. "a.tar.gz"
        // gives "a.tar", and ".cfg" gives the empty text.
        const size_t dot = name.rfind('.');
        if (dot != npos)
            name = name.substr(0, dot);
    }
    return ToK(string(name));
}

KString ExtractFileExtension(const char* path)
{
    const string_view text = View(path);
    const size_t dot = ExtensionDot(text);
    // A path that ends with its dot, such as "name.", gives the empty text too, so the result does
    // not tell it from a path without a dot.
    return dot == npos ? KString() : ToK(string(text.substr(dot + 1)));
}

KString ExtractDirectory(const char* path)
{
    const string_view text = View(path);
    // A "/" wins even when a "\" stands after it: "a/b\c" gives "a". The "\" is looked for only in
    // a path without any "/".
    size_t cut = text.rfind('/');
    if (cut == npos)
        cut = text.rfind('\\');
    if (cut == npos)
        return ToK(string(text));
    return cut == 0 ? KString("/") : ToK(string(text.substr(0, cut)));
}

KString ExtractDirectoryFromFilePath(const char* path)
{
    // The test comes first because ExtractDirectory answers a path without a separator with the
    // path itself, which here would pass a file name off as a folder.
    return LastSeparator(View(path)) == npos ? KString() : ExtractDirectory(path);
}

KString ExtractDrive(const char* path)
{
    const string_view text = View(path);
    if (HasDrive(text))
        return ToK(string(text.substr(0, 2)));
    // With two separators only, as in "//server", NetworkDriveEnd answers 0 and the drive comes
    // out empty.
    if (IsNetwork(text) && text.size() >= 3)
        return ToK(string(text.substr(0, NetworkDriveEnd(text))));
    return KString();
}

KString ExtractParentDirectory(const char* path, int level)
{
    if (level == -1)
        return ExtractDirectory(path);
    if (level < -1)
        return KString();
    const string_view text = View(path);
    size_t position = 0;
    if (IsNetwork(text)) {
        // The search starts on the separator that ends the share, so level 0 of
        // "//server/share/dir/f" is "dir". A path with no share, or with nothing after it, has no
        // such component.
        position = NetworkDriveEnd(text);
        if (position == 0 || position >= text.size())
            return KString();
    }
    // Each step moves just behind the next separator. For "/a/b/c.txt" level 0 stops at position 1
    // and gives "a", level 1 gives "b" and level 2 gives "c.txt".
    for (int step = 0; step <= level; ++step) {
        size_t next = text.find('/', position);
        if (next == npos)
            next = text.find('\\', position);
        if (next == npos)
            return KString();
        position = next + 1;
    }
    const size_t end = text.find_first_of("/\\", position);
    return ToK(string(text.substr(position, end == npos ? npos : end - position)));
}

bool TestFileExtension(const char* path, const char* extension)
{
    // The temporary KString lives until the whole expression is evaluated, so the view into its
    // buffer stays valid during the comparison. An empty or null extension matches a path that has
    // none.
    return EqualNoCase(View(ExtractFileExtension(path).Buffer()), View(extension));
}

void GetNameAndIndex(const char* text, KString& name, int& index)
{
    const string_view whole = View(text);
    const size_t open = whole.rfind('(');
    // Set before the early return, so that text without a final "(n)" reports 0.
    index = 0;
    if (whole.empty() || whole.back() != ')' || open == npos) {
        name = ToK(string(whole));
        return;
    }
    name = ToK(string(whole.substr(0, open)));
    // Read as atoi reads: blanks, a sign, digits up to the first other character; saturated.
    const string_view number = whole.substr(open + 1, whole.size() - open - 2);
    // The length above cannot wrap: the last character is ")", so the "(" stands before it.
    // "Box(3)" has size 6 and open 3, which leaves one character, "3"; "Box()" leaves none and
    // gives 0.
    size_t i = 0;
    while (i < number.size() && (number[i] == ' ' || (number[i] >= '\t' && number[i] <= '\r')))
        ++i;
    const bool negative = i < number.size() && number[i] == '-';
    if (i < number.size() && (number[i] == '-' || number[i] == '+'))
        ++i;
    long long value = 0;
    // The value is held at INT_MAX + 1 on each digit, so long digit runs cannot overflow. That
    // bound is one above INT_MAX because its negative is INT_MIN; a positive value is cut to
    // INT_MAX afterwards.
    for (; i < number.size() && number[i] >= '0' && number[i] <= '9'; ++i)
        value = std::min<long long>(value * 10 + (number[i] - '0'), static_cast<long long>(INT_MAX) + 1);
    value = negative ? -value : std::min<long long>(value, INT_MAX);
    index = static_cast<int>(std::max<long long>(value, INT_MIN));
}

KString ChangeFileExtension(const char* path, const char* extension)
{
    const string_view text = View(path);
    const size_t dot = ExtensionDot(text);
    // Without an extension dot is npos and substr takes the whole path, so "a/b" with ".txt" gives
    // "a/b.txt". An empty or null extension just removes the old one.
    return ToK(string(text.substr(0, dot)) + string(View(extension)));
}

KString MakeFullPathNoClean(const char* folder, const char* name)
{
    const string_view file = View(name);
    const string_view base = View(folder);
    if (IsAbsolute(file) || base.empty())
        return ToK(string(file));
    // base is not empty here, which back() needs. An empty name gives the folder with a separator
    // at its end.
    string joined(base);
    if (!IsSeparator(joined.back()))
        joined += '/';
    return ToK(joined + string(file));
}

KString MakeFullPath(const char* folder, const char* name)
{
    return KCleanPath(MakeFullPathNoClean(folder, name).Buffer());
}

KString KFullPath(const char* path) { return ToK(FullText(View(path))); }

KString KCleanPath(const char* path) { return ToK(CleanText(View(path))); }

void KCleanPathW(wchar_t* out, const wchar_t* in, size_t outCount)
{
    if (!out || outCount == 0)
        return;
    // The cleaning looks at single bytes, which suits UTF-8: separators, dots, colons and drive
    // letters never occur inside a multi-byte character. Both converted buffers are released here
    // with ZelSdkFree.
    char* narrow = nullptr;
    KZelWideCharToUTF8(in ? in : L"", narrow);
    const KString cleaned = KCleanPath(narrow);
    ZelSdkFree(narrow);
    wchar_t* wide = nullptr;
    KZelUTF8ToWidechar(cleaned.Buffer(), wide);
    const size_t length = wide ? std::wcslen(wide) : 0;
    // length leaves out the closing zero, so it must be below outCount: 259 characters fit into
    // 260. By now the input has been converted and is not read again, which lets out be the same
    // buffer as in.
    if (wide && length < outCount)
        std::wmemmove(out, wide, length + 1);
    else
        out[0] = L'\0';
    ZelSdkFree(wide);
}

bool KTranslateSubPath(char* out, const char* path, const char* oldBase, const char* newBase, size_t outSize)
{
    if (!out || !path || !oldBase || !newBase || !*path || !*oldBase || !*newBase || outSize == 0)
        return false;
    const string_view text(path), base(oldBase), target(newBase);
    size_t shared = 0;
    while (shared < text.size() && shared < base.size() && text[shared] == base[shared])
        ++shared;
    // Steps back from the first difference to a "/", so the tail starts at a name. With path
    // "/old/proj/tex/a.png" and oldBase "/old/proj/scene.x" the texts part at 10 and the tail is
    // "tex/a.png"; newBase "/new/scene.x" then gives "/new/tex/a.png".
    const size_t slash = text.rfind('/', shared);
    const size_t tailStart = slash == npos ? 0 : slash + 1;
    const size_t targetSlash = target.rfind('/');
    // newBase must have a "/" with a name after it. Otherwise the path is copied unchanged and the
    // answer is false, so false does not by itself mean that out is empty.
    const bool translated = targetSlash != npos && targetSlash + 1 < target.size();
    const string result = translated ? string(target.substr(0, targetSlash + 1)) + string(text.substr(tailStart))
                                     : string(text);
    // One byte more than the text is needed for the closing zero.
    if (result.size() >= outSize) {
        out[0] = '\0';
        return false;
    }
    std::memcpy(out, result.c_str(), result.size() + 1);
    return translated;
}

// Null is not relative, but the empty text is.
bool GetIsRelativePath(const char* path) { return path && !IsAbsolute(path); }

KString GetRelativePath(const char* from, const char* to)
{
    const string source = FullFilePath(View(from));
    const string target = FullFilePath(View(to));
    // Drives are compared byte by byte, while the folder names below are compared with case
    // ignored.
    if (string(ExtractDrive(source.c_str()).Buffer()) != string(ExtractDrive(target.c_str()).Buffer()))
        return ToK(target);
    string sourceStorage, targetStorage;
    const std::vector<string_view> sourceFolders = FolderNames(source, sourceStorage);
    const std::vector<string_view> targetFolders = FolderNames(target, targetStorage);
    size_t common = 0;
    while (common < sourceFolders.size() && common < targetFolders.size() &&
           EqualNoCase(sourceFolders[common], targetFolders[common]))
        ++common;
    // From "/p/a/x.txt" to "/p/b/y.txt" the folder "p" is common; leaving "a" adds "../", entering
    // "b" adds "b/", and the name makes it "../b/y.txt".
    string result;
    for (size_t i = common; i < sourceFolders.size(); ++i)
        result += "../";
    for (size_t i = common; i < targetFolders.size(); ++i)
        result += string(targetFolders[i]) + "/";
    return ToK(result + ExtractFileName(target.c_str()).Buffer());
}

KString GetRelativeFilePath(const char* from, const char* to)
{
    KString folder = ExtractDirectoryFromFilePath(to);
    folder = folder.IsEmpty() ? KGetCurrentDirectory() : folder;
    // The closing "/" makes GetRelativePath take the last name for a folder and not for a file.
    // Its answer then ends with "/", or is empty when both files share a folder, and MakeFullPath
    // adds the file name to either.
    folder += "/";
    const KString relative = GetRelativePath(from, folder.Buffer());
    return MakeFullPath(relative.Buffer(), ExtractFileName(to).Buffer());
}

KString KGetCurrentDirectory() { return ToK(platform::CurrentFolder()); }
KString KGetCurrentDirectoryWithHostName() { return KGetCurrentDirectory(); }

bool KMakeContainedPath(const char* folder, const char* name, KString& result)
{
    // Emptied first, so that every refusal below leaves it empty.
    result.Empty();
    const string_view file = View(name);
    if (file.empty() || IsAbsolute(file))
        return false;
    // The cleaned name is what is joined, so it is the cleaned name that must stay below the
    // folder: no "..", and no first name that is a drive ("a/../C:x" cleans to "./C:x").
    const string cleaned = CleanText(file);
    // An empty cleaned name, as from "a/..", would mean the folder itself. Only ".." as a whole
    // name is refused: "..x" passes, while "a/../../b" cleans to "../b" and does not.
    if (cleaned.empty() || cleaned == ".." || cleaned.compare(0, 3, "../") == 0 ||
        cleaned.compare(0, 2, "./") == 0 || IsAbsolute(cleaned))
        return false;
    // An absolute folder above its root is no folder: nothing lies inside it.
    const string_view base = View(folder);
    if (IsAbsolute(base) && CleanText(base).empty())
        return false;
    // The folder is kept as written; only the name has been cleaned.
    result = MakeFullPathNoClean(folder, cleaned.c_str());
    return true;
}

KString KZelFullPath(const char* path) { return KFullPath(path); }
KString KZelExtractDirectory(const char* path) { return ExtractDirectory(path); }
KString KZelExtractFileName(const char* path, bool withExtension) { return ExtractFileName(path, withExtension); }
KString KZelExtractFileExtension(const char* path) { return ExtractFileExtension(path); }
KString KZelChangeFileExtension(const char* path, const char* extension) { return ChangeFileExtension(path, extension); }
KString KZelCleanPath(const char* path) { return KCleanPath(path); }
KString KZelGetRelativeFilePath(const char* from, const char* to) { return GetRelativeFilePath(from, to); }
bool KZelIsRelativePath(const char* path) { return GetIsRelativePath(path); }
KString KZelMakeFullPath(const char* folder, const char* name) { return MakeFullPath(folder, name); }
KString KZelGetCurrentDirectory() { return KGetCurrentDirectory(); }

} // namespace zelsdk_2012_0
