#ifndef ZEL_FUZZ_FUZZHOST_H
#define ZEL_FUZZ_FUZZHOST_H

#include "platform/tempfiles.h"
#include "plugin/host/khost.h"
#include "plugin/host/klib.h"
#include "plugin/zelamsdkmanager.h"

#include <cstdlib>
#include <string>

namespace zelfuzz {

/// The file plug-in of the stand-in host, made once per process with its home in a private
/// folder named from the prefix. The plug-in and its SDK manager live for the process; they go
/// before the leak check, and before the statics that the manager's making set up.
inline ZelAM& HostPlugin(const char* folderPrefix)
{
    namespace platform = zelsdk_2012_0::platform;
    static const std::string home = platform::MakePrivateFolder(platform::TempFolder().c_str(), folderPrefix);
    static ZelAM* plugin = [] {
        KLib_SetUserDirectory(home.c_str());
        KLib_SetMasterDirectory(home.c_str());
        auto* made = new ZelAM();
        ZelAM_GetSdkManager();
        std::atexit([] {
            delete plugin;
            ZelAM_ReleaseSdkManager();
        });
        return made;
    }();
    return *plugin;
}

} // namespace zelfuzz

#endif
