// A reference node ("Zel_Root") holds part of where a scene stands: the DXF reader's turns the
// drawing's Z-up axes into the scene's, the 3DS reader's scales the file's units. The 3DS file
// leaves that node out, so what the master scale does not carry of its transform goes to the
// nodes below it, and everything read back stands where it stood.

#include "3ds_writer_support.h"

#include "../support/meshcorners.h"
#include "../support/scenedigest.h"

#include "io/kzelimporter.h"

#include <gtest/gtest.h>

#include <cmath>
#include <string>
#include <vector>

using namespace zelsdk_2012_0;
using namespace ftk3dstest;

namespace {

typedef zelVectorTemplate3<double> Double3;

// A triangle (its fourth corner repeats the third) and a bent quad, no two corners alike on
// any axis.
const char kTwoFaces[] = "0\nSECTION\n2\nENTITIES\n"
                         "0\n3DFACE\n8\n0\n"
                         "10\n1.0\n20\n-2.0\n30\n3.0\n"
                         "11\n4.0\n21\n0.5\n31\n-1.0\n"
                         "12\n2.0\n22\n5.0\n32\n0.25\n"
                         "13\n2.0\n23\n5.0\n33\n0.25\n"
                         "0\n3DFACE\n8\n0\n"
                         "10\n-1.0\n20\n-1.5\n30\n0.5\n"
                         "11\n3.0\n21\n-2.5\n31\n1.0\n"
                         "12\n2.5\n22\n2.0\n32\n-2.0\n"
                         "13\n-2.0\n23\n1.5\n33\n4.0\n"
                         "0\nENDSEC\n0\nEOF\n";

// Corners of kTwoFaces in file order, three for the triangle and four for the quad; the triangle's
// repeated fourth corner is not listed. A change to the drawing's text has to be made here too.
const double kDrawingCorners[7][3] = {{1, -2, 3},    {4, 0.5, -1}, {2, 5, 0.25}, {-1, -1.5, 0.5},
                                      {3, -2.5, 1}, {2.5, 2, -2}, {-2, 1.5, 4}};

// Counts at a fixed 30 frames a second whatever the global time mode is, so frame 20 is two thirds
// of a second.
KTime Frame(int frame)
{
    KTime time;
    time.SetTime(0, 0, 0, frame, 0, KTime::eTimeMode30);
    return time;
}

// Gives one global position per face corner, not per control point: two triangles sharing an edge
// have four points but yield six entries.
std::vector<KZelVector4> CornersOf(KZelScene* scene, KTime time = kTimeInfinite)
{
    std::vector<KZelVector4> corners;
    zeltest::GlobalCorners(scene->GetRootNode(), corners, time);
    return corners;
}

// Only the first three components enter the sum; the fourth is left out.
double Distance(const KZelVector4& a, const KZelVector4& b)
{
    return std::sqrt((a[0] - b[0]) * (a[0] - b[0]) + (a[1] - b[1]) * (a[1] - b[1]) + (a[2] - b[2]) * (a[2] - b[2]));
}

/// Options for both directions, as a caller sets them.
struct Options
{
    // Shown through SCOPED_TRACE, so a failure in a loop names its case.
    const char* mName;
    bool mRescaling;       ///< on reading and on writing
    bool mReadReference;   ///< the 3DS reader's reference node
    bool mWriteReference;  ///< the 3DS writer's dummy for the scene's root
};

// The options set by Use hold for the reads and writes that follow, so a test calls Use first and
// ThroughFile after it.
class Reference3dsTest : public Writer3dsTest
{
protected:
    // Sets all four switches on each call, so no case inherits one from the case before.
    // "ReferenceNode" is set twice because reading and writing keep separate options under the
    // same name.
    void Use(const Options& options)
    {
        SetOption("Rescaling", options.mRescaling);
        SetOption("ReferenceNode", options.mReadReference);
        SetExportOption("Rescaling", options.mRescaling);
        SetExportOption("ReferenceNode", options.mWriteReference);
    }

    /// A file of any format read through the importer, which picks the reader by the extension.
    KZelScene* Import(const std::string& path) { return zeltest::ImportedScene(mManager, mSettings, path); }

    /// The scene written as a 3DS file and read back; null when either failed.
    KZelScene* ThroughFile(KZelScene* scene)
    {
        const WriteOutcome written = Write(scene);
        // gtest's ASSERT macros need a function returning void, so this one records the failure
        // with EXPECT and returns null itself.
        EXPECT_TRUE(written.mOk) << written.mErrorText;
        // Leaving here also keeps the read below from picking up an out.3ds that an earlier case
        // wrote.
        if (!written.mOk)
            return nullptr;
        KZelScene* back = KZelScene::Create(mManager, "back");
        const ReadOutcome read = ReadPath(Path("out.3ds"), back);
        EXPECT_TRUE(read.mOk) << read.mErrorText;
        return read.mOk ? back : nullptr;
    }
};

} // namespace

TEST_F(Reference3dsTest, ADrawingKeepsEveryCornerThroughA3dsFile)
{
    const std::string drawing = Path("faces.dxf");
    zeltest::WriteBytes(drawing, kTwoFaces);
    // Read once, before any call of Use; each case below writes this same scene.
    KZelScene* read = Import(drawing);
    ASSERT_NE(read->FindNodeByName("Zel_Root"), nullptr);
    const std::vector<KZelVector4> before = CornersOf(read);
    // Three corners of the triangle and four of the quad; eight would mean the repeated corner was
    // kept.
    ASSERT_EQ(before.size(), 7u);
    std::vector<KZelVector4> expected;
    for (const auto& corner : kDrawingCorners)
        expected.push_back(KZelVector4(corner[0], corner[1], corner[2]));
    ASSERT_LE(zeltest::FarthestCorner(before, expected), 1e-9) << "the scene stands as the drawing does";
    ASSERT_LE(zeltest::FarthestCorner(expected, before), 1e-9);

    const Options cases[] = {
        {"rescaled, with reference nodes", true, true, false},
        {"not rescaled", false, true, false},
        {"read without a reference node", true, false, false},
        {"the scene's root written as a dummy", true, true, true},
    };
    for (const Options& options : cases) {
        SCOPED_TRACE(options.mName);
        Use(options);
        // Taken before the write and compared right after it, ahead of the null check, so a scene
        // changed by a failing write is reported too.
        const zeltest::SceneDigest digest = zeltest::SceneDigest::Of(*read);
        KZelScene* back = ThroughFile(read);
        EXPECT_EQ(digest.Differences(zeltest::SceneDigest::Of(*read)), std::vector<std::string>())
            << "the write leaves the scene as it was";
        // ThroughFile has already recorded the failure; going on lets the remaining cases run.
        if (!back)
            continue;
        // The positions are copied out before the scene is destroyed, so nothing below touches its
        // nodes.
        const std::vector<KZelVector4> after = CornersOf(back);
        back->Destroy();
        // 3 + 2 * 3 = 9, as the quad's two triangles repeat the corners on their shared edge.
        EXPECT_EQ(after.size(), 9u) << "the quad as two triangles";
        // With 7 corners before and 9 after, the lists can't be matched by index, so the distance
        // is asked in both directions. The limit is wider than the 1e-9 above because 3DS files
        // hold coordinates as 32-bit floats.
        EXPECT_LE(zeltest::FarthestCorner(before, after), 1e-4);
        EXPECT_LE(zeltest::FarthestCorner(after, before), 1e-4);
    }
}

TEST_F(Reference3dsTest, A3dsFileKeepsEveryCornerWhenWrittenAgain)
{
    // A wedge moved, turned and stretched by its node, in a file of master scale 2.
    MeshChunks wedge;
    // Two triangles that share the edge from point 0 to point 2.
    wedge.points = {{0, 0, 0}, {2, 0, 0.5f}, {2, 1, -0.25f}, {0, 1.5f, 1}};
    wedge.faces = {{0, 1, 2}, {0, 2, 3}};
    // One key per track at frame 0, so the node stands still. The turn is 0.5 radians about (0.6,
    // 0, 0.8), a unit axis since 0.36 + 0.64 = 1. The stretch differs per axis, so swapping the
    // order of turn and stretch would move the corners.
    const std::string tracks = Pivot(0, 0, 0) + PointKeys(POS_TRACK_TAG, {{0, {1, 2, 3}}}) +
                               RotationKeys({{0, {0.5f, 0.6f, 0.0f, 0.8f}}}) +
                               PointKeys(SCL_TRACK_TAG, {{0, {1, 2, 0.5f}}});
    const std::string file = File3ds(Mesh("Wedge", wedge), KfNode(OBJECT_NODE_TAG, 0, "Wedge", -1, tracks), 2.0f);
    const Options cases[] = {
        {"rescaled", true, true, false},
        {"not rescaled", false, true, false},
        {"read without a reference node", true, false, false},
    };
    for (const Options& options : cases) {
        SCOPED_TRACE(options.mName);
        Use(options);
        // Each case reads into a new scene, as its options may change where the corners land; a
        // case is compared only with its own first reading.
        KZelScene* read = KZelScene::Create(mManager, "read");
        ASSERT_TRUE(Read(file, read).mOk);
        const std::vector<KZelVector4> before = CornersOf(read);
        // Two triangles of three corners each.
        ASSERT_EQ(before.size(), 6u);
        KZelScene* back = ThroughFile(read);
        if (!back)
            continue;
        const std::vector<KZelVector4> after = CornersOf(back);
        // The mesh holds only triangles, so nothing is split and corners can be compared one by
        // one in order. The size check must come first because the loop indexes both lists.
        ASSERT_EQ(after.size(), before.size());
        for (size_t i = 0; i < before.size(); ++i)
            EXPECT_LE(Distance(after[i], before[i]), 1e-4) << i;
    }
}

TEST_F(Reference3dsTest, NodesLightsAndCamerasBelowATurnedReferenceNodeKeepTheirPlaces)
{
    KZelAnimLayer* layer = AddTake();
    // Built by hand under the name the readers use, with a move, a turn about two axes and a
    // scale, so each part has to reach the children.
    KZelNode* root = AddNode("Zel_Root");
    root->LclTranslation.Set(Double3(5, -1, 2));
    root->LclRotation.Set(Double3(90, 0, 30));
    root->LclScaling.Set(Double3(2, 2, 2));
    KZelNode* box = AddMesh("Box",
                            {KZelVector4(0, 0, 0), KZelVector4(1, 0, 0.5), KZelVector4(1, 2, 0), KZelVector4(0, 1, -1)},
                            {{0, 1, 2}, {0, 2, 3}}, root);
    box->LclRotation.Set(Double3(0, 20, 0));
    // A fatal failure inside Animate ends only that function; the macro ends the test as well.
    ASSERT_NO_FATAL_FAILURE(Animate(box->LclTranslation, layer, "X", {{0, 0.0f}, {20, 10.0f}}));
    ASSERT_NO_FATAL_FAILURE(Animate(box->LclRotation, layer, "Z", {{0, 0.0f}, {20, 45.0f}}));
    // A node without an attribute, shared as the target of both the spot light and the camera.
    KZelNode* aim = AddNode("Aim", nullptr, root);
    aim->LclTranslation.Set(Double3(1, 1, 1));
    KZelNode* bulb = AddNode("Bulb", KZelLight::Create(mScene, ""), root);
    bulb->LclTranslation.Set(Double3(1, 2, 3));
    KZelLight* spotLight = KZelLight::Create(mScene, "");
    spotLight->LightType.Set(KZelLight::eSpotLight);
    KZelNode* spot = AddNode("Spot", spotLight, root);
    spot->LclTranslation.Set(Double3(-2, 3, 1));
    spot->SetTarget(aim);
    KZelNode* cam = AddNode("Cam", KZelCamera::Create(mScene, ""), root);
    cam->LclTranslation.Set(Double3(0, 0, 10));
    cam->SetTarget(aim);
    Use({"rescaled, with reference nodes", true, true, false});
    KZelScene* back = ThroughFile(mScene);
    ASSERT_NE(back, nullptr);

    // Compares the position alone; which way a light or camera faces is not checked here.
    auto place = [](KZelNode* node, KTime time = kTimeInfinite) {
        return node->EvaluateGlobalTransform(time).GetT();
    };
    // Both ends of the animation and its middle.
    for (int frame : {0, 10, 20}) {
        SCOPED_TRACE(frame);
        KZelNode* box2 = back->FindNodeByName("Box");
        ASSERT_NE(box2, nullptr);
        const KZelXMatrix was = box->EvaluateGlobalTransform(Frame(frame));
        const KZelXMatrix is = box2->EvaluateGlobalTransform(Frame(frame));
        // Rows 0 to 2 hold the turned and scaled axes and row 3 the translation. The fourth column
        // is constant in such a transform and is skipped.
        for (int row = 0; row < 4; ++row)
            for (int column = 0; column < 3; ++column)
                EXPECT_NEAR(is.Get(row, column), was.Get(row, column), 1e-4) << row << " " << column;
        // Equal node transforms don't prove equal geometry, so the corners are compared at the
        // same frame as well.
        const std::vector<KZelVector4> before = CornersOf(mScene, Frame(frame));
        const std::vector<KZelVector4> after = CornersOf(back, Frame(frame));
        ASSERT_EQ(after.size(), before.size());
        for (size_t i = 0; i < before.size(); ++i)
            EXPECT_LE(Distance(after[i], before[i]), 1e-4) << i;
    }
    // Pairs a source node with the name it has after reading. The one Aim node appears twice
    // because the light and the camera each come back with a target of their own.
    const struct
    {
        KZelNode* mWas;
        const char* mName;
    } placed[] = {{bulb, "Bulb"}, {spot, "Spot"}, {cam, "Cam"}, {aim, "Spot.Target"}, {aim, "Cam.Target"}};
    for (const auto& node : placed) {
        SCOPED_TRACE(node.mName);
        KZelNode* is = back->FindNodeByName(node.mName);
        ASSERT_NE(is, nullptr);
        EXPECT_LE(Distance(place(is), place(node.mWas)), 1e-4);
    }
}
