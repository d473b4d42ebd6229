// The file plug-in's motion-file imports from any file: the input is a byte naming the format,
// a byte naming the road (load as a motion file, unattended import with and without the
// options, character batch), then the file (tests/support/hostmotionfilechecks.h). Every
// import answers, ends its file operation and leaves no SDK object behind.

#include "plugin/host/khost.h"
#include "support/hostmotionfilechecks.h"
#include "support/scratchfolder.h"

#include "fuzzhost.h"
#include "fuzzinput.h"
#include "fuzzsession.h"

#include <string>

extern "C" int LLVMFuzzerInitialize(int*, char***)
{
    zelfuzz::HostPlugin("zelfuzz-motion-");
    zelfuzz::PristineClassDefaults(*ZelAM_GetSdkManager());
    KHost_Reset();
    return 0;
}

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size)
{
    ZelAM& plugin = zelfuzz::HostPlugin("zelfuzz-motion-");
    zelfuzz::PristineClassDefaults(*ZelAM_GetSdkManager());
    static zeltest::ScratchFolder folder;
    const std::string broken = zeltest::HostMotionFilePromiseBroken(
        plugin, std::string(reinterpret_cast<const char*>(data), size), folder.Path());
    zelfuzz::Check(broken.empty(), broken);
    // The check resets the host before each import; resetting it after as well frees what the
    // import made (models, takes) within the input, so libFuzzer does not take it for memory
    // kept and run the input again.
    KHost_Reset();
    return 0;
}
