// Names for the renaming marks: a byte of choices, a byte of letter-case flips, then the name.
// Every decoder ends and never lengthens a name, codes and letter-case records give their
// names back, and the strategies end on any name and any pair of separator symbols
// (tests/support/renamingchecks.h).

#include "support/renamingchecks.h"

#include "fuzzinput.h"

#include <string>

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size)
{
    const std::string input(reinterpret_cast<const char*>(data), size);
    const std::string broken = zeltest::CheckRenamingInput(input);
    zelfuzz::Check(broken.empty(), broken);
    return 0;
}
