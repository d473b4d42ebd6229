/*
 * Samples a surface given by a grid of control points and writes a point and a normal for each
 * sample, for uniform patches through basis matrices and for NURBS through knots and weights.
 * Setters only record their input and mark what has gone stale: a count of 0, dirty tables or
 * changed control points. Evaluate then rebuilds what is stale, computes points and normals, and
 * last the optional mapping of control points to samples. The NURBS class keeps this sequence and
 * replaces the counting, the tables and the sums. Input, scratch and destination arrays belong to
 * the caller and must stay alive until Evaluate is done.
 */
#include "geometry/conversion/kzelsurfaceevaluator.h"

#include "core/kzelmemoryallocator.h"
#include "core/kzelweightedmapping.h"

#include <cmath>
#include <cstring>

namespace zelsdk_2012_0 {

namespace {

/// Basis matrices of the patch types, with their order and stride.
struct KPatchBasis
{
    // Control points that shape one patch along a direction.
    int mOrder;
    // Control points to move on from one patch to the next. With order 4 and stride 3,
    // neighbouring patches share one point.
    int mStride;
    // One row per control point, holding the factors of t cubed, t squared, t and 1. A row of -1,
    // 3, -3, 1 is thus (1 - t) cubed. Rows past the order are zero, which lets all the loops run
    // over four points.
    double mMatrix[16];
};

// Indexed by patch type, so the entries must stay in the order of that enumeration.
const KPatchBasis kPatchBases[5] = {
    {4, 3, {-1, 3, -3, 1, 3, -6, 3, 0, -3, 3, 0, 0, 1, 0, 0, 0}},
    {3, 2, {0, 1, -2, 1, 0, -2, 2, 0, 0, 1, 0, 0, 0, 0, 0, 0}},
    {4, 1, {-0.5, 1, -0.5, 0, 1.5, -2.5, 0, 1, -1.5, 2, 0.5, 0, 0.5, -0.5, 0, 0}},
    {4, 1, {-1.0 / 6.0, 0.5, -0.5, 1.0 / 6.0, 0.5, -1, 0, 2.0 / 3.0, -0.5, 0.5, 0.5, 1.0 / 6.0, 1.0 / 6.0, 0, 0, 0}},
    {2, 1, {0, 0, -1, 1, 0, 0, 1, 0, 0, 0, 0, 0, 0, 0, 0, 0}},
};

// Shared by several tests: coinciding control points, empty knot intervals and the small
// shortening of the NURBS sample step. A change affects all of them.
constexpr double kTolerance = 1e-8;

// out must not be a or b, since it is written while they are still being read.
void Cross(const double* a, const double* b, double* out)
{
    out[0] = a[1] * b[2] - a[2] * b[1];
    out[1] = a[2] * b[0] - a[0] * b[2];
    out[2] = a[0] * b[1] - a[1] * b[0];
}

/// The direction's sample count, or 0 past the cap.
unsigned int Capped(unsigned long long count)
{
    // Compared before narrowing, so a huge count cannot turn into a small one; callers treat 0 as
    // not usable.
    return count > KZELSurfaceEvaluator::kMaxSamples ? 0u : static_cast<unsigned int>(count);
}

} // namespace

// ---------------------------------------------------------------------------------------
// Uniform patches

KZELSurfaceEvaluator::KZELSurfaceEvaluator() {}

// The pointers are borrowed, so they are dropped and not freed.
KZELSurfaceEvaluator::~KZELSurfaceEvaluator()
{
    mControlPoints = nullptr;
    mDestinationPoints = nullptr;
    mDestinationNormals = nullptr;
}

void KZELSurfaceEvaluator::SetUType(int type)
{
    mUType = type;
    // A count of 0 means not yet counted; the next GetUCount works it out again.
    mU.mCount = 0;
}

void KZELSurfaceEvaluator::SetVType(int type)
{
    mVType = type;
    mV.mCount = 0;
}

void KZELSurfaceEvaluator::SetStep(KDirection& direction, int step)
{
    direction.mStep = step;
    // The basis tables are sampled at positions that depend on the step, so they must be rebuilt.
    mTablesDirty = true;
    direction.mCount = 0;
}

void KZELSurfaceEvaluator::SetStride(KDirection& direction, int stride)
{
    direction.mStride = stride;
    // The stride also sets how many positions a patch has, step x stride, and with it the table
    // sizes.
    mTablesDirty = true;
    direction.mCount = 0;
}

void KZELSurfaceEvaluator::SetUStep(int step) { SetStep(mU, step); }

void KZELSurfaceEvaluator::SetVStep(int step) { SetStep(mV, step); }

void KZELSurfaceEvaluator::SetUOrder(int order)
{
    mU.mOrder = order;
    mU.mCount = 0;
}

void KZELSurfaceEvaluator::SetVOrder(int order)
{
    mV.mOrder = order;
    mV.mCount = 0;
}

void KZELSurfaceEvaluator::SetUStride(int stride) { SetStride(mU, stride); }

void KZELSurfaceEvaluator::SetVStride(int stride) { SetStride(mV, stride); }

void KZELSurfaceEvaluator::SetMatrix(KDirection& direction, const double matrix[16])
{
    for (int i = 0; i < 4; ++i) {
        for (int c = 0; c < 4; ++c)
            direction.mBasisMatrix[i][c] = matrix[4 * i + c];
        // The derivative of a t^3 + b t^2 + c t + d is 3a t^2 + 2b t + c, so the row -1, 3, -3, 1
        // becomes -3, 6, -3. ComputeBasis reads just these three columns.
        direction.mDerivativeMatrix[i][0] = 3.0 * direction.mBasisMatrix[i][0];
        direction.mDerivativeMatrix[i][1] = 2.0 * direction.mBasisMatrix[i][1];
        direction.mDerivativeMatrix[i][2] = direction.mBasisMatrix[i][2];
    }
    direction.mMatrixSet = true;
    mTablesDirty = true;
}

void KZELSurfaceEvaluator::SetUBasisMatrix(const double matrix[16]) { SetMatrix(mU, matrix); }

void KZELSurfaceEvaluator::SetVBasisMatrix(const double matrix[16]) { SetMatrix(mV, matrix); }

// Builds the matrix of a cardinal spline from its tension. x = 1 gives the rows -0.5, 1, -0.5, 0
// and 1.5, -2.5, 0, 1 and so on, which is the third entry of kPatchBases. Order and stride are set
// along with it, because the matrix is only right for four points moved on by one.
void KZELSurfaceEvaluator::SetCardinal(KDirection& direction, double x)
{
    const double half = x * 0.5;
    const double minusHalf = x * -0.5;
    const double matrix[16] = {minusHalf, x,    minusHalf, 0, 2 - half, half - 3, 0,    1,
                               half - 2,  3 - x, half,     0, half,     minusHalf, 0, 0};
    SetMatrix(direction, matrix);
    direction.mCardinalTension = x;
    direction.mOrder = 4;
    direction.mStride = 1;
    direction.mCount = 0;
}

void KZELSurfaceEvaluator::SetUCardinalTension(double tension) { SetCardinal(mU, tension); }

void KZELSurfaceEvaluator::SetVCardinalTension(double tension) { SetCardinal(mV, tension); }

int KZELSurfaceEvaluator::SetControlPoints(KZelVector4* points, int uCount, int vCount)
{
    // A grid of another size has another number of samples: the tables and the tangent
    // buffers are sized again.
    if (uCount != mU.mControlPointCount || vCount != mV.mControlPointCount)
        mTablesDirty = true;
    mControlPoints = points;
    mU.mControlPointCount = uCount;
    mV.mControlPointCount = vCount;
    // Set even for the same pointer and size, since the values behind it may have changed; the
    // collapsed flags are then found afresh.
    mControlPointsChanged = true;
    mU.mCount = 0;
    mV.mCount = 0;
    return 0;
}

// Uniform patches have no weights or knots, so the arrays are ignored here; the NURBS class stores
// them.
int KZELSurfaceEvaluator::SetNurbsArray(int, double*) { return 0; }

// The array must have room for GetUCount() x GetVCount() points, laid out with U fastest.
void KZELSurfaceEvaluator::SetDestinationPoints(KZelVector4* points) { mDestinationPoints = points; }

void KZELSurfaceEvaluator::SetDestinationNormals(KZelVector4* normals) { mDestinationNormals = normals; }

// Needs at least as many points as the order and a stride above 0, which UniformCount checks
// first. Seven points of order 4 and stride 3 make 3 / 3 + 1 = 2 open patches. With stride 1, six
// points of order 4 make 4 + 2 = 6 closed patches, one starting at each point.
unsigned int KZELSurfaceEvaluator::PatchCount(const KDirection& d, bool closed) const
{
    const unsigned int extra = static_cast<unsigned int>(d.mControlPointCount - d.mOrder) / d.mStride;
    return closed ? static_cast<unsigned int>(d.mOrder) + extra : extra + 1;
}

unsigned int KZELSurfaceEvaluator::UniformCount(KDirection& d, bool closed)
{
    if (d.mCount != 0)
        return d.mCount;
    // Counts below the order would wrap the unsigned patch count round to billions.
    if (!d.mMatrixSet || d.mStep < 1 || d.mStride < 1 || d.mOrder < 1 || d.mControlPointCount < 2 ||
        d.mControlPointCount < d.mOrder)
        return 0;
    // Samples per patch: a patch that moves on by more control points gets proportionally more of
    // them.
    const unsigned long long g = static_cast<unsigned long long>(d.mStep) * static_cast<unsigned long long>(d.mStride);
    const unsigned long long patches = PatchCount(d, closed);
    // A closed direction leaves out its end sample, which would repeat the first. Two patches with
    // step 4 and stride 3 give 2 x 12 = 24 samples closed and 25 open.
    d.mCount = Capped(closed ? patches * g : patches * g + 1);
    return d.mCount;
}

unsigned int KZELSurfaceEvaluator::GetUCount() { return UniformCount(mU, UClosed()); }

unsigned int KZELSurfaceEvaluator::GetVCount() { return UniformCount(mV, VClosed()); }

bool KZELSurfaceEvaluator::Usable()
{
    const unsigned long long samples = static_cast<unsigned long long>(GetUCount()) * GetVCount();
    return samples != 0 && samples <= kMaxSamples && mControlPoints && mDestinationPoints && mDestinationNormals;
}

// Returns with the destinations untouched when the input is not usable. Inputs and destinations
// must therefore be set before the call, and the caller has to check the counts itself.
void KZELSurfaceEvaluator::Evaluate(KZelWeightedMapping* mapping)
{
    if (!Usable())
        return;
    if (mTablesDirty) {
        // The order matters: the products are built from both basis tables, and the extra tables
        // of the NURBS class from the products.
        ComputeUBasis();
        ComputeVBasis();
        ComputeBasisProducts();
        ComputeUDerivativeProducts();
        ComputeVDerivativeProducts();
        ComputeExtraTables();
        const size_t samples = static_cast<size_t>(GetUCount()) * GetVCount();
        // Four doubles per sample, of which the first three are used. The tangents are kept
        // because the repair of collapsed edges needs those of neighbouring samples.
        mUTangents.assign(4 * samples, 0.0);
        mVTangents.assign(4 * samples, 0.0);
        mTablesDirty = false;
    }
    if (mControlPointsChanged)
        ComputeCollapsedFlags();
    // Runs before the mapping, which for NURBS overwrites the array of weighted points.
    EvaluatePointsAndNormals();
    if (mapping)
        ComputeWeightedMapping(mapping);
}

// Tabulates the four basis functions and their derivatives at g + 1 positions from t = 0 to about
// 1. All patches of a direction share this table, since they differ only in their control points.
// Step 4 and stride 3 give 13 positions, or 52 values per table.
void KZELSurfaceEvaluator::ComputeBasis(KDirection& d)
{
    const unsigned int g = static_cast<unsigned int>(d.mStep * d.mStride);
    d.mBasisTable.assign(4 * static_cast<size_t>(g) + 4, 0.0);
    d.mDerivativeTable.assign(4 * static_cast<size_t>(g) + 4, 0.0);
    double t = 0.0;
    for (unsigned int k = 0; k <= g; ++k) {
        const double t2 = t * t;
        const double t3 = t2 * t;
        for (int i = 0; i < 4; ++i) {
            const double* m = d.mBasisMatrix[i];
            const double* dm = d.mDerivativeMatrix[i];
            d.mBasisTable[4 * k + i] = m[0] * t3 + m[1] * t2 + m[2] * t + m[3];
            d.mDerivativeTable[4 * k + i] = dm[0] * t2 + dm[1] * t + dm[2];
        }
        // Accumulated, not k / g: the last position may fall just short of 1.
        t += 1.0 / g;
    }
}

void KZELSurfaceEvaluator::ComputeUBasis() { ComputeBasis(mU); }

void KZELSurfaceEvaluator::ComputeVBasis() { ComputeBasis(mV); }

// Multiplies each U position by each V position into blocks of 16, so that a sample is later one
// sum over 4 x 4 control points. A block starts at 16 x (l x positionsU + k), and j within it runs
// along V; the readers rely on this layout.
void KZELSurfaceEvaluator::BuildProducts(std::vector<double>& table, bool uDerivative, bool vDerivative)
{
    const size_t positionsU = mU.mBasisTable.size() / 4;
    const size_t positionsV = mV.mBasisTable.size() / 4;
    if (positionsU == 0 || positionsV == 0)
        return;
    const unsigned int gU = static_cast<unsigned int>(positionsU - 1);
    const unsigned int gV = static_cast<unsigned int>(positionsV - 1);
    // Scales a derivative from the whole patch to half a sample step. The factor is positive, so
    // it changes the length of the normals but not their direction.
    const double factorU = (1.0 / gU) * 0.5;
    const double factorV = (1.0 / gV) * 0.5;
    const std::vector<double>& bu = uDerivative ? mU.mDerivativeTable : mU.mBasisTable;
    const std::vector<double>& bv = vDerivative ? mV.mDerivativeTable : mV.mBasisTable;
    table.assign(16 * positionsU * positionsV, 0.0);
    for (size_t l = 0; l < positionsV; ++l) {
        for (size_t k = 0; k < positionsU; ++k) {
            double* entry = &table[16 * (l * positionsU + k)];
            for (int j = 0; j < 4; ++j) {
                for (int i = 0; i < 4; ++i) {
                    double v = bv[4 * l + j];
                    if (uDerivative)
                        v = v * factorU;
                    else if (vDerivative)
                        v = v * factorV;
                    entry[4 * j + i] = bu[4 * k + i] * v;
                }
            }
        }
    }
}

void KZELSurfaceEvaluator::ComputeBasisProducts() { BuildProducts(mBasisProducts, false, false); }

void KZELSurfaceEvaluator::ComputeUDerivativeProducts() { BuildProducts(mUDerivativeProducts, true, false); }

void KZELSurfaceEvaluator::ComputeVDerivativeProducts() { BuildProducts(mVDerivativeProducts, false, true); }

// Nothing more is needed for uniform patches; the NURBS class fills its weight sums at this point.
void KZELSurfaceEvaluator::ComputeExtraTables() {}

// Calls visit for each sample, row by row with U fastest, with the patch (pu, pv) and the position
// (k, l) inside it. Points and mapping both go through here, which keeps their sample numbers the
// same.
template <typename Visit>
void KZELSurfaceEvaluator::Walk(Visit visit)
{
    const unsigned int gU = static_cast<unsigned int>(mU.mStep * mU.mStride);
    const unsigned int gV = static_cast<unsigned int>(mV.mStep * mV.mStride);
    const unsigned int patchesU = PatchCount(mU, UClosed());
    const unsigned int patchesV = PatchCount(mV, VClosed());
    int sample = 0;
    unsigned int rows = 0;
    unsigned int columns = 0;
    for (unsigned int pv = 0; pv < patchesV; ++pv) {
        // The end of a patch is the start of the next, so only the last patch of an open direction
        // includes its end. Two patches of g = 12 give 12 + 13 = 25 samples, as UniformCount has
        // it; closed they give 24.
        const unsigned int lastL = pv + 1 == patchesV && !VClosed() ? gV : gV - 1;
        for (unsigned int l = 0; l <= lastL; ++l) {
            columns = 0;
            for (unsigned int pu = 0; pu < patchesU; ++pu) {
                const unsigned int lastK = pu + 1 == patchesU && !UClosed() ? gU : gU - 1;
                for (unsigned int k = 0; k <= lastK; ++k, ++columns)
                    visit(sample++, pu, pv, k, l);
            }
            ++rows;
        }
    }
    // FixCollapsedNormals reads these counts as the size of the sample grid.
    mU.mCount = columns;
    mV.mCount = rows;
}

void KZELSurfaceEvaluator::EvaluatePointsAndNormals()
{
    const size_t positionsU = mU.mBasisTable.size() / 4;
    const int nU = mU.mControlPointCount;
    const int nV = mV.mControlPointCount;
    Walk([&](int sample, unsigned int pu, unsigned int pv, unsigned int k, unsigned int l) {
        const size_t entry = 16 * (l * positionsU + k);
        double sums[3][3] = {};
        for (int j = 0; j < 4; ++j) {
            // The remainder wraps a closed surface round to its first points. It also keeps the
            // spare indices of an order below 4 inside the grid: with two points, index 2 becomes
            // 0, and its basis value is zero.
            const int row = static_cast<int>((pv * mV.mStride + j) % static_cast<unsigned int>(nV));
            for (int i = 0; i < 4; ++i) {
                const int column = static_cast<int>((pu * mU.mStride + i) % static_cast<unsigned int>(nU));
                const KZelVector4& p = mControlPoints[row * nU + column];
                // In order: the point, the U tangent and the V tangent.
                const double* tables[3] = {&mBasisProducts[entry], &mUDerivativeProducts[entry],
                                           &mVDerivativeProducts[entry]};
                for (int t = 0; t < 3; ++t) {
                    for (int c = 0; c < 3; ++c)
                        sums[t][c] += tables[t][4 * j + i] * p[c];
                }
            }
        }
        KZelVector4& point = mDestinationPoints[sample];
        double* tu = &mUTangents[4 * static_cast<size_t>(sample)];
        double* tv = &mVTangents[4 * static_cast<size_t>(sample)];
        for (int c = 0; c < 3; ++c) {
            point[c] = sums[0][c];
            tu[c] = sums[1][c];
            tv[c] = sums[2][c];
        }
        double normal[3];
        // V cross U, in this order: with U along x and V along y the normal points along -z. It is
        // not brought to unit length.
        Cross(tv, tu, normal);
        for (int c = 0; c < 3; ++c)
            mDestinationNormals[sample][c] = normal[c];
    });
    // Comes after the walk, since it needs the tangents of all samples and the counts that Walk
    // sets.
    FixCollapsedNormals();
}

// Records how strongly each control point acts on each sample. The weights are the same basis
// products that made the point, so the tables must be up to date, as they are when Evaluate calls
// this.
void KZELSurfaceEvaluator::ComputeWeightedMapping(KZelWeightedMapping* mapping)
{
    const size_t positionsU = mU.mBasisTable.size() / 4;
    const int nU = mU.mControlPointCount;
    const int nV = mV.mControlPointCount;
    // The points are seen as one run of doubles, four to a point; GetInfluences turns an address
    // back into an index by that stride.
    const double* base = &mControlPoints[0][0];
    mMappingComplete = true;
    Walk([&](int sample, unsigned int pu, unsigned int pv, unsigned int k, unsigned int l) {
        const double* addresses[16];
        for (int j = 0; j < 4; ++j) {
            const int row = static_cast<int>((pv * mV.mStride + j) % static_cast<unsigned int>(nV));
            for (int i = 0; i < 4; ++i) {
                const int column = static_cast<int>((pu * mU.mStride + i) % static_cast<unsigned int>(nU));
                addresses[4 * j + i] = &mControlPoints[row * nU + column][0];
            }
        }
        double weights[16];
        int indices[16];
        GetInfluences(base, addresses, 4, &mBasisProducts[16 * (l * positionsU + k)], nullptr, weights, indices);
        AddInfluencesToMapping(mapping, weights, indices, sample);
    });
}

// Each index comes from the distance between an address and base: 20 doubles at a stride of 4 is
// point 5. Without weights the basis products are passed on as they are.
void KZELSurfaceEvaluator::GetInfluences(const double* base, const double* const addresses[16], int stride,
                                         const double products[16], const double* weights, double outWeights[16],
                                         int outIndices[16])
{
    for (int e = 0; e < 16; ++e) {
        outIndices[e] = static_cast<int>((addresses[e] - base) / stride);
        outWeights[e] = weights ? products[e] * weights[e] : products[e];
    }
}

void KZELSurfaceEvaluator::AddInfluencesToMapping(KZelWeightedMapping* mapping, const double weights[16],
                                                  const int indices[16], int sample)
{
    if (!mapping)
        return;
    // A control point met twice (a direction of fewer than four points) is one relation with
    // the summed weight, so that a later normalisation sees each pair once.
    double summed[16];
    bool merged[16] = {};
    for (int e = 0; e < 16; ++e) {
        summed[e] = weights[e];
        // Adds the weight to the first entry with the same index. Entries that were merged
        // themselves are skipped, so the sum gathers in one place.
        for (int f = 0; f < e && !merged[e]; ++f) {
            if (!merged[f] && indices[f] == indices[e]) {
                summed[f] += weights[e];
                merged[e] = true;
            }
        }
    }
    for (int e = 0; e < 16; ++e) {
        // Influences of zero are left out. A relation that cannot be added does not stop the
        // others, but it clears mMappingComplete, which the caller can ask for afterwards.
        if (!merged[e] && summed[e] != 0.0 && !mapping->Add(indices[e], sample, summed[e]))
            mMappingComplete = false;
    }
}

// Finds the edges of the control grid that shrink to a point, such as the pole of a sphere. An
// edge counts as collapsed when either of its two outermost lines of control points does.
void KZELSurfaceEvaluator::ComputeCollapsedFlags()
{
    const int nU = mU.mControlPointCount;
    const int nV = mV.mControlPointCount;
    // Row v (fixed V index, step 1 along it) or column u (step nU).
    auto collapsed = [&](int first, int stride, int count) {
        double sums[3] = {0.0, 0.0, 0.0};
        for (int k = 0; k + 1 < count; ++k) {
            const KZelVector4& a = mControlPoints[first + k * stride];
            const KZelVector4& b = mControlPoints[first + (k + 1) * stride];
            // Absolute differences are summed, so a line that goes out and comes back does not
            // cancel to zero and pass for a point.
            for (int c = 0; c < 3; ++c)
                sums[c] += std::fabs(b[c] - a[c]);
        }
        return sums[0] < kTolerance && sums[1] < kTolerance && sums[2] < kTolerance;
    };
    // The bounds tests matter for a grid of one row, where nV - 2 is -1 and row 1 does not exist.
    auto row = [&](int v) { return v >= 0 && v < nV && collapsed(v * nU, 1, nU); };
    auto column = [&](int u) { return u >= 0 && u < nU && collapsed(u, nU, nV); };
    const bool usable = mControlPoints && nU > 0 && nV > 0;
    mV.mStartCollapsed = usable && (row(0) || row(1));
    mV.mEndCollapsed = usable && (row(nV - 2) || row(nV - 1));
    mU.mStartCollapsed = usable && (column(0) || column(1));
    mU.mEndCollapsed = usable && (column(nU - 2) || column(nU - 1));
    mControlPointsChanged = false;
}

// The flag is taken by reference because the line above the return may recompute it; a copy would
// still hold the old value.
bool KZELSurfaceEvaluator::Collapsed(const bool& flag)
{
    if (mControlPointsChanged)
        ComputeCollapsedFlags();
    return flag;
}

bool KZELSurfaceEvaluator::IsUStartCollapsed() { return Collapsed(mU.mStartCollapsed); }

bool KZELSurfaceEvaluator::IsUEndCollapsed() { return Collapsed(mU.mEndCollapsed); }

bool KZELSurfaceEvaluator::IsVStartCollapsed() { return Collapsed(mV.mStartCollapsed); }

bool KZELSurfaceEvaluator::IsVEndCollapsed() { return Collapsed(mV.mEndCollapsed); }

// Along a collapsed edge the tangent that follows the edge vanishes, and the cross product with
// it. One normal is made instead with that tangent taken from the neighbouring line of samples,
// and the whole edge gets it, since its samples lie on one point. Corners shared by two collapsed
// edges keep the V edge's normal, written last.
void KZELSurfaceEvaluator::FixCollapsedNormals()
{
    const int nU = static_cast<int>(mU.mCount);
    const int nV = static_cast<int>(mV.mCount);
    // A neighbouring line exists only with two samples or more in each direction.
    if (nU < 2 || nV < 2 || !mDestinationNormals)
        return;
    auto tu = [&](int su, int sv) { return &mUTangents[4 * static_cast<size_t>(sv * nU + su)]; };
    auto tv = [&](int su, int sv) { return &mVTangents[4 * static_cast<size_t>(sv * nU + su)]; };
    auto give = [&](const double* normal, int first, int stride, int count) {
        for (int k = 0; k < count; ++k) {
            for (int c = 0; c < 3; ++c)
                mDestinationNormals[first + k * stride][c] = normal[c];
        }
    };
    double normal[3];
    if (mU.mStartCollapsed) {
        // The V tangent is zero at u = 0, so it comes from u = 1; the U tangent is that of the
        // edge itself.
        Cross(tv(1, 0), tu(0, 0), normal);
        give(normal, 0, nU, nV);
    }
    if (mU.mEndCollapsed) {
        Cross(tv(nU - 2, 0), tu(nU - 1, 0), normal);
        give(normal, nU - 1, nU, nV);
    }
    if (mV.mStartCollapsed) {
        Cross(tv(0, 0), tu(0, 1), normal);
        give(normal, 0, 1, nU);
    }
    if (mV.mEndCollapsed) {
        Cross(tv(0, nV - 1), tu(0, nV - 2), normal);
        give(normal, (nV - 1) * nU, 1, nU);
    }
}

KZELSurfaceEvaluator* KZELSurfaceEvaluatorCreate() { return ZelSdkAllocObject<KZELSurfaceEvaluator>(); }

// Makes an evaluator with matrix, order and stride taken from the table for each direction, and a
// step of 4 that callers may replace. A type outside 0 to 4 sets nothing for its direction.
// Control points and destinations are still to be given.
KZELSurfaceEvaluator* ZELCreateGeneralUniformSurface(KZelPatch::EPatchType uType, KZelPatch::EPatchType vType)
{
    KZELSurfaceEvaluator* evaluator = KZELSurfaceEvaluatorCreate();
    if (!evaluator)
        return nullptr;
    if (uType >= 0 && uType <= 4) {
        const KPatchBasis& basis = kPatchBases[uType];
        evaluator->SetUBasisMatrix(basis.mMatrix);
        evaluator->SetUOrder(basis.mOrder);
        evaluator->SetUStride(basis.mStride);
        evaluator->SetUStep(4);
    }
    if (vType >= 0 && vType <= 4) {
        const KPatchBasis& basis = kPatchBases[vType];
        evaluator->SetVBasisMatrix(basis.mMatrix);
        evaluator->SetVOrder(basis.mOrder);
        evaluator->SetVStride(basis.mStride);
        evaluator->SetVStep(4);
    }
    return evaluator;
}

// ---------------------------------------------------------------------------------------
// NURBS

KZELNURBSurfaceEvaluator::KZELNURBSurfaceEvaluator(unsigned int uOrder, unsigned int vOrder)
{
    SetUOrder(static_cast<int>(uOrder));
    SetVOrder(static_cast<int>(vOrder));
}

// Weights, knots and scratch belong to the caller and are not freed.
KZELNURBSurfaceEvaluator::~KZELNURBSurfaceEvaluator()
{
    mWeights = nullptr;
    mWeightedPoints = nullptr;
    mNurbsArray3 = nullptr;
    mNurbsArray4 = nullptr;
}

// Stores an array by kind: 0 weights, 1 U knots, 2 V knots, 5 the scratch for weighted points,
// three doubles per control point. The pointers are kept, not copied. New knots make the tables
// stale, as the basis values come from them. Another kind stores nothing but still resets the
// counts, and the result is 0 throughout.
int KZELNURBSurfaceEvaluator::SetNurbsArray(int kind, double* array)
{
    switch (kind) {
    case 0:
        mWeights = array;
        break;
    case 1:
        mUKnots.mKnots = array;
        mTablesDirty = true;
        break;
    case 2:
        mVKnots.mKnots = array;
        mTablesDirty = true;
        break;
    case 3:
        mNurbsArray3 = array;
        break;
    case 4:
        mNurbsArray4 = array;
        break;
    case 5:
        mWeightedPoints = array;
        break;
    default:
        break;
    }
    mU.mCount = 0;
    mV.mCount = 0;
    return 0;
}

void KZELNURBSurfaceEvaluator::SetKnotCounts(int uKnotCount, int vKnotCount)
{
    mUKnots.mKnotCount = uKnotCount;
    mVKnots.mKnotCount = vKnotCount;
    mU.mCount = 0;
    mV.mCount = 0;
    mTablesDirty = true;
}

// Counts the intervals of some length within the part of the knots where a full set of basis
// functions exists. For order 4 and knots 0, 0, 0, 0, 1, 2, 2, 2, 2, i runs from 3 to 4 and finds
// two spans. Repeated inner knots add none.
unsigned int KZELNURBSurfaceEvaluator::CountDistinctSpans(const double* knots, int knotCount, int order)
{
    unsigned int spans = 0;
    for (int i = order - 1; knots && i <= knotCount - order - 1; ++i) {
        if (knots[i + 1] - knots[i] > kTolerance)
            ++spans;
    }
    return spans;
}

// The value at x of basis function i of order k, by the recursion that blends two functions of
// order k - 1. A knot distance of nearly zero drops its term instead of dividing by it.
double KZELNURBSurfaceEvaluator::BasisValue(const double* knots, int knotCount, double x, int i, int k)
{
    // Functions past the knots (the spare ones of an order below 4) are zero.
    if (i < 0 || i + (k < 1 ? 1 : k) > knotCount - 1)
        return 0.0;
    // Half open, so that a knot between two spans belongs to just one of them. At the very last
    // knot all functions are therefore zero, which ComputeNurbsBasis avoids by stopping just short
    // of it.
    if (k <= 1)
        return knots[i] <= x && x < knots[i + 1] ? 1.0 : 0.0;
    const double d1 = knots[i + k - 1] - knots[i];
    const double d2 = knots[i + k] - knots[i + 1];
    const double first = d1 > kTolerance ? BasisValue(knots, knotCount, x, i, k - 1) * ((x - knots[i]) / d1) : 0.0;
    const double second =
        d2 > kTolerance ? BasisValue(knots, knotCount, x, i + 1, k - 1) * ((knots[i + k] - x) / d2) : 0.0;
    return second + first;
}

// Applies the product rule to both terms of BasisValue. The second one subtracts, because knots[i
// + k] - x falls as x grows. Order 1 is constant on its interval and gives 0.
double KZELNURBSurfaceEvaluator::BasisDerivative(const double* knots, int knotCount, double x, int i, int k)
{
    if (k <= 1 || i < 0 || i + k > knotCount - 1)
        return 0.0;
    const double d1 = knots[i + k - 1] - knots[i];
    const double d2 = knots[i + k] - knots[i + 1];
    const double first = d1 > kTolerance ? (BasisDerivative(knots, knotCount, x, i, k - 1) * (x - knots[i]) +
                                            BasisValue(knots, knotCount, x, i, k - 1)) /
                                               d1
                                         : 0.0;
    const double second = d2 > kTolerance ? (BasisDerivative(knots, knotCount, x, i + 1, k - 1) * (knots[i + k] - x) -
                                             BasisValue(knots, knotCount, x, i + 1, k - 1)) /
                                                d2
                                          : 0.0;
    return second + first;
}

// Uses the count from SetKnotCounts when there is one, and otherwise derives it: four points of
// order 4 take 8 knots open and 4 + 8 - 1 = 11 closed.
int KZELNURBSurfaceEvaluator::KnotCount(const KDirection& d, const KKnots& knots, bool closed) const
{
    if (knots.mKnotCount > 0)
        return knots.mKnotCount;
    return closed ? d.mControlPointCount + 2 * d.mOrder - 1 : d.mControlPointCount + d.mOrder;
}

unsigned int KZELNURBSurfaceEvaluator::NurbsCount(KDirection& d, KKnots& knots, bool closed)
{
    if (d.mCount != 0)
        return d.mCount;
    if (!knots.mKnots || d.mStep < 1 || d.mOrder < 1 || d.mOrder > 4 || d.mControlPointCount < d.mOrder)
        return 0;
    // Kept for ComputeNurbsBasis, which walks the same number of spans.
    knots.mSpanCount = CountDistinctSpans(knots.mKnots, KnotCount(d, knots, closed), d.mOrder);
    if (knots.mSpanCount == 0)
        return 0;
    // mStep samples per span: two spans with step 4 make 8 samples closed and 9 open, where the
    // end gets its own.
    const unsigned long long count = static_cast<unsigned long long>(knots.mSpanCount) * d.mStep;
    d.mCount = Capped(closed ? count : count + 1);
    return d.mCount;
}

unsigned int KZELNURBSurfaceEvaluator::GetUCount() { return NurbsCount(mU, mUKnots, UClosed()); }

unsigned int KZELNURBSurfaceEvaluator::GetVCount() { return NurbsCount(mV, mVKnots, VClosed()); }

bool KZELNURBSurfaceEvaluator::Usable()
{
    // The weights and the scratch array are read and written without further tests, so both must
    // be there besides what the base class asks for.
    return mWeights && mWeightedPoints && KZELSurfaceEvaluator::Usable();
}

// Fills the tables for each sample of the direction, not for positions shared by all patches as in
// ComputeBasis, because uneven knots give each span its own functions. k is the first function
// that acts on the current span, which runs from K[k + order - 1] to K[k + order].
void KZELNURBSurfaceEvaluator::ComputeNurbsBasis(KDirection& d, KKnots& knots, bool closed)
{
    const int knotCount = KnotCount(d, knots, closed);
    const unsigned int count = NurbsCount(d, knots, closed);
    const double* K = knots.mKnots;
    const int order = d.mOrder;
    d.mBasisTable.assign(4 * static_cast<size_t>(count), 0.0);
    d.mDerivativeTable.assign(4 * static_cast<size_t>(count), 0.0);
    knots.mFirst.assign(count, 0);
    size_t sample = 0;
    int k = 0;
    for (unsigned int s = 0; s < knots.mSpanCount; ++s) {
        // Empty intervals are skipped; a builder that runs out of knots leaves the rest zero.
        while (k + order < knotCount && K[k + order] - K[k + order - 1] < kTolerance)
            ++k;
        if (k + order >= knotCount)
            break;
        const double start = K[k + order - 1];
        const double length = K[k + order] - start;
        // The last span of an open direction takes one more sample, for the end of the surface.
        const int samples = d.mStep + (s + 1 == knots.mSpanCount && !closed ? 1 : 0);
        double x = start;
        for (int n = 0; n < samples && sample < count; ++n, ++sample) {
            // Always four entries. For a lower order the ones past it are zero on this span.
            for (int e = 0; e < 4; ++e) {
                d.mBasisTable[4 * sample + e] = BasisValue(K, knotCount, x, k + e, order);
                d.mDerivativeTable[4 * sample + e] = BasisDerivative(K, knotCount, x, k + e, order);
            }
            // Influence starts from this index to find the sample's control points.
            knots.mFirst[sample] = k;
            // The small addition to the step keeps the last sample inside the half-open span. With
            // length 1 and step 4 it lands at about 0.9999999975 and not at 1, where the basis
            // values could all be zero.
            x += length / (d.mStep + kTolerance);
        }
        ++k;
    }
}

void KZELNURBSurfaceEvaluator::ComputeUBasis() { ComputeNurbsBasis(mU, mUKnots, UClosed()); }

void KZELNURBSurfaceEvaluator::ComputeVBasis() { ComputeNurbsBasis(mV, mVKnots, VClosed()); }

namespace {

/// Per sample (U fastest) the 16 products of one U table and one V table.
void NurbsProducts(std::vector<double>& table, const std::vector<double>& bu, const std::vector<double>& bv)
{
    const size_t nU = bu.size() / 4;
    const size_t nV = bv.size() / 4;
    // Sixteen doubles per sample, so memory grows with the whole sample grid: 25 by 25 samples
    // take 10000.
    table.assign(16 * nU * nV, 0.0);
    for (size_t sv = 0; sv < nV; ++sv) {
        for (size_t su = 0; su < nU; ++su) {
            double* entry = &table[16 * (sv * nU + su)];
            for (int j = 0; j < 4; ++j) {
                for (int i = 0; i < 4; ++i)
                    entry[4 * j + i] = bu[4 * su + i] * bv[4 * sv + j];
            }
        }
    }
}

} // namespace

void KZELNURBSurfaceEvaluator::ComputeBasisProducts()
{
    NurbsProducts(mBasisProducts, mU.mBasisTable, mV.mBasisTable);
}

void KZELNURBSurfaceEvaluator::ComputeUDerivativeProducts()
{
    NurbsProducts(mUDerivativeProducts, mU.mDerivativeTable, mV.mBasisTable);
}

void KZELNURBSurfaceEvaluator::ComputeVDerivativeProducts()
{
    NurbsProducts(mVDerivativeProducts, mU.mBasisTable, mV.mDerivativeTable);
}

// Maps entry (i, j) of a sample's 4 x 4 block to a control point. The remainder wraps closed
// surfaces: with six points, first index 4 and i = 3, the column is 7 % 6 = 1.
int KZELNURBSurfaceEvaluator::Influence(int su, int sv, int i, int j) const
{
    const int nU = mU.mControlPointCount;
    const int nV = mV.mControlPointCount;
    return (mUKnots.mFirst[su] + i) % nU + nU * ((mVKnots.mFirst[sv] + j) % nV);
}

// Sums the weights at each sample, once with the basis products and once with each set of
// derivatives. EvaluatePointsAndNormals divides by the first and needs the others for the
// tangents. Reads the products and the first indices, so it must run after both.
void KZELNURBSurfaceEvaluator::ComputeExtraTables()
{
    const int nU = static_cast<int>(mUKnots.mFirst.size());
    const int nV = static_cast<int>(mVKnots.mFirst.size());
    mWeightSums.assign(3 * static_cast<size_t>(nU) * nV, 0.0);
    for (int sv = 0; sv < nV; ++sv) {
        for (int su = 0; su < nU; ++su) {
            const size_t sample = static_cast<size_t>(sv) * nU + su;
            double* sums = &mWeightSums[3 * sample];
            for (int e = 0; e < 16; ++e) {
                const double w = mWeights[Influence(su, sv, e % 4, e / 4)];
                sums[0] += mBasisProducts[16 * sample + e] * w;
                sums[1] += mUDerivativeProducts[16 * sample + e] * w;
                sums[2] += mVDerivativeProducts[16 * sample + e] * w;
            }
        }
    }
}

void KZELNURBSurfaceEvaluator::EvaluatePointsAndNormals()
{
    // Filled again on each evaluation, because ComputeWeightedMapping puts other values into the
    // same array.
    const int points = mU.mControlPointCount * mV.mControlPointCount;
    for (int c = 0; c < points; ++c) {
        for (int k = 0; k < 3; ++k)
            mWeightedPoints[3 * c + k] = mWeights[c] * mControlPoints[c][k];
    }
    const int nU = static_cast<int>(mUKnots.mFirst.size());
    const int nV = static_cast<int>(mVKnots.mFirst.size());
    for (int sv = 0; sv < nV; ++sv) {
        for (int su = 0; su < nU; ++su) {
            const size_t sample = static_cast<size_t>(sv) * nU + su;
            const double* sums = &mWeightSums[3 * sample];
            // A weight sum of 0 cannot be divided by: the sample takes the plain combination.
            const bool rational = sums[0] != 0.0;
            double s[3][3] = {};
            for (int e = 0; e < 16; ++e) {
                const int c = Influence(su, sv, e % 4, e / 4);
                for (int k = 0; k < 3; ++k) {
                    const double q = rational ? mWeightedPoints[3 * c + k] : mControlPoints[c][k];
                    s[0][k] += mBasisProducts[16 * sample + e] * q;
                    s[1][k] += mUDerivativeProducts[16 * sample + e] * q;
                    s[2][k] += mVDerivativeProducts[16 * sample + e] * q;
                }
            }
            double* tu = &mUTangents[4 * sample];
            double* tv = &mVTangents[4 * sample];
            KZelVector4& point = mDestinationPoints[sample];
            for (int k = 0; k < 3; ++k) {
                if (rational) {
                    point[k] = s[0][k] / sums[0];
                    // The quotient rule: for a point S = A / w the tangent is (A' - S w') / w. It
                    // uses point[k], which has to be divided first.
                    tu[k] = (s[1][k] - point[k] * sums[1]) / sums[0];
                    tv[k] = (s[2][k] - point[k] * sums[2]) / sums[0];
                } else {
                    point[k] = s[0][k];
                    tu[k] = s[1][k];
                    tv[k] = s[2][k];
                }
            }
            double normal[3];
            Cross(tv, tu, normal);
            for (int k = 0; k < 3; ++k)
                mDestinationNormals[sample][k] = normal[k];
        }
    }
    // The repair of collapsed edges takes its grid size from these counts.
    mU.mCount = static_cast<unsigned int>(nU);
    mV.mCount = static_cast<unsigned int>(nV);
    FixCollapsedNormals();
}

// The same task as in the base class, with each basis product multiplied by the control point's
// weight. The result is not divided by the sample's weight sum. Afterwards the scratch array no
// longer holds weighted points.
void KZELNURBSurfaceEvaluator::ComputeWeightedMapping(KZelWeightedMapping* mapping)
{
    const int points = mU.mControlPointCount * mV.mControlPointCount;
    for (int c = 0; c < points; ++c) {
        for (int k = 0; k < 3; ++k)
            mWeightedPoints[3 * c + k] = mWeights[c];
    }
    const int nU = static_cast<int>(mUKnots.mFirst.size());
    const int nV = static_cast<int>(mVKnots.mFirst.size());
    mMappingComplete = true;
    for (int sv = 0; sv < nV; ++sv) {
        for (int su = 0; su < nU; ++su) {
            const size_t sample = static_cast<size_t>(sv) * nU + su;
            const double* addresses[16];
            double weights[16];
            for (int e = 0; e < 16; ++e) {
                const int c = Influence(su, sv, e % 4, e / 4);
                addresses[e] = &mWeightedPoints[3 * c];
                weights[e] = mWeights[c];
            }
            double outWeights[16];
            int indices[16];
            // The stride is 3 here because the addresses point into the scratch array, which has
            // three doubles per control point.
            GetInfluences(mWeightedPoints, addresses, 3, &mBasisProducts[16 * sample], weights, outWeights, indices);
            AddInfluencesToMapping(mapping, outWeights, indices, static_cast<int>(sample));
        }
    }
    mU.mCount = static_cast<unsigned int>(nU);
    mV.mCount = static_cast<unsigned int>(nV);
}

KZELSurfaceEvaluator* KZELNURBSurfaceEvaluatorCreate(unsigned int uOrder, unsigned int vOrder)
{
    return ZelSdkAllocObject<KZELNURBSurfaceEvaluator>(uOrder, vOrder);
}

} // namespace zelsdk_2012_0
