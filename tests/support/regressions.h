#ifndef ZEL_TESTS_SUPPORT_REGRESSIONS_H
#define ZEL_TESTS_SUPPORT_REGRESSIONS_H

#include <algorithm>
#include <filesystem>
#include <fstream>
#include <iterator>
#include <string>
#include <vector>

namespace zeltest {

/// One input that once made a fuzz target fail.
struct RegressionInput
{
    std::string mName;
    std::string mBytes;
};

/// The inputs kept in tests/<folder>/regressions/<target>/, in name order. The suites replay
/// them through the reader the target exercises and expect a clear answer from each.
inline std::vector<RegressionInput> RegressionInputs(const char* folder, const char* target)
{
    const std::filesystem::path directory =
        std::filesystem::path(ZEL_SOURCE_DIR) / ".." / "tests" / folder / "regressions" / target;
    std::vector<RegressionInput> inputs;
    std::error_code error;
    for (const auto& entry : std::filesystem::directory_iterator(directory, error)) {
        if (!entry.is_regular_file())
            continue;
        std::ifstream file(entry.path(), std::ios::binary);
        inputs.push_back({entry.path().filename().string(),
                          std::string(std::istreambuf_iterator<char>(file), std::istreambuf_iterator<char>())});
    }
    std::sort(inputs.begin(), inputs.end(),
              [](const RegressionInput& a, const RegressionInput& b) { return a.mName < b.mName; });
    return inputs;
}

/// The fuzz target's seeds in fuzz/corpus/<target>/, added after the inputs given, in the
/// order the folder lists them.
inline void AddSeedInputs(std::vector<RegressionInput>& inputs, const char* target)
{
    const std::filesystem::path seeds = std::filesystem::path(ZEL_SOURCE_DIR) / ".." / "fuzz" / "corpus" / target;
    std::error_code error;
    for (const auto& entry : std::filesystem::directory_iterator(seeds, error)) {
        std::ifstream file(entry.path(), std::ios::binary);
        inputs.push_back({entry.path().filename().string(),
                          std::string(std::istreambuf_iterator<char>(file), std::istreambuf_iterator<char>())});
    }
}

} // namespace zeltest

#endif
