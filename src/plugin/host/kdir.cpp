/*
 * Reads a folder's entries into a sorted list once, in Open; the getters then answer from that
 * list without touching the disk.
 */
#include "plugin/host/kdir.h"

#include "platform/files.h"
#include "platform/folders.h"

#include <algorithm>
#include <string>

namespace platform = zelsdk_2012_0::platform;

bool KDir::Open(const char* folder)
{
    // Reset first, so a failed Open also discards the listing of an earlier one.
    mEntries.clear();
    mOpen = false;
    platform::FolderReader reader;
    if (!folder || !*folder || !reader.Open(folder))
        return false;
    std::string name;
    bool isFolder = false;
    const std::string base = std::string(folder) + "/";
    // The check needs the full path, as the name comes without its folder; entries reported as
    // folders skip it.
    while (reader.Next(name, isFolder))
        mEntries.push_back({KString(name.c_str()), !isFolder && platform::IsRegularFile((base + name).c_str())});
    std::sort(mEntries.begin(), mEntries.end(),
              [](const Entry& a, const Entry& b) { return std::string(a.mName.Buffer()) < b.mName.Buffer(); });
    mOpen = true;
    return true;
}

KString KDir::GetName(int index) const
{
    return index >= 0 && index < GetCount() ? mEntries[index].mName : KString();
}

bool KDir::IsFile(int index) const { return index >= 0 && index < GetCount() && mEntries[index].mFile; }
