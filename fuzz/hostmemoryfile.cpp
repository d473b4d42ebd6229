// The file plug-in's questions about a file image in memory (is it an SDK file, its load
// options, its longest take) and its import of the image into a host entity, from any bytes:
// a clear answer, never a negative frame count, every file operation and load ended.

#include "platform/tempfiles.h"
#include "plugin/host/khost.h"
#include "plugin/host/klib.h"
#include "plugin/zelamsdkmanager.h"
#include "support/hostmemoryfilechecks.h"

#include "fuzzinput.h"

#include <cstdlib>
#include <string>

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size)
{
    using namespace zelsdk_2012_0;
    static const std::string home = platform::MakePrivateFolder(platform::TempFolder().c_str(), "zelfuzz-host-");
    static ZelAM* plugin = [] {
        KLib_SetUserDirectory(home.c_str());
        KLib_SetMasterDirectory(home.c_str());
        auto* made = new ZelAM();
        // The plug-in and its SDK manager live for the process; they go before the leak check,
        // and before the statics that the manager's making set up.
        ZelAM_GetSdkManager();
        std::atexit([] {
            delete plugin;
            ZelAM_ReleaseSdkManager();
        });
        return made;
    }();
    // Each input meets a fresh host: nothing a load made (takes, merge batches) piles up.
    KHost_Reset();
    const std::string broken =
        zeltest::HostMemoryFilePromiseBroken(*plugin, std::string(reinterpret_cast<const char*>(data), size));
    zelfuzz::Check(broken.empty(), broken);
    return 0;
}
