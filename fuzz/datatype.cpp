// The legacy data types: a text read by every registered type, and the value written back into
// buffers of every small size.

#include "fuzzinput.h"

#include "object/kdatatype.h"

#include <cstring>

using namespace zelsdk_2012_0;

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size)
{
    zelfuzz::Input input(data, size);
    const int bufferSize = input.Byte() % 64;
    const std::string text = input.Rest();
    for (int i = 0; i < KDataTypeGetCount(); ++i) {
        const KDataType* type = KDataTypeGet(i);
        if (!type)
            continue;
        alignas(8) unsigned char value[128] = {};
        zelfuzz::Check(type->SizeOf() <= static_cast<int>(sizeof value), "a legacy value fits 16 doubles");
        type->Init(value);
        type->Set(text.c_str(), value);
        char written[64];
        std::memset(written, 'x', sizeof written);
        if (type->Get(written, bufferSize, value))
            zelfuzz::Check(std::memchr(written, 0, bufferSize) != nullptr, "a written value ends within its buffer");
        type->IsEqual(value, value, 0.0);
    }
    return 0;
}
