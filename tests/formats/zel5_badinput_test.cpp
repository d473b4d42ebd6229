// Broken and hostile files given to the version-5 reader: each read answers clearly, leaves
// the bytes as they were and a scene that can be destroyed. The fuzz target's seeds and every
// input that once broke a promise are replayed here.

#include "zel5_fixture.h"

#include "../support/regressions.h"
#include "../support/zel5readcheck.h"

#include "animation/kzelanimcurve.h"
#include "animation/kzelanimcurvenode.h"
#include "animation/kzelanimlayer.h"
#include "animation/kzelanimstack.h"
#include "scene/kzelgloballightsettings.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <string>
#include <vector>

namespace {

using namespace zel5test;

// Run hands back an empty string when every promise held and a message otherwise, so the
// comparison prints what went wrong next to the input's name. One check object serves the whole
// loop, so anything a read left behind in the manager would still be there for the next input.
TEST_F(ManagerTest, Zel5ReaderKeepsItsPromisesOnSeedsAndRegressions)
{
    Zel5ReadCheck check(*mManager);
    std::vector<RegressionInput> inputs = RegressionInputs("formats", "zel5");
    AddSeedInputs(inputs, "zel5");
    // A lower bound keeps the test from passing on an empty list if the stored inputs are not
    // found. Adding inputs never requires changing it.
    EXPECT_GE(inputs.size(), 4u);
    for (const RegressionInput& input : inputs)
        EXPECT_EQ(check.Run(input.mBytes), "") << input.mName;
}

TEST_F(ManagerTest, Zel5TakeFilesKeepTheScenesPromisesOnSeedsAndRegressions)
{
    Zel5TakeFileCheck check(*mManager);
    std::vector<RegressionInput> inputs = RegressionInputs("formats", "zel5takefile");
    AddSeedInputs(inputs, "zel5takefile");
    EXPECT_GE(inputs.size(), 3u);
    for (const RegressionInput& input : inputs)
        EXPECT_EQ(check.Run(input.mBytes), "") << input.mName;
}

// The take-file check's fixed scene must really reach its take file, or its fuzz target reads
// nothing but the scene.
TEST_F(ManagerTest, TheTakeFileChecksSceneReadsItsTakeFile)
{
    // Looks into the scene from the AfterRead hook, while the check still holds it, and keeps just
    // a number, so nothing points into the scene once Run returns.
    class Keys : public Zel5TakeFileCheck
    {
    public:
        using Zel5TakeFileCheck::Zel5TakeFileCheck;
        // Stays -1 if the hook never runs, which tells that case apart from a read that found no
        // keys and stored 0.
        int mKeys = -1;

    protected:
        std::string AfterRead(KZelReader& reader) override
        {
            // Each lookup depends on the one before, and a missing cube, stack, layer, curve node
            // or curve ends in a count of 0 instead of a null access.
            KZelNode* cube = mScene->GetRootNode()->FindChild("Cube", true, false);
            KZelAnimStack* stack = static_cast<KZelAnimStack*>(mScene->FindSrcObject(KZelAnimStack::ClassId, "T", 0));
            KZelAnimLayer* layer =
                stack ? static_cast<KZelAnimLayer*>(stack->GetSrcObject(KZelAnimLayer::ClassId, 0)) : nullptr;
            KZelAnimCurveNode* node = cube && layer ? cube->LclTranslation.GetCurveNode(layer, false) : nullptr;
            KZelAnimCurve* curve = node ? node->GetCurve(0) : nullptr;
            mKeys = curve ? curve->KeyGetCount() : 0;
            // The base class's own answer is passed on, so Run still reports what the ordinary
            // check finds.
            return Zel5TakeFileCheck::AfterRead(reader);
        }
    };
    Keys check(*mManager);
    const std::string take =
        zeltest::ReadBytes(std::string(ZEL_SOURCE_DIR) + "/../fuzz/corpus/zel5takefile/translation.tak");
    ASSERT_EQ(check.Run(take), "");
    EXPECT_EQ(check.mKeys, 2);
    // The same scene with a take file that holds no curve must give 0 keys. Together with the 2
    // above, this shows that the keys come from the take file and not from the scene.
    ASSERT_EQ(check.Run("LocalTime: 0,1\n"), "");
    EXPECT_EQ(check.mKeys, 0);
}

// Destroying a scene during a read (a pose's embedded scene, say) leaves the manager's lists in
// address order: the check still gives back only what the read made, never its own importer.
TEST_F(Zel5Test, ReadCheckKeepsWhatWasThereWhenAReadReordersTheObjects)
{
    AddNode("Cube");
    const std::string bytes = Write5(mScene, kAscii, "reorder.zel");
    ASSERT_FALSE(bytes.empty());
    class Reordering : public Zel5ReadCheck
    {
    public:
        using Zel5ReadCheck::Zel5ReadCheck;
        std::vector<KZelObject*> mMade;
        // Opens the check's protected objects to the test, which must find them alive after Run.
        std::vector<KZelObject*> Own() const { return {mSettings, mImporter, mScene}; }

    protected:
        void BeforeOpen() override
        {
            // The base runs first, so the 64 objects are made after its own preparation and count
            // as made by the read. Run must therefore remove them.
            Zel5ReadCheck::BeforeOpen();
            for (int i = 0; i < 64; ++i)
                mMade.push_back(KZelObject::Create(&mManager, "outside"));
        }
        std::string AfterRead(KZelReader&) override
        {
            KZelScene::Create(&mManager, "gone")->Destroy();
            return "";
        }
    };
    // Taken before the fillers exist, since those are destroyed on purpose. The check's own
    // objects come later still and are appended separately below.
    std::vector<KZelObject*> before;
    for (int i = 0; i < mManager->GetObjectCount(); ++i)
        before.push_back(mManager->GetObject(i));
    // Holes below the check's objects, for what the read makes to fill.
    std::vector<KZelObject*> fillers;
    for (int i = 0; i < 64; ++i)
        fillers.push_back(KZelObject::Create(mManager, "filler"));
    // The order matters: fillers first, then the check, then the fillers' destruction. That frees
    // memory allocated ahead of the check's objects, so later objects may land at lower addresses
    // than the importer although they are newer.
    Reordering check(*mManager);
    for (KZelObject* filler : fillers)
        filler->Destroy();
    for (KZelObject* object : check.Own())
        before.push_back(object);
    EXPECT_EQ(check.Run(bytes), "");
    std::vector<KZelObject*> after;
    for (int i = 0; i < mManager->GetObjectCount(); ++i)
        after.push_back(mManager->GetObject(i));
    for (KZelObject* object : before) {
        EXPECT_NE(std::find(after.begin(), after.end(), object), after.end());
    }
    // These pointers may dangle by now, so they are compared by address and never followed.
    for (KZelObject* object : check.mMade) {
        EXPECT_EQ(std::find(after.begin(), after.end(), object), after.end());
    }
}

TEST_F(Zel5Test, EmptyAndTruncatedFilesAnswerClearly)
{
    AddNode("Cube");
    mScene->GlobalLightSettings().AddShadowPlane(KZelGlobalLightSettings::KZelShadowPlane());
    Zel5ReadCheck check(*mManager);
    EXPECT_EQ(check.Run(""), "");
    for (const int mode : {kBinary, kAscii}) {
        const std::string bytes = Write5(mScene, mode, mode == kBinary ? "cut.zel" : "cut-text.zel");
        ASSERT_FALSE(bytes.empty());
        // Every length up to 64 is tried, then about 60 more spread over the rest. A file of 6000
        // bytes gives a step of 101, so the cuts go 63, 64, 165, 266 and so on. The full length is
        // never reached.
        const size_t step = bytes.size() / 60 + 1;
        for (size_t length = 0; length < bytes.size(); length += length < 64 ? 1 : step)
            ASSERT_EQ(check.Run(bytes.substr(0, length)), "") << "mode " << mode << ", " << length << " bytes";
    }
}

TEST_F(Zel5Test, HostileCountsAndNestingAreBounded)
{
    Zel5ReadCheck check(*mManager);
    // Counts no file holds, and shadow planes promised but missing.
    const std::string counts = Make5(Path("counts.zel"), 5800, [](KZel& zel) {
        WriteBlock(zel, "ShadowPlanes", [&] { zel.FieldWriteI("Count", 2000000000); });
    }, true, [](KZel& zel) {
        WriteBlock(zel, "Summary", [&] {
            WriteBlock(zel, "ContentCount", [&] {
                zel.FieldWriteI("Model", -5);
                zel.FieldWriteI("Media", 2147483647);
            });
        });
    });
    std::unique_ptr<KZelReaderZel> reader = MakeReader();
    ASSERT_TRUE(Read5(counts, reader.get()));
    // A negative count reads as 0, while the largest int comes through unchanged. The two billion
    // promised planes yield none, because none follow the count.
    EXPECT_EQ(ImportInt("Model_Count"), 0);
    EXPECT_EQ(ImportInt("Media_Count"), 2147483647);
    EXPECT_EQ(mRead->GlobalLightSettings().GetShadowPlaneCount(), 0);
    reader->FileClose();

    // Pose documents nested a thousand deep: the engine or the depth cap stops them.
    for (const bool binary : {true, false}) {
        const std::string deep = Make5(Path(binary ? "deep.zel" : "deep-text.zel"), 5800, [](KZel& zel) {
            // Each level writes an Objects block whose one Pose holds the next level, and depth 0
            // leaves the block empty. The lambda calls itself through the std::function it
            // captures by reference, so that variable must outlive the calls.
            std::function<void(int)> nest = [&](int depth) {
                WriteDefinitions(zel, {"Pose"});
                WriteBlock(zel, "Objects", [&] {
                    if (depth > 0)
                        WriteObject(zel, "Pose", "Pose::Level", "CharacterPose", [&] { nest(depth - 1); });
                });
            };
            nest(1000);
        }, binary);
        EXPECT_EQ(check.Run(ReadBytes(deep)), "") << binary;
    }
}

TEST_F(Zel5Test, AVersion6FileReadsInTheVersion6Layout)
{
    AddNode("Cube");
    Write(mScene, kBinary);
    ASSERT_TRUE(mWritten);
    std::unique_ptr<KZelReaderZel> reader = MakeReader();
    // The same reading helper is given a version-6 file, so the layout has to follow from the
    // file's version and not from the caller.
    ASSERT_TRUE(Read5(Path("scene.zel"), reader.get()));
    int major = 0, minor = 0, revision = 0;
    reader->GetVersion(major, minor, revision);
    EXPECT_EQ(major, 6);
    EXPECT_NE(reader->GetImpl()->mObjectMap.Find(KString("Model::Cube")), nullptr);
}

} // namespace
