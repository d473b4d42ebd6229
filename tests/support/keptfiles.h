#ifndef ZEL_TESTS_SUPPORT_KEPTFILES_H
#define ZEL_TESTS_SUPPORT_KEPTFILES_H

// Files written by the library compared byte for byte with files kept in the tests' folders,
// leaving out only what the moment and the place of the write decide: a native file's creation
// time, and the name of the folder written into. With ZEL_UPDATE_WRITTEN=1 in the environment
// the comparison writes the kept file anew instead.

#include "scratchfolder.h"

#include "platform/tempfiles.h"

#include <algorithm>
#include <cstdlib>
#include <cstring>
#include <filesystem>
#include <string>

namespace zeltest {

/// tests/<folder>/written/<name> in the source tree.
inline std::string KeptPath(const char* folder, const char* name)
{
    return (std::filesystem::path(ZEL_SOURCE_DIR) / ".." / "tests" / folder / "written" / name).string();
}

// Written files name the folder they were written into: one of a fixed length, so that binary
// files keep their offsets, and whose varying part is blanked.
constexpr char kWrittenRoot[] = "/tmp";
constexpr char kWrittenPrefix[] = "zelwritten-";

/// A folder under the fixed root, removed with everything in it.
class WrittenFolder
{
public:
    WrittenFolder() : mPath(zelsdk_2012_0::platform::MakePrivateFolder(kWrittenRoot, kWrittenPrefix)) {}
    ~WrittenFolder()
    {
        std::error_code ignored;
        std::filesystem::remove_all(mPath, ignored);
    }
    WrittenFolder(const WrittenFolder&) = delete;
    WrittenFolder& operator=(const WrittenFolder&) = delete;

    std::string operator/(const char* name) const { return mPath + "/" + name; }

private:
    std::string mPath;
};

inline void BlankFolderNames(std::string& bytes)
{
    const std::string prefix = std::string(kWrittenRoot) + "/" + kWrittenPrefix;
    for (size_t at = bytes.find(prefix); at != std::string::npos; at = bytes.find(prefix, at + 1)) {
        for (size_t i = at + prefix.size(); i < bytes.size() && bytes[i] != '/'; ++i)
            bytes[i] = 'X';
    }
}

/// At every occurrence of the text, length bytes from the offset on set to zero.
inline void BlankEach(std::string& bytes, const std::string& text, long offset, size_t length)
{
    for (size_t at = bytes.find(text); at != std::string::npos; at = bytes.find(text, at + text.size())) {
        const long from = static_cast<long>(at) + offset;
        if (from >= 0 && static_cast<size_t>(from) < bytes.size())
            std::memset(&bytes[from], 0, std::min(length, bytes.size() - from));
    }
}

/// The file without what its creation time and its folder decide: in text, the time stamp
/// block and the creation time line; in binary, the stamp's values, each section's identifier
/// and creation time (records whose lengths never change) and the check before each section's
/// closing bytes.
inline std::string WithoutTimeAndPlace(std::string bytes)
{
    BlankFolderNames(bytes);
    const size_t stamp = bytes.find("CreationTimeStamp");
    if (stamp == std::string::npos)
        return bytes;
    if (bytes.compare(0, 2, "; ") == 0) {
        const size_t end = bytes.find("\n    }", stamp);
        bytes.erase(stamp, end == std::string::npos ? std::string::npos : end + 6 - stamp);
        const size_t line = bytes.find("CreationTime: ");
        if (line != std::string::npos)
            bytes.erase(line, bytes.find('\n', line) - line);
        return bytes;
    }
    // From the year to the millisecond: eight named integer records.
    const size_t year = bytes.find("Year", stamp);
    if (year != std::string::npos)
        std::memset(&bytes[year], 0, std::min<size_t>(200, bytes.size() - year));
    BlankEach(bytes, "FileIdR", 0, 27);
    BlankEach(bytes, "CreationTimeS", 0, 40);
    const std::string closing("\xf8\x5a\x8c\x6a\xde\xf5\xd9\x7e\xec\xe9\x0c\xe3\x75\x8f\x29\x0b", 16);
    BlankEach(bytes, closing, -160, 160);
    return bytes;
}

/// Whether the written bytes are those of the kept file, apart from time and place.
inline bool IsTheKeptFile(const std::string& bytes, const std::string& kept)
{
    const char* update = std::getenv("ZEL_UPDATE_WRITTEN");
    if (update && std::strcmp(update, "1") == 0)
        WriteBytes(kept, bytes);
    const std::string keptBytes = ReadBytes(kept);
    return !keptBytes.empty() && WithoutTimeAndPlace(bytes) == WithoutTimeAndPlace(keptBytes);
}

} // namespace zeltest

#endif
