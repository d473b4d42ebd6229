// PC2 point-cache files from outside: the input is opened as the PC2 file of a cache, every
// sample is read, and the file is converted to a multi-file cache in a scratch folder
// (tests/support/pc2checks.h).

#include "fuzzinput.h"
#include "fuzzsession.h"

#include "support/leftbehind.h"
#include "support/pc2checks.h"

#include <string>

extern "C" int LLVMFuzzerInitialize(int*, char***)
{
    zelfuzz::Once<zelfuzz::Session>();
    return 0;
}

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size)
{
    auto& session = zelfuzz::Once<zelfuzz::Session>();
    const zeltest::ObjectsAtStart start(*session.mManager);
    const std::string broken =
        zeltest::Pc2PromiseBroken(*session.mManager, std::string(reinterpret_cast<const char*>(data), size),
                                  session.mFolder.Path());
    zelfuzz::Check(broken.empty(), broken);
    const std::string left = start.Left();
    zelfuzz::Check(left.empty(), left);
    return 0;
}
