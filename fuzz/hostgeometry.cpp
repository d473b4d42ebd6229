// The plug-in's geometry conversion on whatever geometry a scene file holds: each geometry read
// from the bytes becomes host geometry that keeps its indices in range, and goes back to SDK
// geometry.

#include "platform/tempfiles.h"
#include "plugin/host/khost.h"
#include "plugin/host/klib.h"
#include "plugin/zelamsdkmanager.h"
#include "support/hostgeometrychecks.h"

#include "fuzzinput.h"

#include <cstdlib>
#include <string>

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size)
{
    using namespace zelsdk_2012_0;
    static const std::string home = platform::MakePrivateFolder(platform::TempFolder().c_str(), "zelfuzz-geometry-");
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
    const std::string broken =
        zeltest::HostGeometryPromiseBroken(*plugin, std::string(reinterpret_cast<const char*>(data), size));
    zelfuzz::Check(broken.empty(), broken);
    return 0;
}
