#ifndef ZEL_TESTS_SUPPORT_FIXTURELIBRARIES_H
#define ZEL_TESTS_SUPPORT_FIXTURELIBRARIES_H

// For the test programs built with the fixture libraries (tests/fixtures/plugins).

#include <filesystem>
#include <string>

namespace zeltest {

/// Copies the fixture library (its target name) to the path, readable and runnable by all,
/// writable by the owner only, as an installed library would be.
inline void CopyFixtureLibrary(const char* fixture, const std::string& path)
{
    namespace fs = std::filesystem;
    fs::copy_file(std::string(ZEL_FIXTURE_PLUGIN_DIR) + "/" + fixture + ".so", path,
                  fs::copy_options::overwrite_existing);
    fs::permissions(path, fs::perms::owner_all | fs::perms::group_read | fs::perms::group_exec |
                              fs::perms::others_read | fs::perms::others_exec);
}

} // namespace zeltest

#endif
