/*
 * Implements class identity as a light handle on a heap record that all copies share. A record is
 * allocated in one block with the list of its ancestors, which makes the derivation test a single
 * comparison. Names, prefixes and file types are read from the record, some of them by climbing
 * the parent pointers, so a parent's record must outlive those of its children. Whoever owns a
 * record ends it with Destroy, after which no other copy of the id may be used.
 */
#include "manager/kzelclassid.h"

#include "core/kstring.h"
#include "core/kzelmemoryallocator.h"
#include "object/kzelcriteria.h"
#include "object/kzelobject.h"
#include "object/kzelpropertyhandle.h"

#include <atomic>
#include <new>

namespace zelsdk_2012_0 {

struct KZelClassIdInfo
{
    KZelClassIdInfo(const char* name, KZelClassIdInfo* parent, kZelPlugConstructor creator, const char* fileTypeName,
                    const char* fileSubTypeName)
        : mName(name), mParent(parent), mCreator(creator), mFileTypeName(fileTypeName),
          mFileSubTypeName(fileSubTypeName), mInstanceCount(0), mDepth(parent ? parent->mDepth + 1 : 0)
    {
        // Copies the parent's line and appends this record: a root has [root], its child [root,
        // child], a grandchild [root, child, grandchild]. The storage lies beyond the object
        // itself, so a record must be built in a block of BlockSize bytes.
        const KZelClassIdInfo** line = Line();
        for (int i = 0; i < mDepth; ++i)
            line[i] = parent->Line()[i];
        line[mDepth] = this;
    }

    static size_t BlockSize(const KZelClassIdInfo* parent)
    {
        // Must agree with the depth the constructor computes, or the line would overrun the block.
        // A parent at depth 1 gives depth 2 and room for three pointers.
        const size_t depth = parent ? size_t(parent->mDepth) + 1 : 0;
        return sizeof(KZelClassIdInfo) + (depth + 1) * sizeof(const KZelClassIdInfo*);
    }

    /// The classes from the root down to this one, one per depth, kept right after the
    /// record: a class never changes its parent, so the line never changes, and asking
    /// whether a class derives from another is one look at the other's depth.
    const KZelClassIdInfo** Line() { return reinterpret_cast<const KZelClassIdInfo**>(this + 1); }
    const KZelClassIdInfo* const* Line() const { return reinterpret_cast<const KZelClassIdInfo* const*>(this + 1); }

    KString mName;
    KZelClassIdInfo* mParent;
    kZelPlugConstructor mCreator;
    KString mFileTypeName;
    KString mFileSubTypeName;
    // Empty means that the prefix is taken from the nearest ancestor that has one.
    KString mObjectTypePrefix;
    KZelPropertyHandle mRootClassDefaultPropertyHandle;
    // Objects of one class may live in managers on different threads.
    std::atomic<int> mInstanceCount;
    int mDepth;
};

// Line() starts at this + 1, so the record's size must be a multiple of the pointer alignment.
static_assert(sizeof(KZelClassIdInfo) % alignof(const KZelClassIdInfo*) == 0, "the line follows the record");

kZelClassId::kZelClassId(const char* name, const kZelClassId& parent, kZelPlugConstructor creator,
                         const char* fileTypeName, const char* fileSubTypeName)
    : mClassInfo(nullptr)
{
    // When the allocation fails, the id simply stays invalid.
    void* block = ZelSdkMalloc(KZelClassIdInfo::BlockSize(parent.mClassInfo));
    if (block)
        mClassInfo = new (block) KZelClassIdInfo(name, parent.mClassInfo, creator, fileTypeName, fileSubTypeName);
}

void kZelClassId::Destroy()
{
    if (!mClassInfo)
        return;
    // Queries on the class must not outlive its record, nor a class default kept for it.
    KZelCriteria::ForgetClass(*this);
    // Both calls are given this id, so they have to run while its record still exists.
    KZelObject::ReleaseKeptClassDefault(*this);
    // The record was built by placement new in a raw block, so its destructor is called by hand
    // before the block is freed.
    mClassInfo->~KZelClassIdInfo();
    ZelSdkFree(mClassInfo);
    mClassInfo = nullptr;
}

KZelPlug* kZelClassId::Create(KZelSdkManager& manager, const char* name, const KZelPlug* from) const
{
    if (!mClassInfo || !mClassInfo->mCreator)
        return nullptr;
    // The creator gets the class's own file type names, possibly empty; nothing is looked up in
    // the parents here.
    return mClassInfo->mCreator(manager, name, from, mClassInfo->mFileTypeName, mClassInfo->mFileSubTypeName);
}

bool kZelClassId::Is(const kZelClassId& other) const
{
    if (!mClassInfo || !other.mClassInfo)
        return false;
    const int depth = other.mClassInfo->mDepth;
    // With A at depth 0, B below it and C below B, C.Is(B) finds B at index 1 of C's line. B.Is(C)
    // stops at 2 <= 1, which also keeps the index inside B's shorter line.
    return depth <= mClassInfo->mDepth && mClassInfo->Line()[depth] == other.mClassInfo;
}

kZelClassId kZelClassId::GetParent() const
{
    // A root class has no parent record, so its parent is the invalid id.
    return kZelClassId(mClassInfo ? mClassInfo->mParent : nullptr);
}

const char* kZelClassId::GetName() const { return mClassInfo ? mClassInfo->mName.Buffer() : ""; }

const char* kZelClassId::GetObjectTypePrefix() const
{
    if (!mClassInfo)
        return "";
    const KZelClassIdInfo* info = mClassInfo;
    // Stops at the first non-empty prefix or at the root, whose prefix is returned even if empty.
    while (info->mObjectTypePrefix.IsEmpty() && info->mParent)
        info = info->mParent;
    return info->mObjectTypePrefix;
}

void kZelClassId::SetObjectTypePrefix(const char* prefix) const
{
    if (mClassInfo)
        mClassInfo->mObjectTypePrefix = prefix;
}

const char* kZelClassId::GetZelFileTypeName(bool askParent) const
{
    if (!mClassInfo)
        return "";
    const KZelClassIdInfo* info = mClassInfo;
    // Without askParent the loop never runs, and an empty name is returned as it is.
    while (askParent && info->mFileTypeName.IsEmpty() && info->mParent)
        info = info->mParent;
    return info->mFileTypeName;
}

const char* kZelClassId::GetZelFileSubTypeName() const
{
    return mClassInfo ? mClassInfo->mFileSubTypeName.Buffer() : "";
}

KZelPropertyHandle* kZelClassId::GetRootClassDefaultPropertyHandle() const
{
    return mClassInfo ? &mClassInfo->mRootClassDefaultPropertyHandle : nullptr;
}

// The atomic increment itself yields the new count, so two threads creating objects of the class
// never get the same number from it.
int kZelClassId::ClassInstanceIncRef() const { return mClassInfo ? ++mClassInfo->mInstanceCount : 0; }

int kZelClassId::ClassInstanceDecRef() const { return mClassInfo ? --mClassInfo->mInstanceCount : 0; }

int kZelClassId::GetInstanceRef() const { return mClassInfo ? mClassInfo->mInstanceCount.load() : 0; }

bool kZelClassId::Override(kZelPlugConstructor creator) const
{
    if (!mClassInfo)
        return false;
    // Takes effect for later Create calls on every copy of this id; derived classes keep the
    // creators in their own records.
    mClassInfo->mCreator = creator;
    return true;
}

} // namespace zelsdk_2012_0
