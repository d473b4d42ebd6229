// An Acclaim skeleton file (the input's first field) and a motion file (the rest) imported in
// turn over one IO settings, as a program pairs them. Each import succeeds or says why (error
// 0, 3 or 9), and no curve gets more keys than the motion file has lines.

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
    zelfuzz::Input input(data, size);
    const std::string skeleton = input.Field();
    const std::string motion = input.Rest();
    const std::string broken = session.mImports->BrokenPromise(session.mFolder.Path(), skeleton, &motion);
    zelfuzz::Check(broken.empty(), broken);
    return 0;
}
