/*
 * Checks how a node keeps two independent pivot sets, source and destination, and how they stay in
 * step with the node's properties, its limits and its internal transform model. A setter changes
 * one set, and a write to the source set reaches the model at once. The two Update calls carry
 * pivots and limits between the properties and the node, one in each direction, while
 * PivotSetToAMTransform loads a chosen set into the model. The tests read the model through a
 * protected accessor and compare its raw bytes where a round trip must change nothing.
 */
#include "../support/managerfixture.h"

#include "animation/kzelanimcurvenode.h"
#include "animation/kzelanimlayer.h"
#include "animation/kzelanimstack.h"
#include "math/kzellimits.h"
#include "scene/kzelnode.h"
#include "scene/kzelscene.h"

#include <gtest/gtest.h>

#include <cmath>
#include <cstring>
#include <limits>
#include <vector>

using namespace zelsdk_2012_0;

namespace {

/// Reaches the node's protected transform model without pretending a node is anything else.
struct TransformAccess : KZelNode
{
    // Naming the protected method through the derived struct passes the access check, yet the
    // resulting pointer has the type of a KZelNode member because the method is declared there. It
    // can therefore be applied to a plain node without a cast.
    static KAMTransform* (KZelNode::*Getter())() { return &TransformAccess::GetAMTransform; }
};

// Hands out the node's live model, not a copy, so a reference taken once shows the effect of later
// writes. Tests that need an earlier state have to take a snapshot with Bytes.
KAMTransform& TransformOf(KZelNode* node) { return *(node->*TransformAccess::Getter())(); }

// Copies the whole object representation, so a comparison also covers state that has no getter
// here. It is stricter than comparing values: 0.0 and -0.0 are equal as doubles but differ as
// bytes.
std::vector<unsigned char> Bytes(const KAMTransform& transform)
{
    const auto* begin = reinterpret_cast<const unsigned char*>(&transform);
    return std::vector<unsigned char>(begin, begin + sizeof(KAMTransform));
}

// Compares exactly, without tolerance, which fits values that are only stored and read back. The
// fourth component is checked too, because it often tells whether a stored vector or the shared
// default answered. NaN never equals itself, so NaN components need std::isnan instead.
void ExpectXYZ(const KZelVector4& v, double x, double y, double z, double w)
{
    EXPECT_EQ(v[0], x);
    EXPECT_EQ(v[1], y);
    EXPECT_EQ(v[2], z);
    EXPECT_EQ(v[3], w);
}

class PivotTest : public zeltest::ManagerTest
{
protected:
    void SetUp() override
    {
        // A fatal failure inside the base SetUp only returns from that function. The macro makes
        // this one return as well, before the manager is used.
        ASSERT_NO_FATAL_FAILURE(zeltest::ManagerTest::SetUp());
        mNode = KZelNode::Create(mManager, "node");
        ASSERT_NE(mNode, nullptr);
    }

    KZelNode* mNode = nullptr;
};

const auto kSource = KZelNode::eSourcePivot;
const auto kDestination = KZelNode::eDestinationPivot;

} // namespace

TEST_F(PivotTest, ANewNodeReadsTheDefaults)
{
    for (auto set : {kSource, kDestination}) {
        SCOPED_TRACE(set);
        // Starts at the opposite of the expected state, so the check fails if the getter leaves
        // its argument alone. The rotation order below starts at eSphericXYZ for the same reason.
        KZelNode::EPivotState state = KZelNode::ePivotActive;
        mNode->GetPivotState(set, state);
        EXPECT_EQ(state, KZelNode::ePivotInactive);
        ExpectXYZ(mNode->GetGeometricScaling(set), 1, 1, 1, 1);
        ExpectXYZ(mNode->GetRotationPivot(set), 0, 0, 0, 1);
        ExpectXYZ(mNode->GetPostRotation(set), 0, 0, 0, 1);
        ExpectXYZ(mNode->GetGeometricRotation(set), 0, 0, 0, 1);
        ERotationOrder order = eSphericXYZ;
        mNode->GetRotationOrder(set, order);
        EXPECT_EQ(order, eEulerXYZ);
        EXPECT_FALSE(mNode->GetUseRotationSpaceForLimitOnly(set));
        EXPECT_EQ(mNode->GetQuaternionInterpolation(set), eQuatInterpOff);
    }
}

// The write rule: a value equal to the default stores nothing while the set holds defaults.
TEST_F(PivotTest, WritesIntoASetHoldingDefaults)
{
    // The 7 is a marker: x, y and z equal the default and the fourth component does not take part
    // in the comparison, so the write is dropped and 1 is read back.
    mNode->SetRotationPivot(kDestination, KZelVector4(0, 0, 0, 7));
    // Nothing was stored: the shared default still answers, with its own fourth component.
    ExpectXYZ(mNode->GetRotationPivot(kDestination), 0, 0, 0, 1);
    // One differing component, z = 1, is enough to store the whole vector, including its fourth
    // component 7.
    mNode->SetRotationPivot(kDestination, KZelVector4(0, 0, 1, 7));
    ExpectXYZ(mNode->GetRotationPivot(kDestination), 0, 0, 1, 7);
    // The set no longer holds defaults: a zero vector is stored now.
    mNode->SetScalingOffset(kDestination, KZelVector4(0, 0, 0, 5));
    ExpectXYZ(mNode->GetScalingOffset(kDestination), 0, 0, 0, 5);
    ExpectXYZ(mNode->GetRotationPivot(kSource), 0, 0, 0, 1); // the sets are independent
    // The comparison uses the default of the value being written, which is (1, 1, 1) for scaling
    // and not zero. The source set still holds its defaults here, so this write and its 9 are
    // dropped.
    mNode->SetGeometricScaling(kSource, KZelVector4(1, 1, 1, 9));
    ExpectXYZ(mNode->GetGeometricScaling(kSource), 1, 1, 1, 1);
}

// Writes to the source set must show up in the model without any further call, and writes to the
// destination set must not.
TEST_F(PivotTest, TheSourceSetIsMirroredIntoTheTransformModel)
{
    KAMTransform& transform = TransformOf(mNode);
    mNode->SetRotationOrder(kDestination, eEulerYXZ);
    // The model reports the order as a number: 0 for a new node, 6 after eEulerYXZ and 12 after
    // eSphericXYZ. It still reads 0 here because only the destination set was written.
    EXPECT_EQ(transform.GetRotationSpace().GetRotationOrder().GetOrder(), 0);
    mNode->SetRotationOrder(kSource, eEulerYXZ);
    EXPECT_EQ(transform.GetRotationSpace().GetRotationOrder().GetOrder(), 6);
    mNode->SetRotationOrder(kSource, eSphericXYZ);
    EXPECT_EQ(transform.GetRotationSpace().GetRotationOrder().GetOrder(), 12);

    mNode->SetRotationOffset(kSource, KZelVector4(1, 0, 0));
    EXPECT_TRUE(transform.HasROffset());
    // Cleared by a zero write even though the set stores nothing new.
    KZelNode* fresh = KZelNode::Create(mManager, "fresh");
    // Written straight into the model, past the node, so the source set keeps its defaults while
    // the model has an offset. The zero write that follows must still reach the model although it
    // equals the default.
    TransformOf(fresh).SetROffset(KgeTVector(5, 5, 5));
    fresh->SetRotationOffset(kSource, KZelVector4(0, 0, 0));
    EXPECT_FALSE(TransformOf(fresh).HasROffset());

    mNode->SetPreRotation(kSource, KZelVector4(0, 90, 0));
    EXPECT_TRUE(transform.HasPreRM());
    mNode->SetPreRotation(kDestination, KZelVector4(0, 0, 0));
    mNode->SetUseRotationSpaceForLimitOnly(kSource, true);
    EXPECT_TRUE(transform.GetRotationSpaceForLimitOnly());
    // The three-argument vector leaves the fourth component at 1, which the check below reads
    // back.
    mNode->SetGeometricTranslation(kSource, KZelVector4(4, 5, 6));
    ExpectXYZ(mNode->GetGeometricTranslation(kSource), 4, 5, 6, 1);
}

TEST_F(PivotTest, PivotStateAndQuaternionMode)
{
    KZelNode::EPivotState state = KZelNode::ePivotInactive;
    mNode->SetPivotState(kSource, KZelNode::ePivotActive);
    // Has no effect on a set that is already active, so the state read next is still ePivotActive.
    mNode->SetPivotState(kSource, KZelNode::ePivotInactive);
    mNode->GetPivotState(kSource, state);
    EXPECT_EQ(state, KZelNode::ePivotActive) << "only a reset makes a set inactive";

    KZelNode* child = KZelNode::Create(mNode, "child");
    mNode->SetPivotStateRecursive(kDestination, KZelNode::ePivotActive);
    child->GetPivotState(kDestination, state);
    EXPECT_EQ(state, KZelNode::ePivotActive);

    // The boolean form is a shorthand on the same setting: true is stored as eQuatInterpClassic.
    // Unlike SetQuaternionInterpolation on the source set, it leaves the QuaternionInterpolate
    // property as it was.
    mNode->SetUseQuaternionForInterpolation(kSource, true);
    EXPECT_EQ(mNode->GetQuaternionInterpolation(kSource), eQuatInterpClassic);
    EXPECT_TRUE(mNode->GetUseQuaternionForInterpolation(kSource));
    EXPECT_EQ(mNode->QuaternionInterpolate.Get(), eQuatInterpOff) << "no property write";
    mNode->SetQuaternionInterpolation(kSource, eQuatInterpSlerp);
    EXPECT_EQ(mNode->QuaternionInterpolate.Get(), eQuatInterpSlerp);
    // Only the source set is tied to the property. Squad is kept in the destination set while the
    // property goes on showing the Slerp written for the source.
    mNode->SetQuaternionInterpolation(kDestination, eQuatInterpSquad);
    EXPECT_EQ(mNode->QuaternionInterpolate.Get(), eQuatInterpSlerp);
    EXPECT_EQ(mNode->GetQuaternionInterpolation(kDestination), eQuatInterpSquad);
}

TEST_F(PivotTest, PropertiesToPivotsFillsTheSourceSetAndResetsTheDestination)
{
    // Gives the destination set something to lose, so that the reset to (0, 0, 0, 1) can be seen
    // after the update.
    mNode->SetRotationOffset(kDestination, KZelVector4(9, 9, 9));
    mNode->ScalingPivot.Set(zelVectorTemplate3<double>(1, 2, 3));
    mNode->RotationOrder.Set(eEulerZYX);
    mNode->TranslationActive.Set(true);
    mNode->TranslationMaxY.Set(true);
    mNode->TranslationMax.Set(zelVectorTemplate3<double>(0, 5, 0));
    mNode->InheritType.Set(eInheritRSrs);

    mNode->UpdatePivotsAndLimitsFromProperties();

    ExpectXYZ(mNode->GetScalingPivot(kSource), 1, 2, 3, 1);
    EXPECT_TRUE(TransformOf(mNode).HasSPivot());
    EXPECT_EQ(TransformOf(mNode).GetRotationSpace().GetRotationOrder().GetOrder(), 10);
    EXPECT_EQ(TransformOf(mNode).GetInheritType(), eInheritRSrs);
    ExpectXYZ(mNode->GetRotationOffset(kDestination), 0, 0, 0, 1);
    const KZelNodeLimits& limits = mNode->GetLimits();
    EXPECT_TRUE(limits.GetTranslationLimitActive());
    // Each flag starts opposite to its expected value: x must be cleared and y must be set, since
    // only TranslationMaxY was switched on.
    bool x = true, y = false, z = true;
    limits.mTranslationLimits.GetLimitMaxActive(x, y, z);
    EXPECT_FALSE(x);
    EXPECT_TRUE(y);
    EXPECT_EQ(limits.mTranslationLimits.GetLimitMax()[1], 5.0);
}

// Only limit properties are changed, so the pivot properties hold nothing to transfer. In that
// case the destination set is not reset, in contrast to the test above, but the limits are copied
// all the same.
TEST_F(PivotTest, PropertiesHoldingDefaultsStillCopyTheLimits)
{
    mNode->SetRotationPivot(kDestination, KZelVector4(1, 1, 1));
    mNode->RotationActive.Set(true);
    mNode->RotationMin.Set(zelVectorTemplate3<double>(-10, 0, 0));
    mNode->UpdatePivotsAndLimitsFromProperties();
    ExpectXYZ(mNode->GetRotationPivot(kDestination), 1, 1, 1, 1); // both sets untouched
    EXPECT_TRUE(mNode->GetLimits().GetRotationLimitActive());
    EXPECT_EQ(mNode->GetLimits().mRotationLimits.GetLimitMin()[0], -10.0);
    EXPECT_EQ(TransformOf(mNode).GetRLimit(), mNode->GetLimits().GetRLimit()) << "evaluated against its own limit";
}

// Runs on a manager of its own instead of the fixture's and so has to destroy it. The checks are
// all EXPECT forms, which carry on after a failure, so the Destroy call at the end is still
// reached.
TEST(NodeLimitDefaults, AFreshNodeWritesItsPropertyDefaultsBack)
{
    KZelSdkManager* manager = KZelSdkManager::Create();
    KZelNode* node = KZelNode::Create(manager, "fresh");
    // The limits start with a scaling maximum of 1 on each axis. Pushed into the properties, it
    // must read as 1 there too, and the minimum as 0.
    ExpectXYZ(node->GetLimits().mScalingLimits.GetLimitMax(), 1, 1, 1, 0);
    node->UpdatePropertiesFromPivotsAndLimits();
    for (int axis = 0; axis < 3; ++axis) {
        EXPECT_EQ(node->ScalingMax.Get()[axis], 1.0) << axis;
        EXPECT_EQ(node->ScalingMin.Get()[axis], 0.0) << axis;
    }
    manager->Destroy();
}

TEST_F(PivotTest, PivotsToPropertiesAndBackChangesNothing)
{
    mNode->SetRotationPivot(kSource, KZelVector4(1, 2, 3));
    mNode->SetPostRotation(kSource, KZelVector4(0, 0, 45));
    mNode->SetGeometricScaling(kSource, KZelVector4(2, 2, 2));
    mNode->SetRotationOrder(kSource, eEulerZXY);
    mNode->SetQuaternionInterpolation(kSource, eQuatInterpAuto);
    mNode->GetLimits().SetScalingLimitActive(true);
    // The uneven pattern true, false, true would expose a lost or shifted axis after the trip
    // through the three separate properties.
    mNode->GetLimits().mScalingLimits.SetLimitMinActive(true, false, true);
    mNode->GetLimits().mScalingLimits.SetLimitMin(KZelVector4(0.5, 0.5, 0.5));

    mNode->UpdatePropertiesFromPivotsAndLimits();
    EXPECT_EQ(mNode->RotationPivot.Get()[2], 3.0);
    EXPECT_EQ(mNode->RotationOrder.Get(), eEulerZXY);
    EXPECT_TRUE(mNode->ScalingMinZ.Get());
    // Taken after the push and before the pull. The pull rewrites the pivots with the values they
    // already have, so the model must come out identical byte for byte.
    const std::vector<unsigned char> before = Bytes(TransformOf(mNode));
    mNode->UpdatePivotsAndLimitsFromProperties();

    ExpectXYZ(mNode->GetRotationPivot(kSource), 1, 2, 3, 1);
    ExpectXYZ(mNode->GetPostRotation(kSource), 0, 0, 45, 1);
    ExpectXYZ(mNode->GetGeometricScaling(kSource), 2, 2, 2, 1);
    // Starts at an order other than the expected eEulerZXY, so a getter that writes nothing is
    // noticed.
    ERotationOrder order = eEulerXYZ;
    mNode->GetRotationOrder(kSource, order);
    EXPECT_EQ(order, eEulerZXY);
    EXPECT_EQ(mNode->GetQuaternionInterpolation(kSource), eQuatInterpAuto);
    bool x = false, y = true, z = false;
    mNode->GetLimits().mScalingLimits.GetLimitMinActive(x, y, z);
    EXPECT_TRUE(x && !y && z);
    EXPECT_TRUE(mNode->GetLimits().GetScalingLimitActive());
    EXPECT_EQ(Bytes(TransformOf(mNode)), before);
}

// Evaluating for the destination set loads it, then the source set comes back exactly.
TEST_F(PivotTest, LoadingTheDestinationThenTheSourceRestoresTheModel)
{
    mNode->SetRotationOffset(kSource, KZelVector4(1, 0, 0));
    mNode->SetPreRotation(kSource, KZelVector4(10, 20, 30));
    mNode->SetScalingPivot(kSource, KZelVector4(0, 3, 0));
    mNode->SetRotationOrder(kSource, eEulerYZX);
    mNode->SetRotationPivot(kDestination, KZelVector4(4, 4, 4));
    mNode->SetRotationOrder(kDestination, eEulerZYX);
    // Still describes the source set, because the two destination writes above do not touch the
    // model.
    const std::vector<unsigned char> before = Bytes(TransformOf(mNode));

    // Loading replaces what the source set had put there. The source's rotation offset disappears
    // because the destination has none, the destination's rotation pivot appears, and eEulerZYX
    // reads as 10.
    mNode->PivotSetToAMTransform(kDestination);
    EXPECT_EQ(TransformOf(mNode).GetRotationSpace().GetRotationOrder().GetOrder(), 10);
    EXPECT_FALSE(TransformOf(mNode).HasROffset());
    EXPECT_TRUE(TransformOf(mNode).HasRPivot());
    mNode->PivotSetToAMTransform(kSource);
    EXPECT_EQ(Bytes(TransformOf(mNode)), before);
}

// Stored values outside their enumerations are kept, but reach the transform model as 0.
TEST_F(PivotTest, ValuesOutsideTheEnumerationsReachTheModelAsZero)
{
    // Moves the model's order away from 0 first. Otherwise the 0 expected after the invalid value
    // 9 could simply be the initial state.
    mNode->SetRotationOrder(kSource, eEulerYXZ);
    mNode->SetRotationOrder(kSource, static_cast<ERotationOrder>(9));
    ERotationOrder order = eEulerXYZ;
    mNode->GetRotationOrder(kSource, order);
    EXPECT_EQ(order, 9);
    EXPECT_EQ(TransformOf(mNode).GetRotationSpace().GetRotationOrder().GetOrder(), 0);

    mNode->SetTransformationInheritType(static_cast<ETransformInheritType>(-4));
    EXPECT_EQ(mNode->InheritType.Get(), -4);
    EXPECT_EQ(TransformOf(mNode).GetInheritType(), eInheritRrSs);

    // Repeats the check on the path from the properties, where 77 and 3 are both outside their
    // enumerations. The PivotSetToAMTransform call at the end covers a third way into the model,
    // loading the set.
    mNode->RotationOrder.Set(static_cast<ERotationOrder>(77));
    mNode->InheritType.Set(static_cast<ETransformInheritType>(3));
    mNode->UpdatePivotsAndLimitsFromProperties();
    EXPECT_EQ(TransformOf(mNode).GetRotationSpace().GetRotationOrder().GetOrder(), 0);
    EXPECT_EQ(TransformOf(mNode).GetInheritType(), eInheritRrSs);
    mNode->PivotSetToAMTransform(kSource);
    EXPECT_EQ(TransformOf(mNode).GetRotationSpace().GetRotationOrder().GetOrder(), 0);
}

TEST_F(PivotTest, NaNVectorsAreStoredAndCountAsPresent)
{
    const double nan = std::numeric_limits<double>::quiet_NaN();
    // NaN compares unequal to everything, the default 0 included, so the write rule sees a
    // difference and stores the vector. The model likewise treats the offset as present.
    mNode->SetScalingOffset(kSource, KZelVector4(nan, 0, 0));
    EXPECT_TRUE(std::isnan(mNode->GetScalingOffset(kSource)[0]));
    EXPECT_TRUE(TransformOf(mNode).HasSOffset());
    // The same must hold when the NaN arrives through the property. Moving it from x to y shows
    // that the set took the new vector and did not keep the old one.
    mNode->ScalingOffset.Set(zelVectorTemplate3<double>(0, nan, 0));
    mNode->UpdatePivotsAndLimitsFromProperties();
    EXPECT_TRUE(std::isnan(mNode->GetScalingOffset(kSource)[1]));
}

// The quaternion mode reaches the rotation curves of every take.
TEST_F(PivotTest, TheQuaternionModeReachesTheRotationCurvesOfEveryStack)
{
    KZelScene* scene = KZelScene::Create(mManager, "scene");
    ASSERT_NE(scene, nullptr);
    KZelNode* node = KZelNode::Create(static_cast<KZelObject*>(scene), "member");
    std::vector<KZelAnimCurveNode*> curves;
    for (const char* take : {"one", "two"}) {
        KZelAnimStack* stack = KZelAnimStack::Create(static_cast<KZelObject*>(scene), take);
        KZelAnimLayer* layer = KZelAnimLayer::Create(static_cast<KZelObject*>(scene), "layer");
        ASSERT_TRUE(stack && layer);
        stack->AddMember(layer);
        // A new layer has no curve node for the property yet, so one is requested here for each
        // take. Without it there would be nothing for the mode to reach.
        curves.push_back(node->LclRotation.GetCurveNode(layer, true));
        ASSERT_NE(curves.back(), nullptr);
    }
    // Setting the property alone is not the step under test; the update call that follows carries
    // the mode to the curve nodes of both takes.
    node->QuaternionInterpolate.Set(eQuatInterpSquad);
    node->UpdatePivotsAndLimitsFromProperties();
    for (KZelAnimCurveNode* curve : curves)
        EXPECT_EQ(curve->GetQuaternionInterpolation(), eQuatInterpSquad);

    // The curves hold Squad from the previous step, so reading Off proves that the unknown mode
    // was written as 0 and not skipped.
    node->QuaternionInterpolate.Set(static_cast<EQuaternionInterpolation>(9));
    node->UpdatePivotsAndLimitsFromProperties();
    for (KZelAnimCurveNode* curve : curves)
        EXPECT_EQ(curve->GetQuaternionInterpolation(), eQuatInterpOff) << "an unknown mode arrives as 0";
}

// Writers push the pivots into the properties of every node they write: a property that shows
// its class value already keeps showing it untouched, and every other one takes the pivot's.
TEST_F(PivotTest, PushingPivotsChangesOnlyWhatDiffers)
{
    struct Case
    {
        const char* mName;
        bool mOwnValue;          // the property holds a value of its own before
        double mPropertyX;       // that value's x
        double mPivotX;          // the source pivot's x
        bool mModifiedAfter;     // the property holds a value of its own after
        bool mUpdateMoves;       // the node's change count moves
    };
    // Equal numbers alone do not spare a property the write. An own 2 facing a pivot of 2 still
    // moves the change count. An own 0 facing a pivot of 0, which is also the class value, gives
    // up its own value and falls back to the class. Only the first case, with no own value and
    // nothing to change, leaves the count alone.
    const Case cases[] = {
        {"class value, pivot at class value", false, 0.0, 0.0, false, false},
        {"class value, pivot elsewhere", false, 0.0, 2.0, true, true},
        {"own value, pivot elsewhere", true, 5.0, 2.0, true, true},
        {"own value equal to the pivot", true, 2.0, 2.0, true, true},
        {"own value equal to the class value", true, 0.0, 0.0, false, true},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.mName);
        KZelNode* node = KZelNode::Create(mManager, "pushed");
        ASSERT_NE(node, nullptr);
        // Settled first: the limits' own defaults differ from some properties' class values.
        node->UpdatePropertiesFromPivotsAndLimits();
        ASSERT_FALSE(node->RotationPivot.Modified());
        if (c.mOwnValue) {
            // Makes the value the property's own without changing the number. The last case
            // depends on this: it needs an own 0 that equals the class value, and the Set below is
            // skipped for 0.
            ASSERT_TRUE(node->RotationPivot.SetValueInheritType(eZelLocal));
            if (c.mPropertyX != 0.0)
                node->RotationPivot.Set(zelVectorTemplate3<double>(c.mPropertyX, 0, 0));
            ASSERT_TRUE(node->RotationPivot.Modified());
            ASSERT_EQ(node->RotationPivot.Get()[0], c.mPropertyX);
        }
        node->SetRotationPivot(kSource, KZelVector4(c.mPivotX, 0, 0));
        // Read after the pivot has been set, so that only the push into the properties can move
        // the count.
        const int before = node->GetUpdateId(KZelObject::eZelUpdateIdObject);
        node->UpdatePropertiesFromPivotsAndLimits();
        EXPECT_EQ(node->RotationPivot.Get()[0], c.mPivotX);
        EXPECT_EQ(node->RotationPivot.Modified(), c.mModifiedAfter);
        EXPECT_EQ(node->GetUpdateId(KZelObject::eZelUpdateIdObject) != before, c.mUpdateMoves);
        node->Destroy();
    }
}
