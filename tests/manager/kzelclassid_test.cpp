/*
 * Checks class ids and the manager's class registry: derivation, inherited prefixes and file type
 * names, creation, lookup by name or by file pair, the walk over names, and removal. The fixture
 * registers a chain of three classes, and the tests hang further classes below it or try to clash
 * with it. Creators hand out two static plugs and note their arguments in a shared record, so a
 * test can tell which creator ran and with what. Ids built directly, without the manager, are
 * destroyed by the test that made them.
 */
#include "../support/managerfixture.h"

#include "manager/kzelclassid.h"
#include "manager/kzelsdkmanager.h"
#include "object/kzelplug.h"
#include "object/kzelpropertyhandle.h"

#include <gtest/gtest.h>

#include <string>
#include <thread>
#include <vector>

using namespace zelsdk_2012_0;

namespace {

// Arguments of the latest recorded creator call. The texts are copied, so they can still be
// compared after the call has returned.
struct CreatorCall
{
    KZelSdkManager* mManager = nullptr;
    std::string mName, mFileType, mSubType;
    const KZelPlug* mFrom = nullptr;
};

/// What the creators hand out: plugs are made only by their classes.
class StandInPlug : public KZelPlug
{
};

// Two plugs at distinct addresses show which creator ran. They are static, so no test has to
// delete what Create returns.
StandInPlug sFirstPlug;
StandInPlug sSecondPlug;
CreatorCall sLastCall;

// Name, type and sub must not be null here, since a std::string cannot be built from a null
// pointer.
KZelPlug* Record(KZelSdkManager& manager, const char* name, const KZelPlug* from, const char* type, const char* sub)
{
    sLastCall = {&manager, name, type, sub, from};
    return nullptr;
}
// Record's null result is dropped; the call is made for what it stores in sLastCall.
KZelPlug* MakeFirst(KZelSdkManager& m, const char* n, const KZelPlug* f, const char* t, const char* s)
{
    Record(m, n, f, t, s);
    return &sFirstPlug;
}
// Leaves sLastCall as it was, so only the returned address shows that this creator ran.
KZelPlug* MakeSecond(KZelSdkManager&, const char*, const KZelPlug*, const char*, const char*) { return &sSecondPlug; }

// Starts each test with Object as the root, Deformer below it and Skin below that. Deformer has no
// creator, which makes it abstract, and it is the only one of the three given a prefix. Deformer
// and Skin share the file type "Warp" and differ in the sub-type.
class ClassRegistry : public zeltest::ManagerTest
{
protected:
    void SetUp() override
    {
        // A fatal failure in the base only leaves the base's own function. The macro makes this
        // one return too, before mManager is used.
        ASSERT_NO_FATAL_FAILURE(zeltest::ManagerTest::SetUp());
        // Parents come first, because each registration takes the parent's id as an argument.
        mObject = mManager->Internal_RegisterZelClass("Object", kZelClassId(), &MakeFirst, nullptr, nullptr);
        mDeformer = mManager->Internal_RegisterZelClass("Deformer", mObject, nullptr, "Warp", nullptr);
        mSkin = mManager->Internal_RegisterZelClass("Skin", mDeformer, &MakeFirst, "Warp", "Skin");
        mDeformer.SetObjectTypePrefix("Deformer::");
    }

    kZelClassId mObject, mDeformer, mSkin;
};

} // namespace

TEST_F(ClassRegistry, InvalidIdAnswersNeutralValues)
{
    const kZelClassId none;
    EXPECT_FALSE(none.IsValid());
    EXPECT_STREQ(none.GetName(), "");
    EXPECT_STREQ(none.GetZelFileTypeName(true), "");
    EXPECT_STREQ(none.GetZelFileSubTypeName(), "");
    EXPECT_STREQ(none.GetObjectTypePrefix(), "");
    EXPECT_EQ(none.Create(*mManager, "x", nullptr), nullptr);
    // An invalid id is not even derived from itself, unlike a valid one.
    EXPECT_FALSE(none.Is(none));
    EXPECT_EQ(none.GetParent(), none);
    EXPECT_EQ(none.GetRootClassDefaultPropertyHandle(), nullptr);
    EXPECT_EQ(none.ClassInstanceIncRef(), 0);
    EXPECT_FALSE(none.Override(&MakeFirst));
    // There is nothing to read back; the call only has to return.
    none.SetObjectTypePrefix("Ignored::");
}

TEST_F(ClassRegistry, RecordsAreSharedByCopiesAndCounted)
{
    // Made by the constructor and not by the manager, so the record is in no registry and the test
    // must destroy it.
    kZelClassId id("Node", kZelClassId(), nullptr, nullptr, "");
    ASSERT_TRUE(id.IsValid());
    const kZelClassId copy = id;
    EXPECT_EQ(copy, id);
    kZelClassId twin("Node", kZelClassId(), nullptr);
    EXPECT_NE(id, twin) << "another record of the same name";
    twin.Destroy();
    EXPECT_EQ(id.Create(*mManager, "n", nullptr), nullptr) << "no creator: abstract";
    // One counter serves both ids: 1 through id, 2 through copy, back to 1 through id, and copy
    // then reads 1.
    EXPECT_EQ(id.ClassInstanceIncRef(), 1);
    EXPECT_EQ(copy.ClassInstanceIncRef(), 2);
    EXPECT_EQ(id.ClassInstanceDecRef(), 1);
    EXPECT_EQ(copy.GetInstanceRef(), 1);
    *copy.GetRootClassDefaultPropertyHandle() = KZelPropertyHandle::Create("Node", eZelTypeNone);
    // The handle was stored through copy and is read through id, so both must reach the same slot.
    EXPECT_TRUE(id.GetRootClassDefaultPropertyHandle()->Valid());
    // The test created this property, so it releases it while the record that holds the handle
    // still exists.
    id.GetRootClassDefaultPropertyHandle()->Destroy();
    id.Destroy();
    EXPECT_FALSE(id.IsValid());
}

TEST_F(ClassRegistry, AncestryPrefixesAndFileNamesFollowTheParentChain)
{
    // Has neither a prefix nor a file type of its own, so whatever it answers below comes from an
    // ancestor.
    const kZelClassId plain = mManager->Internal_RegisterZelClass("Plain", mSkin, nullptr, nullptr, nullptr);
    EXPECT_TRUE(mSkin.Is(mDeformer));
    EXPECT_TRUE(mSkin.Is(mObject));
    EXPECT_TRUE(mSkin.Is(mSkin));
    EXPECT_FALSE(mDeformer.Is(mSkin));
    EXPECT_FALSE(mSkin.Is(kZelClassId()));
    EXPECT_EQ(mSkin.GetParent(), mDeformer);
    EXPECT_EQ(mObject.GetParent(), kZelClassId());

    EXPECT_STREQ(mSkin.GetObjectTypePrefix(), "Deformer::") << "inherited from the nearest ancestor";
    EXPECT_STREQ(mObject.GetObjectTypePrefix(), "");
    // Once Skin has its own prefix, the search from Plain stops there and no longer reaches
    // Deformer one level further up.
    mSkin.SetObjectTypePrefix("SubDeformer::");
    EXPECT_STREQ(mSkin.GetObjectTypePrefix(), "SubDeformer::");
    EXPECT_STREQ(plain.GetObjectTypePrefix(), "SubDeformer::");

    EXPECT_STREQ(mSkin.GetZelFileTypeName(false), "Warp");
    // With false only the class's own file type counts; with true the search climbs, here from
    // Plain to Skin.
    EXPECT_STREQ(plain.GetZelFileTypeName(false), "");
    EXPECT_STREQ(plain.GetZelFileTypeName(true), "Warp");
    EXPECT_STREQ(plain.GetZelFileSubTypeName(), "") << "sub-types are never inherited";
    EXPECT_STREQ(mSkin.GetZelFileSubTypeName(), "Skin");
}

TEST_F(ClassRegistry, DerivationHoldsAcrossBranchesDepthsAndLateClasses)
{
    // A sibling branch, a second root and a deep chain, then classes registered after
    // objects' classes were asked about, under a middle class and under the deepest one.
    const kZelClassId geometry = mManager->Internal_RegisterZelClass("Geometry", mObject, nullptr, nullptr, nullptr);
    const kZelClassId mesh = mManager->Internal_RegisterZelClass("Mesh", geometry, nullptr, nullptr, nullptr);
    const kZelClassId loner = mManager->Internal_RegisterZelClass("Loner", kZelClassId(), nullptr, nullptr, nullptr);
    // chain[0] is Skin and chain[i + 1] is "Level" i, so chain[10] is Level9 and the last entry,
    // chain[20], is Level19. With Object at depth 0 and Skin at 2, Level19 lies at depth 22.
    std::vector<kZelClassId> chain{mSkin};
    for (int i = 0; i < 20; ++i) {
        const std::string name = "Level" + std::to_string(i);
        chain.push_back(mManager->Internal_RegisterZelClass(name.c_str(), chain.back(), nullptr, nullptr, nullptr));
    }
    const kZelClassId deepest = chain.back();
    ASSERT_TRUE(mSkin.Is(mObject));
    const kZelClassId lateSkin = mManager->Internal_RegisterZelClass("LateSkin", mDeformer, nullptr, nullptr, nullptr);
    const kZelClassId lateDeep = mManager->Internal_RegisterZelClass("LateDeep", deepest, nullptr, nullptr, nullptr);
    // Only constructed, never registered: derivation must work from the parent link alone.
    kZelClassId unregistered("Unregistered", mesh, nullptr);

    // One question, whether mClass derives from mOther, with the expected answer and a label that
    // names the row on failure.
    struct Case
    {
        const char* mWhat;
        kZelClassId mClass;
        kZelClassId mOther;
        bool mIs;
    };
    const Case cases[] = {
        {"itself", mesh, mesh, true},
        {"parent", mesh, geometry, true},
        {"root", mesh, mObject, true},
        {"parent is not its child", geometry, mesh, false},
        {"sibling branch", mesh, mDeformer, false},
        {"sibling leaf", mSkin, mesh, false},
        {"same depth, other branch", geometry, mDeformer, false},
        {"other root", mesh, loner, false},
        {"other root's view", loner, mObject, false},
        {"deep to root", deepest, mObject, true},
        {"deep to middle", deepest, chain[10], true},
        {"middle to deep", chain[10], deepest, false},
        {"late under middle", lateSkin, mDeformer, true},
        {"late beside skin", lateSkin, mSkin, false},
        {"skin to late sibling", mSkin, lateSkin, false},
        {"late under deepest", lateDeep, deepest, true},
        {"late under deepest to root", lateDeep, mObject, true},
        {"late under deepest to other branch", lateDeep, lateSkin, false},
        {"unregistered record", unregistered, geometry, true},
        {"unregistered to other branch", unregistered, mSkin, false},
        {"to the invalid id", mesh, kZelClassId(), false},
        {"the invalid id", kZelClassId(), mObject, false},
    };
    for (const Case& c : cases)
        EXPECT_EQ(c.mClass.Is(c.mOther), c.mIs) << c.mWhat;
    // The table holds a copy of this id, so the record may go only after the loop has asked its
    // questions.
    unregistered.Destroy();
}

// Run by the thread-checking build too.
using ClassRegistryConcurrency = ClassRegistry;

TEST_F(ClassRegistryConcurrency, ClassesRegisteredOnOtherThreadsAnswerDerivationEverywhere)
{
    // Each thread grows a branch under the shared classes while the others ask about theirs
    // and about the shared ones.
    constexpr int kThreads = 4;
    constexpr int kDepth = 6;
    // Sized before any thread starts. Each thread then writes only its own element, and the outer
    // vector never moves while the threads run.
    std::vector<std::vector<kZelClassId>> branches(kThreads);
    std::vector<std::thread> threads;
    std::vector<int> wrong(kThreads, 0);
    for (int t = 0; t < kThreads; ++t) {
        // t is captured by value because the loop goes on changing it while the thread runs.
        threads.emplace_back([&, t] {
            // Odd threads grow below Skin and even ones below Deformer. Skin derives from
            // Deformer, so both kinds must answer true for Deformer and Object.
            kZelClassId parent = t % 2 ? mSkin : mDeformer;
            for (int d = 0; d < kDepth; ++d) {
                const std::string name = "Branch" + std::to_string(t) + "_" + std::to_string(d);
                parent = mManager->Internal_RegisterZelClass(name.c_str(), parent, nullptr, nullptr, nullptr);
                branches[t].push_back(parent);
                // Compares the newest class with its whole branch so far, itself included: at d =
                // 2 that is three classes.
                for (const kZelClassId& mine : branches[t]) {
                    // Each wrong answer adds 1. Counting leaves the expectations to the main
                    // thread.
                    wrong[t] += !parent.Is(mine) + !parent.Is(mDeformer) + !parent.Is(mObject);
                    // Only branches of odd threads lie below Skin, so the answer has to match the
                    // parity of t.
                    wrong[t] += parent.Is(mSkin) != (t % 2 == 1);
                }
            }
        });
    }
    // Joining comes before the checks, since wrong and branches are written without a lock.
    for (std::thread& thread : threads)
        thread.join();
    for (int t = 0; t < kThreads; ++t) {
        EXPECT_EQ(wrong[t], 0) << "thread " << t;
        // The last class of one branch must not derive from the first class of another, even where
        // both branches start below the same parent.
        for (int u = 0; u < kThreads; ++u) {
            if (u != t)
                EXPECT_FALSE(branches[t].back().Is(branches[u].front())) << t << " under " << u;
        }
    }
}

TEST_F(ClassRegistry, CreatorsReceiveTheClassFileNamesAndCanBeOverridden)
{
    const StandInPlug source;
    EXPECT_EQ(mSkin.Create(*mManager, "skin1", &source), &sFirstPlug);
    EXPECT_EQ(sLastCall.mManager, mManager);
    EXPECT_EQ(sLastCall.mName, "skin1");
    EXPECT_EQ(sLastCall.mFrom, &source);
    EXPECT_EQ(sLastCall.mFileType, "Warp");
    EXPECT_EQ(sLastCall.mSubType, "Skin");

    // Deformer was registered without a creator. The override goes to the shared record, so an id
    // looked up by name afterwards can create as well.
    EXPECT_EQ(mManager->Internal_OverrideZelClass(mDeformer, &MakeSecond), mDeformer);
    EXPECT_EQ(mManager->FindClass("Deformer").Create(*mManager, "d", nullptr), &sSecondPlug)
        << "an abstract class becomes creatable through every copy of its id";
}

TEST_F(ClassRegistry, DuplicatesKeepTheFirstEntry)
{
    const int count = KZelSdkManager::GetZelClassCount();
    // Repeats Skin's name and pair under another parent and with another creator. The caller gets
    // a new record, but both lookups keep leading to the first one.
    const kZelClassId second = mManager->Internal_RegisterZelClass("Skin", mObject, &MakeSecond, "Warp", "Skin");
    ASSERT_TRUE(second.IsValid()) << "the new id is answered all the same";
    EXPECT_NE(second, mSkin);
    EXPECT_EQ(KZelSdkManager::GetZelClassCount(), count);
    EXPECT_EQ(mManager->FindClass("Skin"), mSkin);
    EXPECT_EQ(mManager->FindZelFileClass("Warp", "Skin"), mSkin);

    // Name and file pair are judged separately: the name is entered although the pair is already
    // taken.
    const kZelClassId samePair = mManager->Internal_RegisterZelClass("Other", mObject, nullptr, "Warp", "Skin");
    EXPECT_EQ(mManager->FindClass("Other"), samePair) << "its name is new";
    EXPECT_EQ(mManager->FindZelFileClass("Warp", "Skin"), mSkin) << "its pair is not";

    kZelClassId made("Made", mObject, &MakeSecond);
    EXPECT_TRUE(mManager->Internal_RegisterZelClass(made));
    EXPECT_EQ(mManager->FindClass("Made"), made);
    EXPECT_EQ(mManager->FindZelFileClass("", ""), kZelClassId()) << "registering an id enters no file pair";
    // The call answers true even though the name stays with the earlier id, so true does not mean
    // that the name now leads to clash.
    kZelClassId clash("Made", mObject, nullptr);
    EXPECT_TRUE(mManager->Internal_RegisterZelClass(clash));
    EXPECT_EQ(mManager->FindClass("Made"), made);
    clash.Destroy(); // kept out of the registry, so still ours
}

TEST_F(ClassRegistry, FilePairsAreFoundAsRegistered)
{
    // An empty file type enters a pair and a null one does not. "Sub" is therefore found with ""
    // or null as its type, while "Sub2" is not found.
    const kZelClassId emptyType = mManager->Internal_RegisterZelClass("EmptyType", mObject, nullptr, "", "Sub");
    mManager->Internal_RegisterZelClass("NullType", mObject, nullptr, nullptr, "Sub2");
    struct Case
    {
        const char* mType;
        const char* mSubType;
        kZelClassId mExpected;
    };
    // Lookup treats null and "" alike: Deformer was registered with a null sub-type and is found
    // by either. Letter case and trailing spaces count.
    const Case cases[] = {
        {"Warp", "Skin", mSkin},      {"Warp", nullptr, mDeformer},     {"Warp", "", mDeformer},
        {"warp", "", kZelClassId()},      {"Warp", "skin", kZelClassId()}, {"", "Sub", emptyType},
        {nullptr, "Sub", emptyType},      {"", "Sub2", kZelClassId()},      {nullptr, nullptr, kZelClassId()},
        {"Warp", "Skin ", kZelClassId()},
    };
    for (const Case& c : cases) {
        EXPECT_EQ(mManager->FindZelFileClass(c.mType, c.mSubType), c.mExpected)
            << (c.mType ? c.mType : "(null)") << " / " << (c.mSubType ? c.mSubType : "(null)");
    }
}

TEST_F(ClassRegistry, NamesAreExactAndWalkInByteOrder)
{
    // Chosen to part byte order from alphabetical order: 'B' (0x42) sorts before '_' (0x5F), that
    // before 'a' (0x61), and the UTF-8 byte 0xC3 comes last, which holds only if bytes compare as
    // unsigned.
    for (const char* name : {"b", "B", "_x", "Zed", "a", "Object2", "\xC3\xA9t\xC3\xA9"})
        ASSERT_TRUE(mManager->Internal_RegisterZelClass(name, mObject, nullptr, nullptr, nullptr).IsValid());
    std::vector<std::string> walked;
    int builtIn = 0;
    // The invalid id both starts the walk and ends it.
    for (kZelClassId id = mManager->GetNextZelClass(kZelClassId()); id.IsValid(); id = mManager->GetNextZelClass(id)) {
        // The SDK's own classes are registered by every first manager; one is spelled "Kzel".
        const std::string name = id.GetName();
        // rfind with position 0 can match only at the start, which makes it a prefix test.
        if (name.rfind("KZel", 0) == 0 || name.rfind("Kzel", 0) == 0)
            ++builtIn;
        else
            walked.push_back(name);
    }
    const std::vector<std::string> expected = {"B",   "Deformer", "Object", "Object2",       "Skin",
                                               "Zed", "_x",       "a",      "b", "\xC3\xA9t\xC3\xA9"};
    EXPECT_EQ(walked, expected);
    // Ten is the fixture's three classes plus the seven added above; the SDK's own are counted
    // during the walk.
    EXPECT_EQ(KZelSdkManager::GetZelClassCount(), 10 + builtIn);

    EXPECT_EQ(mManager->FindClass("skin"), kZelClassId());
    EXPECT_EQ(mManager->FindClass(""), kZelClassId());
    EXPECT_EQ(mManager->FindClass(nullptr), kZelClassId());
    const kZelClassId unknown("Unknown", kZelClassId(), nullptr);
    EXPECT_EQ(mManager->GetNextZelClass(unknown), kZelClassId()) << "a class the registry does not hold";
    // Destroy is called on a temporary copy because unknown is const; copies share the record, so
    // this releases it.
    kZelClassId(unknown).Destroy();
}

TEST_F(ClassRegistry, BadNamesRegisterNothing)
{
    const int count = KZelSdkManager::GetZelClassCount();
    // The valid pair "T" and "S" goes along with the bad name so that the last check can show that
    // no pair was entered either.
    EXPECT_FALSE(mManager->Internal_RegisterZelClass(nullptr, mObject, nullptr, "T", "S").IsValid());
    EXPECT_FALSE(mManager->Internal_RegisterZelClass("", mObject, nullptr, "T", "S").IsValid());
    EXPECT_FALSE(mManager->Internal_RegisterZelClass(kZelClassId()));
    kZelClassId unnamed(nullptr, mObject, nullptr);
    EXPECT_FALSE(mManager->Internal_RegisterZelClass(unnamed));
    // The registry refused this id, so it still belongs to the test.
    unnamed.Destroy();
    EXPECT_EQ(KZelSdkManager::GetZelClassCount(), count);
    EXPECT_EQ(mManager->FindZelFileClass("T", "S"), kZelClassId());
}

TEST_F(ClassRegistry, UnregisteringRemovesOnlyTheClassesOwnEntries)
{
    // "Skin" and its pair belong to mSkin; this one was kept out of both.
    const kZelClassId refused = mManager->Internal_RegisterZelClass("Skin", mObject, nullptr, "Warp", "Skin");
    const int count = KZelSdkManager::GetZelClassCount();
    // Its name and pair are the same as Skin's, so removal has to go by the record and not by the
    // text.
    mManager->Internal_UnregisterZelClass(refused);
    EXPECT_EQ(mManager->FindClass("Skin"), mSkin);
    EXPECT_EQ(mManager->FindZelFileClass("Warp", "Skin"), mSkin);
    EXPECT_EQ(KZelSdkManager::GetZelClassCount(), count);

    // Removal by name takes the file pair along with it.
    mManager->UnregisterRuntimeZelClass("Skin");
    EXPECT_EQ(mManager->FindClass("Skin"), kZelClassId());
    EXPECT_EQ(mManager->FindZelFileClass("Warp", "Skin"), kZelClassId());
    EXPECT_EQ(KZelSdkManager::GetZelClassCount(), count - 1);

    mManager->Internal_UnregisterZelClass(mSkin); // stale now: nothing happens
    // The name is already gone, and null names nothing, so the count must not fall again.
    mManager->UnregisterRuntimeZelClass("Skin");
    mManager->UnregisterRuntimeZelClass(nullptr);
    EXPECT_EQ(KZelSdkManager::GetZelClassCount(), count - 1);
    EXPECT_EQ(mManager->FindClass("Deformer"), mDeformer);
}
