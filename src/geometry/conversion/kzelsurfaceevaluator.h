#ifndef ZEL_GEOMETRY_CONVERSION_KZELSURFACEEVALUATOR_H
#define ZEL_GEOMETRY_CONVERSION_KZELSURFACEEVALUATOR_H

#include "geometry/kzelpatch.h"
#include "math/kzelvector4.h"

#include <vector>

namespace zelsdk_2012_0 {

class KZelWeightedMapping;

/// Samples a surface on a regular grid of parameters: per sample a point, the two tangents
/// and a normal (V tangent x U tangent, not normalised), and on request the control points
/// each sample depends on, with their weights, in a weighted mapping (control point as
/// source, sample as destination). This class samples uniform patches: per direction a 4x4
/// basis matrix, an order and a stride, steps samples per control-point interval.
///
/// Control points and samples are stored row by row, U fastest. The control points and the
/// two destination arrays belong to the caller and must outlive every Evaluate; only
/// components 0 to 2 of the destinations are written.
///
/// Made by KZELSurfaceEvaluatorCreate or ZELCreateGeneralUniformSurface; released with
/// ZelSdkFreeObject. An evaluator without a usable configuration (no basis matrix, a count
/// below the order or below 2, a step below 1) has no samples and Evaluate does nothing.
class KZELSurfaceEvaluator
{
public:
    KZELSurfaceEvaluator();
    virtual ~KZELSurfaceEvaluator();
    KZELSurfaceEvaluator(const KZELSurfaceEvaluator&) = delete;
    KZELSurfaceEvaluator& operator=(const KZELSurfaceEvaluator&) = delete;

    /// Every sample's point, tangents and normal; the mapping, when given, receives every
    /// sample's influences.
    virtual void Evaluate(KZelWeightedMapping* mapping);
    /// 1 closed (the direction wraps), anything else open.
    virtual void SetUType(int type);
    virtual void SetVType(int type);
    virtual void SetUStep(int step);
    virtual void SetVStep(int step);
    /// Whether the first two (last two) control-point columns or rows include one that
    /// collapses to a point.
    virtual bool IsUStartCollapsed();
    virtual bool IsUEndCollapsed();
    virtual bool IsVStartCollapsed();
    virtual bool IsVEndCollapsed();
    virtual void SetDestinationPoints(KZelVector4* points);
    /// The samples along U (along V), computed once per configuration; 0 without a usable one.
    virtual unsigned int GetUCount();
    virtual unsigned int GetVCount();
    virtual void SetDestinationNormals(KZelVector4* normals);
    /// A Cardinal basis of that tension: order 4, stride 1.
    virtual void SetUCardinalTension(double tension);
    virtual void SetVCardinalTension(double tension);
    virtual int SetControlPoints(KZelVector4* points, int uCount, int vCount);
    /// Arrays of the rational evaluator; nothing here.
    virtual int SetNurbsArray(int kind, double* array);

    void SetUOrder(int order);
    void SetVOrder(int order);
    void SetUStride(int stride);
    void SetVStride(int stride);
    /// Rows of t^3, t^2, t and 1 coefficients, one row per control point of a patch.
    void SetUBasisMatrix(const double matrix[16]);
    void SetVBasisMatrix(const double matrix[16]);
    void ComputeCollapsedFlags();
    /// A collapsed boundary has no tangent along it: its samples share one normal made with
    /// the tangent of the neighbouring sample.
    void FixCollapsedNormals();
    /// False when the last mapping lost a relation (memory ran out).
    bool MappingComplete() const { return mMappingComplete; }

    /// Samples past this many in a direction (or on the whole grid, for the caller) are
    /// refused: the evaluator then has no samples.
    static constexpr unsigned long long kMaxSamples = 1ULL << 24;

    int mUType = 0;
    int mVType = 0;

protected:
    virtual void ComputeUBasis();
    virtual void ComputeVBasis();
    virtual void ComputeBasisProducts();
    virtual void ComputeUDerivativeProducts();
    virtual void ComputeVDerivativeProducts();
    virtual void ComputeExtraTables();
    virtual void EvaluatePointsAndNormals();
    virtual void ComputeWeightedMapping(KZelWeightedMapping* mapping);
    /// The control-point index and weight of each of a sample's 16 influences: addresses
    /// counted in doubles from base over stride doubles per point, products times weights.
    virtual void GetInfluences(const double* base, const double* const addresses[16], int stride,
                               const double products[16], const double* weights, double outWeights[16],
                               int outIndices[16]);
    /// Adds the influences that are not exactly 0 (a NaN is added).
    virtual void AddInfluencesToMapping(KZelWeightedMapping* mapping, const double weights[16],
                                        const int indices[16], int sample);

    /// Whether the configuration can be sampled at all.
    virtual bool Usable();

    struct KDirection
    {
        int mOrder = 4;
        int mStep = 4;
        int mStride = 1;
        unsigned int mCount = 0;
        int mControlPointCount = 0;
        double mCardinalTension = 0.0;
        bool mStartCollapsed = false;
        bool mEndCollapsed = false;
        bool mMatrixSet = false;
        double mBasisMatrix[4][4] = {};
        double mDerivativeMatrix[4][3] = {};
        std::vector<double> mBasisTable;
        std::vector<double> mDerivativeTable;
    };

    KDirection mU;
    KDirection mV;
    KZelVector4* mDestinationPoints = nullptr;
    KZelVector4* mDestinationNormals = nullptr;
    KZelVector4* mControlPoints = nullptr;
    std::vector<double> mUTangents;
    std::vector<double> mVTangents;
    bool mTablesDirty = true;
    bool mControlPointsChanged = true;
    bool mMappingComplete = true;
    std::vector<double> mBasisProducts;
    std::vector<double> mUDerivativeProducts;
    std::vector<double> mVDerivativeProducts;

    bool UClosed() const { return mUType == 1; }
    bool VClosed() const { return mVType == 1; }
    /// A product table of the given tables, the derivative ones scaled by their factor.
    void BuildProducts(std::vector<double>& table, bool uDerivative, bool vDerivative);

private:
    unsigned int PatchCount(const KDirection& direction, bool closed) const;
    unsigned int UniformCount(KDirection& direction, bool closed);
    void ComputeBasis(KDirection& direction);
    /// Calls visit(sample, U patch, V patch, U position, V position) in sample order; sets
    /// the two counts from the walk.
    template <typename Visit>
    void Walk(Visit visit);
    void SetCardinal(KDirection& direction, double tension);
    void SetStep(KDirection& direction, int step);
    void SetStride(KDirection& direction, int stride);
    /// The flag, the flags recomputed first when the control points changed.
    bool Collapsed(const bool& flag);
    void SetMatrix(KDirection& direction, const double matrix[16]);
};

/// Samples a rational NURBS surface: a fixed number of samples on every non-empty knot span
/// (one more at the end of an open direction), each combining a 4x4 block of control points,
/// which represents orders up to 4 exactly. Arrays (SetNurbsArray): kind 0 one weight per
/// control point, 1 and 2 the U and V knots, 5 a scratch of three doubles per control point;
/// all must be given before Evaluate. A sample whose weighted basis sum is 0 takes the
/// non-rational combination of its control points.
class KZELNURBSurfaceEvaluator : public KZELSurfaceEvaluator
{
public:
    KZELNURBSurfaceEvaluator(unsigned int uOrder, unsigned int vOrder);
    ~KZELNURBSurfaceEvaluator() override;

    unsigned int GetUCount() override;
    unsigned int GetVCount() override;
    int SetNurbsArray(int kind, double* array) override;
    /// The knot counts of the two directions. Without them an open direction has count +
    /// order knots and a closed one count + 2 order - 1 (the periodic layout); a closed
    /// geometry whose knots follow another layout gives its own count here.
    void SetKnotCounts(int uKnotCount, int vKnotCount);

    /// The knot intervals from order - 1 to knotCount - order - 1 longer than 1e-8.
    static unsigned int CountDistinctSpans(const double* knots, int knotCount, int order);
    /// The basis function i of order k at x (Cox-de Boor, differences of 1e-8 or less give no
    /// term) and its derivative.
    static double BasisValue(const double* knots, int knotCount, double x, int i, int k);
    static double BasisDerivative(const double* knots, int knotCount, double x, int i, int k);

protected:
    void ComputeUBasis() override;
    void ComputeVBasis() override;
    void ComputeBasisProducts() override;
    void ComputeUDerivativeProducts() override;
    void ComputeVDerivativeProducts() override;
    void ComputeExtraTables() override;
    void EvaluatePointsAndNormals() override;
    void ComputeWeightedMapping(KZelWeightedMapping* mapping) override;
    bool Usable() override;

private:
    struct KKnots
    {
        double* mKnots = nullptr;
        int mKnotCount = 0;
        unsigned int mSpanCount = 0;
        /// Per sample of the direction, its first influencing control point.
        std::vector<int> mFirst;
    };

    int KnotCount(const KDirection& direction, const KKnots& knots, bool closed) const;
    unsigned int NurbsCount(KDirection& direction, KKnots& knots, bool closed);
    void ComputeNurbsBasis(KDirection& direction, KKnots& knots, bool closed);
    /// Index of control point (i, j) of sample (su, sv) in the control points.
    int Influence(int su, int sv, int i, int j) const;

    double* mWeights = nullptr;
    double* mWeightedPoints = nullptr;
    double* mNurbsArray3 = nullptr;
    double* mNurbsArray4 = nullptr;
    KKnots mUKnots;
    KKnots mVKnots;
    std::vector<double> mWeightSums;
};

/// A uniform evaluator with the default configuration; null when memory runs out.
KZELSurfaceEvaluator* KZELSurfaceEvaluatorCreate();
/// A uniform evaluator of the two patch types, at 4 steps; a type outside 0 to 4 leaves its
/// direction without a basis (and the evaluator without samples).
KZELSurfaceEvaluator* ZELCreateGeneralUniformSurface(KZelPatch::EPatchType uType, KZelPatch::EPatchType vType);
/// A NURBS evaluator of those orders; null when memory runs out.
KZELSurfaceEvaluator* KZELNURBSurfaceEvaluatorCreate(unsigned int uOrder, unsigned int vOrder);

} // namespace zelsdk_2012_0

#endif
