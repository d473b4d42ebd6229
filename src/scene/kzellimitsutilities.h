#ifndef ZEL_SCENE_KZELLIMITSUTILITIES_H
#define ZEL_SCENE_KZELLIMITSUTILITIES_H

#include "math/kzelvector4.h"

#include <cstdint>

namespace zelsdk_2012_0 {

class KZelNode;
class KZelNodeLimits;

/// A node's limits in the terms of the motion files: per kind an automatic switch, an enable
/// switch, a default, a minimum and a maximum; the rotation default, axis and type live in
/// the limited node's source pivot set. Also computes automatic limits from the node's pose.
class KZelLimitsUtilities
{
public:
    enum ELimitType : int32_t
    {
        eLimitTranslation = 0,
        eLimitRotation = 1,
        eLimitScaling = 2
    };
    enum ERotationType : int32_t
    {
        eRotationSpheric = 0,
        eRotationEuler = 1
    };
    enum ERotationClampType : int32_t
    {
        eRotationClampEuler = 0,
        eRotationClampSpheric = 1
    };

    /// The limits viewed, not owned; axis length 1.
    explicit KZelLimitsUtilities(KZelNodeLimits* limits);

    // Kinds other than the three change nothing, and read as not enabled, automatic, zero.
    /// The limit is active when not automatic; a rotation limit made active also puts the
    /// node's rotation space to use for the limit only.
    void SetAuto(ELimitType type, bool automatic);
    bool GetAuto(ELimitType type) const;
    /// Sets the six per-axis switches when enabling differs from whether any is set.
    void SetEnable(ELimitType type, bool enable);
    bool GetEnable(ELimitType type) const;
    /// Minimum and maximum, or the rotation's pre-rotation.
    void SetDefault(ELimitType type, const KZelVector4& value);
    KZelVector4 GetDefault(ELimitType type) const;
    void SetMin(ELimitType type, const KZelVector4& value);
    KZelVector4 GetMin(ELimitType type) const;
    void SetMax(ELimitType type, const KZelVector4& value);
    KZelVector4 GetMax(ELimitType type) const;

    /// The rotation order "Spheric XYZ" or "Euler XYZ".
    void SetRotationType(ERotationType type);
    ERotationType GetRotationType() const;
    ERotationClampType GetRotationClampType() const;
    /// The post-rotation.
    void SetRotationAxis(const KZelVector4& axis);
    KZelVector4 GetRotationAxis() const;
    void SetAxisLength(double length) { mAxisLength = length; }
    double GetAxisLength() const { return mAxisLength; }

    /// The node's longest control point; (0, 0, 0, 1) without geometry or points, zero when
    /// none is longer than 0.
    KZelVector4 GetEndSite(KZelNode* node) const;
    /// The longest child translation of the kind that suits the node's own; else its end site.
    KZelVector4 GetEndPointTranslation(KZelNode* node) const;
    /// Fills the inactive limits from the node's place: translation and scaling as they are,
    /// the rotation default and axis pointing at the node's end point. Nothing for a node
    /// without parent or with every limit active.
    void UpdateAutomatic(KZelNode* node);

private:
    KZelNode* Limited() const;

    KZelNodeLimits* mLimits;
    double mAxisLength = 1.0;
};

} // namespace zelsdk_2012_0

#endif
