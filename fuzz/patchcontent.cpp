// A patch's content record and its geometry's content, read from outside bytes: a read that
// succeeds gives a grid the points fill, and writes back; the patch and its layer elements go
// with it.

#include "fuzzinput.h"
#include "support/memorystream.h"

#include "geometry/kzelpatch.h"
#include "manager/kzelsdkmanager.h"

#include <vector>

using namespace zelsdk_2012_0;

namespace {

/// One manager for the whole run, destroyed before the process-wide tables go.
struct Session
{
    Session() : mManager(KZelSdkManager::Create()) {}
    ~Session() { mManager->Destroy(); }
    KZelSdkManager* mManager;
};

} // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size)
{
    static Session session;
    const int objectsAtStart = session.mManager->GetObjectCount();
    KZelPatch* patch = KZelPatch::Create(session.mManager, "patch");
    zeltest::MemoryStream stream(std::vector<unsigned char>(data, data + size));
    if (patch->ContentReadFrom(stream)) {
        zelfuzz::Check(patch->GetControlPointsCount() == patch->GetUCount() * patch->GetVCount(),
                       "a patch read fills its grid");
        zeltest::MemoryStream written;
        zelfuzz::Check(patch->ContentWriteTo(written), "a patch read writes back");
    }
    patch->Destroy();
    zelfuzz::Check(session.mManager->GetObjectCount() == objectsAtStart, "a patch read leaves nothing behind");
    return 0;
}
