/*
 * Makes temporary files and folders whose names join a folder, a prefix and six generated
 * characters. Files go through CreateExclusive, which creates and opens in one step; its callers
 * then close the descriptor, wrap it in a stream or unlink the name. UniqueName creates nothing:
 * it returns a name that was free when checked, so its caller must still create the file
 * exclusively.
 */
#include "platform/tempfiles.h"

#include <fcntl.h>
#include <stdlib.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <cstring>
#include <filesystem>
#include <random>
#include <vector>

namespace zelsdk_2012_0 {
namespace platform {

namespace {

// An empty prefix passes; a "/" would let the name point outside the folder itself.
bool ValidPrefix(const char* prefix)
{
    return prefix && !std::strchr(prefix, '/');
}

// An empty name yields the folder ending in "/", which TempFolder relies on: "/tmp" gives "/tmp/".
std::string JoinFolder(const char* folder, const char* name)
{
    std::string path(folder);
    if (!path.empty() && path.back() != '/')
        path += '/';
    return path + name;
}

// mkostemp and mkdtemp rewrite the trailing six X in place.
std::vector<char> Template(const char* folder, const char* prefix)
{
    const std::string path = JoinFolder(folder, prefix) + "XXXXXX";
    return std::vector<char>(path.c_str(), path.c_str() + path.size() + 1);
}

int CreateExclusive(const char* folder, const char* prefix, std::string& path)
{
    if (!folder || !*folder || !ValidPrefix(prefix))
        return -1;
    std::vector<char> name = Template(folder, prefix);
    const int descriptor = mkostemp(name.data(), O_CLOEXEC);
    if (descriptor >= 0)
        path = name.data();
    return descriptor;
}

} // namespace

std::string TempFolder()
{
    std::error_code error;
    const std::filesystem::path folder = std::filesystem::temp_directory_path(error);
    if (error || folder.empty())
        return std::string();
    return JoinFolder(folder.c_str(), "");
}

std::string UniqueName(const char* folder, const char* prefix)
{
    if (!folder || !*folder || !ValidPrefix(prefix))
        return std::string();
    static const char kAlphabet[] = "ABCDEFGHIJKLMNOPQRSTUVWXYZabcdefghijklmnopqrstuvwxyz0123456789";
    std::random_device seed;
    std::mt19937 generator(seed());
    // sizeof counts the closing zero: 62 characters make it 63, so the last index picked is 61.
    std::uniform_int_distribution<size_t> pick(0, sizeof kAlphabet - 2);
    for (int attempt = 0; attempt < 100; ++attempt) {
        std::string name(prefix);
        for (int i = 0; i < 6; ++i)
            name += kAlphabet[pick(generator)];
        const std::string path = JoinFolder(folder, name.c_str());
        struct stat status;
        // lstat counts a dangling link as taken, and a failure other than ENOENT is not read as a
        // free name.
        if (lstat(path.c_str(), &status) != 0 && errno == ENOENT)
            return path;
    }
    return std::string();
}

bool CreateTempFile(const char* folder, const char* prefix, std::string& path)
{
    const int descriptor = CreateExclusive(folder, prefix, path);
    if (descriptor < 0)
        return false;
    close(descriptor);
    return true;
}

std::FILE* OpenTempFile(const char* folder, const char* prefix, std::string& path)
{
    // Kept apart from path, which stays unchanged when no stream can be made.
    std::string created;
    const int descriptor = CreateExclusive(folder, prefix, created);
    if (descriptor < 0)
        return nullptr;
    std::FILE* stream = fdopen(descriptor, "w+b");
    if (!stream) {
        close(descriptor);
        unlink(created.c_str());
        return nullptr;
    }
    path = created;
    return stream;
}

std::string MakePrivateFolder(const char* parent, const char* prefix)
{
    if (!parent || !*parent || !ValidPrefix(prefix))
        return std::string();
    std::vector<char> name = Template(parent, prefix);
    // mkdtemp creates the folder with mode 0700, so other ordinary users cannot enter it.
    return mkdtemp(name.data()) ? std::string(name.data()) : std::string();
}

} // namespace platform
} // namespace zelsdk_2012_0

namespace zelsdk_2012_0 {
namespace platform {

int OpenUnlinkedTempFile(const char* folder, const char* prefix)
{
    std::string path;
    const int descriptor = CreateExclusive(folder, prefix, path);
    // The file lives on without a name until its last descriptor is closed, so the caller has no
    // path to remove.
    if (descriptor >= 0)
        unlink(path.c_str());
    return descriptor;
}

} // namespace platform
} // namespace zelsdk_2012_0
