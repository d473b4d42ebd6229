#ifndef ZEL_OBJECT_KZELCOLLECTION_H
#define ZEL_OBJECT_KZELCOLLECTION_H

#include "object/kzelobject.h"

namespace zelsdk_2012_0 {

/// An object that groups others: its members are its source objects, in connection order.
/// An object may belong to any number of collections.
class KZelCollection : public KZelObject
{
public:
    static kZelClassId ClassId;

    static KZelCollection* Create(KZelSdkManager* manager, const char* name);
    /// Null for a null container; else made as above and connected into the container.
    static KZelCollection* Create(KZelObject* container, const char* name);
    static KZelPlug* SdkManagerCreate(KZelSdkManager& manager, const char* name, const KZelPlug* from,
                                      const char* fileType, const char* fileSubType);

    kZelClassId GetClassId() const override { return ClassId; }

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
    KZelCollection(KZelSdkManager& manager, const char* name) : KZelObject(manager, name) {}
};

/// A collection whose members belong to no other collection of its class (derived classes
/// included) at the same time; collections of other classes do not count.
class KZelCollectionExclusive : public KZelCollection
{
public:
    static kZelClassId ClassId;

    static KZelCollectionExclusive* Create(KZelSdkManager* manager, const char* name);
    /// Null for a null container; else made as above and connected into the container.
    static KZelCollectionExclusive* Create(KZelObject* container, const char* name);
    static KZelPlug* SdkManagerCreate(KZelSdkManager& manager, const char* name, const KZelPlug* from,
                                      const char* fileType, const char* fileSubType);

    kZelClassId GetClassId() const override { return ClassId; }

    /// False, with nothing added, for an object already in a collection of this class.
    bool AddMember(KZelObject* member) override;

protected:
    KZelCollectionExclusive(KZelSdkManager& manager, const char* name) : KZelCollection(manager, name) {}
};

} // namespace zelsdk_2012_0

#endif
