// The host's point-cache files served by SDK caches that the tests write themselves.

#include "hostfixture.h"

#include "cache/kzelcache.h"
#include "plugin/host/kconfigfile.h"
#include "plugin/host/kdeformer.h"
#include "plugin/host/knavigator.h"
#include "plugin/host/kentity.h"
#include "plugin/host/kmodel.h"
#include "plugin/host/kobjectregistry.h"
#include "plugin/host/kproperty.h"
#include "plugin/host/kundomanager.h"
#include "plugin/kamrdeformerpointcache.h"
#include "plugin/kpointcachefileimplementation.h"
#include "plugin/kpointcachemanagerzelimp.h"
#include "plugin/zelamentry.h"
#include "scene/kzelscene.h"

#include <gtest/gtest.h>

#include <cstdint>
#include <cstdio>
#include <filesystem>
#include <memory>
#include <string>
#include <thread>
#include <vector>

namespace sdk = zelsdk_2012_0;

namespace {

// Copies the raw value of a time property into a 64-bit tick count. The count starts at 0, so a
// property that writes nothing reads as time zero.
int64_t TimeOf(const KProperty* property)
{
    int64_t ticks = 0;
    property->GetRawData(&ticks, sizeof ticks);
    return ticks;
}

KTime CacheTick(int tick) { return KTime(sdk::KZelCache::TicksToTime(tick).Get()); }

// Installs a manager of its own as the global one, writes real caches into a scratch folder, and
// hands out file objects that look there. Tests call WriteCache first, then File, then Open,
// because neither WriteCache nor File opens anything for reading.
class PointCacheFileTest : public HostTest
{
protected:
    // Members are initialised before this body runs, so mManager already holds an object here.
    PointCacheFileTest() { KPointCacheManager::SetTheOne(mManager.get()); }
    ~PointCacheFileTest() override
    {
        // The files go while the manager is still installed. The manager itself is a member and
        // dies after this body, when the global pointer no longer names it.
        mFiles.clear();
        KPointCacheManager::SetTheOne(nullptr);
    }

    /// A one-file cache "<name>.xml" of `points` points: channel "a" (double vectors) at ticks 0
    /// and 250, channel "b" (float vectors) at 0, 250 and 500; every value of a sample is
    /// tick + seed.
    void WriteCache(const std::string& name, unsigned points = 2, float seed = 0.5f)
    {
        sdk::KZelCache* cache = sdk::KZelCache::Create(mManager->GetSdkScene(), name.c_str());
        const std::string path = mFolder / (name + ".xml");
        cache->SetCacheFileName(path.c_str(), path.c_str());
        cache->SetCacheFileFormat(sdk::KZelCache::eQM);
        // Opening declares channel "a", which is therefore index 0, and AddChannel then adds "b"
        // as index 1; the Write calls below rely on those numbers. The ASSERT macros need a
        // function returning void, and a failure leaves this helper only, not the calling test.
        ASSERT_TRUE(cache->OpenFileForWrite(sdk::KZelCache::eSingleFile, 24.0, "a", sdk::KZelCache::eDoubleVectorArray));
        unsigned index = 0;
        ASSERT_TRUE(cache->AddChannel("b", sdk::KZelCache::eFloatVectorArray, "Points", index));
        for (int tick : {0, 250, 500}) {
            sdk::KTime time = sdk::KZelCache::TicksToTime(tick);
            // Three values per point: with two points and seed 0.5, tick 250 gives six times
            // 250.5.
            std::vector<double> a(points * 3, tick + seed);
            std::vector<float> b(points * 3, static_cast<float>(tick) + seed);
            ASSERT_TRUE(cache->BeginWriteAt(time));
            // Channel "a" gets no sample at 500, so the channels end at different times and a test
            // can tell the stop of one channel from the stop of the whole file.
            if (tick < 500) {
                EXPECT_TRUE(cache->Write(0, time, a.data(), points));
            }
            EXPECT_TRUE(cache->Write(1, time, b.data(), points));
            EXPECT_TRUE(cache->EndWriteAt());
        }
        ASSERT_TRUE(cache->CloseFile());
        cache->Destroy();
    }

    // Makes a file object that points at the scratch folder but is not opened. The fixture owns
    // it, and the pointer stays good until the fixture is torn down, since growth of mFiles moves
    // the owning pointers and not the objects. A test may call SetFolder again before Open to look
    // elsewhere.
    KPointCacheFileImplementation* File(const std::string& fileName)
    {
        mFiles.push_back(std::make_unique<KPointCacheFileImplementation>("file"));
        KPointCacheFileImplementation* file = mFiles.back().get();
        file->SetFolder(KString(mFolder.Path().c_str()));
        file->CacheFileNameSet(fileName.c_str());
        return file;
    }

    zeltest::ScratchFolder mFolder;
    // Members die in reverse order, so the manager goes before the scratch folder that holds the
    // files of its caches.
    std::unique_ptr<KPointCacheManagerZelImp> mManager = std::make_unique<KPointCacheManagerZelImp>("manager");
    std::vector<std::unique_ptr<KPointCacheFileImplementation>> mFiles;
};

// Same set-up under a separate suite name, so that the threaded test can be run or left out on its
// own.
class PointCacheFileConcurrency : public PointCacheFileTest
{
};

} // namespace

TEST_F(PointCacheFileTest, AnXmlCacheOpensWithItsChannelsAndLatestStop)
{
    WriteCache("run");
    KPointCacheFileImplementation* file = File(mFolder / "run.xml");
    ASSERT_TRUE(file->Open(0));
    EXPECT_TRUE(file->IsOpen());
    EXPECT_FALSE(file->IsPC2());
    EXPECT_EQ(file->GetChannelCountProperty()->GetInt(), 2);
    EXPECT_EQ(file->GetChannelCount(), 2);
    // The stop property takes the later end of the two channels: "a" ends at 250 and "b" at 500,
    // so 500 / 6000 s, about 0.0833 s. The per-channel stops below keep the two apart.
    EXPECT_NEAR(KTime(TimeOf(file->GetStopProperty())).GetSecondDouble(), 500.0 / 6000.0, 1e-9);
    EXPECT_EQ(TimeOf(file->GetStartProperty()), 0);
    EXPECT_EQ(file->GetSpeedProperty()->GetDouble(), 1.0);
    EXPECT_EQ(file->GetAnimationStop(0).Get(), CacheTick(250).Get());
    EXPECT_EQ(file->GetAnimationStop(1).Get(), CacheTick(500).Get());

    EXPECT_STREQ(file->GetChannelName(0).Buffer(), "a");
    EXPECT_STREQ(file->GetChannelName(1).Buffer(), "b");
    EXPECT_STREQ(file->GetChannelName(2).Buffer(), "");
    EXPECT_EQ(file->GetChannelIndex("b"), 1);
    EXPECT_EQ(file->GetChannelIndex("nope"), -1);
    // An empty name means the first channel, whereas an unknown name gives -1.
    EXPECT_EQ(file->GetChannelIndex(""), 0);
    EXPECT_EQ(file->GetChannelDataType(1), sdk::KZelCache::eFloatVectorArray);
    EXPECT_TRUE(file->IsRegularSampling(0));
    EXPECT_EQ(file->GetChannelPointCount(1), 2u);
    EXPECT_EQ(file->GetDataFileCount(), 1);
    const KString dataFile = file->GetDataFileName(0);
    EXPECT_FALSE(dataFile.IsEmpty());
    // The data file is reported by its bare name, without any folder.
    EXPECT_EQ(std::string(dataFile.Buffer()).find('/'), std::string::npos) << dataFile.Buffer();

    std::vector<float> floats(6, 0.0f);
    // The count is in points, not floats: two points fill the six values of the buffer.
    unsigned count = 2;
    ASSERT_TRUE(file->ReadFloat(1, CacheTick(250), floats.data(), count));
    EXPECT_EQ(floats, std::vector<float>(6, 250.5f));
    std::vector<double> doubles(6, 0.0);
    ASSERT_TRUE(file->ReadDouble(0, CacheTick(0), doubles.data(), count));
    EXPECT_EQ(doubles, std::vector<double>(6, 0.5));

    // A second Open reopens nothing: the cache keeps the names of the first.
    sdk::KZelCache* cache = file->GetCache();
    file->CacheFileNameSet("/nowhere/else.xml");
    EXPECT_TRUE(file->Open(0));
    EXPECT_EQ(file->GetCache(), cache);
    sdk::KString relative, absolute;
    cache->GetCacheFileName(relative, absolute);
    EXPECT_STREQ(absolute.Buffer(), (mFolder / "run.xml").c_str());
}

TEST_F(PointCacheFileTest, TheFolderNotThePropertyDecidesWhereTheCacheIsLookedFor)
{
    WriteCache("run");
    // Only the base name of this path matters. The folder set by File() replaces "/elsewhere", so
    // the cache is found; the lost file below is the reverse case, with a good name and a wrong
    // folder.
    KPointCacheFileImplementation* file = File("/elsewhere/run.xml");
    EXPECT_TRUE(file->Open(0));
    KPointCacheFileImplementation* lost = File("run.xml");
    lost->SetFolder(KString("/elsewhere"));
    EXPECT_FALSE(lost->Open(0));
    // A file that failed may open later, reusing its cache.
    sdk::KZelCache* cache = lost->GetCache();
    // The failed Open has already made a cache object. It is kept here so that the later success
    // can be shown to use the same one.
    ASSERT_NE(cache, nullptr);
    lost->SetFolder(KString(mFolder.Path().c_str()));
    EXPECT_TRUE(lost->Open(0));
    EXPECT_EQ(lost->GetCache(), cache);
}

TEST_F(PointCacheFileTest, APc2FileOpensThroughTheDescriptionOfItsBaseName)
{
    WriteCache("run");
    // No .pc2 file is written at all: Open must swap the extension for .xml and read the
    // description, whatever the case of the extension and in either mode.
    for (const char* name : {"run.pc2", "run.PC2"}) {
        for (int mode : {0, 2}) {
            KPointCacheFileImplementation* file = File(mFolder / name);
            EXPECT_TRUE(file->Open(mode)) << name << " " << mode;
            EXPECT_TRUE(file->IsPC2()) << name;
            EXPECT_EQ(file->GetChannelCount(), 2);
        }
    }
    // Without a description beside it nothing opens.
    KPointCacheFileImplementation* alone = File(mFolder / "walk.pc2");
    EXPECT_FALSE(alone->Open(0));
    // IsPC2 holds even after a failed Open, so it does not depend on an open cache.
    EXPECT_TRUE(alone->IsPC2());
}

TEST_F(PointCacheFileTest, QueriesOfClosedFilesAndNegativeChannelsAnswerNeutralValues)
{
    WriteCache("run");
    // This file has tried to open and failed, which is the state in which a cache object may exist
    // without being open. Each query must still answer without one.
    KPointCacheFileImplementation* closed = File(mFolder / "missing.xml");
    EXPECT_FALSE(closed->Open(0));
    KPointCacheFileImplementation* open = File(mFolder / "run.xml");
    ASSERT_TRUE(open->Open(0));

    // The empty name gives 0 even though there are no channels, so a result of 0 does not prove
    // that channel 0 exists. Regular sampling is likewise true by default.
    EXPECT_EQ(closed->GetChannelIndex(""), 0);
    EXPECT_EQ(closed->GetChannelIndex("a"), -1);
    EXPECT_TRUE(closed->IsRegularSampling(0));
    EXPECT_EQ(closed->GetChannelCount(), 0);
    EXPECT_EQ(closed->GetDataFileCount(), 0);
    EXPECT_STREQ(closed->GetDataFileName(0).Buffer(), "");
    EXPECT_EQ(closed->GetChannelPointCount(0), 0u);
    EXPECT_STREQ(closed->GetChannelName(0).Buffer(), "");
    EXPECT_EQ(closed->GetAnimationStop(0).Get(), 0);
    float value[3] = {};
    unsigned count = 1;
    EXPECT_FALSE(closed->ReadFloat(0, KTime(), value, count));

    // Negative indices get the same answers from a closed and an open file.
    for (KPointCacheFileImplementation* file : {closed, open}) {
        EXPECT_STREQ(file->GetChannelName(-1).Buffer(), "");
        EXPECT_EQ(file->GetChannelDataType(-1), 0);
        EXPECT_EQ(file->GetAnimationStart(-1).Get(), 0);
        EXPECT_EQ(file->GetAnimationStop(-1).Get(), 0);
        EXPECT_EQ(file->GetReservedValue(), 0.0);
    }
    // Indices past the end go to the cache, which refuses them: the preset answers come back.
    EXPECT_EQ(open->GetChannelDataType(7), 0);
    EXPECT_EQ(open->GetAnimationStart(7).Get(), 0);
    EXPECT_EQ(open->GetChannelPointCount(7), 0u);
    EXPECT_STREQ(open->GetDataFileName(9).Buffer(), "");
}

TEST_F(PointCacheFileTest, TruncatedDataAndAGoneManagerNeverCrash)
{
    WriteCache("run");
    WriteCache("cut");
    for (const auto& entry : std::filesystem::directory_iterator(mFolder.Path())) {
        // Cuts only the data of "cut" to 7 bytes. Its .xml description stays whole, so the damage
        // shows up when the data is opened or read, and the files of "run" are not touched.
        if (entry.path().extension() != ".xml" && entry.path().stem() == "cut")
            std::filesystem::resize_file(entry.path(), 7);
    }
    KPointCacheFileImplementation* cut = File(mFolder / "cut.xml");
    std::vector<float> floats(6, 0.0f);
    unsigned count = 2;
    // Either step may be the one that refuses; the test fixes only that they do not both succeed.
    // The read is not tried if Open fails.
    EXPECT_FALSE(cut->Open(0) && cut->ReadFloat(1, CacheTick(500), floats.data(), count));

    KPointCacheFileImplementation* file = File(mFolder / "run.xml");
    ASSERT_TRUE(file->Open(0));

    // The manager's scene takes the caches with it: the file answers as a closed one.
    mManager->Destruct();
    // The file object outlives its cache, so GetCache must notice that the scene is gone instead
    // of handing back the old pointer.
    EXPECT_EQ(file->GetCache(), nullptr);
    EXPECT_EQ(file->GetChannelCount(), 0);
    EXPECT_FALSE(file->ReadFloat(1, CacheTick(0), floats.data(), count));

    // Without the plug-in's manager there is no cache to open.
    KPointCacheManager::SetTheOne(nullptr);
    KPointCacheFileImplementation* orphan = File(mFolder / "run.xml");
    EXPECT_FALSE(orphan->Open(0));
    EXPECT_EQ(orphan->GetCache(), nullptr);
}

TEST_F(PointCacheFileTest, TheRegisteredFactoryMakesNamedFilesThatImportedCachesOpen)
{
    WriteCache("run");
    // Registration has to come first, because Object_Create finds the factory by the two strings
    // passed to it.
    ZelAM_RegisterPointCacheObjects();
    IObject* made = Object_Create("ZelStorable/Cache", "Default", nullptr, "Run01", nullptr, 0);
    // The test owns what the factory made. The cast yields null for an object of another type,
    // which the next line catches.
    std::unique_ptr<KPointCacheFileImplementation> file(dynamic_cast<KPointCacheFileImplementation*>(made));
    ASSERT_NE(file, nullptr);
    EXPECT_STREQ(file->GetObjectFullName().Buffer(), "Run01");
    // Creating the object makes no cache; that waits for Open.
    EXPECT_EQ(file->GetCache(), nullptr);
    file->SetFolder(KString(mFolder.Path().c_str()));
    file->CacheFileNameSet("run.xml");
    EXPECT_TRUE(file->Open(0));

    IObject* bridge = Object_Create("ZelBridge", "PointCacheManager", nullptr, "x", nullptr, 0);
    std::unique_ptr<KPointCacheManagerZelImp> manager(dynamic_cast<KPointCacheManagerZelImp*>(bridge));
    ASSERT_NE(manager, nullptr);
    EXPECT_TRUE(manager->Is(KPointCacheManager::ClassId));
    // The name "x" is dropped: the manager stays unnamed, while the cache file above keeps the
    // name it was given.
    EXPECT_STREQ(manager->GetObjectFullName().Buffer(), "");
}

TEST_F(PointCacheFileConcurrency, EightThreadsReadTheirOwnCaches)
{
    constexpr int kThreads = 8;
    std::vector<KPointCacheFileImplementation*> files;
    // Every cache is written and opened on the main thread before the first reader starts, so only
    // ReadFloat and the time conversion run in parallel.
    for (int i = 0; i < kThreads; ++i) {
        const std::string name = "c" + std::to_string(i);
        // The seed is the thread's number, so a value read from another thread's cache is noticed:
        // thread 3 expects 253 at tick 250, thread 4 expects 254.
        WriteCache(name, 50, static_cast<float>(i));
        files.push_back(File(mFolder / (name + ".xml")));
        ASSERT_TRUE(files.back()->Open(0));
    }
    // One counter per thread. Each thread writes only its own element, so no lock is needed, and
    // the results are compared once at the end.
    std::vector<int> wrong(kThreads, 0);
    std::vector<std::thread> threads;
    for (int i = 0; i < kThreads; ++i) {
        // The index is captured by value because the loop goes on changing it. Everything else is
        // captured by reference and must outlive the threads, which the joins below ensure.
        threads.emplace_back([&, i] {
            std::vector<float> values(150);
            for (int round = 0; round < 40; ++round) {
                // Cycles through 0, 250 and 500, the three ticks at which channel 1 has samples.
                const int tick = (round % 3) * 250;
                unsigned count = 50;
                // Fifty points make 150 floats, so element 149 is the last one and is right only
                // if the whole sample arrived.
                if (!files[i]->ReadFloat(1, CacheTick(tick), values.data(), count) ||
                    values[149] != static_cast<float>(tick + i)) {
                    ++wrong[i];
                }
            }
        });
    }
    // All threads must have finished before the counters are read.
    for (std::thread& thread : threads)
        thread.join();
    EXPECT_EQ(wrong, std::vector<int>(kThreads, 0));
}

TEST_F(PointCacheFileTest, LoadingRefusesMissingFilesAndSecondCachesOfOneBaseName)
{
    ZelAM_RegisterPointCacheObjects();
    WriteCache("run");
    KString message;
    const std::string missing = mFolder / "gone.xml";
    EXPECT_EQ(mManager->LoadCacheFile(missing.c_str(), &message, true), nullptr);
    EXPECT_EQ(std::string(message.Buffer()), "File " + missing + ": Unable to open");
    // A path holding a format directive stays text.
    message = "";
    EXPECT_EQ(mManager->LoadCacheFile("/tmp/%s%n%d.xml", &message, true), nullptr);
    EXPECT_STREQ(message.Buffer(), "File /tmp/%s%n%d.xml: Unable to open");

    // A successful load takes the object's name from the base name and its folder from the path,
    // and adds the object to the main entity. The refusals below depend on that entry.
    KPointCacheFile* loaded = mManager->LoadCacheFile((mFolder / "run.xml").c_str(), &message, true);
    ASSERT_NE(loaded, nullptr);
    EXPECT_TRUE(loaded->IsOpen());
    EXPECT_STREQ(loaded->GetObjectFullName().Buffer(), "run");
    EXPECT_STREQ(loaded->GetFolder().Buffer(), mFolder.Path().c_str());
    EXPECT_EQ(KEntity_GetMain()->ObjectGetCount(KPointCacheFile::ClassId), 1);

    // A PC2 file of the same base name from another folder counts as the same cache.
    zeltest::ScratchFolder other;
    const std::string pc2 = other / "run.pc2";
    // The content is no cache at all, so the "already imported" message shows that the name is
    // compared before the file is opened.
    std::FILE* stream = std::fopen(pc2.c_str(), "wb");
    ASSERT_NE(stream, nullptr);
    std::fputs("not a cache", stream);
    std::fclose(stream);
    message = "";
    EXPECT_EQ(mManager->LoadCacheFile(pc2.c_str(), &message, true), nullptr);
    EXPECT_EQ(std::string(message.Buffer()), "File " + pc2 + " (or same name point cache file) is already imported!");

    // A file that is there but opens as no cache gives nothing and no message.
    const std::string junk = other / "junk.pc2";
    // The base name "junk" is still free, so this copy passes the name check and fails only at
    // opening. The count below shows that the failed object is not left in the entity.
    std::filesystem::copy_file(pc2, junk);
    message = "";
    EXPECT_EQ(mManager->LoadCacheFile(junk.c_str(), &message, true), nullptr);
    EXPECT_STREQ(message.Buffer(), "");
    EXPECT_EQ(KEntity_GetMain()->ObjectGetCount(KPointCacheFile::ClassId), 1);
}

TEST_F(PointCacheFileTest, EnablingAndDisablingAreOneTransactionAndNoneWithoutChange)
{
    KEntity* entity = KEntity_GetMain();
    std::vector<KDeformerPointCache*> deformers;
    // Two selected meshes with two deformers each, four in all, so that a single transaction has
    // to span several meshes.
    for (const char* name : {"Body", "Cloth"}) {
        auto* mesh = new KModelPolymesh(name);
        entity->ObjectAdd(mesh);
        mesh->SetSelected(true);
        for (int i = 0; i < 2; ++i) {
            deformers.push_back(new KDeformerPointCache(""));
            entity->ObjectAdd(deformers.back());
            mesh->ConnectSrc(deformers.back());
        }
    }
    // Its deformer is in the same entity but hangs on an unselected mesh, so it must keep its
    // state throughout.
    auto* unselected = new KModelPolymesh("Hidden");
    entity->ObjectAdd(unselected);
    auto* untouched = new KDeformerPointCache("");
    entity->ObjectAdd(untouched);
    unselected->ConnectSrc(untouched);
    auto active = [](const KDeformerPointCache* deformer) { return deformer->GetActiveProperty()->GetInt() != 0; };

    KUndoManager& undo = KUndoManager::TheOne();
    // The undo manager is shared by the whole process; it is emptied here so that the counts start
    // at zero, and again at the end for the tests that follow.
    undo.Clear();
    mManager->EnableCache(true); // all are on already
    EXPECT_EQ(undo.GetCount(), 0);
    mManager->EnableCache(false);
    ASSERT_EQ(undo.GetCount(), 1);
    EXPECT_STREQ(undo.GetName(0), "Disable Point Cache");
    for (const KDeformerPointCache* deformer : deformers) {
        EXPECT_FALSE(active(deformer));
    }
    EXPECT_TRUE(active(untouched));
    // One of the four is on again, so enabling finds a mixed state: three deformers change, and
    // the result is still one transaction.
    deformers[1]->GetActiveProperty()->SetInt(1);
    mManager->EnableCache(true);
    ASSERT_EQ(undo.GetCount(), 2);
    EXPECT_STREQ(undo.GetName(1), "Enable Point Cache");
    for (const KDeformerPointCache* deformer : deformers) {
        EXPECT_TRUE(active(deformer));
    }
    undo.Clear();
}

namespace {

// Adds the new mesh to the main entity as well as returning it, so that operations working on the
// scene can find it.
KModelPolymesh* SceneMesh(const char* name)
{
    KModelPolymesh* mesh = KModelPolymesh::Create(name, 0, true);
    KEntity_GetMain()->ObjectAdd(mesh);
    return mesh;
}

} // namespace

TEST_F(PointCacheFileTest, ACacheFileDroppedFromDiskLoadsOnceAndSelectsTheMeshes)
{
    ZelAM_RegisterPointCacheObjects();
    WriteCache("run");
    KAMRDeformerPointCache rule("rule");
    KModelPolymesh* left = SceneMesh("left");
    KModelPolymesh* right = SceneMesh("right");
    KFileObject dropped((mFolder / "run.xml").c_str());
    ASSERT_TRUE(rule.IsApplyPossible(&dropped));

    std::vector<KObject*> created;
    EXPECT_TRUE(rule.ApplyOptions(nullptr, &dropped, {left, right}, nullptr, created, 0));
    ASSERT_EQ(created.size(), 1u);
    ASSERT_TRUE(created[0]->Is(KPointCacheFile::ClassId));
    EXPECT_TRUE(static_cast<KPointCacheFile*>(created[0])->IsOpen());
    // The rule hands over the new file through the created list and does not put it in the entity;
    // that is left to the caller, as done below.
    EXPECT_EQ(KEntity_GetMain()->ObjectGetCount(KPointCacheFile::ClassId), 0);
    KApplyManager& apply = KApplyManager::TheOne();
    ASSERT_EQ(apply.GetSelectedCount(), 2);
    EXPECT_EQ(apply.GetSelected(0), left);
    EXPECT_EQ(apply.GetSelected(1), right);
    EXPECT_FALSE(apply.GetNoMeshTarget());
    // Only now is the file in the entity, which is what makes the second drop of the same base
    // name count as a repeat.
    KEntity_GetMain()->ObjectAdd(created[0]);

    // The same base name again: accepted, nothing made, no selection.
    apply.Reset();
    std::vector<KObject*> again;
    EXPECT_TRUE(rule.ApplyOptions(nullptr, &dropped, {left}, nullptr, again, 0));
    EXPECT_TRUE(again.empty());
    EXPECT_EQ(apply.GetSelectedCount(), 0);

    // A file on no mesh marks the drop as meeting none; a deformer is no file.
    WriteCache("walk");
    KFileObject walk((mFolder / "walk.xml").c_str());
    std::vector<KObject*> alone;
    // True means that the drop was accepted, not that it met a mesh: the target list is empty, and
    // only the flag on the apply manager tells of it.
    EXPECT_TRUE(rule.ApplyOptions(nullptr, &walk, {}, nullptr, alone, 0));
    ASSERT_EQ(alone.size(), 1u);
    EXPECT_TRUE(apply.GetNoMeshTarget());
    KEntity_GetMain()->ObjectAdd(alone[0]);
    KDeformerPointCache deformer("d");
    std::vector<KObject*> none;
    EXPECT_FALSE(rule.ApplyOptions(nullptr, &deformer, {left}, nullptr, none, 0));
}

TEST_F(PointCacheFileTest, ACacheFileDroppedOnAMeshReplacesItsDeformer)
{
    KAMRDeformerPointCache rule("rule");
    KEntity* entity = KEntity_GetMain();
    KModelPolymesh* mesh = SceneMesh("mesh");
    KDeformerPointCache* old = KDeformerPointCache::Create();
    entity->ObjectAdd(old);
    mesh->ConnectSrc(old);
    // The file starts in no entity; Apply has to connect it there as well as to the new deformer.
    auto* file = new KPointCacheFile("run");

    ASSERT_TRUE(rule.Apply(0, file, {mesh}, nullptr));
    EXPECT_TRUE(entity->IsConnectedSrc(file));
    EXPECT_FALSE(mesh->IsConnectedSrc(old));
    // The old deformer is detached from the mesh but not deleted, so the entity counts two while
    // the mesh has one.
    ASSERT_EQ(entity->ObjectGetCount(KDeformerPointCache::ClassId), 2);
    auto* made = static_cast<KDeformerPointCache*>(mesh->ObjectGet(KDeformerPointCache::ClassId, 0));
    ASSERT_NE(made, nullptr);
    EXPECT_NE(made, old);
    EXPECT_TRUE(made->IsConnectedSrc(file));
    EXPECT_TRUE(entity->IsConnectedSrc(made));
    EXPECT_EQ(mesh->ObjectGetCount(KDeformerPointCache::ClassId), 1);

    // The old deformer dropped back takes its mesh again; unapplied, the mesh has none.
    EXPECT_TRUE(rule.Apply(0, old, {mesh}, nullptr));
    EXPECT_TRUE(mesh->IsConnectedSrc(old));
    EXPECT_FALSE(mesh->IsConnectedSrc(made));
    EXPECT_TRUE(rule.Unapply(old, mesh));
    EXPECT_EQ(mesh->ObjectGetCount(KDeformerPointCache::ClassId), 0);
    // The order matters: the deformer comes first and the mesh it leaves second.
    EXPECT_FALSE(rule.Unapply(mesh, old));
}

TEST_F(PointCacheFileTest, ADeformerDroppedOnALightChangesNothing)
{
    KAMRDeformerPointCache rule("rule");
    KEntity* entity = KEntity_GetMain();
    auto* light = new KLight("light");
    entity->ObjectAdd(light);
    KDeformerPointCache* deformer = KDeformerPointCache::Create();
    entity->ObjectAdd(deformer);

    // Refusal must leave no trace: no source on the light and no extra deformer in the entity.
    EXPECT_FALSE(rule.Apply(0, deformer, {light}, nullptr));
    EXPECT_EQ(light->GetSrcCount(), 0);
    EXPECT_EQ(entity->ObjectGetCount(KDeformerPointCache::ClassId), 1);
    // Replace reports true here although nothing gets connected, so its result alone does not
    // prove a change; the source count does.
    EXPECT_TRUE(rule.Replace(deformer, light));
    EXPECT_EQ(light->GetSrcCount(), 0);
    EXPECT_FALSE(rule.Replace(light, deformer));
    EXPECT_FALSE(rule.Apply(0, light, {}, nullptr));
    EXPECT_FALSE(rule.IsApplyPossible(light));
    EXPECT_FALSE(rule.IsApplyPossible(nullptr));
}

TEST_F(PointCacheFileTest, DuplicatingADeformerKeepsItsNameStateAndEntity)
{
    KAMRDeformerPointCache rule("rule");
    KEntity* entity = KEntity_GetMain();
    // The name carries a namespace and the deformer is switched off. New deformers start switched
    // on, so an off clone shows that the state was copied.
    auto* deformer = new KDeformerPointCache("ns:skin");
    deformer->GetActiveProperty()->SetInt(0);
    entity->ObjectAdd(deformer);
    KModelPolymesh* mesh = SceneMesh("mesh");

    EXPECT_FALSE(rule.IsDuplicatePossible({mesh}));
    // One deformer among the selected objects is enough; the mesh beside it does not rule out
    // duplication.
    EXPECT_TRUE(rule.IsDuplicatePossible({mesh, deformer}));
    EXPECT_EQ(rule.Duplicate(mesh), nullptr);
    KObject* clone = rule.Duplicate(deformer);
    ASSERT_NE(clone, nullptr);
    ASSERT_TRUE(clone->Is(KDeformerPointCache::ClassId));
    EXPECT_NE(clone, deformer);
    // GetObjectName gives the name without the "ns:" prefix.
    EXPECT_STREQ(clone->GetObjectName(), "skin");
    EXPECT_EQ(static_cast<KDeformerPointCache*>(clone)->GetActiveProperty()->GetInt(), 0);
    EXPECT_TRUE(entity->IsConnectedSrc(clone));
}

TEST_F(PointCacheFileTest, TheBrowserShowsDeformersAndFilesWithTheirIcons)
{
    KtObjectFilterDeformer filter("Deformer");
    KDeformerPointCache deformer("d");
    KPointCacheFile file("f");
    KModelPolymesh mesh("m");
    KBrowsingNode deformerNode{{&deformer}};
    KBrowsingNode fileNode{{&file}};
    KBrowsingNode meshNode{{&mesh}};
    // A node that holds no object, which the filter must handle like a missing node.
    KBrowsingNode empty;

    ASSERT_NE(filter.GetImage(), nullptr);
    ASSERT_NE(filter.GetDeformerImage(), nullptr);
    ASSERT_NE(filter.GetFileImage(), nullptr);
    EXPECT_NE(filter.GetDeformerImage(), filter.GetFileImage());
    EXPECT_EQ(filter.GetNodeImage(&deformerNode), filter.GetDeformerImage());
    EXPECT_EQ(filter.GetNodeImage(&fileNode), filter.GetFileImage());
    // Anything that is neither deformer nor file falls back to the filter's general image,
    // including an empty node and a null one.
    for (const KBrowsingNode* node : std::vector<const KBrowsingNode*>{&meshNode, &empty, nullptr}) {
        EXPECT_EQ(filter.GetNodeImage(node), filter.GetImage());
    }

    EXPECT_TRUE(filter.IsValid(&deformer));
    EXPECT_TRUE(filter.IsValid(&file));
    EXPECT_FALSE(filter.IsValid(&mesh));
    EXPECT_FALSE(filter.IsValid(nullptr));
    // Only a file below a deformer node passes. A file below another file or below an empty node
    // is refused, even though IsValid accepts the file by itself.
    EXPECT_TRUE(filter.IsValidUnderFilter(&deformerNode, &file));
    EXPECT_FALSE(filter.IsValidUnderFilter(&deformerNode, &mesh));
    EXPECT_FALSE(filter.IsValidUnderFilter(&fileNode, &file));
    EXPECT_FALSE(filter.IsValidUnderFilter(&empty, &file));
    EXPECT_FALSE(filter.ReservedFilterQuery());

    // Released images are forgotten; a second release is harmless.
    filter.Destruct();
    EXPECT_EQ(filter.GetDeformerImage(), nullptr);
    EXPECT_EQ(filter.GetNodeImage(&deformerNode), nullptr);
    filter.Destruct();
}

namespace {

// Reads the history file anew on each call, so it shows what an import has just stored. The result
// is empty if no path was stored.
KString LastPath()
{
    return KConfigFile("@History.txt", false).Get("PointCache", "LastPath", "");
}

} // namespace

TEST_F(PointCacheFileTest, ImportingSeveralFilesLoadsTheLastChosenFirstWithOneErrorBoxPerFailure)
{
    ZelAM_RegisterPointCacheObjects();
    zeltest::ScratchFolder first;
    zeltest::ScratchFolder second;
    WriteCache("run");
    WriteCache("walk");
    std::filesystem::copy_file(mFolder / "run.xml", first / "run.xml");
    const std::string missing = second / "gone.xml";
    // Chosen: run from another folder, a missing file, run, walk. Walk and run load first; the
    // second run then counts as imported already.
    const std::vector<KString> chosen{KString((first / "run.xml").c_str()), KString(missing.c_str()),
                                      KString((mFolder / "run.xml").c_str()), KString((mFolder / "walk.xml").c_str())};
    // Answers are queued before the import starts: one for the file dialog, then one button press
    // for each of the two error boxes expected.
    KDialogScript::AnswerFiles(chosen);
    KDialogScript::AnswerMessage(1);
    KDialogScript::AnswerMessage(1);
    KGenericObjectList list;
    KPointCacheFile* last = mManager->ImportCache((mFolder / "start.xml").c_str(), &list);

    EXPECT_EQ(last, nullptr); // the first chosen was refused, and it came last
    // The list holds only what was loaded, in loading order: walk, then run. The missing file and
    // the second run add nothing.
    ASSERT_EQ(list.GetCount(), 2);
    EXPECT_STREQ(list[0]->GetObjectFullName().Buffer(), "walk");
    EXPECT_STREQ(list[1]->GetObjectFullName().Buffer(), "run");
    EXPECT_STREQ(static_cast<KPointCacheFile*>(list[1])->GetFolder().Buffer(), mFolder.Path().c_str());
    EXPECT_EQ(KEntity_GetMain()->ObjectGetCount(KPointCacheFile::ClassId), 2);

    // One file dialog and two message boxes. Files are handled from the last chosen to the first,
    // so the box for gone.xml comes before the one for the repeated run.
    ASSERT_EQ(KDialogScript::GetCallCount(), 3);
    const KDialogCall* dialog = KDialogScript::GetCall(0);
    EXPECT_STREQ(dialog->mTitle.Buffer(), "Import Point Cache");
    EXPECT_EQ(dialog->mText.Buffer(), mFolder / "start.xml");
    EXPECT_TRUE(dialog->mMultiple);
    ASSERT_EQ(dialog->mChoices.size(), 1u);
    EXPECT_STREQ(dialog->mChoices[0].Buffer(), "All Supported Formats (*.xml;*.pc2)");
    const KDialogCall* missingBox = KDialogScript::GetCall(1);
    EXPECT_EQ(std::string(missingBox->mTitle.Buffer()), "Error loading point cache : " + missing);
    EXPECT_EQ(std::string(missingBox->mText.Buffer()), "File " + missing + ": Unable to open");
    ASSERT_EQ(missingBox->mChoices.size(), 1u);
    EXPECT_STREQ(missingBox->mChoices[0].Buffer(), "Ok");
    const KDialogCall* importedBox = KDialogScript::GetCall(2);
    EXPECT_EQ(std::string(importedBox->mTitle.Buffer()), "Error loading point cache : " + (first / "run.xml"));
    EXPECT_NE(std::string(importedBox->mText.Buffer()).find("is already imported!"), std::string::npos);

    // The folder remembered is that of the first chosen file, handled last, even though that file
    // was refused.
    EXPECT_STREQ(LastPath().Buffer(), first.Path().c_str());
}

TEST_F(PointCacheFileTest, ImportingOneFileOffersOneAndStartsAtTheLastFolder)
{
    ZelAM_RegisterPointCacheObjects();
    WriteCache("run");
    WriteCache("walk");
    // Puts a folder into the history by hand, since a null start path makes the dialog begin at
    // the stored one.
    ASSERT_TRUE(KConfigFile("@History.txt", true).Set("PointCache", "LastPath", mFolder.Path().c_str()));

    // A cancelled dialog imports nothing and keeps the last folder.
    KDialogScript::CancelFile();
    EXPECT_EQ(mManager->ImportOneCache(nullptr), nullptr);
    EXPECT_EQ(KDialogScript::GetCall(0)->mText.Buffer(), mFolder.Path());
    EXPECT_STREQ(LastPath().Buffer(), mFolder.Path().c_str());

    // Offered one file, the user's second pick is not taken.
    zeltest::ScratchFolder other;
    // Two paths are queued, but the dialog is opened for a single choice, so only run.xml may be
    // loaded.
    KDialogScript::AnswerFiles({KString((mFolder / "run.xml").c_str()), KString((mFolder / "walk.xml").c_str())});
    KPointCacheFile* file = mManager->ImportOneCache(nullptr);
    ASSERT_NE(file, nullptr);
    EXPECT_FALSE(KDialogScript::GetCall(1)->mMultiple);
    EXPECT_STREQ(file->GetObjectFullName().Buffer(), "run");
    EXPECT_TRUE(file->IsOpen());
    EXPECT_EQ(KEntity_GetMain()->ObjectGetCount(KPointCacheFile::ClassId), 1);

    // A file that is there but no cache: an error box with an empty text.
    const std::string junk = other / "junk.xml";
    std::FILE* stream = std::fopen(junk.c_str(), "wb");
    ASSERT_NE(stream, nullptr);
    std::fputs("<no", stream);
    std::fclose(stream);
    KDialogScript::AnswerFile(junk.c_str());
    KDialogScript::AnswerMessage(1);
    EXPECT_EQ(mManager->ImportOneCache(junk.c_str()), nullptr);
    // Call 3 is the error box: call 0 was the cancelled dialog, 1 the choice of run.xml, 2 the
    // choice of junk.xml.
    EXPECT_STREQ(KDialogScript::GetCall(3)->mText.Buffer(), "");
    // The folder is remembered even though loading failed; only cancelling leaves the old one in
    // place.
    EXPECT_STREQ(LastPath().Buffer(), other.Path().c_str());
}

TEST_F(PointCacheFileTest, DeletingRemovesEveryDeformerOfTheSelectedMeshesInOneTransaction)
{
    KEntity* entity = KEntity_GetMain();
    KModelPolymesh* body = SceneMesh("Body");
    body->SetSelected(true);
    // Three deformers on one mesh, since removing while walking a list forwards would skip some.
    // The names make the order of deletion visible.
    for (const char* name : {"d0", "d1", "d2"}) {
        KDeformerPointCache* deformer = KDeformerPointCache::Create();
        deformer->SetObjectFullName(name);
        entity->ObjectAdd(deformer);
        body->ConnectSrc(deformer);
    }
    // Three cases that must lose nothing follow: a selected mesh without deformers, a selected
    // object that is no mesh, and a mesh with a deformer that is not selected.
    KModelPolymesh* bare = SceneMesh("Bare");
    bare->SetSelected(true);
    auto* light = new KLight("Lamp");
    entity->ObjectAdd(light);
    light->SetSelected(true);
    KDeformerPointCache* onLight = KDeformerPointCache::Create();
    entity->ObjectAdd(onLight);
    light->ConnectSrc(onLight);
    KModelPolymesh* other = SceneMesh("Other");
    KDeformerPointCache* kept = KDeformerPointCache::Create();
    entity->ObjectAdd(kept);
    other->ConnectSrc(kept);

    KUndoManager& undo = KUndoManager::TheOne();
    undo.Clear();
    mManager->DeleteCache();
    ASSERT_EQ(undo.GetCount(), 1);
    EXPECT_STREQ(undo.GetName(0), "Delete Point Cache");
    ASSERT_EQ(undo.GetOperationCount(), 3);
    // Deletion runs from the last connection to the first, so the indices of those still to go do
    // not shift.
    const char* order[] = {"d2", "d1", "d0"};
    for (int i = 0; i < 3; ++i) {
        EXPECT_STREQ(undo.GetOperation(i)->mKind.Buffer(), "Delete");
        EXPECT_STREQ(undo.GetOperation(i)->mObject.Buffer(), order[i]);
        EXPECT_EQ(undo.GetOperation(i)->mTransaction, 0);
    }
    EXPECT_EQ(body->ObjectGetCount(KDeformerPointCache::ClassId), 0);
    // The two left are the one on the light and the one on the unselected mesh.
    EXPECT_EQ(entity->ObjectGetCount(KDeformerPointCache::ClassId), 2);
    EXPECT_TRUE(light->IsConnectedSrc(onLight));
    EXPECT_TRUE(other->IsConnectedSrc(kept));

    // Nothing left to delete: no transaction.
    mManager->DeleteCache();
    EXPECT_EQ(undo.GetCount(), 1);
    undo.Clear();
}

TEST_F(PointCacheFileTest, DestroyingDeletesOnlyAManagerMadeWithNew)
{
    ZelAM_RegisterPointCacheObjects();
    // Makes sure that the SDK scene exists, so that Destroy has one to tear down and the
    // generation count moves.
    mManager->GetSdkScene();
    const int generation = KPointCacheManagerZelImp::GetSdkSceneGeneration();
    // The fixture's unique_ptr owns this manager, so Destroy may release the scene but must not
    // delete the object. It also stays installed as the global manager.
    mManager->Destroy(0);
    EXPECT_EQ(KPointCacheManagerZelImp::GetSdkSceneGeneration(), generation + 1);
    EXPECT_EQ(KPointCacheManager::TheOne(), mManager.get());

    IObject* bridge = Object_Create("ZelBridge", "PointCacheManager", nullptr, "x", nullptr, 0);
    auto* made = dynamic_cast<KPointCacheManagerZelImp*>(bridge);
    ASSERT_NE(made, nullptr);
    // The factory sets this flag, and it is what allows Destroy to delete the object.
    EXPECT_TRUE(made->GetObjectFlags() & kObjectAllocatedByNew);
    // Installed as the global manager so that the last check can show the pointer being cleared
    // when the object goes.
    KPointCacheManager::SetTheOne(made);
    made->GetSdkScene();
    // This deletes the object, so the raw pointer must not be used afterwards and no unique_ptr
    // may hold it. Its scene accounts for the second step of the generation count.
    made->Destroy(0);
    EXPECT_EQ(KPointCacheManagerZelImp::GetSdkSceneGeneration(), generation + 2);
    EXPECT_EQ(KPointCacheManager::TheOne(), nullptr);
}
