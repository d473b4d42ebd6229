// Library packages come from outside: each input is read as a zip package unpacked into a
// scratch library path, which must succeed or fail with an error of the reader's table, and
// never write outside the target folder.

#include "fuzzinput.h"
#include "fuzzsession.h"

#include "support/assetpackagechecks.h"

#include <string>

extern "C" int LLVMFuzzerInitialize(int*, char***)
{
    zelfuzz::Once<zelfuzz::Session>();
    return 0;
}

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size)
{
    auto& session = zelfuzz::Once<zelfuzz::Session>();
    const std::string bytes(reinterpret_cast<const char*>(data), size);
    const std::string problem = zeltest::CheckAssetPackage(*session.mManager, session.mFolder.Path(), bytes);
    zelfuzz::Check(problem.empty(), problem);
    return 0;
}
