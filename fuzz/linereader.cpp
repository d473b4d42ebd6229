// The file line readers: one file read by a script of line, word, number and byte reads
// through a plain file, a cached file and a memory file, then line by line with KFgets. All
// must read the same.

#include "fuzzinput.h"

#include "support/filereaders.h"
#include "support/scratchfolder.h"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size)
{
    static const zeltest::ScratchFolder folder;
    static const std::string path = folder / "lines.txt";
    const zeltest::ReadScript script(std::string(reinterpret_cast<const char*>(data), size));
    zeltest::WriteBytes(path, script.mContent);
    const std::string broken = zeltest::ReadersDisagree(script, path);
    zelfuzz::Check(broken.empty(), broken);
    return 0;
}
