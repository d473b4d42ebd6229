#ifndef ZEL_ANIMATION_FILTERS_KFCURVEFILTERWORKCURVES_H
#define ZEL_ANIMATION_FILTERS_KFCURVEFILTERWORKCURVES_H
// Internal: not part of the interface.

#include "animation/kfcurve.h"
#include "animation/kfcurvenode.h"
#include "animation/kzelanimcurve.h"
#include "core/ktime.h"

#include <cmath>
#include <memory>

// The temporary curves and nodes of the filters that rebuild curves aside and write them back:
// owned copies of either family, the rotation node that lends loose curves a node's continuity,
// and the write-back of rebuilt rotation curves into scene curves.

namespace zelsdk_2012_0 {
namespace kfcurvefilter_detail {

/// Three angles that are all numbers: only those are fitted against.
inline bool FiniteAngles(const double* v)
{
    return std::isfinite(v[0]) && std::isfinite(v[1]) && std::isfinite(v[2]);
}

struct WorkDestroyer
{
    void operator()(KFCurve* curve) const { curve->Destroy(); }
    void operator()(KFCurveNode* node) const { node->Destroy(); }
    void operator()(KZelAnimCurve* curve) const { curve->Destroy(); }
};

template <typename T>
using Owned = std::unique_ptr<T, WorkDestroyer>;

/// An empty curve with the source's settings, and its keys too with withKeys; null when none
/// can be made (for a scene curve: one in the source's scene, named as given).
Owned<KFCurve> WorkCopy(KFCurve& source, bool withKeys, const char* name);
Owned<KZelAnimCurve> WorkCopy(KZelAnimCurve& source, bool withKeys, const char* name);

/// Runs a default key synchroniser of the family over [start, stop] on the curves when it
/// finds their keys out of step.
void SyncIfNeeded(KFCurve** curves, int count, KTime start, KTime stop);
void SyncIfNeeded(KZelAnimCurve** curves, int count, KTime start, KTime stop);
/// The same on copies of the curves, made into copies[0..count) only when the keys are out of
/// step (and the copies can be made); the curves themselves stay as they are.
void SyncedCopies(KFCurve** curves, int count, KTime start, KTime stop, Owned<KFCurve>* copies);
void SyncedCopies(KZelAnimCurve** curves, int count, KTime start, KTime stop, Owned<KZelAnimCurve>* copies);

/// A rotation node "R" of Euler layer type with channels "X", "Y" and "Z" lending three loose
/// curves, so that a node's filter (and its continuous write-back) runs on them. The curves go
/// back to their owner when it ends.
class LentRotationNode
{
public:
    LentRotationNode(KFCurve* const* curves, int rotationOrder);
    ~LentRotationNode();
    LentRotationNode(const LentRotationNode&) = delete;
    LentRotationNode& operator=(const LentRotationNode&) = delete;

    /// Null when the node could not be made.
    KFCurveNode* Get() const { return mNode; }

private:
    KFCurveNode* mNode = nullptr;
};

/// Writes rebuilt rotation curves over the scene curves they came from, over [start, stop]:
/// layer type 2 keeps the Euler angles continuous at both ends (in the rotation order), 4
/// keeps the quaternion norms, any other type replaces the keys plainly. count is 4 for
/// type 4 and 3 otherwise; the scene curves lend their curve-engine curves.
void WriteBackRotation(int layerType, int rotationOrder, KZelAnimCurve* const* curves, KFCurve* const* rebuilt,
                       KTime start, KTime stop);

} // namespace kfcurvefilter_detail
} // namespace zelsdk_2012_0

#endif
