// A scene the caller evaluated before its export: the writers that re-pivot the scene and then
// sample it must sample the curves they made, not what the evaluator kept of the caller's, and
// the caller's next evaluations must see the caller's curves again.

#include "motion_support.h"

#include "../support/registrywriters.h"

#include "io/kzeliopluginregistry.h"
#include "scene/kzelmarker.h"

#include <gtest/gtest.h>

#include <array>
#include <cmath>
#include <string>
#include <vector>

namespace zeltest {
namespace {

using namespace zelsdk_2012_0;

/// The frames the comparison looks at: the first, the middle and the last of the second.
const std::array<int, 3> kFrames = {0, 15, 30};
const int kHalfSecond = 15;

/// A joint turning about a pivot beside it, placed by a rotation offset: rotation Z 0 -> 40
/// over one second, and an end joint along X, which carries no motion of its own.
KZelNode* BuildJoint(KZelScene* scene)
{
    KZelNode* joint = KZelNode::Create(scene, "Joint");
    KZelSkeleton* skeleton = KZelSkeleton::Create(scene, "Joint");
    skeleton->SetSkeletonType(KZelSkeleton::eSkeletonRoot);
    joint->SetNodeAttribute(skeleton);
    joint->LclTranslation.Set(zelVectorTemplate3<double>(2.0, 0.5, 0.0));
    joint->SetRotationPivot(KZelNode::eSourcePivot, KZelVector4(0.2, 0.0, 0.0));
    joint->SetRotationOffset(KZelNode::eSourcePivot, KZelVector4(0.0, 0.1, 0.0));
    scene->GetRootNode()->AddChild(joint);

    KZelNode* end = KZelNode::Create(scene, "Joint_End");
    KZelSkeleton* endSkeleton = KZelSkeleton::Create(scene, "Joint_End");
    endSkeleton->SetSkeletonType(KZelSkeleton::eSkeletonLimbNode);
    end->SetNodeAttribute(endSkeleton);
    end->LclTranslation.Set(zelVectorTemplate3<double>(1.0, 0.0, 0.0));
    joint->AddChild(end);

    scene->CreateAnimStack("Take");
    scene->ActiveAnimStackName.Set(KString("Take"));
    KZelAnimCurveNode* curveNode = joint->LclRotation.GetCurveNode(true, "Take");
    KZelAnimCurve* curve = curveNode->GetCurve(2U);
    if (!curve)
        curve = curveNode->CreateCurve(curveNode->GetName(), 2U);
    curve->GetKFCurve()->KeyAppendFast(Frame(0), 0.0f);
    curve->GetKFCurve()->KeyAppendFast(Frame(30), 40.0f);
    return joint;
}

/// Switches the readers' constant-key reduction off while it lives. BVH, HTR and Acclaim read
/// their curves through it, and at its tolerance of 0.009 it takes the slow first and last
/// frames of this turn for still ones: the read-back must show what the file holds.
class NoKeyReduction
{
public:
    NoKeyReduction() : mWas(KFCURVE_GetUseConstantKeyReducer()) { KFCURVE_SetUseConstantKeyReducer(false); }
    ~NoKeyReduction() { KFCURVE_SetUseConstantKeyReducer(mWas); }
    NoKeyReduction(const NoKeyReduction&) = delete;
    NoKeyReduction& operator=(const NoKeyReduction&) = delete;

private:
    bool mWas;
};

/// A writer that samples the scene through its evaluator, with what it needs to be read back.
struct SamplingWriter
{
    const char* mDescription;
    const char* mName;       ///< the joint as the file names it; empty where the file numbers its points
    bool mStack = false;     ///< Collada's stack of transform elements instead of one matrix
    bool mSkeleton = false;  ///< an Acclaim motion, written after its skeleton file
    double mPrecision = 0.0; ///< how far apart, in the scene's units, the file's numbers may place it
};

const SamplingWriter kWriters[] = {
    {"Biovision BVH (*.bvh)", "Joint"},
    {"Motion Analysis HTR (*.htr)", "Joint"},
    {"Acclaim AMC (*.amc)", "root", false, true},
    {"Motion Analysis TRC (*.trc)", "Joint"},
    // Positions are written as 16-bit integers of 0.1449 mm.
    {"Vicon C3D (*.c3d)", "Joint", false, false, 0.0145},
    {"Adaptive Optics AOA (*.aoa)", ""},
    {"Superfluo MCD (*.mcd)", ""},
    {"Collada DAE (*.dae)", "Joint"},
    {"Collada DAE (*.dae)", "Joint", true},
};

class WritersEvaluatedSceneTest : public MotionTest
{
protected:
    bool ExportWith(KZelScene* scene, const std::string& path, const char* description, bool stack)
    {
        KZelIOSettings* settings = KZelIOSettings::Create(mManager, "export");
        settings->SetBoolProp("Export|AdvOptGrp|Collada|SingleMatrix", !stack);
        KZelExporter* exporter = KZelExporter::Create(mManager, "exporter");
        const int id = RegisteredWriterId(*mManager->GetIOPluginRegistry(), description);
        EXPECT_GE(id, 0) << "no writer " << description;
        const bool done = exporter->Initialize(path.c_str(), id, settings) && exporter->Export(scene);
        mErrorText = done ? "" : exporter->GetLastErrorString();
        exporter->Destroy();
        settings->Destroy();
        return done;
    }

    /// The joint as read back: by its name, else the first point of the file.
    static KZelNode* ReadJoint(KZelScene* scene, const SamplingWriter& writer)
    {
        KZelNode* root = scene->GetRootNode();
        if (*writer.mName)
            return root->FindChild(writer.mName);
        std::vector<KZelNode*> nodes{root};
        for (size_t i = 0; i < nodes.size(); ++i) {
            if (nodes[i]->GetMarker())
                return nodes[i];
            for (int c = 0; c < nodes[i]->GetChildCount(); ++c)
                nodes.push_back(nodes[i]->GetChild(c));
        }
        return nullptr;
    }
};

TEST_F(WritersEvaluatedSceneTest, AJointEvaluatedBeforeTheExportMovesInTheFileAndAfterIt)
{
    // The same scene, never written nor evaluated before: where the joint must be.
    KZelScene* designed = KZelScene::Create(mManager, "designed");
    KZelNode* designedJoint = BuildJoint(designed);
    std::vector<KZelVector4> expected;
    for (int frame : kFrames)
        expected.push_back(designedJoint->EvaluateGlobalTransform(Frame(frame)).GetT());
    // The joint turns about its pivot: from (2.0, 0.6) to (2.0468, 0.4714).
    ASSERT_NEAR(expected.front()[0], 2.0, 1e-9);
    ASSERT_NEAR(expected.front()[1], 0.6, 1e-9);
    ASSERT_NEAR(expected.back()[0], 2.0468, 1e-4);
    ASSERT_NEAR(expected.back()[1], 0.4714, 1e-4);

    for (const SamplingWriter& writer : kWriters) {
        SCOPED_TRACE(std::string(writer.mDescription) + (writer.mStack ? " as a stack of elements" : ""));
        KZelScene* scene = KZelScene::Create(mManager, "caller");
        KZelNode* joint = BuildJoint(scene);
        const KZelVector4 half = joint->EvaluateGlobalTransform(Frame(kHalfSecond)).GetT();

        std::vector<std::string> files;
        bool written = true;
        if (writer.mSkeleton) {
            files.push_back(mFolder / "joint.asf");
            written = ExportWith(scene, files.back(), "Acclaim ASF (*.asf)", false);
            // The skeleton's export gave the evaluator back fresh: the motion's must find it used.
            joint->EvaluateGlobalTransform(Frame(kHalfSecond));
        }
        const std::string description = writer.mDescription;
        files.push_back(mFolder / ("joint." + description.substr(description.rfind('.') + 1, 3)));
        written = written && ExportWith(scene, files.back(), writer.mDescription, writer.mStack);
        ASSERT_TRUE(written) << mErrorText;

        // The caller's scene evaluates as it did, at the time it was last asked for and at others.
        EXPECT_EQ(joint->EvaluateGlobalTransform(Frame(kHalfSecond)).GetT(), half);
        for (size_t i = 0; i < kFrames.size(); ++i) {
            const KZelVector4 at = joint->EvaluateGlobalTransform(Frame(kFrames[i])).GetT();
            for (int c = 0; c < 3; ++c)
                EXPECT_NEAR(at[c], expected[i][c], 1e-9) << "the caller's scene at frame " << kFrames[i];
        }

        KZelScene* back = KZelScene::Create(mManager, "back");
        {
            const NoKeyReduction exact;
            for (const std::string& file : files)
                ASSERT_TRUE(Import(file, back)) << mErrorText;
        }
        KZelNode* read = ReadJoint(back, writer);
        EXPECT_NE(read, nullptr);
        for (size_t i = 0; read && i < kFrames.size(); ++i) {
            const KZelVector4 at = read->EvaluateGlobalTransform(Frame(kFrames[i])).GetT();
            for (int c = 0; c < 3; ++c)
                EXPECT_NEAR(at[c], expected[i][c], 1e-3 + writer.mPrecision) << "the file at frame " << kFrames[i];
        }
        back->Destroy();
        scene->Destroy();
    }
    designed->Destroy();
}

} // namespace
} // namespace zeltest
