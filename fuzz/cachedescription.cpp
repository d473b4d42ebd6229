// Multi-file cache descriptions from outside: the input is read as a description, every
// channel is queried through an accessor, and a description that reads is written and read
// back the same (tests/support/vqcachechecks.h).

#include "fuzzinput.h"

#include "support/scratchfolder.h"
#include "support/vqcachechecks.h"

#include <string>

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size)
{
    static zeltest::ScratchFolder folder;
    const std::string broken =
        zeltest::CacheDescriptionPromiseBroken(std::string(reinterpret_cast<const char*>(data), size), folder.Path());
    zelfuzz::Check(broken.empty(), broken);
    return 0;
}
