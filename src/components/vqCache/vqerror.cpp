/*
 * Builds, copies and compares failure values that pair a number with an optional heap-allocated
 * message. The value owns its message: copying clones it, moving hands the pointer over, and null
 * means there is none. The formatting constructors go through SetMessage and Formatted, while the
 * code-only constructor takes its text from a fixed table. Separate functions turn system error
 * numbers into text without creating an Error.
 */
#include "components/vqCache/vqerror.h"

#include "components/vqCache/vqsystemtext.h"
#include "components/vqCache/vqtextconversion.h"
#include "platform/diagnostics.h"

#include <utility>

namespace zelsdk_2012_0 {
namespace vqUtil {

namespace {

// Indexed by FileErrorCode, so the order must follow the enum; entry 0 only keeps the later texts
// at their codes.
constexpr const char* kFileErrorTexts[] = {
    "",
    "Not Implemented",
    "File Exists",
    "End Of File",
    "An I/O problem has occurred",
    "No write permission",
    "No read permission",
    "No Overwrite permission",
    "File is not open",
    "File is open",
    "Resource is not a directory",
    "Resource is not a file",
    "The path is too long",
    "The directory is not empty",
    "ErrSyscall",
    "The URL is invalid",
    "Permission Denied",
    "Authentication Failed",
    "File does not exist",
    "Cannot become the parent of a root directory",
};

constexpr int32_t kFileErrorCount = static_cast<int32_t>(sizeof kFileErrorTexts / sizeof kFileErrorTexts[0]);

template <class Char>
vqString::IString* Formatted(const Char* format, std::va_list arguments)
{
    if (!format || !*format)
        return nullptr;
    vqString::IString* message = new vqString::IString;
    message->FormatV(format, arguments);
    return message;
}

} // namespace

Error::Error() : mCode(0), mMessage(nullptr) {}

Error::Error(int32_t code) : mCode(code), mMessage(nullptr)
{
    // Codes 1 to 19 index the table, so 18 gives "File does not exist"; 0, -1 and 20 leave the
    // message null.
    if (code > 0 && code < kFileErrorCount)
        mMessage = new vqString::IString(kFileErrorTexts[code], vqString::kEncodingLocale);
}

Error::Error(int32_t code, const char* format, ...) : mCode(code), mMessage(nullptr)
{
    std::va_list arguments;
    va_start(arguments, format);
    SetMessage(format, arguments);
    va_end(arguments);
}

Error::Error(int32_t code, const char* format, std::va_list arguments) : mCode(code), mMessage(nullptr)
{
    SetMessage(format, arguments);
}

Error::Error(int32_t code, const wchar_t* format, ...) : mCode(code), mMessage(nullptr)
{
    std::va_list arguments;
    va_start(arguments, format);
    SetMessage(format, arguments);
    va_end(arguments);
}

Error::Error(int32_t code, const wchar_t* format, std::va_list arguments) : mCode(code), mMessage(nullptr)
{
    SetMessage(format, arguments);
}

Error::Error(const Error& other)
    : mCode(other.mCode), mMessage(other.mMessage ? new vqString::IString(*other.mMessage) : nullptr)
{
}

// The source must lose its pointer, or both destructors would delete the same message.
Error::Error(Error&& other) noexcept : mCode(other.mCode), mMessage(other.mMessage) { other.mMessage = nullptr; }

Error::~Error() { delete mMessage; }

Error& Error::operator=(Error&& other) noexcept
{
    // The old message moves to other, whose destructor frees it; moving an error onto itself
    // changes nothing.
    Swap(other);
    return *this;
}

Error& Error::Assign(const Error& other)
{
    if (this == &other)
        return *this;
    // Copied before the delete, so a throwing allocation leaves this error unchanged.
    vqString::IString* copy = other.mMessage ? new vqString::IString(*other.mMessage) : nullptr;
    delete mMessage;
    mMessage = copy;
    mCode = other.mCode;
    return *this;
}

void Error::SetMessage(const char* format, std::va_list arguments)
{
    delete mMessage;
    // Cleared before formatting, so an exception there leaves null and not a pointer the
    // destructor would delete again.
    mMessage = nullptr;
    mMessage = Formatted(format, arguments);
}

void Error::SetMessage(const wchar_t* format, std::va_list arguments)
{
    delete mMessage;
    mMessage = nullptr;
    mMessage = Formatted(format, arguments);
}

const char* Error::Message() const { return mMessage ? mMessage->AsChar(vqString::kEncodingLocale) : ""; }

void Error::Swap(Error& other) noexcept
{
    std::swap(mCode, other.mCode);
    std::swap(mMessage, other.mMessage);
}

bool Error::operator==(const Error& other) const
{
    if (mCode != other.mCode)
        return false;
    // A missing message equals only another missing one; code 5 with a text and code 5 without
    // differ.
    if (!mMessage || !other.mMessage)
        return !mMessage && !other.mMessage;
    return mMessage->Compare(*other.mMessage) == 0;
}

vqString::IString Win32ErrorText(uint32_t code)
{
    const int number = static_cast<int>(code);
    if (platform::IsKnownErrorNumber(number))
        return vqOS::FromSystemText(platform::ErrorNumberText(number));
    // The fixed text takes 33 characters and a 32-bit number at most 11, so with the terminator 45
    // of the 64 places are enough.
    wchar_t text[64];
    if (vqString::FormatWideN(text, 64, L"An unknown WIN32 error occurred: %d", number) < 0)
        return vqString::IString();
    return vqString::IString(text);
}

vqString::IString LastWin32ErrorText() { return Win32ErrorText(static_cast<uint32_t>(platform::LastErrorNumber())); }

} // namespace vqUtil
} // namespace zelsdk_2012_0
