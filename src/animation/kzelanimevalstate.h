#ifndef ZEL_ANIMATION_KZELANIMEVALSTATE_H
#define ZEL_ANIMATION_KZELANIMEVALSTATE_H

#include "core/ktime.h"
#include "math/kamtransform.h"
#include "math/kzelvector4.h"
#include "math/kzelxmatrix.h"
#include "scene/kzelnode.h"

#include <cstddef>
#include <cstdint>

namespace zelsdk_2012_0 {

class KZelAnimCurveNode;
class KZelAnimLayer;
class KZelProperty;
class KZelScene;

/// A growable set of bits: bit i lives in byte i / 8 at bit position i % 8.
class KZelBitSet
{
public:
    KZelBitSet() = default;
    virtual ~KZelBitSet();
    KZelBitSet(const KZelBitSet&) = delete;
    KZelBitSet& operator=(const KZelBitSet&) = delete;

    /// Grows the buffer to a multiple of four bytes when bit lies beyond it; false, nothing
    /// changed, when it cannot grow or bit is negative.
    bool SetBit(int bit);
    bool ClearBit(int bit);
    /// False beyond the buffer.
    bool GetBit(int bit) const;
    /// Every byte of the current buffer.
    void SetAll();
    void ClearAll();

private:
    bool Reach(int bit);

    uint8_t* mBytes = nullptr;
    size_t mLength = 0;
};

/// What an evaluator computed for one node at one time. The evaluator owns it.
struct KZelNodeEvalState
{
    explicit KZelNodeEvalState(KZelNode* node);

    KZelVector4 mLocalTranslation;
    /// Euler angles in degrees.
    KZelVector4 mLocalRotation;
    KZelVector4 mLocalScaling;
    /// Relative to the parent's global transform.
    KZelXMatrix mLocalTransform;
    KZelXMatrix mGlobalTransform;
    /// The node's transform model (inherit type, pivots, rotation space, limits); not owned.
    KAMTransform* mTransformModel;
    /// Entry indices of the parent, the look-at target and the up node, -1 until known.
    int mParentIndexHint = -1;
    int mTargetIndexHint = -1;
    int mTargetUpIndexHint = -1;
    /// The curve nodes of "Lcl Translation", "Lcl Rotation" and "Lcl Scaling" on mBaseLayer.
    KZelAnimCurveNode* mBaseTranslationNode = nullptr;
    KZelAnimCurveNode* mBaseRotationNode = nullptr;
    KZelAnimCurveNode* mBaseScalingNode = nullptr;
    KZelAnimLayer* mBaseLayer = nullptr;
};

/// An evaluator's cache for one time: an entry per node (and pivot set and look-at choice)
/// and per property asked for since the last reset, each clean until the time changes, the
/// entry is invalidated, or the cache is reset. Entries keep their index until the reset, so
/// callers may keep it as a hint. Entries are found by the object's unique id: a destroyed
/// object's entry never serves a new one, and a property entry serves every handle of the
/// property.
class KZelAnimEvalState
{
public:
    KZelAnimEvalState();
    virtual ~KZelAnimEvalState();
    KZelAnimEvalState(const KZelAnimEvalState&) = delete;
    KZelAnimEvalState& operator=(const KZelAnimEvalState&) = delete;

    /// The time of the cached entries; the largest time when nothing was cached yet.
    KTime GetTime() const;
    /// Every entry must be evaluated again, for the time.
    void Invalidate(KTime time);
    void SetNodeEvaluated(int index);
    void SetPropertyEvaluated(int index);
    /// The node's entries and every entry of a node below it must be evaluated again.
    void InvalidateNode(KZelNode* node);
    void InvalidateProperty(const KZelProperty& property);
    /// Frees every entry; hints given out before are no longer valid.
    void Reset();

    /// The entry of the node for the pivot set and look-at choice, made when missing (then
    /// it needs evaluation). A hint naming an entry of that node, pivot set and choice is
    /// used as is; any other hint is replaced by the entry's index. Null for a null node or
    /// when memory runs out.
    KZelNodeEvalState* GetNodeTransform(KZelNode* node, int& hint, bool& needsEvaluation,
                                        KZelNode::EPivotSet pivotSet = KZelNode::eSourcePivot,
                                        bool applyTarget = false);
    /// The node holding the property's value, made in the scene when missing (then it needs
    /// evaluation), with one channel per component. Hints as for nodes. Null for an invalid
    /// property, a property without owner, or when no value node can be made.
    KZelAnimCurveNode* GetPropertyValue(const KZelProperty& property, int& hint, bool& needsEvaluation,
                                        KZelScene* scene);

private:
    struct KPrivate;
    KPrivate* mPrivate;
};

} // namespace zelsdk_2012_0

#endif
