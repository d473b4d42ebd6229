// The processor base: hooks around a walk over a collection's members.

#include "../support/countingallocator.h"
#include "../support/managerfixture.h"

#include "object/kzelcollection.h"
#include "shading/kzelprocessor.h"
#include "shading/kzelprocessorshaderdependency.h"
#include "shading/kzelprocessorxrefcopyuserlibrary.h"

#include <gtest/gtest.h>

#include <functional>
#include <string>
#include <vector>

using namespace zelsdk_2012_0;

namespace {

/// Records its hooks and the objects it processes; a hook of the test may change the
/// collection on the way.
class RecordingProcessor : public KZelObjectClass<RecordingProcessor, KZelProcessor>
{
public:
    std::vector<std::string> mLog;
    // The answer the begin hook gives. While it is false, ProcessCollection returns false after
    // that hook and reaches no member.
    bool mBegin = true;
    // Called after the object's name is logged, so the log keeps the visit even when the callback
    // takes that object out of the collection. May stay empty.
    std::function<void(KZelObject*)> mOnObject;

protected:
    friend class KZelObjectClass<RecordingProcessor, KZelProcessor>;
    RecordingProcessor(KZelSdkManager& manager, const char* name)
        : KZelObjectClass<RecordingProcessor, KZelProcessor>(manager, name)
    {
    }

    bool internal_ProcessCollectionBegin(KZelCollection*) override
    {
        mLog.push_back("begin");
        return mBegin;
    }
    bool internal_ProcessCollectionEnd(KZelCollection*) override
    {
        mLog.push_back("end");
        // False on purpose: ProcessCollection still returns true in the tests below, which shows
        // that this answer does not count.
        return false;
    }
    bool internal_ProcessObject(KZelObject* object) override
    {
        mLog.push_back(object->GetName());
        if (mOnObject)
            mOnObject(object);
        // Also false for each member, yet the walk goes on to the next one and ProcessCollection
        // still returns true.
        return false;
    }
};

class ProcessorTest : public zeltest::ManagerTest
{
protected:
    void SetUp() override
    {
        // A fatal failure inside a called function only leaves that function, so the wrapper is
        // what stops this SetUp before it uses mManager.
        ASSERT_NO_FATAL_FAILURE(zeltest::ManagerTest::SetUp());
        // The class is registered again for each test's manager, with KZelProcessor as its parent;
        // Create comes after, because it needs the ClassId stored here.
        RecordingProcessor::ClassId = mManager->Internal_RegisterZelClass(
            "RecordingProcessor", KZelProcessor::ClassId, &RecordingProcessor::SdkManagerCreate, nullptr, nullptr);
        mProcessor = RecordingProcessor::Create(mManager, "recorder");
        mCollection = KZelCollection::Create(mManager, "members");
        ASSERT_TRUE(mProcessor && mCollection);
    }

    KZelObject* Member(const char* name)
    {
        KZelObject* object = KZelObject::Create(mManager, name);
        // EXPECT rather than ASSERT, because an ASSERT can't be used in a function that returns a
        // value.
        EXPECT_TRUE(mCollection->AddMember(object));
        return object;
    }

    RecordingProcessor* mProcessor = nullptr;
    KZelCollection* mCollection = nullptr;
};

// Lists of several names need parentheses around them inside the EXPECT macros, since the
// preprocessor splits arguments at commas within braces.
typedef std::vector<std::string> Log;

} // namespace

TEST_F(ProcessorTest, AnEmptyCollectionRunsBothHooks)
{
    EXPECT_TRUE(mProcessor->ProcessCollection(mCollection)) << "the end hook's answer is ignored";
    EXPECT_EQ(mProcessor->mLog, (Log{"begin", "end"}));
}

TEST_F(ProcessorTest, ABeginHookAnsweringFalseSkipsTheWalkAndTheEnd)
{
    Member("a");
    mProcessor->mBegin = false;
    EXPECT_FALSE(mProcessor->ProcessCollection(mCollection));
    EXPECT_EQ(mProcessor->mLog, Log{"begin"});
}

TEST_F(ProcessorTest, TheWalkCountsOnceAndStopsWhereMembersRunOut)
{
    Member("a");
    KZelObject* b = Member("b");
    Member("c");
    EXPECT_TRUE(mProcessor->ProcessCollection(mCollection));
    EXPECT_EQ(mProcessor->mLog, (Log{"begin", "a", "b", "c", "end"}));

    // Added during the walk: past the count taken at the start. Removed: the walk goes on by
    // index (c moves to b's place, which is done) and ends where members run out.
    mProcessor->mLog.clear();
    // The count is three when the walk starts, so it visits indexes 0 to 2; "late" lands at index
    // 3 and is first seen by the next walk.
    mProcessor->mOnObject = [&](KZelObject* object) {
        if (std::string(object->GetName()) == "a")
            Member("late");
    };
    EXPECT_TRUE(mProcessor->ProcessCollection(mCollection));
    EXPECT_EQ(mProcessor->mLog, (Log{"begin", "a", "b", "c", "end"}));

    mProcessor->mLog.clear();
    // Replaces the callback that adds, so no further "late" joins. The walk now starts with four
    // members: a, b, c, late.
    mProcessor->mOnObject = [&](KZelObject* object) {
        if (object == b)
            mCollection->RemoveMember(b);
    };
    EXPECT_TRUE(mProcessor->ProcessCollection(mCollection));
    // Removing b at index 1 leaves a, c, late. Index 2 is then late, so c is never visited, and
    // index 3 finds no member, which ends the walk with the end hook still run.
    EXPECT_EQ(mProcessor->mLog, (Log{"begin", "a", "b", "late", "end"}));

    mProcessor->mLog.clear();
    // A null collection counts as an empty one: both hooks run and the answer is true.
    EXPECT_TRUE(mProcessor->ProcessCollection(nullptr));
    EXPECT_EQ(mProcessor->mLog, (Log{"begin", "end"}));
}

TEST_F(ProcessorTest, TheBaseProcessesNothing)
{
    KZelProcessor* plain = KZelProcessor::Create(mManager, "plain");
    ASSERT_NE(plain, nullptr);
    KZelObject* object = Member("a");
    EXPECT_FALSE(plain->ProcessObject(object));
    EXPECT_TRUE(plain->ProcessCollection(mCollection));
    EXPECT_TRUE(mProcessor->ProcessObject(object) == false);
    // The plain processor handled the same object before, but logs nothing here, so the single "a"
    // comes from the direct call just above.
    EXPECT_EQ(mProcessor->mLog, Log{"a"}) << "no hook around a single object";

    // Every processor class is made by its own creator, in a container or alone.
    KZelProcessor* contained = KZelProcessorShaderDependency::Create(mCollection, "dependencies");
    ASSERT_NE(contained, nullptr);
    EXPECT_TRUE(mCollection->IsConnectedSrcObject(contained));
    // The cast picks the overload that takes a container; a bare nullptr would fit the manager
    // overload as well. A null container gives null.
    EXPECT_EQ(KZelProcessor::Create(static_cast<KZelObject*>(nullptr), "none"), nullptr);
    KZelProcessor* library = KZelProcessorXRefCopyUserLibrary::Create(mManager, "library");
    ASSERT_NE(library, nullptr);
    EXPECT_TRUE(library->Is(KZelProcessor::ClassId));
}

TEST_F(ProcessorTest, TheModulesReleaseLeavesEveryClassToBeMade)
{
    EXPECT_TRUE(Module_ProcessorsRelease(mManager));
    struct Case
    {
        const char* mName;
        // A reference, so the checks read the static ClassId itself and not a copy of it.
        const kZelClassId& mClassId;
    };
    const Case cases[] = {
        {"KZelProcessor", KZelProcessor::ClassId},
        {"KZelProcessorXRefCopy", KZelProcessorXRefCopy::ClassId},
        {"KZelProcessorXRefCopyUserLibrary", KZelProcessorXRefCopyUserLibrary::ClassId},
        {"KZelProcessorShaderDependency", KZelProcessorShaderDependency::ClassId},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.mName);
        ASSERT_TRUE(c.mClassId.IsValid());
        EXPECT_EQ(mManager->FindClass(c.mName), c.mClassId);
        // Makes the object through the manager by its id, which tests the registered creator
        // instead of the class's own Create.
        KZelObject* made = mManager->CreateNewObjectFromClassId(c.mClassId, "after release");
        ASSERT_NE(made, nullptr);
        EXPECT_TRUE(made->Is(c.mClassId));
    }
    EXPECT_NE(KZelProcessor::Create(mManager, "plain"), nullptr);
}

TEST(ProcessorModule, StartedAgainOnALiveManagerKeepsItsClassesAndAllocatesNothing)
{
    zeltest::CountingAllocator counting;
    // The counting allocator has to be in place before the manager is created, and the manager is
    // destroyed within the test, so this one does without the fixture.
    ASSERT_TRUE(counting.Installed());
    KZelSdkManager* manager = KZelSdkManager::Create();
    ASSERT_NE(manager, nullptr);
    // Copies by value, so a ClassId that a later start changes would differ from what is kept
    // here.
    const kZelClassId first[] = {KZelProcessor::ClassId, KZelProcessorXRefCopy::ClassId,
                                 KZelProcessorXRefCopyUserLibrary::ClassId, KZelProcessorShaderDependency::ClassId};
    const int classes = KZelSdkManager::GetZelClassCount();
    // The baseline is taken once the manager is up; two more starts must leave the number of live
    // blocks exactly here.
    const size_t live = zeltest::CountingAllocator::Live().size();

    EXPECT_TRUE(Module_ProcessorsInit(manager));
    EXPECT_TRUE(Module_ProcessorsInit(manager));
    EXPECT_EQ(zeltest::CountingAllocator::Live().size(), live);
    EXPECT_EQ(KZelSdkManager::GetZelClassCount(), classes);
    const kZelClassId now[] = {KZelProcessor::ClassId, KZelProcessorXRefCopy::ClassId,
                               KZelProcessorXRefCopyUserLibrary::ClassId, KZelProcessorShaderDependency::ClassId};
    for (size_t i = 0; i < 4; ++i)
        EXPECT_EQ(now[i], first[i]) << i;
    ASSERT_NE(KZelProcessorXRefCopy::Create(manager, "copier"), nullptr);

    manager->Destroy();
    // Only meaningful after Destroy: by then each block handed out since the start must have been
    // given back.
    EXPECT_TRUE(zeltest::CountingAllocator::Live().empty())
        << zeltest::CountingAllocator::Live().size() << " blocks outstanding";
    EXPECT_FALSE(KZelProcessor::ClassId.IsValid()) << "the registry's records are gone with the last manager";
}
