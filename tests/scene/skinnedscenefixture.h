/*
 * Builds small skinned and animated scenes for tests and works out the transforms they should have
 * without asking the library's evaluator. The free functions compose a node's matrices from its
 * properties and compare results element by element. The fixture's methods chain: Node or Bone
 * hangs a node in the scene, Skinned binds a mesh node to bones, and Layer makes the stack and
 * layer that Curve, LinearCurve and UpperLayer need as input. Both curve methods write their keys
 * through AddKeys.
 */
#ifndef ZEL_TESTS_SCENE_SKINNEDSCENEFIXTURE_H
#define ZEL_TESTS_SCENE_SKINNEDSCENEFIXTURE_H

#include "../support/managerfixture.h"

#include "animation/kzelanimcurve.h"
#include "animation/kzelanimcurvenode.h"
#include "animation/kzelanimlayer.h"
#include "animation/kzelanimstack.h"
#include "geometry/kzelcluster.h"
#include "geometry/kzelmesh.h"
#include "geometry/kzelskin.h"
#include "math/kzelmatrix.h"
#include "math/kzelxmatrix.h"
#include "scene/kzelnode.h"
#include "scene/kzelpose.h"
#include "scene/kzelscene.h"
#include "scene/kzelskeleton.h"

#include <gtest/gtest.h>

#include <cmath>
#include <initializer_list>
#include <utility>
#include <vector>

namespace zeltest {

using namespace zelsdk_2012_0;

inline KZelXMatrix Moved(double x, double y, double z)
{
    KZelXMatrix matrix;
    matrix.SetTRS(KZelVector4(x, y, z, 0.0), KZelVector4(), KZelVector4(1.0, 1.0, 1.0, 0.0));
    return matrix;
}

// Copies all sixteen elements without a check, so the caller has to pass a matrix that is affine.
inline KZelXMatrix Affine(const KZelMatrix& matrix)
{
    KZelXMatrix affine;
    for (int row = 0; row < 4; ++row) {
        for (int column = 0; column < 4; ++column)
            affine.Double44()[row][column] = matrix.Get(row, column);
    }
    return affine;
}

inline KZelVector4 V(const zelVectorTemplate3<double>& v) { return KZelVector4(v[0], v[1], v[2], 0.0); }
inline zelVectorTemplate3<double> D3(double x, double y, double z) { return zelVectorTemplate3<double>(x, y, z); }

// T(v), R(e) and S(v) written out here, apart from the library's own.
inline KZelXMatrix T(const KZelVector4& v) { return Moved(v[0], v[1], v[2]); }
inline KZelXMatrix R(const KZelVector4& e)
{
    KZelXMatrix m;
    m.SetTRS(KZelVector4(), KZelVector4(e[0], e[1], e[2], 0.0), KZelVector4(1, 1, 1, 0));
    return m;
}
inline KZelXMatrix S(const KZelVector4& s)
{
    KZelXMatrix m;
    m.SetTRS(KZelVector4(), KZelVector4(), KZelVector4(s[0], s[1], s[2], 0.0));
    return m;
}

/// The node's local transform as its transform model composes it from the source pivot set.
inline KZelXMatrix Local(KZelNode& n)
{
    const auto set = KZelNode::eSourcePivot;
    const KZelVector4 rp = n.GetRotationPivot(set);
    const KZelVector4 sp = n.GetScalingPivot(set);
    // Read from the right: a point is scaled about the scaling pivot, rotated about the rotation
    // pivot, then moved. With a scaling pivot of (1, 0, 0) and a scale of 2 the pivot itself stays
    // put: it goes to 0, is scaled to 0 and comes back to 1.
    return T(V(n.LclTranslation.Get())) * T(n.GetRotationOffset(set)) * T(rp) * R(n.GetPreRotation(set)) *
           R(V(n.LclRotation.Get())) * R(n.GetPostRotation(set)) * T(rp * -1.0) * T(n.GetScalingOffset(set)) *
           T(sp) * S(V(n.LclScaling.Get())) * T(sp * -1.0);
}

// Climbs to the topmost node and multiplies on the way back, parent on the left; a node without a
// parent counts by its local transform alone.
inline KZelXMatrix Global(KZelNode& n) { return n.GetParent() ? Global(*n.GetParent()) * Local(n) : Local(n); }

/// The 3x3 part and the translation each within tolerance.
inline ::testing::AssertionResult Near(const KZelXMatrix& actual, const KZelXMatrix& expected, double tolerance)
{
    for (int row = 0; row < 4; ++row) {
        // The fourth column is left out, so a difference there goes unnoticed.
        for (int column = 0; column < 3; ++column) {
            // Written as a negated <= so that a NaN, for which such a comparison is false, fails
            // instead of slipping through.
            if (!(std::fabs(actual.Get(row, column) - expected.Get(row, column)) <= tolerance))
                return ::testing::AssertionFailure()
                       << "element (" << row << ", " << column << ") is " << actual.Get(row, column) << ", not "
                       << expected.Get(row, column);
        }
    }
    return ::testing::AssertionSuccess();
}

inline ::testing::AssertionResult NearVector(const KZelVector4& actual, const KZelVector4& expected,
                                             double tolerance = 1e-9)
{
    // Looks at x, y and z alone: a w of 1 and a w of 0 make no difference.
    for (int i = 0; i < 3; ++i) {
        if (!(std::fabs(actual[i] - expected[i]) <= tolerance))
            return ::testing::AssertionFailure() << "(" << actual[0] << ", " << actual[1] << ", " << actual[2]
                                                 << ") is not (" << expected[0] << ", " << expected[1] << ", "
                                                 << expected[2] << ")";
    }
    return ::testing::AssertionSuccess();
}

/// A scene in which the tests build nodes, meshes, bones and skins.
class SkinnedSceneTest : public ManagerTest
{
protected:
    void SetUp() override
    {
        ASSERT_NO_FATAL_FAILURE(ManagerTest::SetUp());
        mScene = KZelScene::Create(mManager, "scene");
        ASSERT_NE(mScene, nullptr);
    }

    /// A node under parent (the scene root for null) at the translation given.
    KZelNode* Node(const char* name, KZelNode* parent = nullptr, KZelVector4 translation = KZelVector4())
    {
        KZelNode* node = KZelNode::Create(mScene, name);
        EXPECT_NE(node, nullptr);
        (parent ? parent : mScene->GetRootNode())->AddChild(node);
        node->LclTranslation.Set(zelVectorTemplate3<double>(translation[0], translation[1], translation[2]));
        return node;
    }
    KZelNode* Bone(const char* name, KZelNode* parent = nullptr, KZelVector4 translation = KZelVector4())
    {
        KZelNode* node = Node(name, parent, translation);
        node->SetNodeAttribute(KZelSkeleton::Create(mScene, name));
        return node;
    }
    /// A mesh node whose skin binds it at meshBind to each bone at its bind matrix.
    KZelSkin* Skinned(KZelNode* meshNode, const KZelXMatrix& meshBind,
                      std::initializer_list<std::pair<KZelNode*, KZelXMatrix>> bones)
    {
        KZelMesh* mesh = meshNode->GetMesh();
        // A mesh already on the node is kept, so a second call stacks another skin on it. A mesh
        // made here is given no points, and the clusters get no indices or weights; the test adds
        // those.
        if (!mesh) {
            mesh = KZelMesh::Create(mScene, meshNode->GetName());
            meshNode->SetNodeAttribute(mesh);
        }
        KZelSkin* skin = KZelSkin::Create(mScene, "skin");
        EXPECT_GE(mesh->AddDeformer(skin), 0);
        for (const auto& bone : bones) {
            KZelCluster* cluster = KZelCluster::Create(mScene, "cluster");
            cluster->SetLink(bone.first);
            cluster->SetTransformMatrix(meshBind);
            cluster->SetTransformLinkMatrix(bone.second);
            EXPECT_TRUE(skin->AddCluster(cluster));
        }
        return skin;
    }
    /// The base layer of a new stack.
    KZelAnimLayer* Layer(const char* stack = "Take 001")
    {
        // Each call makes a stack of its own; a second layer in the same stack comes from
        // UpperLayer.
        KZelAnimStack* animStack = KZelAnimStack::Create(mScene, stack);
        return animStack ? KZelAnimLayer::Create(animStack, "BaseLayer") : nullptr;
    }
    /// The property's curve of that channel on the layer, with a user-slope key of each value
    /// at frames 0, 1, 2..., right slope 2 and next-left slope 3.
    KZelAnimCurve* Curve(KZelProperty& property, KZelAnimLayer* layer, const char* channel,
                         std::initializer_list<float> values)
    {
        KZelAnimCurveNode* node = property.GetCurveNode(layer, true);
        // A method that returns a value cannot use ASSERT, so the failure is recorded here and the
        // return below keeps the null from being used.
        EXPECT_NE(node, nullptr);
        if (!node)
            return nullptr;
        // An existing curve of the channel is taken before a new one is made, so calling again
        // adds keys to the same curve.
        KZelAnimCurve* curve = node->GetCurve(static_cast<unsigned int>(node->GetChannelIndex(channel)), 0);
        if (!curve)
            curve = node->CreateCurve(node->GetName(), channel);
        EXPECT_NE(curve, nullptr);
        AddKeys(curve, values, KZelAnimCurveDef::eKeyCubic, 2.0f, 3.0f);
        return curve;
    }
    /// The property's curve of that channel on the layer, with a linear key of each value at
    /// 0, 1, 2... seconds.
    KZelAnimCurve* LinearCurve(KZelProperty& property, KZelAnimLayer* layer, const char* channel,
                               const std::vector<float>& values)
    {
        // An empty list makes Curve find or create the curve without keys, so that AddKeys can
        // then put in linear ones.
        KZelAnimCurve* curve = Curve(property, layer, channel, {});
        AddKeys(curve, values, KZelAnimCurveDef::eKeyLinear, 0.0f, 0.0f);
        return curve;
    }
    /// A key of each value at 0, 1, 2... seconds, with user slopes.
    static void AddKeys(KZelAnimCurve* curve, const std::vector<float>& values, KZelAnimCurveDef::EInterpolationType type,
                        float rightSlope, float nextLeftSlope)
    {
        if (!curve)
            return;
        int frame = 0;
        for (float value : values) {
            KTime time;
            // The counter is taken as seconds: values {0, 10, 20} get keys at 0, 1 and 2 seconds.
            time.SetSecondDouble(frame++);
            // A key has to be there before KeySet can fill it in, and KeyAdd gives the index to
            // fill.
            const int index = curve->KeyAdd(time);
            curve->KeySet(index, time, value, type, KZelAnimCurveDef::eSlopeUser, rightSlope, nextLeftSlope,
                          KZelAnimCurveDef::eWeightOff, 0.333f, 0.333f, 0.0f, 0.0f);
        }
    }
    /// A layer above the others in the base layer's stack, blended with the mode, the weight
    /// in percent and the scaling accumulation given.
    static KZelAnimLayer* UpperLayer(KZelAnimLayer* base, int mode, double weight, int scaleAccumulation)
    {
        // The base layer must already belong to a stack, as one from Layer does. The cast is
        // unchecked and rests on the class id asked for.
        auto* stack = static_cast<KZelAnimStack*>(base->GetDstObject(KZelAnimStack::ClassId));
        KZelAnimLayer* layer = KZelAnimLayer::Create(stack, "upper");
        layer->FindProperty("BlendMode").Set(&mode, eZelTypeEnum);
        layer->FindProperty("Weight").Set(&weight, eZelTypeDouble);
        layer->FindProperty("ScaleAccumulationMode").Set(&scaleAccumulation, eZelTypeEnum);
        // The values are read back because the properties are looked up by name. Starting from -1
        // means that a Get which writes nothing shows up as a mismatch.
        int readMode = -1;
        double readWeight = -1.0;
        int readAccumulation = -1;
        layer->FindProperty("BlendMode").Get(&readMode, eZelTypeEnum);
        layer->FindProperty("Weight").Get(&readWeight, eZelTypeDouble);
        layer->FindProperty("ScaleAccumulationMode").Get(&readAccumulation, eZelTypeEnum);
        EXPECT_EQ(readMode, mode);
        EXPECT_EQ(readWeight, weight);
        EXPECT_EQ(readAccumulation, scaleAccumulation);
        return layer;
    }
    KZelPose* BindPose(const char* name = "bind")
    {
        // The pose is created in the manager, not the scene, and joins the scene through AddPose;
        // the test still has to add the nodes.
        KZelPose* pose = KZelPose::Create(mManager, name);
        pose->SetIsBindPose(true);
        EXPECT_TRUE(mScene->AddPose(pose));
        return pose;
    }

    KZelScene* mScene = nullptr;
};

} // namespace zeltest

#endif
