#ifndef ZEL_SCENE_KZELCONSTRAINTPARENT_H
#define ZEL_SCENE_KZELCONSTRAINTPARENT_H

#include "manager/kzelobjectclass.h"
#include "math/kzelvector4.h"
#include "scene/kzelconstraint.h"

namespace zelsdk_2012_0 {

/// A child that follows weighted parents as if parented to them, each parent with its own
/// translation and rotation offsets. The per-parent values are properties named after the
/// parent: "<name>.Weight", "<name>.Offset T" and "<name>.Offset R".
class KZelConstraintParent : public KZelObjectClass<KZelConstraintParent, KZelConstraint>
{
public:
    EConstraintType GetConstraintType() const override { return eConstraintParent; }

    /// One more parent with its weight and zero offsets; a parent added again keeps one set of
    /// properties, with its offsets reset. A null parent changes nothing.
    void AddConstraintSource(KZelObject* source, double weight = 100.0);
    int GetConstraintSourceCount() const override;
    KZelObject* GetConstraintSource(int index) const override;

    /// The only child; a null object changes nothing.
    void SetConstrainedObject(KZelObject* object);
    KZelObject* GetConstrainedObject() const override;

    /// Written under the parent's current name, only when that parent's offset exists.
    void SetTranslationOffset(KZelObject* source, KZelVector4 offset);
    virtual void SetRotationOffset(const KZelObject* source, KZelVector4 offset);
    /// Read under the parent's initial name (the name it was stored under); (x, y, z, 1), or
    /// (0, 0, 0, 1) without such an offset.
    KZelVector4 GetTranslationOffset(const KZelObject* source) const;
    KZelVector4 GetRotationOffset(const KZelObject* source) const;

    using KZelConstraint::GetLock;
    using KZelConstraint::SetLock;
    using KZelConstraint::SetWeight;

    KZelTypedProperty<bool> AffectTranslationX;
    KZelTypedProperty<bool> AffectTranslationY;
    KZelTypedProperty<bool> AffectTranslationZ;
    KZelTypedProperty<bool> AffectRotationX;
    KZelTypedProperty<bool> AffectRotationY;
    KZelTypedProperty<bool> AffectRotationZ;
    KZelTypedProperty<bool> AffectScalingX;
    KZelTypedProperty<bool> AffectScalingY;
    KZelTypedProperty<bool> AffectScalingZ;
    KZelTypedProperty<zelObjectRef> ConstraintSources;
    KZelTypedProperty<zelObjectRef> ConstrainedObject;

protected:
    friend class KZelObjectClass<KZelConstraintParent, KZelConstraint>;
    KZelConstraintParent(KZelSdkManager& manager, const char* name)
        : KZelObjectClass<KZelConstraintParent, KZelConstraint>(manager, name)
    {
    }

    bool ConstructProperties(bool forceSet) override;

private:
    void WriteOffset(const KZelObject* source, const char* suffix, const KZelVector4& offset);
    KZelVector4 ReadOffset(const KZelObject* source, const char* suffix) const;
};

} // namespace zelsdk_2012_0

#endif
