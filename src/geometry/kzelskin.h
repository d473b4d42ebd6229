#ifndef ZEL_GEOMETRY_KZELSKIN_H
#define ZEL_GEOMETRY_KZELSKIN_H

#include "core/karraytemplate.h"
#include "geometry/kzeldeformer.h"
#include "manager/kzelobjectclass.h"

namespace zelsdk_2012_0 {

class KZelCluster;
class KZelGeometry;

/// A skin deformer: its clusters (source objects, in order) bind control points to nodes.
/// For the blend skinning type it also keeps one blend weight per listed control point.
class KZelSkin : public KZelObjectClass<KZelSkin, KZelDeformer>
{
public:
    enum ESkinningType
    {
        eRigid = 0,
        eLinear = 1,
        eDualQuaternion = 2,
        eBlend = 3
    };

    EDeformerType GetDeformerType() const override { return eSkin; }
    /// "Deformer".
    KStringList GetTypeFlags() const override { return DeformerTypeFlags(); }

    void SetSkinningType(ESkinningType type) { mSkinningType = type; }
    ESkinningType GetSkinningType() const { return mSkinningType; }
    /// Stored and copied only.
    void SetDeformAccuracy(double accuracy) { mDeformAccuracy = accuracy; }
    double GetDeformAccuracy() const { return mDeformAccuracy; }

    /// The connection's result.
    bool AddCluster(KZelCluster* cluster);
    /// The cluster when it was disconnected (not destroyed); else null.
    KZelCluster* RemoveCluster(KZelCluster* cluster);
    int GetClusterCount() const;
    /// Null outside [0, count).
    KZelCluster* GetCluster(int index);
    const KZelCluster* GetCluster(int index) const;

    /// The first geometry the skin deforms; null when none.
    KZelGeometry* GetGeometry();
    /// Moves the skin from its geometry to this one (null only detaches it).
    bool SetGeometry(KZelGeometry* geometry);

    int GetControlPointIndicesCount() const { return mControlPointIndices.GetCount(); }
    /// Null while empty.
    int* GetControlPointIndices() const;
    double* GetControlPointBlendWeights() const;
    /// A negative index is ignored; the weight is clamped to [0, 1] (NaN gives 0).
    void AddControlPointIndex(int index, double blendWeight);
    /// Both arrays to count entries: new ones are zero.
    void SetControlPointIWCount(int count);

    /// Accuracy and skinning type, and a copy of each of the source's clusters, connected
    /// after the clusters this skin has. The indices and blend weights are not copied.
    KZelObject& Copy(const KZelObject& other) override;

protected:
    friend class KZelObjectClass<KZelSkin, KZelDeformer>;
    KZelSkin(KZelSdkManager& manager, const char* name)
        : KZelObjectClass<KZelSkin, KZelDeformer>(manager, name), mDeformAccuracy(50.0), mSkinningType(eRigid)
    {
    }

private:
    double mDeformAccuracy;
    ESkinningType mSkinningType;
    KArrayTemplate<int> mControlPointIndices;
    KArrayTemplate<double> mControlPointBlendWeights;
};

} // namespace zelsdk_2012_0

#endif
