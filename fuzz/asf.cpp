// Acclaim skeleton files imported into a fresh scene: the options step, then the read. An
// import succeeds or says why (error 0, 3 or 9), a failed one leaves no skeleton, and the
// scene gets no more nodes than the file can describe.

#include "fuzzinput.h"

#include "manager/kzelsdkmanager.h"
#include "support/acclaimchecks.h"
#include "support/scratchfolder.h"

#include <memory>

using namespace zelsdk_2012_0;

namespace {

/// One manager and one import session for the whole run, destroyed before the process-wide
/// tables go.
struct Session
{
    Session() : mManager(KZelSdkManager::Create()), mImports(new zeltest::AcclaimImportSession(*mManager)) {}
    ~Session()
    {
        mImports.reset();
        mManager->Destroy();
    }
    KZelSdkManager* mManager;
    std::unique_ptr<zeltest::AcclaimImportSession> mImports;
    zeltest::ScratchFolder mFolder;
};

} // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size)
{
    static Session session;
    const std::string bytes(reinterpret_cast<const char*>(data), size);
    const std::string broken = session.mImports->BrokenPromise(session.mFolder.Path(), bytes, nullptr);
    zelfuzz::Check(broken.empty(), broken);
    return 0;
}
