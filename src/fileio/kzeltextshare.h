#ifndef ZEL_FILEIO_KZELTEXTSHARE_H
#define ZEL_FILEIO_KZELTEXTSHARE_H
// Internal: not part of the interface.

#include "core/kstring.h"
#include "platform/files.h"

namespace zelsdk_2012_0 {

class KChainedFile;
class KZelAsciiText;

/// While one lives, an ASCII scene file that a project on this thread read and closed leaves
/// its text here for the next project on this thread that opens the same, unchanged file: the
/// probes of an import and its reader take and walk the file's bytes once. Shares nest; the
/// innermost one is used, and whatever it still holds goes with it.
class KZelTextShare
{
public:
    KZelTextShare();
    ~KZelTextShare();
    KZelTextShare(const KZelTextShare&) = delete;
    KZelTextShare& operator=(const KZelTextShare&) = delete;

    /// The text for a project of the file called name that reads through file: the one left
    /// here for that file, else a new one. Null when memory runs out.
    static KZelAsciiText* Take(const KString& name, KChainedFile* file);
    /// Leaves a closed project's text with the thread's share when it is a copy of a whole
    /// file on disk; otherwise, or without a share, destroys it.
    static void Release(const KString& name, KZelAsciiText* text);

private:
    void Drop();

    KZelTextShare* mOuter;
    KZelAsciiText* mText;
    KString mName;
    platform::FileStatus mStatus;
};

} // namespace zelsdk_2012_0

#endif
