/*
 * Checks the Acclaim skeleton reader at two levels. The first tests pass text through ReadAsf into
 * a local KZelAsfScene and look at the parsed bones, limits and messages. Those below the Scenes
 * heading import a file through the MotionTest fixture and look at the nodes, pivots and settings
 * that come out. Bone and Skeleton build the small texts for both, and the walker from the support
 * header serves as the complete example.
 */
#include "motion_asf_support.h"

#include "formats/motion/kzelfileacclaimasf.h"
#include "math/kzellimits.h"

#include <cmath>
#include <filesystem>
#include <cstring>
#include <functional>

using namespace zelsdk_2012_0;
using zeltest::MotionTest;

namespace {

// The callback has no context argument, so the messages gather here; they have to be cleared
// wherever earlier ones could satisfy a check.
std::vector<std::string> gMessages;
void Collect(const char* message) { gMessages.push_back(message); }

// Scale from the walker's lengths to the scene, with its length unit of 0.45: the femur's 7
// becomes 7 * 2.54 / 0.45 = 39.51.
const double kUnit = 2.54 / 0.45;

class AsfTest : public MotionTest
{
protected:
    void SetUp() override
    {
        ASSERT_NO_FATAL_FAILURE(MotionTest::SetUp());
        gMessages.clear();
    }

    /// The text read by the file class alone, with its messages, bones without dofs kept.
    bool ReadAsf(KZelAsfScene& asf, const std::string& text, bool removeDummies = false)
    {
        const std::string path = Write("skeleton.asf", text);
        KZelFileAcclaimAsf file(true);
        // Set before Open, so that messages from opening the file are collected too.
        file.SetWarningCallback(&Collect);
        file.SetErrorCallback(&Collect);
        // removeDummies is false by default because most texts here give their bones no dof line,
        // and such bones would otherwise be taken out before they can be checked.
        return file.Open(path.c_str(), "r") && file.Read(&asf, removeDummies, true, true);
    }

    static bool Said(const char* text)
    {
        for (const std::string& message : gMessages) {
            // Matches the end of a message only, and tests the size first so that the unsigned
            // subtraction can't wrap. An empty text would match every message, which is why the
            // table test skips it.
            if (message.size() >= std::strlen(text) && message.compare(message.size() - std::strlen(text),
                                                                       std::string::npos, text) == 0)
                return true;
        }
        return false;
    }

    static std::vector<std::string> ChildNames(KZelNode* node)
    {
        std::vector<std::string> names;
        // A null node gives an empty list, so a lookup that failed shows up as a mismatch of
        // names.
        for (int i = 0; node && i < node->GetChildCount(); ++i)
            names.push_back(node->GetChild(i)->GetName());
        return names;
    }
};

// The extra lines go between length and end and must bring their own newlines. Without a dof line
// among them the bone is a dummy, which an import removes unless told otherwise.
std::string Bone(const std::string& name, const std::string& extra = "", const char* direction = "1 0 0")
{
    return "  begin\n    name " + name + "\n    direction " + direction + "\n    length 10\n" + extra + "  end\n";
}

// Bones that no hierarchy line mentions stay directly below the root, so the hierarchy may be left
// empty. Extra units lines stand before the length, which is 1 and makes a bone's 10 come out as
// 25.4.
std::string Skeleton(const std::string& bones, const std::string& hierarchy = "", const char* units = "")
{
    return std::string(":units\n") + units + "  length 1\n:root\n  order TX TY TZ RX RY RZ\n:bonedata\n" + bones +
           ":hierarchy\n  begin\n" + hierarchy + "  end\n";
}

struct AsfCase
{
    const char* mName;
    std::string mText;
    // False where the whole read must fail; a text that is read may still give a warning.
    bool mReads;
    /// The end of a message the read gives, or "".
    const char* mMessage;
    // May be null, and is called only after a read that should succeed, since it follows pointers
    // into the skeleton.
    std::function<void(const KZelAsfScene&)> mCheck;
};

TEST_F(AsfTest, ParsesSectionsAndRefusesWhatItCannotRead)
{
    // Both are far over the limit of 50 characters but differ from the first one on, so they are
    // still two names after the cut.
    const std::string longName(300, 'a');
    const std::string otherName(300, 'b');
    // A root or bonedata section that runs into the end of the file is refused, so the short texts
    // that should pass close theirs with :skin. Unknown sections, stray lines and a wrong version
    // only give a warning, while wrong orders, cycles and unknown children end the read.
    const std::vector<AsfCase> cases = {
        {"no root", ":version 1.10\n:documentation\n  nothing\n:skin\n", false, "", nullptr},
        {"root at the end", ":root\n  order TX TY TZ\n", false, "", nullptr},
        {"bonedata at the end", Skeleton("").substr(0, Skeleton("").find(":hierarchy")), false, "", nullptr},
        {"version 2.0", ":version 2.0\n" + Skeleton(Bone("a")), true,
         "Bad File format version (2.000000), trying 1.10\n",
         [](const KZelAsfScene& asf) { EXPECT_EQ(asf.mRoot->GetChildCount(), 1); }},
        {"radians", Skeleton(Bone("a", "    axis 90 0 0 XYZ\n    dof rx\n    limits (-90 90)\n"), "", "  angle rad\n"),
         true, "",
         [](const KZelAsfScene& asf) {
             // 180 / pi. The axis and limits keep the numbers of the file, 90 here, and the unit
             // is held only in this factor.
             EXPECT_EQ(asf.mAngleFactor, 57.29577951308232);
             const KZelAsfNode& bone = *asf.mRoot->GetChild(0);
             EXPECT_EQ(bone.mAxis[0], 90.0);
             EXPECT_EQ(bone.mLimits[KZelAsfNode::eRX][1], 90.0);
         }},
        {"length unit 0.45", ":units\n  length 0.45\n:root\n:bonedata\n" + Bone("a") + ":skin\n", true, "",
         [](const KZelAsfScene& asf) { EXPECT_DOUBLE_EQ(asf.mRoot->GetChild(0)->mLength, 10 * 2.54 / 0.45); }},
        {"length unit 0", ":units\n  length 0\n:root\n:bonedata\n" + Bone("a") + ":skin\n", true, "",
         [](const KZelAsfScene& asf) { EXPECT_EQ(asf.mRoot->GetChild(0)->mLength, 10.0); }},
        {"bone named root", Skeleton(Bone("root")), false, "Forbidden bone name\n", nullptr},
        {"bone without direction", Skeleton("  begin\n    name a\n    length 10\n  end\n"), false,
         "Bone has no direction\n", nullptr},
        {"dof rx rz ry l", Skeleton(Bone("a", "    dof rx rz ry l\n")), true, "Unknown degree of freedom ()\n",
         [](const KZelAsfScene& asf) {
             const KZelAsfNode& bone = *asf.mRoot->GetChild(0);
             // The lone l matches no degree of freedom, so it is reported and not counted, and the
             // three before it stand.
             EXPECT_EQ(bone.mDofCount, 3);
             EXPECT_EQ(bone.GetRotationOrderCode(), 2);
         }},
        {"limits (-inf, 90.0)", Skeleton(Bone("a", "    dof ry\n    limits (-inf, 90.0)\n")), true, "",
         [](const KZelAsfScene& asf) {
             const KZelAsfNode& bone = *asf.mRoot->GetChild(0);
             // An infinite bound switches its side off and leaves the value at 0, so mLimitActive
             // has to be asked before mLimits is used. The comma between the two bounds is
             // accepted.
             EXPECT_FALSE(bone.mLimitActive[KZelAsfNode::eRY][0]);
             EXPECT_EQ(bone.mLimits[KZelAsfNode::eRY][0], 0.0);
             EXPECT_TRUE(bone.mLimitActive[KZelAsfNode::eRY][1]);
             EXPECT_EQ(bone.mLimits[KZelAsfNode::eRY][1], 90.0);
         }},
        {"stray line", Skeleton(Bone("a") + "  junk\n" + Bone("b")), true, "Begin/End keyword expected\n",
         [](const KZelAsfScene& asf) { EXPECT_EQ(asf.mRoot->GetChildCount(), 2); }},
        {"unknown section", ":frobnicate 3\n  ignored\n" + Skeleton(Bone("a")), true,
         "Ignoring unknown keyword (:frobnicate 3)\n", nullptr},
        {"bonedata before root", ":bonedata\n" + Bone("a") + Skeleton(""), false, "", nullptr},
        {"second root", Skeleton(Bone("a")) + ":root\n:skin\n", false, "", nullptr},
        {"eight dofs", Skeleton(Bone("a", "    dof tx ty tz rx ry rz rx ry\n")), false,
         "Too many degrees of freedom\n", nullptr},
        {"seven order tokens", ":root\n  order TX TY TZ RX RY RZ TX\n:skin\n", false,
         "Too many degrees of freedom\n", nullptr},
        {"unknown axis order", Skeleton(Bone("a", "    axis 0 0 0 ABC\n")), false, "Unknown rotation order\n", nullptr},
        {"hierarchy cycle", Skeleton(Bone("a") + Bone("b"), "    a b\n    b a\n"), false, "", nullptr},
        {"bone below itself", Skeleton(Bone("a"), "    a a\n"), false, "", nullptr},
        {"unknown child", Skeleton(Bone("a"), "    a tail\n"), false, "Unknown child bone name (tail)\n", nullptr},
        {"names cut at 50", Skeleton(Bone(longName) + Bone(otherName), longName + " " + otherName + "\n"), true, "",
         [&](const KZelAsfScene& asf) {
             // Every mention of a name reads its first 50 characters.
             ASSERT_EQ(asf.mRoot->GetChildCount(), 1);
             // The b bone hangs below this one, so the hierarchy line found both although it
             // spells out all 300 characters.
             const KZelAsfNode& bone = *asf.mRoot->GetChild(0);
             EXPECT_EQ(std::string(bone.mName.Buffer()), longName.substr(0, 50));
             ASSERT_EQ(bone.GetChildCount(), 1);
             EXPECT_EQ(std::string(bone.GetChild(0)->mName.Buffer()), otherName.substr(0, 50));
         }},
    };
    for (const AsfCase& test : cases) {
        SCOPED_TRACE(test.mName);
        gMessages.clear();
        // A skeleton of its own for each case, so that a failed read leaves nothing for the next.
        KZelAsfScene asf;
        EXPECT_EQ(ReadAsf(asf, test.mText), test.mReads);
        if (*test.mMessage) {
            // The fallback text is needed because back() must not be called on an empty vector.
            EXPECT_TRUE(Said(test.mMessage)) << (gMessages.empty() ? "no message" : gMessages.back());
        }
        if (test.mReads && test.mCheck)
            test.mCheck(asf);
    }
}

TEST_F(AsfTest, ReadsTheWalkerWithLimitPairsOnTheirOwnLines)
{
    KZelAsfScene asf;
    ASSERT_TRUE(ReadAsf(asf, zeltest::kWalkerAsf));
    // front() is evaluated only when the check fails, and then the list has an entry.
    EXPECT_TRUE(gMessages.empty()) << gMessages.front();
    EXPECT_STREQ(asf.mName, "walker");
    EXPECT_EQ(asf.mLengthUnit, 0.45);
    KZelAsfNode* femur = asf.mRoot->FindByName("lfemur");
    ASSERT_NE(femur, nullptr);
    // The dummy lhip is still the parent here, because ReadAsf keeps bones without dofs; an import
    // puts the femur directly below the root.
    EXPECT_EQ(std::string(femur->mParent->mName.Buffer()), "lhip");
    const double expected[3][2] = {{-160, 20}, {-70, 70}, {-60, 70}};
    // mLimits is indexed by the kind of dof and not by its place in the file, then by 0 for the
    // lower and 1 for the upper bound.
    const int kinds[3] = {KZelAsfNode::eRX, KZelAsfNode::eRY, KZelAsfNode::eRZ};
    for (int i = 0; i < 3; ++i) {
        EXPECT_EQ(femur->mLimits[kinds[i]][0], expected[i][0]);
        EXPECT_EQ(femur->mLimits[kinds[i]][1], expected[i][1]);
    }
    const KZelAsfNode* foot = asf.mRoot->FindByName("lfoot");
    ASSERT_NE(foot, nullptr);
    // The pairs go to the dofs in the order they are listed: with dof rx rz, (-45 45) belongs to
    // rx and (-inf inf) to rz.
    EXPECT_FALSE(foot->mLimitActive[KZelAsfNode::eRZ][0]);
    EXPECT_TRUE(foot->mLimitActive[KZelAsfNode::eRX][1]);
}

TEST_F(AsfTest, HierarchyMovesBonesOnceAndSkipsTheRootLine)
{
    KZelAsfScene asf;
    const std::string text =
        Skeleton(Bone("pelvis") + Bone("lhip") + Bone("lfemur") + Bone("rhip"),
                 "    root pelvis lhip\n    lhip lfemur\n    rhip lfemur\n");
    ASSERT_TRUE(ReadAsf(asf, text));
    // The line for lhip moved the femur first, so the later line for rhip leaves it where it is.
    EXPECT_EQ(std::string(asf.mRoot->FindByName("lfemur")->mParent->mName.Buffer()), "lhip");
    // All bones start below the root, so the root line has nothing to move.
    EXPECT_EQ(asf.mRoot->FindByName("pelvis")->mParent, asf.mRoot);
}

TEST_F(AsfTest, HierarchyBoneNamesMayBeginWithItsKeywords)
{
    KZelAsfScene asf;
    // Comparing only the first letters with begin and end would take the endeffector line for the
    // end of the section, and tip and hand would never be moved.
    const std::string text = Skeleton(Bone("pelvis") + Bone("endeffector") + Bone("beginning") + Bone("tip") +
                                          Bone("hand"),
                                      "    root pelvis\n    pelvis endeffector beginning\n    endeffector tip\n"
                                      "    beginning hand\n");
    ASSERT_TRUE(ReadAsf(asf, text));
    const std::pair<const char*, const char*> links[] = {
        {"pelvis", "root"}, {"endeffector", "pelvis"}, {"beginning", "pelvis"}, {"tip", "endeffector"},
        {"hand", "beginning"}};
    for (const auto& [child, parent] : links)
        EXPECT_STREQ(asf.mRoot->FindByName(child)->mParent->mName.Buffer(), parent) << child;
    // None of these lines may draw a warning about keywords either.
    EXPECT_TRUE(gMessages.empty()) << gMessages.front();
}

// ---------------------------------------------------------------------------------------
// Scenes

TEST_F(AsfTest, WalkerImportsUnderItsReferenceNodeWithRestPivots)
{
    ASSERT_TRUE(Import(Write("walker.asf", zeltest::kWalkerAsf)));
    KZelNode* reference = mScene->GetRootNode()->GetChild(0);
    ASSERT_NE(reference, nullptr);
    // The prefix is the name given in the file, not the file name.
    EXPECT_STREQ(reference->GetName(), "walker:reference");
    ASSERT_EQ(ChildNames(reference), std::vector<std::string>{"root"});
    KZelNode* root = reference->GetChild(0);
    // lhip has no dof: its child takes its place, its offset added.
    ASSERT_EQ(ChildNames(root), std::vector<std::string>{"lfemur"});
    KZelNode* femur = root->GetChild(0);
    ASSERT_EQ(ChildNames(femur), std::vector<std::string>{"lfoot"});
    KZelNode* foot = femur->GetChild(0);

    // Starts at a value other than the expected one, so a call that sets nothing is noticed.
    ERotationOrder order = eEulerXYZ;
    foot->GetRotationOrder(KZelNode::eSourcePivot, order);
    // The foot has no ry, so Y is put in front and X still comes before Z.
    EXPECT_EQ(order, eEulerYXZ); // rx then rz
    EXPECT_TRUE(femur->GetRotationActive());
    const KZelVector4& femurOffset = femur->GetRotationOffset(KZelNode::eSourcePivot);
    // The offset of the removed lhip, 2 along x, passes to the femur: 2 * 5.644 = 11.29.
    EXPECT_NEAR(femurOffset[0], 2 * kUnit, 1e-9);
    EXPECT_NEAR(femurOffset[1], 0.0, 1e-9);
    // The bone's axis, 20 degrees about z, becomes the pre-rotation, so a rotation of zero is the
    // rest pose.
    EXPECT_NEAR(femur->GetPreRotation(KZelNode::eSourcePivot)[2], 20.0, 1e-9);
    // The femur's bone, in the femur's axes.
    const double pi = std::acos(-1.0);
    const KZelVector4& footOffset = foot->GetRotationOffset(KZelNode::eSourcePivot);
    // The femur points along 0 -1 0 in the file, and turning that by -20 degrees about z brings it
    // into the femur's axes: -39.51 * sin 20 = -13.51 in x and -39.51 * cos 20 = -37.13 in y.
    EXPECT_NEAR(footOffset[0], -7 * kUnit * std::sin(20 * pi / 180), 1e-9);
    EXPECT_NEAR(footOffset[1], -7 * kUnit * std::cos(20 * pi / 180), 1e-9);
    // The foot's axis is 0 in the file's terms, so below a femur turned by 20 it has to turn back
    // by 20.
    EXPECT_NEAR(foot->GetPreRotation(KZelNode::eSourcePivot)[2], -20.0, 1e-9);
    // The whole rest pose lies in the pivots, so the local values are free for the motion.
    for (KZelNode* node : {root, femur, foot}) {
        EXPECT_EQ(node->LclTranslation.Get(), zelVectorTemplate3<double>(0, 0, 0)) << node->GetName();
        EXPECT_EQ(node->LclRotation.Get(), zelVectorTemplate3<double>(0, 0, 0)) << node->GetName();
    }

    // A leaf of positive length ends at its tip.
    ASSERT_EQ(ChildNames(foot), std::vector<std::string>{"lfoot_End"});
    const KZelVector4& tip = foot->GetChild(0)->GetRotationOffset(KZelNode::eSourcePivot);
    // The foot's length of 1.5 along z gives 8.47. Its own axis is 0, so the direction needs no
    // turning.
    EXPECT_NEAR(tip[2], 1.5 * kUnit, 1e-9);
    EXPECT_NE(foot->GetChild(0)->GetSkeleton(), nullptr);

    // The skeleton stays for the motion files.
    ASSERT_NE(mSettings->mImportMotionInfo.mAsfScene, nullptr);
    EXPECT_STREQ(mSettings->mImportMotionInfo.mAsfScene->mName, "walker");
}

TEST_F(AsfTest, WithoutANameTheReferenceIsCalledAsf)
{
    ASSERT_TRUE(Import(Write("anonymous.asf", Skeleton(Bone("a")))));
    EXPECT_STREQ(mScene->GetRootNode()->GetChild(0)->GetName(), "ASF:reference");
}

TEST_F(AsfTest, RemovingDummiesAppendsTheirChildrenInReverseOrder)
{
    const std::string text = Skeleton(Bone("a", "    dof rx\n") + Bone("hub") + Bone("x", "    dof rx\n") +
                                          Bone("y", "    dof rx\n") + Bone("b", "    dof rx\n"),
                                      "    hub x y\n");
    ASSERT_TRUE(Import(Write("hub.asf", text)));
    KZelNode* root = Node("root");
    ASSERT_NE(root, nullptr);
    // The hub is taken out and its children are added behind b, the last one first: a, hub, b with
    // x and y below hub becomes a, b, y, x.
    EXPECT_EQ(ChildNames(root), (std::vector<std::string>{"a", "b", "y", "x"}));
    // Kept when asked.
    KZelScene* kept = KZelScene::Create(mManager, "kept");
    // The option is set in the callback, after the options step.
    ASSERT_TRUE(Import(Write("hub.asf", text), kept, true, [](KZelIOSettings& settings) {
        settings.SetBoolProp("Import|AdvOptGrp|FileFormat|Acclaim_ASF|MotionDummyNodes", true);
    }));
    EXPECT_EQ(ChildNames(Node("hub", kept)), (std::vector<std::string>{"x", "y"}));
    kept->Destroy();
}

TEST_F(AsfTest, MotionLimitsGiveTheNodesTheirRotationLimits)
{
    ASSERT_TRUE(Import(Write("walker.asf", zeltest::kWalkerAsf), nullptr, true, [](KZelIOSettings& settings) {
        settings.SetBoolProp("Import|AdvOptGrp|FileFormat|Acclaim_ASF|MotionLimits", true);
    }));
    KZelNodeLimits& limits = Node("lfemur")->GetLimits();
    EXPECT_TRUE(limits.GetRotationLimitActive());
    // The walker's pairs for rx, ry and rz are split by side: the lower bounds -160, -70 and -60
    // here, the upper bounds 20, 70 and 70 below.
    EXPECT_EQ(limits.mRotationLimits.GetLimitMin(), KZelVector4(-160, -70, -60, 0));
    EXPECT_EQ(limits.mRotationLimits.GetLimitMax(), KZelVector4(20, 70, 70, 0));
    // Without the option, none.
    KZelScene* plain = KZelScene::Create(mManager, "plain");
    ASSERT_TRUE(Import(Write("walker.asf", zeltest::kWalkerAsf), plain));
    EXPECT_FALSE(Node("lfemur", plain)->GetLimits().mRotationLimits.GetLimitSomethingActive());
    plain->Destroy();
}

TEST_F(AsfTest, DuplicateBoneNamesFailAndHandOverNoSkeleton)
{
    EXPECT_FALSE(Import(Write("twins.asf", Skeleton(Bone("twin", "    dof rx\n") + Bone("twin", "    dof rx\n")))));
    EXPECT_EQ(mErrorId, 0);
    // The id stays 0, so the name in the error text is what tells the user which bone is at fault.
    EXPECT_NE(mErrorText.find("twin"), std::string::npos) << mErrorText;
    // Neither a skeleton for later motions nor any node in the scene may remain from the failed
    // import.
    EXPECT_EQ(mSettings->mImportMotionInfo.mAsfScene, nullptr);
    EXPECT_EQ(mScene->GetRootNode()->GetChildCount(), 0);
}

TEST_F(AsfTest, OnlyRegularFilesAreRead)
{
    const std::string folder = mFolder / "folder.asf";
    // A folder with the right extension passes for a skeleton by name alone, so the refusal has to
    // come from the kind of file.
    std::filesystem::create_directory(folder);
    EXPECT_FALSE(Import(folder));
    EXPECT_EQ(mErrorId, 3) << mErrorText;
    EXPECT_EQ(mSettings->mImportMotionInfo.mAsfScene, nullptr);
}

TEST_F(AsfTest, BothRestFlagsOffPutTheRestIntoTheLocalValues)
{
    ASSERT_TRUE(Import(Write("walker.asf", zeltest::kWalkerAsf), nullptr, true, [](KZelIOSettings& settings) {
        // The two flags choose where the rest pose goes: the first moves the offset from the pivot
        // to the local translation, the second moves the axis from the pre-rotation to the local
        // rotation.
        settings.SetBoolProp("Import|AdvOptGrp|FileFormat|Acclaim_ASF|MotionBaseTInOffset", false);
        settings.SetBoolProp("Import|AdvOptGrp|FileFormat|Acclaim_ASF|MotionBaseRInPrerotation", false);
    }));
    KZelNode* femur = Node("lfemur");
    KZelNode* foot = Node("lfoot");
    EXPECT_NEAR(femur->LclTranslation.Get()[0], 2 * kUnit, 1e-9);
    EXPECT_NEAR(femur->LclRotation.Get()[2], 20.0, 1e-9);
    EXPECT_NEAR(foot->LclRotation.Get()[2], -20.0, 1e-9);
    // The pivots must be back at their defaults, or the rest would be applied twice.
    EXPECT_EQ(femur->GetRotationOffset(KZelNode::eSourcePivot), KZelVector4(0, 0, 0, 1));
    EXPECT_EQ(femur->GetPreRotation(KZelNode::eSourcePivot)[2], 0.0);
    // The joints stand where the default flags put them.
    const KZelVector4 footAt = foot->EvaluateGlobalTransform().GetT();
    // The foot's local offset of -13.51 and -37.13, turned by the femur's 20 degrees, is 0 and
    // -39.51. Added to the femur's 11.29 along x, that puts the joint at 11.29 and -39.51.
    EXPECT_NEAR(footAt[0], 2 * kUnit, 1e-9);
    EXPECT_NEAR(footAt[1], -7 * kUnit, 1e-9);
}

} // namespace
