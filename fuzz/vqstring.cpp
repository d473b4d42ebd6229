// The cache library's strings and file names over outside text. The text is read as UTF-8 and
// as locale text (the C locale or a UTF-8 one), read back in both encodings, formatted as an
// argument (never as the format) and made a file name, normalized and split. Besides running
// everything it checks the promises the cache relies on (tests/support/vqstringchecks.h):
// UTF-8 survives a round trip, the C locale gives one byte a character, a wide argument always
// formats, the converters stay within their room, and a normalized path normalizes to itself.

#include "fuzzinput.h"

#include "support/vqstringchecks.h"

#include <string>

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size)
{
    const std::string broken = zeltest::VqStringPromiseBroken(std::string(reinterpret_cast<const char*>(data), size));
    zelfuzz::Check(broken.empty(), broken);
    return 0;
}
