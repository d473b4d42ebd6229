// AOA files imported into a fresh scene (the MCD extension reads through the same classes):
// the options pre-scan, then the read. An import succeeds or says why (error 0 or 3); no
// marker curve gets more keys than the file has lines, and no more markers are made than the
// file has bytes.

#include "fuzzinput.h"
#include "fuzzsession.h"

#include "support/motionchecks.h"

#include <algorithm>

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
    const long lines = static_cast<long>(std::count(bytes.begin(), bytes.end(), '\n')) + 1;
    const std::string broken = session.mCheck->BrokenMarkerPromise(session.mFolder.Path(), bytes, "aoa", lines);
    zelfuzz::Check(broken.empty(), broken);
    return 0;
}
