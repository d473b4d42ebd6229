// Acclaim skeleton files imported into a fresh scene: the options step, then the read. An
// import succeeds or says why (error 0, 3 or 9), a failed one leaves no skeleton, and the
// scene gets no more nodes than the file can describe.

#include "fuzzinput.h"
#include "fuzzsession.h"

#include "support/acclaimchecks.h"

namespace {

/// One manager and one import session for the whole run, made before the first input.
using Session = zelfuzz::CheckSession<zeltest::AcclaimImportSession>;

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
    const std::string broken = session.mCheck->BrokenPromise(session.mFolder.Path(), bytes, nullptr);
    zelfuzz::Check(broken.empty(), broken);
    return 0;
}
