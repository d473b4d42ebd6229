#ifndef ZEL_TESTS_SUPPORT_FTK3DSPROMISES_H
#define ZEL_TESTS_SUPPORT_FTK3DSPROMISES_H

// What the 3DS chunk toolkit promises for any file: reading it as a database, loading every
// chunk and writing it back ends either with the toolkit's errors (and no file written) or
// with a file whose root length is its size, which reads again and writes back byte for byte
// (so every length field in it is the size of its subtree). The fuzz target ftk3ds and the
// formats suite check the same promises.

#include "formats/mesh/3ds/toolkit/chunkdb3ds.h"
#include "formats/mesh/3ds/toolkit/ftkfile3ds.h"
#include "support/scratchfolder.h"

#include <cstdint>
#include <filesystem>
#include <string>

namespace zeltest {

/// Reads, loads and writes one file with the toolkit, then leaves its state clean. False when
/// the toolkit ended with an error; broken names a promise it broke on the way.
inline bool Ftk3dsCopy(const std::string& from, const std::string& to, std::string& broken)
{
    using namespace zelsdk_2012_0;
    FtkCloseAllFiles();
    FtkClearErrors();
    chunkdb3ds* database = nullptr;
    ftkfile3ds* input = FtkOpenFile(from.c_str(), "rb");
    FtkCreateDatabase(&database);
    if (input)
        FtkReadDatabase(input, database);
    if (!FtkErrorPending())
        FtkLoadDatabase(database);
    FtkCloseFile(input);
    if (!FtkErrorPending()) {
        ftkfile3ds* output = FtkOpenFile(to.c_str(), "wb");
        FtkWriteDatabase(output, database);
        FtkCloseFile(output);
    }
    FtkReleaseDatabase(&database);
    const bool failed = FtkErrorPending();
    std::error_code ignored;
    const bool written = std::filesystem::exists(to, ignored);
    if (failed && FtkErrorList()[0].code == 0)
        broken = "an error is pending and none is recorded";
    else if (failed && written)
        broken = "a failed write left a file";
    else if (!failed && !written)
        broken = "a write without an error left no file";
    FtkCloseAllFiles();
    FtkClearErrors();
    return !failed;
}

/// The promise the toolkit broke for these bytes, or empty. The folder receives the files.
inline std::string Ftk3dsBrokenPromise(const std::string& folder, const std::string& bytes)
{
    const std::string input = folder + "/input.3ds";
    const std::string output = folder + "/output.3ds";
    const std::string again = folder + "/again.3ds";
    std::error_code ignored;
    std::filesystem::remove(output, ignored);
    std::filesystem::remove(again, ignored);
    WriteBytes(input, bytes);

    std::string broken;
    if (!Ftk3dsCopy(input, output, broken))
        return broken;
    const std::string written = ReadBytes(output);
    uint32_t rootLength = 0;
    for (int i = 5; i >= 2 && written.size() >= 6; --i)
        rootLength = rootLength << 8 | static_cast<uint8_t>(written[i]);
    if (written.size() < 6 || rootLength != written.size())
        return "the written root's length is not the file's size";
    if (!Ftk3dsCopy(output, again, broken))
        return broken.empty() ? "a written file does not read again" : broken;
    if (!broken.empty())
        return broken;
    if (ReadBytes(again) != written)
        return "a written file does not write back the same bytes";
    return std::string();
}

} // namespace zeltest

#endif
