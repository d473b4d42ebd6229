// Asset description documents come from outside: each input is the top description document
// of a scratch library folder holding a fixed DTD and a few documents to name. The build must
// answer, and nothing outside the folder may be read or fetched.

#include "fuzzinput.h"
#include "fuzzsession.h"

#include "manager/kzelsdkmanager.h"
#include "object/kzelmessage.h"
#include "support/assetdescriptionchecks.h"
#include "support/scratchfolder.h"

#include <string>

using namespace zelsdk_2012_0;

namespace {

/// Drops the builder's messages: they are many and are not what is checked.
class Silence : public KZelMessageListener
{
public:
    void ReceiveLogMessage(KZelMessage*) override {}
};

struct Session
{
    Session() : mManager(KZelSdkManager::Create())
    {
        zelfuzz::MakeEveryClassOnce(*mManager);
        zeltest::PrepareAssetDescriptionFolder(mFolder.Path());
        mManager->GetMessageEmitter().AddListener(mSilence);
    }
    ~Session()
    {
        mManager->GetMessageEmitter().RemoveListener(mSilence);
        mManager->Destroy();
    }
    zeltest::ScratchFolder mFolder;
    Silence mSilence;
    KZelSdkManager* mManager;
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
    const std::string document(reinterpret_cast<const char*>(data), size);
    const std::string problem = zeltest::CheckAssetDescription(*session.mManager, session.mFolder.Path(), document);
    zelfuzz::Check(problem.empty(), problem);
    return 0;
}
