#ifndef ZEL_TESTS_SUPPORT_SHADERINCLUDECHECKS_H
#define ZEL_TESTS_SUPPORT_SHADERINCLUDECHECKS_H

// What the shader dependency processor promises whatever its shaders hold: the run ends, what
// it writes and lists lies in its processing folder, the files it reads stay as they were,
// and its clean-up takes away only what it made. The fuzz target and the shading suite's
// replay of failed inputs check the same promises.

#include "core/kdir.h"
#include "manager/kzelsdkmanager.h"
#include "shading/kzelbindingtable.h"
#include "shading/kzelprocessorshaderdependency.h"
#include "support/scratchfolder.h"

#include <cstdint>
#include <filesystem>
#include <map>
#include <sstream>
#include <string>
#include <system_error>

namespace zeltest {

/// Every entry below the folder, links not followed: "file:" and the content, "link:" and the
/// target, or "folder".
inline std::map<std::string, std::string> FolderSnapshot(const std::string& folder)
{
    namespace fs = std::filesystem;
    std::map<std::string, std::string> entries;
    std::error_code error;
    for (fs::recursive_directory_iterator it(folder, error), end; !error && it != end; it.increment(error)) {
        const std::string path = it->path().string();
        if (it->is_symlink(error))
            entries[path] = "link:" + fs::read_symlink(it->path(), error).string();
        else if (it->is_regular_file(error))
            entries[path] = "file:" + ReadBytes(path);
        else
            entries[path] = "folder";
    }
    return entries;
}

/// Writes the shader and a header into folder/src (beside a fixed common.h), then has a new
/// processor gather a table that names the shader (and, with mode bit 4, the header too),
/// into folder/out when mode bit 1 is set ("folder/out/" with bit 2) or into a folder of its
/// own. The first broken promise, or empty.
inline std::string CheckShaderIncludes(zelsdk_2012_0::KZelSdkManager& manager, const std::string& folder,
                                       uint8_t mode, const std::string& shader, const std::string& header)
{
    namespace fs = std::filesystem;
    using namespace zelsdk_2012_0;
    const std::string src = folder + "/src";
    const std::string out = folder + "/out";
    std::error_code error;
    fs::remove_all(src, error);
    fs::remove_all(out, error);
    fs::create_directories(src + "/sub", error);
    WriteBytes(src + "/shader.fx", shader);
    WriteBytes(src + "/sub/inc.h", header);
    WriteBytes(src + "/common.h", "float common;\n");
    const std::map<std::string, std::string> before = FolderSnapshot(src);

    KZelBindingTable* table = KZelBindingTable::Create(&manager, "table");
    KZelProcessorShaderDependency* shaders = KZelProcessorShaderDependency::Create(&manager, "shaders");
    if (!table || !shaders)
        return "objects can be made";
    const bool given = (mode & 1) != 0;
    if (given)
        shaders->RootProcessPath.Set(KString((out + ((mode & 2) ? "/" : "")).c_str()));
    std::string urls = src + "/shader.fx";
    if (mode & 4)
        urls += "|" + src + "/sub/inc.h";
    table->DescAbsoluteURL.Set(KString(urls.c_str()));

    const bool processed = shaders->ProcessObject(table);
    std::string root = shaders->RootProcessPath.Get().Buffer();
    if (!root.empty() && root.back() != '/')
        root += "/";
    const std::string listed = table->DescAbsoluteURL.Get().Buffer();
    std::string problem;
    if (given && root != out + "/")
        problem = "a given processing folder is kept: " + root;
    else if (!given && root.rfind(std::string(kGetTempPath().Buffer()) + "zel.shader.temp.", 0) != 0)
        problem = "a processing folder of its own lies in the temporary folder: " + root;
    else if (!processed && listed != urls)
        problem = "a failed table keeps its list";
    if (problem.empty() && processed) {
        std::istringstream items(listed);
        std::string item;
        while (std::getline(items, item, '|')) {
            if (item.rfind(root, 0) != 0 || item.find('/', root.size()) != std::string::npos ||
                !fs::is_regular_file(fs::symlink_status(item, error)))
                problem = "every listed copy is a file in the processing folder: " + item;
        }
    }
    if (problem.empty() && FolderSnapshot(src) != before)
        problem = "the files read stay as they were";
    for (const auto& entry : FolderSnapshot(root)) {
        if (problem.empty() && entry.second.rfind("file:", 0) != 0)
            problem = "the processing folder holds copies only: " + entry.first;
    }

    shaders->Destroy();
    table->Destroy();
    if (problem.empty() && given && (!fs::is_directory(out, error) || !fs::is_empty(out, error)))
        problem = "clean-up empties a given folder and keeps it";
    if (problem.empty() && !given && fs::exists(fs::symlink_status(root, error)))
        problem = "clean-up removes a folder of its own";
    return problem;
}

} // namespace zeltest

#endif
