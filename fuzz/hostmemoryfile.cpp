// The file plug-in's questions about a file image in memory (is it an SDK file, its load
// options, its longest take) and its import of the image into a host entity, from any bytes:
// a clear answer, never a negative frame count, every file operation and load ended.

#include "plugin/host/khost.h"
#include "support/hostmemoryfilechecks.h"

#include "fuzzhost.h"
#include "fuzzinput.h"

#include <string>

extern "C" int LLVMFuzzerInitialize(int*, char***)
{
    zelfuzz::HostPlugin("zelfuzz-host-");
    return 0;
}

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size)
{
    ZelAM& plugin = zelfuzz::HostPlugin("zelfuzz-host-");
    // Each input meets a fresh host: nothing a load made (takes, merge batches) piles up.
    KHost_Reset();
    const std::string broken =
        zeltest::HostMemoryFilePromiseBroken(plugin, std::string(reinterpret_cast<const char*>(data), size));
    zelfuzz::Check(broken.empty(), broken);
    return 0;
}
