// The field engine on a binary scene file opened from memory: header, extended header,
// footers and section table, the record parser, value getters, arrays and their inflation.
// Every section, record and value is read with every read.

#include "fuzzinput.h"

#include "support/zelreadall.h"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size)
{
    zelsdk_2012_0::KZel engine;
    engine.Zel7Support(true);
    zeltest::ReadAll reader(engine);
    reader.Open(std::string(reinterpret_cast<const char*>(data), size));
    zelfuzz::Check(reader.Broken().empty(), reader.Broken());
    return 0;
}
