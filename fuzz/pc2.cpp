// PC2 point-cache files from outside: the input is opened as the PC2 file of a cache, every
// sample is read, and the file is converted to a multi-file cache in a scratch folder
// (tests/support/pc2checks.h).

#include "fuzzinput.h"

#include "manager/kzelsdkmanager.h"
#include "support/pc2checks.h"
#include "support/scratchfolder.h"

#include <string>

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size)
{
    using namespace zelsdk_2012_0;
    static zeltest::ScratchFolder folder;
    static KZelSdkManager* manager = KZelSdkManager::Create();
    zelfuzz::Check(manager != nullptr, "no manager");
    const std::string broken =
        zeltest::Pc2PromiseBroken(*manager, std::string(reinterpret_cast<const char*>(data), size), folder.Path());
    zelfuzz::Check(broken.empty(), broken);
    return 0;
}
