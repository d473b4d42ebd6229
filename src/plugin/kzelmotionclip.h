#ifndef ZEL_PLUGIN_KZELMOTIONCLIP_H
#define ZEL_PLUGIN_KZELMOTIONCLIP_H
// Internal: not part of the interface.

#include "plugin/host/kgematrix.h"
#include "plugin/host/kmotionfile.h"

#include <atomic>
#include <functional>
#include <mutex>
#include <vector>

class IZelObject;
class KCharacter;
class KCharacterBase;
struct KCharacterState;
class KDataType;
class KFCurveNode;
class KGenericObjectList;
class KProperty;
class KTake;
class KTransformNode;
class KZelFields;
class ZelAM;
namespace zelsdk_2012_0 {
class KZelAnimCurveNode;
class KZelAnimLayer;
class KZelProperty;
class KZelAnimStack;
class KZelCharacter;
class KZelNode;
class KZelObject;
class KZelScene;
} // namespace zelsdk_2012_0

/// The host's connector of an animatable property: the host property itself (its name, data
/// type and value).
typedef KProperty IConnector;

/// The host motion clip of the plug-in, backed by the SDK scene of a file-plug-in object of its
/// own. Read-only (loaded from a file) it plays one animation stack of the scene through the
/// SDK; editable (built in memory) its SDK curve nodes carry host curve nodes with the keys.
class KZelMotionClip : public KMotionFile
{
public:
    /// 0 until the load-time set-up enters the class.
    static int ClassId;
    static const KClassDefinition ClassDefinition;
    /// Never incremented: the host counts no instances of the plug-in's classes.
    static int InstanceCount;
    /// The cache of FastFindPropertyByName.
    static KPropertyLookupMap& PropertyLookupMap();
    /// Clips alive (constructed, not yet destructed).
    static int GetLiveCount() { return sLiveCount.load(); }
    /// Held while link nodes are evaluated: the SDK evaluators of all clips are driven one at a time.
    static std::mutex& GetEvaluationLock() { return sEvaluationLock; }

    static constexpr int kLinkCount = 170;
    static constexpr int kEffectorCount = 44;
    static constexpr int kEffectorSlots = 15;

    explicit KZelMotionClip(const char* name);
    ~KZelMotionClip() override;

    const KClassDefinition& GetClassDefinition() const override { return ClassDefinition; }
    int GetClassInstanceCount() const override { return InstanceCount; }
    KProperty* FastFindPropertyByName(const char* name) const
    {
        return KObject::FastFindPropertyByName(name, PropertyLookupMap());
    }

    void Destroy(int) override;
    using KMotionFile::Destroy;
    /// The holder table (kInterfaceCXObjectHolder) and the storable table
    /// (kInterfaceZelStorable) besides what the host base answers.
    IObject* IQuery(int interfaceId, int reserved) override;
    void Destruct() override;
    IObject* ObjectClone(const char* name, bool, bool);

    void AddRef() { ++mUseCount; }
    int Release();
    int GetRefCount() const { return mUseCount; }

    // Nodes (index 0 the scene root).
    int GetNodeCount() const;
    const char* GetNodeName(int index);
    void SetNodeName(int index, const char* name);
    bool IsClipNode(int index) const;
    bool IsNodeOfClass(int index, IObject* object) const;
    void ReleaseNodeData(int index);
    int AddObject(KObject* object, int parentIndex);
    void BindNode(int index, KObject* object);
    int GetParentIndex(int index) const;
    bool SetParent(int child, int parent);
    /// The host object a node is bound to; null when none or gone.
    KObject* GetBoundObject(int index) const;

    // Animation.
    /// The SDK curve node (read-only) or host curve node (editable) of the connector's property
    /// on node i, cast to void; null when there is none (or, with create, none can be made).
    void* CreateAnimationNode(int index, IConnector* connector, bool create, bool takeCurrentValue,
                              const char* takeName);
    void DeleteAnimationNode(int index, IConnector* connector);
    void SetCurveETI(void* eti);
    void AddKey(KFCurveNode* node);
    void DeleteKey(KFCurveNode* node, KTime time);
    bool GetTimeSpan(KTimeSpan& span, const char* takeName) const;
    bool SetStart(KTime time, const char* takeName);
    bool SetStop(KTime time, const char* takeName);
    const char* GetTakeName(int index) const;
    bool EvaluateChannel(KTime time, void* animationNode, int* hint, double* values);
    bool EvaluateTransform(KTime time, int index, int* hint, int rootIndex, bool localOnly, bool throughGlobal,
                           const KgeAMatrix& offset, double translation[3], double rotation[3], double scaling[3],
                           float* shapeWeights, int shapeWeightCount);

    // Files.
    bool LoadFile(const char* path) override;
    bool SaveTake(const char* path, KCharacter* character, KTake* take);
    IObject* CreateEditCopy(KCharacter* character, const char* takeName);
    void UnloadScene();
    void StoreObjects(KTransformNode* node, int parentIndex, bool flag, KGenericObjectList* selection,
                      bool animation);

    // The description record in the host's scene file.
    bool WriteDescription(IZelObject* stream, const char* reference) override;
    bool ReadDescription(IZelObject* stream) override;

    // Characters and matching.
    KCharacterBase* GetCharacterBase();
    int GetReferenceNodeIndex() const;
    /// tableKind: 1 model link, 2 control-set link, 4 effector.
    int GetCharacterLinks(int index, int* tableKind, int* auxIndex) const;
    bool EvaluateCharacterLinks(KCharacterState* state, KTime time, const char* takeName);
    bool EvaluateControlSetLinks(KCharacterState* state, KTime time, const char* takeName);
    void ComputeMatchOffset(int index, KTime time, IObject* other, int otherIndex, KTime otherTime, bool headingOnly,
                            KgeAMatrix* offset);

    // Helpers.
    zelsdk_2012_0::KZelScene* GetScene() const;
    zelsdk_2012_0::KZelAnimStack* GetCurrentStack() const { return mCurrentStack; }
    ZelAM* GetPlugin() const { return mPlugin; }
    zelsdk_2012_0::KZelNode* GetNode(int index) const;
    zelsdk_2012_0::KZelAnimStack* FindAnimStack(const char* takeName) const;
    bool SelectAnimStack(const char* takeName);
    bool ReadStackTimeSpan(KTime& start, KTime& stop) const;
    void WidenTimeSpan(KFCurveNode* node);
    KFCurveNode* CreateHostCurveNode(const char* name, const KDataType* type, KProperty* property);
    static void CopyFrom(KZelMotionClip& target, const KZelMotionClip& source);
    const std::vector<zelsdk_2012_0::KZelNode*>& GetModelLinks() const { return mModelLinks; }
    const std::vector<zelsdk_2012_0::KZelNode*>& GetControlSetLinks() const { return mControlSetLinks; }
    const std::vector<zelsdk_2012_0::KZelNode*>& GetEffectorTable(int id) const { return mEffectors[id]; }
    bool IsDestructed() const { return mDestructed; }

private:
    // The two host tables: each forwards IQuery and Destroy to the clip and answers the rest
    // from the host base.
    class HolderTable : public ICXObjectHolder
    {
    public:
        explicit HolderTable(KZelMotionClip& clip) : mClip(clip) {}
        IObject* IQuery(int interfaceId, int reserved) override { return mClip.IQuery(interfaceId, reserved); }
        void Destroy() override { mClip.Destroy(); }
        void* GetCXHolder() override { return mClip.GetCXHolder(); }

    private:
        KZelMotionClip& mClip;
    };
    class StorableTable : public IZelStorable
    {
    public:
        explicit StorableTable(KZelMotionClip& clip) : mClip(clip) {}
        IObject* IQuery(int interfaceId, int reserved) override { return mClip.IQuery(interfaceId, reserved); }
        void Destroy() override { mClip.Destroy(); }
        int64_t ZelGetObjectId() override { return mClip.ZelGetObjectId(); }
        const char* ZelGetObjectType() override { return mClip.ZelGetObjectType(); }
        const char* ZelGetObjectSubType() override { return mClip.ZelGetObjectSubType(); }
        bool ZelStore(IZelObject* stream) override { return mClip.ZelStore(stream); }
        bool ZelRetrieve(IZelObject* stream) override { return mClip.ZelRetrieve(stream); }

    private:
        KZelMotionClip& mClip;
    };
    HolderTable mHolderTable{*this};
    StorableTable mStorableTable{*this};

    bool EvaluateLinks(const std::vector<zelsdk_2012_0::KZelNode*>& links, KCharacterState* state, KTime time,
                       const char* takeName);
    void BuildLinkTables(bool controlSet);
    void FreeLinkTables();
    zelsdk_2012_0::KZelAnimStack* MakeStoryStack();
    zelsdk_2012_0::KZelAnimLayer* StoryLayer();
    /// The curve node of the property in the clip's own stack (the current one, else the first).
    zelsdk_2012_0::KZelAnimCurveNode* StoryCurveNode(zelsdk_2012_0::KZelProperty& property) const;
    static void ForEachCurveProperty(zelsdk_2012_0::KZelNode* node,
                                     const std::function<void(zelsdk_2012_0::KZelProperty&)>& visit);
    /// The node, then each of its attributes.
    static void ForEachCurveObject(zelsdk_2012_0::KZelNode* node,
                                   const std::function<void(zelsdk_2012_0::KZelObject&)>& visit);
    /// The layer in which StoryCurveNode finds the curve nodes of the object's properties.
    zelsdk_2012_0::KZelAnimLayer* StoryLayerOf(zelsdk_2012_0::KZelObject& object) const;
    /// Drops an owned base (with its filter set) before taking the new one.
    void SetCharacterBase(KCharacterBase* base, bool owned);
    void WriteProperties(KZelFields& fields, zelsdk_2012_0::KZelNode* node, bool orphan);
    void ReadProperty(KZelFields& fields, KObject* object, int index);

    static std::atomic<int> sLiveCount;
    static std::mutex sEvaluationLock;

    ZelAM* mPlugin = nullptr;
    zelsdk_2012_0::KZelAnimStack* mCurrentStack = nullptr;
    std::vector<zelsdk_2012_0::KZelNode*> mModelLinks;
    int mHints[kLinkCount];
    std::vector<zelsdk_2012_0::KZelNode*> mControlSetLinks;
    std::vector<zelsdk_2012_0::KZelNode*> mEffectors[kEffectorCount];
    KCharacterBase* mCharacterBase = nullptr;
    bool mOwnsCharacterBase = false;
    zelsdk_2012_0::KZelCharacter* mSdkCharacter = nullptr;
    void* mCurveETI = nullptr;
    int mUseCount = 0;
    bool mDestructed = false;
};

/// The index of the first node of the scene named exactly so; -1 when none is.
int KZelSceneNodeIndexByName(zelsdk_2012_0::KZelScene* scene, const char* name);

#endif
