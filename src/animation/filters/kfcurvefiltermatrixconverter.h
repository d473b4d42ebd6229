#ifndef ZEL_ANIMATION_FILTERS_KFCURVEFILTERMATRIXCONVERTER_H
#define ZEL_ANIMATION_FILTERS_KFCURVEFILTERMATRIXCONVERTER_H

#include "animation/filters/kfcurvefilter.h"
#include "animation/filters/kzelanimcurvefilter.h"
#include "core/ktime.h"
#include "math/kgematrix.h"
#include "math/kzelxmatrix.h"

namespace zelsdk_2012_0 {

class KFCurve;
class KFCurveNode;
class KZelAnimCurve;
class KZelAnimCurveNode;

// Re-expresses a node's nine transform curves (translation, rotation and scaling in x, y and z) from one transform
// model to another. Each model is a set of thirteen matrices around the animated T, R and S; at each sample time
// the source set composed with the sampled T, R and S gives one total matrix, which the destination set decomposes
// into the new T, R and S. The samples run at a fixed period, so the curves come out resampled. A period of 0 or
// less, or more than kMaxMatrixConverterKeys samples per curve, is refused before anything changes (error 1), as is
// a destination set with a zero axis, whose inverse does not exist.

namespace kfcurvefilter_detail {

/// The index of a matrix in a transform set, from the outermost to the innermost. Every class that names the
/// matrices derives from it, so that callers spell an index as a member of the class they hold
/// (KFCurveFilterMatrixConverter::ePreRotation).
struct MatrixConverterIDs
{
    enum EMatrixID
    {
        eOutermost = 0,
        eBeforeTranslation,
        eAfterTranslation,
        ePreRotation,
        ePostRotation,
        eBeforeScaling,
        eAfterScaling,
        eInnermost,
        eScalingOffset,
        eOffsetPreRotation,
        eOffsetPostRotation,
        eRotationPivot,
        eScalingPivot
    };
};

/// The number of matrices in a transform set.
constexpr int kMatrixConverterIDCount = MatrixConverterIDs::eScalingPivot + 1;

/// One transform set: thirteen matrices, each flagged when it counts as the identity (within 1e-6) and is left out
/// of the composition. The all-identity flag, once cleared, comes back only through Reset.
template <typename Matrix>
class MatrixConverterCell
{
public:
    MatrixConverterCell();

    /// Every flag true; the matrices stay as stored.
    void Reset();
    /// Each matrix not flagged identity becomes its inverse; nothing for an all-identity set.
    void InverseMatrices();

    Matrix mMatrices[kMatrixConverterIDCount];
    bool mIsIdentity[kMatrixConverterIDCount];
    bool mAllIdentity;
};

/// What both converter families share: the transform sets, the settings, the composition and decomposition, and the
/// conversion of nine curves of either family.
template <typename Matrix>
class MatrixConverter : public MatrixConverterIDs
{
public:
    typedef MatrixConverterCell<Matrix> Cell;

    KTime GetResamplingPeriod() const { return mResamplingPeriod; }
    void SetResamplingPeriod(KTime& period) { mResamplingPeriod = period; }
    bool GetGenerateLastKeyExactlyAtEndTime() const { return mGenerateLastKeyExactlyAtEndTime; }
    void SetGenerateLastKeyExactlyAtEndTime(bool exact) { mGenerateLastKeyExactlyAtEndTime = exact; }
    bool GetResamplingOnFrameRateMultiple() const { return mResamplingOnFrameRateMultiple; }
    void SetResamplingOnFrameRateMultiple(bool snap) { mResamplingOnFrameRateMultiple = snap; }
    bool GetApplyUnroll() const { return mApplyUnroll; }
    void SetApplyUnroll(bool apply) { mApplyUnroll = apply; }
    bool GetApplyConstantKeyReducer() const { return mApplyConstantKeyReducer; }
    void SetApplyConstantKeyReducer(bool apply) { mApplyConstantKeyReducer = apply; }
    /// Once a composition has met a scaling offset or a pivot, true until set again.
    bool GetResampleTranslation() const { return mResampleTranslation; }
    void SetResampleTranslation(bool resample) { mResampleTranslation = resample; }
    /// A rotation order (math/kamrotationorder.h); one outside 0 to 12 counts as 0.
    void SetSrcRotateOrder(int order) { mSrcRotateOrder = order; }
    void SetDestRotateOrder(int order) { mDestRotateOrder = order; }
    /// Converts even when both sets are equivalent and the orders equal. False at first.
    void SetForceApply(bool force) { mForceApply = force; }
    bool GetForceApply() const { return mForceApply; }

protected:
    MatrixConverter() = default;

    /// Stores a matrix and updates the set's flags; an index outside the set is ignored.
    static void Store(Cell& cell, int id, const double* matrix);
    /// The five options back to true and both sets marked identity.
    void ResetSettings();

    /// Both sets hold the same matrices within 1e-6, whatever their flags.
    bool MatricesEquivalence(const Cell& source, const Cell& dest) const;
    /// The total matrix of the set around t, r and s (matrices); notes in the options when a scaling offset or a
    /// pivot requires the translation to be rewritten.
    void ComputeTotalMatrix(double* out, const Cell& cell, const double* t, const double* r, const double* s);
    /// S, R (X-Y-Z degrees) and T of a total matrix, with a destination set held inverted.
    void ExtractTransforms(double* s, double* r, double* t, const double* total, const Cell& cell) const;

    /// The shortcut of the node forms: nothing to do between equivalent sets.
    bool NothingToConvert() const;
    /// Why a conversion cannot start (an error text), or null.
    const char* RefusalOf(KTime start, KTime stop) const;
    /// A destination matrix that has no inverse; false when every one has.
    bool DestHasZeroAxis() const;

    /// Converts nine curves in the order T x, y, z, R x, y, z, S x, y, z (the rotation from the quaternion node
    /// when one is given); the three default triples are converted and written back. False, with error 1 and
    /// nothing changed, when the grid cannot be made.
    template <typename Curve>
    bool DoConvert(Curve** curves, double* t, double* r, double* s, KError& error, KTime spanStart, KTime spanStop,
                   KZelAnimCurveNode* quaternionNode);

    Cell mSourceCell;
    Cell mDestCell;
    KTime mResamplingPeriod;
    bool mResamplingOnFrameRateMultiple = true;
    bool mApplyUnroll = true;
    bool mApplyConstantKeyReducer = true;
    int mSrcRotateOrder = 0;
    int mDestRotateOrder = 0;
    bool mGenerateLastKeyExactlyAtEndTime = true;
    bool mResampleTranslation = true;
    bool mForceApply = false;

private:
    template <typename Curve>
    void FindTimeInterval(KTime& start, KTime& stop, Curve* const* curves, KTime spanStart, KTime spanStop) const;
    /// The total of the source set around the three triples, decomposed by the destination set, the rotation in the
    /// destination order.
    void Convert(double* t, double* r, double* s);
};

/// The most samples a conversion makes in each curve.
constexpr long long kMaxMatrixConverterKeys = 10000000;

} // namespace kfcurvefilter_detail

/// On the curve engine's curves.
class KFCurveFilterMatrixConverter : public KFCurveFilter, public kfcurvefilter_detail::MatrixConverter<KgeAMatrix>
{
public:
    using kfcurvefilter_detail::MatrixConverter<KgeAMatrix>::Cell;

    KFCurveFilterMatrixConverter();
    KFCurveFilterMatrixConverter(const KFCurveFilterMatrixConverter& other) = default;
    KFCurveFilterMatrixConverter& operator=(const KFCurveFilterMatrixConverter& other) = default;
    ~KFCurveFilterMatrixConverter() override;

    void SetSourceMatrix(EMatrixID id, KgeAMatrix& matrix) { Store(mSourceCell, id, matrix); }
    void SetDestMatrix(EMatrixID id, KgeAMatrix& matrix) { Store(mDestCell, id, matrix); }
    /// The stored matrix whether or not it counts as identity; column 3 of the first three rows is left as it was.
    /// Nothing for an index outside the set.
    void GetSourceMatrix(EMatrixID id, KgeAMatrix& matrix) const;
    void GetDestMatrix(EMatrixID id, KgeAMatrix& matrix) const;

    using KFCurveFilter::NeedApply;
    /// False, error 2: a single curve cannot be converted.
    bool Apply(KFCurve& curve) override;
    /// Exactly nine curves, converted with the destination set as stored and no follow-up filter; error 3
    /// otherwise.
    bool Apply(KFCurve** curves, int count) override;
    /// The node's "T", "R" and "S" curves, then the unroll, resampling and constant key reduction as set; the
    /// recursion flag is not used.
    bool Apply(KFCurveNode& node, bool recursive = true) override;
    /// The options, both sets' flags and the span; the period, orders and force stay.
    void Reset() override;
};

/// On the scene's animation curves.
class KZelAnimCurveFilterMatrixConverter : public KZelAnimCurveFilter,
                                           public kfcurvefilter_detail::MatrixConverter<KZelXMatrix>
{
public:
    using kfcurvefilter_detail::MatrixConverter<KZelXMatrix>::Cell;

    KZelAnimCurveFilterMatrixConverter();
    KZelAnimCurveFilterMatrixConverter(const KZelAnimCurveFilterMatrixConverter& other) = default;
    KZelAnimCurveFilterMatrixConverter& operator=(const KZelAnimCurveFilterMatrixConverter& other) = default;
    ~KZelAnimCurveFilterMatrixConverter() override;

    const char* GetName() const override;

    void SetSourceMatrix(EMatrixID id, KgeAMatrix& matrix) { Store(mSourceCell, id, matrix); }
    void SetSourceMatrix(EMatrixID id, KZelXMatrix& matrix) { Store(mSourceCell, id, matrix); }
    void SetDestMatrix(EMatrixID id, KgeAMatrix& matrix) { Store(mDestCell, id, matrix); }
    void SetDestMatrix(EMatrixID id, KZelXMatrix& matrix) { Store(mDestCell, id, matrix); }
    /// The stored matrix, whole. Nothing for an index outside the set.
    void GetSourceMatrix(EMatrixID id, KZelXMatrix& matrix) const;
    void GetDestMatrix(EMatrixID id, KZelXMatrix& matrix) const;

    using KZelAnimCurveFilter::Apply;
    using KZelAnimCurveFilter::NeedApply;
    /// The forms of single curves, objects and stacks: false, no error.
    bool NeedApply(KZelAnimCurve& curve) override;
    bool NeedApply(KZelObject* object, KZelAnimStack* stack) override;
    bool NeedApply(KZelAnimStack* stack) override;
    bool Apply(KZelAnimCurve& curve) override;
    bool Apply(KZelObject* object, KZelAnimStack* stack) override;
    bool Apply(KZelAnimStack* stack) override;
    /// Exactly nine curves with defaults (0, 0, 0), (0, 0, 0), (1, 1, 1); error 3 otherwise.
    bool Apply(KZelAnimCurve** curves, int count) override;
    /// Nine curves with the nine default values read from and written back to the array.
    bool Apply(KZelAnimCurve** curves, double* defaults);
    /// The options, both sets' flags, the span and the quaternion node.
    void Reset() override;

    /// True when the translation, rotation and scaling nodes are all there.
    virtual bool NeedApply(KZelAnimCurveNode* const* nodes);
    /// Converts the curves of the three nodes (made where a channel has none) and their static values, then runs
    /// the follow-up filters and removes the curves left without keys. A null node: false, no error.
    virtual bool Apply(KZelAnimCurveNode* const* nodes);

private:
    /// Evaluated as a whole for the rotation while set; only during one node-form call.
    KZelAnimCurveNode* mQuaternionRotationNode = nullptr;
};

} // namespace zelsdk_2012_0

#endif
