// Images: a byte choosing conversion, copy into an image, copy within one image, buffer or
// resize, then its formats, sizes, signed coordinates, filter and pixels. Conversions write
// only the pixels asked for, copies change only their clipped rectangle, locks hand out the
// whole image or nothing, and resizes give the size asked for (tests/support/imagechecks.h).
// Blocks of more than 4 MiB are refused, as by a machine short of memory.

#include "fuzzinput.h"

#include "manager/kzelsdkmanager.h"
#include "support/imagechecks.h"
#include "support/leftbehind.h"

#include <string>

using namespace zelsdk_2012_0;

namespace {

/// The manager of the whole run, destroyed when it ends.
struct Session
{
    Session() : mManager(KZelSdkManager::Create()) {}
    ~Session()
    {
        if (mManager)
            mManager->Destroy();
    }
    Session(const Session&) = delete;
    Session& operator=(const Session&) = delete;

    KZelSdkManager* mManager;
};

} // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size)
{
    static Session session;
    if (!session.mManager)
        return 0;
    const zeltest::ObjectsAtStart start(*session.mManager);
    const zeltest::ImageAllocationLimit limit;
    const std::string input(reinterpret_cast<const char*>(data), size);
    const std::string broken = zeltest::CheckImageInput(*session.mManager, input);
    zelfuzz::Check(broken.empty(), broken);
    const std::string left = start.Left();
    zelfuzz::Check(left.empty(), left);
    return 0;
}
