#ifndef ZEL_GEOMETRY_KZELBLENDSHAPECHANNEL_H
#define ZEL_GEOMETRY_KZELBLENDSHAPECHANNEL_H

#include "core/karraytemplate.h"
#include "geometry/kzelsubdeformer.h"
#include "manager/kzelobjectclass.h"
#include "object/kzeltypedproperty.h"

namespace zelsdk_2012_0 {

class KZelBlendShape;
class KZelShape;

/// One channel of a blend shape: an animatable percentage and its target shapes (source
/// objects, in order), each with the percentage at which it applies fully. The full weights
/// stay in target order; they are neither sorted nor limited to a range.
class KZelBlendShapeChannel : public KZelObjectClass<KZelBlendShapeChannel, KZelSubDeformer>
{
public:
    ESubDeformerType GetSubDeformerType() const override { return eBlendShapeChannel; }
    /// "SubDeformer".
    KStringList GetTypeFlags() const override { return SubDeformerTypeFlags(); }

    /// Appends the weight and connects the shape; false, with neither kept, when either fails.
    bool AddTargetShape(KZelShape* shape, double fullWeight);
    /// The shape, once it is disconnected and the weight of that connection removed; null,
    /// changing nothing, for a shape that is not a target or a refused disconnection.
    KZelShape* RemoveTargetShape(KZelShape* shape);
    int GetTargetShapeCount() const;
    /// Null outside [0, count).
    KZelShape* GetTargetShape(int index);
    const KZelShape* GetTargetShape(int index) const;
    /// The last position of the shape among the targets; -1 when absent.
    int GetTargetShapeIndex(KZelShape* shape);

    /// Null while the list has no storage.
    double* GetTargetShapeFullWeights();
    /// The number of full weights: the number of targets unless SetFullWeightsCount said
    /// otherwise.
    int GetTargetShapeFullWeightsCount() const { return mShapeFullWeightArray.GetCount(); }
    /// Grows with zeros or truncates.
    void SetFullWeightsCount(int count);

    /// The first blend shape the channel belongs to; null when none.
    KZelBlendShape* GetBlendShapeDeformer();
    bool SetBlendShapeDeformer(KZelBlendShape* blendShape);

    /// "DeformPercent" 0, no full weight, and every target disconnected (none destroyed).
    void Reset();
    /// Reset, then "DeformPercent" and a copy of each target with its full weight.
    KZelObject& Copy(const KZelObject& other) override;

    KZelTypedProperty<double> DeformPercent;

protected:
    friend class KZelObjectClass<KZelBlendShapeChannel, KZelSubDeformer>;
    KZelBlendShapeChannel(KZelSdkManager& manager, const char* name)
        : KZelObjectClass<KZelBlendShapeChannel, KZelSubDeformer>(manager, name)
    {
    }

    using KZelObjectClass<KZelBlendShapeChannel, KZelSubDeformer>::Construct;
    void Construct(const KZelObject* from) override { Construct(dynamic_cast<const KZelBlendShapeChannel*>(from)); }
    /// The object's construction, then Reset.
    virtual void Construct(const KZelBlendShapeChannel* from);
    bool ConstructProperties(bool forceSet) override;

private:
    KArrayTemplate<double> mShapeFullWeightArray;
};

} // namespace zelsdk_2012_0

#endif
