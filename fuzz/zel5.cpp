// Arbitrary bytes read as a version-5 scene file, binary or ASCII, in either layout, into a
// scene: an open and a read either succeed or say why, the bytes stay as they were, nested
// documents give their options back, and the scene read can be destroyed.

#include "fuzzinput.h"
#include "fuzzsession.h"

#include "support/zel5readcheck.h"

#include <string>

using Run = zelfuzz::CheckSession<zeltest::Zel5ReadCheck>;

extern "C" int LLVMFuzzerInitialize(int*, char***)
{
    zelfuzz::Once<Run>().StartInput();
    return 0;
}

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size)
{
    auto& session = zelfuzz::Once<Run>();
    // Odd sizes also bake layered channels, so that road meets the same bytes.
    session.mCheck->SetNativeOption("Merge_Layer_and_Timewarp", size % 2 == 1);
    const std::string broken = session.mCheck->Run(std::string(reinterpret_cast<const char*>(data), size));
    zelfuzz::Check(broken.empty(), broken);
    // Class defaults this input changed are made anew before it ends: what that frees and
    // allocates then balances within the input, which libFuzzer would otherwise run again
    // to look for a leak.
    session.StartInput();
    return 0;
}
