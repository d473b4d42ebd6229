// A writer prepares the caller's scene in place and its undo gives the scene back: the
// curves that animate the nodes come back as the very objects the caller holds, whatever the
// preparation did to them - changed their keys, or destroyed them.

#include "../support/managerfixture.h"
#include "../support/scenedigest.h"

#include "animation/kfcurve.h"
#include "animation/kzelanimcurve.h"
#include "animation/kzelanimcurvenode.h"
#include "animation/kzelanimstack.h"
#include "io/kzelwriteundo.h"
#include "math/kzellimits.h"
#include "scene/kzelnode.h"
#include "scene/kzelscene.h"

#include <vector>

namespace {

using namespace zeltest;

/// A key at each 30th of a second with the values, on a channel of the property, in the take.
KZelAnimCurve* Keys(KZelProperty& property, unsigned int channel, const std::vector<float>& values)
{
    KZelAnimCurveNode* curveNode = property.GetCurveNode(true, "Take");
    KZelAnimCurve* curve = curveNode ? curveNode->CreateCurve(curveNode->GetName(), channel) : nullptr;
    for (size_t i = 0; curve && i < values.size(); ++i) {
        KTime time;
        time.SetSecondDouble(static_cast<double>(i) / 30.0);
        curve->GetKFCurve()->KeyAppendFast(time, values[i]);
    }
    return curve;
}

class WriteUndoTest : public ManagerTest
{
protected:
    void SetUp() override
    {
        ASSERT_NO_FATAL_FAILURE(ManagerTest::SetUp());
        mScene = KZelScene::Create(mManager, "scene");
        mScene->CreateAnimStack("Take");
        mNode = KZelNode::Create(mManager, "joint");
        mScene->GetRootNode()->AddChild(mNode);
        // A pre-rotation the preparation takes into the rotation curves: a conversion that
        // destroys the curves it leaves without keys.
        mNode->SetRotationActive(true);
        mNode->SetPivotState(KZelNode::eSourcePivot, KZelNode::ePivotActive);
        mNode->SetPivotState(KZelNode::eDestinationPivot, KZelNode::ePivotActive);
        mNode->SetPreRotation(KZelNode::eSourcePivot, KZelVector4(0, 0, 30, 0));
        mCurves = {Keys(mNode->LclTranslation, 0, {}), Keys(mNode->LclRotation, 0, {0, 45, 90}),
                   Keys(mNode->LclRotation, 2, {10, 10, 20})};
        mCurves[0]->GetKFCurve()->SetValue(4.0f);
    }

    /// The curves of each channel of the node's translation and rotation, in order.
    std::vector<KZelAnimCurve*> Curves() const
    {
        std::vector<KZelAnimCurve*> curves;
        for (KZelProperty* property :
             {static_cast<KZelProperty*>(&mNode->LclTranslation), static_cast<KZelProperty*>(&mNode->LclRotation)}) {
            KZelAnimCurveNode* curveNode = property->GetCurveNode(false);
            for (unsigned int c = 0; curveNode && c < curveNode->GetChannelsCount(); ++c) {
                for (int i = 0; i < curveNode->GetCurveCount(c); ++i)
                    curves.push_back(curveNode->GetCurve(c, static_cast<unsigned int>(i)));
            }
        }
        return curves;
    }

    KZelScene* mScene = nullptr;
    KZelNode* mNode = nullptr;
    std::vector<KZelAnimCurve*> mCurves;
};

TEST_F(WriteUndoTest, TheCurvesAPreparationChangesOrDestroysComeBackThemselves)
{
    const SceneDigest before = SceneDigest::Of(*mScene);
    ASSERT_EQ(Curves(), mCurves);
    {
        KZelWriteUndo undo(*mManager);
        undo.KeepTransforms(mScene->GetRootNode());
        mNode->ConvertPivotAnimationRecursive(nullptr, KZelNode::eDestinationPivot, 30.0, false);
        ASSERT_EQ(mNode->LclTranslation.GetCurveNode(false)->GetCurve(0), nullptr)
            << "the conversion destroyed the curve without keys";
        KZelAnimCurve* rotation = mNode->LclRotation.GetCurveNode(false)->GetCurve(2);
        ASSERT_NE(rotation, nullptr);
        rotation->KeySetValue(0, 99.0f);
    }
    EXPECT_EQ(Curves(), mCurves);
    EXPECT_EQ(mCurves[0]->GetKFCurve()->GetValue(), 4.0f);
    EXPECT_EQ(mCurves[2]->KeyGetValue(0), 10.0f);
    const SceneDigest after = SceneDigest::Of(*mScene);
    EXPECT_TRUE(before == after) << before.Explain(after);
}

// The writers switch rotation on, which sets the switch of the limits the transform reads as
// well as the property, and some clear the limits: both come back.
TEST_F(WriteUndoTest, TheLimitsComeBackWithTheirSwitches)
{
    KZelNode* still = KZelNode::Create(mManager, "still");
    mScene->GetRootNode()->AddChild(still);
    still->SetPreRotation(KZelNode::eSourcePivot, KZelVector4(0, 0, 30, 0));
    still->GetLimits().mRotationLimits.SetLimitMin(KZelVector4(-10, -20, -30, 0));
    const KZelXMatrix before = still->EvaluateGlobalTransform();
    {
        KZelWriteUndo undo(*mManager);
        undo.KeepTransforms(mScene->GetRootNode());
        still->SetRotationActive(true);
        still->GetLimits().mRotationLimits.SetLimitMin(KZelVector4());
        ASSERT_NE(still->EvaluateGlobalTransform(), before) << "the pre-rotation turns the node now";
    }
    EXPECT_FALSE(still->GetLimits().GetRotationLimitActive());
    EXPECT_EQ(still->GetLimits().mRotationLimits.GetLimitMin(), KZelVector4(-10, -20, -30, 0));
    EXPECT_EQ(still->EvaluateGlobalTransform(), before);
}

} // namespace
