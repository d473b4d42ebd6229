/*
 * Checks the matrix converter filter, which rewrites nine translation, rotation and scaling curves
 * so that they carry a set of extra matrices. Some tests reach through a probe class into
 * composition, decomposition and the identity flags. The others fill curves, set a period and
 * matrices, call Apply, then read back keys, values and error state. Matrices are sixteen doubles
 * for row vectors, with the translation in elements 12 to 14, and curves run T, R, S with x, y, z
 * inside each group. Apply rewrites its input in place, so expected values that depend on the
 * source curves are gathered before the call.
 */
#include "filterfixture.h"

#include "animation/filters/kfcurvefiltermatrixconverter.h"
#include "animation/kzelanimcurvenode.h"
#include "math/kgekernels.h"
#include "math/kmeuler.h"
#include "object/kzeldatatype.h"
#include "object/kzelproperty.h"

#include <gtest/gtest.h>

#include <array>
#include <chrono>
#include <cmath>
#include <random>
#include <vector>

namespace zeltest {
namespace {

constexpr auto eAfterTranslation = KFCurveFilterMatrixConverter::eAfterTranslation;
constexpr auto eBeforeTranslation = KFCurveFilterMatrixConverter::eBeforeTranslation;
constexpr auto eInnermost = KFCurveFilterMatrixConverter::eInnermost;
constexpr auto eOutermost = KFCurveFilterMatrixConverter::eOutermost;
constexpr auto ePostRotation = KFCurveFilterMatrixConverter::ePostRotation;
constexpr auto ePreRotation = KFCurveFilterMatrixConverter::ePreRotation;
constexpr auto eRotationPivot = KFCurveFilterMatrixConverter::eRotationPivot;
constexpr auto eScalingOffset = KFCurveFilterMatrixConverter::eScalingOffset;
constexpr auto eScalingPivot = KFCurveFilterMatrixConverter::eScalingPivot;

// The enumerators serve in two ways here: as plain indices into mIsIdentity, and cast through Id
// where a setter or getter wants the enum type. The cast also lets a test pass an index that names
// no matrix.
typedef KFCurveFilterMatrixConverter::EMatrixID Id;
typedef std::array<double, 16> Matrix;

/// Opens the converter's sets and its composition to the tests.
class Probe : public KFCurveFilterMatrixConverter
{
public:
    // The matrix sets and the composition live in this template base, so the using declarations
    // name it to make those members public here.
    typedef kfcurvefilter_detail::MatrixConverter<KgeAMatrix> Core;
    using Core::ComputeTotalMatrix;
    using Core::ExtractTransforms;
    using Core::MatricesEquivalence;
    using Core::mDestCell;
    using Core::mSourceCell;

    // Takes translation, rotation and scaling, three values each, while ExtractTransforms lists
    // them the other way round, scaling first. It is not const because composing can change the
    // filter: a pivot in the cell switches translation resampling on.
    Matrix Total(const Cell& cell, const double* t, const double* r, const double* s)
    {
        // A plain std::array starts with indeterminate elements, and the tests compare all
        // sixteen, so the buffer gets defined values before the kernel writes to it.
        Matrix total = Identity();
        ComputeTotalMatrix(total.data(), cell, TMatrix(t).data(), RMatrix(r).data(), SMatrix(s).data());
        return total;
    }

    static Matrix Identity()
    {
        Matrix m;
        KgeMatrixIdentity(m.data());
        return m;
    }
    static Matrix TMatrix(const double* t)
    {
        Matrix m = Identity();
        KgeAMatrixSetT(m.data(), t);
        return m;
    }
    // Angles are Euler XYZ in degrees, the unit the rotation curves use, so curve values can be
    // passed in unconverted.
    static Matrix RMatrix(const double* r)
    {
        Matrix m = Identity();
        KgeEulerXYZToRMatrix(m.data(), r);
        return m;
    }
    static Matrix SMatrix(const double* s)
    {
        // Just the diagonal is written below, at row * 4 + column for rows 0 to 2, which gives 0,
        // 5 and 10. The remaining elements have to come from the identity.
        Matrix m = Identity();
        m[0] = s[0];
        m[5] = s[1];
        m[10] = s[2];
        return m;
    }
};

/// a then b, for row vectors: b x a in the kernels' terms.
Matrix Then(const Matrix& a, const Matrix& b)
{
    // The kernel takes its operands in the reverse of the order in which they act. Swapping them
    // would still compile and would go unnoticed for two translations, but not once a rotation or
    // scaling is involved.
    Matrix out = Probe::Identity();
    KgeAMatrixMult(out.data(), b.data(), a.data());
    return out;
}

Matrix Inverse(const Matrix& m)
{
    Matrix out = Probe::Identity();
    KgeAMatrixInverse(out.data(), m.data());
    return out;
}

// Largest absolute difference over all sixteen elements, the fourth column included, so one
// tolerance covers rotation, scaling and translation together.
double MaxDifference(const Matrix& a, const Matrix& b)
{
    double worst = 0.0;
    for (int i = 0; i < 16; ++i)
        worst = std::max(worst, std::fabs(a[i] - b[i]));
    return worst;
}

// Moves a test matrix into the type the filter's setters take, element for element, through that
// type's conversion to double*.
KgeAMatrix Stored(const Matrix& m)
{
    KgeAMatrix out;
    std::copy(m.begin(), m.end(), static_cast<double*>(out));
    return out;
}

Matrix Translation(double x, double y, double z)
{
    const double t[3] = {x, y, z};
    return Probe::TMatrix(t);
}

// Degrees about x, y and z: Rotation(0, 90, 0) is a quarter turn about y.
Matrix Rotation(double x, double y, double z)
{
    const double r[3] = {x, y, z};
    return Probe::RMatrix(r);
}

// Holds the setup shared by the tests that work on bare engine curves, without a scene.
class MatrixConverterTest : public FilterTest
{
protected:
    /// Nine engine curves, T x first; keys only where given.
    std::array<KFCurve*, 9> Nine()
    {
        // Indices 0 to 2 are translation, 3 to 5 rotation and 6 to 8 scaling, so curves[5] is the
        // rotation about z and curves[7] the scaling along y.
        std::array<KFCurve*, 9> curves;
        for (KFCurve*& curve : curves)
            curve = Curve();
        return curves;
    }
    // Needed before Apply whenever a curve has keys: the default period is 0, and Apply refuses
    // that as soon as there is a span to resample.
    void SetPeriod(KFCurveFilterMatrixConverter& filter, double frames)
    {
        KTime period = Frames(frames);
        filter.SetResamplingPeriod(period);
    }
};

TEST_F(MatrixConverterTest, AMatrixCountsAsIdentityWithinOneMillionthOfItsFirstThreeColumns)
{
    struct Case
    {
        // Index into the sixteen elements, row * 4 + column: 12 is row 3, column 0, and 3 is row
        // 0, column 3.
        int mElement;
        double mOffset;
        bool mIdentity;
    };
    const Case cases[] = {
        {1, 2e-6, false},   // row 0, column 1
        {12, -2e-6, false}, // translation x
        {10, 5e-7, true},
        {3, 1.0, true}, // column 3 takes no part
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.mElement);
        Probe filter;
        // The offsets sit on both sides of the tolerance: 2e-6 is too much in either direction,
        // 5e-7 is still identity. Each case uses a new filter because mAllIdentity does not
        // recover once it has been cleared.
        Matrix m = Probe::Identity();
        m[c.mElement] += c.mOffset;
        KgeAMatrix stored = Stored(m);
        filter.SetSourceMatrix(Id(ePreRotation), stored);
        EXPECT_EQ(filter.mSourceCell.mIsIdentity[ePreRotation], c.mIdentity);
        EXPECT_EQ(filter.mSourceCell.mAllIdentity, c.mIdentity);
    }
}

// The two kinds of flag behave differently. Each matrix's own flag follows the last value set,
// while the flag for the whole set is cleared by the first matrix that is not identity and stays
// cleared when that matrix becomes identity again.
TEST_F(MatrixConverterTest, AllIdentityComesBackOnlyThroughResetWhichKeepsTheMatrices)
{
    Probe filter;
    KgeAMatrix shifted = Stored(Translation(4, 5, 6));
    KgeAMatrix identity = Stored(Probe::Identity());
    filter.SetSourceMatrix(Id(eOutermost), shifted);
    filter.SetSourceMatrix(Id(eOutermost), shifted);
    filter.SetSourceMatrix(Id(eOutermost), identity);
    EXPECT_TRUE(filter.mSourceCell.mIsIdentity[eOutermost]);
    EXPECT_FALSE(filter.mSourceCell.mAllIdentity);

    // Leaves a real translation in the slot before the reset, to show that Reset restores the
    // flags and not the contents.
    filter.SetSourceMatrix(Id(eBeforeTranslation), shifted);
    filter.Reset();
    EXPECT_TRUE(filter.mSourceCell.mAllIdentity);
    KgeAMatrix out;
    filter.GetSourceMatrix(Id(eBeforeTranslation), out);
    // Element 13 is the y translation, still 5 from (4, 5, 6).
    EXPECT_DOUBLE_EQ(static_cast<double*>(out)[13], 5.0);
    // Flagged identity again, so composition leaves it out.
    const double t[3] = {1, 2, 3}, r[3] = {0, 0, 0}, s[3] = {1, 1, 1};
    // The stored (4, 5, 6) would move the result to (5, 7, 9) if composition looked at the matrix
    // and not at its flag.
    EXPECT_LT(MaxDifference(filter.Total(filter.mSourceCell, t, r, s), Translation(1, 2, 3)), 1e-12);
}

TEST_F(MatrixConverterTest, AnIndexOutsideTheSetIsIgnored)
{
    Probe filter;
    KgeAMatrix shifted = Stored(Translation(1, 0, 0));
    // One index past the end and one before the start, so both bounds are exercised.
    for (int id : {13, -1}) {
        filter.SetSourceMatrix(Id(id), shifted);
        filter.SetDestMatrix(Id(id), shifted);
        // Filled with a marker value: the 7 is still there afterwards because the getter leaves
        // its output alone for such an index. A caller therefore has to initialise the matrix it
        // passes.
        KgeAMatrix out = Stored(Translation(7, 7, 7));
        filter.GetSourceMatrix(Id(id), out);
        EXPECT_DOUBLE_EQ(static_cast<double*>(out)[12], 7.0) << id;
    }
    EXPECT_TRUE(filter.mSourceCell.mAllIdentity);
    EXPECT_TRUE(filter.mDestCell.mAllIdentity);
}

// These matrices make the translation depend on rotation or scaling, so it has to be rewritten
// with them. Setting the matrix does not touch the option; the switch happens during composition,
// which is why it is read both before and after Total.
TEST_F(MatrixConverterTest, APivotOrScalingOffsetTurnsTranslationResamplingOnForGood)
{
    for (int id : {eRotationPivot, eScalingPivot, eScalingOffset}) {
        Probe filter;
        filter.SetResampleTranslation(false);
        KgeAMatrix pivot = Stored(Translation(1, 2, 3));
        filter.SetSourceMatrix(Id(id), pivot);
        EXPECT_FALSE(filter.GetResampleTranslation());
        const double t[3] = {0, 0, 0}, r[3] = {0, 0, 0}, s[3] = {1, 1, 1};
        // Called for its effect on the option; the composed matrix is not used.
        filter.Total(filter.mSourceCell, t, r, s);
        EXPECT_TRUE(filter.GetResampleTranslation()) << id;
    }
}

TEST_F(MatrixConverterTest, IdentitySetsComposeAndDecomposeBackExactly)
{
    std::mt19937 random(20121);
    // The ranges keep the decomposition unique, so values can be compared directly. With the
    // middle angle inside plus or minus 90 degrees one XYZ triple belongs to the rotation, and
    // positive scales avoid signs that could equally be read as a turn.
    std::uniform_real_distribution<double> translation(-100, 100), angle(-179, 179), middle(-89, 89), scale(0.1, 10);
    Probe filter;
    for (int i = 0; i < 20; ++i) {
        const double t[3] = {translation(random), translation(random), translation(random)};
        const double r[3] = {angle(random), middle(random), angle(random)};
        const double s[3] = {scale(random), scale(random), scale(random)};
        const Matrix total = filter.Total(filter.mSourceCell, t, r, s);
        double t2[3], r2[3], s2[3];
        // The destination set is untouched and so all identity, which is its own inverse. That is
        // why it can be passed here without InverseMatrices.
        filter.ExtractTransforms(s2, r2, t2, total.data(), filter.mDestCell);
        for (int c = 0; c < 3; ++c) {
            EXPECT_NEAR(t2[c], t[c], 1e-9) << i;
            EXPECT_NEAR(r2[c], r[c], 1e-9) << i;
            EXPECT_NEAR(s2[c], s[c], 1e-9) << i;
        }
    }
}

// The decomposition works with the destination set inverted, as the node forms hold it: what a set composes, the
// same set decomposes back.
TEST_F(MatrixConverterTest, ASetDecomposesWhatItComposes)
{
    struct Case
    {
        int mId;
        Matrix mMatrix;
    };
    // One matrix per case, so a failure points at a single slot. The innermost and
    // before-translation cases mix a rotation with a translation, which makes the order of
    // multiplication matter.
    const Case cases[] = {
        {ePreRotation, Rotation(30, -20, 10)},
        {eAfterTranslation, Rotation(-15, 40, 5)},
        {ePostRotation, Rotation(10, 0, 70)},
        {eOutermost, Translation(3, -4, 5)},
        {eInnermost, Then(Rotation(0, 0, 25), Translation(1, 1, 0))},
        {eBeforeTranslation, Then(Rotation(45, 0, 0), Translation(0, 2, 0))},
    };
    const double t[3] = {1.5, -2, 7}, r[3] = {20, -35, 60}, s[3] = {2, 0.5, 1.25};
    for (const Case& c : cases) {
        SCOPED_TRACE(c.mId);
        Probe filter;
        KgeAMatrix stored = Stored(c.mMatrix);
        filter.SetDestMatrix(Id(c.mId), stored);
        const Matrix total = filter.Total(filter.mDestCell, t, r, s);
        // InverseMatrices works in place, so it is applied to a separate cell. The total above had
        // to be composed from the set as given, while the decomposition needs the inverses to
        // strip those matrices off again.
        Probe::Cell inverted = filter.mDestCell;
        inverted.InverseMatrices();
        double t2[3], r2[3], s2[3];
        filter.ExtractTransforms(s2, r2, t2, total.data(), inverted);
        for (int i = 0; i < 3; ++i) {
            EXPECT_NEAR(t2[i], t[i], 1e-9);
            EXPECT_NEAR(r2[i], r[i], 1e-9);
            EXPECT_NEAR(s2[i], s[i], 1e-9);
        }
    }
}

// Equivalence rests on the stored matrices alone. If it trusted the flags, a set just after Reset
// would look like identity and differ from one holding the same turn.
TEST_F(MatrixConverterTest, SetsHoldingTheSameMatricesAreEquivalentWhateverTheirFlags)
{
    Probe filter;
    KgeAMatrix turned = Stored(Rotation(0, 90, 0));
    filter.SetSourceMatrix(Id(ePreRotation), turned);
    EXPECT_FALSE(filter.MatricesEquivalence(filter.mSourceCell, filter.mDestCell));
    filter.SetDestMatrix(Id(ePreRotation), turned);
    // Marks the source set as identity while its quarter turn stays stored, so the two sets now
    // differ in flags only. Both argument orders are then tried.
    filter.mSourceCell.Reset();
    EXPECT_TRUE(filter.MatricesEquivalence(filter.mSourceCell, filter.mDestCell));
    EXPECT_TRUE(filter.MatricesEquivalence(filter.mDestCell, filter.mSourceCell));
}

TEST_F(MatrixConverterTest, TheGridRunsAtThePeriodWithOneLastKeyAtTheEnd)
{
    struct Case
    {
        double mStop;
        int mLastGridFrame;
    };
    // The last grid time is dropped when it lies within 2.5 % of a period of the end.
    const Case cases[] = {{60, 59}, {10.01, 9}, {10.05, 10}};
    for (const Case& c : cases) {
        SCOPED_TRACE(c.mStop);
        std::array<KFCurve*, 9> curves = Nine();
        // Keys on the x translation alone set the span for all nine curves.
        Fill(*curves[0], {{0, 0}, {c.mStop, 1}});
        KFCurveFilterMatrixConverter filter;
        SetPeriod(filter, 1);
        ASSERT_TRUE(filter.Apply(curves.data(), 9));
        std::vector<double> expected;
        for (int frame = 0; frame <= c.mLastGridFrame; ++frame)
            expected.push_back(frame);
        expected.push_back(c.mStop);
        const std::vector<double> times = TimesInFrames(*curves[0]);
        ASSERT_EQ(times.size(), expected.size());
        for (size_t i = 0; i < times.size(); ++i)
            EXPECT_NEAR(times[i], expected[i], 1e-6) << i;
        // Every curve gets the grid, the keyless ones included: the engine curves' own value of 0 gives a scaling
        // of 0, and still a finite rotation.
        EXPECT_EQ(curves[4]->KeyGetCount(), static_cast<int>(expected.size()));
        EXPECT_FLOAT_EQ(curves[7]->KeyGetValue(0), 0.0f);
        EXPECT_FLOAT_EQ(curves[4]->KeyGetValue(3), 0.0f);
    }
}

// Guards the step from one grid time to the next against 64-bit overflow. The first key is at
// 9.0e18 and the period is 1.0e18, so the next grid time would be 1.0e19, beyond the signed limit
// of about 9.22e18. The result is the first time plus the end key, not a wrapped time or an
// endless loop.
TEST_F(MatrixConverterTest, AGridNearTheEndOfTimeStopsThere)
{
    std::array<KFCurve*, 9> curves = Nine();
    const KTime first(9000000000000000000LL);
    const KTime last(9200000000000000000LL);
    KFCurveKey key;
    key.Set(first, 1.0f);
    curves[0]->KeyAdd(first, key);
    key.Set(last, 2.0f);
    curves[0]->KeyAdd(last, key);
    KFCurveFilterMatrixConverter filter;
    KTime period(1000000000000000000LL);
    filter.SetResamplingPeriod(period);
    ASSERT_TRUE(filter.Apply(curves.data(), 9));
    ASSERT_EQ(curves[0]->KeyGetCount(), 2);
    EXPECT_EQ(curves[0]->KeyGetTime(0), first);
    EXPECT_EQ(curves[0]->KeyGetTime(1), last);
}

TEST_F(MatrixConverterTest, ASpanThatStartsPastTheKeysGivesOneKeyAtTheEnd)
{
    std::array<KFCurve*, 9> curves = Nine();
    Fill(*curves[0], {{0, 0}, {4, 4}});
    KFCurveFilterMatrixConverter filter;
    SetPeriod(filter, 1);
    // Lies beyond the last key at frame 4, so no grid time fits in the span. The end is still
    // written, which leaves a single key at 4.
    KTime start(KFCURVEFILTER_HIGHEST_TIME);
    filter.SetStartTime(start);
    ASSERT_TRUE(filter.Apply(curves.data(), 9));
    EXPECT_EQ(TimesInFrames(*curves[0]), (std::vector<double>{4}));
}

// Snapping rounds toward earlier times and not toward zero: 1.5 becomes 1, but -1.5 becomes -2.
// The generated keys therefore never start after the first source key, and a key already on a
// multiple, such as 3, stays put.
TEST_F(MatrixConverterTest, TheFirstKeySnapsDownToAMultipleOfThePeriod)
{
    struct Case
    {
        double mFirstKey;
        bool mSnap;
        double mFirstGenerated;
    };
    const Case cases[] = {{1.5, true, 1}, {1.5, false, 1.5}, {-1.5, true, -2}, {3, true, 3}};
    for (const Case& c : cases) {
        SCOPED_TRACE(c.mFirstKey);
        std::array<KFCurve*, 9> curves = Nine();
        // The keys sit on the z rotation, so the start of the span is shown to come from whichever
        // curve has keys.
        Fill(*curves[5], {{c.mFirstKey, 0}, {8, 1}});
        KFCurveFilterMatrixConverter filter;
        SetPeriod(filter, 1);
        filter.SetResamplingOnFrameRateMultiple(c.mSnap);
        ASSERT_TRUE(filter.Apply(curves.data(), 9));
        EXPECT_EQ(curves[5]->KeyGetTime(0), Frames(c.mFirstGenerated));
    }
}

// Interpolation and the basic tangent mode carry over from the source key, while the clamp and
// time-independent flags are dropped. Tangent mode is compared for cubic keys alone.
TEST_F(MatrixConverterTest, GeneratedKeysTakeTheKindOfTheSourceKeyTheyFollow)
{
    struct Case
    {
        unsigned mInterpolation;
        unsigned mTangent;
        unsigned mInterpolationOut;
        unsigned mTangentOut;
    };
    const Case cases[] = {
        {KFCURVE_INTERPOLATION_CUBIC, KFCURVE_TANGEANT_AUTO | KFCURVE_GENERIC_CLAMP, KFCURVE_INTERPOLATION_CUBIC,
         KFCURVE_TANGEANT_AUTO},
        {KFCURVE_INTERPOLATION_CUBIC, KFCURVE_TANGEANT_USER | KFCURVE_GENERIC_TIME_INDEPENDENT,
         KFCURVE_INTERPOLATION_CUBIC, KFCURVE_TANGEANT_USER},
        {KFCURVE_INTERPOLATION_CONSTANT, 0, KFCURVE_INTERPOLATION_CONSTANT, 0},
        {KFCURVE_INTERPOLATION_LINEAR, 0, KFCURVE_INTERPOLATION_LINEAR, 0},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.mTangent);
        std::array<KFCurve*, 9> curves = Nine();
        Fill(*curves[3], {{0, 0}, {4, 10}}, c.mInterpolation, c.mTangent);
        KFCurveFilterMatrixConverter filter;
        SetPeriod(filter, 1);
        ASSERT_TRUE(filter.Apply(curves.data(), 9));
        ASSERT_EQ(curves[3]->KeyGetCount(), 5);
        // Stops before the fifth key, so nothing is asserted about the kind of the key at the end
        // of the span.
        for (int i = 0; i < 4; ++i) {
            EXPECT_EQ(curves[3]->KeyGetInterpolation(i), c.mInterpolationOut) << i;
            if (c.mInterpolationOut == KFCURVE_INTERPOLATION_CUBIC) {
                EXPECT_EQ(curves[3]->KeyGetTangeantMode(i), c.mTangentOut) << i;
            }
        }
        // The other channels of the group had no key: cubic automatic.
        EXPECT_EQ(curves[4]->KeyGetInterpolation(1), KFCURVE_INTERPOLATION_CUBIC);
    }
}

// A resampled user tangent is the straight slope between neighbouring generated keys, written on
// both sides of the segment: right of key i and left of key i + 1.
TEST_F(MatrixConverterTest, UserTangentsTakeTheSlopeOfEachSegmentUpToTheLast)
{
    std::array<KFCurve*, 9> curves = Nine();
    Fill(*curves[1], {{0, 0}, {2, 4}, {4, 5}}, KFCURVE_INTERPOLATION_CUBIC, KFCURVE_TANGEANT_USER);
    KFCurveFilterMatrixConverter filter;
    SetPeriod(filter, 1);
    ASSERT_TRUE(filter.Apply(curves.data(), 9));
    KFCurve& y = *curves[1];
    ASSERT_EQ(y.KeyGetCount(), 5);
    // Derivatives are per second, not per frame, so the value difference is divided by the period
    // in seconds.
    const double period = Frames(1).GetSecondDouble();
    for (int i = 0; i + 1 < y.KeyGetCount(); ++i) {
        const float slope = static_cast<float>((y.KeyGetValue(i + 1) - y.KeyGetValue(i)) / period);
        // The bound has a relative part because slopes per second can be large for float storage,
        // and an absolute part so that a slope of 0 still has some tolerance.
        EXPECT_NEAR(y.KeyGetRightDerivative(i), slope, std::fabs(slope) * 1e-5 + 1e-4) << i;
        EXPECT_NEAR(y.KeyGetLeftDerivative(i + 1), slope, std::fabs(slope) * 1e-5 + 1e-4) << i;
    }
}

// With no keys the curves' own values are converted once: translation 0 combined with the outer
// (1, 2, 3) gives 1, 2 and 3, and the scaling stays 1.
TEST_F(MatrixConverterTest, WithoutKeysOnlyTheDefaultValuesAreConverted)
{
    std::array<KFCurve*, 9> curves = Nine();
    for (int i = 0; i < 9; ++i)
        curves[i]->SetValue(i < 6 ? 0.0f : 1.0f);
    KFCurveFilterMatrixConverter filter;
    KgeAMatrix outer = Stored(Translation(1, 2, 3));
    filter.SetSourceMatrix(Id(eOutermost), outer);
    // No key: no grid, so even the default period of 0 is no obstacle.
    ASSERT_TRUE(filter.Apply(curves.data(), 9));
    for (int i = 0; i < 9; ++i)
        EXPECT_EQ(curves[i]->KeyGetCount(), 0) << i;
    EXPECT_FLOAT_EQ(curves[0]->GetValue(), 1.0f);
    EXPECT_FLOAT_EQ(curves[1]->GetValue(), 2.0f);
    EXPECT_FLOAT_EQ(curves[2]->GetValue(), 3.0f);
    EXPECT_FLOAT_EQ(curves[6]->GetValue(), 1.0f);
}

TEST_F(MatrixConverterTest, ARotationPivotRewritesTheTranslationEvenWhenTurnedOff)
{
    std::array<KFCurve*, 9> curves = Nine();
    Fill(*curves[5], {{0, 0}, {2, 90}});
    KFCurveFilterMatrixConverter filter;
    SetPeriod(filter, 1);
    KgeAMatrix pivot = Stored(Translation(1, 0, 0));
    filter.SetSourceMatrix(Id(eRotationPivot), pivot);
    // Asks for the translation to be left alone; the pivot overrides this, since fixed translation
    // curves could not follow the rotation.
    filter.SetResampleTranslation(false);
    ASSERT_TRUE(filter.Apply(curves.data(), 9));
    // A quarter turn about z around (1, 0, 0) moves the origin to (1, -1, 0).
    ASSERT_EQ(curves[0]->KeyGetCount(), 3);
    // Relative to the pivot the origin is (-1, 0, 0). A quarter turn about z takes it to (0, -1,
    // 0), and adding the pivot back gives (1, -1, 0).
    EXPECT_NEAR(curves[0]->KeyGetValue(2), 1.0f, 1e-5);
    EXPECT_NEAR(curves[1]->KeyGetValue(2), -1.0f, 1e-5);

    // The same rotation without a pivot, as a counterpart: here the option holds and the
    // translation curve receives no keys.
    std::array<KFCurve*, 9> plain = Nine();
    Fill(*plain[5], {{0, 0}, {2, 90}});
    KFCurveFilterMatrixConverter untouched;
    SetPeriod(untouched, 1);
    untouched.SetResampleTranslation(false);
    ASSERT_TRUE(untouched.Apply(plain.data(), 9));
    EXPECT_EQ(plain[0]->KeyGetCount(), 0);
}

// A refusal must leave the curves as they were, so the period, the number of grid times and the
// matrices all have to pass before the first key is written.
TEST_F(MatrixConverterTest, BadInputIsRefusedBeforeAnythingChanges)
{
    struct Case
    {
        const char* mWhat;
        int64_t mPeriod;
        double mStopSeconds;
        bool mZeroAxis;
    };
    const Case cases[] = {
        {"period 0", 0, 2, false},
        {"negative period", -kFrame, 2, false},
        {"1 tick over 10^6 s", 1, 1e6, false},
        {"zero axis", kFrame, 2, true},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.mWhat);
        std::array<KFCurve*, 9> curves = Nine();
        KTime end;
        end.SetSecondDouble(c.mStopSeconds);
        KFCurveKey key;
        key.Set(KTime(0), 0.0f);
        curves[0]->KeyAdd(KTime(0), key);
        key.Set(end, 5.0f);
        curves[0]->KeyAdd(end, key);
        KFCurveFilterMatrixConverter filter;
        KTime period(c.mPeriod);
        filter.SetResamplingPeriod(period);
        if (c.mZeroAxis) {
            Matrix flat = Probe::Identity();
            // Zeroes the y axis, which makes the matrix singular. The decomposition relies on
            // inverted destination matrices, and this one has no inverse.
            flat[5] = 0.0;
            KgeAMatrix stored = Stored(flat);
            filter.SetDestMatrix(Id(eAfterTranslation), stored);
        }
        // One tick per step over a million seconds would mean an enormous number of keys. The time
        // limit shows that the request is turned down up front and not after trying to build them.
        const auto begin = std::chrono::steady_clock::now();
        EXPECT_FALSE(filter.Apply(curves.data(), 9));
        EXPECT_LT(std::chrono::steady_clock::now() - begin, std::chrono::seconds(5));
        EXPECT_EQ(filter.GetLastErrorID(), 1);
        // The two source keys remain, and a curve that had none has not been given a grid.
        EXPECT_EQ(curves[0]->KeyGetCount(), 2);
        EXPECT_EQ(curves[3]->KeyGetCount(), 0);
    }
}

// A short array, a null array and a null entry all give error 3, though a null entry has its own
// message. The single-curve form fails with error 2 on the engine filter and -1 on the scene
// filter.
TEST_F(MatrixConverterTest, TheArrayFormsNeedNineCurvesAndTheCurveFormNone)
{
    std::array<KFCurve*, 9> curves = Nine();
    KFCurveFilterMatrixConverter filter;
    EXPECT_FALSE(filter.Apply(curves.data(), 8));
    EXPECT_EQ(filter.GetLastErrorID(), 3);
    EXPECT_STREQ(filter.GetLastErrorString(), "Matrix Converter, You need 9 curves.");
    EXPECT_FALSE(filter.Apply(nullptr, 9));
    EXPECT_EQ(filter.GetLastErrorID(), 3);
    curves[4] = nullptr;
    EXPECT_FALSE(filter.Apply(curves.data(), 9));
    EXPECT_STREQ(filter.GetLastErrorString(), "MatrixConverter, Missing curve.");
    EXPECT_FALSE(filter.Apply(*curves[0]));
    EXPECT_EQ(filter.GetLastErrorID(), 2);
    EXPECT_STREQ(filter.GetLastErrorString(), "MatrixConverter, invalid apply method.");

    KZelAnimCurveFilterMatrixConverter scene;
    EXPECT_STREQ(scene.GetName(), "FCurve Matrix Converter");
    EXPECT_STREQ(filter.GetName(), "FCurve Matrix Converter");
    KZelAnimCurve* sceneCurve = SceneCurve();
    EXPECT_FALSE(scene.Apply(*sceneCurve));
    EXPECT_EQ(scene.GetLastErrorID(), -1);
    KZelAnimCurve* few[8] = {};
    EXPECT_FALSE(scene.Apply(few, 8));
    EXPECT_STREQ(scene.GetLastErrorString(), "Matrix Converter, You need 9 curves.");
}

// False with error 1 means here that the matrices changed nothing, not that the curves are
// untouched. Resampling, unrolling and key reduction have already been carried out when Apply
// returns it, so a caller cannot take false as proof of unchanged curves.
TEST_F(MatrixConverterTest, EquivalentSetsChangeNoKeyYetStillResampleAndReduce)
{
    KFCurveNode* node = Node("Transform");
    KFCurveNode* groups[3];
    const char* names[3] = {"T", "R", "S"};
    for (int g = 0; g < 3; ++g) {
        // Children of the fixture's node: it destroys them with it.
        groups[g] = KFCurveNodeCreate(names[g], KDataTypeNumber::DataType);
        for (const char* axis : {"X", "Y", "Z"}) {
            KFCurveNode* channel = KFCurveNodeCreate(axis, KDataTypeNumber::DataType);
            channel->FCurveSet(KFCurveCreate(), true);
            groups[g]->Add(channel);
        }
        node->Add(groups[g]);
    }
    groups[1]->SetLayerType(KFCurveNode::eLayerTypeEulerXYZ);
    KFCurve* rx = groups[1]->Get(0)->FCurveGet();
    // Each curve shows one step: the x rotation is resampled to a key per frame, the 350 degrees
    // of the y rotation are unrolled to -10, and the constant y scaling loses keys.
    Fill(*rx, {{0, 0}, {5, 50}});
    KFCurve* ry = groups[1]->Get(1)->FCurveGet();
    Fill(*ry, {{0, 0}, {1, 350}});
    KFCurve* sy = groups[2]->Get(1)->FCurveGet();
    Fill(*sy, {{0, 1}, {1, 1}, {2, 1}, {3, 1}});
    KFCurveFilterMatrixConverter filter;
    SetPeriod(filter, 1);
    EXPECT_FALSE(filter.Apply(*node, true));
    EXPECT_EQ(filter.GetLastErrorID(), 1);
    EXPECT_STREQ(filter.GetLastErrorString(), "MatrixConverter, No key were changed by filter.");
    EXPECT_EQ(TimesInFrames(*rx), (std::vector<double>{0, 1, 2, 3, 4, 5}));
    EXPECT_NEAR(ry->Evaluate(Frames(1)), -10.0f, 1e-3);
    EXPECT_LT(sy->KeyGetCount(), 4);

    // Forcing turns the same situation into success, even with unrolling and reduction switched
    // off.
    filter.SetForceApply(true);
    filter.SetApplyUnroll(false);
    filter.SetApplyConstantKeyReducer(false);
    EXPECT_TRUE(filter.Apply(*node, true));
}

TEST_F(MatrixConverterTest, ANodeWithoutTransformCurvesIsRefused)
{
    KFCurveNode* node = Node("Transform", {"T"});
    KFCurveFilterMatrixConverter filter;
    // Forcing overrides the test for equivalent matrices, but not the need for all the curves.
    filter.SetForceApply(true);
    EXPECT_FALSE(filter.Apply(*node, true));
    EXPECT_EQ(filter.GetLastErrorID(), 3);
    EXPECT_STREQ(filter.GetLastErrorString(), "MatrixConverter, Missing curve.");
}

// A node's pivots, pre-rotation and scaling offset folded into its curves: the local matrix computed the usual way
// from the source model equals the converted curves' plain T x R x S.
class MatrixConverterNodeTest : public FilterTest
{
protected:
    // Makes an animatable property with the same value on all three axes and returns a curve node
    // for it. No curves are created here, so a channel stays keyless until a test calls
    // CreateCurve.
    KZelAnimCurveNode* Group(KZelObject* object, KZelDataType& type, const char* name, double value)
    {
        KZelProperty property = KZelProperty::Create(object, type, name);
        const zelVectorTemplate3<double> values(value, value, value);
        property.Set(&values, eZelTypeDouble3);
        property.ModifyFlag(ZelPropertyFlags::eZelAnimatable, true);
        return KZelAnimCurveNode::CreateTypedCurveNode(property, mScene);
    }
};

TEST_F(MatrixConverterNodeTest, PivotsFoldIntoTheCurvesWithoutMovingTheNode)
{
    KZelObject* object = KZelObject::Create(mScene, "cube");
    KZelAnimCurveNode* nodes[3] = {Group(object, DTLocalTranslation, "Lcl Translation", 0),
                                   Group(object, DTLocalRotation, "Lcl Rotation", 0),
                                   Group(object, DTLocalScaling, "Lcl Scaling", 1)};
    for (KZelAnimCurveNode* node : nodes)
        ASSERT_NE(node, nullptr);
    // Every channel animated over 48 frames.
    const double starts[9] = {0, 1, -2, 10, -20, 30, 1, 1.5, 0.5};
    // The middle key lies 1 above the average of start and end, so no channel is a plain straight
    // line between its ends.
    const double ends[9] = {5, -3, 4, 80, 35, -60, 2, 0.75, 1.5};
    for (int i = 0; i < 9; ++i) {
        KZelAnimCurve* curve = nodes[i / 3]->CreateCurve(nodes[i / 3]->GetName(), i % 3);
        ASSERT_NE(curve, nullptr);
        Fill(*curve->GetKFCurve(),
             {{0, float(starts[i])}, {24, float((starts[i] + ends[i]) / 2 + 1)}, {48, float(ends[i])}});
    }

    // Four matrices are active together, unlike in the tests above, so their relative order counts
    // as well as their individual effect.
    const Matrix rotationPivot = Translation(1, 2, -1);
    const Matrix scalingPivot = Translation(-0.5, 1, 2);
    const Matrix preRotation = Rotation(20, -30, 45);
    const Matrix scalingOffset = Translation(0.25, -0.75, 1);
    KZelAnimCurveFilterMatrixConverter filter;
    KgeAMatrix stored = Stored(rotationPivot);
    filter.SetSourceMatrix(Id(eRotationPivot), stored);
    stored = Stored(scalingPivot);
    filter.SetSourceMatrix(Id(eScalingPivot), stored);
    stored = Stored(preRotation);
    filter.SetSourceMatrix(Id(ePreRotation), stored);
    stored = Stored(scalingOffset);
    filter.SetSourceMatrix(Id(eScalingOffset), stored);
    // A period of 48 / 100 frames puts keys at the hundred times compared below.
    KTime period(kFrame * 48 / 100);
    filter.SetResamplingPeriod(period);
    filter.SetApplyUnroll(false);
    // With unrolling and reduction off, the keys compared are the ones the conversion wrote.
    filter.SetApplyConstantKeyReducer(false);

    // Filled before Apply, because the filter overwrites the very curves these values come from.
    std::vector<KTime> times;
    std::vector<Matrix> expected;
    for (int k = 0; k < 100; ++k) {
        const KTime time(period.Get() * k);
        double v[9];
        for (int i = 0; i < 9; ++i)
            v[i] = nodes[i / 3]->GetCurve(i % 3)->Evaluate(time);
        // Scaling about its pivot, the offset, rotation about its pivot, translation.
        Matrix local = Then(Inverse(scalingPivot), Probe::SMatrix(v + 6));
        local = Then(local, scalingPivot);
        local = Then(local, scalingOffset);
        local = Then(local, Inverse(rotationPivot));
        local = Then(local, Probe::RMatrix(v + 3));
        local = Then(local, preRotation);
        local = Then(local, rotationPivot);
        local = Then(local, Probe::TMatrix(v));
        times.push_back(time);
        expected.push_back(local);
    }

    ASSERT_TRUE(filter.Apply(nodes));
    for (size_t k = 0; k < times.size(); ++k) {
        double v[9];
        for (int i = 0; i < 9; ++i)
            v[i] = nodes[i / 3]->GetCurve(i % 3)->Evaluate(times[k]);
        // None of the extra matrices appear here. The converted curves have to reproduce the full
        // chain with scaling, rotation and translation alone.
        const Matrix converted = Then(Then(Probe::SMatrix(v + 6), Probe::RMatrix(v + 3)), Probe::TMatrix(v));
        EXPECT_LT(MaxDifference(converted, expected[k]), 1e-4) << k;
    }
}

TEST_F(MatrixConverterNodeTest, KeylessChannelsConvertTheirValuesAndLoseTheirCurves)
{
    KZelObject* object = KZelObject::Create(mScene, "cube");
    KZelAnimCurveNode* nodes[3] = {Group(object, DTLocalTranslation, "Lcl Translation", 2),
                                   Group(object, DTLocalRotation, "Lcl Rotation", 0),
                                   Group(object, DTLocalScaling, "Lcl Scaling", 1)};
    KZelAnimCurveFilterMatrixConverter filter;
    KgeAMatrix outer = Stored(Translation(1, 0, -1));
    filter.SetSourceMatrix(Id(eOutermost), outer);
    ASSERT_TRUE(filter.Apply(nodes));
    for (KZelAnimCurveNode* node : nodes) {
        for (unsigned int c = 0; c < 3; ++c)
            EXPECT_EQ(node->GetCurve(c), nullptr) << node->GetName() << c;
    }
    // The converted values are held by the property's channels: the first child is x, and each
    // sibling is the next axis. Starting from 2 on every axis, the outer (1, 0, -1) gives 3, 2 and
    // 1.
    KZelProperty channel = nodes[0]->FindProperty("d").GetChild();
    const double expected[3] = {3, 2, 1};
    for (double value : expected) {
        double stored = 0;
        channel.Get(&stored, eZelTypeDouble);
        EXPECT_DOUBLE_EQ(stored, value);
        channel = channel.GetSibling();
    }

    // A missing group makes both calls answer false, while the complete set still needs applying
    // even though it has just been converted.
    KZelAnimCurveNode* missing[3] = {nodes[0], nullptr, nodes[2]};
    EXPECT_FALSE(filter.NeedApply(missing));
    EXPECT_FALSE(filter.Apply(missing));
    EXPECT_TRUE(filter.NeedApply(nodes));
}

} // namespace
} // namespace zeltest

namespace zeltest {
namespace {

// The scene form follows the same rule as the engine node form: equivalent sets report error 1,
// yet the rotation is unrolled from 350 to -10, and the channel keeps the same curve object.
TEST_F(MatrixConverterNodeTest, EquivalentSetsStillUnrollTheRotation)
{
    KZelObject* object = KZelObject::Create(mScene, "cube");
    KZelAnimCurveNode* nodes[3] = {Group(object, DTLocalTranslation, "Lcl Translation", 0),
                                   Group(object, DTLocalRotation, "Lcl Rotation", 0),
                                   Group(object, DTLocalScaling, "Lcl Scaling", 1)};
    KZelAnimCurve* rx = nodes[1]->CreateCurve(nodes[1]->GetName(), 0u);
    ASSERT_NE(rx, nullptr);
    Fill(*rx->GetKFCurve(), {{0, 0}, {1, 350}});
    KZelAnimCurveFilterMatrixConverter filter;
    KTime period = Frames(1);
    filter.SetResamplingPeriod(period);
    EXPECT_FALSE(filter.Apply(nodes));
    EXPECT_EQ(filter.GetLastErrorID(), 1);
    EXPECT_STREQ(filter.GetLastErrorString(), "MatrixConverter, No key were changed by filter.");
    ASSERT_EQ(nodes[1]->GetCurve(0), rx);
    EXPECT_NEAR(rx->Evaluate(Frames(1)), -10.0f, 1e-3);
}

} // namespace
} // namespace zeltest
