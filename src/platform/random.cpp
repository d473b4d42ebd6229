/*
 * Fills a buffer from getrandom, asking for the rest when a call gives fewer bytes and again when
 * a signal interrupts it; size 0 succeeds even with null.
 */
#include "platform/random.h"

#include <sys/random.h>

#include <cerrno>

namespace zelsdk_2012_0 {
namespace platform {

bool RandomBytes(void* buffer, size_t size)
{
    if (!buffer && size > 0)
        return false;
    unsigned char* at = static_cast<unsigned char*>(buffer);
    while (size > 0) {
        const ssize_t got = getrandom(at, size, 0);
        if (got < 0) {
            if (errno == EINTR)
                continue;
            return false;
        }
        at += got;
        size -= static_cast<size_t>(got);
    }
    return true;
}

} // namespace platform
} // namespace zelsdk_2012_0
