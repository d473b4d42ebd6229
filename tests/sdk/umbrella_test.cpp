// The umbrella header is the public interface: every header of the library that is meant for
// callers must be reachable through it, and it must compile on its own.

#include "zelsdk.h"

#include <gtest/gtest.h>

#include <filesystem>
#include <fstream>
#include <sstream>
#include <string>

namespace {

std::string ReadAll(const std::filesystem::path& path)
{
    std::ifstream in(path);
    std::stringstream text;
    text << in.rdbuf();
    return text.str();
}

} // namespace

TEST(UmbrellaHeader, IncludesEveryPublicHeader)
{
    const std::filesystem::path source = ZEL_SOURCE_DIR;
    const std::string umbrella = ReadAll(source / "zelsdk.h");
    ASSERT_FALSE(umbrella.empty());

    int checked = 0;
    for (const auto& entry : std::filesystem::recursive_directory_iterator(source)) {
        if (!entry.is_regular_file() || entry.path().extension() != ".h")
            continue;
        const std::string relative = std::filesystem::relative(entry.path(), source).generic_string();
        // The platform layer and headers marked as internal stay out.
        if (relative == "zelsdk.h" || relative.rfind("platform/", 0) == 0)
            continue;
        if (ReadAll(entry.path()).find("// Internal: not part of the interface.") != std::string::npos)
            continue;
        ++checked;
        EXPECT_NE(umbrella.find("#include \"" + relative + "\""), std::string::npos) << relative;
    }
    EXPECT_GT(checked, 0);
}
