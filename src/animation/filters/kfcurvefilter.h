#ifndef ZEL_ANIMATION_FILTERS_KFCURVEFILTER_H
#define ZEL_ANIMATION_FILTERS_KFCURVEFILTER_H

#include "core/kerror.h"
#include "core/ktime.h"

#include <cstdint>
#include <limits>

namespace zelsdk_2012_0 {

class KFCurve;
class KFCurveNode;

/// The open ends of a filter's span: the lowest and highest times a filter uses.
inline constexpr KTime KFCURVEFILTER_LOWEST_TIME(-std::numeric_limits<int64_t>::max());
inline constexpr KTime KFCURVEFILTER_HIGHEST_TIME(std::numeric_limits<int64_t>::max());

/// The base of the filters on the curve engine's curves. A filter is a plain value object:
/// set its span and parameters, then apply it to a curve, an array of curves or a curve-node
/// tree. It keeps its last error over its own table of messages; applying it never clears an
/// earlier error.
class KFCurveFilter
{
public:
    virtual ~KFCurveFilter();

    const char* GetName() const { return mName; }

    KTime& GetStartTime() { return mStart; }
    void SetStartTime(KTime& start) { mStart = start; }
    KTime& GetStopTime() { return mStop; }
    void SetStopTime(KTime& stop) { mStop = stop; }

    KError& GetError() { return mError; }
    /// -1 when none.
    int GetLastErrorID() const { return mError.GetLastErrorID(); }
    /// "" when none.
    const char* GetLastErrorString() const { return mError.GetLastErrorString(); }

    /// The first key inside the span (the key before the span's start when it falls between
    /// two keys); -1 for a curve without keys.
    int GetStartKey(KFCurve& curve) const;
    /// The last key inside the span (the key before the span's end when it falls between two
    /// keys); -1 for a curve without keys.
    int GetStopKey(KFCurve& curve) const;

    virtual bool NeedApply(KFCurve& curve);
    /// Asks every curve of the array; true whatever they answer.
    virtual bool NeedApply(KFCurve** curves, int count);
    /// The children first (with recursive), then the node's own curve; true.
    virtual bool NeedApply(KFCurveNode& node, bool recursive = true);

    virtual bool Apply(KFCurve& curve) = 0;
    /// Filters every curve of the array; true whatever they answer.
    virtual bool Apply(KFCurve** curves, int count) = 0;
    /// The children first (with recursive), then the node's own curve; true.
    virtual bool Apply(KFCurveNode& node, bool recursive = true) = 0;

    /// The whole-curve span.
    virtual void Reset();

protected:
    /// Span (0, 0); the error over the given table of messages.
    KFCurveFilter(const char* name, const char** messages, int messageCount);
    KFCurveFilter(const KFCurveFilter& other) = default;
    KFCurveFilter& operator=(const KFCurveFilter& other) = default;

    /// Progress while a long filter works; nothing here.
    virtual void UpdateProgressInformation(KTime, KTime) {}

private:
    const char* mName;
    KTime mStart;
    KTime mStop;
    KError mError;
};

} // namespace zelsdk_2012_0

#endif
