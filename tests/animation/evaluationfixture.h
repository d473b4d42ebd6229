/*
 * Sets up a scene with one stack and one base layer and offers short ways to add nodes, layers and
 * constant curves for evaluator tests. Unlike the animation fixture it leaves the curve class
 * alone, so keys go into real engine curves. The usual path is Node, then Animate on one of its
 * properties, then a result from Evaluator compared through NearMatrix or NearXYZ.
 */
#ifndef ZEL_TESTS_ANIMATION_EVALUATIONFIXTURE_H
#define ZEL_TESTS_ANIMATION_EVALUATIONFIXTURE_H

#include "../support/managerfixture.h"

#include "animation/kzelanimcurve.h"
#include "animation/kzelanimcurvenode.h"
#include "animation/kzelanimevalclassic.h"
#include "animation/kzelanimlayer.h"
#include "animation/kzelanimstack.h"
#include "scene/kzelnode.h"
#include "scene/kzelscene.h"

#include <gtest/gtest.h>

#include <cmath>
#include <initializer_list>
#include <utility>

namespace zeltest {

using namespace zelsdk_2012_0;

/// A scene with a stack and its base layer, with the curves over the curve engine that the
/// class table binds: what the evaluator reads in a real scene.
class EvaluationTest : public ManagerTest
{
protected:
    void SetUp() override
    {
        ASSERT_NO_FATAL_FAILURE(ManagerTest::SetUp());
        mScene = KZelScene::Create(mManager, "scene");
        ASSERT_NE(mScene, nullptr);
        mStack = KZelAnimStack::Create(mScene, "Take 001");
        ASSERT_NE(mStack, nullptr);
        mBase = KZelAnimLayer::Create(mStack, "BaseLayer");
        ASSERT_NE(mBase, nullptr);
    }
    void TearDown() override
    {
        // Null when SetUp stopped before the scene was made; TearDown still runs then.
        if (mScene)
            mScene->Destroy();
        ManagerTest::TearDown();
    }

    /// A node of the scene under parent (the root node when null), at translation.
    KZelNode* Node(const char* name, KZelNode* parent = nullptr, double x = 0.0, double y = 0.0, double z = 0.0)
    {
        KZelNode* node = KZelNode::Create(mScene, name);
        EXPECT_NE(node, nullptr);
        if (!node)
            return nullptr;
        (parent ? parent : mScene->GetRootNode())->AddChild(node);
        // The position is local, so x, y and z count from the parent and not from the scene's
        // origin.
        node->LclTranslation.Set(zelVectorTemplate3<double>(x, y, z));
        return node;
    }
    KZelAnimLayer* Layer(const char* name, double weight = 100.0, int blendMode = KZelAnimLayer::eBlendModeAdd)
    {
        // Further layers join the same stack as mBase, after it and in the order of the calls.
        KZelAnimLayer* layer = KZelAnimLayer::Create(mStack, name);
        EXPECT_NE(layer, nullptr);
        layer->FindProperty("Weight").Set(&weight, eZelTypeDouble);
        layer->FindProperty("BlendMode").Set(&blendMode, eZelTypeInt);
        return layer;
    }

    /// Keys (time, value) on a curve of the engine.
    static void Keys(KZelAnimCurve* curve, std::initializer_list<std::pair<KTime, float>> keys)
    {
        // A null curve ends only this function; the calling test goes on with the failure
        // recorded.
        ASSERT_NE(curve, nullptr);
        curve->KeyModifyBegin();
        for (const auto& [time, value] : keys) {
            KZelAnimCurveKey key(time);
            key.Set(time, value);
            curve->KeyAdd(time, key);
        }
        curve->KeyModifyEnd();
    }
    /// The property's curve node on the layer, with a curve per value on its channels: one
    /// key at time 0, so the value holds at every time.
    static KZelAnimCurveNode* Animate(KZelProperty& property, KZelAnimLayer* layer, std::initializer_list<double> values)
    {
        KZelAnimCurveNode* node = property.GetCurveNode(layer, true);
        EXPECT_NE(node, nullptr);
        if (!node)
            return nullptr;
        unsigned int channel = 0;
        // Channels are numbered in the order of the values: {1, 2, 3} puts 1 on channel 0, 2 on
        // channel 1 and 3 on channel 2. With fewer values the remaining channels get no curve
        // here.
        for (double value : values) {
            KZelAnimCurve* curve = node->CreateCurve(node->GetName(), channel++);
            // Keys hold floats, so a value such as 0.1 is rounded on the way in. Comparisons with
            // the double need a tolerance that allows for it.
            Keys(curve, {{KTime(0), static_cast<float>(value)}});
        }
        return node;
    }

    KZelAnimEvaluator* Evaluator() { return mScene->GetEvaluator(); }

    static ::testing::AssertionResult NearMatrix(const KZelXMatrix& actual, const KZelXMatrix& expected, double tolerance)
    {
        for (int row = 0; row < 4; ++row) {
            for (int column = 0; column < 4; ++column) {
                // Written as a negated "within tolerance" so that NaN fails: every comparison with
                // NaN is false, and a plain "greater than" test would let it pass.
                if (!(std::fabs(actual.Get(row, column) - expected.Get(row, column)) <= tolerance))
                    return ::testing::AssertionFailure() << "element [" << row << "][" << column
                                                         << "]: " << actual.Get(row, column) << " instead of "
                                                         << expected.Get(row, column);
            }
        }
        return ::testing::AssertionSuccess();
    }
    static ::testing::AssertionResult NearXYZ(const KZelVector4& actual, double x, double y, double z,
                                              double tolerance = 1e-9)
    {
        const double expected[3] = {x, y, z};
        for (int i = 0; i < 3; ++i) {
            // NaN fails here too, for the same reason as in NearMatrix. The fourth component is
            // not compared.
            if (!(std::fabs(actual[i] - expected[i]) <= tolerance))
                return ::testing::AssertionFailure() << "(" << actual[0] << ", " << actual[1] << ", " << actual[2]
                                                     << ") instead of (" << x << ", " << y << ", " << z << ")";
        }
        return ::testing::AssertionSuccess();
    }

    // The only one of the three that TearDown destroys; the stack and the layer are made inside
    // it.
    KZelScene* mScene = nullptr;
    KZelAnimStack* mStack = nullptr;
    KZelAnimLayer* mBase = nullptr;
};

} // namespace zeltest

#endif
