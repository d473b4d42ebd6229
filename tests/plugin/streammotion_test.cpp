// The motion stream: exporting a model set to a file and applying a file to models.

#include "hostfixture.h"

#include "io/kzelimporter.h"
#include "manager/kzelsdkmanager.h"
#include "plugin/host/kdialogscript.h"
#include "plugin/host/kentity.h"
#include "plugin/host/kfcurve.h"
#include "plugin/host/kmodel.h"
#include "plugin/host/kscene.h"
#include "plugin/kmotionstream.h"
#include "plugin/kstreammotion.h"
#include "plugin/zelamsdkmanager.h"
#include "scene/kzelnode.h"
#include "scene/kzelscene.h"
#include "support/scratchfolder.h"

#include <cstdio>
#include <filesystem>
#include <string>

namespace sdk = zelsdk_2012_0;

namespace {

// A stream is given its file in the constructor and its models through mHostObject, a bare
// pointer. The tests therefore decide how long the set lives, and unlink it where it would go
// first.
class StreamMotion : public HostTest
{
protected:
    // Takes left in the host's scene by an earlier test would otherwise be found by name or
    // written along with the models.
    StreamMotion() { KCore::TheOne().GetScene().Reset(); }

    // Hips > Chest, written as a BVH file through the stream.
    std::string WriteSkeleton(const char* name)
    {
        KModelRoot* hips = Make<KModelRoot>(nullptr, "Hips");
        hips->SetSelected(true);
        KObjectSet models("models");
        models.Add(hips);
        models.Add(Make<KLimbNode>(hips, "Chest"));
        const std::string path = mHome / name;
        // The second argument is 0 in the tests that export and 1 in those that import.
        KStreamMotion stream(path.c_str(), 0);
        stream.mHostObject = &models;
        // A failure is reported but does not stop the helper. The path is returned either way, and
        // the caller's own checks then show what is missing.
        EXPECT_TRUE(stream.Export(nullptr)) << stream.GetErrorText().Buffer();
        // The set is a local of this function, so the stream is made to let go of it before both
        // are destroyed.
        stream.mHostObject = nullptr;
        return path;
    }
};

} // namespace

TEST_F(StreamMotion, ExportWithoutSettingsWritesWithDefaultOnesAndDropsThem)
{
    sdk::KZelSdkManager* manager = ZelAM_GetSdkManager();
    // The manager was made on the line before, so its own objects are already in the count.
    // Whatever is left over after the export would show as a difference.
    const int objects = manager->GetObjectCount();
    const std::string path = WriteSkeleton("skeleton.bvh");
    EXPECT_TRUE(std::filesystem::exists(path));
    EXPECT_EQ(manager->GetObjectCount(), objects);

    KStreamMotion noSet(path.c_str(), 0);
    // With no host object set there is nothing to export, so the call must fail rather than write
    // an empty file.
    EXPECT_FALSE(noSet.Export(nullptr));
}

TEST_F(StreamMotion, RepeatedNamesFailWithTheMessageAndNoFile)
{
    KModelRoot* body = Make<KModelRoot>(nullptr, "Body");
    KObjectSet models("models");
    // The two hands have different parents but one name. The export refuses them, so being unique
    // within a branch is not enough for this format.
    models.Add(Make<KLimbNode>(Make<KLimbNode>(body, "L"), "Hand"));
    models.Add(Make<KLimbNode>(Make<KLimbNode>(body, "R"), "Hand"));
    const std::string path = mHome / "twice.bvh";
    KStreamMotion stream(path.c_str(), 0);
    stream.mHostObject = &models;
    // The failure puts up a message, so its answer has to be ready before the export, as nobody is
    // there to press a button.
    KDialogScript::AnswerMessage(1);
    EXPECT_FALSE(stream.Export(nullptr));
    // The repeated name stands on an indented line of its own in the text, so the user can see
    // which models to rename.
    EXPECT_NE(std::string(stream.GetErrorText().Buffer()).find("\n    Hand"), std::string::npos);
    EXPECT_FALSE(std::filesystem::exists(path));
}

TEST_F(StreamMotion, ImportWithoutASetKeepsTheNewSetOnlyOnSuccess)
{
    const std::string path = WriteSkeleton("walk.bvh");
    KStreamMotion stream(path.c_str(), 1);
    ASSERT_TRUE(stream.Import(nullptr)) << stream.GetErrorText().Buffer();
    // The import was given no set and has made one, left in mHostObject. The test owns it from
    // here, which is why it is deleted and the pointer cleared below.
    auto* set = dynamic_cast<KObjectSet*>(stream.mHostObject);
    ASSERT_NE(set, nullptr);
    EXPECT_GE(set->GetCount(KTransformNode::ClassId), 2);
    delete set;
    stream.mHostObject = nullptr;

    const std::string broken = mHome / "broken.bvh";
    // The file breaks off after the word ROOT, with no joint name or body, so it is recognisable
    // as BVH but cannot be read.
    zeltest::WriteBytes(broken, "HIERARCHY\nROOT\n");
    KStreamMotion failing(broken.c_str(), 1);
    EXPECT_FALSE(failing.Import(nullptr));
    // A set made for a failed import must not be handed out, since the caller would not know to
    // delete it.
    EXPECT_EQ(failing.mHostObject, nullptr);
    EXPECT_FALSE(failing.GetErrorText().IsEmpty());
}

// The scene stream holds a scene only after a read that succeeded; a missing, refused or broken
// file leaves the manager as it was, and so does the release of a scene read.
TEST_F(StreamMotion, TheSceneStreamHoldsASceneOnlyAfterARead)
{
    const std::string good = WriteSkeleton("walk.bvh");
    const std::string broken = mHome / "broken.bvh";
    zeltest::WriteBytes(broken, "HIERARCHY\nROOT\n");
    const std::string empty = mHome / "empty.bvh";
    zeltest::WriteBytes(empty, "");
    sdk::KZelSdkManager* manager = ZelAM_GetSdkManager();
    // Taken after the skeleton is written, so that the export's own work is outside the
    // comparison.
    const int objects = manager->GetObjectCount();
    const struct
    {
        std::string path;
        bool read;
    } cases[] = {{good, true}, {broken, false}, {empty, false}, {mHome / "missing.bvh", false}};
    for (const auto& c : cases) {
        SCOPED_TRACE(c.path);
        KZelAMStreamZelSdk stream(c.path.c_str(), 1);
        EXPECT_EQ(stream.Import(nullptr), c.read);
        // Has to be an assertion, because the node count below goes through the scene pointer when
        // a read is expected.
        ASSERT_EQ(stream.mScene != nullptr, c.read);
        if (c.read)
            EXPECT_GT(stream.mScene->GetNodeCount(), 1);
        else
            EXPECT_EQ(manager->GetObjectCount(), objects);
        // Also called when no scene is held, which must change nothing. After the good file it has
        // to bring the object count back to where it started.
        stream.ReleaseScene();
        EXPECT_EQ(manager->GetObjectCount(), objects);
    }
}

TEST_F(StreamMotion, MatchingAndApplyingReadTheFileOnce)
{
    const std::string path = WriteSkeleton("once.bvh");
    KStreamMotion stream(path.c_str(), 1);
    KMotionFileSettings settings(path.c_str(), true);
    KObjectSet targets("targets");
    // Takes in every transform node the host has. These are the Hips and Chest just made, which is
    // why a target count of 2 is expected.
    for (int i = 0; i < KEntity_GetMain()->ObjectGetCount(KTransformNode::ClassId); ++i)
        targets.Add(KEntity_GetMain()->ObjectGet(KTransformNode::ClassId, i));
    KMotionImportOptions options;
    options.Init();
    options.mModels = &targets;
    ASSERT_TRUE(stream.MatchModels(&settings, &options));
    EXPECT_GE(options.mMatchResult, 1);
    EXPECT_EQ(options.mTargetCount, 2);
    EXPECT_GE(options.mFileNodeCount, 2);
    sdk::KZelScene* scene = stream.mScene;
    // With the file gone, the two applications below can succeed only from the scene that the
    // matching has already read.
    std::remove(path.c_str());
    const int batches = KEntity_GetMain()->GetChangeBatchCount();
    EXPECT_TRUE(stream.ApplyToModels(&settings, &options, true));
    EXPECT_TRUE(stream.ApplyToModels(&settings, &options, true));
    // The same pointer shows that the scene was kept and not replaced by a second read.
    EXPECT_EQ(stream.mScene, scene);
    // Each import changes the scene inside one closed batch.
    EXPECT_EQ(KEntity_GetMain()->GetChangeBatchCount(), batches + 2);
    // A depth of 0 means that the batches opened were closed again. Otherwise later changes would
    // be held back in one still open.
    EXPECT_EQ(KEntity_GetMain()->GetChangeDepth(), 0);
    EXPECT_FALSE(stream.MatchModels(nullptr, &options));
    EXPECT_FALSE(stream.ApplyToModels(&settings, nullptr, true));
}

TEST_F(StreamMotion, SelectionModesPickSubtrees)
{
    KModelRoot* top = Make<KModelRoot>(nullptr, "ACTOR1:Top");
    KLimbNode* mid = Make<KLimbNode>(top, "Actor1:Mid");
    KLimbNode* leaf = Make<KLimbNode>(mid, "Actor1:Leaf");
    KLimbNode* other = Make<KLimbNode>(Make<KModelRoot>(nullptr, "Other:Top"), "Actor2:Mid");
    KLimbNode* bare = Make<KLimbNode>(Make<KModelRoot>(nullptr, "Root"), "Bare");
    const struct
    {
        int mMode;
        KModel* mFirst;
        int mCount;
        // Null means that the first model is not checked, which suits the rows where nothing is
        // picked or where only the count matters.
        KModel* mFirstSelected;
    } cases[] = {
        {2, leaf, 3, top}, {2, other, 1, other}, {2, bare, 2, nullptr}, {1, mid, 2, mid}, {0, leaf, 1, leaf}, {7, leaf, 0, nullptr},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.mMode);
        KObjectSet models("models");
        models.Add(c.mFirst);
        KObjectSet into("into");
        KMotionImportOptions options;
        options.Init();
        options.mSelectionMode = c.mMode;
        options.mModels = &models;
        KStreamMotion::SelectTargetModels(options, &into);
        EXPECT_EQ(into.GetCount(KTransformNode::ClassId), c.mCount);
        if (c.mFirstSelected) {
            EXPECT_EQ(into.Get(0, KTransformNode::ClassId), c.mFirstSelected);
        }
    }
    // Mode 1 on an empty set changes nothing.
    KObjectSet empty("empty"), into("into");
    // Put in beforehand, so the count at the end shows that the call does not clear the receiving
    // set either.
    into.Add(leaf);
    KMotionImportOptions options;
    options.Init();
    options.mSelectionMode = 1;
    options.mModels = &empty;
    KStreamMotion::SelectTargetModels(options, &into);
    EXPECT_EQ(into.GetCount(), 1);
}

TEST_F(StreamMotion, ANativeFileCarriesItsTakeIntoTheMatchingModels)
{
    KModelRoot* hips = Make<KModelRoot>(nullptr, "Hips");
    KLimbNode* chest = Make<KLimbNode>(hips, "Chest");
    KObjectSet models("models");
    models.Add(hips);
    models.Add(chest);
    KScene& hostScene = KCore::TheOne().GetScene();
    KTake* walk = hostScene.CreateTake("Walk");
    ASSERT_NE(walk, nullptr);
    hostScene.TakeAdd(walk);
    // The new take is made current before its curves are set up, and the file is expected to bring
    // this take back.
    hostScene.SetCurrentTake(walk, false);
    walk->SetLocalTimeSpan(KTimeSpan(0, KTime::kOneSecond));
    walk->SetComments("two steps");
    // The last argument asks for the node to be made if it is absent. The search after the import
    // passes false, so it finds only what the import created.
    KFCurveNode* node = walk->GetAnimationNode(hips->GetLclTranslationProperty(), 0, true);
    // The curve is reused if the node already has one. Channel 0 is X.
    KFCurve* x = node->Get(0)->FCurveGet() ? node->Get(0)->FCurveGet() : node->Get(0)->FCurveCreate();
    x->KeyAdd(0, 0.0f);
    x->KeyAdd(KTime::kOneSecond, 40.0f);

    const std::string path = mHome / "walk.zel";
    KStreamMotion writer(path.c_str(), 0);
    writer.mHostObject = &models;
    ASSERT_TRUE(writer.Export(nullptr)) << writer.GetErrorText().Buffer();
    writer.mHostObject = nullptr;
    sdk::KZelImporter* importer = ZelAM_CreateImporter();
    // Opens the file with a plain SDK importer to learn its version without involving the stream
    // that wrote it.
    ASSERT_TRUE(importer->Initialize(path.c_str()));
    int major = 0, minor = 0, revision = 0;
    importer->GetFileVersion(major, minor, revision);
    ZelAM_DestroyIO(importer);
    EXPECT_EQ(major, 7);

    // A host without the take: the import makes it from the file's take and keys the models
    // it matches, making none.
    hostScene.Reset();
    ASSERT_EQ(hostScene.FindTake("Walk"), nullptr);
    // Resetting the scene dropped the take but not the models, and the import must leave their
    // number as it is.
    const int modelCount = KEntity_GetMain()->ObjectGetCount(KTransformNode::ClassId);
    KStreamMotion reader(path.c_str(), 1);
    // With a set supplied, the import matches against these models by name instead of making a set
    // of its own.
    reader.mHostObject = &models;
    ASSERT_TRUE(reader.Import(nullptr)) << reader.GetErrorText().Buffer();
    KTake* back = hostScene.FindTake("Walk");
    ASSERT_NE(back, nullptr);
    EXPECT_EQ(hostScene.GetCurrentTake(true), back);
    EXPECT_STREQ(back->GetComments(), "two steps");
    EXPECT_EQ(back->GetLocalTimeSpan().GetStop().Get(), KTime::kOneSecond);
    KFCurveNode* keyed = back->GetAnimationNode(hips->GetLclTranslationProperty(), 0, false);
    ASSERT_NE(keyed, nullptr);
    ASSERT_NE(keyed->Get(0)->FCurveGet(), nullptr);
    // Both keys must arrive as keys. A curve sampled per frame would have many more and still pass
    // the value check below.
    EXPECT_EQ(keyed->Get(0)->FCurveGet()->KeyGetCount(), 2);
    double values[3] = {0, 0, 0};
    // At one second X must be 40, the value of the second key. The small tolerance allows for the
    // curve storing floats.
    keyed->Evaluate(values, 3, KTime(KTime::kOneSecond));
    EXPECT_NEAR(values[0], 40.0, 1e-4);
    EXPECT_EQ(KEntity_GetMain()->ObjectGetCount(KTransformNode::ClassId), modelCount);
}
