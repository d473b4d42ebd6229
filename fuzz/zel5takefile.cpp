// Take files of old version-5 scenes: the input is the take file "T.tak" that a fixed scene of
// version 1.0 names beside it, read with the scene by name. An open and a read either succeed
// or say why, the bytes stay as they were, and nothing of one input is left for the next.

#include "fuzzinput.h"
#include "fuzzsession.h"

#include "support/zel5readcheck.h"

#include <string>

using Run = zelfuzz::CheckSession<zeltest::Zel5TakeFileCheck>;

extern "C" int LLVMFuzzerInitialize(int*, char***)
{
    zelfuzz::Once<Run>();
    return 0;
}

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size)
{
    auto& session = zelfuzz::Once<Run>();
    // Odd sizes also bake layered channels, so that road meets the same bytes.
    session.mCheck->SetNativeOption("Merge_Layer_and_Timewarp", size % 2 == 1);
    const std::string broken = session.mCheck->Run(std::string(reinterpret_cast<const char*>(data), size));
    zelfuzz::Check(broken.empty(), broken);
    return 0;
}
