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
    double GetDeformAccuracy() const { return mDeformAccuracy; }
    void SetDeformAccuracy(double accuracy) { mDeformAccuracy = accuracy; }

private:
    double mDeformAccuracy = 50.0;
};

/// The points a cluster link moves, with their weights, and how the weights combine
/// (0 normalize, 1 additive, 2 total one).
class KCluster
{
public:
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

/// One link of a skin: its cluster, its user data and the matrices of the bind: the link's,
/// the two the transform and the associate model are computed from, and the parent's when set.
class KClusterLink : public KObject
{
public:
    static int ClassId;
    static const KClassDefinition ClassDefinition;
    const KClassDefinition& GetClassDefinition() const override { return ClassDefinition; }
    using KObject::KObject;

    KCluster& GetCluster() { return mCluster; }
    const KCluster& GetCluster() const { return mCluster; }
    /// Null when the link has none.
    const char* GetUserDataId() const { return mHasUserData ? mUserDataId.Buffer() : nullptr; }
    const char* GetUserData() const { return mHasUserData ? mUserData.Buffer() : nullptr; }
    void SetUserData(const char* id, const char* data) { mUserDataId = id, mUserData = data, mHasUserData = true; }

    KgeAMatrix mLinkMatrix;
    KgeAMatrix mTransformMatrix;
    KgeAMatrix mAssociateModelMatrix;
    KgeAMatrix mParentMatrix;
    bool mParentMatrixSet = false;

private:
    KCluster mCluster;
    KString mUserDataId;
    KString mUserData;
    bool mHasUserData = false;
};

/// The pose a character was characterised in.
class KCharacterPose : public KObject
{
public:
    static int ClassId;
    static const KClassDefinition ClassDefinition;
    const KClassDefinition& GetClassDefinition() const override { return ClassDefinition; }
    using KObject::KObject;
};

/// A control set's plug of a character.
class KControlSetPlug : public KObject
{
public:
    static int ClassId;
    static const KClassDefinition ClassDefinition;
    const KClassDefinition& GetClassDefinition() const override { return ClassDefinition; }
    using KObject::KObject;
};

#endif
