// The 3DS chunk toolkit over any bytes: read as a database, every chunk loaded and the tree
// written back, then the written file read and written again. Each step ends with the
// toolkit's errors or with a file whose every length field is its subtree's size (the promises
// of support/ftk3dspromises.h). Input: the file's bytes.

#include "fuzzinput.h"

#include "support/ftk3dspromises.h"
#include "support/scratchfolder.h"

#include <string>

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size)
{
    static const zeltest::ScratchFolder folder;
    const std::string broken =
        zeltest::Ftk3dsBrokenPromise(folder.Path(), std::string(reinterpret_cast<const char*>(data), size));
    zelfuzz::Check(broken.empty(), broken);
    return 0;
}
