#ifndef ZEL_TESTS_SUPPORT_ASSETPACKAGECHECKS_H
#define ZEL_TESTS_SUPPORT_ASSETPACKAGECHECKS_H

#include "leftbehind.h"

#include "assets/kzelassetreader.h"
#include "assets/kzellibrary.h"
#include "manager/kzelsdkmanager.h"

#include <cstring>
#include <filesystem>
#include <fstream>
#include <string>
#include <system_error>

namespace zeltest {

/// The reader's texts, by error id.
inline const char* AssetReaderMessage(int id)
{
    static const char* const texts[] = {
        "Enable to open package file.",
        "Not a valid package file.",
        "Error unpacking package file",
        "Error creating unpacked file",
        "Error reading package file",
        "Error writing unpackaged file",
        "Unable to create folder to extract package file",
    };
    return id >= 0 && id < 7 ? texts[id] : nullptr;
}

/// Reads the bytes as a library package unpacked to "out/lib.zel" in the folder, and checks
/// the promises: the answer is success, or a failure with an id and text of the reader's
/// table (or no id at all, when the unpacked library file did not read); nothing is written
/// outside "out"; a success leaves exactly the library file and its media folder of plain
/// files and folders there, a failure leaves nothing. Empty when every promise held, else
/// what broke. "out" is emptied again, and the manager holds what it held before.
inline std::string CheckAssetPackage(zelsdk_2012_0::KZelSdkManager& manager, const std::string& folder,
                                     const std::string& bytes)
{
    namespace fs = std::filesystem;
    std::error_code ignored;
    const fs::path root(folder);
    fs::remove_all(root / "in", ignored);
    fs::remove_all(root / "out", ignored);
    fs::create_directories(root / "in");
    fs::create_directories(root / "out");
    const std::string package = (root / "in" / "package.zpz").string();
    std::ofstream(package, std::ios::binary | std::ios::trunc) << bytes;

    std::string broken;
    bool read = false;
    const ObjectsAtStart start(manager);
    {
        zelsdk_2012_0::KZelAssetReader reader(manager);
        read = reader.ReadPackagedLibrary(package.c_str(), (root / "out" / "lib.zel").string().c_str());
        const int id = reader.GetLastErrorID();
        if (read && (id != -1 || !reader.GetLibrary()))
            broken += "success with error " + std::to_string(id) + "; ";
        if (!read && id != -1 &&
            (!AssetReaderMessage(id) || std::strcmp(reader.GetLastErrorString(), AssetReaderMessage(id)) != 0))
            broken += "unknown error " + std::to_string(id) + " \"" + reader.GetLastErrorString() + "\"; ";
    }
    for (const auto& entry : fs::directory_iterator(root, ignored)) {
        const std::string name = entry.path().filename().string();
        if (name != "in" && name != "out")
            broken += "wrote " + name + " beside the target; ";
    }
    for (const auto& entry : fs::directory_iterator(root / "in", ignored)) {
        if (entry.path().filename() != "package.zpz")
            broken += "wrote " + entry.path().filename().string() + " beside the package; ";
    }
    for (const auto& entry : fs::directory_iterator(root / "out", ignored)) {
        const std::string name = entry.path().filename().string();
        const bool expected = read && ((name == "lib.zel" && fs::is_regular_file(fs::symlink_status(entry.path()))) ||
                                       (name == "lib.zlm" && fs::is_directory(fs::symlink_status(entry.path()))));
        if (!expected)
            broken += std::string(read ? "success" : "failure") + " left " + name + "; ";
    }
    if (read) {
        for (const auto& entry : fs::recursive_directory_iterator(root / "out" / "lib.zlm", ignored)) {
            const fs::file_status status = fs::symlink_status(entry.path());
            if (!fs::is_regular_file(status) && !fs::is_directory(status))
                broken += "media holds " + entry.path().string() + ", neither file nor folder; ";
        }
    }
    fs::remove_all(root / "out", ignored);
    // A library does not take its members along when it goes: they would meet the next input.
    start.DestroyOthers();
    return broken + start.Left();
}

} // namespace zeltest

#endif
