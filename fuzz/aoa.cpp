// AOA files imported into a fresh scene (the MCD extension reads through the same classes):
// the options pre-scan, then the read. An import succeeds or says why (error 0 or 3); no
// marker curve gets more keys than the file has lines, and no more markers are made than the
// file has bytes.

#include "fuzzinput.h"

#include "manager/kzelsdkmanager.h"
#include "support/motionchecks.h"
#include "support/scratchfolder.h"

#include <algorithm>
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
    const long lines = static_cast<long>(std::count(bytes.begin(), bytes.end(), '\n')) + 1;
    const std::string broken = session.mImports->BrokenMarkerPromise(session.mFolder.Path(), bytes, "aoa", lines);
    zelfuzz::Check(broken.empty(), broken);
    return 0;
}
