// Container template files: the input is the file, read for the templates it extends by one
// template object of a manager that lives for the whole run.

#include "fuzzinput.h"

#include "manager/kzelsdkmanager.h"
#include "scene/kzelcontainertemplate.h"
#include "support/leftbehind.h"
#include "support/scratchfolder.h"
#include "support/templatechecks.h"

using namespace zelsdk_2012_0;

namespace {

/// The manager and its template, destroyed when the run ends.
struct Session
{
    Session() : mManager(KZelSdkManager::Create())
    {
        mTemplate = mManager ? KZelContainerTemplate::Create(mManager, "template") : nullptr;
    }
    ~Session()
    {
        if (mManager)
            mManager->Destroy();
    }
    Session(const Session&) = delete;
    Session& operator=(const Session&) = delete;

    KZelSdkManager* mManager;
    KZelContainerTemplate* mTemplate;
};

} // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size)
{
    static const zeltest::ScratchFolder folder;
    static const std::string path = folder / "template.xml";
    static Session session;
    const zeltest::ObjectsAtStart start(*session.mManager);
    zelfuzz::Check(session.mTemplate != nullptr, "a template object is made");
    zeltest::WriteBytes(path, std::string(reinterpret_cast<const char*>(data), size));
    const std::string broken = zeltest::TemplatePromiseBroken(*session.mTemplate, path);
    zelfuzz::Check(broken.empty(), broken);
    const std::string left = start.Left();
    zelfuzz::Check(left.empty(), left);
    return 0;
}
