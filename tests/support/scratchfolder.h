/*
 * Gives a test a folder that lasts as long as the object, and helpers that move whole files as raw
 * bytes.
 */
#ifndef ZEL_TESTS_SUPPORT_SCRATCHFOLDER_H
#define ZEL_TESTS_SUPPORT_SCRATCHFOLDER_H

#include "platform/tempfiles.h"

#include <filesystem>
#include <fstream>
#include <iterator>
#include <stdexcept>
#include <string>

namespace zeltest {

/// A private folder of its own under the temporary folder, removed with everything in it.
class ScratchFolder
{
public:
    ScratchFolder()
        : mPath(zelsdk_2012_0::platform::MakePrivateFolder(zelsdk_2012_0::platform::TempFolder().c_str(), "zeltest-"))
    {
        // Throwing here means the destructor does not run, so it never sees an empty path.
        if (mPath.empty())
            throw std::runtime_error("no scratch folder");
    }
    ~ScratchFolder()
    {
        std::error_code ignored;
        // A test may have taken away the owner's rights, without which the entries could not be
        // removed.
        std::filesystem::permissions(mPath, std::filesystem::perms::owner_all, ignored);
        std::filesystem::remove_all(mPath, ignored);
    }
    ScratchFolder(const ScratchFolder&) = delete;
    ScratchFolder& operator=(const ScratchFolder&) = delete;

    const std::string& Path() const { return mPath; }
    std::string operator/(const std::string& name) const { return mPath + "/" + name; }

private:
    std::string mPath;
};

inline void WriteBytes(const std::string& path, const std::string& bytes)
{
    // The temporary stream is flushed and closed when this statement ends.
    std::ofstream(path, std::ios::binary) << bytes;
}

inline std::string ReadBytes(const std::string& path)
{
    // A file that cannot be opened gives an empty string, just like an empty file.
    std::ifstream input(path, std::ios::binary);
    return std::string(std::istreambuf_iterator<char>(input), std::istreambuf_iterator<char>());
}

} // namespace zeltest

#endif
