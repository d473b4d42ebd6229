#ifndef ZEL_PLUGIN_HOST_KCONFIGFILE_H
#define ZEL_PLUGIN_HOST_KCONFIGFILE_H
// Internal: not part of the interface.

#include "plugin/host/kstring.h"

#include <string>
#include <vector>

/// One of the host's configuration files ("@Application.txt", "@History.txt") in the host's
/// home folder (KLib_GetUserDirectory). The file holds "[Section]" lines, "key = value" lines
/// and comment lines beginning with ";" or "#"; section and key names compare without regard
/// to case, and the first entry of a section and key wins. Lines of any other form are kept
/// as they are and mean nothing.
///
/// The file is read when the object is made. Each change reads it again, applies the change
/// and replaces the file through a temporary file and a rename, so that changes made through
/// other objects are kept and a failed write leaves the old file whole.
class KConfigFile
{
public:
    /// A file name is a plain name inside the home folder: one with a "/" or one of "." and
    /// ".." is refused, and the object then answers defaults and stores nothing. The second
    /// argument says the caller means to write; the host reads and writes either way.
    KConfigFile(const char* fileName, bool forWriting);

    /// The stored text, or the default; stores nothing.
    KString Get(const char* section, const char* key, const char* defaultValue) const;
    /// The stored text; when the key is absent, the default, which is also stored with the
    /// comment above it.
    KString GetOrSet(const char* section, const char* key, const char* defaultValue, const char* comment);
    /// Stores the text (without surrounding blanks) under the key, with the comment above
    /// a new key. False when nothing was stored: a refused file name, a section holding a line
    /// break, a key that is empty or holds "=" or a line break or begins with ";", "#" or "[",
    /// a text holding a line break, a file that exists but cannot be read, or a failed write.
    bool Set(const char* section, const char* key, const char* value, const char* comment = nullptr,
             bool notify = false, int reserved = 0);

    /// The file's full path; empty for a refused name.
    const KString& GetPath() const { return mPath; }

    /// One "key = value" entry as read, in file order.
    struct Entry
    {
        std::string mSection;
        std::string mKey;
        std::string mValue;
    };
    std::vector<Entry> GetEntries() const;

    /// One line of the file as this class understands it.
    struct Line
    {
        enum EKind
        {
            eOther,
            eSection,
            eEntry
        };
        EKind mKind = eOther;
        std::string mText; ///< the line as read or written
        std::string mName; ///< the section's or the key's name
        std::string mValue;
    };
    /// Splits a file's text into lines (line feeds, an optional carriage return before each).
    static std::vector<Line> Parse(const std::string& text);

private:
    /// False when the file exists but cannot be read whole.
    bool Load(std::vector<Line>& lines) const;
    bool Store(const char* section, const char* key, const char* value, const char* comment);

    KString mPath;
    std::vector<Line> mLines;
    bool mReadable = false;
};

#endif
