// The UI definition document reader: the input parsed as a UI document, validated, imported
// into a definition and built into a tree of recording nodes (tests/support/uidocumentchecks.h).

#include "fuzzinput.h"

#include "manager/kzelsdkmanager.h"
#include "support/uidocumentchecks.h"

#include <string>

using namespace zelsdk_2012_0;

namespace {

/// One manager for the whole run, destroyed before the process-wide tables go. Every object
/// an input makes is destroyed again.
struct Session
{
    Session() : mManager(KZelSdkManager::Create()) {}
    ~Session() { mManager->Destroy(); }
    Session(const Session&) = delete;
    Session& operator=(const Session&) = delete;

    KZelSdkManager* mManager;
};

} // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size)
{
    static Session session;
    const zeltest::UIDocumentOutcome outcome =
        zeltest::CheckUIDocument(*session.mManager, std::string(reinterpret_cast<const char*>(data), size));
    zelfuzz::Check(outcome.mBroken.empty(), outcome.mBroken);
    return 0;
}
