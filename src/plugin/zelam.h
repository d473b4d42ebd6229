#ifndef ZEL_PLUGIN_ZELAM_H
#define ZEL_PLUGIN_ZELAM_H
// Internal: not part of the interface.

#include "plugin/host/karraytemplate.h"
#include "plugin/host/kfileplugin.h"
#include "plugin/host/kstring.h"
#include "plugin/host/kzeloptions.h"
#include "plugin/zelamobjectmaps.h"

#include <cstdint>

class IZelObject;
class KCharacter;
class KEntity;
class KObject;
class KPlug;
class KProperty;
namespace zelsdk_2012_0 {
class KZelNode;
class KZelNodeAttribute;
class KZelObject;
class KZelScene;
class KZelTexture;
} // namespace zelsdk_2012_0

/// The file plug-in the host calls to open, save and convert scenes. One lives per process
/// (ZelAM_CreateFilePlugin); motion clips make their own. It owns the state of the current
/// file operation: the SDK scene, the host's storable bridge, the entity and the tables that
/// pair host and SDK objects.
class ZelAM : public IFilePlugin
{
public:
    ZelAM();
    /// Releases the operation's state; leaves the SDK manager alone (ReleaseSdk does that).
    ~ZelAM() override;
    ZelAM(const ZelAM&) = delete;
    ZelAM& operator=(const ZelAM&) = delete;

    /// Itself for the ids 0 and 2389 (a file plug-in); null for any other.
    IObject* IQuery(int interfaceId, int reserved) override;
    /// Nothing: the object lives until the process ends.
    void Destroy() override {}
    void ReleaseSdk() override;
    KZelOptions* GetOptions() override { return &mOptions; }

    // The frame of a file operation.
    /// Remembers the entity (may be null) and the path, makes the operation's SDK scene and
    /// storable bridge (the path set on its field stream), begins an object transaction on the
    /// entity and tells the host a plug-in is loading. Without a scene, all of it is undone
    /// and the answer is false.
    bool BeginFileOperation(KEntity* entity, const char* path);
    /// Undoes BeginFileOperation, clears the tables (destroying the scene and the bridge),
    /// forgets the entity, the path, the current take and the options' takes.
    void EndFileOperation();
    /// A fresh scene and bridge for the remembered entity, between the files of one operation.
    void ResetSdkScene();
    zelsdk_2012_0::KZelScene* GetSdkScene() const { return mScene; }
    IZelObject* GetStorable() const { return mStorable; }
    KEntity* GetEntity() const { return mEntity; }
    const char* GetFilePath() const { return mFilePath.Buffer(); }

    // Object pairs.
    /// Appends the pair. Without a name, maps the host object to the SDK object; with one,
    /// registers the host object under the name with the bridge and maps the SDK object (and a
    /// node's attribute, for the attribute's first node) to the host object. The pair's index,
    /// -1 when the list cannot grow.
    int RegisterObjectPair(zelsdk_2012_0::KZelObject* sdkObject, KObject* hostObject, const char* name);
    int GetPairCount() const { return mObjectPairs.GetCount(); }
    /// Null outside 0 to count - 1.
    KObject* GetPairHostObject(int index) const;
    /// ORs the bits into (on) or clears them from the flag word of every paired host object.
    void SetPairHostFlags(uint32_t bits, bool on);
    /// Gives the merge manager the merge information of every paired scene folder, from the
    /// folder's scene option.
    void ApplyFolderMergeInfo();

    // Attribute pairs.
    /// Registers the host object under its full name with the bridge when asked, then appends
    /// the pair; its index, -1 when the list cannot grow.
    int RegisterAttributePair(zelsdk_2012_0::KZelNodeAttribute* attribute, KObject* hostObject, bool registerName);
    zelsdk_2012_0::KZelNodeAttribute* FindAttributeOfHostObject(const KObject* hostObject) const;
    KObject* FindHostObjectOfAttribute(const zelsdk_2012_0::KZelNodeAttribute* attribute) const;

    // Property pairs.
    int RegisterPropertyPair(const zelsdk_2012_0::KZelProperty& property, KPlug* hostPlug);
    KPlug* FindHostPlugOfProperty(const zelsdk_2012_0::KZelProperty& property) const;
    /// An invalid property when the plug has no pair.
    zelsdk_2012_0::KZelProperty FindPropertyOfHostPlug(const KPlug* hostPlug) const;

    /// The host character of the first SDK character of the scene (of that name, when given)
    /// that maps to one; null when none does.
    KCharacter* FindHostCharacter(const char* name);
    /// The SDK object's property of the host property's name (case counts); invalid when none.
    zelsdk_2012_0::KZelProperty FindSdkProperty(zelsdk_2012_0::KZelObject* sdkObject, KProperty* hostProperty) const;
    /// The texture's position among the object's texture sources; -1 when it is not one.
    int GetTextureIndex(zelsdk_2012_0::KZelObject* sdkObject, zelsdk_2012_0::KZelTexture* texture) const;
    /// Empties the lists and maps and destroys the SDK scene and the storable bridge.
    void ClearTables();

    ZelAM_Map<zelsdk_2012_0::KZelObject*, KObject*>& GetSdkToHostMap() { return mSdkToHost; }
    ZelAM_Map<KObject*, zelsdk_2012_0::KZelObject*>& GetHostToSdkMap() { return mHostToSdk; }
    ZelAM_Map<KString, KObject*>& GetNameToHostMap() { return mNameToHost; }
    /// Host objects the import matched by name; emptied only when the plug-in is destroyed.
    KArrayTemplate<KObject*, 0>& GetMatchedObjects() { return mMatchedObjects; }

    /// Run-time classes a file operation may register at most.
    static constexpr int kMaxFileClasses = 1000;
    /// A node of the manager's class for the file type and sub-type, registering the class
    /// "type_subtype" (derived from KZelNode) when the manager has none, and connected to the
    /// scene's root when asked and a scene exists. Null when the class cannot be registered,
    /// the operation has registered kMaxFileClasses already, or the object made is no node.
    zelsdk_2012_0::KZelNode* CreateFileClassNode(const char* name, const char* typeName, const char* subTypeName,
                                                 bool connectToScene);

private:
    zelsdk_2012_0::KZelScene* mScene = nullptr;
    IZelObject* mStorable = nullptr;
    KEntity* mEntity = nullptr;
    KArrayTemplate<ZelAM_ObjectPair, 0> mObjectPairs;
    KArrayTemplate<ZelAM_AttributePair, 0> mAttributePairs;
    KArrayTemplate<ZelAM_PropertyPair, 0> mPropertyPairs;
    ZelAM_Map<zelsdk_2012_0::KZelObject*, KObject*> mSdkToHost;
    ZelAM_Map<KObject*, zelsdk_2012_0::KZelObject*> mHostToSdk;
    ZelAM_Map<KString, KObject*> mNameToHost;
    KArrayTemplate<KObject*, 0> mMatchedObjects;
    KZelOptions mOptions;
    KString mFilePath;
    KString mCurrentTakeName;
    int mFileClassesRegistered = 0;
};

#endif
