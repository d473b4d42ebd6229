// The file plug-in's questions about a file image in memory (is it an SDK file, its load
// options, its longest take) and its import of the image into a host entity, from any bytes:
// a clear answer, never a negative frame count, every file operation and load ended.

#include "plugin/host/khost.h"
#include "support/hostmemoryfilechecks.h"

#include "fuzzhost.h"
#include "fuzzinput.h"
#include "fuzzsession.h"

#include <string>

extern "C" int LLVMFuzzerInitialize(int*, char***)
{
    zelfuzz::HostPlugin("zelfuzz-host-");
    zelfuzz::PristineClassDefaults(*ZelAM_GetSdkManager());
    KHost_Reset();
    return 0;
}

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size)
{
    ZelAM& plugin = zelfuzz::HostPlugin("zelfuzz-host-");
    zelfuzz::PristineClassDefaults(*ZelAM_GetSdkManager());
    const std::string broken =
        zeltest::HostMemoryFilePromiseBroken(plugin, std::string(reinterpret_cast<const char*>(data), size));
    zelfuzz::Check(broken.empty(), broken);
    // Each input leaves a fresh host for the next: what its load made (takes, merge batches)
    // goes within the input, so libFuzzer does not take it for memory kept and run it again.
    KHost_Reset();
    return 0;
}
