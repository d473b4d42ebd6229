// The umbrella header is the public interface: every header of the library that is meant for
// callers must be reachable through it, and it must compile on its own.

#include "zelsdk.h"

#include <gtest/gtest.h>

#include <filesystem>
#include <fstream>
#include <set>
#include <sstream>
#include <string>
#include <vector>

namespace {

std::string ReadAll(const std::filesystem::path& path)
{
    std::ifstream in(path);
    std::stringstream text;
    text << in.rdbuf();
    return text.str();
}

const char* const kInternalMark = "// Internal: not part of the interface.";

/// The headers of the library that the umbrella header brings in, directly or through the
/// headers it includes: quoted includes, found from the source root or beside the includer.
std::set<std::string> ReachedFromUmbrella(const std::filesystem::path& source)
{
    std::set<std::string> reached;
    std::vector<std::filesystem::path> pending{source / "zelsdk.h"};
    while (!pending.empty()) {
        const std::filesystem::path header = pending.back();
        pending.pop_back();
        std::istringstream lines(ReadAll(header));
        for (std::string line; std::getline(lines, line);) {
            const size_t start = line.find_first_not_of(" \t");
            if (start == std::string::npos || line.compare(start, 8, "#include") != 0)
                continue;
            const size_t open = line.find('"', start);
            const size_t close = open == std::string::npos ? open : line.find('"', open + 1);
            if (close == std::string::npos)
                continue;
            const std::string name = line.substr(open + 1, close - open - 1);
            std::filesystem::path found = source / name;
            if (!std::filesystem::exists(found))
                found = header.parent_path() / name;
            if (!std::filesystem::exists(found))
                continue;
            const std::string relative =
                std::filesystem::relative(std::filesystem::canonical(found), std::filesystem::canonical(source))
                    .generic_string();
            if (reached.insert(relative).second)
                pending.push_back(found);
        }
    }
    return reached;
}

} // namespace

// Every header under the source root, the platform layer's too, is either marked internal or
// reachable through the umbrella header: a caller who includes the one header can use it.
TEST(UmbrellaHeader, ReachesEveryHeaderNotMarkedInternal)
{
    const std::filesystem::path source = ZEL_SOURCE_DIR;
    const std::set<std::string> reached = ReachedFromUmbrella(source);
    ASSERT_FALSE(reached.empty());

    int checked = 0;
    for (const auto& entry : std::filesystem::recursive_directory_iterator(source)) {
        if (!entry.is_regular_file() || entry.path().extension() != ".h")
            continue;
        const std::string relative = std::filesystem::relative(entry.path(), source).generic_string();
        if (relative == "zelsdk.h" || ReadAll(entry.path()).find(kInternalMark) != std::string::npos)
            continue;
        ++checked;
        EXPECT_EQ(reached.count(relative), 1u) << relative << " is neither reached nor marked internal";
    }
    EXPECT_GT(checked, 0);
}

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

// The surface evaluators, which the geometry converter takes from callers, are usable through
// the umbrella header alone.
TEST(UmbrellaHeader, GivesTheSurfaceEvaluators)
{
    using namespace zelsdk_2012_0;
    KZELSurfaceEvaluator* evaluator = ZELCreateGeneralUniformSurface(KZelPatch::eLinear, KZelPatch::eLinear);
    ASSERT_NE(evaluator, nullptr);
    KZelVector4 points[4] = {KZelVector4(0, 0, 0), KZelVector4(1, 0, 0), KZelVector4(0, 1, 0), KZelVector4(1, 1, 0)};
    evaluator->SetControlPoints(points, 2, 2);
    evaluator->SetUStep(2);
    evaluator->SetVStep(2);
    EXPECT_EQ(evaluator->GetUCount(), 3u);
    EXPECT_EQ(evaluator->GetVCount(), 3u);
    KZelVector4 samples[9];
    KZelVector4 normals[9];
    evaluator->SetDestinationPoints(samples);
    evaluator->SetDestinationNormals(normals);
    evaluator->Evaluate(nullptr);
    EXPECT_DOUBLE_EQ(samples[4][0], 0.5);
    EXPECT_DOUBLE_EQ(samples[4][1], 0.5);
    ZelSdkFreeObject(evaluator);
}
