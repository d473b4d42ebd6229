#ifndef ZEL_SCENE_KZELDOCUMENT_H
#define ZEL_SCENE_KZELDOCUMENT_H

#include "core/karraytemplate.h"
#include "core/kerror.h"
#include "core/kstring.h"
#include "manager/kzelobjectclass.h"
#include "object/kzelcollection.h"
#include "object/kzeltypedproperty.h"
#include "scene/kzeldocumentinfo.h"
#include "scene/kzelobjectwatch.h"

namespace zelsdk_2012_0 {

class KZelPeripheral;
class KZelTakeInfo;

/// A collection that an import reads into or an export writes from. Its objects offload
/// their content through its peripheral. Documents nest: a document that is a source of
/// another is inside it. Besides its members it keeps root members, the sources of its
/// property "SourceObject", an information object and the descriptions of its takes.
class KZelDocument : public KZelObjectClass<KZelDocument, KZelCollection>
{
public:
    enum EError : int
    {
        eTakeError = 0,
        eKZelObjectIsNull = 1,
        eKZelObjectAlreadyOwned = 2,
        eKZelObjectUnknown = 3,
        eMissingPeripheral = 4,
        eObjectPeripheralFailure = 5,
        eErrorCount
    };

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

    // The document tree. Documents that hold each other in a circle are each met once.
    /// In no document.
    bool IsARootDocument() const { return GetDocument() == nullptr; }
    /// The names of the documents from the root down to this one, joined by "::".
    KString GetPathToRootDocument() const;
    /// The documents from the root down to this one, in front of what the array held unless
    /// firstCall empties it first.
    void GetDocumentPathToRootDocument(KArrayTemplate<KZelDocument*>& path, bool firstCall = true) const;

    /// Owned, not connected; null after a Clear until one is given, and once destroyed by
    /// other means.
    KZelDocumentInfo* GetDocumentInfo() const { return mDocumentInfo.Get(); }
    /// Destroys the one held before (unless it is the same).
    void SetDocumentInfo(KZelDocumentInfo* info);

    KError& GetError() { return mError; }
    EError GetLastErrorID() const { return static_cast<EError>(mError.GetLastErrorID()); }
    const char* GetLastErrorString() const { return mError.GetLastErrorString(); }

    // Content offloading: the number of members whose content changed state; 0 with error 4
    // without a peripheral, error 5 when any member failed.
    int UnloadContent();
    int LoadContent();

    // Animation stacks and take descriptions.
    /// A stack with one layer "Layer0"; false, with the error set, for a name already used.
    bool CreateAnimStack(const char* name);
    /// Destroys the first stack of that name.
    bool RemoveAnimStack(const char* name);
    /// Destroys the strings the array held, then one new string per stack name, in order;
    /// the caller destroys them.
    void FillAnimStackNameArray(KArrayTemplate<KString*>& names);
    /// Owned by the document; null without one of that name.
    KZelTakeInfo* GetTakeInfo(const KString& name) const;
    /// Stores (or replaces) the description of an existing stack's take and resets the stack
    /// from it; false, with nothing changed, when no stack has the take's name.
    bool SetTakeInfo(const KZelTakeInfo& info);

    /// Before writing: every file texture member that names a file, a relative file or a
    /// media name, and every node member whose light names a gobo file, gets a video of that
    /// file connected to it, unless one is connected already. References are left alone.
    void ConnectVideos();

    // References between documents: each found once, in the order found; the count.
    int GetReferencedDocuments(KArrayTemplate<KZelDocument*>& documents) const;
    int GetReferencingDocuments(KArrayTemplate<KZelDocument*>& documents) const;
    int GetReferencedObjects(const KZelDocument* toDocument, KArrayTemplate<KZelObject*>& objects) const;
    int GetReferencingObjects(const KZelDocument* fromDocument, KArrayTemplate<KZelObject*>& objects) const;

    /// The objects whose root is a source of it are the root members.
    KZelTypedProperty<zelObjectRef> Roots;
    /// The animation stack that is current for the document.
    KZelTypedProperty<KString> ActiveAnimStackName;

    /// A document moves between documents directly: it leaves its document for the new one.
    void SetDocument(KZelDocument* document) override;
    /// Refuses a source that is already connected to its root.
    bool ConnecNotify(const KZelConnectEvent& event) override;

    /// Destroys the information object and disconnects every member; the take descriptions
    /// stay.
    void Clear() override;
    /// Properties, peripheral, active stack name and take descriptions of another document.
    KZelObject& Copy(const KZelObject& other) override;

protected:
    friend class KZelObjectClass<KZelDocument, KZelCollection>;
    friend class KZelKeptTakeInfos;
    KZelDocument(KZelSdkManager& manager, const char* name);

    bool ConstructProperties(bool forceSet) override;
    /// The properties, then a new information object (a copy of from's, when given).
    void Construct(const KZelObject* from) override;
    using KZelCollection::Construct;
    void Destruct(bool recursive, bool dependents) override;

    /// A stack of the document has that name.
    bool FindTakeName(const KString& name);
    void DeleteTakeInfos();
    /// The take descriptions, for the scene's copy.
    const KArrayTemplate<KZelTakeInfo*>& TakeInfos() const { return mTakeInfos; }

private:
    int ChangeContent(bool unload);

    KZelPeripheral* mPeripheral = nullptr;
    KArrayTemplate<KZelTakeInfo*> mTakeInfos;
    KError mError;
    KZelObjectWatchOf<KZelDocumentInfo> mDocumentInfo;
};

} // namespace zelsdk_2012_0

#endif
