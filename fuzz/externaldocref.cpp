// The external document loader on any files: the input is a main file and the files it may
// refer to, each after a line ";--file--" (tests/support/externaldocrefchecks.h). The main file
// is read with the loader bound to its scene; the import answers, what was loaded unloads, and
// nothing of one input is left for the next.

#include "fuzzinput.h"
#include "fuzzsession.h"

#include "support/externaldocrefchecks.h"

#include <string>

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size)
{
    static zelfuzz::Session session;
    const std::string broken = zeltest::ExternalDocRefPromiseBroken(
        *session.mManager, std::string(reinterpret_cast<const char*>(data), size), session.mFolder.Path());
    zelfuzz::Check(broken.empty(), broken);
    return 0;
}
