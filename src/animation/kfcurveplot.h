#ifndef ZEL_ANIMATION_KFCURVEPLOT_H
#define ZEL_ANIMATION_KFCURVEPLOT_H

#include "core/karraytemplate.h"
#include "core/ktime.h"

namespace zelsdk_2012_0 {

class KFCurve;
class KFCurveNode;
class KSet;

/// How KFCurve_PlotInLayers builds a sparse result beside the dense one.
struct KSmartPlotOptions
{
    KSmartPlotOptions();

    bool mSmartPlot;
    /// Run KFCURVE_BreakTangents on the sparse result.
    bool mBreakTangents;
    double mTangentThreshold;
    /// The time offset of the smart sampling and of tangent breaking.
    KTime mSamplingPrecision;
    /// Run KFCURVE_IncreaseFidelity on the sparse result.
    bool mIncreaseFidelity;
    double mFidelityThreshold;
    bool mBreakTangentsWhileAddingKeys;
    int mSubdivisions;
    /// Set by the constructor; no plot reads it.
    bool mReservedFlag;
    /// With smart plot, hand back the dense result instead of the sparse one.
    bool mKeepDenseResult;
};

/// A parameter block for callers of the layer merge; the library reads none of it.
struct KMergeLayerOptions
{
    KMergeLayerOptions();

    KTime mStart;
    KTime mStop;
    KTime mPeriod;
    KSmartPlotOptions mSmartPlotOptions;
};

/// Flags of KFCurve_PlotInLayers.
constexpr unsigned int KFCURVE_PLOT_REMOVE_LAYERS = 0x2;
constexpr unsigned int KFCURVE_PLOT_NEUTRALISE_LAYERS = 0x4;
constexpr unsigned int KFCURVE_PLOT_WRITE_TO_LAYER = 0x8;
constexpr unsigned int KFCURVE_PLOT_REPLACE_LAYER_CURVES = 0x10;

/// Samples the blend of the node's layers (all of them, or the listed ids in ascending order)
/// every period from start to the first sample after stop and keys it; with a result source, the
/// values the destination layer must hold for the source's value. The flags then act on the
/// layers; an output node takes the result curves.
void KFCurve_PlotInLayers(KFCurveNode* node, KArrayTemplate<int>* layerIds, int destinationLayerId,
                          unsigned int flags, KTime start, KTime stop, KTime period, KFCurveNode* output,
                          KFCurveNode* resultSource, bool useTimeWarp, KSmartPlotOptions* options);
/// Keys the target with constant interpolation at the source's key times in [start, stop], valued at
/// the blend of the source's layers, with the constant modes and the extra keys 1/120 s later that
/// stepped animation needs.
void KFCURVE_ConstantCurveMerge(KFCurveNode* target, KFCurveNode* source, KTime start, KTime stop);
/// Adds keys to the sparse curves where they depart from the dense ones by more than the threshold.
void KFCURVE_IncreaseFidelity(KFCurveNode* sparse, KFCurveNode* dense, double threshold, int subdivisions,
                              bool breakTangents, KTime tangentTimeOffset, double tangentThreshold,
                              bool otherChannels, KArrayTemplate<KFCurve*>* otherSparse,
                              KArrayTemplate<KFCurve*>* otherDense);
/// Breaks the tangents of keys whose slopes depart from the reference's by more than the threshold.
void KFCURVE_BreakTangents(KFCurveNode* node, KFCurveNode* reference, KTime timeOffset, double threshold);

/// The process-wide set of time warps, each item's reference its nickname number; not owned.
void KFCurve_SetTWSet(KSet* set);
/// Null without a set or a match.
KFCurveNode* KFCurve_FindTWFromNickNumber(int nickNumber);
/// False without a set, for a null node or one not in the set.
bool KFCurve_FindNickNumberFromTW(int& nickNumber, KFCurveNode* timeWarp);
/// The same two look-ups in a set of one's own.
KFCurveNode* KFCurve_FindTWFromNickNumber(int nickNumber, const KSet& set);
bool KFCurve_FindNickNumberFromTW(int& nickNumber, KFCurveNode* timeWarp, const KSet& set);

/// The X-Y-Z Euler angles, in degrees, that turn the direction to the first point into the direction
/// to the second. True.
bool AxisAlignmentInEulerAngle(double* point, double* firstPoint, double* secondPoint, double* angles);

/// The gimbal-lock removal (setting 1) or unroll (setting 2) filter over [start, stop], by the
/// rotation-filter setting; any other setting does nothing.
void KFCURVE_ApplyRotationFilter(KFCurveNode* node, KTime start, KTime stop);
/// The constant-key reducer over [start, stop] with the thresholds and keep-one-key flag of the
/// settings.
void KFCURVE_ApplyConstantKeyReducer(KFCurveNode* node, KTime start, KTime stop);

/// True when the node and all its descendants (and, with includeLayers, their layer nodes)
/// hold at least one key and every key has one of the mask's interpolation bits. A tree
/// without keys, and a null node, answer false.
bool KFCURVE_IsAllSameInterpolation(KFCurveNode* node, unsigned int mask, bool includeLayers);

namespace kfcurve_detail {
/// The test of KFCURVE_IsAllSameInterpolation on one curve: false at the first key without
/// one of the mask's interpolation bits; anyKey is set when the curve has a key.
bool KeysHaveInterpolation(const KFCurve& curve, unsigned int mask, bool& anyKey);
} // namespace kfcurve_detail

} // namespace zelsdk_2012_0

#endif
