// An Acclaim skeleton file (the input's first field) and a motion file (the rest) imported in
// turn over one IO settings, as a program pairs them. Each import succeeds or says why (error
// 0, 3 or 9), and no curve gets more keys than the motion file has lines.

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
    zelfuzz::Input input(data, size);
    const std::string skeleton = input.Field();
    const std::string motion = input.Rest();
    const std::string broken = session.mCheck->BrokenPromise(session.mFolder.Path(), skeleton, &motion);
    zelfuzz::Check(broken.empty(), broken);
    return 0;
}
