/*
 * Loads shared libraries, looks up their symbols and closes them, keeping the reason for a failure
 * as text. OpenLibrary resolves the path and checks owner and mode of the file and its folder
 * before dlopen runs. Failures pass through Fail, which stores the reason per thread for
 * LibraryError.
 */
#include "platform/libraries.h"

#include "platform/diagnostics.h"

#include <dlfcn.h>
#include <errno.h>
#include <limits.h>
#include <stdlib.h>
#include <string.h>
#include <sys/stat.h>
#include <unistd.h>

namespace zelsdk_2012_0 {
namespace platform {

namespace {

// Success does not clear it, so the text means something only right after a failed call on the
// same thread.
thread_local std::string tLastError;

// Returns null so that a caller can store the reason and return in one statement.
void* Fail(std::string reason)
{
    tLastError = std::move(reason);
    return nullptr;
}

std::string LoaderText()
{
    // dlerror hands out its text once and then forgets it.
    const char* text = dlerror();
    return text ? text : "unknown loader error";
}

// Another user able to write the file or its folder could put code of theirs in our process.
const char* UnsafeReason(const char* path)
{
    struct stat status;
    if (stat(path, &status) != 0)
        return "cannot be read";
    if (status.st_uid != geteuid() && status.st_uid != 0)
        return "is owned by neither the user nor root";
    if (status.st_mode & (S_IWGRP | S_IWOTH))
        return "can be written by others";
    return nullptr;
}

} // namespace

void* OpenLibrary(const char* path)
{
    if (!path || !*path)
        return Fail("no library path");
    // dlopen would look for a bare name in its own search folders.
    if (!strchr(path, '/'))
        return Fail(std::string(path) + ": a library is loaded only by a path holding \"/\"");

    // The checks and the load both see the resolved path, so a link cannot be swapped between them.
    char resolved[PATH_MAX];
    if (!realpath(path, resolved))
        return Fail(std::string(path) + ": " + ErrorNumberText(errno));
    if (const char* reason = UnsafeReason(resolved))
        return Fail(std::string(resolved) + " " + reason);
    std::string folder(resolved);
    // The resolved path is absolute, so a slash is found; "/a.so" leaves an empty string, which
    // stands for the root.
    folder.erase(folder.rfind('/'));
    if (folder.empty())
        folder = "/";
    if (const char* reason = UnsafeReason(folder.c_str()))
        return Fail("folder " + folder + " " + reason);

    // RTLD_NOW makes unresolved functions fail here instead of at their first call; RTLD_LOCAL
    // keeps the symbols from libraries loaded later.
    void* handle = dlopen(resolved, RTLD_NOW | RTLD_LOCAL);
    if (!handle)
        return Fail(LoaderText());
    return handle;
}

std::string LibraryError() { return tLastError; }

bool CloseLibrary(void* handle)
{
    if (!handle) {
        Fail("no library handle");
        return false;
    }
    if (dlclose(handle) == 0)
        return true;
    Fail(LoaderText());
    return false;
}

void* FindLibrarySymbol(void* handle, const char* name)
{
    if (!handle)
        return Fail("no library handle");
    if (!name || !*name)
        return Fail("no symbol name");
    // Drops an older error, so the text read after a failed dlsym belongs to this lookup.
    dlerror();
    void* address = dlsym(handle, name);
    if (!address)
        return Fail(std::string(name) + ": " + LoaderText());
    return address;
}

} // namespace platform
} // namespace zelsdk_2012_0
