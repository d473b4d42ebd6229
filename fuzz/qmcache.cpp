// Multi-file caches read through the SDK cache: the input is a byte of choices, a description,
// a zero byte and the data files (tests/support/qmcachechecks.h). Every channel is asked about
// and read in its value type, a vector channel is converted to PC2, and the cache is read again
// fetching channels together and reading ahead on a thread when the input asks.

#include "fuzzinput.h"
#include "fuzzsession.h"

#include "support/qmcachechecks.h"

#include <string>

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size)
{
    static zelfuzz::Session session;
    const int objectsAtStart = session.mManager->GetObjectCount();
    const std::string broken = zeltest::QMCachePromiseBroken(
        *session.mManager, std::string(reinterpret_cast<const char*>(data), size), session.mFolder.Path());
    zelfuzz::Check(broken.empty(), broken);
    zelfuzz::Check(session.mManager->GetObjectCount() == objectsAtStart, "a cache read leaves no object behind");
    return 0;
}
