#ifndef ZEL_PLUGIN_HOST_KDIR_H
#define ZEL_PLUGIN_HOST_KDIR_H
// Internal: not part of the interface.

#include "plugin/host/kstring.h"

#include <vector>

/// The host's folder listing: the entries of one folder, read when opened, sorted by name
/// (byte order) so that a walk of them always runs in the same order.
class KDir
{
public:
    /// False when the folder cannot be listed (missing, not a folder, not readable); the list
    /// is empty then.
    bool Open(const char* folder);
    bool IsOpen() const { return mOpen; }
    int GetCount() const { return static_cast<int>(mEntries.size()); }
    /// The entry's name without its folder; empty outside 0 to count - 1.
    KString GetName(int index) const;
    /// Whether the entry is a file (links followed); false outside the list.
    bool IsFile(int index) const;

private:
    struct Entry
    {
        KString mName;
        bool mFile;
    };
    std::vector<Entry> mEntries;
    bool mOpen = false;
};

#endif
