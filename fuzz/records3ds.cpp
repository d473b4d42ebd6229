// The 3DS toolkit's records over any bytes: the file read as a database, every record of every
// kind got by index and by name, those got put into a fresh database that is written, read
// again and got again; every call ends with success or the toolkit's errors, and nothing is
// left once the records are freed (the promises of support/records3dspromises.h). Input: the
// file's bytes.

#include "fuzzinput.h"

#include "support/records3dspromises.h"
#include "support/scratchfolder.h"

#include <string>

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size)
{
    static const zeltest::ScratchFolder folder;
    const std::string broken =
        zeltest::Records3dsBrokenPromise(folder.Path(), std::string(reinterpret_cast<const char*>(data), size));
    zelfuzz::Check(broken.empty(), broken);
    return 0;
}
