// The field engine on an encrypted binary scene file opened from memory: the key block, the
// checksum test and the deciphering layer under the header, section table and record reads.
// Every section, record and value is read with every read.

#include "fuzzinput.h"

#include "support/zelencryptedinput.h"
#include "support/zelreadall.h"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size)
{
    const zeltest::EncryptedInput input = zeltest::ComposeEncrypted(data, size);
    zelsdk_2012_0::KZel engine;
    engine.Zel7Support(true);
    zeltest::ReadAll reader(engine);
    reader.Open(input.mFile, input.mCheckCrc);
    zelfuzz::Check(reader.Broken().empty(), reader.Broken());
    return 0;
}
