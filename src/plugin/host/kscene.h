#ifndef ZEL_PLUGIN_HOST_KSCENE_H
#define ZEL_PLUGIN_HOST_KSCENE_H
// Internal: not part of the interface.

#include "plugin/host/karraytemplate.h"
#include "plugin/host/kfcurve.h"
#include "plugin/host/kobject.h"
#include "plugin/host/ktime.h"

#include <cstdint>
#include <map>
#include <memory>
#include <vector>

class KAnimationStack;
class KDataType;
class KImage;
class KProperty;

// The host's scene core: the scene with its takes, each take with its time spans, its
// animation layers and the animation of properties.

/// One animation layer of a take.
class KAnimationLayer : public KObject
{
public:
    static int ClassId;
    static const KClassDefinition ClassDefinition;
    const KClassDefinition& GetClassDefinition() const override { return ClassDefinition; }

    KAnimationLayer(const char* name, int layerId) : KObject(name), mLayerInfo(layerId) {}
    /// A layer belongs to its take and merges with it, by its id.
    bool IsMergeable() const override { return false; }

    const KFCurveLayerInfo& GetLayerInfo() const { return mLayerInfo; }
    int BlendModeGet() const { return mBlendMode; }
    void BlendModeSet(int mode) { mBlendMode = mode, ++mBlendModeSets; }
    /// How often the blend mode was set.
    int GetBlendModeSetCount() const { return mBlendModeSets; }
    // 0 adds, 1 multiplies.
    int GetRotationAccumulationMode() const { return mRotationAccumulation; }
    void SetRotationAccumulationMode(int mode) { mRotationAccumulation = mode; }
    int GetScalingAccumulationMode() const { return mScalingAccumulation; }
    void SetScalingAccumulationMode(int mode) { mScalingAccumulation = mode; }
    /// The layer's id within its take.
    void SetLayerID(int layerId, bool) { mLayerInfo = KFCurveLayerInfo(layerId); }
    /// The data types whose properties the layer's blend mode passes by.
    KArrayTemplate<const KDataType*, 0>& GetBlendModeBypass() { return mBypass; }

private:
    KArrayTemplate<const KDataType*, 0> mBypass;
    KFCurveLayerInfo mLayerInfo;
    int mBlendMode = 0;
    int mBlendModeSets = 0;
    int mRotationAccumulation = 0;
    int mScalingAccumulation = 0;
};

/// One take: a named animation of the scene over its time spans, in layers.
class KTake : public KObject
{
public:
    static int ClassId;
    static const KClassDefinition ClassDefinition;
    const KClassDefinition& GetClassDefinition() const override { return ClassDefinition; }

    /// A take with its base layer.
    explicit KTake(const char* name);
    /// Destroys its layers and animation.
    ~KTake() override;
    /// Takes merge through the names the load hands over.
    bool IsMergeable() const override { return false; }

    KString GetTakeName() const { return GetObjectFullName(); }
    void SetTakeName(const char* name) { SetObjectFullName(name); }
    /// The name the take had in the file it came from.
    const KString& GetStoreRetrieveName() const { return mStoreRetrieveName; }
    void SetStoreRetrieveName(const char* name) { mStoreRetrieveName = name; }
    const KString& GetComments() const { return mComments; }
    void SetComments(const char* comments) { mComments = comments; }
    KTimeSpan GetLocalTimeSpan() const { return mLocalSpan; }
    void SetLocalTimeSpan(const KTimeSpan& span) { mLocalSpan = span; }
    KTimeSpan GetReferenceTimeSpan() const { return mReferenceSpan; }
    void SetReferenceTimeSpan(const KTimeSpan& span) { mReferenceSpan = span; }
    /// The span of the keys of every animation of the take; infinite ends when it has none.
    KTimeSpan GetDataTimeSpan() const;

    // Layers, the base layer (id 0) first.
    /// Only the base layer stays.
    void InitLayers();
    /// A new layer; false when the id is taken.
    bool AddLayer(const char* name, int layerId, bool makeCurrent);
    int GetLayerCount() const { return static_cast<int>(mLayers.size()); }
    /// Null outside 0 to count - 1.
    KAnimationLayer* GetLayerAt(int index) const;
    KAnimationLayer* FindLayerByID(int layerId) const;
    int GetCurrentLayerID() const { return mCurrentLayer; }
    void SetCurrentLayerID(int layerId) { mCurrentLayer = layerId; }

    /// The animation node of a property on a layer of this take, made on request with a
    /// curve per component of the property's type; null when there is none or the layer is
    /// not the take's.
    KFCurveNode* GetAnimationNode(KProperty* property, int layerId, bool create);
    /// The curve nodes of every animated property of the layer.
    void GetLayerFCurveNodes(int layerId, std::vector<KFCurveNode*>& nodes) const;
    /// On every layer the animation of from becomes that of to, replacing what to had there.
    void MoveAnimation(KProperty& from, KProperty& to);
    /// Destroys the property's animation on every layer.
    void DeleteAnimation(KProperty& property);

    /// The scene object of the take's animation (weakly held); null without one.
    KAnimationStack* GetAnimationStack() const;
    void SetAnimationStack(KAnimationStack* stack, bool notify = false);
    /// Keeps a copy of the image; the caller keeps (and releases) its own.
    void SetThumbnail(const KImage* image);
    /// Null without one.
    const KImage* GetThumbnail() const { return mThumbnail.get(); }
    /// Whether a save writes the take, and its animation.
    bool GetStoreRetrieveFlag() const { return mStoreRetrieve; }
    void SetStoreRetrieveFlag(bool on) { mStoreRetrieve = on; }
    bool GetStoreRetrieveAnimationFlag() const { return mStoreRetrieveAnimation; }
    void SetStoreRetrieveAnimationFlag(bool on) { mStoreRetrieveAnimation = on; }

private:
    bool mStoreRetrieve = true;
    bool mStoreRetrieveAnimation = true;
    HdlKPlug mAnimationStack;
    std::shared_ptr<KImage> mThumbnail;
    KString mStoreRetrieveName;
    KString mComments;
    KTimeSpan mLocalSpan;
    KTimeSpan mReferenceSpan;
    std::vector<KAnimationLayer*> mLayers;
    int mCurrentLayer = 0;
    /// Per layer id, the property's plug id to its node.
    std::map<int, std::map<int64_t, KFCurveNode*>> mAnimation;
};

/// The host scene: its takes in order and the current take.
class KScene
{
public:
    KScene();
    ~KScene();
    KScene(const KScene&) = delete;
    KScene& operator=(const KScene&) = delete;

    /// A new take, not yet in the scene.
    KTake* CreateTake(const char* name) { return new KTake(name); }
    /// The scene takes the take over; its index.
    int TakeAdd(KTake* take);
    int TakeGetCount() const { return static_cast<int>(mTakes.size()); }
    KTake* operator[](int index) const { return FindTake(index); }
    /// Null outside 0 to count - 1.
    KTake* FindTake(int index) const;
    /// The first take of that name; null when none has it.
    KTake* FindTake(const char* name) const;
    /// Removes and destroys the take; the first take becomes current when it was.
    void TakeDestroy(KTake* take);
    KTake* GetCurrentTake(bool) const { return mCurrent; }
    void SetCurrentTake(KTake* take, bool) { mCurrent = take; }
    void CurrentTakeUpdated(bool) { ++mCurrentTakeUpdates; }
    int GetCurrentTakeUpdateCount() const { return mCurrentTakeUpdates; }
    /// One take "Take 001", current.
    void Reset();

private:
    std::vector<KTake*> mTakes;
    KTake* mCurrent = nullptr;
    int mCurrentTakeUpdates = 0;
};

/// The host's animation core.
class KCore
{
public:
    static KCore& TheOne();
    KScene& GetScene() { return mScene; }

private:
    KScene mScene;
};

/// The curve nodes of every animated property of the layer in the current take.
void BCORE_LayerGetFCurveNodes(int layerId, std::vector<KFCurveNode*>& nodes, void* reserved);

#endif
