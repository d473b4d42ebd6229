/*
 * Builds the same rotation keys as curve-engine curves, scene curves or nodes, and reads them back
 * as triples for comparison. The bare curves and the engine node are filled through FillChannels,
 * while CurveNode writes its own keys because a quaternion needs a fourth channel. Scene curves
 * are filled and read through the engine curve they hold, so both families get identical keys. A
 * test fills, applies its filter, then passes the result of Triples to ExpectTriples.
 */
#ifndef ZEL_TESTS_ANIMATION_FILTERS_ROTATIONFIXTURE_H
#define ZEL_TESTS_ANIMATION_FILTERS_ROTATIONFIXTURE_H

#include "filterfixture.h"

#include "animation/kzelanimcurvenode.h"
#include "object/kzeldatatype.h"
#include "object/kzelobject.h"
#include "object/kzelproperty.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <array>
#include <cmath>
#include <vector>

namespace zeltest {

typedef std::array<float, 3> Triple;

/// A rotation key: its frame and its X, Y and Z angles.
struct RotationKey
{
    double mFrame;
    // For a quaternion node these are the x, y and z components, from which CurveNode works out
    // the fourth.
    Triple mAngles;
};
typedef std::vector<RotationKey> RotationKeys;

/// Three rotation curves of both families, filled with the same keys.
class RotationFilterTest : public FilterTest
{
protected:
    // Puts a key at the same time on each of the three curves, which Triples relies on when it
    // pairs keys by index. The one slope serves for both sides of the key.
    static void FillChannels(KFCurve* const* curves, const RotationKeys& keys, unsigned interpolation,
                             unsigned tangent, float slope)
    {
        for (const RotationKey& key : keys) {
            for (int c = 0; c < 3; ++c) {
                KFCurveKey k;
                k.Set(Frames(key.mFrame), key.mAngles[c], interpolation, tangent, slope, slope);
                curves[c]->KeyAdd(Frames(key.mFrame), k);
            }
        }
    }
    std::array<KFCurve*, 3> Rotation(const RotationKeys& keys, unsigned interpolation = KFCURVE_INTERPOLATION_LINEAR,
                                     unsigned tangent = KFCURVE_TANGEANT_AUTO, float slope = 0.0f)
    {
        std::array<KFCurve*, 3> curves{Curve(), Curve(), Curve()};
        FillChannels(curves.data(), keys, interpolation, tangent, slope);
        return curves;
    }
    std::array<KZelAnimCurve*, 3> SceneRotation(const RotationKeys& keys,
                                                unsigned interpolation = KFCURVE_INTERPOLATION_LINEAR,
                                                unsigned tangent = KFCURVE_TANGEANT_AUTO, float slope = 0.0f)
    {
        std::array<KZelAnimCurve*, 3> curves{SceneCurve(), SceneCurve(), SceneCurve()};
        KFCurve* engine[3] = {curves[0]->GetKFCurve(), curves[1]->GetKFCurve(), curves[2]->GetKFCurve()};
        FillChannels(engine, keys, interpolation, tangent, slope);
        return curves;
    }
    /// A rotation node of that order with channels "X", "Y" and "Z" holding the keys; curves
    /// receives the channels' curves.
    KFCurveNode* RotationNode(int order, const RotationKeys& keys, KFCurve** curves)
    {
        KFCurveNode* node = Node("R", {"X", "Y", "Z"});
        // The unroll refuses a node that has not been marked as a rotation, so the layer type has
        // to be set along with the order.
        node->SetLayerType(KFCurveNode::eLayerTypeEulerXYZ);
        node->SetRotationOrder(order);
        for (int c = 0; c < 3; ++c)
            curves[c] = node->Get(c)->FCurveGet();
        FillChannels(curves, keys, KFCURVE_INTERPOLATION_LINEAR, KFCURVE_TANGEANT_AUTO, 0.0f);
        return node;
    }
    /// A curve node for a property of that type, each channel given a curve with the keys
    /// (a fourth channel completes a unit quaternion), or no curve for the channel skipped.
    KZelAnimCurveNode* CurveNode(KZelDataType& type, const char* name, const RotationKeys& keys,
                                 std::vector<KZelAnimCurve*>& curves, int skipped = -1)
    {
        KZelObject* object = KZelObject::Create(mScene, "object");
        EXPECT_NE(object, nullptr);
        KZelProperty property = KZelProperty::Create(object, type, name);
        KZelAnimCurveNode* node = KZelAnimCurveNode::CreateTypedCurveNode(property, mScene);
        EXPECT_NE(node, nullptr);
        // A vector used for an earlier node is emptied, so after several calls it holds the curves
        // of the last node built.
        curves.clear();
        // EXPECT_NE does not stop the function, so the loop tests the node again; a null node
        // leaves curves empty.
        for (unsigned int c = 0; node && c < node->GetChannelsCount(); ++c) {
            // A skipped channel takes no place in curves: with channel 1 skipped, curves[1] is the
            // curve of Z.
            if (static_cast<int>(c) == skipped)
                continue;
            KZelAnimCurve* curve = node->CreateCurve(node->GetName(), c);
            EXPECT_NE(curve, nullptr);
            for (const RotationKey& key : keys) {
                KFCurveKey k;
                const Triple& a = key.mAngles;
                // For (0.6, 0, 0) this gives sqrt(1 - 0.36) = 0.8. Euler angles such as 370 would
                // make the difference negative, hence the floor of zero; their w goes unused, as
                // there is no fourth channel.
                const float w = std::sqrt(std::max(0.0f, 1.0f - a[0] * a[0] - a[1] * a[1] - a[2] * a[2]));
                k.Set(Frames(key.mFrame), c < 3 ? a[c] : w, KFCURVE_INTERPOLATION_LINEAR);
                curve->GetKFCurve()->KeyAdd(Frames(key.mFrame), k);
            }
            curves.push_back(curve);
        }
        return node;
    }
    KZelAnimCurveNode* EulerNode(const RotationKeys& keys, std::vector<KZelAnimCurve*>& curves, int skipped = -1)
    {
        return CurveNode(DTLocalRotation, "Lcl Rotation", keys, curves, skipped);
    }
    // Reads the first three curves, so at least three are needed; the fourth of a quaternion node
    // is left out and has to be checked apart.
    static std::vector<Triple> Triples(const std::vector<KZelAnimCurve*>& curves)
    {
        KFCurve* engine[3] = {curves[0]->GetKFCurve(), curves[1]->GetKFCurve(), curves[2]->GetKFCurve()};
        return RotationFilterTest::Triples(engine);
    }
    /// The angles of every key.
    static std::vector<Triple> Triples(KFCurve* const* curves)
    {
        std::vector<Triple> triples;
        // The first curve sets the number of keys, so the other two must hold at least as many.
        for (int i = 0; i < curves[0]->KeyGetCount(); ++i)
            triples.push_back({curves[0]->KeyGetValue(i), curves[1]->KeyGetValue(i), curves[2]->KeyGetValue(i)});
        return triples;
    }
    static std::vector<Triple> Triples(const std::array<KZelAnimCurve*, 3>& curves)
    {
        KFCurve* engine[3] = {curves[0]->GetKFCurve(), curves[1]->GetKFCurve(), curves[2]->GetKFCurve()};
        return Triples(engine);
    }
    /// Equal within the tolerance; a NaN matches only a NaN.
    static void ExpectTriples(const std::vector<Triple>& actual, const std::vector<Triple>& expected,
                              float tolerance = 1e-3f)
    {
        // Guards the indexing below. A failure leaves this helper but not the test that called it.
        ASSERT_EQ(actual.size(), expected.size());
        for (size_t i = 0; i < actual.size(); ++i) {
            for (int c = 0; c < 3; ++c) {
                // A difference with a NaN is itself a NaN and fails any tolerance, so these angles
                // need their own check.
                if (std::isnan(expected[i][c])) {
                    EXPECT_TRUE(std::isnan(actual[i][c])) << "key " << i << " angle " << c;
                } else {
                    EXPECT_NEAR(actual[i][c], expected[i][c], tolerance) << "key " << i << " angle " << c;
                }
            }
        }
    }
};

} // namespace zeltest

#endif
