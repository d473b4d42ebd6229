// Scenes of arbitrary names and values written by the version-7 writer: a write says why it
// failed, or its file opens, reads through and names every node as the scene did.

#include "fuzzinput.h"
#include "fuzzsession.h"

#include "support/zel7writercheck.h"

#include <string>

using Run = zelfuzz::CheckSession<zeltest::Zel7WriterCheck>;

extern "C" int LLVMFuzzerInitialize(int*, char***)
{
    zelfuzz::Once<Run>().StartInput();
    return 0;
}

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size)
{
    auto& session = zelfuzz::Once<Run>();
    const std::string broken = session.mCheck->Run(std::string(reinterpret_cast<const char*>(data), size));
    zelfuzz::Check(broken.empty(), broken);
    // Class defaults this input changed are made anew before it ends, so what that frees
    // and allocates balances within the input (libFuzzer would run it again for a leak).
    session.StartInput();
    return 0;
}
