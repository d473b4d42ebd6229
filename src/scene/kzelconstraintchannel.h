#ifndef ZEL_SCENE_KZELCONSTRAINTCHANNEL_H
#define ZEL_SCENE_KZELCONSTRAINTCHANNEL_H

#include "math/kzelvector4.h"
#include "scene/kzelconstraint.h"

namespace zelsdk_2012_0 {

/// What the position, rotation and scale constraints share: one channel of the constrained
/// object follows the same channel of weighted sources, on some of the three axes, with one
/// offset vector. Each subclass names its offset property.
class KZelConstraintChannel : public KZelConstraint
{
public:
    /// One more source, connected after the others, and its weight; a null source changes
    /// nothing.
    void AddConstraintSource(KZelObject* source, double weight = 100.0);
    int GetConstraintSourceCount() const override;
    /// Null outside the sources.
    KZelObject* GetConstraintSource(int index) const override;

    /// The only constrained object; a null object changes nothing.
    void SetConstrainedObject(KZelObject* object);
    KZelObject* GetConstrainedObject() const override;

    using KZelConstraint::GetLock;
    using KZelConstraint::SetLock;
    using KZelConstraint::SetWeight;
    void SetAffectX(bool affect);
    bool GetAffectX() const;
    void SetAffectY(bool affect);
    bool GetAffectY() const;
    void SetAffectZ(bool affect);
    bool GetAffectZ() const;

    /// X, Y and Z of the offset; W is not stored.
    void SetOffset(KZelVector4 offset) override;
    /// (x, y, z, 0).
    KZelVector4 GetOffset() const;

    KZelTypedProperty<bool> AffectX;
    KZelTypedProperty<bool> AffectY;
    KZelTypedProperty<bool> AffectZ;
    KZelTypedProperty<zelObjectRef> ConstraintSources;
    KZelTypedProperty<zelObjectRef> ConstrainedObject;

protected:
    KZelConstraintChannel(KZelSdkManager& manager, const char* name) : KZelConstraint(manager, name) {}

    bool ConstructProperties(bool forceSet) override;
    virtual const char* GetOffsetPropertyName() const = 0;

    /// Bound to the subclass's offset property.
    KZelTypedProperty<zelVectorTemplate3<double>> mOffset;
};

} // namespace zelsdk_2012_0

#endif
