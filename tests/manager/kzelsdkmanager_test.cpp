/*
 * Tests the life of managers and the state they share in the process: data types, classes, the
 * default manager and the memory hooks. That state appears with the first manager and goes with
 * the last, so a test must destroy its managers or later tests start from the wrong state.
 * Tracking hooks record the live blocks and can refuse requests from a chosen allocation on, which
 * shows whether a failed creation gives everything back. Further tests cover name prefixes, error
 * texts, message emitters, localization and creation on several threads.
 */
#include "manager/kzelsdkmanager.h"

#include "assets/kzellocalization.h"
#include "assets/kzellocalizationmanager.h"
#include "core/kzelmemoryallocator.h"
#include "io/kzeliopluginregistry.h"
#include "object/kzelmessage.h"
#include "scene/kzelscene.h"
#include "support/scratchfolder.h"

#include <gtest/gtest.h>

#include <atomic>
#include <cstdlib>
#include <set>
#include <string>
#include <thread>
#include <vector>

using namespace zelsdk_2012_0;

namespace {

// Tracks every block the hooks hand out; from the failing allocation on, every request fails.
struct Blocks
{
    std::set<void*> mLive;
    // Counts granted requests only. Refused ones leave it unchanged.
    long mAllocations = 0;
    // Negative means that nothing is refused. With 3, the first three requests counted from 0 are
    // served and the rest refused.
    long mFailFrom = -1;
    // Frees of blocks that are not in mLive. A null block counts as well, since Keep never stores
    // null.
    int mStrayFrees = 0;
} sBlocks;

// A refusal does not advance the counter, so once one request fails, later ones fail too until
// mFailFrom is changed.
bool Refuse() { return sBlocks.mFailFrom >= 0 && sBlocks.mAllocations >= sBlocks.mFailFrom; }
void* Keep(void* block)
{
    if (block)
        sBlocks.mLive.insert(block);
    return block;
}
void* TrackedMalloc(size_t size)
{
    if (Refuse())
        return nullptr;
    ++sBlocks.mAllocations;
    return Keep(std::malloc(size));
}
void* TrackedCalloc(size_t count, size_t size)
{
    if (Refuse())
        return nullptr;
    ++sBlocks.mAllocations;
    return Keep(std::calloc(count, size));
}
void* TrackedRealloc(void* block, size_t size)
{
    // A refused request leaves the old block allocated and listed, as realloc does when it fails.
    if (Refuse())
        return nullptr;
    ++sBlocks.mAllocations;
    void* moved = std::realloc(block, size);
    // The old address is erased before Keep adds the new one. When realloc grows the block in
    // place the two are equal, and the other order would drop a live block from the set.
    if (moved && block)
        sBlocks.mLive.erase(block);
    return Keep(moved);
}
void TrackedFree(void* block)
{
    if (sBlocks.mLive.erase(block) == 0)
        ++sBlocks.mStrayFrees;
    std::free(block);
}
size_t TrackedMsize(void*) { return 0; }

// Counts calls to a hook from an allocator that must be refused, so it has to stay 0.
int sPlainMallocs = 0;
void* PlainMalloc(size_t size)
{
    ++sPlainMallocs;
    return std::malloc(size);
}

/// Installs the tracking hooks for its lifetime; no manager may live across it.
class TrackedHooks
{
public:
    TrackedHooks()
    {
        // Cleared before the hooks go in, so that no block or count from an earlier test is left.
        sBlocks = Blocks();
        KZelMemoryAllocator tracked(&TrackedMalloc, &TrackedCalloc, &TrackedRealloc, &TrackedFree, &TrackedMsize);
        mInstalled = KZelSdkManager::SetMemoryAllocator(&tracked);
    }
    // Replacing the allocator is refused while a manager lives, so managers must be destroyed
    // before this object leaves its scope.
    ~TrackedHooks()
    {
        KZelDefaultMemoryAllocator defaults;
        KZelSdkManager::SetMemoryAllocator(&defaults);
    }
    bool Installed() const { return mInstalled; }

private:
    bool mInstalled = false;
};

// Gives a class a creator where the test is about registration and makes no object.
KZelPlug* NoObject(KZelSdkManager&, const char*, const KZelPlug*, const char*, const char*) { return nullptr; }

} // namespace

TEST(SdkManager, GenerationsShareProcessStateAndReleaseItWithTheLastManager)
{
    // Holds only if the tests that ran earlier in this process destroyed their managers.
    ASSERT_EQ(KZelSdkManager::GetDefaultKZelManager(), nullptr);
    ASSERT_EQ(KZelSdkManager::GetZelDataTypeCount(), 0);
    EXPECT_FALSE(DTBool.Valid()) << "data types exist only while a manager lives";

    KZelSdkManager* first = KZelSdkManager::Create();
    ASSERT_NE(first, nullptr);
    EXPECT_EQ(KZelSdkManager::GetDefaultKZelManager(), first);
    EXPECT_STREQ(DTBool.GetName(), "Bool");
    // Kept to show that a second manager, and later the end of the first, leave the data type as
    // it was.
    const KZelDataType firstBool = DTBool;
    // Taken before the runtime class is added, hence builtIn + 1 further down.
    const int builtIn = KZelSdkManager::GetZelClassCount();
    const kZelClassId model =
        first->Internal_RegisterZelClass("KZelRuntimeModel", kZelClassId(), &NoObject, "RuntimeModel", "");

    KZelSdkManager* second = KZelSdkManager::Create();
    ASSERT_NE(second, nullptr);
    EXPECT_EQ(KZelSdkManager::GetDefaultKZelManager(), first);
    EXPECT_EQ(KZelSdkManager::GetZelDataTypeCount(), 114) << "the second manager registers nothing";
    EXPECT_EQ(DTBool, firstBool);
    EXPECT_EQ(second->FindClass("KZelRuntimeModel"), model);
    EXPECT_EQ(second->FindZelFileClass("RuntimeModel", nullptr), model) << "every manager reads files by file type";
    EXPECT_EQ(second->GetZelDataTypeFromName("bool"), DTBool);

    // The default becomes null and does not pass to the second manager, while the shared
    // registries stay because that manager still lives.
    first->Destroy();
    EXPECT_EQ(KZelSdkManager::GetDefaultKZelManager(), nullptr) << "never a destroyed manager";
    EXPECT_EQ(KZelSdkManager::GetZelClassCount(), builtIn + 1);
    EXPECT_EQ(DTBool, firstBool) << "the survivor keeps the data types";
    second->Destroy();
    EXPECT_EQ(KZelSdkManager::GetZelClassCount(), 0);
    EXPECT_EQ(KZelSdkManager::GetZelDataTypeCount(), 0);
    EXPECT_FALSE(DTBool.Valid());

    // Starts over after everything was released: the data types return, but the class registered
    // at run time does not.
    KZelSdkManager* third = KZelSdkManager::Create();
    ASSERT_NE(third, nullptr);
    EXPECT_EQ(KZelSdkManager::GetDefaultKZelManager(), third);
    EXPECT_EQ(KZelSdkManager::GetZelDataTypeCount(), 114);
    EXPECT_STREQ(DTBool.GetName(), "Bool");
    EXPECT_EQ(FormatPropertyTypeToZelDataType("bool"), DTBool);
    EXPECT_EQ(third->GetZelDataType(8), DTBool);
    EXPECT_FALSE(third->FindClass("KZelRuntimeModel").IsValid());
    EXPECT_FALSE(third->FindZelFileClass("RuntimeModel", "").IsValid());
    third->Destroy();
    EXPECT_EQ(KZelSdkManager::GetDefaultKZelManager(), nullptr);
}

TEST(SdkManager, FileVersionAndNamePrefixes)
{
    // Starts at -1 so that a value left unwritten would show.
    int major = -1, minor = -1, revision = -1;
    KZelSdkManager::GetFileFormatVersion(major, minor, revision);
    EXPECT_EQ(major, 7);
    EXPECT_EQ(minor, 2);
    EXPECT_EQ(revision, 0);

    struct Case
    {
        const char* mPrefix;
        const char* mName;
        const char* mExpected;
    };
    // Everything up to the first "::" is dropped and the prefix is put in front: "A::B::Cube"
    // loses "A::" and becomes "Model::B::Cube". If nothing remains, the result is empty, without
    // the prefix. A null or empty prefix only strips, and a single colon does not separate.
    const Case cases[] = {
        {"Model::", "Model::Cube", "Model::Cube"},
        {"Model::", "Cube", "Model::Cube"},
        {"Model::", "Pose::Cube", "Model::Cube"},
        {"Model::", "A::B::Cube", "Model::B::Cube"},
        {"Model::", "", ""},
        {"Model::", nullptr, ""},
        {"Model::", "Model::", ""},
        {nullptr, "Model::Cube", "Cube"},
        {"", "Model::Cube", "Cube"},
        {nullptr, "Cube", "Cube"},
        {"Model::", "Cu:be", "Model::Cu:be"},
    };
    for (const Case& c : cases) {
        EXPECT_STREQ(KZelSdkManager::PrefixName(c.mPrefix, c.mName), c.mExpected)
            << (c.mPrefix ? c.mPrefix : "(null)") << " + " << (c.mName ? c.mName : "(null)");
    }
}

TEST(SdkManager, AllocatorIsReplacedOnlyWholeAndOnlyWithoutManagers)
{
    sPlainMallocs = 0;
    // Only the free hook is missing, which is enough for the whole set to be refused.
    KZelMemoryAllocator incomplete(&PlainMalloc, &std::calloc, &std::realloc, nullptr, &TrackedMsize);
    EXPECT_FALSE(KZelSdkManager::SetMemoryAllocator(&incomplete));
    ZelSdkFree(ZelSdkMalloc(8));
    EXPECT_EQ(sPlainMallocs, 0) << "the old hooks stay";

    TrackedHooks hooks;
    ASSERT_TRUE(hooks.Installed());
    KZelSdkManager* manager = KZelSdkManager::Create();
    ASSERT_NE(manager, nullptr);
    EXPECT_FALSE(sBlocks.mLive.empty()) << "the manager's blocks come from the installed hooks";
    KZelDefaultMemoryAllocator defaults;
    EXPECT_FALSE(KZelSdkManager::SetMemoryAllocator(&defaults));
    ZelSdkFree(ZelSdkMalloc(8));
    EXPECT_EQ(sBlocks.mStrayFrees, 0) << "refused: the tracking hooks still serve";
    manager->Destroy();
    // Every block taken since the hooks went in must have come back through TrackedFree.
    EXPECT_TRUE(sBlocks.mLive.empty()) << sBlocks.mLive.size() << " blocks outstanding";
    EXPECT_EQ(sBlocks.mStrayFrees, 0);
}

TEST(SdkManager, CreationThatRunsOutOfMemoryLeavesNothing)
{
    TrackedHooks hooks;
    ASSERT_TRUE(hooks.Installed());
    KZelSdkManager* survivor = nullptr;
    long failFrom = 0;
    // Each round grants one allocation more than the last, until creation succeeds. The break
    // skips the increment, so failFrom ends as the number of allocations granted in the successful
    // round.
    for (; failFrom < 100000 && !survivor; ++failFrom) {
        sBlocks.mFailFrom = failFrom;
        sBlocks.mAllocations = 0;
        survivor = KZelSdkManager::Create();
        if (survivor)
            break;
        // A failed first manager must return its blocks and leave no default manager and no data
        // types behind.
        ASSERT_TRUE(sBlocks.mLive.empty()) << "failing allocation " << failFrom;
        ASSERT_EQ(KZelSdkManager::GetDefaultKZelManager(), nullptr);
        ASSERT_EQ(KZelSdkManager::GetZelDataTypeCount(), 0);
        ASSERT_FALSE(DTBool.Valid());
    }
    ASSERT_NE(survivor, nullptr);
    EXPECT_GT(failFrom, 114) << "every data type needs memory";
    EXPECT_EQ(survivor->GetIOPluginRegistry()->GetReaderFormatCount(), 13) << "every built-in reader or none";
    EXPECT_EQ(survivor->GetIOPluginRegistry()->GetWriterFormatCount(), 18);
    EXPECT_EQ(KZelSdkManager::GetDefaultKZelManager(), survivor);
    sBlocks.mFailFrom = -1;
    const int builtIn = KZelSdkManager::GetZelClassCount();

    // One second manager made and destroyed first: the storage that shared records grow
    // once (the class roots' lists of instances) is then already there.
    KZelSdkManager* warmUp = KZelSdkManager::Create();
    ASSERT_NE(warmUp, nullptr);
    warmUp->Destroy();

    KZelSdkManager* lateComer = nullptr;
    for (failFrom = 0; !lateComer; ++failFrom) {
        // The counter is no longer reset, so the limit is relative to it. At 500 allocations with
        // failFrom 3 the limit is 503; the next round, starting from 503, gets 507.
        sBlocks.mFailFrom = sBlocks.mAllocations + failFrom;
        // Keeps the addresses and not just their number, so a block swapped for another would show
        // too.
        const std::set<void*> before = sBlocks.mLive;
        lateComer = KZelSdkManager::Create();
        if (!lateComer) {
            ASSERT_EQ(sBlocks.mLive, before) << "failing allocation " << failFrom << " of a second manager";
        }
    }
    sBlocks.mFailFrom = -1;
    EXPECT_EQ(KZelSdkManager::GetZelDataTypeCount(), 114) << "a failed second manager released nothing shared";
    EXPECT_EQ(lateComer->GetIOPluginRegistry()->GetWriterFormatCount(), 18);

    kZelClassId late;
    for (failFrom = 0; !late.IsValid(); ++failFrom) {
        // The same stepping for one registration. On failure neither the count nor the file pair
        // may keep a trace of it.
        sBlocks.mFailFrom = sBlocks.mAllocations + failFrom;
        const std::set<void*> before = sBlocks.mLive;
        late = survivor->Internal_RegisterZelClass("Late", kZelClassId(), &NoObject, "Late", "Sub");
        if (!late.IsValid()) {
            ASSERT_EQ(sBlocks.mLive, before) << "failing allocation " << failFrom << " of a class";
            ASSERT_EQ(KZelSdkManager::GetZelClassCount(), builtIn);
            ASSERT_FALSE(survivor->FindZelFileClass("Late", "Sub").IsValid());
        }
    }
    sBlocks.mFailFrom = -1;
    // Registered through one manager and found through the other, since the class registry is
    // shared.
    EXPECT_EQ(lateComer->FindZelFileClass("Late", "Sub"), late);
    lateComer->Destroy();
    survivor->Destroy();
    EXPECT_TRUE(sBlocks.mLive.empty());
    EXPECT_EQ(sBlocks.mStrayFrees, 0);
}

// What the first manager's life makes for the whole process (the names of event types its
// documents emit, among others) goes back to the hooks it came from, or never came from them:
// another allocator may be installed once no manager lives.
TEST(SdkManager, TheFirstManagerGivesBackEveryBlockItTook)
{
    // A fresh process, whose first manager this is.
    GTEST_FLAG_SET(death_test_style, "threadsafe");
    // The body runs in a child process, and the threadsafe style starts the test program anew for
    // it. left starts at 1, so failing to install the hooks or to create the manager also ends
    // with exit code 1.
    EXPECT_EXIT(
        {
            size_t left = 1;
            {
                TrackedHooks hooks;
                KZelSdkManager* manager = hooks.Installed() ? KZelSdkManager::Create() : nullptr;
                if (manager) {
                    // The scene is not destroyed here; its blocks have to go with the manager.
                    KZelScene::Create(manager, "scene");
                    manager->Destroy();
                    // The sum is 0 only if no block is left and no stray block was freed.
                    left = sBlocks.mLive.size() + static_cast<size_t>(sBlocks.mStrayFrees);
                }
            }
            std::exit(left == 0 ? 0 : 1);
        },
        ::testing::ExitedWithCode(0), "");
}

TEST(SdkManager, ErrorTexts)
{
    KZelSdkManager* manager = KZelSdkManager::Create();
    ASSERT_NE(manager, nullptr);
    EXPECT_EQ(manager->GetLastErrorID(), -1) << "no error yet";
    manager->GetError().SetLastErrorID(KZelSdkManager::eNameAlreadyInUse);
    EXPECT_EQ(manager->GetLastErrorID(), KZelSdkManager::eNameAlreadyInUse);
    EXPECT_STREQ(manager->GetLastErrorString(), "Name already in use");
    // The text follows the latest id; the earlier error leaves nothing behind.
    manager->GetError().SetLastErrorID(KZelSdkManager::eObjectNotFound);
    EXPECT_STREQ(manager->GetLastErrorString(), "Object not found");
    manager->Destroy();
}

namespace {

// Ignores the messages, since the test only compares listener addresses and their order.
struct Collector : KZelMessageListener
{
    void ReceiveLogMessage(KZelMessage*) override {}
};

} // namespace

TEST(SdkManager, ReplacingTheEmitterKeepsTheListenersInOrder)
{
    KZelSdkManager* manager = KZelSdkManager::Create();
    ASSERT_NE(manager, nullptr);
    Collector first, second;
    manager->GetMessageEmitter().AddListener(first);
    manager->GetMessageEmitter().AddListener(second);
    // Used only for its address once the emitter has been replaced.
    KZelMessageEmitter* old = &manager->GetMessageEmitter();

    // Null asks the manager for an emitter of its own making, and the listeners move over to it.
    EXPECT_TRUE(manager->SetMessageEmitter(nullptr));
    KZelMessageEmitter& fresh = manager->GetMessageEmitter();
    EXPECT_NE(&fresh, old);
    ASSERT_EQ(fresh.GetListenerCount(), 2);
    EXPECT_EQ(&fresh.GetListener(0), &first);
    EXPECT_EQ(&fresh.GetListener(1), &second);

    // The manager takes the emitter over and frees it, so it is built in a block from the SDK's
    // allocator and not with plain new.
    void* block = ZelSdkMalloc(sizeof(KZelMessageEmitter));
    KZelMessageEmitter* given = new (block) KZelMessageEmitter();
    EXPECT_TRUE(manager->SetMessageEmitter(given));
    EXPECT_EQ(&manager->GetMessageEmitter(), given);
    EXPECT_EQ(given->GetListenerCount(), 2);
    // The manager must notice that this is the emitter it already holds, or it would release the
    // one it is about to keep.
    EXPECT_TRUE(manager->SetMessageEmitter(given)) << "its own emitter again changes nothing";
    EXPECT_EQ(given->GetListenerCount(), 2);
    manager->Destroy(); // frees the given emitter
}

TEST(SdkManager, LocalizationAsksEveryManager)
{
    zeltest::ScratchFolder folder;
    KZelLocalizationManager french, missing;
    french.SetLocalizationRepositoryFolder(folder.Path().c_str());
    french.SetLocalizationBaseNamePrefix("texts");
    // Looks in the same folder, but under a base name for which no file is written.
    missing.SetLocalizationRepositoryFolder(folder.Path().c_str());
    missing.SetLocalizationBaseNamePrefix("absent");
    // The path comes from the localization manager itself, so the file lies where it will look for
    // "fr".
    zeltest::WriteBytes(std::string(french.GetLocalizationFileName("fr").Buffer()),
                        R"(<?xml version="1.0" encoding="utf-8"?>
<xliff version="1.2"><file source-language="en" target-language="fr"><body>
<trans-unit id="one"><source>One</source><target>Un</target></trans-unit>
</body></file></xliff>)");

    KZelSdkManager* manager = KZelSdkManager::Create();
    ASSERT_NE(manager, nullptr);
    EXPECT_FALSE(manager->SetLocale("fr")) << "no localization manager";
    const char* id = "one";
    // Compares pointers: without a default text the very id that was passed in comes back.
    EXPECT_EQ(manager->Localize(id, nullptr), id);
    EXPECT_STREQ(manager->Localize(id, "fallback"), "fallback");

    // Added before the French one, so that the refusal comes first and could stop the others.
    manager->AddLocalization(&missing);
    manager->AddLocalization(&french);
    EXPECT_FALSE(manager->SetLocale("fr")) << "one of them refused";
    ASSERT_NE(french.GetCurrentLocalization(), nullptr) << "the refusal did not stop the others";
    EXPECT_STREQ(manager->Localize("one", "fallback"), "Un");
    // The file has no "two", so the default text is returned.
    EXPECT_STREQ(manager->Localize("two", "fallback"), "fallback");

    manager->RemoveLocalization(&missing);
    // With the refusing one removed, all that remain accept the locale and the answer turns true.
    EXPECT_TRUE(manager->SetLocale("fr"));
    manager->RemoveLocalization(&french);
    EXPECT_STREQ(manager->Localize("one", nullptr), "one");
    manager->Destroy();
}

TEST(SdkManagerConcurrency, ManagersComeAndGoOnSeveralThreads)
{
    // Raised from several threads at once, hence atomic; the expectation itself waits for the main
    // thread.
    std::atomic<int> failures{0};
    std::vector<std::thread> threads;
    for (int t = 0; t < 4; ++t) {
        threads.emplace_back([&failures, t] {
            // One name per thread, so lookups by name do not clash. The file pair is the same for
            // all of them, which leaves the name entries untouched.
            const std::string name = "KZelThreadClass" + std::to_string(t);
            for (int i = 0; i < 20; ++i) {
                KZelSdkManager* manager = KZelSdkManager::Create();
                if (!manager) {
                    ++failures;
                    continue;
                }
                const kZelClassId id = manager->Internal_RegisterZelClass(name.c_str(), kZelClassId(), nullptr, "T", "");
                if (manager->FindClass(name.c_str()) != id || !manager->GetZelDataTypeFromName("Number").Valid())
                    ++failures;
                // Another thread's manager may keep the shared registry alive after this one is
                // gone. A name left in it would make the next round's FindClass answer the old id.
                manager->UnregisterRuntimeZelClass(name.c_str());
                manager->Destroy();
            }
        });
    }
    for (std::thread& thread : threads)
        thread.join();
    // All 80 rounds are over and their managers destroyed, so the shared state must be empty
    // again.
    EXPECT_EQ(failures.load(), 0);
    EXPECT_EQ(KZelSdkManager::GetDefaultKZelManager(), nullptr);
    EXPECT_EQ(KZelSdkManager::GetZelClassCount(), 0);
    EXPECT_EQ(KZelSdkManager::GetZelDataTypeCount(), 0);
}
