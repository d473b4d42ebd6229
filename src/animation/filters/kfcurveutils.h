#ifndef ZEL_ANIMATION_FILTERS_KFCURVEUTILS_H
#define ZEL_ANIMATION_FILTERS_KFCURVEUTILS_H

#include "core/kerror.h"
#include "core/ktime.h"

namespace zelsdk_2012_0 {

class KFCurve;
class KFCurveNode;

/// Operations on the curve engine's curves that the filters share and offer: comparing,
/// classifying keys, resampling, converting and merging. Only the two global queries report
/// errors, through an error holder kept per thread.
class KFCurveUtils
{
public:
    /// The ids of the error holder's messages.
    enum EError
    {
        eNoKey = 0,
        eMultipleInterpolationOrTangeantTypes = 1,
        eMultipleKeyCount = 2,
        eUnsynchedKeys = 3,
        eLeftUnchanged = 4
    };

    /// Equal values, key times (in seconds), key values and key kinds within 2^-52; false for
    /// a null curve.
    static bool CompareCurve(KFCurve* a, KFCurve* b);
    /// The union of the keys' interpolation bits; error 1 (still true) when they differ, false
    /// with error 0 for a curve without keys.
    static bool GetGlobalInterpolation(unsigned int& interpolation, KFCurve& curve);
    /// The same over the keys' tangent-mode bits (0xF00).
    static bool GetGlobalTangeant(unsigned int& tangeant, KFCurve& curve);
    /// counts[0..6]: constant, linear, then cubic auto, auto with break, user, break and TCB.
    /// False for null counts.
    static bool GetInterpolationAndTangeantCount(KFCurve& curve, int* counts);

    /// Replaces the keys of [start, stop] by samples at every period; an open end stands for
    /// the curve's first or last key. With keysOnFrame the samples fall on whole periods.
    static void Resample(KFCurve& curve, KTime period, KTime start, KTime stop, bool keysOnFrame);
    /// Fills destination with samples of source from start every period up to stop, all of
    /// one interpolation and tangent mode; with addStopKey a last sample at stop when the span
    /// is not a whole number of periods. Nothing for a reversed span, a period of 0 or less, or
    /// more samples than a curve holds.
    static void Resample(KFCurve& source, KFCurve& destination, KTime& start, KTime& stop, KTime& period,
                         unsigned int interpolation, unsigned int tangeantMode, bool addStopKey);
    /// The same, each sample taking its kind from the source key it falls on.
    static void Resample(KFCurve& source, KFCurve& destination, KTime& start, KTime& stop, KTime& period,
                         bool addStopKey);

    /// How far the time lies before the first key; 0 at or after it and for a curve without
    /// keys.
    static KTime FindTimeOffsetBefore(KFCurve& curve, KTime& time);
    /// The last key's time minus the time when the time lies after it; else 0.
    static KTime FindTimeOffsetAfter(KFCurve& curve, KTime& time);

    /// Destination becomes source with every key of another kind than the one asked replaced
    /// by samples at every period up to the next key (one sample for a period of 0 or less).
    static KFCurve& ConvertCurve(KFCurve& source, KFCurve& destination, unsigned int interpolation,
                                 unsigned int tangeantMode, KTime period);
    /// Every key of the node's tree gets the interpolation and tangent mode.
    static KFCurveNode& ConvertCurveInterpolationRecursive(unsigned int interpolation, unsigned int tangeantMode,
                                                           KFCurveNode& node);
    /// Result becomes base with the patch's keys in place of the base keys its span covers,
    /// the slopes at the seams kept.
    static void Merge(KFCurve& base, KFCurve& patch, KFCurve& result);

    /// This thread's error holder.
    static KError& GetError() { return smError; }
    static int GetLastErrorID() { return smError.GetLastErrorID(); }
    static const char* GetLastErrorString() { return smError.GetLastErrorString(); }

    /// One per thread, so that filters on different threads keep their own last error.
    static thread_local KError smError;
};

} // namespace zelsdk_2012_0

#endif
