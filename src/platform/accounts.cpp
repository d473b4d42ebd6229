/*
 * Turns user and group ids into names through the reentrant account lookups, with one template
 * serving both databases, and reads the effective group id. An unknown id and a failed lookup both
 * come out as an empty string.
 */
#include "platform/accounts.h"

#include <grp.h>
#include <pwd.h>
#include <unistd.h>

#include <cerrno>
#include <vector>

namespace zelsdk_2012_0 {
namespace platform {

namespace {

// The account databases may be large (directory services): the buffer grows until the
// entry fits, up to a bound.
constexpr size_t kMaxEntryBuffer = size_t(1) << 20;

template <class Entry, class Id, class Lookup, class NameOf>
std::string LookUpName(Id id, Lookup lookup, NameOf nameOf)
{
    std::vector<char> buffer(1024);
    for (;;) {
        Entry entry;
        Entry* found = nullptr;
        const int status = lookup(id, &entry, buffer.data(), buffer.size(), &found);
        // Status 0 with a null result means no such entry. The name points into the buffer, so it
        // is copied before the buffer goes.
        if (status == 0)
            return found && nameOf(entry) ? std::string(nameOf(entry)) : std::string();
        // Only ERANGE is retried: 1024 doubles ten times to 1048576, the last size tried.
        if (status != ERANGE || buffer.size() >= kMaxEntryBuffer)
            return std::string();
        buffer.resize(buffer.size() * 2);
    }
}

} // namespace

std::string UserName(uint32_t userId)
{
    return LookUpName<passwd>(static_cast<uid_t>(userId), getpwuid_r, [](const passwd& p) { return p.pw_name; });
}

std::string GroupName(uint32_t groupId)
{
    return LookUpName<group>(static_cast<gid_t>(groupId), getgrgid_r, [](const group& g) { return g.gr_name; });
}

uint32_t CurrentGroupId() { return static_cast<uint32_t>(getegid()); }

} // namespace platform
} // namespace zelsdk_2012_0
