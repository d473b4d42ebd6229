// Arbitrary bytes read as a version-6 scene file, binary or ASCII, into a scene and into a plain
// document: an open and a read either succeed or say why, nothing is written beside the input,
// and what was read can be destroyed.

#include "fuzzinput.h"
#include "fuzzsession.h"

#include "support/zel6readcheck.h"

#include <string>

using Run = zelfuzz::CheckSession<zeltest::Zel6ReadCheck>;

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
    // Class defaults this input changed are made anew before it ends, so what that frees
    // and allocates balances within the input (libFuzzer would run it again for a leak).
    session.StartInput();
    return 0;
}
