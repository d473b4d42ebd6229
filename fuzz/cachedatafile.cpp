// Data files of multi-file caches from outside: the input is the ".qm" of a one-file cache
// beside a fixed two-channel description, and every channel is read at every listed time,
// exactly, between samples in every interpolation mode and with multi-channel fetching
// (tests/support/vqcachechecks.h).

#include "fuzzinput.h"

#include "support/scratchfolder.h"
#include "support/vqcachechecks.h"

#include <string>

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size)
{
    static zeltest::ScratchFolder folder;
    static const bool described = zeltest::WriteFuzzDescription(folder.Path());
    zelfuzz::Check(described, "the fixed description cannot be written");
    const std::string broken =
        zeltest::CacheDataFilePromiseBroken(std::string(reinterpret_cast<const char*>(data), size), folder.Path());
    zelfuzz::Check(broken.empty(), broken);
    return 0;
}
