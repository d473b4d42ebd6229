/*
 * Checks reading and writing of Biovision motion text against small files built in memory. The
 * read tests work at two levels: KZelFileBiovision used alone, to check parsing and the frame
 * settings it leaves in the shared mSettings, and whole imports, to check the nodes, curves and
 * take that result. The write tests build or import a skeleton, export it and compare the text,
 * the error or the file left on disk. The last test joins both directions by exporting an import,
 * importing it again and comparing hierarchy and global positions.
 */
#include "motion_support.h"

#include "../support/decimalcommalocale.h"

#include "formats/motion/kzelfilebiovision.h"
#include "scene/kzellimitsutilities.h"
#include "scene/kzeltakeinfo.h"

#include <cmath>
#include <filesystem>
#include <fstream>
#include <iterator>
#include <sstream>

using namespace zelsdk_2012_0;
using zeltest::Frame;
using zeltest::MotionTest;

namespace {

// Every section of the format: the hierarchy with a root, joints and an End Site, and the
// motion with its frame count, frame time and frame lines. The hand turns about Y across 180.
const char kWalk[] = "HIERARCHY\n"
                     "ROOT Hips\n"
                     "{\n"
                     "  OFFSET 1 2 3\n"
                     "  CHANNELS 6 Xposition Yposition Zposition Zrotation Xrotation Yrotation\n"
                     "  JOINT Chest\n"
                     "  {\n"
                     "    OFFSET 0 10 0\n"
                     "    CHANNELS 3 Zrotation Xrotation Yrotation\n"
                     "    JOINT LeftHand\n"
                     "    {\n"
                     "      OFFSET 5 0 0\n"
                     "      CHANNELS 3 Zrotation Xrotation Yrotation\n"
                     "      End Site\n"
                     "      {\n"
                     "        OFFSET 2 0 0\n"
                     "      }\n"
                     "    }\n"
                     "  }\n"
                     "}\n"
                     "MOTION\n"
                     "Frames: 3\n"
                     "Frame Time: 0.0333333\n"
                     "10 20 30 90 0 0 0 30 0 0 0 179\n"
                     "11 21 31 0 0 0 0 0 0 0 0 -179\n"
                     "12 22 32 0 45 0 0 0 0 0 0 -170\n";

// Adds two helpers to the fixture. ReadHeader shares mSettings between calls, so a frame rate or
// count left by one read is still there for the next one in the same test.
class BvhTest : public MotionTest
{
protected:
    /// The file read by the file class alone, with the fixture's options.
    bool ReadHeader(KZelFileBiovision& file, const std::string& text)
    {
        // The same file name is used for each call, so a later text takes the place of the earlier
        // one.
        const std::string path = Write("header.bvh", text);
        // The settings must be attached before ReadMain, which takes a fallback frame rate from
        // them and stores the rate and count it finds.
        file.SetIOSettings(mSettings);
        return file.Open(path.c_str(), "r") && file.ReadMain();
    }

    // A null curve gives an empty list, just as a curve without keys does, so a caller comparing
    // with an empty list accepts either.
    static std::vector<float> KeyValues(KZelAnimCurve* curve)
    {
        std::vector<float> values;
        // The null test sits in the loop condition, so it comes before KeyGetCount is reached.
        for (int i = 0; curve && i < curve->KeyGetCount(); ++i)
            values.push_back(curve->KeyGetValue(i));
        return values;
    }
};

// Builds the smallest complete file: a root without channels, then the two motion lines as given.
// No frame lines follow, even for a count such as 7, because ReadMain is expected to succeed on
// the header alone.
std::string Motion(const char* frames, const char* frameTime)
{
    return std::string("HIERARCHY\nROOT Hips\n{\nOFFSET 0 0 0\nCHANNELS 0\n}\nMOTION\n") + frames + "\n" +
           frameTime + "\n";
}

// The stored rate is the inverse of the frame time brought to a whole number: 1 / 0.0333333 is
// 30.00003 and 1 / 0.0333667 is about 29.97, and both must give 30.
TEST_F(BvhTest, FrameRatesRoundToWholeRates)
{
    struct Case
    {
        const char* mFrameTime;
        double mRate;
    };
    const Case cases[] = {
        {"Frame Time: 0.0333333", 30.0}, {"Frame Time: 0.0416667", 24.0}, {"Frame Time: 0.04", 25.0},
        {"Frame Time: 0.0333667", 30.0}, {"frame time: 0.4", 2.0}, // 2.5 frames per second rounds down
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.mFrameTime);
        KZelFileBiovision file(false);
        ASSERT_TRUE(ReadHeader(file, Motion("Frames: 7", c.mFrameTime)));
        // An exact comparison is right here, since the rate must be a whole number and not merely
        // close to one.
        EXPECT_EQ(mSettings->GetDoubleProp(zeltest::kImportFrameRate, 0.0), c.mRate);
        EXPECT_EQ(mSettings->GetIntProp(zeltest::kImportFrameCount, 0), 7);
        EXPECT_EQ(file.GetFrameCount(), 7);
    }

    // A negative count is read as zero frames and is not an error.
    KZelFileBiovision negative(false);
    ASSERT_TRUE(ReadHeader(negative, Motion("Frames: -5", "Frame Time: 0.04")));
    EXPECT_EQ(negative.GetFrameCount(), 0);
    // The fallback of -1 tells a stored 0 from a count that was never stored.
    EXPECT_EQ(mSettings->GetIntProp(zeltest::kImportFrameCount, -1), 0);

    // Without a frame time the caller's rate gives the step; without that, the read fails.
    mSettings->SetDoubleProp(zeltest::kImportFrameRate, 50.0);
    // The frame time of 0 gives no rate, so the step comes from the 50 frames per second set
    // above: 1 / 50 = 0.02.
    KZelFileBiovision zero(false);
    ASSERT_TRUE(ReadHeader(zero, Motion("Frames: 1", "Frame Time: 0")));
    EXPECT_DOUBLE_EQ(zero.GetFrameTime(), 0.02);
    // The rate has to be cleared by hand, or the 50 set for the previous read would serve as the
    // fallback again.
    mSettings->SetDoubleProp(zeltest::kImportFrameRate, 0.0);
    KZelFileBiovision none(false);
    EXPECT_FALSE(ReadHeader(none, Motion("Frames: 1", "Frame Time: 0")));
}

// Each case is a whole file with one peculiarity in it, so the result can be put down to that
// peculiarity. Cases that read also check the name given to the first child.
TEST_F(BvhTest, Grammar)
{
    // Thirteen characters more than the 127 that are kept, so the cut shows in the comparison
    // below.
    const std::string longName(140, 'n');
    struct Case
    {
        const char* mWhat;
        std::string mText;
        bool mRead;
        // Null in a case that reads means the long name, which is compared with its first 127
        // characters instead.
        const char* mFirstChild; ///< the name of the root's first child, when read
    };
    // Leaves the root's brace open so that a case can put its joint inside; the text in motion
    // starts with the brace that closes it.
    const std::string root = "HIERARCHY\nROOT Hips\n{\nOFFSET 0 0 0\nCHANNELS 3 Xrotation Yrotation Zrotation\n";
    const std::string motion = "}\nMOTION\nFrames: 0\nFrame Time: 0.04\n";
    // The case with seven channels lists seven valid channel words, so the count alone is at
    // fault: six is accepted elsewhere and seven is not. In the prefix case, JOINT is matched at
    // the start of JOINT_A, and the name begins right after the keyword, giving _A and leaving hip
    // unused.
    const Case cases[] = {
        {"keywords in any case", "hierarchy\nRoot Hips\n{\noffset 0 0 0\nchannels 0\njoint Arm\n{\nOFFSET 1 0 0\n"
                                 "CHANNELS 0\nend site\n{\nOFFSET 1 0 0\n}\n}\n}\nmotion\nframes: 0\nframe time: 1\n",
         true, "Arm"},
        {"a keyword is a prefix", root + "JOINT_A hip\n{\nOFFSET 0 1 0\nCHANNELS 0\n}\n" + motion, true, "_A"},
        {"a name is one word", root + "JOINT Left Arm\n{\nOFFSET 0 1 0\nCHANNELS 0\n}\n" + motion, true, "Left"},
        {"a name is cut at 127", root + "JOINT " + longName + "\n{\nOFFSET 0 1 0\nCHANNELS 0\n}\n" + motion, true,
         nullptr},
        {"a short CHANNELS line", root + "JOINT A\n{\nOFFSET 0 1 0\nCHANNELS 3 Xrotation Yrotation\n}\n" + motion,
         false, nullptr},
        {"CHANNELS 7", root + "JOINT A\n{\nOFFSET 0 1 0\nCHANNELS 7 Xrotation Xrotation Xrotation Xrotation "
                              "Xrotation Xrotation Xrotation\n}\n" + motion,
         false, nullptr},
        {"CHANNELS -1", root + "JOINT A\n{\nOFFSET 0 1 0\nCHANNELS -1\n}\n" + motion, false, nullptr},
        {"an unknown channel", root + "JOINT A\n{\nOFFSET 0 1 0\nCHANNELS 1 Wrotation\n}\n" + motion, false,
         nullptr},
        {"an OFFSET of two numbers", root + "JOINT A\n{\nOFFSET 0 1\nCHANNELS 0\n}\n" + motion, false, nullptr},
        {"a joint without a brace", root + "JOINT A\nOFFSET 0 1 0\nCHANNELS 0\n}\n" + motion, false, nullptr},
        {"an End Site without a brace", root + "End Site\nOFFSET 0 1 0\n}\n" + motion, false, nullptr},
        {"no MOTION", root + "}\n", false, nullptr},
        {"no frame count", root + "}\nMOTION\nFrames:\nFrame Time: 0.04\n", false, nullptr},
        {"something else first", "ROOT Hips\n", false, nullptr},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.mWhat);
        KZelFileBiovision file(false);
        ASSERT_EQ(ReadHeader(file, c.mText), c.mRead);
        // A refused file has no joints worth checking, and GetJoint(1) might not exist.
        if (!c.mRead)
            continue;
        // Index 1 is the first child, as joints are stored in file order with the root at 0.
        ASSERT_GE(file.GetJointCount(), 2);
        const char* expected = c.mFirstChild ? c.mFirstChild : "";
        if (c.mFirstChild)
            EXPECT_STREQ(file.GetJoint(1)->mName, expected);
        else
            EXPECT_EQ(std::string(file.GetJoint(1)->mName), longName.substr(0, 127));
    }
}

// Reads the joint records before any scene exists. kWalk gives four of them, since the End Site
// counts as a joint, and 6 + 3 + 3 = 12 channels, since the End Site adds none.
TEST_F(BvhTest, JointsRecordTheirChannelsAndEndSites)
{
    KZelFileBiovision file(false);
    ASSERT_TRUE(ReadHeader(file, kWalk));
    ASSERT_EQ(file.GetJointCount(), 4);
    EXPECT_EQ(file.GetChannelTotal(), 12);
    const KBVHJoint& hips = *file.GetJoint(0);
    EXPECT_EQ(hips.mParent, nullptr);
    EXPECT_EQ(hips.mChannelCount, 6);
    // Channels are kept in the order of the CHANNELS line, so index 3 is its fourth word.
    EXPECT_EQ(hips.mChannels[3], 5) << "Zrotation";
    const KBVHJoint& site = *file.GetJoint(3);
    EXPECT_TRUE(site.mEndSite);
    // At this level the site is named after the first word of its line; the longer LeftHand_End
    // appears only on the imported node.
    EXPECT_STREQ(site.mName, "End");
    EXPECT_EQ(site.mParent, file.GetJoint(2));
    EXPECT_EQ(site.mOffset[0], 2.0);
    // The offset has a fourth component, which is set to 1 although the file gives three numbers.
    EXPECT_EQ(site.mOffset[3], 1.0);

    // A second hierarchy replaces the first.
    KZelFileBiovision twice(false);
    // The first hierarchy has six channels and the second none, so a total that was not reset
    // would show up as 6 below.
    ASSERT_TRUE(ReadHeader(twice, std::string("HIERARCHY\nROOT A\n{\nOFFSET 0 0 0\nCHANNELS 6 Xposition Yposition "
                                              "Zposition Xrotation Yrotation Zrotation\n}\n") +
                                      Motion("Frames: 0", "Frame Time: 1")));
    ASSERT_EQ(twice.GetJointCount(), 1);
    EXPECT_STREQ(twice.GetJoint(0)->mName, "Hips");
    EXPECT_EQ(twice.GetChannelTotal(), 0);
}

// ReadOptions has to fill in the frame count and turn the reference node option on without using
// up the file for the ReadMain that follows.
TEST_F(BvhTest, TheOptionsPreScanFindsTheMotionHeader)
{
    KZelFileBiovision file(false);
    file.SetIOSettings(mSettings);
    const char kReference[] = "Import|AdvOptGrp|FileFormat|Biovision_BVH|MotionCreateReferenceNode";
    // Starts from false, so that a true value afterwards can only have come from ReadOptions.
    mSettings->SetBoolProp(kReference, false);
    ASSERT_TRUE(file.Open(Write("walk.bvh", kWalk).c_str(), "r"));
    ASSERT_TRUE(file.ReadOptions());
    EXPECT_EQ(mSettings->GetIntProp(zeltest::kImportFrameCount, 0), 3);
    EXPECT_TRUE(mSettings->GetBoolProp(kReference, false));
    EXPECT_TRUE(file.ReadMain()) << "the full read starts again from the top";

    // Cleared again, because the first half left it true. The option must be turned on even when
    // the scan finds no motion header and returns false.
    mSettings->SetBoolProp(kReference, false);
    KZelFileBiovision bare(false);
    bare.SetIOSettings(mSettings);
    ASSERT_TRUE(bare.Open(Write("bare.bvh", "HIERARCHY\n").c_str(), "r"));
    EXPECT_FALSE(bare.ReadOptions());
    EXPECT_TRUE(mSettings->GetBoolProp(kReference, false));
}

// Follows the numbers of kWalk into the scene: a reference node under the scene root, limb nodes
// below it, one take named after the file, and keys on the curves.
TEST_F(BvhTest, AFileBecomesASkeletonWithOneTake)
{
    ASSERT_TRUE(Import(Write("walk.bvh", kWalk))) << mErrorText;
    KZelNode* reference = Node("BVH:reference");
    ASSERT_NE(reference, nullptr);
    EXPECT_EQ(reference->GetParent(), mScene->GetRootNode());
    KZelNode* hips = Node("Hips");
    ASSERT_NE(hips, nullptr);
    EXPECT_EQ(hips->GetParent(), reference);
    ASSERT_NE(Node("Chest"), nullptr);
    KZelNode* hand = Node("LeftHand");
    ASSERT_NE(hand, nullptr);
    KZelNode* site = Node("LeftHand_End");
    ASSERT_NE(site, nullptr);
    // The site hangs below its joint and carries that joint's name with _End added, which keeps
    // the site names of different joints apart.
    EXPECT_EQ(site->GetParent(), hand);
    for (KZelNode* node : {hips, hand, site}) {
        ASSERT_NE(node->GetSkeleton(), nullptr);
        EXPECT_EQ(node->GetSkeleton()->GetSkeletonType(), KZelSkeleton::eSkeletonLimbNode);
    }
    EXPECT_EQ(KZelLimitsUtilities(&site->GetLimits()).GetAuto(KZelLimitsUtilities::eLimitRotation), false);

    EXPECT_STREQ(mScene->ActiveAnimStackName.Get().Buffer(), "walk");
    const KZelTakeInfo* take = mScene->GetTakeInfo(KString("walk"));
    ASSERT_NE(take, nullptr);
    EXPECT_EQ(take->mLocalTimeSpan.GetStart(), Frame(0));
    // Three frames are numbered 0 to 2, so the span stops at 2 and not at 3.
    EXPECT_EQ(take->mLocalTimeSpan.GetStop(), Frame(2));
    EXPECT_EQ(take->mReferenceTimeSpan.GetStop(), Frame(2));

    // The root's position channels are its translation; its OFFSET is not added.
    EXPECT_EQ(KeyValues(Curve(hips->LclTranslation, 0)), (std::vector<float>{10, 11, 12}));
    EXPECT_EQ(KeyValues(Curve(hips->LclTranslation, 2)), (std::vector<float>{30, 31, 32}));
    // The static translation stays 0 on an animated root, although its OFFSET starts with 1.
    EXPECT_EQ(hips->LclTranslation.Get()[0], 0.0);
    // Zrotation Xrotation Yrotation of (90, 0, 0) is a Z rotation of 90.
    EXPECT_NEAR(Curve(hips->LclRotation, 0)->KeyGetValue(0), 0.0f, 1e-5f);
    EXPECT_NEAR(Curve(hips->LclRotation, 1)->KeyGetValue(0), 0.0f, 1e-5f);
    EXPECT_NEAR(Curve(hips->LclRotation, 2)->KeyGetValue(0), 90.0f, 1e-5f);
    // The third frame line has 0 45 0 after the positions; in the order Z, X, Y the 45 belongs to
    // the X curve.
    EXPECT_NEAR(Curve(hips->LclRotation, 0)->KeyGetValue(2), 45.0f, 1e-4f);
    EXPECT_EQ(Curve(hips->LclRotation, 0)->GetKFCurve()->KeyGetTime(1), Frame(1));

    // Three rotation channels: no translation keys, the OFFSET stays the translation.
    KZelNode* chest = Node("Chest");
    EXPECT_EQ(KeyValues(Curve(chest->LclTranslation, 1)), std::vector<float>{});
    EXPECT_EQ(chest->LclTranslation.Get()[1], 10.0);
    EXPECT_NEAR(Curve(chest->LclRotation, 0)->KeyGetValue(0), 30.0f, 1e-4f);

    // A turn across 180 stays continuous.
    const std::vector<float> y = KeyValues(Curve(hand->LclRotation, 1));
    ASSERT_EQ(y.size(), 3u);
    EXPECT_NEAR(y[0], 179.0f, 1e-3f);
    EXPECT_NEAR(y[1], 181.0f, 1e-3f);
    EXPECT_NEAR(y[2], 190.0f, 1e-3f);
    EXPECT_EQ(site->LclTranslation.Get()[0], 2.0);
}

// Two settings changed for one import: no reference node, which puts the root joint directly under
// the scene root, and a frame count that limits the keys but cannot exceed what the file holds.
TEST_F(BvhTest, ImportOptionsChooseTheParentAndTheFrames)
{
    const std::string path = Write("walk.bvh", kWalk);
    ASSERT_TRUE(Import(path, nullptr, true, [](KZelIOSettings& settings) {
        settings.SetBoolProp("Import|AdvOptGrp|FileFormat|Biovision_BVH|MotionCreateReferenceNode", false);
        settings.SetIntProp(zeltest::kImportFrameCount, 2);
    }));
    EXPECT_EQ(Node("BVH:reference"), nullptr);
    EXPECT_EQ(Node("Hips")->GetParent(), mScene->GetRootNode());
    EXPECT_EQ(Curve(Node("Hips")->LclTranslation, 0)->KeyGetCount(), 2);

    // A scene of its own keeps the second import's Hips apart from the first one.
    KZelScene* more = KZelScene::Create(mManager, "more");
    ASSERT_TRUE(Import(path, more, true, [](KZelIOSettings& settings) {
        settings.SetIntProp(zeltest::kImportFrameCount, 200);
    }));
    EXPECT_EQ(mSettings->GetIntProp(zeltest::kImportFrameCount, 0), 3) << "lowered to the file's count";
    EXPECT_EQ(Curve(Node("Hips", more)->LclTranslation, 0)->KeyGetCount(), 3);
}

// Faults in the content give error id 0 with a text, while a path that cannot be read as a file
// gives id 3.
TEST_F(BvhTest, ReadFailuresAreCorruptFiles)
{
    const std::string root = "HIERARCHY\nROOT A\n{\nOFFSET 0 0 0\nCHANNELS 3 Xrotation Yrotation Zrotation\n";
    struct Case
    {
        const char* mWhat;
        std::string mText;
    };
    // The duplicate case is used again by index below, so it must stay first.
    const Case cases[] = {
        {"duplicate names", root + "JOINT B\n{\nOFFSET 0 1 0\nCHANNELS 0\n}\nJOINT B\n{\nOFFSET 0 1 0\nCHANNELS 0\n}\n}\n"
                                   "MOTION\nFrames: 1\nFrame Time: 0.04\n1 2 3\n"},
        {"a short frame line", root + "}\nMOTION\nFrames: 1\nFrame Time: 0.04\n1 2\n"},
        {"more frames than lines", root + "}\nMOTION\nFrames: 2000000000\nFrame Time: 0.04\n1 2 3\n"},
        {"CHANNELS 7", root + "JOINT B\n{\nOFFSET 0 1 0\nCHANNELS 7\n}\n}\nMOTION\nFrames: 0\nFrame Time: 1\n"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.mWhat);
        // A fresh scene for each case, because a failed import leaves the nodes it has already
        // made.
        KZelScene* scene = KZelScene::Create(mManager, c.mWhat);
        EXPECT_FALSE(Import(Write("bad.bvh", c.mText), scene));
        EXPECT_EQ(mErrorId, 0);
        EXPECT_FALSE(mErrorText.empty());
    }
    KZelScene* scene = KZelScene::Create(mManager, "duplicates");
    EXPECT_FALSE(Import(Write("twins.bvh", cases[0].mText), scene));
    // The message names the file without its folder, then lists the repeated name on an indented
    // line.
    EXPECT_EQ(mErrorText, "Duplicate names found in twins.bvh:\n    B");
    EXPECT_NE(Node("A", scene), nullptr) << "the nodes made stay";

    EXPECT_FALSE(Import(mFolder / "missing.bvh"));
    EXPECT_EQ(mErrorId, 3);
    std::filesystem::create_directory(mFolder / "folder.bvh");
    EXPECT_FALSE(Import(mFolder / "folder.bvh"));
    EXPECT_EQ(mErrorId, 3) << "only regular files are read";
}

// Covers sizes far beyond normal files: joints nested 100000 deep, nesting at 256 levels, which
// must still read, and a single line of about 100 MB.
TEST_F(BvhTest, HostileFilesFailWithoutHarm)
{
    std::string deep = "HIERARCHY\nROOT A\n{\nOFFSET 0 0 0\nCHANNELS 0\n";
    for (int i = 0; i < 100000; ++i)
        deep += "JOINT J\n{\nOFFSET 0 1 0\nCHANNELS 0\n";
    EXPECT_FALSE(Import(Write("deep.bvh", deep)));
    EXPECT_EQ(mErrorId, 0);

    std::string nested = "HIERARCHY\nROOT A\n{\nOFFSET 0 0 0\nCHANNELS 0\n";
    // The root is level 1 and J1 to J255 are the other levels, 256 in all, which is why 256
    // closing braces follow. The numbers keep the names different, as repeated names fail an
    // import.
    for (int i = 1; i < 256; ++i)
        nested += "JOINT J" + std::to_string(i) + "\n{\nOFFSET 0 1 0\nCHANNELS 0\n";
    for (int i = 0; i < 256; ++i)
        nested += "}\n";
    nested += "MOTION\nFrames: 0\nFrame Time: 0.04\n";
    EXPECT_TRUE(Import(Write("nested.bvh", nested))) << "256 levels are read";

    // A line of 100 MB without a line feed.
    const std::string huge = mFolder / "huge.bvh";
    {
        // The inner block closes the stream, so that the data is on disk before the file is opened
        // for reading. It gets 100 blocks of 1048576 bytes.
        std::ofstream out(huge, std::ios::binary);
        const std::string block(1 << 20, 'x');
        for (int i = 0; i < 100; ++i)
            out << block;
    }
    KZelFileBiovision file(false);
    ASSERT_TRUE(file.Open(huge.c_str(), "r"));
    // A line that is too long counts as the end of the file; LineTooLong tells this apart from a
    // real end.
    EXPECT_TRUE(file.Eof());
    EXPECT_TRUE(file.LineTooLong());
    EXPECT_FALSE(file.ReadMain());
}

// Cuts kWalk after each of its line feeds in turn. Only the last cut is the whole text; one line
// earlier a frame line is already missing against the stated count of 3, so the import must fail.
TEST_F(BvhTest, EveryCutOfAFileFailsCleanlyOrReads)
{
    const std::string text = kWalk;
    for (size_t end = text.find('\n'); end != std::string::npos; end = text.find('\n', end + 1)) {
        SCOPED_TRACE(end);
        KZelScene* scene = KZelScene::Create(mManager, "cut");
        // The line feed is kept in the cut text, so each piece ends with a complete line.
        const bool read = Import(Write("cut.bvh", text.substr(0, end + 1)), scene);
        EXPECT_EQ(read, end + 1 == text.size());
        if (!read) {
            EXPECT_EQ(mErrorId, 0);
            EXPECT_FALSE(mErrorText.empty());
        }
        // Removes the scene before the next cut, so that scenes do not pile up in the manager
        // during the loop.
        scene->Destroy();
    }
}

// ---------------------------------------------------------------------------------------
// Writing

class BvhWriteTest : public BvhTest
{
protected:
    /// Hips (selected) with Chest and Chest_End below, two frames of motion.
    void BuildSkeleton()
    {
        mHips = Limb("Hips");
        // The export takes the selected skeleton as its root, which matters as soon as the scene
        // holds more than one.
        mHips->SetSelected(true);
        mChest = Limb("Chest", mHips);
        // The tiny X value is there to be printed as 0 in the OFFSET line.
        mChest->LclTranslation.Set(zelVectorTemplate3<double>(0.000005, 10.0, 0.0));
        // This childless node is written as the End Site of Chest, so it gets no channels.
        Limb("Chest_End", mChest)->LclTranslation.Set(zelVectorTemplate3<double>(0.0, 5.0, 0.0));
        Keys(mHips->LclTranslation, 0, {1.0f, 4.0f});
        Keys(mHips->LclTranslation, 1, {2.0f, 5.0f});
        Keys(mHips->LclTranslation, 2, {3.0f, 6.0f});
        // Only Z turns on the hips and only Y on the chest. The channels are written in the order
        // Z, X, Y, so the 90 comes first in its group of three and the 45 last.
        Keys(mHips->LclRotation, 2, {0.0f, 90.0f});
        Keys(mChest->LclRotation, 0, {0.0f, 0.0f});
        Keys(mChest->LclRotation, 1, {0.0f, 45.0f});
    }

    bool ExportFrames(const std::string& path, int frames)
    {
        return Export(path, mScene, [frames](KZelIOSettings& settings) {
            settings.SetIntProp(zeltest::kExportFrameCount, frames);
        });
    }

    KZelNode* mHips = nullptr;
    KZelNode* mChest = nullptr;
};

// Frame values are printed as they come out of the angle conversion, signed zeros included;
// only OFFSET values near zero are printed as 0.
TEST_F(BvhWriteTest, WritesTheExpectedText)
{
    BuildSkeleton();
    const std::string path = mFolder / "out.bvh";
    ASSERT_TRUE(ExportFrames(path, 2)) << mErrorText;
    // Compares whole bytes, so tabs after the colons, the space ending each frame line and the
    // indentation all count. The root's OFFSET is 0 0 0 because its position is in the channels.
    EXPECT_EQ(zeltest::ReadBytes(path), "HIERARCHY\n"
                                        "ROOT Hips\n"
                                        "{\n"
                                        "  OFFSET 0 0 0\n"
                                        "  CHANNELS 6 Xposition Yposition Zposition Zrotation Xrotation Yrotation\n"
                                        "  JOINT Chest\n"
                                        "  {\n"
                                        "    OFFSET 0 10 0\n"
                                        "    CHANNELS 3 Zrotation Xrotation Yrotation\n"
                                        "    End Site\n"
                                        "    {\n"
                                        "      OFFSET 0 5 0\n"
                                        "    }\n"
                                        "  }\n"
                                        "}\n"
                                        "MOTION\n"
                                        "Frames:\t2\n"
                                        "Frame Time:\t0.0333333\n"
                                        "1 2 3 0 0 -0 0 0 -0 \n"
                                        "4 5 6 90 0 -0 -0 0 45 \n");
}

// Two refused exports over an existing file. Each must report its reason and leave the old content
// as it was.
TEST_F(BvhWriteTest, WriteFailuresKeepTheOldFile)
{
    BuildSkeleton();
    const std::string path = Write("out.bvh", "old");
    Limb("Left Arm", mChest);
    EXPECT_FALSE(ExportFrames(path, 2));
    EXPECT_EQ(mErrorId, 6);
    EXPECT_EQ(mErrorText, "Spaces are not allowed in BVH node names:\n    Left Arm");
    EXPECT_EQ(zeltest::ReadBytes(path), "old");
    // The folder holds out.bvh alone, so a temporary file left behind would make the count 2.
    EXPECT_EQ(std::distance(std::filesystem::directory_iterator(mFolder.Path()), {}), 1) << "no partial file";

    // Nothing selected and two skeletons: which one is meant cannot be known.
    mHips->SetSelected(false);
    // A second root beside Hips. The node with a space in its name is still in the scene, so the
    // message below also shows that the choice of root is reported ahead of bad names.
    Limb("Other");
    EXPECT_FALSE(ExportFrames(path, 2));
    EXPECT_EQ(mErrorText, "The scene holds several skeleton roots: select the one to export.");
    EXPECT_EQ(zeltest::ReadBytes(path), "old");
}

// Puts a directory where the export should go. The file inside it makes the directory non-empty,
// so it cannot simply be replaced, and the write must report id 3 and leave it standing.
TEST_F(BvhWriteTest, AFailedRenameIsAFailedWrite)
{
    BuildSkeleton();
    const std::string taken = mFolder / "taken.bvh";
    std::filesystem::create_directory(taken);
    zeltest::WriteBytes(taken + "/inside", "x");
    EXPECT_FALSE(ExportFrames(taken, 2));
    EXPECT_EQ(mErrorId, 3);
    EXPECT_TRUE(std::filesystem::is_directory(taken));
}

TEST_F(BvhWriteTest, TranslationChannelsForEveryJointOnRequest)
{
    BuildSkeleton();
    const std::string path = mFolder / "out.bvh";
    ASSERT_TRUE(Export(path, mScene, [](KZelIOSettings& settings) {
        settings.SetBoolProp("Export|AdvOptGrp|FileFormat|Biovision_BVH|MotionTranslation", true);
    }));
    const std::string text = zeltest::ReadBytes(path);
    // The four leading spaces matter: the root's CHANNELS line has the same words but only two, so
    // a match proves that Chest got translation channels.
    EXPECT_NE(text.find("    CHANNELS 6 Xposition Yposition Zposition Zrotation Xrotation Yrotation\n"),
              std::string::npos);
    // No count chosen: the two animated frames, each with six values for every joint.
    EXPECT_NE(text.find("Frames:\t2\nFrame Time:\t0.0333333\n"), std::string::npos);
    // The text ends in a line feed, so the search starts one character before it and finds the end
    // of the line before last; the next character begins the last frame line. Hips and Chest with
    // six values each give 12.
    std::istringstream last(text.substr(text.rfind('\n', text.size() - 2) + 1));
    EXPECT_EQ(std::distance(std::istream_iterator<double>(last), std::istream_iterator<double>()), 12);
}

/// Global positions of every node below the node, frame after frame.
std::vector<double> GlobalPositions(KZelNode* node, int frames)
{
    // The start node is included. The values are grouped by node, then by frame, three to a frame,
    // so the four nodes of kWalk over 3 frames give 36 numbers.
    std::vector<double> positions;
    std::vector<KZelNode*> pending{node};
    while (!pending.empty()) {
        KZelNode* next = pending.back();
        pending.pop_back();
        for (int f = 0; f < frames; ++f) {
            const KZelVector4 t = next->EvaluateGlobalTransform(zeltest::Frame(f)).GetT();
            positions.insert(positions.end(), {t[0], t[1], t[2]});
        }
        // Children are pushed last to first, so the first child is taken from the stack next. The
        // order therefore follows the hierarchy and is the same for two equal trees, which lets
        // the lists be compared by index.
        for (int i = next->GetChildCount() - 1; i >= 0; --i)
            pending.push_back(next->GetChild(i));
    }
    return positions;
}

// Lists a node and its descendants, parents first, as the name, a < and the parent's name. The
// node passed in must have a parent; its entry also records what the skeleton hangs from.
std::vector<std::string> Hierarchy(KZelNode* node)
{
    std::vector<std::string> names{std::string(node->GetName()) + "<" + node->GetParent()->GetName()};
    for (int i = 0; i < node->GetChildCount(); ++i) {
        const std::vector<std::string> below = Hierarchy(node->GetChild(i));
        names.insert(names.end(), below.begin(), below.end());
    }
    return names;
}

// Imports kWalk, exports it and imports the result into another scene. It then repeats the export
// and an import under a locale with a decimal comma, to show that numbers are still written and
// read with a point.
TEST_F(BvhWriteTest, RoundTripsKeepTheSkeletonAndItsMotion)
{
    ASSERT_TRUE(Import(Write("walk.bvh", kWalk)));
    KZelNode* hips = Node("Hips");
    hips->SetSelected(true);
    const std::vector<std::string> hierarchy = Hierarchy(hips);
    // Taken before the export, so the reference values come straight from the original file.
    const std::vector<double> before = GlobalPositions(hips, 3);

    const std::string path = mFolder / "again.bvh";
    ASSERT_TRUE(Export(path, mScene, [](KZelIOSettings& settings) {
        settings.SetIntProp(zeltest::kExportFrameCount, 3);
    })) << mErrorText;
    std::string commaText;
    {
        // The locale object lives only in this block, so the final import and comparison run
        // outside it.
        zeltest::DecimalCommaLocale comma;
        ASSERT_TRUE(Export(mFolder / "comma.bvh", mScene, [](KZelIOSettings& settings) {
            settings.SetIntProp(zeltest::kExportFrameCount, 3);
        }));
        commaText = zeltest::ReadBytes(mFolder / "comma.bvh");
        KZelScene* commaScene = KZelScene::Create(mManager, "comma");
        // Reads the file written before the locale changed, so points have to be understood while
        // commas are the local rule.
        ASSERT_TRUE(Import(path, commaScene));
        EXPECT_EQ(GlobalPositions(Node("Hips", commaScene), 3).size(), before.size());
    }
    EXPECT_EQ(commaText, zeltest::ReadBytes(path)) << "the caller's locale changes nothing";

    KZelScene* again = KZelScene::Create(mManager, "again");
    ASSERT_TRUE(Import(path, again)) << mErrorText;
    KZelNode* hipsAgain = Node("Hips", again);
    ASSERT_NE(hipsAgain, nullptr);
    EXPECT_EQ(Hierarchy(hipsAgain), hierarchy);
    const std::vector<double> after = GlobalPositions(hipsAgain, 3);
    // The loop below indexes both lists by the size of the first, so a difference in length must
    // stop the test here.
    ASSERT_EQ(after.size(), before.size());
    // The tolerance allows for numbers that passed through decimal text and angle conversion on
    // the way.
    for (size_t i = 0; i < before.size(); ++i)
        EXPECT_NEAR(after[i], before[i], 1e-3) << i;
}

} // namespace
