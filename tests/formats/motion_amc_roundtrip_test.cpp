/*
 * Writes a keyed skeleton as an Acclaim skeleton file and a motion file, imports both into a new
 * scene and compares where the joints stand. The fixture builds the scene from a table; a test may
 * then change it, and must do so before it samples the positions it will compare against.
 * RoundTrip exports and imports the pair, skeleton first, and the same sampling runs on the
 * result. Only global positions are compared, so the files are free to divide offsets, axes and
 * turns among the joints as they like.
 */
#include "motion_asf_support.h"

#include "../support/decimalcommalocale.h"

#include <map>

using namespace zelsdk_2012_0;
using zeltest::Frame;
using zeltest::MotionTest;

namespace {

const char kExportStart[] = "Export|AdvOptGrp|FileFormat|Motion_Base|MotionStart";
const char kAsfTranslation[] = "Export|AdvOptGrp|FileFormat|Acclaim_ASF|MotionTranslation";

// One row of the skeleton. The offset becomes a rotation offset and not a translation, which
// leaves the translation channels free for keys.
struct Joint
{
    const char* mName;
    // Null for the skeleton's root. Otherwise it names a joint of an earlier row, since SetUp
    // looks up the parent among the nodes already made and would find null for a later one.
    const char* mParent;
    KZelVector4 mOffset;
    KZelVector4 mPreRotation;
    ERotationOrder mOrder;
};

/// A skeleton whose root sits away from the origin, with turned axes, every rotation order,
/// a joint whose children stand at different offsets, a child at the offset 0 that does not
/// move, a leaf that moves and a joint turned but not animated.
const Joint kJoints[] = {
    {"hips", nullptr, KZelVector4(5, 90, -3, 1), KZelVector4(10, 0, 0, 0), eEulerXYZ},
    {"spine", "hips", KZelVector4(0, 10, 0, 1), KZelVector4(0, 0, 15, 0), eEulerZXY},
    {"head", "spine", KZelVector4(0, 30, 2, 1), KZelVector4(0, 0, 0, 0), eEulerYXZ},
    {"lthigh", "hips", KZelVector4(8, -5, 0, 1), KZelVector4(0, 20, 180, 0), eEulerXZY},
    {"lshin", "lthigh", KZelVector4(0, -40, 0, 1), KZelVector4(5, 0, 0, 0), eEulerZYX},
    {"lfoot", "lshin", KZelVector4(0, -40, 5, 1), KZelVector4(0, 0, 0, 0), eEulerYZX},
    {"ltoe", "lfoot", KZelVector4(0, 0, 0, 1), KZelVector4(0, 0, 0, 0), eEulerXYZ},
    {"rthigh", "hips", KZelVector4(-8, -5, 0, 1), KZelVector4(0, 0, 0, 0), eEulerXYZ},
    {"rshin", "rthigh", KZelVector4(0, -40, 0, 1), KZelVector4(0, 0, 0, 0), eEulerXYZ},
};

class AcclaimRoundTripTest : public MotionTest
{
protected:
    void SetUp() override
    {
        ASSERT_NO_FATAL_FAILURE(MotionTest::SetUp());
        std::map<std::string, KZelNode*> made;
        for (const Joint& joint : kJoints) {
            KZelNode* node = Limb(joint.mName, joint.mParent ? made[joint.mParent] : nullptr);
            node->SetRotationOffset(KZelNode::eSourcePivot, joint.mOffset);
            node->SetPreRotation(KZelNode::eSourcePivot, joint.mPreRotation);
            node->SetRotationOrder(KZelNode::eSourcePivot, joint.mOrder);
            node->SetRotationActive(true);
            made[joint.mName] = node;
        }
        made["hips"]->SetSelected(true);
        // The second argument is the axis, 0 to 2 for x to z. Each list has four values, and the
        // tests export and compare four frames.
        Keys(made["hips"]->LclTranslation, 0, {0, 4, 9, 15});
        Keys(made["hips"]->LclTranslation, 1, {0, 1, -1, 0});
        Keys(made["hips"]->LclRotation, 1, {0, 30, 60, 90});
        Keys(made["hips"]->LclRotation, 2, {5, 0, -5, 0});
        Keys(made["spine"]->LclRotation, 0, {0, 10, 20, 30});
        Keys(made["spine"]->LclRotation, 1, {0, -15, 20, 45});
        Keys(made["head"]->LclRotation, 2, {0, 40, 80, 120});
        Keys(made["lthigh"]->LclRotation, 0, {-30, 0, 30, 60});
        Keys(made["lthigh"]->LclRotation, 2, {10, 10, 20, 25});
        Keys(made["lshin"]->LclRotation, 0, {0, 45, 90, 10});
        Keys(made["lshin"]->LclRotation, 1, {0, 5, 0, -5});
        Keys(made["lfoot"]->LclRotation, 1, {0, 20, 0, -20});
        Keys(made["rshin"]->LclRotation, 0, {0, 15, 30, 45});
        // A constant turn without keys. The files have to carry it too, or rshin below it would
        // land elsewhere.
        made["rthigh"]->LclRotation.Set(zelVectorTemplate3<double>(-20, 0, 10));
        mScene->ActiveAnimStackName.Set(KString("Take"));
    }

    /// Every joint's global position at each frame; the skeleton's root is read back as
    /// "root".
    static std::map<std::string, std::vector<KZelVector4>> Positions(KZelScene* scene, int frames)
    {
        // A joint that is not found gets no entry at all, so the size of the map is the number of
        // joints found.
        std::map<std::string, std::vector<KZelVector4>> positions;
        for (const Joint& joint : kJoints) {
            KZelNode* node = scene->GetRootNode()->FindChild(joint.mName);
            // Only the joint without a parent may go by the other name; any other joint missing
            // under its own name stays missing.
            if (!node && !joint.mParent)
                node = scene->GetRootNode()->FindChild("root");
            for (int i = 0; node && i < frames; ++i)
                positions[joint.mName].push_back(node->EvaluateGlobalTransform(Frame(i)).GetT());
        }
        return positions;
    }

    /// The scene exported as a skeleton and its motion, then both imported into a new scene,
    /// the options fetched for each file.
    KZelScene* RoundTrip(int frames, bool translation, bool fromGlobal = false)
    {
        const std::string asf = mFolder / "skeleton.asf";
        const std::string amc = mFolder / "motion.amc";
        // Only the skeleton's export is told whether to write translation dofs; the frame count
        // and start go only to the motion's. The choice of the global position goes to both, so
        // that the two files describe the same root.
        EXPECT_TRUE(Export(asf, mScene, [translation, fromGlobal](KZelIOSettings& settings) {
            settings.SetBoolProp(kAsfTranslation, translation);
            settings.SetBoolProp(zeltest::kExportFromGlobal, fromGlobal);
        })) << mErrorText;
        EXPECT_TRUE(Export(amc, mScene, [frames, fromGlobal](KZelIOSettings& settings) {
            settings.SetIntProp(zeltest::kExportFrameCount, frames);
            settings.SetKTimeProp(kExportStart, KTime());
            settings.SetBoolProp(zeltest::kExportFromGlobal, fromGlobal);
        })) << mErrorText;
        // With DUMP set in the environment, both files are printed, to look into a failing case.
        if (getenv("DUMP"))
            printf("%s\n%s\n", zeltest::ReadBytes(asf).c_str(), zeltest::ReadBytes(amc).c_str());
        KZelScene* back = KZelScene::Create(mManager, "back");
        // The skeleton comes first, as an AMC file holds only values for bones that the ASF file
        // defines. A failed import is reported and the scene still returned, so the comparison
        // that follows shows what is missing.
        EXPECT_TRUE(Import(asf, back)) << mErrorText;
        EXPECT_TRUE(Import(amc, back)) << mErrorText;
        return back;
    }

    /// The skeleton below a turned, moved and scaled parent.
    void PutBelowATurnedMovedAndScaledParent()
    {
        KZelNode* world = Limb("world");
        KZelNode* hips = mScene->GetRootNode()->FindChild("hips");
        // Taken off the scene's root before it goes below the new parent. Its own properties stay
        // as they are, so its global position changes with the parent.
        mScene->GetRootNode()->RemoveChild(hips);
        world->AddChild(hips);
        world->LclTranslation.Set(zelVectorTemplate3<double>(100, -20, 7));
        world->LclRotation.Set(zelVectorTemplate3<double>(0, 35, -10));
        // Equal on all axes, so turned joints below are not sheared; the distance of 40 from
        // lthigh to lshin becomes 80 in the scene.
        world->LclScaling.Set(zelVectorTemplate3<double>(2, 2, 2));
        // SetUp keys y and z of this rotation; with x as well, all three axes turn together below
        // the turned parent.
        Keys(hips->LclRotation, 0, {0, 10, 20, 30});
    }

    // Compares by name, frame and axis. The loop runs over the joints read back, so one that was
    // lost shows only in the count, which is why the caller has to state it.
    void ExpectSamePositions(const std::map<std::string, std::vector<KZelVector4>>& before,
                             const std::map<std::string, std::vector<KZelVector4>>& after, size_t joints)
    {
        EXPECT_EQ(after.size(), joints);
        for (const auto& [name, positions] : after) {
            const std::vector<KZelVector4>& expected = before.at(name);
            // Stops on unequal lengths, since the loop below indexes both lists alike.
            ASSERT_EQ(positions.size(), expected.size()) << name;
            for (size_t i = 0; i < positions.size(); ++i) {
                // The tolerance leaves room for decimals cut short when numbers go through text.
                for (int c = 0; c < 3; ++c)
                    EXPECT_NEAR(positions[i][c], expected[i][c], 1e-3) << name << " frame " << i << " axis " << c;
            }
        }
    }
};

TEST_F(AcclaimRoundTripTest, ExportedPairReadsBackToTheSameJointPositions)
{
    const auto before = Positions(mScene, 4);
    KZelScene* back = RoundTrip(4, false);
    // The still leaf ltoe is left out; every other joint comes back.
    ExpectSamePositions(before, Positions(back, 4), 8);
    // ltoe has the offset 0 and no keys, so it always stands where lfoot does and its loss moves
    // nothing.
    EXPECT_EQ(back->GetRootNode()->FindChild("ltoe"), nullptr);
}

TEST_F(AcclaimRoundTripTest, TranslationDofsCarryTheJointsTranslations)
{
    // The keys also shift lfoot, which hangs below lshin. Without translation dofs the skeleton
    // could not follow them.
    Keys(mScene->GetRootNode()->FindChild("lshin")->LclTranslation, 1, {0, -3, -6, 2});
    const auto before = Positions(mScene, 4);
    KZelScene* back = RoundTrip(4, true);
    ExpectSamePositions(before, Positions(back, 4), 8);
}

TEST_F(AcclaimRoundTripTest, ChildrenOfTheRootSharingAnOffsetKeepIt)
{
    // Not split into dummies: the skeleton root's own offset and theirs both stay.
    KZelNode* hips = mScene->GetRootNode()->FindChild("hips");
    // Spine, lthigh and rthigh now share one offset, where the table gives each its own.
    for (int i = 0; i < hips->GetChildCount(); ++i)
        hips->GetChild(i)->SetRotationOffset(KZelNode::eSourcePivot, KZelVector4(3, -4, 1, 1));
    // Both rounds export the same scene to the same two paths, and each imports into a new scene.
    for (bool translation : {false, true}) {
        SCOPED_TRACE(translation ? "translation dofs" : "rotation dofs");
        const auto before = Positions(mScene, 4);
        ExpectSamePositions(before, Positions(RoundTrip(4, translation), 4), 8);
    }
}

TEST_F(AcclaimRoundTripTest, FromTheGlobalPositionTheParentsTransformIsWrittenIn)
{
    // Has to come before the positions are sampled, so that they include the parent's transform.
    // The files must then give the same places with no such parent above the skeleton.
    PutBelowATurnedMovedAndScaledParent();
    const auto before = Positions(mScene, 4);
    ExpectSamePositions(before, Positions(RoundTrip(4, false, true), 4), 8);
}

TEST_F(AcclaimRoundTripTest, FromTheGlobalPositionTranslationDofsAreScaledToo)
{
    PutBelowATurnedMovedAndScaledParent();
    // Below the parent's scale of 2 a key of -3 moves the joint by 6 in the scene, so the
    // translations written have to be doubled like the offsets.
    Keys(mScene->GetRootNode()->FindChild("lshin")->LclTranslation, 1, {0, -3, -6, 2});
    const auto before = Positions(mScene, 4);
    ExpectSamePositions(before, Positions(RoundTrip(4, true, true), 4), 8);
}

TEST_F(AcclaimRoundTripTest, NumbersDoNotDependOnTheLocale)
{
    // Stays in force to the end of the test, so both the writing and the reading run under it.
    zeltest::DecimalCommaLocale comma;
    // Without such a locale on the machine the test would prove nothing, so it is skipped and not
    // passed.
    if (!comma.Active())
        GTEST_SKIP() << "no decimal-comma locale";
    const auto before = Positions(mScene, 4);
    KZelScene* back = RoundTrip(4, true);
    ExpectSamePositions(before, Positions(back, 4), 8);
    // The round trip alone could pass with commas on both sides, so the text itself is searched
    // for a number with a point.
    EXPECT_NE(zeltest::ReadBytes(mFolder / "skeleton.asf").find("    length 15.748\n"), std::string::npos);
}

} // namespace
