#ifndef ZEL_PLUGIN_HOST_KSKIN_H
#define ZEL_PLUGIN_HOST_KSKIN_H
// Internal: not part of the interface.

#include "plugin/host/kdeformer.h"
#include "plugin/host/kgematrix.h"

#include <vector>

/// A skin: the deformer that moves a mesh's points with its cluster links.
class KDeformerSkin : public KDeformer
{
public:
    static int ClassId;
    static const KClassDefinition ClassDefinition;
    const KClassDefinition& GetClassDefinition() const override { return ClassDefinition; }
    using KDeformer::KDeformer;
    static KDeformerSkin* Create() { return new KDeformerSkin(""); }

    double GetDeformAccuracy() const { return mDeformAccuracy; }
    void SetDeformAccuracy(double accuracy) { mDeformAccuracy = accuracy; }
    /// Tells the skin's users that it changed; counted.
    void IncUpdateId() { ++mUpdateId; }
    int GetUpdateId() const { return mUpdateId; }

private:
    double mDeformAccuracy = 50.0;
    int mUpdateId = 0;
};

/// The weights of one link of a skin over a geometry's control points, and how the weights
/// combine (0 normalize, 1 additive, 2 total one).
class KCluster : public KObject
{
public:
    static int ClassId;
    static const KClassDefinition ClassDefinition;
    const KClassDefinition& GetClassDefinition() const override { return ClassDefinition; }
    using KObject::KObject;
    int GetLinkMode() const { return mLinkMode; }
    void SetLinkMode(int mode) { mLinkMode = mode; }
    void AddControlPoint(int index, float weight) { mIndices.push_back(index), mWeights.push_back(weight); }
    int GetControlPointIndicesCount() const { return static_cast<int>(mIndices.size()); }
    const int* GetControlPointIndices() const { return mIndices.data(); }
    const float* GetControlPointWeights() const { return mWeights.data(); }

private:
    int mLinkMode = 0;
    std::vector<int> mIndices;
    std::vector<float> mWeights;
};

/// One link of a skin: its cluster (owned), its user data and the matrices of the bind. The
/// transform and the associate-model matrix are kept relative to the transform link (each
/// applied first, then the link's); the transform parent only counts when marked set.
class KClusterLink : public KSubDeformer
{
public:
    static int ClassId;
    static const KClassDefinition ClassDefinition;
    const KClassDefinition& GetClassDefinition() const override { return ClassDefinition; }
    using KSubDeformer::KSubDeformer;
    /// Destroys its cluster.
    ~KClusterLink() override;
    static KClusterLink* Create() { return new KClusterLink(""); }

    /// Null until one is set.
    KCluster* GetCluster() const { return static_cast<KCluster*>(mCluster.HKPlug()); }
    /// Takes the cluster over (destroying the one it had).
    void SetCluster(KCluster* cluster);

    /// Empty when the link has none.
    KString mUserDataId;
    KString mUserData;
    KgeAMatrix mTransform;
    KgeAMatrix mTransformLink;
    KgeAMatrix mTransformAssociateModel;
    KgeAMatrix mTransformParent;
    bool mTransformParentSet = false;

private:
    HdlKPlug mCluster;
};

#endif
