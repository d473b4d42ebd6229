/*
 * Passes the text of a closed project to the next one on the same thread. Shares form a stack
 * linked through mOuter with tCurrent at its top, so they must be destroyed in reverse order of
 * construction. Release stores a text with its name and file status, and Take hands it out if both
 * still match.
 */
#include "fileio/kzeltextshare.h"

#include "fileio/kzelfieldlist.h"

namespace zelsdk_2012_0 {

namespace {

thread_local KZelTextShare* tCurrent = nullptr;

bool SameFile(const platform::FileStatus& a, const platform::FileStatus& b)
{
    return a.device == b.device && a.inode == b.inode && a.size == b.size && a.modified == b.modified &&
           a.modifiedNanoseconds == b.modifiedNanoseconds;
}

} // namespace

KZelTextShare::KZelTextShare() : mOuter(tCurrent), mText(nullptr) { tCurrent = this; }

KZelTextShare::~KZelTextShare()
{
    Drop();
    tCurrent = mOuter;
}

void KZelTextShare::Drop()
{
    delete mText;
    mText = nullptr;
    mName.Empty();
}

KZelAsciiText* KZelTextShare::Take(const KString& name, KChainedFile* file)
{
    KZelTextShare* share = tCurrent;
    if (share && share->mText && share->mName == name) {
        KZelAsciiText* text = share->mText;
        platform::FileStatus status;
        // The file must be the one read, unchanged since.
        const bool same = platform::GetFileStatus(name, status) && SameFile(status, share->mStatus);
        if (same && text->Adopt(file)) {
            // The caller owns the text now, so the slot is emptied without deleting.
            share->mText = nullptr;
            share->mName.Empty();
            return text;
        }
        share->Drop();
    }
    return new KZelAsciiText(file);
}

void KZelTextShare::Release(const KString& name, KZelAsciiText* text)
{
    KZelTextShare* share = tCurrent;
    platform::FileStatus status;
    // The status is taken now, after the read, so a size unlike the text's means the file has
    // changed.
    if (!share || !text || name.IsEmpty() || !text->IsFileCopy() || !platform::GetFileStatus(name, status) ||
        status.isFolder || status.size != text->Size()) {
        delete text;
        return;
    }
    share->Drop();
    text->Detach();
    share->mText = text;
    share->mName = name;
    share->mStatus = status;
}

} // namespace zelsdk_2012_0
