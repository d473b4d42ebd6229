#ifndef ZEL_MATH_KZELLIMITS_H
#define ZEL_MATH_KZELLIMITS_H

#include "math/kamlimit.h"
#include "math/kzelvector4.h"

namespace zelsdk_2012_0 {

class KZelNode;

/// The public handle of one limit block, which it owns. The block is allocated through the SDK
/// allocation hooks; when they fail, construction throws std::bad_alloc, so a handle always has
/// its block.
class KZelLimits
{
public:
    KZelLimits();
    /// A new block with the other's flags and values.
    KZelLimits(const KZelLimits& other);
    virtual ~KZelLimits();
    /// Copies the other's flags and values into this handle's block.
    KZelLimits& operator=(const KZelLimits& other);

    void SetLimitMinActive(bool x, bool y, bool z);
    void GetLimitMinActive(bool& x, bool& y, bool& z) const;
    void SetLimitMaxActive(bool x, bool y, bool z);
    void GetLimitMaxActive(bool& x, bool& y, bool& z) const;
    /// Any minimum or maximum enabled.
    bool GetLimitSomethingActive() const;

    /// Minimum (maximum) x, y, z from v[0..2].
    void SetLimitMin(const KZelVector4& v);
    void SetLimitMax(const KZelVector4& v);
    /// (x, y, z, 0) of the minimum (maximum).
    KZelVector4 GetLimitMin() const;
    KZelVector4 GetLimitMax() const;

    /// KAMLimit::Apply on the first three components; out's fourth component is kept.
    void Apply(KZelVector4& out, const KZelVector4& in) const;

private:
    friend class KZelNodeLimits;

    KAMLimit* mLimit;
};

/// A node's translation, rotation and scaling limits with the node they limit (not owned). The
/// rotation block's active bit is the node's rotation-active switch, read by its transform
/// model through GetRLimit.
class KZelNodeLimits
{
public:
    /// All three blocks start inactive with nothing enabled.
    explicit KZelNodeLimits(KZelNode* node);
    /// New blocks copied from the other's, and the other's node.
    KZelNodeLimits(const KZelNodeLimits& other);
    /// The limits' values only: this object keeps its own node.
    KZelNodeLimits& operator=(const KZelNodeLimits& other);

    void SetTranslationLimitActive(bool active) { mTranslationLimits.mLimit->SetActive(active); }
    bool GetTranslationLimitActive() const { return mTranslationLimits.mLimit->GetActive(); }
    void SetRotationLimitActive(bool active) { mRotationLimits.mLimit->SetActive(active); }
    bool GetRotationLimitActive() const { return mRotationLimits.mLimit->GetActive(); }
    void SetScalingLimitActive(bool active) { mScalingLimits.mLimit->SetActive(active); }
    bool GetScalingLimitActive() const { return mScalingLimits.mLimit->GetActive(); }

    KZelNode* GetLimitedNode() const { return mLimitedNode; }
    /// The rotation block, for the node's transform model to link to.
    KAMLimit* GetRLimit() { return mRotationLimits.mLimit; }

    KZelLimits mTranslationLimits;
    KZelLimits mRotationLimits;
    KZelLimits mScalingLimits;

private:
    KZelNode* mLimitedNode;
};

} // namespace zelsdk_2012_0

#endif
