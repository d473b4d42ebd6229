#ifndef ZEL_COMPONENTS_VQCACHE_VQERROR_H
#define ZEL_COMPONENTS_VQCACHE_VQERROR_H

#include "components/vqCache/vqstring.h"

#include <cstdarg>
#include <cstdint>

namespace zelsdk_2012_0 {
namespace vqUtil {

/// The codes of the file layer; an error made from one of them alone carries its text.
enum FileErrorCode : int32_t
{
    kFileOk = 0,
    kFileNotImplemented = 1,        ///< "Not Implemented"
    kFileExists = 2,                ///< "File Exists"
    kFileEndOfFile = 3,             ///< "End Of File"
    kFileIOError = 4,               ///< "An I/O problem has occurred"
    kFileNoWritePermission = 5,     ///< "No write permission"
    kFileNoReadPermission = 6,      ///< "No read permission"
    kFileNoOverwritePermission = 7, ///< "No Overwrite permission"
    kFileNotOpen = 8,               ///< "File is not open"
    kFileIsOpen = 9,                ///< "File is open"
    kFileNotDirectory = 10,         ///< "Resource is not a directory"
    kFileNotFile = 11,              ///< "Resource is not a file"
    kFilePathTooLong = 12,          ///< "The path is too long"
    kFileDirectoryNotEmpty = 13,    ///< "The directory is not empty"
    kFileSyscall = 14,              ///< "ErrSyscall"; transports give the system's text instead
    kFileInvalidUrl = 15,           ///< "The URL is invalid"
    kFilePermissionDenied = 16,     ///< "Permission Denied"
    kFileAuthenticationFailed = 17, ///< "Authentication Failed"
    kFileDoesNotExist = 18,         ///< "File does not exist"
    kFileRootParent = 19,           ///< "Cannot become the parent of a root directory"
    /// What a transport answers for an operation it does not have.
    kTransportNotImplemented = -1
};

/// The cache library's failure value: a code, 0 for success, and an optional message. The
/// file and thread layers return one by value; creating mutexes and semaphores throws one.
class Error
{
public:
    Error();
    /// The code with the file layer's text for it as message (none for 0 and unknown codes).
    explicit Error(int32_t code);
    /// The code with a message formatted from a narrow or wide format ("%s" narrow text, "%S"
    /// wide text); a null or empty format, or a failed formatting, leaves no message.
    Error(int32_t code, const char* format, ...);
    Error(int32_t code, const char* format, std::va_list arguments);
    Error(int32_t code, const wchar_t* format, ...);
    Error(int32_t code, const wchar_t* format, std::va_list arguments);
    Error(const Error& other);
    Error(Error&& other) noexcept;
    virtual ~Error();

    Error& operator=(const Error& other) { return Assign(other); }
    Error& operator=(Error&& other) noexcept;
    Error& Assign(const Error& other);

    int32_t Code() const { return mCode; }
    void SetMessage(const char* format, std::va_list arguments);
    void SetMessage(const wchar_t* format, std::va_list arguments);
    /// The message in the locale encoding; "" without one.
    const char* Message() const;
    /// The message as it was made; null without one.
    const vqString::IString* MessageText() const { return mMessage; }
    void Swap(Error& other) noexcept;

    bool operator==(const Error& other) const;
    bool operator!=(const Error& other) const { return !(*this == other); }

private:
    int32_t mCode;
    vqString::IString* mMessage;
};

/// The system's text for an error number, as it gives it; "An unknown WIN32 error occurred: N"
/// for a number it has no text for.
vqString::IString Win32ErrorText(uint32_t code);
/// Win32ErrorText of the calling thread's last error number.
vqString::IString LastWin32ErrorText();

} // namespace vqUtil
} // namespace zelsdk_2012_0

#endif
