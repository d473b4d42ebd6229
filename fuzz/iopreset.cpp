// IO-settings presets: a document read into a fresh settings tree, twice, which must create
// no node and change nothing the second time.

#include "fuzzinput.h"
#include "fuzzsession.h"

#include "support/leftbehind.h"
#include "support/presetchecks.h"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size)
{
    static zelfuzz::Session session;
    const zeltest::ObjectsAtStart start(*session.mManager);
    const std::string bytes(reinterpret_cast<const char*>(data), size);
    const std::string broken = zeltest::BrokenPresetPromise(*session.mManager, session.mFolder.Path(), bytes);
    zelfuzz::Check(broken.empty(), broken);
    const std::string left = start.Left();
    zelfuzz::Check(left.empty(), left);
    return 0;
}
