// Scenes of arbitrary names and values written by the version-6 writer: a write says why it
// failed, or its file opens, reads through and names every node as the scene did.

#include "fuzzinput.h"

#include "manager/kzelsdkmanager.h"
#include "support/zel6writercheck.h"

#include <memory>
#include <string>

using namespace zelsdk_2012_0;

namespace {

/// One manager for the whole run, given back at its end.
struct Session
{
    Session() : mManager(KZelSdkManager::Create()), mCheck(new zeltest::Zel6WriterCheck(*mManager)) {}
    ~Session()
    {
        mCheck.reset();
        mManager->Destroy();
    }
    KZelSdkManager* mManager;
    std::unique_ptr<zeltest::Zel6WriterCheck> mCheck;
};

} // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size)
{
    static Session session;
    const std::string broken = session.mCheck->Run(std::string(reinterpret_cast<const char*>(data), size));
    zelfuzz::Check(broken.empty(), broken);
    return 0;
}
