#include "formats/collada/zelcolladasource.h"

#include <algorithm>
#include <cstdint>
#include <cstring>

namespace zelsdk_2012_0 {
namespace ZEL_COLLADA {

namespace {

bool IsSpace(char c) { return c == ' ' || (c >= '\t' && c <= '\r'); }

// A token starts at each byte that is no space after one that is (or at the start). Each
// byte is judged on its own, with no state carried, so the loop runs many bytes at a time.
int64_t CountTokens(const char* text)
{
    if (!text || !*text)
        return 0;
    const size_t length = std::strlen(text);
    int64_t tokens = IsSpace(text[0]) ? 0 : 1;
    for (size_t i = 1; i < length; ++i)
        tokens += static_cast<int64_t>(!IsSpace(text[i]) & IsSpace(text[i - 1]));
    return tokens;
}

} // namespace

void ReadSourceElement(xmlNode* source, bool names, ElementContentAccessor& content, int& count, int& stride,
                       int& offset, int& declaredCount)
{
    count = 0;
    stride = 1;
    offset = 0;
    declaredCount = 0;
    xmlNode* accessor = FindSourceAccessor(source);
    if (!accessor)
        return;
    GetAttribute(accessor, "count", &count);
    GetAttribute(accessor, "stride", &stride);
    GetAttribute(accessor, "offset", &offset);
    count = std::max(count, 0);
    declaredCount = count;

    xmlNode* array = FindChildElement(source, names ? "Name_array" : "float_array");
    if (!array && names)
        array = FindChildElement(source, "IDREF_array");
    content.Open(array);

    const int64_t items = stride > 0 ? CountTokens(content.mPointer) / stride : 0;
    count = static_cast<int>(std::min<int64_t>(count, items));
}

} // namespace ZEL_COLLADA
} // namespace zelsdk_2012_0
