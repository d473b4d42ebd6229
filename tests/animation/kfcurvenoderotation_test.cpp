/*
 * Checks how a rotation node turns its three angle channels into one rotation under the modes set
 * by SetUseQuaternion, and how rotations of several layers combine. The tests build a node with
 * Rotation, evaluate it with General at a time given in seconds, and compare angles, or matrices
 * where different angle triples can mean the same rotation. Mode 0 is the plain channel result and
 * serves as the reference, so some tests evaluate a node, switch that same node to 0 and evaluate
 * it again. The layer test works the other way round as well: from a known total it recovers the
 * rotation of one layer.
 */
#include "kfcurvenodefixture.h"

#include "math/kgekernels.h"
#include "math/kmeuler.h"

#include <gtest/gtest.h>

#include <cmath>
#include <vector>

namespace zeltest {
namespace {

/// A rotation node whose X, Y and Z channels hold the curves, interpolated in that mode.
NodePtr Rotation(unsigned short mode, KFCurve* x, KFCurve* y, KFCurve* z)
{
    NodePtr node(KFCurveNodeCreate("R", KDataTypeLclRotation::DataType, 2));
    const char* names[] = {"X", "Y", "Z"};
    KFCurve* curves[] = {x, y, z};
    for (int i = 0; i < 3; ++i) {
        KFCurveNode* channel = KFCurveNodeCreate(names[i], KDataTypeNumber::DataType);
        channel->FCurveSet(curves[i], true);
        node->Add(channel);
    }
    node->SetUseQuaternion(mode);
    return node;
}

/// The rotation matrix of X-Y-Z angles.
std::vector<double> Matrix(const std::vector<double>& angles)
{
    std::vector<double> m(16, 0.0);
    KgeEulerXYZToRMatrix(m.data(), angles.data());
    return m;
}

// The largest difference within the 3x3 rotation part of two 4x4 matrices; the indices skip the
// fourth row and column.
double MatrixDistance(const std::vector<double>& a, const std::vector<double>& b)
{
    double worst = 0.0;
    for (int i : {0, 1, 2, 4, 5, 6, 8, 9, 10})
        worst = std::fmax(worst, std::fabs(a[i] - b[i]));
    return worst;
}

const std::vector<double> kIdentity = Matrix({0, 0, 0});

TEST_F(FCurveNodeTest, SlerpFollowsTheShorterArcAtConstantSpeed)
{
    // A half turn makes the two arcs equally long (the end quaternions have a dot product of about
    // 0), so this also pins the direction: positive angles, 90 at half the time and 45 at a
    // quarter.
    NodePtr node(Rotation(2, Curve({{0, 0}, {1, 180}}), Curve({{0, 0}, {1, 0}}), Curve({{0, 0}, {1, 0}})));
    std::vector<double> half = General(node.get(), Seconds(0.5));
    ASSERT_EQ(half.size(), 3u);
    EXPECT_NEAR(half[0], 90.0, 1e-9);
    EXPECT_NEAR(half[1], 0.0, 1e-9);
    EXPECT_NEAR(half[2], 0.0, 1e-9);
    EXPECT_NEAR(General(node.get(), Seconds(0.25))[0], 45.0, 1e-9);
}

TEST_F(FCurveNodeTest, QuaternionModesHoldAFullTurnWhereTheChannelsTurn)
{
    // 0 and 360 degrees are the same rotation, so a quaternion path has nowhere to go. The angles
    // may come back as 0 or 360, which is why matrices are compared; mode 0 sees plain numbers and
    // passes through 180.
    for (unsigned short mode : {2, 3}) {
        NodePtr node(Rotation(mode, Curve({{0, 0}, {1, 360}}), Curve({{0, 0}, {1, 0}}), Curve({{0, 0}, {1, 0}})));
        for (double t : {0.25, 0.5, 0.8})
            EXPECT_LE(MatrixDistance(Matrix(General(node.get(), Seconds(t))), kIdentity), 1e-9) << mode << " " << t;
        node->SetUseQuaternion(0);
        EXPECT_NEAR(General(node.get(), Seconds(0.5))[0], 180.0, 1e-3);
    }
}

TEST_F(FCurveNodeTest, TangentDependentModeHoldsAConstantKey)
{
    KFCurve* x = Curve({{0, 0}, {1, 90}, {2, 0}}, 0, KFCURVE_INTERPOLATION_CONSTANT, KFCURVE_CONSTANT_STANDARD);
    NodePtr node(Rotation(4, x, Curve({}), Curve({})));
    EXPECT_NEAR(General(node.get(), Seconds(0.5))[0], 0.0, 1e-9);
    // The constant mode decides which end of the segment is held: the standard one gives key 0's
    // angle of 0, the other already gives key 1's 90 at 0.5 s.
    x->KeySetConstantMode(0, KFCURVE_CONSTANT_NEXT);
    EXPECT_NEAR(General(node.get(), Seconds(0.5))[0], 90.0, 1e-9) << "the next key's rotation";

    // A linear key slerps.
    x->KeySetInterpolation(1, KFCURVE_INTERPOLATION_LINEAR);
    EXPECT_NEAR(General(node.get(), Seconds(1.5))[0], 45.0, 1e-9);
}

TEST_F(FCurveNodeTest, ClassicModeOnAConstantKeyIsTheChannelResult)
{
    KFCurve* x = Curve({{0, 10}, {1, 90}}, 0, KFCURVE_INTERPOLATION_CONSTANT, KFCURVE_CONSTANT_STANDARD);
    NodePtr node(Rotation(1, x, Curve({{0, 10}, {1, 40}}), Curve({{0, -5}, {1, 30}})));
    // Exact equality is intended: in this mode a constant key must yield the very numbers of mode
    // 0, not merely the same rotation.
    const std::vector<double> classic = General(node.get(), Seconds(0.3));
    node->SetUseQuaternion(0);
    EXPECT_EQ(classic, General(node.get(), Seconds(0.3)));
}

TEST_F(FCurveNodeTest, ClassicModeWithTensionOneHasFlatTangents)
{
    KFCurve* x = KFCurveCreate();
    for (auto [seconds, value] : {std::pair<double, float>{0, 0}, {1, 90}}) {
        KFCurveKey key;
        // Tension 1 shrinks the tangents to zero, so the inner Bezier points p1 and p2 fall onto
        // the end points p0 and p3.
        key.SetTCB(Seconds(seconds), value, 1.0f);
        x->KeyAdd(Seconds(seconds), key);
    }
    NodePtr node(Rotation(1, x, Curve({}), Curve({})));
    KgeQuaternion p0, p1, p2, p3;
    node->GetQuaternionInterpolationBezierPoints(Seconds(0.5), p0, p1, p2, p3);
    for (int i = 0; i < 4; ++i) {
        EXPECT_NEAR(p1[i], p0[i], 1e-12) << "zero tangent at the first key";
        EXPECT_NEAR(p2[i], p3[i], 1e-12) << "zero tangent at the second key";
    }
    double q[4];
    KgeEulerXYZToQuaternion(q, 90, 0, 0);
    for (int i = 0; i < 4; ++i)
        EXPECT_NEAR(p3[i], q[i], 1e-12) << "the points are absolute rotations";
    // (q1, q1, q2, q2) is symmetric: halfway is halfway.
    EXPECT_NEAR(General(node.get(), Seconds(0.5))[0], 45.0, 1e-9);
}

TEST_F(FCurveNodeTest, ClassicModeMirrorsAndDoublesMissingNeighbours)
{
    // Two keys: the rotation before the first mirrors the one toward the second and the one
    // after the second doubles it, so the spline is symmetric about the middle of the segment.
    NodePtr node(Rotation(1, Curve({{0, 0}, {1, 90}}), Curve({}), Curve({})));
    EXPECT_NEAR(General(node.get(), Seconds(0.5))[0], 45.0, 1e-9);
    // 0.2 and 0.8 lie equally far from the middle, so on a symmetric spline the two angles add up
    // to the full 90.
    const double early = General(node.get(), Seconds(0.2))[0];
    const double late = General(node.get(), Seconds(0.8))[0];
    EXPECT_NEAR(early + late, 90.0, 1e-9);
    EXPECT_GT(early, 0.0);

    // A third key breaks the symmetry of the first segment.
    NodePtr three(Rotation(1, Curve({{0, 0}, {1, 90}, {2, 270}}), Curve({}), Curve({})));
    EXPECT_GT(std::fabs(General(three.get(), Seconds(0.5))[0] - 45.0), 0.5);
}

TEST_F(FCurveNodeTest, RotationNodesUseTheChannelsOnAndOutsideTheKeys)
{
    for (unsigned short mode : {1, 2, 3, 4}) {
        NodePtr node(Rotation(mode, Curve({{0, 10}, {1, 200}, {2, 20}}), Curve({{0, 5}, {1, 40}, {2, 0}}),
                              Curve({{0, 0}, {1, 30}, {2, 60}})));
        NodePtr single(Rotation(mode, Curve({{0, 10}}), Curve({{0, 5}}), Curve({{0, 7}})));
        // The times cover before the first key, exactly on the three keys and after the last; in
        // all of them no segment is being crossed, so modes 1 to 4 must equal mode 0.
        for (double t : {-1.0, 0.0, 1.0, 2.0, 3.5}) {
            const std::vector<double> interpolated = General(node.get(), Seconds(t));
            node->SetUseQuaternion(0);
            EXPECT_EQ(interpolated, General(node.get(), Seconds(t))) << mode << " at " << t;
            // Mode 0 was only for the reference value; without restoring the mode, the later times
            // would compare mode 0 with itself.
            node->SetUseQuaternion(mode);
        }
        EXPECT_EQ(General(single.get(), Seconds(0.5)), (std::vector<double>{10, 5, 7}));
    }

    // A mode beyond the table interpolates nothing: the channels answer.
    NodePtr node(Rotation(9, Curve({{0, 0}, {1, 360}}), Curve({}), Curve({})));
    EXPECT_NEAR(General(node.get(), Seconds(0.5))[0], 180.0, 1e-3);
    // The nines are a marker: p0 still holds them afterwards only if the call left it alone.
    KgeQuaternion p0(9, 9, 9, 9), p1, p2, p3;
    node->SetUseQuaternion(0);
    node->GetQuaternionInterpolationBezierPoints(Seconds(0.5), p0, p1, p2, p3);
    EXPECT_EQ(p0[0], 9.0) << "mode 0 writes no points";
}

TEST_F(FCurveNodeTest, ARotationInsideATreeKeepsItsPlace)
{
    NodePtr root(KFCurveNodeCreate("Transform"));
    NodePtr t(Constant3(1, 1, 2, 3));
    NodePtr r(Rotation(2, Curve({{0, 0}, {1, 180}}), Curve({{0, 0}, {1, 0}}), Curve({{0, 0}, {1, 0}})));
    NodePtr s(Constant3(3, 4, 5, 6));
    // Each pointer gives up its node as the root takes it, so that no node is destroyed twice.
    root->Add(t.release());
    root->Add(r.release());
    root->Add(s.release());
    // Nine values in child order: translation at 0 to 2, angles at 3 to 5, scaling at 6 to 8.
    const std::vector<double> values = General(root.get(), Seconds(0.5));
    ASSERT_EQ(values.size(), 9u);
    EXPECT_EQ(values[0], 1.0);
    EXPECT_NEAR(values[3], 90.0, 1e-9);
    EXPECT_EQ(values[5], 0.0);
    EXPECT_EQ(values[6], 4.0) << "the scaling follows the three angles";
    EXPECT_EQ(values[8], 6.0);

    double raw[9];
    // The return value points just past the last value written, nine doubles on.
    EXPECT_EQ(root->EvaluateSpecificLayer(raw, Seconds(0.5), 0), raw + 9);
    EXPECT_NEAR(raw[3], 90.0, 1e-9);
}

TEST_F(FCurveNodeTest, LayerRotationsFoldAroundALayer)
{
    // Euler layers about different axes, so that the order shows.
    NodePtr euler(Constant3(2, 30, 0, 0));
    euler->CreateLayerAt(1);
    euler->CreateLayerAt(2);
    euler->CreateLayerAt(3);
    Defaults(euler->GetLayerNode(1), {0, 40, 0});
    Defaults(euler->GetLayerNode(2), {0, 0, 50});
    Defaults(euler->GetLayerNode(3), {20, 10, 0});
    const std::vector<double> total = General(euler.get(), Seconds(0));
    double layer[3];
    // Takes the base and layers 2 and 3 out of the total, which must leave layer 1's own 40
    // degrees about Y.
    euler->ComputeCandidateForLayer(layer, total.data(), Seconds(0), 1);
    EXPECT_LE(MatrixDistance(Matrix({layer[0], layer[1], layer[2]}), Matrix({0, 40, 0})), 1e-9);

    KgeRMatrix before, after;
    euler->EvaluateCurvesBeforeLayerRecursiveEulerXYZ(before, Seconds(0), 1);
    euler->EvaluateCurvesAfterLayerRecursiveEulerXYZ(after, Seconds(0), 1);
    // Only the base lies before layer 1, so the fold is its 30 degrees about X alone.
    std::vector<double> b(static_cast<double*>(before), static_cast<double*>(before) + 16);
    EXPECT_LE(MatrixDistance(b, Matrix({30, 0, 0})), 1e-12);

    // Quaternion layers: base x layer 1 x layer 2 x layer 3.
    NodePtr quaternion(Vector(4, {Curve({}), Curve({}), Curve({}), Curve({}, 1)}));
    quaternion->CreateLayerAt(1);
    quaternion->CreateLayerAt(2);
    quaternion->CreateLayerAt(3);
    std::vector<double> q1(4), q2(4), q3(4);
    KgeEulerXYZToQuaternion(q1.data(), 0, 40, 0);
    KgeEulerXYZToQuaternion(q2.data(), 0, 0, 50);
    KgeEulerXYZToQuaternion(q3.data(), 20, 10, 0);
    Defaults(quaternion->GetLayerNode(1), q1);
    Defaults(quaternion->GetLayerNode(2), q2);
    Defaults(quaternion->GetLayerNode(3), q3);
    const std::vector<double> angles = General(quaternion.get(), Seconds(0));
    ASSERT_EQ(angles.size(), 3u);
    double product[4];
    // Folds from the right: q2 x q3 first, then q1 in front of that result. Quaternion products
    // depend on order, so swapping operands would describe another rotation.
    KgeQuaternionMult(product, q2.data(), q3.data());
    KgeQuaternionMult(product, q1.data(), product);
    double expected[3];
    KgeQuaternionToEulerXYZ(expected, product);
    // The channels keep floats.
    EXPECT_LE(MatrixDistance(Matrix(angles), Matrix({expected[0], expected[1], expected[2]})), 1e-6);

    // The layer a total needs: the layers after it fold in their own order.
    double wanted[4], found[4];
    KgeQuaternionCopy(wanted, product);
    quaternion->ComputeCandidateForLayer(found, wanted, Seconds(0), 1);
    // q and -q are the same rotation, so the sign is aligned with q1 before the components are
    // compared.
    if (KgeQuaternionDot(found, q1.data()) < 0.0)
        KgeQuaternionScale(found, found, -1.0);
    for (int i = 0; i < 4; ++i)
        EXPECT_NEAR(found[i], q1[i], 1e-6) << i;
}

} // namespace
} // namespace zeltest
