#ifndef ZEL_ANIMATION_FILTERS_KZELANIMCURVEFILTER_H
#define ZEL_ANIMATION_FILTERS_KZELANIMCURVEFILTER_H

#include "animation/filters/kfcurvefilter.h"
#include "core/kerror.h"
#include "core/ktime.h"

namespace zelsdk_2012_0 {

class KAMRotationOrder;
class KFCurve;
class KZelAnimCurve;
class KZelAnimCurveNode;
class KZelAnimStack;
class KZelObject;

/// The base of the filters on the scene's animation curves: the same design as KFCurveFilter,
/// with traversals that gather the curves of a curve node, of an object's properties in a
/// stack, or of a whole stack. Filters are plain value objects, not SDK objects.
class KZelAnimCurveFilter
{
public:
    /// The whole-curve span, no message table.
    KZelAnimCurveFilter();
    KZelAnimCurveFilter(const KZelAnimCurveFilter& other) = default;
    KZelAnimCurveFilter& operator=(const KZelAnimCurveFilter& other) = default;
    virtual ~KZelAnimCurveFilter();

    /// Null here.
    virtual const char* GetName() const;

    KTime& GetStartTime() { return mStart; }
    void SetStartTime(KTime& start) { mStart = start; }
    KTime& GetStopTime() { return mStop; }
    void SetStopTime(KTime& stop) { mStop = stop; }

    KError* GetError() { return &mError; }
    /// -1 when none.
    int GetLastErrorID() const { return mError.GetLastErrorID(); }
    /// "" when none.
    const char* GetLastErrorString() const { return mError.GetLastErrorString(); }

    /// The first key inside the span (the key before the span's start when it falls between
    /// two keys); -1 for a curve without keys.
    int GetStartKey(KZelAnimCurve& curve) const;
    /// The last key inside the span (the key after the span's end when it falls between two
    /// keys); -1 for a curve without keys.
    int GetStopKey(KZelAnimCurve& curve) const;

    virtual bool NeedApply(KZelAnimCurve& curve);
    /// Asks every curve of the array; true whatever they answer. Null entries are skipped;
    /// a null array answers false unless the count is 0 or less.
    virtual bool NeedApply(KZelAnimCurve** curves, int count);
    /// The curves of every channel, channel by channel; false for a node without animation.
    virtual bool NeedApply(KZelAnimCurveNode& node);
    /// The curves of the object's properties in every layer of the stack; false for a null
    /// object or stack.
    virtual bool NeedApply(KZelObject* object, KZelAnimStack* stack);
    /// Every curve of the stack; false for a null stack.
    virtual bool NeedApply(KZelAnimStack* stack);

    virtual bool Apply(KZelAnimCurve& curve) = 0;
    /// Filters every curve of the array; true whatever they answer. Null entries are skipped;
    /// a null array answers false unless the count is 0 or less.
    virtual bool Apply(KZelAnimCurve** curves, int count);
    virtual bool Apply(KZelAnimCurveNode& node);
    virtual bool Apply(KZelObject* object, KZelAnimStack* stack);
    virtual bool Apply(KZelAnimStack* stack);

    /// The whole-curve span.
    virtual void Reset();

    /// The whole turns (degrees) that bring Euler angles next to a reference, as offsets to add
    /// to them; true when the angles had to be flipped to their equivalent triple first (then
    /// each offset holds a half turn more). The spheric order 12 never flips.
    static bool GetContinuousOffset(KAMRotationOrder& order, double* offset, double* angles, double* reference);

protected:
    /// Installs the table and clears the last error.
    void FillError(const char** messages, int messageCount) { mError.Reset(messages, messageCount); }

    /// The curve-engine curves behind the non-null scene curves, in order; count receives how
    /// many. Nothing, and count untouched, for a null input or output.
    void GetKFCurvesFromAnimCurve(KZelAnimCurve** curves, int curveCount, KFCurve** engineCurves, int& count);

    /// Progress while a long filter works; nothing here.
    virtual void UpdateProgressInformation(KTime, KTime) {}

private:
    KTime mStart;
    KTime mStop;
    KError mError;
};

} // namespace zelsdk_2012_0

#endif
