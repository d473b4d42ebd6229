// Implementation description files come from outside: each input is read as one through the
// lookup of every rendering target, which must answer null or an implementation of that
// target, attached to the object, and leave no search project behind.

#include "fuzzinput.h"

#include "manager/kzelsdkmanager.h"
#include "support/implementationfilechecks.h"
#include "support/leftbehind.h"
#include "support/scratchfolder.h"

#include <string>

using namespace zelsdk_2012_0;

namespace {

/// One manager and one scratch folder for the whole run, given back at its end.
struct Session
{
    Session() : mManager(KZelSdkManager::Create()) {}
    ~Session() { mManager->Destroy(); }
    zeltest::ScratchFolder mFolder;
    KZelSdkManager* mManager;
};

} // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size)
{
    static Session session;
    const zeltest::ObjectsAtStart start(*session.mManager);
    const std::string bytes(reinterpret_cast<const char*>(data), size);
    const std::string problem = zeltest::CheckImplementationFile(*session.mManager, session.mFolder.Path(), bytes);
    zelfuzz::Check(problem.empty(), problem);
    const std::string left = start.Left();
    zelfuzz::Check(left.empty(), left);
    return 0;
}
