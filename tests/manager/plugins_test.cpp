/*
 * Checks how plug-ins are loaded, listed, sent events and unloaded, through the manager and
 * through loading strategies used directly. The first tests copy small fixture libraries into
 * scratch folders; those libraries leave notes such as "load:PluginA" in a shared list, and the
 * tests read counts and order from it. The later tests build plug-ins in the test itself and
 * record their calls in sLog, so that container and strategy rules can be seen without a library.
 * Both logs outlive a single test, so they are cleared before they are relied on.
 */
#include "manager/kzelloadingstrategy.h"
#include "manager/kzelplugin.h"
#include "manager/kzelpluginevents.h"
#include "scene/kzeldocument.h"

#include "probe.h"
#include "support/fixturelibraries.h"
#include "support/managerfixture.h"
#include "support/scratchfolder.h"

#include <gtest/gtest.h>

#include <set>
#include <stdexcept>
#include <string>
#include <utility>
#include <vector>

using namespace zelsdk_2012_0;
using zeltest::CopyFixtureLibrary;
using zeltest::ScratchFolder;
using zeltest::WriteBytes;

namespace {

int CountObjectsNamed(KZelSdkManager& manager, const char* name)
{
    int count = 0;
    for (int i = 0; i < manager.GetObjectCount(); ++i)
        count += std::string(manager.GetObject(i)->GetName()) == name;
    return count;
}

std::vector<std::string> Names(const KArrayTemplate<const KZelPlugin*>& plugins)
{
    std::vector<std::string> names;
    for (int i = 0; i < plugins.GetCount(); ++i)
        names.push_back(plugins[i]->GetDefinition().mName.Buffer());
    return names;
}

// Every fixture library loaded so far whose unloading was not noted.
std::set<std::string> StillLoaded()
{
    // Compares notes in pairs: for "load:PluginA" it counts "unload:PluginA" as well. Two loads
    // and one unload leave PluginA in the set, two of both do not. Only notes that begin with
    // "load:" are looked at, and substr(5) cuts that prefix off.
    std::set<std::string> loaded;
    for (const std::string& note : zelfixture::Notes()) {
        if (note.rfind("load:", 0) == 0 && zelfixture::Count("un" + note) < zelfixture::Count(note))
            loaded.insert(note.substr(5));
    }
    return loaded;
}

class PluginLoadingTest : public zeltest::ManagerTest
{
protected:
    void SetUp() override
    {
        // Notes are shared by the whole process, so those of an earlier test must go before this
        // one counts its own.
        zelfixture::Forget();
        ASSERT_NO_FATAL_FAILURE(zeltest::ManagerTest::SetUp());
    }
    /// Copies fixture libraries into the folder under the given names.
    void Fill(const std::string& folder, const std::vector<std::pair<const char*, const char*>>& files)
    {
        // "text" is not a fixture library but a marker for a file with plain words in it, which
        // has the right extension and still cannot be opened.
        for (const auto& file : files) {
            if (std::string(file.first) == "text")
                WriteBytes(folder + "/" + file.second, "not a library");
            else
                CopyFixtureLibrary(file.first, folder + "/" + file.second);
        }
    }
    KZelPluginData Data()
    {
        KZelPluginData data;
        data.mSdkManager = mManager;
        return data;
    }

    ScratchFolder mFolder;
};

TEST_F(PluginLoadingTest, FolderStrategiesOverFixtureFolders)
{
    typedef KZelLoadingStrategy S;
    // In the rows below, state is what a strategy's Load answers, result what the manager answers
    // for the same folder, and count how many plug-ins stay listed. Only a folder whose plug-ins
    // all fail gives false; finding none is a success. The extension is matched by case and needs
    // its dot, so "B.SO" and a file named just "so" are passed over. Files that yield no plug-in
    // do not count as failures: three bad ones beside plugin_a still give eAllLoaded.
    const struct
    {
        const char* label;
        std::vector<std::pair<const char*, const char*>> files;
        S::kPluginsLoadedState state;
        bool result;
        int count;
    } cases[] = {
        {"two initialise", {{"plugin_a", "a.so"}, {"plugin_b", "b.so"}}, S::eAllLoaded, true, 2},
        {"both fail", {{"plugin_fail", "f.so"}, {"plugin_initthrows", "t.so"}}, S::eAllFailed, false, 0},
        {"one of two fails", {{"plugin_a", "a.so"}, {"plugin_fail", "f.so"}}, S::eSomeFailed, true, 1},
        {"no match", {{"plugin_a", "a.dll"}, {"plugin_b", "B.SO"}, {"plugin_a", "so"}}, S::eNoneFound, true, 0},
        {"an entry that registers nothing", {{"plugin_empty", "e.so"}}, S::eNoneFound, true, 0},
        {"bad libraries beside a good one",
         {{"text", "text.so"}, {"plugin_noentry", "n.so"}, {"plugin_entrythrows", "t.so"}, {"plugin_a", "a.so"}},
         S::eAllLoaded,
         true,
         1},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.label);
        zelfixture::Forget();
        ScratchFolder folder;
        Fill(folder.Path(), c.files);
        {
            // The strategy lives in its own block so that it has let go of its plug-ins before the
            // manager loads the same folder.
            KZelScopedLoadingDirectory strategy(folder.Path().c_str(), "so");
            EXPECT_EQ(strategy.Load(Data()), c.state);
            int listed = 0;
            // The list closes on its head, which carries no plug-in, so the walk ends there and
            // not at null.
            for (auto* node = strategy.GetPlugins().GetFirst(); node != strategy.GetPlugins().GetHead();
                 node = node->GetNext())
                ++listed;
            EXPECT_EQ(listed, c.count);
        }
        // The second load of the same files, now through the manager, so a library's notes may
        // appear twice in one row.
        EXPECT_EQ(mManager->LoadPluginsDirectory(folder.Path().c_str(), "so"), c.result);
        EXPECT_EQ(mManager->GetPluginCount(), c.count);
        // A library without the entry, or whose entry threw, went at once.
        EXPECT_EQ(zelfixture::Count("unload:PluginNoEntry"), zelfixture::Count("load:PluginNoEntry"));
        EXPECT_EQ(zelfixture::Count("unload:PluginEntryThrows"), zelfixture::Count("load:PluginEntryThrows"));
        // The entry had already made a plug-in when it threw, and that plug-in must be destroyed
        // while its library is still open. In rows without this library both counts are zero.
        EXPECT_EQ(zelfixture::Count("destroy:PluginEntryThrows"), zelfixture::Count("load:PluginEntryThrows"));

        EXPECT_TRUE(mManager->UnloadPlugins());
        EXPECT_EQ(mManager->GetPluginCount(), 0);
        // When every plug-in fails, the plug-ins go but their libraries stay open, even after
        // UnloadPlugins. With one failure out of two, both libraries are closed.
        if (c.state == S::eAllFailed)
            EXPECT_EQ(StillLoaded(), (std::set<std::string>{"PluginFail", "PluginInitThrows"}));
        else
            EXPECT_EQ(StillLoaded(), std::set<std::string>{});
    }
}

TEST_F(PluginLoadingTest, AFolderThatCannotBeReadHasNoPluginsAndFails)
{
    const std::string missing = mFolder / "missing";
    KZelScopedLoadingDirectory strategy(missing.c_str(), "so");
    EXPECT_EQ(strategy.Load(Data()), KZelLoadingStrategy::eNoneFound);
    // The state alone cannot tell an unreadable folder from one without matches, as both give
    // eNoneFound; IsSourceLoaded makes the difference.
    EXPECT_FALSE(strategy.IsSourceLoaded());
    EXPECT_FALSE(mManager->LoadPluginsDirectory(missing.c_str(), "so"));
    EXPECT_FALSE(mManager->LoadPluginsDirectory(nullptr, nullptr));
    EXPECT_EQ(mManager->GetPluginCount(), 0);
    // An empty folder that opens is no failure.
    EXPECT_TRUE(mManager->LoadPluginsDirectory(mFolder.Path().c_str(), "so"));
}

TEST_F(PluginLoadingTest, LoadingOneFileAnswersWhetherItsPluginsCameUp)
{
    // The result and the count are separate answers: an entry that registers nothing succeeds with
    // 0 plug-ins, while a plug-in that fails to start gives false and is not listed.
    const struct
    {
        const char* label;
        const char* fixture; // null: no file at all
        bool result;
        int count;
    } cases[] = {
        {"a plug-in that starts", "plugin_a", true, 1},
        {"an entry that registers nothing", "plugin_empty", true, 0},
        {"a plug-in that fails to start", "plugin_fail", false, 0},
        {"a missing file", nullptr, false, 0},
        {"a file that is no library", "text", false, 0},
        {"a library without the entry", "plugin_noentry", false, 0},
        {"an entry that throws", "plugin_entrythrows", false, 0},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.label);
        zelfixture::Forget();
        ScratchFolder folder;
        if (c.fixture)
            Fill(folder.Path(), {{c.fixture, "p.so"}});
        EXPECT_EQ(mManager->LoadPlugin((folder / "p.so").c_str()), c.result);
        EXPECT_EQ(mManager->GetPluginCount(), c.count);
        // Empties the manager so that the next row counts from 0. It also answers true when
        // nothing was loaded.
        EXPECT_TRUE(mManager->UnloadPlugins());
    }
    EXPECT_FALSE(mManager->LoadPlugin(nullptr));
    EXPECT_FALSE(mManager->LoadPlugin("")) << "a library is loaded by a path only";
}

// The asset builder loads its renderer by name and then the folder that holds it.
TEST_F(PluginLoadingTest, ALibraryLoadedAlreadyIsNotLoadedAgain)
{
    Fill(mFolder.Path(), {{"plugin_a", "a.so"}, {"plugin_b", "b.so"}});
    ASSERT_TRUE(mManager->LoadPlugin((mFolder / "a.so").c_str()));
    EXPECT_TRUE(mManager->LoadPlugin((mFolder / "a.so").c_str()));
    EXPECT_TRUE(mManager->LoadPlugin((mFolder.Path() + "//./a.so").c_str())) << "another spelling of one file";
    // The folder holds a.so, which is open already, and b.so, which is new. Only PluginB is added,
    // and PluginA keeps its place in the list without a second start.
    EXPECT_TRUE(mManager->LoadPluginsDirectory(mFolder.Path().c_str(), "so"));
    EXPECT_EQ(Names(mManager->GetPlugins()), (std::vector<std::string>{"PluginA", "PluginB"}));
    EXPECT_EQ(zelfixture::Count("init:PluginA"), 1);
    EXPECT_TRUE(mManager->LoadPlugin((mFolder / "b.so").c_str()));
    EXPECT_EQ(zelfixture::Count("init:PluginB"), 1);

    EXPECT_TRUE(mManager->UnloadPlugins());
    EXPECT_EQ(StillLoaded(), std::set<std::string>{}) << "every extra opening was closed again";
    // Once unloaded, a library loads again.
    EXPECT_TRUE(mManager->LoadPlugin((mFolder / "a.so").c_str()));
    // The count goes from 1 to 2 because the notes were not cleared in between: unloading made the
    // manager forget the file, so the plug-in started afresh.
    EXPECT_EQ(zelfixture::Count("init:PluginA"), 2);
}

TEST_F(PluginLoadingTest, PluginsListInLoadOrderAndAreFoundByNameAndVersion)
{
    // b.so is loaded before a.so so that load order and alphabetical order differ; a sorted list
    // would fail here.
    Fill(mFolder.Path(), {{"plugin_b", "b.so"}, {"plugin_a", "a.so"}});
    EXPECT_TRUE(mManager->LoadPlugin((mFolder / "b.so").c_str()));
    EXPECT_TRUE(mManager->LoadPlugin((mFolder / "a.so").c_str()));
    EXPECT_FALSE(mManager->LoadPlugin((mFolder / "missing.so").c_str()));
    // The file of that name is in the scratch folder and even loaded, yet a bare name does not
    // reach it.
    EXPECT_FALSE(mManager->LoadPlugin("a.so")) << "never a search of the loader's folders";

    // The array holds plain pointers to plug-ins that the manager destroys, so it must not be used
    // after UnloadPlugins.
    const KArrayTemplate<const KZelPlugin*> plugins = mManager->GetPlugins();
    EXPECT_EQ(Names(plugins), (std::vector<std::string>{"PluginB", "PluginA"}));
    // PluginA was loaded second and so sits at index 1. Name and version must both match exactly,
    // including case, and a null for either finds nothing.
    EXPECT_EQ(mManager->FindPlugin("PluginA", "1.0"), plugins[1]);
    EXPECT_EQ(mManager->FindPlugin("PluginA", "2.0"), nullptr);
    EXPECT_EQ(mManager->FindPlugin("plugina", "1.0"), nullptr);
    EXPECT_EQ(mManager->FindPlugin(nullptr, "1.0"), nullptr);
    EXPECT_EQ(mManager->FindPlugin("PluginA", nullptr), nullptr);

    EXPECT_TRUE(mManager->UnloadPlugins());
    EXPECT_EQ(mManager->GetPluginCount(), 0);
    EXPECT_EQ(zelfixture::Count("terminate:PluginA"), 1);
    EXPECT_EQ(StillLoaded(), std::set<std::string>{});
}

TEST_F(PluginLoadingTest, APluginStartsOnceAndItsSettingsStayWithTheManager)
{
    Fill(mFolder.Path(), {{"plugin_a", "a.so"}});
    {
        // The block ends the strategy's life, which terminates the plug-in and closes its library;
        // the counts after it depend on that.
        KZelScopedLoadingFileName strategy((mFolder / "a.so").c_str());
        ASSERT_EQ(strategy.Load(Data()), KZelLoadingStrategy::eAllLoaded);
        // The library is held already: nothing is opened again, and the plug-in does not restart.
        EXPECT_EQ(strategy.Load(Data()), KZelLoadingStrategy::eAllLoaded);
        EXPECT_EQ(zelfixture::Count("init:PluginA"), 1);
        EXPECT_EQ(zelfixture::Count("load:PluginA"), 1);
        EXPECT_EQ(CountObjectsNamed(*mManager, "PluginSettings"), 1);
        const KZelPlugin* plugin = strategy.GetPlugins().GetFirst()->GetData();
        ASSERT_NE(plugin->GetPluginSettings(), nullptr);
        EXPECT_STREQ(plugin->GetPluginSettings()->GetName(), "PluginSettings");
    }
    EXPECT_EQ(zelfixture::Count("terminate:PluginA"), 1);
    EXPECT_EQ(zelfixture::Count("unload:PluginA"), 1);
    // The settings object belongs to the manager, so it is still there after the plug-in that made
    // it and its library are gone.
    EXPECT_EQ(CountObjectsNamed(*mManager, "PluginSettings"), 1);
}

TEST_F(PluginLoadingTest, EventsReachOnlyTheHandlersOfTheirType)
{
    Fill(mFolder.Path(), {{"plugin_a", "a.so"}, {"plugin_b", "b.so"}});
    ASSERT_TRUE(mManager->LoadPlugin((mFolder / "a.so").c_str()));
    ASSERT_TRUE(mManager->LoadPlugin((mFolder / "b.so").c_str()));
    KZelDocument* document = KZelDocument::Create(mManager, "Document");
    // Drops the load and init notes, so that the comparisons below see event notes alone.
    zelfixture::Forget();

    EXPECT_TRUE(mManager->EmitPluginsEvent(KZelEventPreImport(document)));
    // Handlers are called in the order in which their plug-ins were loaded.
    EXPECT_EQ(zelfixture::Notes(), (std::vector<std::string>{"preimport:PluginA", "preimport:PluginB"}));
    EXPECT_TRUE(mManager->EmitPluginsEvent(KZelEventPostImport(document)));
    EXPECT_TRUE(mManager->EmitPluginsEvent(KZelEventPreExport(document)));
    // Still the two notes from the first event: neither plug-in noted the other two types, and
    // emitting them succeeded all the same.
    EXPECT_EQ(zelfixture::Notes().size(), 2u);

    // Unloaded plug-ins hear nothing.
    mManager->UnloadPlugins();
    zelfixture::Forget();
    EXPECT_TRUE(mManager->EmitPluginsEvent(KZelEventPreImport(document)));
    EXPECT_EQ(zelfixture::Notes(), std::vector<std::string>{});
    document->Destroy();
}

TEST_F(PluginLoadingTest, DestroyingTheManagerUnloadsThePluginsFirst)
{
    Fill(mFolder.Path(), {{"plugin_a", "a.so"}});
    ASSERT_TRUE(mManager->LoadPluginsDirectory(mFolder.Path().c_str(), "so"));
    mManager->Destroy();
    // The pointer is stale after Destroy, so it is cleared before the fixture's own clean-up runs.
    mManager = nullptr;
    // The order matters: terminate and destroy run code that lives in the library, so the library
    // may be unloaded only after both.
    EXPECT_EQ(zelfixture::Notes(), (std::vector<std::string>{"load:PluginA", "init:PluginA", "terminate:PluginA",
                                                             "destroy:PluginA", "unload:PluginA"}));
}

TEST(KLibraryTest, BadArgumentsAnswerNothing)
{
    EXPECT_EQ(KLibraryOpen(nullptr), nullptr);
    EXPECT_EQ(KLibraryOpen(""), nullptr);
    EXPECT_FALSE(KLibraryClose(nullptr));

    ScratchFolder folder;
    CopyFixtureLibrary("plain", folder / "plain.so");
    // A library that does open, so the null answers below come from the bad name and not from a
    // bad handle.
    void* library = KLibraryOpen((folder / "plain.so").c_str());
    ASSERT_NE(library, nullptr);
    EXPECT_EQ(KLibraryGetProc(library, ""), nullptr);
    EXPECT_EQ(KLibraryGetProc(library, nullptr), nullptr);
    EXPECT_NE(KLibraryGetProc(library, "ZelFixtureAnswer"), nullptr);
    EXPECT_EQ(KLibraryGetProc(nullptr, "ZelFixtureAnswer"), nullptr);
    EXPECT_TRUE(KLibraryClose(library));
}

// Plug-ins made by the test itself, registered by a strategy that opens no library.
std::vector<std::string> sLog;

// A plug-in that logs its calls and can be told to fail its start or to throw when destroyed. It
// must be made with new, because Destroy ends in "delete this".
class TestPlugin : public KZelPlugin
{
public:
    TestPlugin(const char* name, bool starts = true, bool throwsOnDestroy = false)
        : KZelPlugin(KZelPluginDefinition(name, "1"), nullptr), mStarts(starts), mThrowsOnDestroy(throwsOnDestroy)
    {
    }
    void Destroy() override
    {
        // Logged before the throw, so a refusal leaves a note too. After a throw the object is
        // still alive and somebody has to delete it.
        sLog.push_back("destroy:" + Name());
        if (mThrowsOnDestroy)
            throw std::runtime_error("refused");
        delete this;
    }

protected:
    bool SpecificInitialize() override
    {
        sLog.push_back("init:" + Name());
        return mStarts;
    }
    bool SpecificTerminate() override
    {
        sLog.push_back("terminate:" + Name());
        return true;
    }

private:
    std::string Name() const { return GetDefinition().mName.Buffer(); }
    bool mStarts;
    bool mThrowsOnDestroy;
};

// A strategy that hands over ready-made plug-ins where others would open libraries, and logs its
// own unloading.
class TestStrategy : public KZelLoadingStrategy
{
public:
    // Unload is called here because SpecificUnload is virtual: once this destructor has finished,
    // a call from the base class would no longer reach the override.
    ~TestStrategy() override { Unload(); }
    std::vector<KZelPlugin*> mToRegister;

protected:
    bool SpecificLoad(KZelPluginData& data) override
    {
        for (KZelPlugin* plugin : mToRegister)
            data.mPluginContainer->Register(*plugin);
        // The container has the plug-ins now. Clearing the list keeps a second Load from
        // registering the same pointers again.
        mToRegister.clear();
        return true;
    }
    void SpecificUnload() override { sLog.push_back("unload"); }
};

TEST(PluginContainerTest, ATerminationWithoutStartDoesNotReachThePlugin)
{
    sLog.clear();
    TestStrategy strategy;
    strategy.mToRegister = {new TestPlugin("one")};
    KZelPluginData data;
    EXPECT_EQ(strategy.Load(data), KZelLoadingStrategy::eAllLoaded);
    // Registered after the start: never initialised.
    strategy.Register(*new TestPlugin("late"));
    strategy.Unload();
    // "late" is destroyed without a terminate, since it was never started. The strategy's own
    // "unload" comes after both plug-ins are gone, as a real library must outlast its plug-ins.
    EXPECT_EQ(sLog, (std::vector<std::string>{"init:one", "terminate:one", "destroy:one", "destroy:late", "unload"}));
    EXPECT_TRUE(strategy.GetPlugins().IsEmpty());
}

TEST(PluginContainerTest, FailedPluginsGoAtOnceAndAllFailedLeavesTheRestLoaded)
{
    sLog.clear();
    {
        TestStrategy strategy;
        strategy.mToRegister = {new TestPlugin("no", false), new TestPlugin("nope", false)};
        EXPECT_EQ(strategy.Load(KZelPluginData()), KZelLoadingStrategy::eAllFailed);
        // Both plug-ins are tried before either is destroyed, so one failure does not stop the
        // rest from starting.
        EXPECT_EQ(sLog, (std::vector<std::string>{"init:no", "init:nope", "destroy:no", "destroy:nope"}));
        sLog.clear();
        // After eAllFailed the strategy does not count as loaded, so neither this call nor the
        // destructor reaches SpecificUnload. This is the same rule that leaves the libraries open
        // in the folder test.
        strategy.Unload();
        EXPECT_EQ(sLog, std::vector<std::string>{});
    }
    EXPECT_EQ(sLog, std::vector<std::string>{});
}

TEST(PluginContainerTest, DestroyingAPluginUnlinksIt)
{
    sLog.clear();
    TestPlugin* first = new TestPlugin("first");
    TestPlugin* second = new TestPlugin("second");
    {
        KZelPluginContainer container;
        KZelPluginContainer other;
        container.Register(*first);
        container.Register(*second);
        other.Unregister(*first); // not registered there: nothing happens
        EXPECT_EQ(container.GetPlugins().GetFirst()->GetData(), first);

        // The plug-in takes itself out of the container's list, so the container is left without a
        // pointer to freed memory.
        first->Destroy();
        EXPECT_EQ(container.GetPlugins().GetFirst()->GetData(), second);
        EXPECT_EQ(container.GetPlugins().GetFirst()->GetNext(), container.GetPlugins().GetHead());

        // Unregistering only unlinks: the plug-in stays alive, nothing is logged, and it can move
        // to the other container.
        container.Unregister(*second);
        EXPECT_TRUE(container.GetPlugins().IsEmpty());
        other.Register(*second);
    }
    // The container that still held a plug-in destroyed it.
    EXPECT_EQ(sLog, (std::vector<std::string>{"destroy:first", "destroy:second"}));
}

TEST(PluginContainerTest, APluginThatRefusesToGoStillLeavesTheList)
{
    sLog.clear();
    TestPlugin* stubborn = new TestPlugin("stubborn", true, true);
    {
        KZelPluginContainer container;
        container.Register(*stubborn);
        container.Register(*new TestPlugin("next"));
    }
    // The exception from the first plug-in does not leave the container's destructor, and the one
    // behind it is still destroyed.
    EXPECT_EQ(sLog, (std::vector<std::string>{"destroy:stubborn", "destroy:next"}));
    // It refused to go, so it is still the test's.
    EXPECT_FALSE(stubborn->GetListNode(0).IsLinked());
    // Deleted directly, because Destroy would throw again.
    delete stubborn;
}

} // namespace
