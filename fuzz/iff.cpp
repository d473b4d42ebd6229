// IFF files of the cache library from outside: the bytes are opened as a file through the plain
// entry point the cache uses and walked twice, with vqIffFile::Parse (a hook reading every chunk)
// and with FlEnterGroup and FlReadChunk. The promises (tests/support/iffchecks.h): every walk ends
// at the end or with an error code, and no block larger than the file is allocated.

#include "fuzzinput.h"

#include "support/iffchecks.h"
#include "support/scratchfolder.h"

#include <string>

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size)
{
    static zeltest::ScratchFolder folder;
    const std::string broken =
        zeltest::IffPromiseBroken(std::string(reinterpret_cast<const char*>(data), size), folder / "input.iff");
    zelfuzz::Check(broken.empty(), broken);
    return 0;
}
