// The block of one geometry, deformer or cache record of a version-7 scene file, the record's
// kind chosen by the first byte: the file around it read into a scene keeps the reader's
// promises (an open and a read succeed or say why, and what the read made can be destroyed),
// whatever counts, indices, words and arrays the block holds.

#include "fuzzinput.h"
#include "fuzzsession.h"

#include "support/zel7geometryinput.h"
#include "support/zel7readcheck.h"

#include <string>

using Run = zelfuzz::CheckSession<zeltest::Zel7ReadCheck>;

extern "C" int LLVMFuzzerInitialize(int*, char***)
{
    zelfuzz::Once<Run>().StartInput();
    return 0;
}

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size)
{
    auto& session = zelfuzz::Once<Run>();
    const std::string file = zeltest::Zel7GeometryFile(std::string(reinterpret_cast<const char*>(data), size));
    zelfuzz::Check(!file.empty(), "the file around the block is made");
    const std::string broken = session.mCheck->Run(file);
    zelfuzz::Check(broken.empty(), broken);
    // Class defaults this input changed are made anew before it ends, so what that frees
    // and allocates balances within the input (libFuzzer would run it again for a leak).
    session.StartInput();
    return 0;
}
