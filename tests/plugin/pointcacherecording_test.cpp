// Recording deforming meshes into point caches through the transport's calls, stepped by hand,
// and reading the recorded caches back.

#include "hostfixture.h"

#include "cache/kzelcache.h"
#include "plugin/host/kconfigfile.h"
#include "plugin/host/kdeformer.h"
#include "plugin/host/kentity.h"
#include "plugin/host/kmodel.h"
#include "plugin/host/kproperty.h"
#include "plugin/host/kundomanager.h"
#include "plugin/kpointcachefileimplementation.h"
#include "plugin/kpointcachemanagerzelimp.h"
#include "plugin/zelamentry.h"
#include "scene/kzelscene.h"

#include <gtest/gtest.h>

#include <filesystem>
#include <fstream>
#include <memory>
#include <string>
#include <vector>

namespace sdk = zelsdk_2012_0;

namespace {

/// Host vertices (x, y, z, w) of count points whose coordinates are seed + index, seed + 2
/// index and seed - index.
std::vector<float> Vertices(int count, float seed)
{
    std::vector<float> v;
    for (int i = 0; i < count; ++i) {
        const float f = static_cast<float>(i);
        // The fourth float is a constant w of 1. Vertices(2, 5) gives (5, 5, 5, 1) and (6, 7, 4,
        // 1), so the axes differ from the second point on and a swapped axis shows in a
        // comparison.
        v.insert(v.end(), {seed + f, seed + 2 * f, seed - f, 1.0f});
    }
    return v;
}

/// The x, y, z the cache should hold for Vertices.
std::vector<float> Triples(const std::vector<float>& vertices)
{
    std::vector<float> t;
    // Steps over whole vertices of four floats and drops each w; the bound i + 3 keeps an
    // incomplete tail from being read.
    for (size_t i = 0; i + 3 < vertices.size(); i += 4)
        t.insert(t.end(), {vertices[i], vertices[i + 1], vertices[i + 2]});
    return t;
}

// Recording and reading back both take their times from here, so a sample is looked up at exactly
// the tick it was captured at. The frame is widened to 64 bits before the multiplication, because
// tick counts soon outgrow an int.
KTime FrameTime(int frame)
{
    return KTime(static_cast<int64_t>(frame) * (KTime::kOneSecond / 30)); // the host runs at 30 frames a second
}

// Plays the part of the transport around one manager. A test calls Mesh, StartRecording, Arm, then
// Frame for each step and Stop, in that order, and afterwards checks the files through Recorded
// and Sample.
class PointCacheRecordingTest : public HostTest
{
protected:
    PointCacheRecordingTest()
    {
        // Members are initialised before this body runs, so the manager already exists when it is
        // published as the global one.
        KPointCacheManager::SetTheOne(mManager.get());
        ZelAM_RegisterPointCacheObjects();
        // Answer 1 is "New Name". The variable is global, so it is set here to keep a choice made
        // in one test from deciding file names in the next.
        ZelAM_PointCacheOverwriteAnswer = 1;
        mManager->SetSaveFolder(mSave.Path().c_str());
    }
    ~PointCacheRecordingTest() override
    {
        // Runs while the manager member is still alive, since members are destroyed after this
        // body. The global pointer is then reset so that it never points to a freed manager.
        KEntity_GetMain()->Clear();
        KPointCacheManager::SetTheOne(nullptr);
    }

    // The mesh gets its own geometry, named after it with "Shape" added, and is put on the
    // manager's list of models to record, so StartRecording finds it with no further setup.
    KModelPolymesh* Mesh(const char* name)
    {
        KModelPolymesh* mesh = KModelPolymesh::Create(name, 0, true);
        auto* geometry = new KGeometry((std::string(name) + "Shape").c_str());
        KEntity_GetMain()->ObjectAdd(geometry);
        mesh->SetGeometry(geometry);
        KEntity_GetMain()->ObjectAdd(mesh);
        mManager->AddModelToRecord(mesh);
        return mesh;
    }

    /// The timing manager's callbacks run, then playback starts while the transport records.
    void Arm()
    {
        // StartRecording only queues its preparation as a callback. It has to run before
        // PreparePlay, because this is the step in which the caches to be written are made.
        KTimingManager::TheOne().CallCallbacks();
        KTimingManager::TheOne().SetRecording(true);
        mManager->PreparePlay();
        mManager->UpdateRecording();
    }

    /// One evaluated frame of the meshes with their vertices.
    void Frame(int frame, const std::vector<std::pair<KModelPolymesh*, std::vector<float>>>& meshes)
    {
        // One evaluation time is shared by all meshes of the frame, so their samples land on the
        // same tick.
        const KEvaluateInfo info(FrameTime(frame));
        for (const auto& [mesh, vertices] : meshes) {
            mManager->CaptureModelTransform(mesh, &info);
            // Normals use the same layout of four floats per vertex as the points. Their value is
            // a constant because no test compares it.
            const std::vector<float> normals(vertices.size(), 0.5f);
            mManager->CaptureDeformedPoints(mesh, vertices.data(), normals.data(),
                                            static_cast<int>(vertices.size() / 4));
        }
        // Called once per frame, after every mesh has handed in its points, not once per mesh.
        mManager->UpdateRecording();
    }

    void Stop()
    {
        mManager->PostStop();
        mManager->UpdateRecording();
    }

    /// The cache recorded at path, opened for reading in the manager's scene.
    sdk::KZelCache* Recorded(const std::string& path)
    {
        sdk::KZelCache* cache = sdk::KZelCache::Create(mManager->GetSdkScene(), "check");
        cache->SetCacheFileName(path.c_str(), path.c_str());
        // The format is set before opening and has to match what the manager wrote, or the file
        // would not be read as intended.
        cache->SetCacheFileFormat(sdk::KZelCache::eQM);
        // A non-fatal check, because the fatal ASSERT macros cannot be used in a function that
        // returns a value.
        EXPECT_TRUE(cache->OpenFileForRead()) << path;
        return cache;
    }

    /// The samples of a channel at the frames given, each read whole.
    static std::vector<float> Sample(sdk::KZelCache* cache, int channel, int frame, unsigned count)
    {
        // The count is in points, three floats each. Filling with -1 makes values that Read leaves
        // untouched stand out in the comparison.
        std::vector<float> values(count * 3, -1.0f);
        // The host and the SDK each have their own time type; the raw tick count is carried over,
        // which relies on both counting the same ticks.
        sdk::KTime time(FrameTime(frame).Get());
        EXPECT_TRUE(cache->Read(channel, time, values.data(), count)) << "frame " << frame;
        return values;
    }

    // Declared before the manager and therefore destroyed after it, so the folder outlives the
    // object that writes into it.
    zeltest::ScratchFolder mSave;
    std::unique_ptr<KPointCacheManagerZelImp> mManager = std::make_unique<KPointCacheManagerZelImp>("manager");
};

} // namespace

// With interval 3 the new frames 0 to 5 are counted in threes, and the third and sixth, frames 2
// and 5, are written. If the repeated frame 1 counted too, the writes would fall on frames 1 and 4
// instead. Interval 0 behaves like 1.
TEST_F(PointCacheRecordingTest, IntervalsWriteEveryNthNewFrameAndARepeatedFrameCountsOnce)
{
    struct Case
    {
        int interval;
        std::vector<int> written;
    };
    // Frames evaluated: 0, 1, 1 (again, other points), 2, 3, 4, 5.
    const Case cases[] = {{0, {0, 1, 2, 3, 4, 5}}, {1, {0, 1, 2, 3, 4, 5}}, {3, {2, 5}}};
    for (const Case& c : cases) {
        SCOPED_TRACE(c.interval);
        KEntity_GetMain()->Clear();
        // The previous case left this file behind. With it in place, the "New Name" answer would
        // move the next recording on to another number, and the check below would read the old
        // cache.
        std::filesystem::remove_all(mSave.Path() + "/Body_pc_0.xml");
        KModelPolymesh* mesh = Mesh("Body");
        mManager->SetRecordingInterval(c.interval);
        ASSERT_TRUE(mManager->StartRecording());
        EXPECT_EQ(KTimingManager::TheOne().GetCallbackCount(), 1);
        Arm();
        EXPECT_EQ(KTimingManager::TheOne().GetCallbackCount(), 0);
        ASSERT_TRUE(mManager->IsRecording());
        // Each seed is the frame number plus 0.25, except 9.0 for the second evaluation of frame
        // 1, which must not appear in the cache. Quarters are exact in a float, so the comparison
        // needs no tolerance.
        const std::pair<int, float> evaluated[] = {{0, 0.25f}, {1, 1.25f}, {1, 9.0f}, {2, 2.25f},
                                                   {3, 3.25f}, {4, 4.25f}, {5, 5.25f}};
        for (const auto& [frame, seed] : evaluated)
            Frame(frame, {{mesh, Vertices(4, seed)}});
        Stop();
        EXPECT_FALSE(mManager->IsRecording());
        EXPECT_EQ(mManager->GetRecordCount(), 0);

        sdk::KZelCache* cache = Recorded(mSave / "Body_pc_0.xml");
        ASSERT_EQ(cache->GetChannelIndex("Body_pc"), 0);
        unsigned samples = 0;
        ASSERT_TRUE(cache->GetChannelSampleCount(0, samples));
        EXPECT_EQ(samples, c.written.size());
        // Each written frame reads back float for float; frame 1 keeps its first points.
        for (int frame : c.written) {
            EXPECT_EQ(Sample(cache, 0, frame, 4), Triples(Vertices(4, static_cast<float>(frame) + 0.25f)));
        }
        cache->Destroy();
    }
}

// The three settings together put the points, normals and bounding boxes of both meshes into one
// file, told apart by channel name.
TEST_F(PointCacheRecordingTest, OneMultiChannelCacheServesEveryMeshWithTheUnionOfItsBoxes)
{
    KModelPolymesh* body = Mesh("Body");
    KModelPolymesh* cloth = Mesh("ns:Cloth");
    mManager->SetSetting("MultiChannelFile", true);
    mManager->SetSetting("RecordBoundingBox", true);
    mManager->SetSetting("RecordNormals", true);
    // Occupies the first file name so that StartRecording has to ask about it. The answer is
    // queued beforehand because the question comes up inside that call.
    std::ofstream(mSave / "MultiChannel_0.xml") << "taken";
    KDialogScript::AnswerMessage(1); // "New Name"
    ASSERT_TRUE(mManager->StartRecording());
    ASSERT_EQ(KDialogScript::GetCallCount(), 1);
    const KDialogCall* question = KDialogScript::GetCall(0);
    EXPECT_STREQ(question->mTitle.Buffer(), "Warning");
    EXPECT_EQ(std::string(question->mText.Buffer()),
              "Point Cache file name '" + (mSave / "MultiChannel_0.xml") + "'  exists, do you want to?");
    ASSERT_EQ(question->mChoices.size(), 3u);
    EXPECT_STREQ(question->mChoices[2].Buffer(), "Cancel");
    EXPECT_STREQ(question->mCheckBox.Buffer(), "Don't ask me again.");
    Arm();

    // Body moves up then down: the box of each sample covers every frame so far.
    const std::vector<float> frames[] = {Vertices(2, 0.0f), Vertices(2, 5.0f), Vertices(2, -3.0f)};
    for (int frame = 0; frame < 3; ++frame)
        Frame(frame, {{body, frames[frame]}, {cloth, Vertices(3, 100.0f + static_cast<float>(frame))}});
    Stop();

    KEntity* entity = KEntity_GetMain();
    ASSERT_EQ(entity->ObjectGetCount(KPointCacheFile::ClassId), 1);
    auto* file = static_cast<KPointCacheFile*>(entity->ObjectGet(KPointCacheFile::ClassId, 0));
    EXPECT_STREQ(file->GetObjectFullName().Buffer(), "MultiChannelPCFile");
    // Number 0 is taken, so "New Name" moves on to 1.
    EXPECT_EQ(std::string(file->GetCacheFileName().Buffer()), mSave / "MultiChannel_1.xml");
    ASSERT_EQ(entity->ObjectGetCount(KDeformerPointCache::ClassId), 2);

    sdk::KZelCache* cache = Recorded(mSave / "MultiChannel_1.xml");
    const int bodyPoints = cache->GetChannelIndex("Body_pc");
    // The colon of the namespace becomes an underscore in the channel name, just as it must not
    // reach a file name.
    const int clothPoints = cache->GetChannelIndex("ns_Cloth_pc");
    const int bodyBox = cache->GetChannelIndex("Body_pc_AABBOX_SU");
    ASSERT_GE(bodyPoints, 0);
    ASSERT_GE(clothPoints, 0);
    ASSERT_GE(bodyBox, 0);
    EXPECT_GE(cache->GetChannelIndex("ns_Cloth_pc_Normal"), 0);
    sdk::KString interpretation;
    ASSERT_TRUE(cache->GetChannelInterpretation(clothPoints, interpretation));
    EXPECT_STREQ(interpretation.Buffer(), "positions");
    ASSERT_TRUE(cache->GetChannelInterpretation(bodyBox, interpretation));
    EXPECT_STREQ(interpretation.Buffer(), "AABBox(summed up)");

    // Each deformer plays its mesh's points channel of the one file.
    for (auto [mesh, channel] : {std::pair<KModelPolymesh*, int>{body, bodyPoints}, {cloth, clothPoints}}) {
        ASSERT_EQ(mesh->ObjectGetCount(KDeformerPointCache::ClassId), 1);
        auto* deformer = static_cast<KDeformerPointCache*>(mesh->ObjectGet(KDeformerPointCache::ClassId, 0));
        EXPECT_TRUE(deformer->IsConnectedSrc(file));
        // Both deformers share one file, so the channel index is the only thing that makes each
        // play its own mesh.
        EXPECT_EQ(deformer->GetChannelIndexProperty()->GetInt(), channel);
    }
    EXPECT_EQ(Sample(cache, clothPoints, 2, 3), Triples(Vertices(3, 102.0f)));
    EXPECT_EQ(Sample(cache, bodyPoints, 1, 2), Triples(frames[1]));
    // Body's points are (s, s, s) and (s + 1, s + 2, s - 1) for s = 0, 5, -3.
    EXPECT_EQ(Sample(cache, bodyBox, 0, 2), (std::vector<float>{0, 0, -1, 1, 2, 0}));
    // Frame 1 adds (5, 5, 5) and (6, 7, 4) to the box from (0, 0, -1) to (1, 2, 0). The minimum
    // stays and the maximum grows to (6, 7, 5).
    EXPECT_EQ(Sample(cache, bodyBox, 1, 2), (std::vector<float>{0, 0, -1, 6, 7, 5}));
    // Frame 2 adds (-3, -3, -3) and (-2, -1, -4), which lowers the minimum to (-3, -3, -4). The
    // maximum of frame 1 is kept although no point is there any more.
    EXPECT_EQ(Sample(cache, bodyBox, 2, 2), (std::vector<float>{-3, -3, -4, 6, 7, 5}));
    cache->Destroy();
}

TEST_F(PointCacheRecordingTest, AttachingWithoutAParentMakesPCRootWithNewMeshesThatPlayTheRecording)
{
    KModelPolymesh* body = Mesh("Body");
    const double at[3] = {10, 0, 0};
    body->SetLclTranslation(at);
    mManager->SetSetting("CreateNewModels", true);
    mManager->SetSetting("RecordInWorldSpace", true);
    ASSERT_TRUE(mManager->StartRecording());
    Arm();
    Frame(0, {{body, Vertices(3, 1.0f)}});
    Frame(1, {{body, Vertices(3, 2.0f)}});
    KUndoManager& undo = KUndoManager::TheOne();
    // Empties the history just before stopping, so the one entry counted below comes from
    // attaching the caches.
    undo.Clear();
    Stop();

    ASSERT_EQ(undo.GetCount(), 1);
    EXPECT_STREQ(undo.GetName(0), "Attach Recorded Point Cache");
    ASSERT_GE(undo.GetOperationCount(), 1);
    EXPECT_STREQ(undo.GetOperation(0)->mKind.Buffer(), "Create");
    EXPECT_STREQ(undo.GetOperation(0)->mObject.Buffer(), "PCRoot");
    // Attaching also empties the list of models to record, so a further recording needs its meshes
    // added again.
    EXPECT_EQ(mManager->GetModelsToRecordCount(), 0);

    KEntity* entity = KEntity_GetMain();
    auto* root = dynamic_cast<KModelNull*>(entity->FindObjectByName("PCRoot"));
    ASSERT_NE(root, nullptr);
    ASSERT_EQ(root->GetChildCount(), 1);
    auto* made = dynamic_cast<KModelPolymesh*>(root->GetChild(0));
    ASSERT_NE(made, nullptr);
    EXPECT_STREQ(made->GetObjectFullName().Buffer(), "Body_pc");
    ASSERT_NE(made->GetGeometry(), nullptr);
    EXPECT_NE(made->GetGeometry(), body->GetGeometry()); // world space copies the geometry
    EXPECT_TRUE(made->IsPickable());
    // With new models requested, the source mesh gets no deformer; only its copy under PCRoot
    // does.
    EXPECT_EQ(body->ObjectGetCount(KDeformerPointCache::ClassId), 0);
    ASSERT_EQ(made->ObjectGetCount(KDeformerPointCache::ClassId), 1);
    auto* deformer = static_cast<KDeformerPointCache*>(made->ObjectGet(KDeformerPointCache::ClassId, 0));
    EXPECT_STREQ(deformer->GetObjectFullName().Buffer(), "Body_PCDeformer");
    auto* file = dynamic_cast<KPointCacheFileImplementation*>(deformer->ObjectGet(KPointCacheFile::ClassId, 0));
    ASSERT_NE(file, nullptr);
    EXPECT_STREQ(file->GetObjectFullName().Buffer(), "Body_PCFile");
    EXPECT_STREQ(file->GetFolder().Buffer(), mSave.Path().c_str());

    // The host file plays the points moved into world space.
    ASSERT_TRUE(file->Open(0));
    // Frame 1 was captured with seed 2, giving (2, 2, 2), (3, 4, 1) and (4, 6, 0). The mesh stands
    // at x = 10, so in world space they are (12, 2, 2), (13, 4, 1) and (14, 6, 0).
    std::vector<float> expected = Triples(Vertices(3, 2.0f));
    for (size_t i = 0; i < expected.size(); i += 3)
        expected[i] += 10.0f;
    std::vector<float> played(9, 0.0f);
    unsigned count = 3;
    ASSERT_TRUE(file->ReadFloat(deformer->GetChannelIndexProperty()->GetInt(), FrameTime(1), played.data(), count));
    EXPECT_EQ(played, expected);
}

TEST_F(PointCacheRecordingTest, AttachingToTheRecordedMeshReplacesItsDeformer)
{
    KModelPolymesh* body = Mesh("Body");
    KDeformerPointCache* old = KDeformerPointCache::Create();
    KEntity_GetMain()->ObjectAdd(old);
    body->ConnectSrc(old);
    const double at[3] = {10, 0, 0};
    body->SetLclTranslation(at);
    ASSERT_TRUE(mManager->StartRecording());
    Arm();
    // The flag is off only between arming and stopping; the check after Stop expects it on again.
    EXPECT_FALSE(body->ModelGetPointCacheDeformationFlag()); // the deformation is switched off
    Frame(0, {{body, Vertices(2, 1.0f)}});
    Stop();

    EXPECT_TRUE(body->ModelGetPointCacheDeformationFlag());
    EXPECT_FALSE(body->IsConnectedSrc(old));
    ASSERT_EQ(body->ObjectGetCount(KDeformerPointCache::ClassId), 1);
    auto* deformer = static_cast<KDeformerPointCache*>(body->ObjectGet(KDeformerPointCache::ClassId, 0));
    EXPECT_STREQ(deformer->GetObjectFullName().Buffer(), "Body_PCDeformer");
    // Points in the mesh's own space: unmoved.
    sdk::KZelCache* cache = Recorded(mSave / "Body_pc_0.xml");
    // The mesh stands at x = 10 here too, but world space was not requested: the first point reads
    // (1, 1, 1), not (11, 1, 1).
    EXPECT_EQ(Sample(cache, 0, 0, 2), Triples(Vertices(2, 1.0f)));
    cache->Destroy();
}

TEST_F(PointCacheRecordingTest, UnsafeNamesLongFoldersChangingCountsAndFailedOpensAreHandled)
{
    // A label that would climb out of the save folder is refused.
    KModelPolymesh* climber = Mesh("../../x:y");
    KDialogScript::AnswerMessage(1);
    EXPECT_FALSE(mManager->StartRecording());
    ASSERT_EQ(KDialogScript::GetCallCount(), 1);
    EXPECT_NE(std::string(KDialogScript::GetCall(0)->mText.Buffer()).find("No safe point cache file name"),
              std::string::npos);
    // A refused start must queue no preparation, or the next callback run would begin a recording
    // nobody asked for.
    EXPECT_EQ(KTimingManager::TheOne().GetCallbackCount(), 0);
    // The list is cleared before the mesh is destroyed, so the manager is not left holding a
    // pointer to it.
    mManager->ClearModelsToRecord();
    climber->Destroy();

    // A save folder of more than 1,024 characters, and a point count that changes.
    std::string deep = mSave.Path();
    // Each round adds 101 characters. The length comes from many nested folders, since file
    // systems commonly limit a single name to about 255 characters.
    while (deep.size() <= 1100)
        deep += "/" + std::string(100, 'd');
    ASSERT_TRUE(std::filesystem::create_directories(deep));
    mManager->SetSaveFolder(deep.c_str());
    KModelPolymesh* body = Mesh("Body");
    ASSERT_TRUE(mManager->StartRecording());
    Arm();
    Frame(0, {{body, Vertices(4, 1.0f)}});
    Frame(1, {{body, Vertices(2, 2.0f)}});
    Stop();
    sdk::KZelCache* cache = Recorded(deep + "/Body_pc_0.xml");
    unsigned points = 0;
    ASSERT_TRUE(cache->GetChannelPointCount(0, sdk::KTime(FrameTime(1).Get()), points));
    // The point count belongs to the sample, not to the channel: frame 0 holds four points and
    // frame 1 two.
    EXPECT_EQ(points, 2u);
    EXPECT_EQ(Sample(cache, 0, 1, 2), Triples(Vertices(2, 2.0f)));
    cache->Destroy();

    // The folder disappears before the caches are made: reported, nothing recorded or attached.
    KEntity_GetMain()->Clear();
    zeltest::ScratchFolder gone;
    // The folder does not exist yet at this point; it only has to be there when StartRecording
    // checks it.
    mManager->SetSaveFolder((gone / "sub").c_str());
    std::filesystem::create_directory(gone / "sub");
    body = Mesh("Body");
    ASSERT_TRUE(mManager->StartRecording());
    // Removed after StartRecording succeeded, so the failure comes up in the callback that Arm
    // runs. This call removes only an empty folder, so it also depends on StartRecording having
    // written nothing there.
    std::filesystem::remove(gone / "sub");
    KDialogScript::AnswerMessage(1);
    Arm();
    EXPECT_EQ(mManager->GetRecordCount(), 0);
    EXPECT_FALSE(mManager->IsRecording());
    // Looks at the last message, because the log still holds the refusal from the start of this
    // test.
    EXPECT_NE(std::string(KDialogScript::GetCall(KDialogScript::GetCallCount() - 1)->mText.Buffer())
                  .find("cannot be written"),
              std::string::npos);
    // The transport may go on evaluating and stop after the failure; neither call may create or
    // attach anything.
    Frame(0, {{body, Vertices(2, 1.0f)}});
    Stop();
    EXPECT_EQ(KEntity_GetMain()->ObjectGetCount(KPointCacheFile::ClassId), 0);
}

TEST_F(PointCacheRecordingTest, FoldersQuestionsAndCancelsDecideWhetherRecordingStarts)
{
    // Nothing to record.
    EXPECT_FALSE(mManager->StartRecording());

    // No usable save folder: the last one used, else the dialog, whose cancel stops.
    Mesh("Body");
    mManager->SetSaveFolder("/no/such/folder");
    KDialogScript::CancelFile();
    EXPECT_FALSE(mManager->StartRecording());
    EXPECT_STREQ(KDialogScript::GetCall(0)->mTitle.Buffer(), "Choose Point Cache Save Folder");
    KDialogScript::AnswerFile(mSave.Path().c_str());
    ASSERT_TRUE(mManager->StartRecording());
    EXPECT_STREQ(mManager->GetSaveFolder().Buffer(), mSave.Path().c_str());
    // The chosen folder is also stored in the history file, which is where the start with an empty
    // save folder below finds it again.
    EXPECT_STREQ(KConfigFile("@History.txt", false).Get("PointCache", "LastPath", "").Buffer(), mSave.Path().c_str());
    mManager->SetSaveFolder("");
    ASSERT_TRUE(mManager->StartRecording()); // from the last folder used, without a dialog
    EXPECT_STREQ(mManager->GetSaveFolder().Buffer(), mSave.Path().c_str());
    // Two starts succeeded without the callbacks being run in between, yet only one preparation is
    // queued.
    EXPECT_EQ(KTimingManager::TheOne().GetCallbackCount(), 1);
    // A manager that goes away leaves no preparation behind.
    mManager->Destruct();
    EXPECT_EQ(KTimingManager::TheOne().GetCallbackCount(), 0);

    // An existing file: "Cancel" stops and the remembered answer goes back to "New Name";
    // "Overwrite" keeps the name and is remembered.
    std::ofstream(mSave / "Body_pc_0.xml") << "taken";
    // Answers count the buttons from 1: 1 is "New Name", 2 "Overwrite" and 3 "Cancel".
    KDialogScript::AnswerMessage(3);
    EXPECT_FALSE(mManager->StartRecording());
    EXPECT_EQ(ZelAM_PointCacheOverwriteAnswer, 1);
    int answer = 1;
    bool dontAsk = false;
    // The second argument ticks "Don't ask me again."; the call below reports that back through
    // dontAsk and the chosen button through answer.
    KDialogScript::AnswerMessage(2, true);
    EXPECT_EQ(std::string(mManager->MakeCacheFileName(mSave.Path().c_str(), "Body_pc", "xml", 0, answer, dontAsk)
                              .Buffer()),
              mSave / "Body_pc_0.xml");
    EXPECT_EQ(answer, 2);
    EXPECT_TRUE(dontAsk);
    // Asked no more: "New Name" numbers past every existing file silently.
    std::ofstream(mSave / "Body_pc_1.xml") << "taken";
    // Only the answer is reset. dontAsk is still true from the call above, so the taken numbers 0
    // and 1 are passed over without a dialog.
    answer = 1;
    EXPECT_EQ(std::string(mManager->MakeCacheFileName(mSave.Path().c_str(), "Body_pc", "xml", 0, answer, dontAsk)
                              .Buffer()),
              mSave / "Body_pc_2.xml");
    // Blanks and reserved characters become "_".
    EXPECT_EQ(std::string(mManager->MakeCacheFileName(mSave.Path().c_str(), "a b\t*?|<>\"c", "xml", 0, answer,
                                                      dontAsk)
                              .Buffer()),
              mSave / "a_b_______c_0.xml");
}

TEST_F(PointCacheRecordingTest, CachesOfARecordingNeverPlayedAreDroppedNotAttachedLater)
{
    KModelPolymesh* body = Mesh("Body");
    ASSERT_TRUE(mManager->StartRecording());
    KTimingManager::TheOne().CallCallbacks(); // prepared, but the transport never plays
    EXPECT_EQ(mManager->GetRecordCount(), 1);
    ASSERT_TRUE(mManager->StartRecording());
    Arm();
    // One and not two: the cache prepared by the first start was dropped when the second one was
    // prepared.
    EXPECT_EQ(mManager->GetRecordCount(), 1);
    Frame(0, {{body, Vertices(2, 1.0f)}});
    Stop();
    // Had the unplayed cache been kept, Stop would have attached it as well, and there would be a
    // second file object and deformer.
    EXPECT_EQ(KEntity_GetMain()->ObjectGetCount(KPointCacheFile::ClassId), 1);
    EXPECT_EQ(body->ObjectGetCount(KDeformerPointCache::ClassId), 1);
}
