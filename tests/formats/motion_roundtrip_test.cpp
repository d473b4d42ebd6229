// A motion read from a BVH file, written by every motion writer and read back: the writers
// leave the caller's scene as it was, curves and all, and every joint comes back where it was
// at every frame, up to what the format can hold.

#include "motion_support.h"

#include "../support/scenedigest.h"
#include "plugin/walkbvh.h"

#include "animation/kzelanimcurve.h"
#include "animation/kzelanimcurvenode.h"
#include "math/kzelxmatrix.h"

#include <algorithm>
#include <cmath>
#include <cstdio>
#include <sstream>
#include <string>
#include <vector>

using namespace zelsdk_2012_0;
using zeltest::MotionTest;

namespace {

/// One joint of a generated BVH skeleton: its parent (an index into the list, -1 for the
/// root), its offset, its rotation channels in file order, and per axis X, Y, Z a constant
/// value and the amplitude of a swing about it. A joint with an end offset ends in an End Site.
struct Joint
{
    const char* mName;
    int mParent;
    double mOffset[3];
    const char* mOrder;
    double mBase[3];
    double mSwing[3];
    bool mEndSite;
    double mEnd[3];
};

// One root and 30 joints: chains down the spine, the arms and the legs, a head with three
// children, a joint whose only child sits on it, bones along every axis both ways (-X and -Y
// turn the bone direction half round), channels in three orders, and channels that hold a
// value all along, zero or not.
const Joint kSkeleton[] = {
    {"Hips", -1, {0, 0, 0}, "ZXY", {0, 0, 0}, {10, 25, 5}, false, {}},
    {"Spine", 0, {0, 10, 0}, "ZXY", {0, 0, 0}, {0, 0, 0}, false, {}},
    {"Spine1", 1, {0, 10, 0}, "ZXY", {30, 0, 0}, {0, 0, 0}, false, {}},
    {"Spine2", 2, {0, 10, 1}, "XYZ", {0, 15, 0}, {12, 0, 8}, false, {}},
    {"Neck", 3, {0, 8, 2}, "ZXY", {0, 0, 0}, {20, 30, 0}, false, {}},
    {"Head", 4, {0, 6, 1}, "YXZ", {5, 0, 0}, {15, 40, 10}, false, {}},
    {"Jaw", 5, {0, -2, 3}, "ZXY", {20, 0, 0}, {10, 0, 0}, true, {0, 0, 4}},
    {"LeftEye", 5, {2, 3, 4}, "ZXY", {0, 0, 0}, {0, 25, 0}, true, {0, 0, 1}},
    {"RightEye", 5, {-2, 3, 4}, "ZXY", {0, 0, 0}, {0, 25, 0}, true, {0, 0, 1}},
    {"LeftShoulder", 3, {3, 6, 0}, "ZXY", {0, 0, -10}, {0, 0, 15}, false, {}},
    {"LeftArm", 9, {12, 0, 0}, "XYZ", {0, 0, -45}, {40, 30, 35}, false, {}},
    {"LeftForeArm", 10, {25, 0, 0}, "ZXY", {0, -30, 0}, {0, 60, 0}, false, {}},
    {"LeftHand", 11, {22, 0, 0}, "YXZ", {0, 0, 0}, {25, 20, 30}, false, {}},
    {"LeftFinger", 12, {8, 0, 0}, "ZXY", {0, 0, 20}, {0, 0, 30}, true, {4, 0, 0}},
    {"LeftThumb", 12, {3, 0, 3}, "ZXY", {0, 40, 0}, {0, 0, 0}, true, {0, 0, 3}},
    {"RightShoulder", 3, {-3, 6, 0}, "ZXY", {0, 0, 10}, {0, 0, 15}, false, {}},
    {"RightArm", 15, {-12, 0, 0}, "XYZ", {0, 0, 45}, {40, 30, 35}, false, {}},
    {"RightForeArm", 16, {-25, 0, 0}, "ZXY", {0, 30, 0}, {0, 60, 0}, false, {}},
    {"RightHand", 17, {-22, 0, 0}, "YXZ", {0, 0, 0}, {25, 20, 30}, false, {}},
    {"RightFinger", 18, {-8, 0, 0}, "ZXY", {0, 0, -20}, {0, 0, 30}, true, {-4, 0, 0}},
    {"LeftUpLeg", 0, {9, 0, 0}, "ZXY", {0, 0, 0}, {45, 15, 10}, false, {}},
    {"LeftLeg", 20, {0, -42, 0}, "ZXY", {0, 0, 0}, {70, 0, 0}, false, {}},
    {"LeftFoot", 21, {0, -40, 0}, "XYZ", {-10, 0, 0}, {30, 10, 10}, false, {}},
    {"LeftToe", 22, {0, -4, 12}, "ZXY", {0, 0, 0}, {20, 0, 0}, true, {0, 0, 5}},
    {"RightUpLeg", 0, {-9, 0, 0}, "ZXY", {0, 0, 0}, {45, 15, 10}, false, {}},
    {"RightLeg", 24, {0, -42, 0}, "ZXY", {0, 0, 0}, {70, 0, 0}, false, {}},
    {"RightFoot", 25, {0, -40, 0}, "XYZ", {-10, 0, 0}, {30, 10, 10}, false, {}},
    {"RightToe", 26, {0, -4, 12}, "ZXY", {0, 0, 0}, {0, 0, 0}, true, {0, 0, 5}},
    {"Tail", 0, {0, 2, -5}, "ZXY", {0, 0, 0}, {0, 20, 0}, false, {}},
    {"Tail1", 28, {-6, 0, 0}, "ZXY", {0, 0, 0}, {0, 20, 15}, false, {}},
    {"Tail2", 29, {-6, 0, 0}, "ZXY", {0, 10, 0}, {0, 20, 15}, true, {0, 0, 0}},
};

const int kJointCount = static_cast<int>(sizeof(kSkeleton) / sizeof(kSkeleton[0]));
const int kFrames = 30;
const double kRate = 120.0;

/// The value of a joint's axis at a frame: a swing of its own phase about the constant.
double ChannelValue(int joint, int axis, int frame)
{
    const Joint& j = kSkeleton[joint];
    const double phase = 0.7 * joint + 1.9 * axis;
    return j.mBase[axis] + j.mSwing[axis] * std::sin(2.0 * M_PI * frame / kFrames + phase);
}

/// The root's position at a frame: it walks along X and sways in Z at a height of 90.
double RootPosition(int axis, int frame)
{
    const double t = static_cast<double>(frame) / kFrames;
    return axis == 0 ? -20.0 + 40.0 * t : axis == 1 ? 90.0 : 3.0 * std::sin(2.0 * M_PI * t);
}

void PrintJoint(std::ostringstream& out, int joint, const std::string& indent)
{
    const Joint& j = kSkeleton[joint];
    out << indent << (j.mParent < 0 ? "ROOT " : "JOINT ") << j.mName << "\n" << indent << "{\n";
    out << indent << "  OFFSET " << j.mOffset[0] << " " << j.mOffset[1] << " " << j.mOffset[2] << "\n";
    out << indent << "  CHANNELS " << (j.mParent < 0 ? "6 Xposition Yposition Zposition" : "3");
    for (const char* axis = j.mOrder; *axis; ++axis)
        out << " " << *axis << "rotation";
    out << "\n";
    for (int child = 0; child < kJointCount; ++child) {
        if (kSkeleton[child].mParent == joint)
            PrintJoint(out, child, indent + "  ");
    }
    if (j.mEndSite) {
        out << indent << "  End Site\n" << indent << "  {\n";
        out << indent << "    OFFSET " << j.mEnd[0] << " " << j.mEnd[1] << " " << j.mEnd[2] << "\n";
        out << indent << "  }\n";
    }
    out << indent << "}\n";
}

void PrintFrame(std::ostringstream& out, int joint, int frame)
{
    const Joint& j = kSkeleton[joint];
    if (j.mParent < 0) {
        for (int axis = 0; axis < 3; ++axis)
            out << RootPosition(axis, frame) << " ";
    }
    for (const char* axis = j.mOrder; *axis; ++axis)
        out << ChannelValue(joint, *axis - 'X', frame) << " ";
    for (int child = 0; child < kJointCount; ++child) {
        if (kSkeleton[child].mParent == joint)
            PrintFrame(out, child, frame);
    }
}

/// The skeleton as a BVH file at 120 frames per second, its values at full precision.
std::string SkeletonBvh()
{
    std::ostringstream out;
    out.precision(17);
    out << "HIERARCHY\n";
    PrintJoint(out, 0, "");
    out << "MOTION\nFrames: " << kFrames << "\nFrame Time: " << 1.0 / kRate << "\n";
    for (int frame = 0; frame < kFrames; ++frame) {
        PrintFrame(out, 0, frame);
        out << "\n";
    }
    return out.str();
}

/// A frame's time at the rate.
KTime At(int frame, double rate)
{
    KTime time;
    time.SetSecondDouble(frame / rate);
    return time;
}

/// Where a node is at one frame: its global position and its global rotation's matrix.
struct Place
{
    double mPosition[3];
    double mRotation[3][3];
};

Place PlaceOf(KZelNode* node, KTime time)
{
    const KZelXMatrix global = node->EvaluateGlobalTransform(time);
    Place place;
    for (int r = 0; r < 3; ++r) {
        place.mPosition[r] = global.Get(3, r);
        const double length = std::sqrt(global.Get(r, 0) * global.Get(r, 0) + global.Get(r, 1) * global.Get(r, 1) +
                                        global.Get(r, 2) * global.Get(r, 2));
        for (int c = 0; c < 3; ++c)
            place.mRotation[r][c] = global.Get(r, c) / length;
    }
    return place;
}

double Distance(const Place& a, const Place& b)
{
    double sum = 0.0;
    for (int i = 0; i < 3; ++i)
        sum += (a.mPosition[i] - b.mPosition[i]) * (a.mPosition[i] - b.mPosition[i]);
    return std::sqrt(sum);
}

/// The angle in degrees that turns one rotation into the other, well conditioned near 0:
/// the difference of two rotation matrices has the norm 2 sqrt(2) sin(angle / 2).
double Angle(const Place& a, const Place& b)
{
    double sum = 0.0;
    for (int r = 0; r < 3; ++r) {
        for (int c = 0; c < 3; ++c)
            sum += (a.mRotation[r][c] - b.mRotation[r][c]) * (a.mRotation[r][c] - b.mRotation[r][c]);
    }
    return 2.0 * std::asin(std::min(1.0, std::sqrt(sum) / (2.0 * std::sqrt(2.0)))) * 180.0 / M_PI;
}

/// The nodes below the node (itself excluded), parents first.
std::vector<KZelNode*> Below(KZelNode* node)
{
    std::vector<KZelNode*> nodes;
    for (int i = 0; i < node->GetChildCount(); ++i) {
        nodes.push_back(node->GetChild(i));
        const std::vector<KZelNode*> deeper = Below(node->GetChild(i));
        nodes.insert(nodes.end(), deeper.begin(), deeper.end());
    }
    return nodes;
}

bool IsEndSite(KZelNode* node)
{
    const std::string name = node->GetName();
    return name.size() > 4 && name.compare(name.size() - 4, 4, "_End") == 0;
}

/// The largest errors of a scene read back against the scene written, and the nodes that did
/// not come back.
struct Errors
{
    double mPosition = 0.0;
    double mRotation = 0.0;
    std::vector<std::string> mMissing;
};

/// The largest of the values so far grows to the value; a NaN stays, to fail every limit.
void Raise(double& largest, double value)
{
    if (!std::isnan(largest) && !(value <= largest))
        largest = value;
}

/// Every curve of every node below the node, as the channels of its properties hold them.
std::vector<KZelAnimCurve*> CurvesBelow(KZelNode* top)
{
    std::vector<KZelAnimCurve*> curves;
    for (KZelNode* node : Below(top)) {
        for (KZelProperty* property : {static_cast<KZelProperty*>(&node->LclTranslation),
                                       static_cast<KZelProperty*>(&node->LclRotation),
                                       static_cast<KZelProperty*>(&node->LclScaling)}) {
            KZelAnimCurveNode* curveNode = property->GetCurveNode(false);
            for (unsigned int c = 0; curveNode && c < curveNode->GetChannelsCount(); ++c) {
                for (int i = 0; i < curveNode->GetCurveCount(c); ++i)
                    curves.push_back(curveNode->GetCurve(c, static_cast<unsigned int>(i)));
            }
        }
    }
    return curves;
}

/// One motion format: the files a motion goes through, the name the skeleton's root comes
/// back with (null: its own), what the files hold, and the largest errors they may give, in
/// centimetres and degrees.
struct Format
{
    const char* mName;
    std::vector<const char*> mFiles;
    const char* mRootName;
    bool mRotations;
    bool mEndSites;
    double mPosition;
    double mRotation;
};

// What each format holds:
// - BVH: every joint and End Site. Six significant digits a value: errors of a few 1e-4 here.
// - HTR: the joints; an end site comes back one unit long along its bone, whatever it was.
// - ASF+AMC: the joints; a bone's end is no node.
// - TRC and C3D: the global positions of every node as markers, and no rotation.
const Format kFormats[] = {
    {"BVH", {"motion.bvh"}, nullptr, true, true, 1e-3, 1e-3},
    {"HTR", {"motion.htr"}, nullptr, true, false, 1e-3, 1e-3},
    {"ASF+AMC", {"motion.asf", "motion.amc"}, "root", true, false, 1e-3, 1e-3},
    {"TRC", {"motion.trc"}, nullptr, false, true, 1e-3, 0.0},
    {"C3D", {"motion.c3d"}, nullptr, false, true, 1e-3, 0.0},
};

class MotionRoundTripTest : public MotionTest
{
protected:
    void ReadBvh(const std::string& text)
    {
        mScene = KZelScene::Create(mManager, "bvh");
        ASSERT_TRUE(Import(Write("in.bvh", text))) << mErrorText;
    }

    /// The scene (by default the one read) exported through each file in turn, frame count
    /// and rate given, then the files imported into a new scene, the options fetched for each
    /// (for the writes too, unless told not to).
    KZelScene* RoundTrip(const std::vector<const char*>& files, int frames, double rate, KZelScene* scene = nullptr,
                         bool options = true)
    {
        const auto span = [frames, rate](KZelIOSettings& settings) {
            settings.SetIntProp(zeltest::kExportFrameCount, frames);
            settings.SetKTimeProp("Export|AdvOptGrp|FileFormat|Motion_Base|MotionStart", KTime());
            settings.mExportMotionInfo.SetTimeMode(KTime::ConvertFrameRateToTimeMode(rate, 0.001), 0.0);
        };
        for (const char* file : files) {
            const std::string path = mFolder / file;
            if (options) {
                EXPECT_TRUE(Export(path, scene ? scene : mScene, span)) << file << ": " << mErrorText;
                continue;
            }
            KZelExporter* exporter = KZelExporter::Create(mManager, "exporter");
            span(*mSettings);
            EXPECT_TRUE(exporter->Initialize(path.c_str(), -1, mSettings) && exporter->Export(scene ? scene : mScene))
                << file << ": " << exporter->GetLastErrorString();
            exporter->Destroy();
        }
        KZelScene* back = KZelScene::Create(mManager, "back");
        for (const char* file : files)
            EXPECT_TRUE(Import(mFolder / file, back)) << file << ": " << mErrorText;
        return back;
    }

    /// The nodes below the root, those of the format's kind, against the nodes of their
    /// names read back (the root against the format's name for it), at every frame.
    Errors Compare(KZelNode* root, KZelScene& back, int frames, double rate, const Format& format)
    {
        std::vector<KZelNode*> nodes{root};
        for (KZelNode* node : Below(root)) {
            if (format.mEndSites || !IsEndSite(node))
                nodes.push_back(node);
        }
        Errors errors;
        for (KZelNode* node : nodes) {
            KZelNode* again = back.GetRootNode()->FindChild(node == root && format.mRootName ? format.mRootName
                                                                                               : node->GetName());
            if (!again) {
                errors.mMissing.push_back(node->GetName());
                continue;
            }
            for (int frame = 0; frame < frames; ++frame) {
                const Place written = PlaceOf(node, At(frame, rate));
                const Place read = PlaceOf(again, At(frame, rate));
                Raise(errors.mPosition, Distance(written, read));
                if (format.mRotations)
                    Raise(errors.mRotation, Angle(written, read));
            }
        }
        return errors;
    }

    void ExpectWithinLimits(KZelNode* root, int frames, double rate, const Format& format)
    {
        ExpectWithinLimits(root, *RoundTrip(format.mFiles, frames, rate), frames, rate, format);
    }

    void ExpectWithinLimits(KZelNode* root, KZelScene& back, int frames, double rate, const Format& format)
    {
        const Errors errors = Compare(root, back, frames, rate, format);
        EXPECT_TRUE(errors.mMissing.empty()) << errors.mMissing.front() << " and " << errors.mMissing.size() - 1
                                             << " more nodes did not come back";
        EXPECT_LE(errors.mPosition, format.mPosition);
        EXPECT_LE(errors.mRotation, format.mRotation);
        std::printf("%-8s largest errors: position %.3g cm, rotation %.3g degrees\n", format.mName,
                    errors.mPosition, errors.mRotation);
    }
};

TEST_F(MotionRoundTripTest, HtrAndAcclaimWritersLeaveTheCurvesOfABvhSceneAlone)
{
    const std::vector<std::vector<const char*>> cases = {{"small.htr"}, {"small.asf", "small.amc"}};
    for (const std::vector<const char*>& files : cases) {
        SCOPED_TRACE(files.front());
        // The smallest skeleton the writers broke on: a root with six channels, one joint
        // with three and an End Site, three frames; the channels that hold still are curves
        // the conversion leaves without keys.
        ASSERT_NO_FATAL_FAILURE(ReadBvh(WalkBvh()));
        const std::vector<KZelAnimCurve*> curves = CurvesBelow(mScene->GetRootNode());
        ASSERT_EQ(curves.size(), 18u) << "every node has its translation and rotation curves";
        const zeltest::SceneDigest before = zeltest::SceneDigest::Of(*mScene);
        RoundTrip(files, 3, 30.0);
        EXPECT_EQ(CurvesBelow(mScene->GetRootNode()), curves) << "the very curves, in their places";
        const zeltest::SceneDigest after = zeltest::SceneDigest::Of(*mScene);
        EXPECT_TRUE(before == after) << before.Explain(after);
    }
}

TEST_F(MotionRoundTripTest, EveryMotionWriterKeepsTheJointsUpToWhatItsFormatHolds)
{
    ASSERT_NO_FATAL_FAILURE(ReadBvh(SkeletonBvh()));
    for (const Format& format : kFormats) {
        SCOPED_TRACE(format.mName);
        ExpectWithinLimits(Node("Hips"), kFrames, kRate, format);
    }
}

// Our own files in a chain, each writer at its defaults: the ASF writer gives every bone
// translation dofs, which hold one value all along once read back; the BVH writer must still
// find every joint where it stood.
TEST_F(MotionRoundTripTest, ABvhThroughAsfAndAmcBackToBvhKeepsTheJoints)
{
    ASSERT_NO_FATAL_FAILURE(ReadBvh(SkeletonBvh()));
    KZelScene* acclaim = RoundTrip({"chain.asf", "chain.amc"}, kFrames, kRate, nullptr, false);
    KZelScene* back = RoundTrip({"chain.bvh"}, kFrames, kRate, acclaim, false);
    // The Acclaim files keep no End Site, and name the skeleton's root "root".
    const Format chain = {"BVH after ASF+AMC", {}, "root", true, false, 1e-3, 1e-3};
    ExpectWithinLimits(Node("Hips"), *back, kFrames, kRate, chain);
}

// A joint with rotation off turns by its plain X-Y-Z rotation, whatever rotation order and
// pre- and post-rotation it holds; the files carry that turn.
TEST_F(MotionRoundTripTest, ARotationSpaceNotInUseStaysOutOfTheFiles)
{
    KZelNode* hips = Limb("hips");
    KZelNode* thigh = Limb("thigh", hips);
    thigh->LclTranslation.Set(zelVectorTemplate3<double>(8, -5, 0));
    thigh->SetRotationOrder(KZelNode::eSourcePivot, eEulerZYX);
    thigh->SetPreRotation(KZelNode::eSourcePivot, KZelVector4(0, 0, 30, 0));
    thigh->SetPostRotation(KZelNode::eSourcePivot, KZelVector4(10, 0, 0, 0));
    KZelNode* shin = Limb("shin", thigh);
    shin->LclTranslation.Set(zelVectorTemplate3<double>(0, -40, 0));
    Keys(hips->LclTranslation, 0, {0, 4, 9, 15});
    Keys(hips->LclRotation, 1, {0, 30, 60, 90});
    Keys(thigh->LclRotation, 0, {-30, 0, 30, 60});
    Keys(thigh->LclRotation, 1, {10, 25, -20, 5});
    Keys(thigh->LclRotation, 2, {0, 15, 40, 10});
    Keys(shin->LclRotation, 0, {0, 45, 90, 10});
    Keys(shin->LclRotation, 2, {5, -5, 5, -5});
    mScene->ActiveAnimStackName.Set(KString("Take"));
    for (const Format& format : kFormats) {
        SCOPED_TRACE(format.mName);
        ExpectWithinLimits(hips, 4, 30.0, format);
    }
}

} // namespace
