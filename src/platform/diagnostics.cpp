/*
 * Describes and classifies system error numbers, and writes bytes straight to the standard
 * descriptors through one loop that copes with partial writes. An error number has to be fetched
 * before another call changes errno.
 */
#include "platform/diagnostics.h"

#include <string.h>
#include <unistd.h>

#include <cerrno>

namespace zelsdk_2012_0 {
namespace platform {

namespace {

// strerror_r comes in two forms: the XSI one answers a status, the GNU one the text.
[[maybe_unused]] const char* ErrorText(int status, const char* buffer) { return status == 0 ? buffer : nullptr; }
// The return type of strerror_r selects the overload at compile time. The GNU text may lie outside
// the buffer, so the returned pointer is what counts.
[[maybe_unused]] const char* ErrorText(const char* text, const char*) { return text; }

bool WriteAll(int descriptor, const char* data, size_t size)
{
    while (size > 0) {
        const ssize_t written = write(descriptor, data, size);
        // A signal arrived before any byte was written, so the same bytes are tried again.
        if (written < 0 && errno == EINTR)
            continue;
        // Zero counts as failure too, which keeps the loop from spinning without progress.
        if (written <= 0)
            return false;
        // After 4 of 10 bytes, the next round writes 6 from offset 4.
        data += written;
        size -= static_cast<size_t>(written);
    }
    return true;
}

void AppendOnOneLine(std::string& line, const char* text)
{
    for (; text && *text; ++text) {
        // Unsigned, because bytes of 0x80 and above, as in UTF-8, could be negative as char and
        // would then turn into spaces.
        const unsigned char c = static_cast<unsigned char>(*text);
        line += (c < 0x20 || c == 0x7f) ? ' ' : *text;
    }
}

} // namespace

int LastErrorNumber() { return errno; }

std::string ErrorNumberText(int number)
{
    char buffer[256] = {};
    const char* text = ErrorText(strerror_r(number, buffer, sizeof buffer), buffer);
    if (text && *text)
        return text;
    return "Unknown error " + std::to_string(number);
}

bool IsKnownErrorNumber(int number) { return strerrorname_np(number) != nullptr; }

ErrorKind ClassifyErrorNumber(int number)
{
    switch (number) {
    case ENOENT:
    // A parent in the path is not a folder, so nothing can exist beneath it.
    case ENOTDIR:
        return ErrorKind::kMissing;
    case EEXIST:
        return ErrorKind::kExists;
    case ENAMETOOLONG:
        return ErrorKind::kNameTooLong;
    case ENOTEMPTY:
        return ErrorKind::kNotEmpty;
    default:
        return ErrorKind::kOther;
    }
}

void ShowMessageLine(const char* title, const char* text)
{
    std::string line;
    AppendOnOneLine(line, title);
    line += ": ";
    AppendOnOneLine(line, text);
    line += '\n';
    WriteAll(STDERR_FILENO, line.data(), line.size());
}

bool WriteStandardOutput(const char* data, size_t size)
{
    if (!data)
        return size == 0;
    return WriteAll(STDOUT_FILENO, data, size);
}

} // namespace platform
} // namespace zelsdk_2012_0
