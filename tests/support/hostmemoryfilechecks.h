#ifndef ZEL_TESTS_SUPPORT_HOSTMEMORYFILECHECKS_H
#define ZEL_TESTS_SUPPORT_HOSTMEMORYFILECHECKS_H

// What the file plug-in's questions about a file image, and its import of one, promise for any
// bytes, checked by the hostmemoryfile fuzz target and by the plug-in suite that replays its
// regressions: a clear answer, a frame count never below 0, every file operation and every
// load ended, and nothing left in the plug-in's SDK manager.

#include "leftbehind.h"

#include "plugin/host/kapplication.h"
#include "plugin/host/kentity.h"
#include "plugin/host/kzeloptions.h"
#include "plugin/zelam.h"
#include "plugin/zelamsdkmanager.h"

#include <string>

namespace zeltest {

/// Empty when every promise held, else the first one broken. The host must be set up (its home
/// folder set).
inline std::string HostMemoryFilePromiseBroken(ZelAM& plugin, const std::string& bytes)
{
    const auto ended = [&plugin]() {
        return plugin.GetSdkScene() == nullptr && plugin.GetEntity() == nullptr &&
               GetICinedex()->GetFileOperationDepth() == 0;
    };
    const ObjectsAtStart start(*ZelAM_GetSdkManager());
    const bool sdkFile = plugin.IsSdkMemoryFile(bytes.data(), bytes.size());
    if (!ended())
        return "the SDK-file question ends its operation";
    KZelOptions options;
    const bool read = plugin.ReadMemoryOptions(bytes.data(), bytes.size(), &options);
    if (!ended())
        return "reading the options ends the operation";
    if (read && options.mFileInfo.mNative && options.mFileInfo.mNonNative)
        return "a file is native or not, never both";
    KEntityScene entity("Scene");
    int frames = -1;
    const bool counted = plugin.GetMemoryFileFrameCount(bytes.data(), bytes.size(), &entity, frames, 30);
    if (!ended())
        return "the frame count ends its operation";
    if (frames < 0)
        return "a frame count is never below 0";
    if (!counted && frames != 0)
        return "an image that was not read counts no frames";
    if (sdkFile && !counted)
        return "an SDK file's takes are counted";
    // The whole road, into an entity of its own: every step runs on what the file holds.
    KEntityScene target("Target");
    plugin.ImportFromMemory(bytes.data(), bytes.size(), &target, nullptr, false, false);
    if (!ended())
        return "an import from memory ends its operation";
    if (target.GetLoadBeginCount() != target.GetLoadEndCount() || target.IsLoading())
        return "a load that begins ends";
    return start.Left();
}

} // namespace zeltest

#endif
