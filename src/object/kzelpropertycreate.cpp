// Making properties, and comparing and copying values between two properties.

#include "object/kzeldatatype.h"
#include "object/kzelobject.h"
#include "object/kzelproperty.h"
#include "object/kzelpropertyentry.h"

#include <algorithm>
#include <vector>

namespace zelsdk_2012_0 {

namespace {

const KZelProperty kNoProperty;

KZelProperty RootOf(KZelObject* object) { return object ? object->GetRootProperty() : kNoProperty; }

/// One value of a type, at its default until read into; freed on leaving.
class KZelScratchValue
{
public:
    explicit KZelScratchValue(EZelType type) : mType(type), mValue(zelCreate(type)) {}
    ~KZelScratchValue() { zelDestroy(mType, mValue); }
    KZelScratchValue(const KZelScratchValue&) = delete;
    KZelScratchValue& operator=(const KZelScratchValue&) = delete;

    void* Get() const { return mValue; }
    /// The typed read: the owner is asked first, and a refused or failed read keeps the
    /// default.
    void ReadFrom(const KZelProperty& property)
    {
        if (mValue && !property.Get(mValue, mType)) {
            zelDestroy(mType, mValue);
            mValue = zelCreate(mType);
        }
    }

private:
    EZelType mType;
    void* mValue;
};

} // namespace

KZelProperty::KZelProperty(const KZelProperty& parent, const char* name, const KZelDataType& type, const char* label)
{
    if (!parent.IsValid())
        return;
    KZelPropertyHandle handle = parent.mPropertyHandle;
    mPropertyHandle = handle.Add(name, type.GetTypeInfoHandle());
    if (label && IsValid())
        mPropertyHandle.SetLabel(label);
}

KZelProperty KZelProperty::Create(const KZelProperty& parent, const KZelDataType& type, const char* name,
                                  const char* label, bool checkForDuplicate, bool* wasFound)
{
    if (wasFound)
        *wasFound = false;
    if (!parent.IsValid())
        return kNoProperty;
    if (checkForDuplicate) {
        const KZelProperty existing = parent.Find(name, true);
        if (existing.IsValid()) {
            if (wasFound)
                *wasFound = true;
            return existing;
        }
    }
    return KZelProperty(parent, name, type, label);
}

KZelProperty KZelProperty::Create(KZelObject* object, const KZelDataType& type, const char* name, const char* label,
                                  bool checkForDuplicate, bool* wasFound)
{
    return Create(RootOf(object), type, name, label, checkForDuplicate, wasFound);
}

KZelProperty KZelProperty::CreateFrom(const KZelProperty& parent, KZelProperty& source, bool checkForDuplicate)
{
    if (!parent.IsValid())
        return kNoProperty;
    const KString name = source.GetName();
    if (checkForDuplicate) {
        const KZelProperty existing = parent.Find(name, true);
        if (existing.IsValid())
            return existing;
    }
    KZelProperty made(parent, name, source.GetPropertyDataType(), nullptr);
    if (!made.IsValid())
        return made;
    made.SetLabel(source.GetLabel(false));
    if (source.HasMinLimit())
        made.SetMinLimit(source.GetMinLimit());
    if (source.HasMaxLimit())
        made.SetMaxLimit(source.GetMaxLimit());
    const int flags = source.mPropertyHandle.GetFlags();
    for (int flag = 0x1; flag <= 0x40; flag <<= 1)
        made.mPropertyHandle.ModifyFlags(static_cast<eZelPropertyFlags>(flag), (flags & flag) != 0);
    const int enumCount = source.GetEnumCount();
    for (int i = 0; i < enumCount; ++i)
        made.AddEnumValue(source.GetEnumValue(i));
    return made;
}

KZelProperty KZelProperty::CreateFrom(KZelObject* object, KZelProperty& source, bool checkForDuplicate)
{
    return object ? CreateFrom(object->GetRootProperty(), source, checkForDuplicate) : kNoProperty;
}

bool KZelProperty::CompareValue(const KZelProperty& other) const
{
    const EZelType type = GetPropertyDataType().GetType();
    if (type == eZelTypeNone || type == eZelTypeReference)
        return false;
    KZelScratchValue mine(type);
    KZelScratchValue theirs(type);
    if (!mine.Get() || !theirs.Get())
        return false;
    mine.ReadFrom(*this);
    theirs.ReadFrom(other);
    return zelIsEqual(mine.Get(), theirs.Get(), type);
}

bool KZelProperty::CopyValue(const KZelProperty& source)
{
    if (GetPropertyDataType() != source.GetPropertyDataType())
        return false;
    const EZelType type = GetPropertyDataType().GetType();
    if (type == eZelTypeNone || type == eZelTypeReference)
        return false;
    KZelScratchValue value(type);
    if (!value.Get())
        return false;
    value.ReadFrom(source);
    return Set(value.Get(), type, true);
}

bool KZelProperty::HasDefaultValue(KZelProperty& property)
{
    // Followed in a loop: a reference may itself be a reference, however many times.
    for (KZelProperty current = property;;) {
        if (!current.IsValid())
            return true;
        const KZelPropertyHandle& handle = current.mPropertyHandle;
        if (handle.GetValueInheritType(true) == eZelInherited)
            return true;
        if (handle.GetValueInheritType(false) == eZelLocal)
            return false;
        const KZelObject* owner = current.GetZelObject();
        if (!owner)
            return false;
        if (!owner->IsAReferenceTo())
            return true;
        const KZelObject* referenced = owner->GetReferenceTo();
        if (!referenced)
            return true;
        current = referenced->FindPropertyHierarchical(current.GetCStrName(), true);
    }
}

void KZelProperty::Destroy()
{
    if (!IsValid())
        return;
    DisconnectAllSrc();
    DisconnectAllDst();
    KZelPropertyHandle handle = mPropertyHandle;
    handle.Destroy();
    mPropertyHandle = KZelPropertyHandle();
}

void KZelProperty::DestroyChildren()
{
    if (!IsValid())
        return;
    // The subtree is found in one walk of the page in id order, a parent's id being smaller
    // than its children's: asking each property for its first child would walk the rest of
    // the page again for every leaf. Children keep the id order that GetChild and GetSibling
    // give them.
    struct Member
    {
        int mId;
        int mFirstChild;
        int mLastChild;
        int mNextSibling;
    };
    KZelPropertyPage* page = mPropertyHandle.GetPage();
    std::vector<Member> members{Member{mPropertyHandle.GetId(), -1, -1, -1}};
    KZelPropertyEntry* entry = nullptr;
    for (int id = page->GetMinimumPropertyIdAndEntry(members[0].mId, &entry); id != -1;
         id = page->GetMinimumPropertyIdAndEntry(id, &entry)) {
        // Members are gathered in rising id order: the parent is found by halving.
        const int parentId = entry->GetParentId();
        const auto parent = std::lower_bound(members.begin(), members.end(), parentId,
                                             [](const Member& member, int wanted) { return member.mId < wanted; });
        if (parent == members.end() || parent->mId != parentId)
            continue;
        const int parentIndex = static_cast<int>(parent - members.begin());
        const int index = static_cast<int>(members.size());
        members.push_back(Member{id, -1, -1, -1});
        Member& owner = members[parentIndex];
        if (owner.mLastChild == -1)
            owner.mFirstChild = index;
        else
            members[owner.mLastChild].mNextSibling = index;
        owner.mLastChild = index;
    }

    // Depth first with a stack of its own, so a deep tree cannot exhaust the call stack. A
    // child only inherited from another page stays.
    struct Level
    {
        int mMember;
        int mNextChild;
    };
    std::vector<Level> levels{Level{0, members[0].mFirstChild}};
    while (!levels.empty()) {
        Level& level = levels.back();
        if (level.mNextChild != -1) {
            const int child = level.mNextChild;
            level.mNextChild = members[child].mNextSibling;
            levels.push_back(Level{child, members[child].mFirstChild});
            continue;
        }
        const int done = level.mMember;
        levels.pop_back();
        if (!levels.empty())
            KZelProperty(KZelPropertyHandle(page, members[done].mId)).Destroy();
    }
}

void KZelProperty::DestroyRecursively()
{
    if (!IsValid())
        return;
    DestroyChildren();
    Destroy();
}

} // namespace zelsdk_2012_0
