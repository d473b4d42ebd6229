#ifndef ZEL_PLATFORM_DIAGNOSTICS_H
#define ZEL_PLATFORM_DIAGNOSTICS_H
// Internal: not part of the interface.

#include <cstddef>
#include <string>

namespace zelsdk_2012_0 {
namespace platform {

/// The calling thread's last error number.
int LastErrorNumber();

/// The system's text for an error number; never empty.
std::string ErrorNumberText(int number);

/// Whether the system has a text of its own for the error number.
bool IsKnownErrorNumber(int number);

enum class ErrorKind
{
    kOther,
    kMissing,     ///< no such file or folder
    kExists,      ///< something is already there
    kNameTooLong, ///< the path or one of its names is too long
    kNotEmpty     ///< a folder still holds entries
};
/// What an error number says about a path.
ErrorKind ClassifyErrorNumber(int number);

/// Shows a message to the user: "title: text" as one line on standard error, written at once;
/// line breaks and other control characters inside become spaces. Null counts as "".
void ShowMessageLine(const char* title, const char* text);

/// Writes the bytes to the process's standard output without buffering; false when not all
/// of them could be written.
bool WriteStandardOutput(const char* data, size_t size);

} // namespace platform
} // namespace zelsdk_2012_0

#endif
