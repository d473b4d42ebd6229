// DXF drawings: the input is a byte of reading options (object derivation, welding, reference
// node), then the drawing, written to a scratch folder and read into a new scene. A read
// answers, a failed read says why, and every polygon corner names a control point of its mesh.

#include "fuzzinput.h"
#include "fuzzsession.h"

#include "manager/kzelsdkmanager.h"
#include "support/meshreadchecks.h"
#include "support/scratchfolder.h"

#include <memory>

using namespace zelsdk_2012_0;

namespace {

/// One manager for the whole run, made before the first input and destroyed before the
/// process-wide tables go.
struct Session
{
    Session() : mManager(KZelSdkManager::Create())
    {
        zelfuzz::MakeEveryClassOnce(*mManager);
        mRead.reset(new zeltest::MeshReadSession(*mManager, mFolder.Path()));
    }
    ~Session()
    {
        mRead.reset();
        mManager->Destroy();
    }
    zeltest::ScratchFolder mFolder;
    KZelSdkManager* mManager;
    std::unique_ptr<zeltest::MeshReadSession> mRead;
};

} // namespace

extern "C" int LLVMFuzzerInitialize(int*, char***)
{
    zelfuzz::Once<Session>();
    return 0;
}

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size)
{
    Session& session = zelfuzz::Once<Session>();
    const std::string input(reinterpret_cast<const char*>(data), size);
    const std::string broken = zeltest::BrokenDxfReadPromise(*session.mRead, input);
    zelfuzz::Check(broken.empty(), broken);
    return 0;
}
