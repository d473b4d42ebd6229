// HTR files imported into a fresh scene: the options pre-scan, then the read. An import
// succeeds or says why (error 0 or 3), and no curve gets more keys than the file has lines.

#include "fuzzinput.h"
#include "fuzzsession.h"

#include "support/motionchecks.h"

namespace {

/// One manager and one import session for the whole run, made before the first input.
using Session = zelfuzz::CheckSession<zeltest::MotionImportSession>;

} // namespace

extern "C" int LLVMFuzzerInitialize(int*, char***)
{
    zelfuzz::Once<Session>();
    return 0;
}

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size)
{
    Session& session = zelfuzz::Once<Session>();
    const std::string bytes(reinterpret_cast<const char*>(data), size);
    const std::string broken = session.mCheck->BrokenPromise(session.mFolder.Path(), bytes, "htr");
    zelfuzz::Check(broken.empty(), broken);
    return 0;
}
