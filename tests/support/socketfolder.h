#ifndef ZEL_TESTS_SUPPORT_SOCKETFOLDER_H
#define ZEL_TESTS_SUPPORT_SOCKETFOLDER_H

#include "platform/environment.h"
#include "support/scratchfolder.h"

#include <optional>
#include <string>

namespace zeltest {

/// Points $XDG_RUNTIME_DIR at a scratch folder while it lives, so that the local sockets of a
/// test (and of the child processes it starts) stay apart from every other program's.
class ScopedSocketFolder
{
public:
    ScopedSocketFolder() : mOld(zelsdk_2012_0::platform::GetEnvironmentValue("XDG_RUNTIME_DIR"))
    {
        zelsdk_2012_0::platform::SetEnvironmentValue("XDG_RUNTIME_DIR", mFolder.Path().c_str());
    }
    ~ScopedSocketFolder()
    {
        if (mOld)
            zelsdk_2012_0::platform::SetEnvironmentValue("XDG_RUNTIME_DIR", mOld->c_str());
        else
            zelsdk_2012_0::platform::UnsetEnvironmentValue("XDG_RUNTIME_DIR");
    }
    ScopedSocketFolder(const ScopedSocketFolder&) = delete;
    ScopedSocketFolder& operator=(const ScopedSocketFolder&) = delete;

    /// The folder the sockets go to.
    std::string Sockets() const { return mFolder / "zelsdk-pipes"; }

private:
    ScratchFolder mFolder;
    std::optional<std::string> mOld;
};

} // namespace zeltest

#endif
