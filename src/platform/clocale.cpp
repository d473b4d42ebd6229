/*
 * Formats printf-style text with the calling thread switched to the "C" locale, and puts the
 * previous locale back on every way out.
 */
#include "platform/clocale.h"

#include <locale.h>

#include <cstdio>
#include <vector>

namespace zelsdk_2012_0 {
namespace platform {

namespace {

locale_t CLocale()
{
    static const locale_t locale = newlocale(LC_ALL_MASK, "C", static_cast<locale_t>(0));
    return locale;
}

class ScopedCLocale
{
public:
    // Without a "C" locale nothing is switched, and the null previous value tells the destructor
    // to restore nothing.
    ScopedCLocale() : mPrevious(CLocale() ? uselocale(CLocale()) : static_cast<locale_t>(0)) {}
    ~ScopedCLocale()
    {
        if (mPrevious)
            uselocale(mPrevious);
    }

private:
    locale_t mPrevious;
};

} // namespace

std::string FormatCLocale(const char* format, std::va_list arguments)
{
    if (!format)
        return std::string();
    ScopedCLocale scope;
    std::va_list copy;
    // Formatting consumes a list, so each pass uses its own copy.
    va_copy(copy, arguments);
    char small[512];
    const int length = std::vsnprintf(small, sizeof small, format, copy);
    va_end(copy);
    if (length < 0)
        return std::string();
    // The length excludes the terminator: 511 characters fit here, 512 need the second pass with
    // 513 bytes.
    if (static_cast<size_t>(length) < sizeof small)
        return std::string(small, static_cast<size_t>(length));
    std::vector<char> large(static_cast<size_t>(length) + 1);
    va_copy(copy, arguments);
    std::vsnprintf(large.data(), large.size(), format, copy);
    va_end(copy);
    return std::string(large.data(), static_cast<size_t>(length));
}

} // namespace platform
} // namespace zelsdk_2012_0
