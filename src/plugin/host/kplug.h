#ifndef ZEL_PLUGIN_HOST_KPLUG_H
#define ZEL_PLUGIN_HOST_KPLUG_H
// Internal: not part of the interface.

#include <cstddef>
#include <cstdint>
#include <vector>

// The root of the host's object model: the interface every host object hands out, the class
// system with its class definitions and interface tables, and plugs with their connections
// and weak handles.

class KPlug;

/// Ids of the host's own classes; the class system hands out ids from 1000 on.
enum EHostClassId : int
{
    kClassIdPlug = 1,
    kClassIdProperty,
    kClassIdEvaluationProperty,
    kClassIdObject,
    kClassIdObjectSet,
    kClassIdFolder,
    kClassIdEntity,
    kClassIdEntityScene,
    kClassIdZelOptions,
    kClassIdAnimationLayer,
    kClassIdTake,
    kClassIdTransformNode,
    kClassIdModel,
    kClassIdModelNull,
    kClassIdModelMarker,
    kClassIdModelRoot,
    kClassIdLimb,
    kClassIdLimbNode,
    kClassIdCamera,
    kClassIdCameraSwitcher,
    kClassIdLight,
    kClassIdModelOptical,
    kClassIdModelPath,
    kClassIdModelPolymesh,
    kClassIdDeformer,
    kClassIdDeformerPointCache,
    kClassIdPointCacheManager,
    kClassIdMotionFile,
    kClassIdApplyManagerRule,
    kClassIdObjectFilter,
    kClassIdCharacter,
    kClassIdCameraStereo,
    kClassIdGeometry,
    kClassIdPointCacheFile,
    kClassIdVideo,
    kClassIdVideoClip,
    kClassIdVideoLive,
    kClassIdDevice,
    kClassIdGenericPose,
    kClassIdFileObject,
    kClassIdLayerContainer,
    kClassIdGeometryBase,
    kClassIdMesh,
    kClassIdNurb,
    kClassIdNurbsSurface,
    kClassIdNurbsCurve,
    kClassIdLine,
    kClassIdPatch,
    kClassIdShader,
    kClassIdMaterial,
    kClassIdTexture,
    kClassIdLayeredTexture,
    kClassIdGlobalLight,
    kClassIdSceneInfo,
    kClassIdConstraint,
    kClassIdConstraintRelation,
    kClassIdAnimationStack,
    kClassIdDeformerSkin,
    kClassIdClusterLink,
    kClassIdCharacterPose,
    kClassIdControlSetPlug,
    kClassIdActor,
    kClassIdMarkerSet,
    kClassIdCluster,
    kClassIdBindPose,
    kClassIdModelSet,
    kClassIdBBox,
    kClassIdSubDeformer,
    kClassIdNodeAttribute,
    kClassIdTimelineX,
    kClassIdTimelineXTrack,
    kClassIdClip,
    kClassIdShot,
};

/// What the host keeps of any object it is given: interface lookup and destruction.
class IObject
{
public:
    /// The interface of that id, or null; id 0 is the object itself.
    virtual IObject* IQuery(int interfaceId, int reserved) = 0;
    virtual void Destroy() = 0;
    virtual ~IObject() = default;
};

/// The host's factory signature: owner, the name to create under, a pointer of the caller's.
typedef IObject* (*KObjectFactory)(IObject* owner, char* name, void* data);

/// One interface a class answers besides its bases': its id and how the object gives it.
struct KInterfaceEntry
{
    int mInterfaceId;
    IObject* (*mQuery)(KPlug* object);
};

/// Describes a host class: a reference to its class id, its name, its parent's definition,
/// its factory, its size and the interfaces it adds. Built at compile time for the host's
/// own classes, at load for a plug-in's.
class KClassDefinition
{
public:
    constexpr KClassDefinition(int& classId, const char* name, const KClassDefinition* parent, KObjectFactory factory,
                               size_t size = 0, const KInterfaceEntry* interfaces = nullptr, int interfaceCount = 0)
        : mClassId(&classId), mName(name), mParent(parent), mFactory(factory), mSize(size), mInterfaces(interfaces),
          mInterfaceCount(interfaceCount)
    {
    }

    int GetClassId() const { return *mClassId; }
    const char* GetName() const { return mName; }
    const KClassDefinition* GetParent() const { return mParent; }
    KObjectFactory GetFactory() const { return mFactory; }
    size_t GetSize() const { return mSize; }
    /// This class or one of its ancestors has the id.
    bool Is(int classId) const;
    /// The interface of that id from this class's table or its ancestors'; null when none has it.
    IObject* Query(KPlug* object, int interfaceId) const;

private:
    int* mClassId;
    const char* mName;
    const KClassDefinition* mParent;
    KObjectFactory mFactory;
    size_t mSize;
    const KInterfaceEntry* mInterfaces;
    int mInterfaceCount;
};

/// From now on the handles of from read to, while to lives: from is merged into to and about
/// to go. Nothing for null or equal plugs.
void KPlug_ForwardHandles(KPlug* from, KPlug* to);
/// How many merged plugs' handles are forwarded still: those whose chain of merges ends on a
/// plug that lives.
size_t KPlug_GetForwardedHandleCount();

/// Enters a class in the host's class system and answers its id: -1 asks for a new id; a
/// definition entered before answers the id it got then. 0 for a null definition.
int KPlug_RegisterClassId(const KClassDefinition* definition, int requestedId);
/// The definition entered under the id; null when none was.
const KClassDefinition* KPlug_GetClassDefinition(int classId);

/// A weak reference to a plug: the plug's id and its address. HKPlug reads the plug back while
/// it lives and null once it is gone. Plain data, so it may be kept in any record.
struct HdlKPlug
{
    int64_t mId = 0;
    KPlug* mPlug = nullptr;

    KPlug* HKPlug() const;
};

/// Something that connects: a host object or one of its properties. Sources and
/// destinations are kept in connection order, each source with its connection type.
class KPlug : public IObject
{
public:
    static int ClassId;
    static const KClassDefinition ClassDefinition;

    KPlug();
    /// Leaves every connection first.
    ~KPlug() override;
    KPlug(const KPlug&) = delete;
    KPlug& operator=(const KPlug&) = delete;

    IObject* IQuery(int interfaceId, int reserved) override;
    /// Deletes the plug.
    void Destroy() override;

    // Class information, all answered from the class definition.
    virtual const KClassDefinition& GetClassDefinition() const { return ClassDefinition; }
    int GetClassId() const { return GetClassDefinition().GetClassId(); }
    const char* GetClassIdName() const { return GetClassDefinition().GetName(); }
    bool Is(int classId) const { return GetClassDefinition().Is(classId); }
    size_t GetClassSize() const { return GetClassDefinition().GetSize(); }
    /// Host classes count no instances.
    virtual int GetClassInstanceCount() const { return 0; }

    // Connections. A plug connects to another at most once; the null plug and itself never.
    bool ConnectSrc(KPlug* source, int type = 0);
    bool ConnectDst(KPlug* destination, int type = 0) { return destination && destination->ConnectSrc(this, type); }
    bool DisconnectSrc(KPlug* source);
    void DisconnectAll();
    int GetSrcCount() const { return static_cast<int>(mSources.size()); }
    /// Null outside 0 to count - 1.
    KPlug* GetSrc(int index) const;
    /// -1 outside 0 to count - 1.
    int GetSrcType(int index) const;
    /// The type of the connection from the source; -1 when it is no source of this plug.
    int GetConnectionType(const KPlug* source) const;
    int GetDstCount() const { return static_cast<int>(mDestinations.size()); }
    KPlug* GetDst(int index) const;
    bool IsConnectedSrc(const KPlug* source) const;
    bool IsConnectedDst(const KPlug* destination) const;

    HdlKPlug GetPlugHdl() { return HdlKPlug{mId, this}; }

private:
    friend void KPlug_ForwardHandles(KPlug* from, KPlug* to);
/// How many merged plugs' handles are forwarded still: those whose chain of merges ends on a
/// plug that lives.
size_t KPlug_GetForwardedHandleCount();

    struct Source
    {
        KPlug* mPlug;
        int mType;
    };
    int64_t mId;
    std::vector<Source> mSources;
    std::vector<KPlug*> mDestinations;
};

#endif
