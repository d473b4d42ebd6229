// The file plug-in's motion-file imports from any file: the input is a byte naming the format,
// a byte naming the road (load as a motion file, unattended import with and without the
// options, character batch), then the file (tests/support/hostmotionfilechecks.h). Every
// import answers, ends its file operation and leaves no SDK object behind.

#include "support/hostmotionfilechecks.h"
#include "support/scratchfolder.h"

#include "fuzzhost.h"
#include "fuzzinput.h"

#include <string>

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size)
{
    ZelAM& plugin = zelfuzz::HostPlugin("zelfuzz-motion-");
    static zeltest::ScratchFolder folder;
    const std::string broken = zeltest::HostMotionFilePromiseBroken(
        plugin, std::string(reinterpret_cast<const char*>(data), size), folder.Path());
    zelfuzz::Check(broken.empty(), broken);
    return 0;
}
