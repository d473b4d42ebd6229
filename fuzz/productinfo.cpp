// Version-information documents from any text: the document reader answers whether it parsed,
// and every field of every record reads, its copies alike (tests/support/productinfochecks.h).

#include "support/productinfochecks.h"

#include "fuzzinput.h"

#include <string>

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size)
{
    const std::string broken = zeltest::ProductInfoPromiseBroken(std::string(reinterpret_cast<const char*>(data), size));
    zelfuzz::Check(broken.empty(), broken);
    return 0;
}
