// A patch's content record and its geometry's content, read from outside bytes: a read that
// succeeds gives a grid the points fill, and writes back.

#include "fuzzinput.h"
#include "support/memorystream.h"

#include "geometry/kzelpatch.h"
#include "manager/kzelsdkmanager.h"

#include <vector>

using namespace zelsdk_2012_0;

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size)
{
    // A manager per input: what one input leaves behind goes with it.
    KZelSdkManager* manager = KZelSdkManager::Create();
    KZelPatch* patch = KZelPatch::Create(manager, "patch");
    zeltest::MemoryStream stream(std::vector<unsigned char>(data, data + size));
    if (patch->ContentReadFrom(stream)) {
        zelfuzz::Check(patch->GetControlPointsCount() == patch->GetUCount() * patch->GetVCount(),
                       "a patch read fills its grid");
        zeltest::MemoryStream written;
        zelfuzz::Check(patch->ContentWriteTo(written), "a patch read writes back");
    }
    manager->Destroy();
    return 0;
}
