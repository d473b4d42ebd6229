// C3D files imported into a fresh scene: the options pre-scan (with the time-code scan of the
// parameter section), then the read. An import succeeds or says why (error 0 or 3); no
// marker curve gets more keys than the file has 8-byte points, and no more markers are made
// than the file has bytes.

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
    const std::string broken =
        session.mCheck->BrokenMarkerPromise(session.mFolder.Path(), bytes, "c3d", static_cast<long>(size / 8));
    zelfuzz::Check(broken.empty(), broken);
    return 0;
}
