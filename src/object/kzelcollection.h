#ifndef ZEL_OBJECT_KZELCOLLECTION_H
#define ZEL_OBJECT_KZELCOLLECTION_H

#include "manager/kzelobjectclass.h"
#include "object/kzelobject.h"

namespace zelsdk_2012_0 {

/// An object that groups others: its members are its source objects, in connection order.
/// An object may belong to any number of collections.
class KZelCollection : public KZelObjectClass<KZelCollection, KZelObject>
{
public:
    /// Disconnects every member; connections to single properties stay.
    virtual void Clear();
    virtual bool AddMember(KZelObject* member);
    virtual bool RemoveMember(KZelObject* member);
    virtual bool IsMember(const KZelObject* member) const;
    int GetMemberCount() const;
    KZelObject* GetMember(int index = 0) const;
    /// Among the members the criteria accepts.
    int GetMemberCount(KZelCriteria criteria) const;
    KZelObject* GetMember(KZelCriteria criteria, int index = 0) const;

    using KZelObject::GetSelected;
    using KZelObject::SetSelected;
    /// Each member's own selection, in index order.
    virtual void SetSelectedAll(bool selected);
    /// A null member is ignored.
    virtual void SetSelected(KZelObject* member, bool selected);
    /// False for a null member.
    virtual bool GetSelected(KZelObject* member);

protected:
    friend class KZelObjectClass<KZelCollection, KZelObject>;
    KZelCollection(KZelSdkManager& manager, const char* name)
        : KZelObjectClass<KZelCollection, KZelObject>(manager, name)
    {
    }
};

/// A collection whose members belong to no other collection of its class (derived classes
/// included) at the same time; collections of other classes do not count.
class KZelCollectionExclusive : public KZelObjectClass<KZelCollectionExclusive, KZelCollection>
{
public:
    /// False, with nothing added, for an object already in a collection of this class.
    bool AddMember(KZelObject* member) override;

protected:
    friend class KZelObjectClass<KZelCollectionExclusive, KZelCollection>;
    KZelCollectionExclusive(KZelSdkManager& manager, const char* name)
        : KZelObjectClass<KZelCollectionExclusive, KZelCollection>(manager, name)
    {
    }
};

} // namespace zelsdk_2012_0

#endif
