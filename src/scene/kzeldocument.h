#ifndef ZEL_SCENE_KZELDOCUMENT_H
#define ZEL_SCENE_KZELDOCUMENT_H

#include "manager/kzelobjectclass.h"
#include "object/kzelcollection.h"
#include "object/kzeltypedproperty.h"

namespace zelsdk_2012_0 {

class KZelPeripheral;

/// A collection that an import reads into or an export writes from. Its objects offload
/// their content through its peripheral. Documents nest: a document that is a source of
/// another is inside it. Besides its members it keeps root members, the sources of its
/// property "SourceObject".
class KZelDocument : public KZelObjectClass<KZelDocument, KZelCollection>
{
public:
    /// None until one is given; the document does not own it.
    void SetPeripheral(KZelPeripheral* peripheral) { mPeripheral = peripheral; }
    KZelPeripheral* GetPeripheral() override { return mPeripheral; }

    // Root members: members that are also sources of "SourceObject".
    /// A member first; the member result is not looked at.
    void AddRootMember(KZelObject* member);
    /// No longer a member, nor a root member.
    void RootRootRemoveMember(KZelObject* member);
    virtual bool IsRootMember(KZelObject* member) const;
    int GetRootMemberCount() const;
    int GetRootMemberCount(KZelCriteria criteria) const;
    KZelObject* GetRootMember(int index) const;
    KZelObject* GetRootMember(KZelCriteria criteria, int index) const;

    /// The objects whose root is a source of it are the root members.
    KZelTypedProperty<zelObjectRef> Roots;
    /// The animation stack that is current for the document.
    KZelTypedProperty<KString> ActiveAnimStackName;

    /// A document moves between documents directly: it leaves its document for the new one.
    void SetDocument(KZelDocument* document) override;
    /// Refuses a source that is already connected to its root.
    bool ConnecNotify(const KZelConnectEvent& event) override;

protected:
    friend class KZelObjectClass<KZelDocument, KZelCollection>;
    KZelDocument(KZelSdkManager& manager, const char* name)
        : KZelObjectClass<KZelDocument, KZelCollection>(manager, name)
    {
    }

    bool ConstructProperties(bool forceSet) override;

private:
    KZelPeripheral* mPeripheral = nullptr;
};

} // namespace zelsdk_2012_0

#endif
