/*
 * Checks reading and writing of HTR motion text, both in the file class alone and through a whole
 * import or export. The header and section tests hand a string to KZelFileMotionAnalysisHtr and
 * compare its segments and the messages it sends back through callbacks. The import tests write
 * the text to disk, import it and inspect nodes, curves, take and rest pose. The export tests
 * build or import a skeleton, select its top node, export, and compare the bytes or import the
 * result again. Many texts are glued together from section strings, so the expected line numbers
 * and values depend on the exact lines in those strings.
 */
#include "motion_support.h"

#include "../support/decimalcommalocale.h"

#include "formats/motion/kzelfilemotionanalysishtr.h"
#include "math/kgekernels.h"
#include "math/kmeuler.h"
#include "scene/kzelglobalsettings.h"
#include "scene/kzellimitsutilities.h"
#include "scene/kzelpose.h"
#include "scene/kzeltakeinfo.h"

#include <filesystem>

using namespace zelsdk_2012_0;
using zeltest::Frame;
using zeltest::MotionTest;

namespace {

// Every section and header key, a comment, and frame sections in another order than the
// hierarchy's.
const char kRun[] = "# a run, in millimetres\n"
                    "[Header]\n"
                    "FileType htr\n"
                    "DataType HTRS\n"
                    "FileVersion 1\n"
                    "NumSegments 3 NumFrames 2\n"
                    "DataFrameRate 30\n"
                    "EulerRotationOrder ZYX\n"
                    "CalibrationUnits mm\n"
                    "RotationUnits Degrees\n"
                    "GlobalAxisofGravity Y\n"
                    "BoneLengthAxis Y\n"
                    "ScaleFactor 1.0\n"
                    "\n"
                    "[SegmentNames&Hierarchy]\n"
                    "Hips\tGLOBAL\n"
                    "Chest\tHips\n"
                    "Head\tChest\n"
                    "[BasePosition]\n"
                    "Hips\t100\t900\t0\t0\t0\t0\t100\n"
                    "Chest\t0\t100\t0\t0\t90\t0\t300\n"
                    "Head\t0\t300\t0\t0\t0\t0\t200\n"
                    "[Head]\n"
                    "1\t0\t0\t0\t0\t0\t10\t1.0\n"
                    "2\t0\t0\t0\t0\t0\t20\t1.0\n"
                    "[Hips]\n"
                    "1\t10\t0\t0\t0\t0\t0\t1.0\n"
                    "2\t20\t0\t5\t0\t179\t0\t1.0\n"
                    "[Chest]\n"
                    "1\t0\t0\t0\t10\t0\t0\t2.0\n"
                    "2\t0\t0\t0\t20\t0\t0\t3.0\n"
                    "[EndOfFile]\n";

// Global because the file class takes a plain function pointer as callback, which can carry no
// fixture pointer. Errors and warnings land in the same list, in the order they are raised, so a
// test compares both kinds at once.
std::vector<std::string> gMessages;
void Collect(const char* message) { gMessages.push_back(message); }

class HtrTest : public MotionTest
{
protected:
    void SetUp() override
    {
        // An ASSERT inside the base SetUp returns from that function alone. The wrapper makes this
        // SetUp stop too, so that no test runs on a half-built fixture.
        ASSERT_NO_FATAL_FAILURE(MotionTest::SetUp());
        // The list outlives each test, so messages left by an earlier one would otherwise break
        // the comparisons.
        gMessages.clear();
    }

    /// The file read by the file class alone, with messages, and the fixture's options.
    bool ReadHeader(KZelFileMotionAnalysisHtr& file, const std::string& text)
    {
        const std::string path = Write("header.htr", text);
        file.SetIOSettings(mSettings);
        file.SetErrorCallback(&Collect);
        file.SetWarningCallback(&Collect);
        // The result is false for a failed open as well as for a failed read; ReadMain is not
        // reached when Open fails. Tests that need to tell these apart look at gMessages.
        return file.Open(path.c_str(), "r") && file.ReadMain();
    }

    // A null curve gives an empty vector, so a missing curve shows up as a failed comparison
    // instead of a crash.
    static std::vector<float> KeyValues(KZelAnimCurve* curve)
    {
        std::vector<float> values;
        for (int i = 0; curve && i < curve->KeyGetCount(); ++i)
            values.push_back(curve->KeyGetValue(i));
        return values;
    }
};

std::string Header(const std::string& keys)
{
    return "[Header]\nNumSegments 1\nNumFrames 0\n" + keys + "\n[SegmentNames&Hierarchy]\nA\tGLOBAL\n[BasePosition]\n";
}

TEST_F(HtrTest, HeaderUnitsScaleTheBasePositions)
{
    struct Case
    {
        const char* mKeys;
        const char* mBase;
        // Expected results are in centimetres and degrees, whatever units the header names.
        double mTranslationX;
        double mRotationX;
        double mLength;
    };
    // The scale factor divides: 10 inches are 25.4 cm, and a factor of 2 leaves 12.7. That row
    // also spells its keys in lower case, which must make no difference. Translation and bone
    // length take the same conversion, while the radians row turns pi/2 into 90 degrees.
    const Case cases[] = {
        {"CalibrationUnits mm", "A\t100\t0\t0\t0\t0\t0\t10\n", 10.0, 0.0, 1.0},
        {"CalibrationUnits cm", "A\t100\t0\t0\t0\t0\t0\t10\n", 100.0, 0.0, 10.0},
        {"calibrationunits in\nscalefactor 2", "A\t10\t0\t0\t0\t0\t0\t10\n", 12.7, 0.0, 12.7},
        {"CalibrationUnits feet", "A\t100\t0\t0\t0\t0\t0\t10\n", 10.0, 0.0, 1.0}, // millimetres stay
        {"RotationUnits Radians", "A\t0\t0\t0\t1.5707963267948966\t0\t0\t0\n", 0.0, 90.0, 0.0},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.mKeys);
        KZelFileMotionAnalysisHtr file(true);
        ASSERT_TRUE(ReadHeader(file, Header(c.mKeys) + c.mBase + "[A]\n"));
        ASSERT_EQ(file.GetSegmentCount(), 1);
        const KZelHtrSegment& segment = *file.GetSegment(0);
        EXPECT_NEAR(segment.mBaseTranslation[0], c.mTranslationX, 1e-12);
        EXPECT_NEAR(segment.mBoneLength, c.mLength, 1e-12);
        // The segment holds its base rotation as a matrix, so it is turned back into angles to
        // compare with the table.
        double euler[3];
        KgeRMatrixToEulerXYZ(euler, segment.mBaseRotation);
        EXPECT_NEAR(euler[0], c.mRotationX, 1e-9);
    }
    EXPECT_EQ(gMessages, std::vector<std::string>{"HTR read warning (line 5): Unknown calibration units"});
}

TEST_F(HtrTest, EulerOrdersTurnEachAngleAboutItsAxis)
{
    // The position in this list matters: entry i must match entry i of smEulerOrderCodes. Sorting
    // or extending one without the other breaks the test.
    const char* orders[] = {"ZYX", "YXZ", "XZY", "ZXY", "YZX", "XYZ"};
    for (int i = 0; i < 6; ++i) {
        SCOPED_TRACE(orders[i]);
        KZelFileMotionAnalysisHtr file(false);
        // With one angle set and the other two zero, the order cannot change the result. What this
        // checks is that the first angle column belongs to X under each order name, and is not
        // handed to the axis named by the first letter.
        ASSERT_TRUE(ReadHeader(file, Header(std::string("EulerRotationOrder ") + orders[i]) +
                                         "A\t0\t0\t0\t30\t0\t0\t0\n[A]\n"));
        EXPECT_EQ(file.GetRotationOrderCode(), KZelFileMotionAnalysisHtr::smEulerOrderCodes[i]);
        double euler[3];
        KgeRMatrixToEulerXYZ(euler, file.GetSegment(0)->mBaseRotation);
        EXPECT_NEAR(euler[0], 30.0, 1e-9) << "an X angle alone turns about X in every order";
        EXPECT_NEAR(euler[1], 0.0, 1e-9);
    }
    // "XYZ" reads its letters backwards: the Z angle first, then Y, then X.
    KZelFileMotionAnalysisHtr both(false);
    // Two angles of 90 degrees are needed here, because rotations about different axes give
    // different matrices when swapped, while a single angle looks the same in any order.
    ASSERT_TRUE(ReadHeader(both, Header("EulerRotationOrder XYZ") + "A\t0\t0\t0\t90\t90\t0\t0\n[A]\n"));
    double aboutX[16], aboutY[16], expected[16];
    KgeMatrixIdentity(aboutX);
    KgeMatrixIdentity(aboutY);
    KgeMatrixIdentity(expected);
    KgeEulerXYZToRMatrix(aboutX, 90.0, 0.0, 0.0);
    KgeEulerXYZToRMatrix(aboutY, 0.0, 90.0, 0.0);
    // The Y turn applies first, so its matrix is the right-hand factor. Swapping the two arguments
    // would describe the opposite order.
    KgeRMatrixMult(expected, aboutX, aboutY);
    // These nine indices are the 3x3 rotation part of the 4x4 matrix; the fourth row and column
    // are left out of the comparison.
    for (const int e : {0, 1, 2, 4, 5, 6, 8, 9, 10})
        EXPECT_NEAR(both.GetSegment(0)->mBaseRotation[e], expected[e], 1e-12) << e;
}

TEST_F(HtrTest, SectionErrorsAreReported)
{
    const std::string header = "[Header]\nNumSegments 2\nNumFrames 1\n";
    const std::string hierarchy = "[SegmentNames&Hierarchy]\nA\tGLOBAL\nB\tA\n";
    const std::string base = "[BasePosition]\nA\t0\t0\t0\t0\t0\t0\t1\nB\t0\t1\t0\t0\t0\t0\t1\n";
    struct Case
    {
        const char* mWhat;
        std::string mText;
        bool mRead;
        // The full list in order, not a selection. An empty list next to a false mRead means that
        // the read fails without a message, as for a base line whose name does not match the
        // hierarchy.
        std::vector<std::string> mMessages;
    };
    const Case cases[] = {
        {"the whole", header + hierarchy + base + "[A]\n", true, {}},
        {"hierarchy first", hierarchy + base, false, {"HTR read error (line 2): Header not found"}},
        {"base first", header + base, false, {"HTR read error (line 5): Hierarchy not found"}},
        {"two of three", "[Header]\nNumSegments 3\n" + hierarchy + base, false,
         {"HTR read error (line 7): Bad segment count"}},
        {"more lines than segments", header + hierarchy + "C\tB\n" + base + "[A]\n", true, {}},
        {"no frames", header + hierarchy + base + "[EndOfFile]\n", false,
         {"HTR read error (line 11): Animation data not found"}},
        {"a base line of another name", header + hierarchy + "[BasePosition]\nB\t0\t0\t0\t0\t0\t0\t1\n", false, {}},
        {"keys in any case", "[header]\nfiletype HTR\nnumsegments 2 numframes 1\n" + hierarchy + base + "[A]\n",
         true, {}},
        {"a short base line", header + hierarchy + "[BasePosition]\nA\t0\t0\t0\t0\t0\n", false,
         {"HTR read error (line 9): Can't read segment length",
          "HTR read error (line 9): Unexpected end of file"}},
        {"a hierarchy at the end", header + "[SegmentNames&Hierarchy]\n", false,
         {"HTR read error (line 5): Can't read segment name", "HTR read error (line 5): Can't read parent name",
          "HTR read error (line 5): Unexpected end of file"}},
        {"grads", "[Header]\nRotationUnits Grads\n", false, {"HTR read error (line 3): Unknown rotation units"}},
        {"no segments", "[Header]\nNumSegments 0\n", false, {"HTR read error (line 3): Can't read segment count"}},
        {"scale 0", "[Header]\nScaleFactor 0\n", false, {"HTR read error (line 3): Can't read scale factor"}},
        {"an unknown data type", "[Header]\nDataType GTR\n", false, {"HTR read error (line 3): Unknown data type"}},
        {"a header to the end", "[Header]\nNumSegments 2\n", false, {"HTR read error (line 3): Unexpected end of file"}},
    };
    // Opening read the first line already, and the full read goes on counting from there: the
    // messages name the line one further than its place in the file.
    for (const Case& c : cases) {
        SCOPED_TRACE(c.mWhat);
        gMessages.clear();
        KZelFileMotionAnalysisHtr file(true);
        // EXPECT rather than ASSERT, so that one wrong case does not hide the rows after it.
        EXPECT_EQ(ReadHeader(file, c.mText), c.mRead);
        EXPECT_EQ(gMessages, c.mMessages);
    }
}

TEST_F(HtrTest, TheOptionsPreScanReadsTheHeaderOnly)
{
    const char kReference[] = "Import|AdvOptGrp|FileFormat|MotionAnalysis_HTR|MotionCreateReferenceNode";
    // Set to false beforehand so that finding it true later shows that ReadOptions switched it on.
    mSettings->SetBoolProp(kReference, false);
    KZelFileMotionAnalysisHtr file(false);
    file.SetIOSettings(mSettings);
    ASSERT_TRUE(file.Open(Write("run.htr", kRun).c_str(), "r"));
    ASSERT_TRUE(file.ReadOptions());
    EXPECT_EQ(mSettings->GetIntProp(zeltest::kImportFrameCount, 0), 2);
    EXPECT_EQ(mSettings->GetDoubleProp(zeltest::kImportFrameRate, 0.0), 30.0);
    EXPECT_EQ(mSettings->mImportMotionInfo.mTimeMode, KTime::eTimeMode30);
    EXPECT_TRUE(mSettings->GetBoolProp(kReference, false));
    // The header announces three segments, but none exist yet, because the pre-scan stops before
    // the hierarchy.
    EXPECT_EQ(file.GetSegmentCount(), 0);
    // The same open file must still read completely after the pre-scan, so ReadOptions may not
    // leave it at a position from which ReadMain fails.
    EXPECT_TRUE(file.ReadMain());
    EXPECT_EQ(file.GetSegmentCount(), 3);

    mSettings->SetBoolProp(kReference, false);
    KZelFileMotionAnalysisHtr bare(false);
    bare.SetIOSettings(mSettings);
    // The header has to be the first section. Here it comes second, so the pre-scan fails, yet the
    // reference node option is switched on all the same.
    ASSERT_TRUE(bare.Open(Write("bare.htr", "[SegmentNames&Hierarchy]\n[Header]\n").c_str(), "r"));
    EXPECT_FALSE(bare.ReadOptions());
    EXPECT_TRUE(mSettings->GetBoolProp(kReference, false));
}

TEST_F(HtrTest, AFileBecomesASkeletonWithARestPoseAndOneTake)
{
    ASSERT_TRUE(Import(Write("run.htr", kRun))) << mErrorText;
    // The reference node is an extra parent above the file's root segment; it has no line in the
    // file.
    KZelNode* reference = Node("HTR:reference");
    ASSERT_NE(reference, nullptr);
    KZelNode* hips = Node("Hips");
    ASSERT_NE(hips, nullptr);
    EXPECT_EQ(hips->GetParent(), reference);
    KZelNode* chest = Node("Chest");
    KZelNode* head = Node("Head");
    ASSERT_NE(head, nullptr);
    // Head has no child segment, so the import adds an end node below it.
    KZelNode* end = Node("Head_End");
    ASSERT_NE(end, nullptr);
    EXPECT_EQ(end->GetParent(), head);
    EXPECT_EQ(chest->GetSkeleton()->GetSkeletonType(), KZelSkeleton::eSkeletonLimbNode);

    // Millimetres become centimetres; the base position goes to the pivots.
    EXPECT_EQ(hips->GetRotationOffset(KZelNode::eSourcePivot)[0], 10.0);
    EXPECT_EQ(hips->GetRotationOffset(KZelNode::eSourcePivot)[1], 90.0);
    EXPECT_NEAR(chest->GetPreRotation(KZelNode::eSourcePivot)[1], 90.0, 1e-9);
    // With the base in the pivots, the local translation stays at zero and the curves carry just
    // the frame values: 10 mm on the first frame line becomes a key of 1.0, not 11.0.
    EXPECT_EQ(hips->LclTranslation.Get()[0], 0.0);

    // Keys follow the frame lines of each section, wherever it stands.
    EXPECT_EQ(KeyValues(Curve(hips->LclTranslation, 0)), (std::vector<float>{1.0f, 2.0f}));
    EXPECT_NEAR(Curve(hips->LclTranslation, 2)->KeyGetValue(1), 0.5f, 1e-6f);
    EXPECT_NEAR(Curve(hips->LclRotation, 1)->KeyGetValue(1), 179.0f, 1e-3f);
    EXPECT_NEAR(Curve(chest->LclRotation, 0)->KeyGetValue(1), 20.0f, 1e-4f);
    // [Head] is the first frame section although Head is the last segment in the hierarchy, so
    // sections must be matched by name. Matching by position would give this motion to Hips.
    EXPECT_NEAR(Curve(head->LclRotation, 2)->KeyGetValue(1), 20.0f, 1e-4f);
    // Chest has 2.0 and 3.0 in its last column, so a reader that used the column would not produce
    // these ones.
    EXPECT_EQ(KeyValues(Curve(chest->LclScaling, 0)), (std::vector<float>{1.0f, 1.0f})) << "the scale column is not used";
    // Frame lines count from 1 and scene frames from 0, so the second line lands on frame 1. The
    // take below ends there for the same reason.
    EXPECT_EQ(Curve(hips->LclTranslation, 0)->GetKFCurve()->KeyGetTime(1), Frame(1));
    EXPECT_EQ(end->LclTranslation.Get()[0], 1.0) << "an end node after a frame lies along X";

    // The file is called run.htr, and the stack and take carry that name without the extension.
    EXPECT_STREQ(mScene->ActiveAnimStackName.Get().Buffer(), "run");
    const KZelTakeInfo* take = mScene->GetTakeInfo(KString("run"));
    ASSERT_NE(take, nullptr);
    EXPECT_EQ(take->mLocalTimeSpan.GetStop(), Frame(1));

    KZelPose* pose = KZelFileMotionAnalysisHtr::FindRestPose(mScene, "HTR:reference");
    ASSERT_NE(pose, nullptr);
    EXPECT_TRUE(pose->IsRestPose());
    // One entry for each of the three segments; the reference node and the end node are not
    // counted in.
    ASSERT_EQ(pose->GetCount(), 3);
    const int chestEntry = pose->Find(chest);
    ASSERT_GE(chestEntry, 0);
    EXPECT_TRUE(pose->IsLocalMatrix(chestEntry));
    // Row 3 of the matrix holds the translation. The entry is local, so this is Chest's own base
    // of 100 mm, or 10 cm, without the 90 cm of Hips below it.
    EXPECT_NEAR(pose->GetMatrix(chestEntry).GetRow(3)[1], 10.0, 1e-12);
}

// The counterpart to the default import: with both base options off, the base must be merged into
// the local transform and its curves, and the pivots stay empty.
TEST_F(HtrTest, BaseOptionsOffPutTheBaseInTheTransform)
{
    ASSERT_TRUE(Import(Write("run.htr", kRun), nullptr, true, [](KZelIOSettings& settings) {
        settings.SetBoolProp("Import|AdvOptGrp|FileFormat|MotionAnalysis_HTR|MotionBaseTInOffset", false);
        settings.SetBoolProp("Import|AdvOptGrp|FileFormat|MotionAnalysis_HTR|MotionBaseRInPrerotation", false);
        settings.SetBoolProp("Import|AdvOptGrp|FileFormat|MotionAnalysis_HTR|MotionCreateReferenceNode", false);
        settings.SetIntProp(zeltest::kImportFrameCount, 1);
    })) << mErrorText;
    KZelNode* hips = Node("Hips");
    EXPECT_EQ(hips->GetParent(), mScene->GetRootNode());
    // Hips has a base of 100 mm and a first frame of 10 mm, so the local value is 10.0 and the
    // curve gives 10 + 1 = 11.
    EXPECT_EQ(hips->LclTranslation.Get()[0], 10.0);
    EXPECT_EQ(hips->GetRotationOffset(KZelNode::eSourcePivot)[0], 0.0);
    // One frame: the constant key reducer of the global curve settings leaves the value alone.
    EXPECT_EQ(Curve(hips->LclTranslation, 0)->Evaluate(Frame(0)), 11.0f) << "the base is added";
    KZelNode* chest = Node("Chest");
    EXPECT_NEAR(chest->LclRotation.Get()[1], 90.0, 1e-9);
    // 10 about X in the frame, after the base's 90 about Y.
    double frame[16], base[16], composed[16];
    KgeMatrixIdentity(frame);
    KgeMatrixIdentity(base);
    KgeEulerXYZToRMatrix(frame, 10.0, 0.0, 0.0);
    KgeEulerXYZToRMatrix(base, 0.0, 90.0, 0.0);
    KgeMatrixIdentity(composed);
    // Rotations cannot be merged by adding angles, so the base matrix is multiplied by the frame
    // matrix, base first. Swapping the factors would turn the frame's 10 degrees about a different
    // axis.
    KgeRMatrixMult(composed, base, frame);
    double angles[3];
    // At 90 degrees about Y, the X and Z angles can trade against each other for the same
    // rotation. The expected triple is therefore taken from the matrix and not written down as 10,
    // 90, 0.
    KgeRMatrixToEulerXYZ(angles, composed);
    for (int c = 0; c < 3; ++c)
        EXPECT_NEAR(Curve(chest->LclRotation, c)->Evaluate(Frame(0)), angles[c], 1e-3) << c;
    // Without a reference node the rest pose is found under the name of the scene's root node,
    // which is now the parent of Hips.
    EXPECT_NE(KZelFileMotionAnalysisHtr::FindRestPose(mScene, "RootNode"), nullptr);
}

TEST_F(HtrTest, ParentsMayFollowTheirChildren)
{
    // B names a parent that has not been listed yet, so parents can be resolved only after the
    // whole hierarchy is known. The frame lines use spaces where other texts use tabs; both
    // separate columns.
    const std::string text = "[Header]\nNumSegments 2\nNumFrames 1\n[SegmentNames&Hierarchy]\nB\tA\nA\tGLOBAL\n"
                             "[BasePosition]\nB\t0\t10\t0\t0\t0\t0\t1\nA\t0\t0\t0\t0\t0\t0\t1\n"
                             "[A]\n1 0 0 0 0 0 0 1\n[B]\n1 0 0 0 0 0 0 1\n";
    ASSERT_TRUE(Import(Write("late.htr", text))) << mErrorText;
    ASSERT_NE(Node("B"), nullptr);
    EXPECT_EQ(Node("B")->GetParent(), Node("A"));
}

TEST_F(HtrTest, ReadFailuresAreCorruptFiles)
{
    const std::string header = "[Header]\nNumSegments 2\nNumFrames 2\n";
    const std::string base = "[BasePosition]\nA\t0\t0\t0\t0\t0\t0\t1\nB\t0\t1\t0\t0\t0\t0\t1\n";
    const std::string both = "[SegmentNames&Hierarchy]\nA\tGLOBAL\nB\tA\n" + base;
    struct Case
    {
        const char* mWhat;
        std::string mText;
    };
    // The missing section case holds two frame sections, as many as there are segments, but both
    // are for A, so counting sections would not notice that B has none. Another case announces
    // 2000000000 frames and supplies one line, so the header's count must not be taken as proof
    // that the data exists. The duplicate names case must stay last, because the check after the
    // loop reads its message.
    const Case cases[] = {
        {"two roots", header + "[SegmentNames&Hierarchy]\nA\tX\nB\tY\n" + base + "[A]\n"},
        {"a loop", header + "[SegmentNames&Hierarchy]\nA\tB\nB\tA\n" + base + "[A]\n"},
        {"a section of no segment", header + both + "[A]\n1 0 0 0 0 0 0 1\n2 0 0 0 0 0 0 1\n[Tail]\n"},
        {"a missing section", header + both + "[A]\n1 0 0 0 0 0 0 1\n2 0 0 0 0 0 0 1\n[A]\n1 0 0 0 0 0 0 1\n"
                                              "2 0 0 0 0 0 0 1\n[EndOfFile]\n"},
        {"a short frame line", header + both + "[A]\n1 0 0 0 0 0 0\n"},
        {"fewer lines than frames", "[Header]\nNumSegments 2\nNumFrames 2000000000\n" + both + "[A]\n1 0 0 0 0 0 0 1\n"},
        {"duplicate names", header + "[SegmentNames&Hierarchy]\nA\tGLOBAL\nA\tA\n[BasePosition]\n"
                                     "A 0 0 0 0 0 0 1\nA 0 1 0 0 0 0 1\n[A]\n1 0 0 0 0 0 0 1\n2 0 0 0 0 0 0 1\n"
                                     "[A]\n1 0 0 0 0 0 0 1\n2 0 0 0 0 0 0 1\n"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.mWhat);
        // A new scene for each case, so that nodes from a failed import cannot influence the next
        // one.
        KZelScene* scene = KZelScene::Create(mManager, c.mWhat);
        EXPECT_FALSE(Import(Write("bad.htr", c.mText), scene));
        // The id is 0 for these failures, so the text is what shows that an error was recorded.
        EXPECT_EQ(mErrorId, 0);
        EXPECT_FALSE(mErrorText.empty());
    }
    // The error text still belongs to the last row of the table. The repeated name is listed once,
    // under the file's name without its folder.
    EXPECT_EQ(mErrorText, "Duplicate names found in bad.htr:\n    A");
}

TEST_F(HtrTest, LongNamesAndDeepHierarchies)
{
    // A name of 255 characters has to survive in the hierarchy, in the base line and inside the
    // brackets of its section.
    const std::string name(255, 'n');
    const std::string text = "[Header]\nNumSegments 1\nNumFrames 1\n[SegmentNames&Hierarchy]\n" + name +
                             "\tGLOBAL\n[BasePosition]\n" + name + "\t0 0 0 0 0 0 1\n[" + name +
                             "]\n1 1 2 3 0 0 0 1\n[EndOfFile]\n";
    ASSERT_TRUE(Import(Write("long.htr", text))) << mErrorText;
    KZelNode* node = Node(name.c_str());
    ASSERT_NE(node, nullptr);
    // The third translation column is 3 mm, so the Z curve gives 0.3.
    EXPECT_EQ(Curve(node->LclTranslation, 2)->Evaluate(Frame(0)), 0.3f);

    // Both sides of the depth limit: a chain of 256 segments imports and one of 257 is refused.
    for (const int depth : {256, 257}) {
        SCOPED_TRACE(depth);
        std::string chain = "[Header]\nNumSegments " + std::to_string(depth) + "\nNumFrames 0\n"
                            "[SegmentNames&Hierarchy]\nS0\tGLOBAL\n";
        std::string basePositions = "[BasePosition]\nS0 0 0 0 0 0 0 1\n";
        std::string sections = "[S0]\n";
        // Every segment hangs below the one before it, so the depth of the tree equals the segment
        // count. NumFrames is 0, which lets each section consist of its name line alone.
        for (int i = 1; i < depth; ++i) {
            chain += "S" + std::to_string(i) + "\tS" + std::to_string(i - 1) + "\n";
            basePositions += "S" + std::to_string(i) + " 0 1 0 0 0 0 1\n";
            sections += "[S" + std::to_string(i) + "]\n";
        }
        KZelScene* scene = KZelScene::Create(mManager, "chain");
        EXPECT_EQ(Import(Write("chain.htr", chain + basePositions + sections), scene), depth == 256);
    }
}

TEST_F(HtrTest, EveryCutOfAFileFailsCleanlyOrReads)
{
    const std::string text = kRun;
    // Cuts after each line in turn, keeping the line break. The text ends with a line break, so
    // the last round imports the whole file.
    for (size_t end = text.find('\n'); end != std::string::npos; end = text.find('\n', end + 1)) {
        SCOPED_TRACE(end);
        KZelScene* scene = KZelScene::Create(mManager, "cut");
        // The last frame section is complete before its file ends.
        const bool read = Import(Write("cut.htr", text.substr(0, end + 1)), scene);
        // True for two cuts: the one that drops just the closing [EndOfFile] line, and the full
        // text. Any earlier cut lacks data that the header or hierarchy announced.
        EXPECT_EQ(read, end + 1 >= text.size() - std::string("[EndOfFile]\n").size());
        if (!read) {
            EXPECT_EQ(mErrorId, 0);
            EXPECT_FALSE(mErrorText.empty());
        }
        // One scene is created per line of the text, so each is destroyed before the next round.
        scene->Destroy();
    }
}

// ---------------------------------------------------------------------------------------
// Writing

class HtrWriteTest : public HtrTest
{
protected:
    /// Hips (selected) with Chest and Chest_End below, one frame of motion.
    void BuildSkeleton()
    {
        mHips = Limb("Hips");
        // The tests that export select the top node of the skeleton first.
        mHips->SetSelected(true);
        // The offset is written as the base position, so 1.5 cm appears as 15 in the
        // [BasePosition] line.
        mHips->SetRotationOffset(KZelNode::eSourcePivot, KZelVector4(1.5, 0.0, 0.0, 1.0));
        mChest = Limb("Chest", mHips);
        // A local translation belongs to the frame lines even without keys: Chest gets 100 in its
        // frame line and 0 in its base line.
        mChest->LclTranslation.Set(zelVectorTemplate3<double>(0.0, 10.0, 0.0));
        Limb("Chest_End", mChest);
        // As a float, 1.23 is slightly more than 1.23, which is why the text shows 12.30000019
        // after the conversion to millimetres.
        Keys(mHips->LclTranslation, 0, {1.23f});
        Keys(mChest->LclRotation, 2, {45.0f});
    }

    // Both stay null until BuildSkeleton is called; SetUp does not fill them.
    KZelNode* mHips = nullptr;
    KZelNode* mChest = nullptr;
};

TEST_F(HtrWriteTest, WritesTheExpectedText)
{
    BuildSkeleton();
    const std::string path = mFolder / "out.htr";
    ASSERT_TRUE(Export(path, mScene, [](KZelIOSettings& settings) {
        settings.SetIntProp(zeltest::kExportFrameCount, 1);
    })) << mErrorText;
    // Chest_End gets no line and is not counted in NumSegments. Changing a unit, the number format
    // or the order of the header keys breaks this comparison on purpose, since it is made byte for
    // byte.
    EXPECT_EQ(zeltest::ReadBytes(path), "[Header]\n"
                                        "FileType HTR\n"
                                        "DataType HTRS\n"
                                        "FileVersion 1\n"
                                        "NumSegments 2\n"
                                        "NumFrames 1\n"
                                        "DataFrameRate 30\n"
                                        "EulerRotationOrder ZYX\n"
                                        "CalibrationUnits mm\n"
                                        "RotationUnits Degrees\n"
                                        "GlobalAxisofGravity Y\n"
                                        "BoneLengthAxis Y\n"
                                        "ScaleFactor 1.0\n"
                                        "[SegmentNames&Hierarchy]\n"
                                        "Hips\tGLOBAL\n"
                                        "Chest\tHips\n"
                                        "[BasePosition]\n"
                                        "Hips\t15\t0\t0\t0\t0\t0\t1\n"
                                        "Chest\t0\t0\t0\t0\t0\t0\t1\n"
                                        "[Hips]\n"
                                        "1\t12.30000019\t0\t0\t0\t0\t0\t1.0\n"
                                        "[Chest]\n"
                                        "1\t0\t100\t0\t0\t0\t45\t1.0\n"
                                        "[EndOfFile]\n");

    KZelScene* again = KZelScene::Create(mManager, "again");
    ASSERT_TRUE(Import(path, again)) << mErrorText;
    KZelPose* pose = KZelFileMotionAnalysisHtr::FindRestPose(again, "HTR:reference");
    ASSERT_NE(pose, nullptr);
    // Hips and Chest, the two segments that were written.
    EXPECT_EQ(pose->GetCount(), 2);
}

TEST_F(HtrWriteTest, FrameRatesAreWholeFramesPerSecond)
{
    BuildSkeleton();
    KTime second;
    second.SetSecondDouble(1.0);
    mScene->GetGlobalSettings().SetTimelineDefaultTimeSpan(KTimeSpan(KTime(), second));
    const std::string path = mFolder / "out.htr";
    ASSERT_TRUE(Export(path, mScene, [](KZelIOSettings& settings) {
        settings.mExportMotionInfo.SetTimeMode(KTime::eTimeModeNtscFull, 0.0);
    }));
    const std::string text = zeltest::ReadBytes(path);
    // The rate of 29.97 is cut to 29, not rounded to 30.
    EXPECT_NE(text.find("DataFrameRate 29\n"), std::string::npos);
    // No count chosen, and single keys span no time: the scene's second, up to the first frame
    // at or after its end (29.97 frames of it).
    EXPECT_NE(text.find("NumFrames 31\n"), std::string::npos) << text.substr(0, 300);
    EXPECT_NE(text.find("[Hips]\n1\t"), std::string::npos);
}

TEST_F(HtrWriteTest, FromGlobalPositionTakesTheRootsGlobalTransform)
{
    BuildSkeleton();
    KZelNode* holder = KZelNode::Create(mManager, "Holder");
    mScene->GetRootNode()->AddChild(holder);
    holder->AddChild(mHips);
    holder->LclTranslation.Set(zelVectorTemplate3<double>(0.0, 0.0, 2.0));
    const std::string path = mFolder / "out.htr";
    ASSERT_TRUE(Export(path, mScene, [](KZelIOSettings& settings) {
        settings.SetIntProp(zeltest::kExportFrameCount, 1);
        settings.SetBoolProp(zeltest::kExportFromGlobal, true);
    })) << mErrorText;
    // The holder's 2 cm along Z turn up as 20 in the frame line. The Y angle is a negative zero
    // and is printed with its sign, so the expected text needs the "-0".
    EXPECT_NE(zeltest::ReadBytes(path).find("[Hips]\n1\t12.30000019\t0\t20\t0\t-0\t0\t1.0\n"), std::string::npos);
}

TEST_F(HtrWriteTest, WriteFailuresKeepTheOldFile)
{
    const std::string path = Write("out.htr", "old");
    KZelNode* lone = Limb("Lone");
    lone->SetSelected(true);
    // The span runs backwards, from frame 3 to frame 1, and Lone has no keys that could supply a
    // range instead.
    mScene->GetGlobalSettings().SetTimelineDefaultTimeSpan(KTimeSpan(Frame(3), Frame(1)));
    EXPECT_FALSE(Export(path, mScene, nullptr));
    EXPECT_EQ(mErrorText, "The frame range to export holds no frame.") << "nothing animated, no span";
    EXPECT_EQ(zeltest::ReadBytes(path), "old");

    // Removes the first selected node, so that Hips is the one selected node for the second
    // export.
    lone->Destroy();
    BuildSkeleton();
    // Columns in the file are separated by blanks, so a name with a space could not be read back.
    // The backward time span is still set, yet the name error is the one expected.
    Limb("Left Arm", mChest);
    EXPECT_FALSE(Export(path, mScene, nullptr));
    EXPECT_EQ(mErrorId, 6);
    EXPECT_EQ(mErrorText, "Spaces are not allowed in HTR node names:\n    Left Arm");
    EXPECT_EQ(zeltest::ReadBytes(path), "old");
    // The folder holds out.htr and nothing else, so a failed export may leave no temporary file
    // beside it.
    EXPECT_EQ(std::distance(std::filesystem::directory_iterator(mFolder.Path()), {}), 1) << "no partial file";
}

/// Global positions of every node below the node, frame after frame.
std::vector<double> GlobalPositions(KZelNode* node, int frames)
{
    std::vector<double> positions;
    // Starts with the node itself, so its own positions come first in the result.
    std::vector<KZelNode*> pending{node};
    while (!pending.empty()) {
        KZelNode* next = pending.back();
        pending.pop_back();
        for (int f = 0; f < frames; ++f) {
            const KZelVector4 t = next->EvaluateGlobalTransform(Frame(f)).GetT();
            positions.insert(positions.end(), {t[0], t[1], t[2]});
        }
        // Children are pushed from last to first because the stack hands back the latest entry
        // first. Nodes thus come out in the same depth-first order as in Hierarchy, which keeps
        // the index of a value stable between two scenes.
        for (int i = next->GetChildCount() - 1; i >= 0; --i)
            pending.push_back(next->GetChild(i));
    }
    return positions;
}

std::vector<std::string> Hierarchy(KZelNode* node)
{
    // An entry reads "Chest<Hips", child before parent. The node must have a parent, so the
    // scene's root node cannot be passed in.
    std::vector<std::string> names{std::string(node->GetName()) + "<" + node->GetParent()->GetName()};
    for (int i = 0; i < node->GetChildCount(); ++i) {
        const std::vector<std::string> below = Hierarchy(node->GetChild(i));
        names.insert(names.end(), below.begin(), below.end());
    }
    return names;
}

TEST_F(HtrWriteTest, RoundTripsKeepTheSkeletonAndItsMotion)
{
    ASSERT_TRUE(Import(Write("run.htr", kRun))) << mErrorText;
    KZelNode* hips = Node("Hips");
    hips->SetSelected(true);
    const std::vector<std::string> hierarchy = Hierarchy(hips);
    // Taken before the export, as the reference for the scene that is imported again.
    const std::vector<double> before = GlobalPositions(hips, 2);

    const std::string path = mFolder / "again.htr";
    const auto twoFrames = [](KZelIOSettings& settings) { settings.SetIntProp(zeltest::kExportFrameCount, 2); };
    ASSERT_TRUE(Export(path, mScene, twoFrames)) << mErrorText;
    {
        // The locale object lives in this block alone. A decimal comma must not reach the file, so
        // the export under it has to match the ordinary one byte for byte.
        zeltest::DecimalCommaLocale comma;
        ASSERT_TRUE(Export(mFolder / "comma.htr", mScene, twoFrames));
    }
    EXPECT_EQ(zeltest::ReadBytes(mFolder / "comma.htr"), zeltest::ReadBytes(path));

    KZelScene* again = KZelScene::Create(mManager, "again");
    ASSERT_TRUE(Import(path, again)) << mErrorText;
    KZelNode* hipsAgain = Node("Hips", again);
    ASSERT_NE(hipsAgain, nullptr);
    EXPECT_EQ(Hierarchy(hipsAgain), hierarchy);
    const std::vector<double> after = GlobalPositions(hipsAgain, 2);
    // Checked with ASSERT because the loop below indexes both vectors by the size of the first.
    ASSERT_EQ(after.size(), before.size());
    for (size_t i = 0; i < before.size(); ++i)
        EXPECT_NEAR(after[i], before[i], 1e-4) << i;
}

} // namespace
