#ifndef ZEL_PLUGIN_HOST_KSKIN_H
#define ZEL_PLUGIN_HOST_KSKIN_H
// Internal: not part of the interface.

#include "plugin/host/kdeformer.h"
#include "plugin/host/kgematrix.h"

#include <vector>

/// A skin deformer.
class KDeformerSkin : public KDeformer
{
public:
    static int ClassId;
    static const KClassDefinition ClassDefinition;
    const KClassDefinition& GetClassDefinition() const override { return ClassDefinition; }
    using KDeformer::KDeformer;
    static KDeformerSkin* Create() { return new KDeformerSkin(""); }

    double mDeformAccuracy = 50.0;
    /// Tells the skin's users that it changed; counted.
    void IncUpdateId() { ++mUpdateId; }
    int GetUpdateId() const { return mUpdateId; }

private:
    int mUpdateId = 0;
};

/// The weights of one link of a skin over a geometry's control points.
class KCluster : public KObject
{
public:
    static int ClassId;
    static const KClassDefinition ClassDefinition;
    const KClassDefinition& GetClassDefinition() const override { return ClassDefinition; }
    using KObject::KObject;
    int GetLinkMode() const { return mLinkMode; }
    void SetLinkMode(int mode) { mLinkMode = mode; }

private:
    int mLinkMode = 0;
};

/// A skin's link: its cluster, the weighted control points and the matrices of the bind.
class KClusterLink : public KObject
{
public:
    static int ClassId;
    static const KClassDefinition ClassDefinition;
    const KClassDefinition& GetClassDefinition() const override { return ClassDefinition; }
    using KObject::KObject;
    /// Destroys its cluster.
    ~KClusterLink() override;
    static KClusterLink* Create() { return new KClusterLink(""); }

    KCluster* GetCluster() const { return static_cast<KCluster*>(mCluster.HKPlug()); }
    /// Takes the cluster over (destroying the one it had).
    void SetCluster(KCluster* cluster);

    KString mUserDataId;
    KString mUserData;
    std::vector<int> mIndices;
    std::vector<float> mWeights;
    KgeAMatrix mTransform;
    KgeAMatrix mTransformLink;
    KgeAMatrix mTransformAssociateModel;
    KgeAMatrix mTransformParent;
    bool mTransformParentSet = false;

private:
    HdlKPlug mCluster;
};

#endif
