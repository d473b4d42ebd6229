// The external document loader on any files: the input is a main file and the files it may
// refer to, each after a line ";--file--" (tests/support/externaldocrefchecks.h). The main file
// is read with the loader bound to its scene; the import answers, what was loaded unloads, and
// nothing of one input is left for the next.

#include "fuzzinput.h"

#include "manager/kzelsdkmanager.h"
#include "support/externaldocrefchecks.h"
#include "support/scratchfolder.h"

#include <string>

using namespace zelsdk_2012_0;

namespace {

/// One manager for the whole run, destroyed before the process-wide tables go.
struct Session
{
    Session() : mManager(KZelSdkManager::Create()) {}
    ~Session() { mManager->Destroy(); }
    KZelSdkManager* mManager;
    zeltest::ScratchFolder mFolder;
};

} // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size)
{
    static Session session;
    const std::string broken = zeltest::ExternalDocRefPromiseBroken(
        *session.mManager, std::string(reinterpret_cast<const char*>(data), size), session.mFolder.Path());
    zelfuzz::Check(broken.empty(), broken);
    return 0;
}
