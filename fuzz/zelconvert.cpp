// Value conversion from text: one text converted into every value type, and each result
// converted back to text.

#include "fuzzinput.h"

#include "object/zeltypes.h"

using namespace zelsdk_2012_0;

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size)
{
    const KString text(reinterpret_cast<const char*>(data), size);
    for (int i = 0; i < kZelTypeCount; ++i) {
        const auto type = static_cast<EZelType>(i);
        void* value = zelCreate(type);
        if (!value)
            continue;
        if (zelConvert(value, type, &text, eZelTypeString)) {
            KString back;
            zelConvert(&back, eZelTypeString, value, type);
        }
        zelDestroy(type, value);
    }
    return 0;
}
