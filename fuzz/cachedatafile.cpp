// Data files of multi-file caches from outside: the input is the ".qm" of a one-file cache
// beside a fixed two-channel description, and every channel is read at every listed time,
// exactly, between samples in every interpolation mode and with multi-channel fetching
// (tests/support/vqcachechecks.h).

#include "fuzzinput.h"
#include "fuzzsession.h"

#include "support/scratchfolder.h"
#include "support/vqcachechecks.h"

#include <string>

namespace {

/// The folder with the fixed description, made once for the run.
struct Described
{
    zeltest::ScratchFolder mFolder;
    bool mWritten = zeltest::WriteFuzzDescription(mFolder.Path());
};

} // namespace

extern "C" int LLVMFuzzerInitialize(int*, char***)
{
    zelfuzz::Once<Described>();
    return 0;
}

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size)
{
    const Described& described = zelfuzz::Once<Described>();
    zelfuzz::Check(described.mWritten, "the fixed description cannot be written");
    const std::string broken = zeltest::CacheDataFilePromiseBroken(std::string(reinterpret_cast<const char*>(data), size),
                                                                   described.mFolder.Path());
    zelfuzz::Check(broken.empty(), broken);
    return 0;
}
