#ifndef ZEL_PLATFORM_CLOCALE_H
#define ZEL_PLATFORM_CLOCALE_H
// Internal: not part of the interface.

#include <cstdarg>
#include <string>

namespace zelsdk_2012_0 {
namespace platform {

/// printf-style formatting under the "C" locale on this thread only, whatever the process
/// locale is; the whole text, however long. Empty for a null format or a formatting error.
std::string FormatCLocale(const char* format, std::va_list arguments);

} // namespace platform
} // namespace zelsdk_2012_0

#endif
