// AOA and MCD files: the header line, coordinate lines, the written text and round trips.

#include "motion_markers_support.h"

#include "../support/motionchecks.h"
#include "../support/regressions.h"

using namespace zelsdk_2012_0;
using namespace zeltest;

namespace {

// Markers are parented to a node named after the format, AOA:optical or MCD:optical, which
// Reference looks up by name.
class AoaTest : public MarkerTest
{
protected:
    KZelNode* Reference(KZelScene* scene, const char* name = "AOA:optical") { return Node(name, scene); }
};

TEST_F(AoaTest, HeaderIsFoundAfterOtherLines)
{
    struct Case
    {
        const char* mText;
        double mRate;
    };
    // The header may follow comments, other text and blank lines, its words may be in either case,
    // and tabs, repeated spaces, CRLF endings and blank lines between coordinates are accepted.
    const Case cases[] = {
        {"# recorded on stage 2\nsubject: walk\n\nframes = 2 markers = 1 Hz = 60\n1 2 3\n4 5 6\n", 60.0},
        {"FRAMES = 2 MARKERS = 1 HZ = 60\n1 2 3\n4 5 6\n", 60.0},
        {"frames\t=  2\tmarkers =\t1 Hz = 120.5\r\n1\t2 3\r\n\r\n4 5\t\t6\r\n", 120.5},
    };
    for (const Case& c : cases) {
        // A new scene for each case, so that Marker1 can't be one left by the case before.
        KZelScene* scene = KZelScene::Create(mManager, "scene");
        ASSERT_TRUE(Import(Write("walk.aoa", c.mText), scene)) << c.mText;
        EXPECT_EQ(mSettings->GetDoubleProp(kImportFrameRate, 0.0), c.mRate);
        KZelNode* marker = Node("Marker1", scene);
        ASSERT_NE(marker, nullptr);
        EXPECT_EQ(marker->GetParent(), Reference(scene));
        // With one marker, the second coordinate line is frame 1, so x is 4 and z is 6. The time
        // of that frame depends on the rate in the header.
        const std::array<double, 3> second = Position(marker, At(1, c.mRate));
        EXPECT_NEAR(second[0], 4.0, 1e-6);
        EXPECT_NEAR(second[2], 6.0, 1e-6);
        scene->Destroy();
    }
}

TEST_F(AoaTest, BrokenFilesFailTheRead)
{
    // The header needs a positive rate, counts that aren't negative and every equals sign. After
    // it come frames times markers lines of three numbers: 2 frames of 1 marker need two lines, so
    // a file with one is refused. A million markers with a single line fails in the same way.
    const char* const cases[] = {
        "frames = 1 markers = 1 Hz = 0\n1 2 3\n",
        "frames = 1 markers = 1 Hz = -30\n1 2 3\n",
        "frames = 1 markers = 1 Hz =\n1 2 3\n",
        "frames = 1 markers 1 Hz = 30\n1 2 3\n",
        "frames = -1 markers = 1 Hz = 30\n1 2 3\n",
        "frames = 1 markers = -1 Hz = 30\n1 2 3\n",
        "frames = 1 markers = 1000000 Hz = 30\n1 2 3\n",
        "no header here\n1 2 3\n",
        "frames = 2 markers = 1 Hz = 30\n1 2 3\n",
        "frames = 1 markers = 2 Hz = 30\n1 2 3\n4 5\n",
        "frames = 1 markers = 1 Hz = 30\n1 two 3\n",
        "",
    };
    for (const char* text : cases) {
        KZelScene* scene = KZelScene::Create(mManager, "scene");
        EXPECT_FALSE(Import(Write("bad.aoa", text), scene)) << text;
        EXPECT_EQ(mErrorId, 0) << text;
        // A failed read leaves no reference node behind in the scene.
        EXPECT_EQ(Reference(scene), nullptr);
        scene->Destroy();
    }
}

TEST_F(AoaTest, ExactZeroIsOccludedAndHeldAtTheLastPosition)
{
    // Lines run through all markers of a frame before the next frame, so Marker1 gets 1 2 3 then 0
    // 0 0, and Marker2 gets 0 0 0 then 0 0 0.5.
    const std::string path = Write("zero.aoa", "frames = 2 markers = 2 Hz = 30\n1 2 3\n0 0 0\n0 0 0\n0 0 0.5\n");
    ASSERT_TRUE(Import(path));
    KZelNode* first = Node("Marker1");
    KZelNode* second = Node("Marker2");
    EXPECT_EQ(Occlusion(first, Frame(0)), 0.0);
    EXPECT_EQ(Occlusion(first, Frame(1)), 1.0);
    // The occluded frame keeps y = 2 from frame 0 instead of jumping to the origin.
    EXPECT_NEAR(Position(first, Frame(1))[1], 2.0, 1e-6);
    EXPECT_EQ(Occlusion(second, Frame(0)), 1.0);
    // One coordinate other than zero is enough to count as seen.
    EXPECT_EQ(Occlusion(second, Frame(1)), 0.0);

    // With the option off after the options step, zeros are seen at the origin.
    KZelScene* scene = KZelScene::Create(mManager, "scene");
    // Set in the callback because the options step runs first.
    ASSERT_TRUE(Import(path, scene, true, [](KZelIOSettings& s) { s.SetBoolProp(kImportExactZero, false); }));
    EXPECT_EQ(Occlusion(Node("Marker1", scene), Frame(1)), 0.0);
    EXPECT_EQ(Position(Node("Marker1", scene), Frame(1))[1], 0.0);
}

TEST_F(AoaTest, McdFilesNameTheirReferenceNode)
{
    ASSERT_TRUE(Import(Write("take.mcd", "frames = 1 markers = 1 Hz = 30\n1 2 3\n")));
    EXPECT_NE(Reference(mScene, "MCD:optical"), nullptr);
    // The AOA name must be absent, so the prefix comes from the extension although both formats
    // share the same text.
    EXPECT_EQ(Reference(mScene), nullptr);
    EXPECT_EQ(Node("Marker1")->GetParent(), Reference(mScene, "MCD:optical"));
}

TEST_F(AoaTest, WrittenFileHoldsOneLinePerMarkerAndFrame)
{
    KZelNode* a = Marker("A");
    KZelNode* b = Marker("B");
    KZelNode* c = Marker("C");
    Track(a, {{{1, 2, 3}, {1.5, 2.5, 3.5}}, {}});
    // B is occluded in frame 1, but its position is still written as it stands, as -4 0.5 0.
    Track(b, {{{-4, 0.25, 1e-7}, {-4, 0.5, 0}}, {false, true}});
    // 1234567 has more than six significant digits, so it is written rounded, as 1.23457e+06.
    Track(c, {{{100, 200, 300}, {1234567, 0, 0}}, {}});
    for (const char* name : {"three.aoa", "three.mcd"}) {
        const std::string path = mFolder / name;
        ASSERT_TRUE(Export(path, mScene, [](KZelIOSettings& s) {
            s.SetIntProp(kExportFrameCount, 2);
            s.SetDoubleProp(kExportFrameRate, 29.97);
        }));
        // Both extensions must give the same bytes: the header, then A, B and C for frame 0, then
        // the three again for frame 1. Marker names aren't written.
        EXPECT_EQ(ReadBytes(path), "frames = 2 markers = 3 Hz = 29.97\n"
                                   "1 2 3\n"
                                   "-4 0.25 1e-07\n"
                                   "100 200 300\n"
                                   "1.5 2.5 3.5\n"
                                   "-4 0.5 0\n"
                                   "1.23457e+06 0 0\n");
    }
}

TEST_F(AoaTest, RoundTripKeepsPositionsAndGaps)
{
    KZelNode* a = Marker("A");
    KZelNode* b = Marker("B");
    // The occluded frame of A sits exactly at the origin, which is the only way the file can
    // express a gap.
    Track(a, {{{1.25, -2, 3}, {0, 0, 0}, {4, 5, 6}}, {false, true, false}});
    Track(b, {{{-7.5, 8, 9.125}, {-7, 8, 9}, {-6.5, 8, 9}}, {}});
    const std::string path = mFolder / "trip.aoa";
    ASSERT_TRUE(Export(path, mScene, [](KZelIOSettings& s) { s.SetIntProp(kExportFrameCount, 3); }));
    KZelScene* read = KZelScene::Create(mManager, "read");
    ASSERT_TRUE(Import(path, read));
    // The text holds no names, so the markers come back numbered in the order they were written: A
    // as Marker1, B as Marker2.
    EXPECT_EQ(ChildNames(Reference(read)), (std::vector<std::string>{"Marker1", "Marker2"}));
    const std::vector<std::pair<KZelNode*, KZelNode*>> pairs = {{a, Node("Marker1", read)}, {b, Node("Marker2", read)}};
    for (const auto& pair : pairs) {
        for (int f = 0; f < 3; ++f) {
            // A gap reads back as a gap only where it was written at the origin.
            const bool gap = pair.first == a && f == 1;
            EXPECT_EQ(Occlusion(pair.second, Frame(f)), gap ? 1.0 : 0.0);
            // A gap is read back with the last seen position, so frame 1 of A is compared with
            // frame 0, which is 1.25 -2 3, and not with the zeros written for it.
            const std::array<double, 3> written = Position(pair.first, Frame(gap ? f - 1 : f));
            const std::array<double, 3> back = Position(pair.second, Frame(f));
            for (int c = 0; c < 3; ++c)
                EXPECT_NEAR(back[c], written[c], 1e-5) << f << " " << c;
        }
    }
}

TEST_F(AoaTest, CutFilesFailOrReadWhatIsThere)
{
    const std::string text = "# take\nframes = 3 markers = 2 Hz = 60\n1 2 3\n0 0 0\n4 5 6\n7 8 9\n1 1 1\n2 2 2\n";
    MotionImportSession session(*mManager);
    // Cuts after every byte, from the empty file up to the whole text, so that numbers and header
    // words are also split in the middle.
    for (size_t size = 0; size <= text.size(); ++size) {
        const std::string cut = text.substr(0, size);
        // One more than the newlines, since the last line of a cut may have none: "# take\nfra"
        // has one newline but two lines.
        const long lines = static_cast<long>(std::count(cut.begin(), cut.end(), '\n')) + 1;
        // An empty string means that no promise was broken; otherwise the text says which, and
        // size tells where the cut was.
        EXPECT_EQ(session.BrokenMarkerPromise(mFolder.Path(), cut, "aoa", lines), "") << size;
    }
}

TEST_F(AoaTest, FuzzRegressionsKeepTheImportPromises)
{
    MotionImportSession session(*mManager);
    const std::vector<RegressionInput> inputs = RegressionInputs("formats", "aoa");
    // Without this, a folder that yields no inputs would let the loop below pass with nothing
    // checked.
    ASSERT_FALSE(inputs.empty());
    for (const RegressionInput& input : inputs) {
        const long lines = static_cast<long>(std::count(input.mBytes.begin(), input.mBytes.end(), '\n')) + 1;
        // The same bytes are tried under both extensions.
        for (const char* extension : {"aoa", "mcd"})
            EXPECT_EQ(session.BrokenMarkerPromise(mFolder.Path(), input.mBytes, extension, lines), "") << input.mName;
    }
}

} // namespace
