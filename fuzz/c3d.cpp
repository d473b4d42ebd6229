// C3D files imported into a fresh scene: the options pre-scan (with the time-code scan of the
// parameter section), then the read. An import succeeds or says why (error 0 or 3); no
// marker curve gets more keys than the file has 8-byte points, and no more markers are made
// than the file has bytes.

#include "fuzzinput.h"

#include "manager/kzelsdkmanager.h"
#include "support/motionchecks.h"
#include "support/scratchfolder.h"

#include <memory>

using namespace zelsdk_2012_0;

namespace {

/// One manager and one import session for the whole run, destroyed before the process-wide
/// tables go.
struct Session
{
    Session() : mManager(KZelSdkManager::Create()), mImports(new zeltest::MotionImportSession(*mManager)) {}
    ~Session()
    {
        mImports.reset();
        mManager->Destroy();
    }
    KZelSdkManager* mManager;
    std::unique_ptr<zeltest::MotionImportSession> mImports;
    zeltest::ScratchFolder mFolder;
};

} // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size)
{
    static Session session;
    const std::string bytes(reinterpret_cast<const char*>(data), size);
    const std::string broken =
        session.mImports->BrokenMarkerPromise(session.mFolder.Path(), bytes, "c3d", static_cast<long>(size / 8));
    zelfuzz::Check(broken.empty(), broken);
    return 0;
}
