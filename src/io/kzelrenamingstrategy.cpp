#include "io/kzelrenamingstrategy.h"

#include <algorithm>
#include <cstring>

namespace zelsdk_2012_0 {

namespace {

constexpr size_t kNoPrefixNameSize = 256;

} // namespace

char* KZelRenamingStrategy::NoPrefixName(const KString& name)
{
    // One buffer per thread: readers on worker threads look poses up by name at the same time
    // as the client's thread.
    thread_local char buffer[kNoPrefixNameSize];
    const int separator = name.Find("::");
    const char* text = name.Buffer() + (separator >= 0 ? separator + 2 : 0);
    const size_t length = std::min(std::strlen(text), kNoPrefixNameSize - 1);
    std::memcpy(buffer, text, length);
    buffer[length] = '\0';
    return buffer;
}

char* KZelRenamingStrategy::NoPrefixName(const char* name) { return NoPrefixName(KString(name ? name : "")); }

} // namespace zelsdk_2012_0
