/*
 * Reads and writes a sectioned "key = value" text file in the user directory while keeping the
 * lines it does not understand. Parse turns the text into a list of lines, each with its original
 * text and, for sections and entries, the names and values found in it. Get and GetEntries answer
 * from the list in memory. Store reads the file again, changes or inserts one entry, writes the
 * whole text through a file replacer and only then takes the new list over. Names are compared
 * without regard to ASCII case, and must be trimmed before a search because Parse stores them
 * trimmed.
 */
#include "plugin/host/kconfigfile.h"

#include "platform/files.h"
#include "platform/folders.h"
#include "platform/replacefile.h"
#include "plugin/host/klib.h"

#include <cstdio>
#include <cstring>

namespace platform = zelsdk_2012_0::platform;

namespace {

// A configuration file larger than this is not the host's: it is refused rather than read.
constexpr size_t kMaxFileSize = 16u << 20;

// The line feed is left out, so Trim keeps it and Store's line break check can still refuse it.
bool IsBlank(char c) { return c == ' ' || c == '\t' || c == '\r' || c == '\v' || c == '\f'; }

std::string Trim(const std::string& text)
{
    size_t begin = 0;
    size_t end = text.size();
    while (begin < end && IsBlank(text[begin]))
        ++begin;
    while (end > begin && IsBlank(text[end - 1]))
        --end;
    return text.substr(begin, end - begin);
}

// Only A to Z change, whatever the locale; the bytes of non-ASCII letters must match exactly.
char LowerAscii(char c) { return c >= 'A' && c <= 'Z' ? static_cast<char>(c - 'A' + 'a') : c; }

bool EqualNoCase(const std::string& a, const std::string& b)
{
    if (a.size() != b.size())
        return false;
    for (size_t i = 0; i < a.size(); ++i) {
        if (LowerAscii(a[i]) != LowerAscii(b[i]))
            return false;
    }
    return true;
}

bool HasLineBreak(const std::string& text) { return text.find_first_of("\r\n") != std::string::npos; }

// The index of the first entry of the key in a section of that name; -1 when there is none.
int FindEntry(const std::vector<KConfigFile::Line>& lines, const std::string& section, const std::string& key)
{
    // Starts as the unnamed section, to which entries above the first header belong. The search
    // goes on through later sections of the same name, so a section split in two is still searched
    // whole.
    std::string current;
    for (size_t i = 0; i < lines.size(); ++i) {
        const KConfigFile::Line& line = lines[i];
        if (line.mKind == KConfigFile::Line::eSection)
            current = line.mName;
        else if (line.mKind == KConfigFile::Line::eEntry && EqualNoCase(current, section) &&
                 EqualNoCase(line.mName, key))
            return static_cast<int>(i);
    }
    return -1;
}

// Where a new key of the section goes: the end of the first section of that name, or -1 when
// the file has none (the unnamed section at the top always exists).
int SectionEnd(const std::vector<KConfigFile::Line>& lines, const std::string& section)
{
    // For the lines "[A]", "x = 1", "[B]", section A gives 2, the index of the next header, and B
    // gives 3, the line count. The unnamed section gives 0 here, so its new key goes above the
    // first header.
    bool inside = section.empty();
    for (size_t i = 0; i < lines.size(); ++i) {
        if (lines[i].mKind != KConfigFile::Line::eSection)
            continue;
        if (inside)
            return static_cast<int>(i);
        inside = EqualNoCase(lines[i].mName, section);
    }
    return inside ? static_cast<int>(lines.size()) : -1;
}

KConfigFile::Line EntryLine(const std::string& key, const std::string& value)
{
    KConfigFile::Line line;
    line.mKind = KConfigFile::Line::eEntry;
    line.mName = key;
    line.mValue = value;
    line.mText = key + " = " + value;
    return line;
}

KConfigFile::Line TextLine(const std::string& text)
{
    KConfigFile::Line line;
    line.mText = text;
    return line;
}

bool IsPlainFileName(const char* name)
{
    // Refusing a slash and the two dot names keeps the file directly in the user directory.
    return name && *name && !std::strchr(name, '/') && std::strcmp(name, ".") != 0 && std::strcmp(name, "..") != 0;
}

} // namespace

KConfigFile::KConfigFile(const char* fileName, bool)
{
    // A refused name leaves the path empty, which makes each later Store fail.
    if (!IsPlainFileName(fileName))
        return;
    mPath = KLib_GetUserDirectory() + "/" + fileName;
    mReadable = Load(mLines);
}

std::vector<KConfigFile::Line> KConfigFile::Parse(const std::string& text)
{
    std::vector<Line> lines;
    size_t start = 0;
    while (start < text.size()) {
        size_t end = text.find('\n', start);
        if (end == std::string::npos)
            end = text.size();
        Line line;
        line.mText = text.substr(start, end - start);
        // Drops the carriage return of a CRLF ending. Store ends lines with a line feed alone, so
        // such a file changes its line endings at the first write.
        if (!line.mText.empty() && line.mText.back() == '\r')
            line.mText.pop_back();
        const std::string trimmed = Trim(line.mText);
        const size_t equal = trimmed.find('=');
        // The header test comes before the entry test, so "[a=1]" is a section named "a=1". What
        // fits neither test, such as a comment or "= 5", stays plain text and is written back
        // unchanged.
        if (trimmed.size() >= 2 && trimmed.front() == '[' && trimmed.back() == ']') {
            line.mKind = Line::eSection;
            line.mName = Trim(trimmed.substr(1, trimmed.size() - 2));
        } else if (!trimmed.empty() && trimmed.front() != ';' && trimmed.front() != '#' && equal != std::string::npos &&
                   !Trim(trimmed.substr(0, equal)).empty()) {
            line.mKind = Line::eEntry;
            // Only the first equals sign divides: "a = b = c" gives key "a" and value "b = c".
            line.mName = Trim(trimmed.substr(0, equal));
            line.mValue = Trim(trimmed.substr(equal + 1));
        }
        lines.push_back(std::move(line));
        start = end + 1;
    }
    return lines;
}

bool KConfigFile::Load(std::vector<Line>& lines) const
{
    lines.clear();
    platform::FileStatus status;
    if (!platform::GetFileStatus(mPath.Buffer(), status))
        return true; // a missing file holds nothing yet
    if (status.isFolder || status.size > kMaxFileSize)
        return false;
    std::FILE* file = platform::OpenRegularFile(mPath.Buffer());
    if (!file)
        return false;
    std::string text;
    char buffer[8192];
    size_t read = 0;
    // The size is checked again while reading, since the file can grow after its status was taken.
    // The text can exceed the limit by at most one buffer before the loop ends, and is then
    // refused.
    while ((read = std::fread(buffer, 1, sizeof buffer, file)) > 0 && text.size() <= kMaxFileSize)
        text.append(buffer, read);
    const bool failed = std::ferror(file) != 0 || text.size() > kMaxFileSize;
    std::fclose(file);
    if (failed)
        return false;
    lines = Parse(text);
    return true;
}

KString KConfigFile::Get(const char* section, const char* key, const char* defaultValue) const
{
    // An unreadable file answers like a missing key. The list dates from construction or the last
    // successful Store, so later changes by others are not seen here.
    if (!mReadable || !key)
        return defaultValue;
    const int index = FindEntry(mLines, Trim(section ? section : ""), Trim(key));
    return index < 0 ? KString(defaultValue) : KString(mLines[static_cast<size_t>(index)].mValue.c_str());
}

KString KConfigFile::GetOrSet(const char* section, const char* key, const char* defaultValue, const char* comment)
{
    if (mReadable && key && FindEntry(mLines, Trim(section ? section : ""), Trim(key)) >= 0)
        return Get(section, key, defaultValue);
    // The result is not checked: the caller gets the default even if it could not be written.
    Store(section, key, defaultValue, comment);
    return defaultValue;
}

bool KConfigFile::Set(const char* section, const char* key, const char* value, const char* comment, bool, int)
{
    return Store(section, key, value, comment);
}

bool KConfigFile::Store(const char* sectionText, const char* keyText, const char* valueText, const char* commentText)
{
    if (mPath.IsEmpty() || !keyText)
        return false;
    const std::string section = Trim(sectionText ? sectionText : "");
    const std::string key = Trim(keyText);
    const std::string value = Trim(valueText ? valueText : "");
    // Refuses whatever Parse would not read back as the same entry. A key "a=b" with value 1 would
    // be written as "a=b = 1" and come back as key "a"; a line break would split the entry in two.
    if (HasLineBreak(section) || HasLineBreak(value) || key.empty() || HasLineBreak(key) ||
        key.find('=') != std::string::npos || key[0] == ';' || key[0] == '#' || key[0] == '[')
        return false;

    // Works on a fresh copy from disk, so that entries stored by others since this object loaded
    // are not lost. If the file exists but cannot be read, nothing is written over it.
    std::vector<Line> lines;
    if (!Load(lines))
        return false;
    const int existing = FindEntry(lines, section, key);
    if (existing >= 0) {
        Line& line = lines[static_cast<size_t>(existing)];
        // Keeps the key as the file spells it, and the comment argument is not used for a key that
        // exists. The line's old spacing is replaced by "key = value".
        line = EntryLine(line.mName, value);
    } else {
        std::vector<Line> added;
        int at = SectionEnd(lines, section);
        if (at < 0) {
            if (!lines.empty())
                added.push_back(TextLine(""));
            added.push_back(TextLine("[" + section + "]"));
            // The kind and name have to be set by hand, because this list becomes mLines without
            // passing through Parse again.
            added.back().mKind = Line::eSection;
            added.back().mName = section;
            at = static_cast<int>(lines.size());
        }
        std::string comment = commentText ? commentText : "";
        // A line break would end the comment early and let the rest be read as an entry or a
        // header.
        for (char& c : comment) {
            if (c == '\r' || c == '\n')
                c = ' ';
        }
        if (!comment.empty())
            added.push_back(TextLine("; " + comment));
        added.push_back(EntryLine(key, value));
        lines.insert(lines.begin() + at, added.begin(), added.end());
    }

    std::string text;
    for (const Line& line : lines)
        text += line.mText + "\n";
    platform::MakeFolder(KLib_GetUserDirectory().Buffer());
    platform::FileReplacer replacer;
    // The steps run in this order and stop at the first failure, in which case mLines keeps its
    // former content.
    if (!replacer.Open(mPath.Buffer()) || !replacer.Write(text.data(), text.size()) || !replacer.Commit())
        return false;
    mLines = std::move(lines);
    mReadable = true;
    return true;
}

std::vector<KConfigFile::Entry> KConfigFile::GetEntries() const
{
    // Entries come in file order and repeated keys are all listed, although Get answers with the
    // first one only.
    std::vector<Entry> entries;
    std::string section;
    for (const Line& line : mLines) {
        if (line.mKind == Line::eSection)
            section = line.mName;
        else if (line.mKind == Line::eEntry)
            entries.push_back(Entry{section, line.mName, line.mValue});
    }
    return entries;
}
