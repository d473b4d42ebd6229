#include "../support/managerfixture.h"

#include "assets/kzelimagewidgetpreviewgenerator.h"
#include "assets/kzelobjectthumbnailgenerator.h"
#include "assets/kzelpreviewgenerator.h"
#include "assets/kzelpreviewmanager.h"
#include "assets/kzelrawimage.h"
#include "assets/kzelthumbnailgenerator.h"
#include "scene/kzelswatchscene.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <string>
#include <vector>

using namespace zelsdk_2012_0;
using zeltest::ObjectTest;
using zeltest::SubWatcher;
using zeltest::Watcher;

namespace {

/// A generator whose previews are plain objects; it counts the previews it made and the ones
/// it was asked to destroy.
class FakeGenerator : public KZelObjectClass<FakeGenerator, KZelPreviewGenerator>
{
public:
    using KZelPreviewGenerator::GetOptionalSwatchScene;
    using KZelPreviewGenerator::GetTarget;
    using KZelPreviewGenerator::SetSwatchScene;
    using KZelPreviewGenerator::SetTarget;

    // These are shared by all instances and outlive a test, so the expected absolute counts hold
    // only because SetUp resets them.
    inline static int sGenerated = 0;
    inline static int sDestroyed = 0;
    // Holds the pointer given to the latest GeneratePreview. It may point at a caller's local
    // variable, so compare it but don't follow it after that test.
    inline static AbortCallback* sAbort = nullptr;

protected:
    // The constructor is protected; the friendship lets the base template construct the class.
    friend class KZelObjectClass<FakeGenerator, KZelPreviewGenerator>;
    FakeGenerator(KZelSdkManager& manager, const char* name)
        : KZelObjectClass<FakeGenerator, KZelPreviewGenerator>(manager, name)
    {
    }

    // Each call creates a new object, so two equal pointers from GetPreview mean that a preview
    // was shared and not made again.
    KZelObject* GeneratePreview(AbortCallback* abort) override
    {
        ++sGenerated;
        sAbort = abort;
        return KZelObject::Create(GetZelSdkManager(), "preview");
    }
    // Counts the request first and leaves the actual destruction to the base class, so the counter
    // rises whatever the base returns.
    bool SpecificDestroyPreview(KZelObject* preview) override
    {
        ++sDestroyed;
        return KZelPreviewGenerator::SpecificDestroyPreview(preview);
    }
};

/// An image-widget generator as the programs that use the SDK supply them.
class WidgetGenerator : public KZelObjectClass<WidgetGenerator, KZelImageWidgetPreviewGenerator>
{
public:
    using KZelPreviewGenerator::SetTarget;

protected:
    friend class KZelObjectClass<WidgetGenerator, KZelImageWidgetPreviewGenerator>;
    WidgetGenerator(KZelSdkManager& manager, const char* name)
        : KZelObjectClass<WidgetGenerator, KZelImageWidgetPreviewGenerator>(manager, name)
    {
    }
    // Returning null lets a test follow the path on which a generator has nothing to offer.
    KZelObject* GeneratePreview(AbortCallback*) override { return nullptr; }
};

/// The preview manager's records, through a copy that shares them.
class Records : public KZelPreviewManager
{
public:
    // The using declarations below publish the functions on this type alone, so tests call them on
    // a Records copy and not on the reference that Previews() returns.
    explicit Records(const KZelPreviewManager& manager) : KZelPreviewManager(manager) {}
    using KZelPreviewManager::FindPreview;
    using KZelPreviewManager::GetPreview;
    using KZelPreviewManager::GetPreviewId;
    using KZelPreviewManager::GetRefCount;
    using KZelPreviewManager::RefPreview;
    using KZelPreviewManager::RegisterPreview;
    using KZelPreviewManager::UnrefPreview;
};

/// A factory that notes each question in a shared log and makes fake generators named after
/// itself.
class Factory : public KZelPreviewGeneratorFactory
{
public:
    // The log is optional and borrowed: with null nothing is noted, and a vector that is passed in
    // has to outlive the factory's last question.
    explicit Factory(std::string name, bool accepts = true, std::vector<std::string>* asked = nullptr)
        : mName(std::move(name)), mAccepts(accepts), mAsked(asked)
    {
    }
    // The name is logged before the answer is given, so refusals show up in the log as well as
    // acceptances.
    bool CanGeneratePreviewFor(const KZelObject*, KZelPreviewDescriptor) override
    {
        if (mAsked)
            mAsked->push_back(mName);
        return mAccepts;
    }
    std::string mName;

protected:
    // The generator carries the factory's name, which lets a test tell who made it. No target or
    // swatch scene is set here, and object must not be null because its manager is used at once.
    KZelPreviewGenerator* CreateSpecificPreviewGenerator(const KZelObject* object, KZelPreviewDescriptor) override
    {
        return FakeGenerator::Create(object->GetZelSdkManager(), mName.c_str());
    }

private:
    bool mAccepts;
    std::vector<std::string>* mAsked;
};

// The fake factories ignore the descriptor, so its text has no influence on which of them accepts.
const KZelPreviewDescriptor kSwatch("Swatch", "KZelObject");

class PreviewTest : public ObjectTest
{
protected:
    void SetUp() override
    {
        // A fatal failure in the base SetUp ends this one too, before mManager is used.
        ASSERT_NO_FATAL_FAILURE(ObjectTest::SetUp());
        // The id goes into the static ClassId of the class, and the second argument names its
        // parent. Both registrations must come before a test calls Create on these classes.
        FakeGenerator::ClassId = mManager->Internal_RegisterZelClass(
            "FakeGenerator", KZelPreviewGenerator::ClassId, &FakeGenerator::SdkManagerCreate, nullptr, nullptr);
        WidgetGenerator::ClassId =
            mManager->Internal_RegisterZelClass("WidgetGenerator", KZelImageWidgetPreviewGenerator::ClassId,
                                                &WidgetGenerator::SdkManagerCreate, nullptr, nullptr);
        ASSERT_TRUE(FakeGenerator::ClassId.IsValid());
        FakeGenerator::sGenerated = 0;
        FakeGenerator::sDestroyed = 0;
    }

    KZelPreviewManager& Previews() { return mManager->GetPreviewManager(); }
    /// A fake generator aimed at target; the manager destroys it.
    FakeGenerator* Generator(const KZelObject* target, const char* name = "generator")
    {
        // The check is EXPECT_NE because the ASSERT macros return without a value and can't be
        // used in a function that returns one. A null target is allowed and gives a generator
        // aimed at nothing.
        FakeGenerator* generator = FakeGenerator::Create(mManager, name);
        EXPECT_NE(generator, nullptr);
        generator->SetTarget(target);
        return generator;
    }
    /// The name of the factory at the index, or "null".
    std::string FactoryAt(const kZelClassId& classId, int index, bool inherit)
    {
        // The downcast holds only while the factories registered for the class are of type
        // Factory; the thumbnail tests register another type and so don't call this.
        const Factory* factory = static_cast<Factory*>(Previews().GetPreviewGeneratorFactory(classId, index, inherit));
        return factory ? factory->mName : "null";
    }
};

// ---------------------------------------------------------------------------------------
// Factories

TEST_F(PreviewTest, FactoriesOrderByPriority)
{
    Factory a("A"), b("B"), c("C"), d("D");
    const int highest = KZelPreviewManager::smHighestPreviewIndex;
    const int lowest = KZelPreviewManager::smLowestPreviewIndex;
    // The highest index appends and the lowest inserts at the front. A, then B at the end, then C
    // at the front gives the order C, A, B.
    EXPECT_TRUE(Previews().RegisterPreviewGeneratorFactory(&a, Watcher::ClassId, highest));
    EXPECT_TRUE(Previews().RegisterPreviewGeneratorFactory(&b, Watcher::ClassId, highest));
    EXPECT_TRUE(Previews().RegisterPreviewGeneratorFactory(&c, Watcher::ClassId, lowest));
    struct Case
    {
        int index;
        const char* factory;
    };
    // In a lookup -2 means the last factory and -3 the first. Other negative numbers, and indexes
    // from the count upwards, give null.
    for (const Case& at : {Case{0, "C"}, Case{1, "A"}, Case{2, "B"}, Case{-2, "B"}, Case{-3, "C"}, Case{3, "null"},
                           Case{-1, "null"}, Case{-4, "null"}, Case{1000, "null"}}) {
        EXPECT_EQ(FactoryAt(Watcher::ClassId, at.index, false), at.factory) << at.index;
    }
    // An insertion index may be at most the current count, so with three entries 4 is refused.
    // These five refusals must leave the list alone, which the count of 3 after them confirms.
    EXPECT_FALSE(Previews().RegisterPreviewGeneratorFactory(&d, Watcher::ClassId, 4));
    EXPECT_FALSE(Previews().RegisterPreviewGeneratorFactory(&d, Watcher::ClassId, -4));
    EXPECT_FALSE(Previews().RegisterPreviewGeneratorFactory(&d, Watcher::ClassId, -1));
    EXPECT_FALSE(Previews().RegisterPreviewGeneratorFactory(nullptr, Watcher::ClassId, 0));
    EXPECT_FALSE(Previews().RegisterPreviewGeneratorFactory(&d, kZelClassId(), 0));
    EXPECT_EQ(Previews().GetPreviewGeneratorFactoryCount(Watcher::ClassId, false), 3);
    // Index 3 equals the count and therefore appends: the order becomes C, A, B, D, and -2 now
    // finds D.
    EXPECT_TRUE(Previews().RegisterPreviewGeneratorFactory(&d, Watcher::ClassId, 3));
    EXPECT_EQ(FactoryAt(Watcher::ClassId, -2, false), "D");
    EXPECT_EQ(Previews().GetPreviewGeneratorFactoryCount(kZelClassId(), true), 0);
    EXPECT_EQ(Previews().GetPreviewGeneratorFactory(kZelClassId(), 0, true), nullptr);
}

TEST_F(PreviewTest, InheritedFactoriesComeFirst)
{
    Factory p0("P0"), p1("P1"), d0("D0");
    // Watcher is the parent of SubWatcher; Bare derives from Watcher and has no factory.
    const kZelClassId bare = mManager->Internal_RegisterZelClass("Bare", Watcher::ClassId, nullptr, nullptr, nullptr);
    ASSERT_TRUE(Previews().RegisterPreviewGeneratorFactory(&p0, Watcher::ClassId, 0));
    ASSERT_TRUE(Previews().RegisterPreviewGeneratorFactory(&p1, Watcher::ClassId, 1));
    ASSERT_TRUE(Previews().RegisterPreviewGeneratorFactory(&d0, SubWatcher::ClassId, 0));
    EXPECT_EQ(Previews().GetPreviewGeneratorFactoryCount(SubWatcher::ClassId, true), 3);
    EXPECT_EQ(Previews().GetPreviewGeneratorFactoryCount(SubWatcher::ClassId, false), 1);
    struct Case
    {
        kZelClassId classId;
        int index;
        bool inherit;
        const char* factory;
    };
    // With inheritance SubWatcher sees P0, P1, D0, the parent's factories first. Yet -3 gives D0
    // and not P0, since it takes the first of the class's own factories when there are some. Bare
    // has none, so -3 and -2 fall through to its parent's first and last, P0 and P1.
    const Case cases[] = {
        {SubWatcher::ClassId, 0, true, "P0"},   {SubWatcher::ClassId, 1, true, "P1"},
        {SubWatcher::ClassId, 2, true, "D0"},   {SubWatcher::ClassId, -2, true, "D0"},
        {SubWatcher::ClassId, -3, true, "D0"},  {SubWatcher::ClassId, 3, true, "null"},
        {SubWatcher::ClassId, -4, true, "null"}, {SubWatcher::ClassId, 0, false, "D0"},
        {SubWatcher::ClassId, 1, false, "null"}, {bare, -2, true, "P1"},
        {bare, -3, true, "P0"},                 {bare, 0, true, "P0"},
        {bare, 0, false, "null"},               {bare, -2, false, "null"},
    };
    for (const Case& c : cases)
        EXPECT_EQ(FactoryAt(c.classId, c.index, c.inherit), c.factory) << c.index << " " << c.inherit;
}

TEST_F(PreviewTest, GeneratorComesFromTheFirstFactoryThatAccepts)
{
    // Declared before the factories, so it is destroyed after them and their pointers to it stay
    // valid.
    std::vector<std::string> asked;
    Factory p0("P0", true, &asked), p1("P1", false, &asked), d0("D0", false, &asked);
    Previews().RegisterPreviewGeneratorFactory(&p0, Watcher::ClassId, 0);
    Previews().RegisterPreviewGeneratorFactory(&p1, Watcher::ClassId, 1);
    Previews().RegisterPreviewGeneratorFactory(&d0, SubWatcher::ClassId, 0);
    SubWatcher* object = Make<SubWatcher>("object");
    // The search runs backwards through the inherited order P0, P1, D0. D0 and P1 refuse, then P0
    // accepts, so the class's own factories get a say before those of its parent.
    KZelPreviewGenerator* generator = Previews().GetPreviewGenerator(object, kSwatch, true);
    ASSERT_NE(generator, nullptr);
    EXPECT_STREQ(generator->GetName(), "P0");
    EXPECT_EQ(static_cast<FakeGenerator*>(generator)->GetTarget(), object);
    // Asked once while choosing, once more while making the generator.
    EXPECT_EQ(asked, (std::vector<std::string>{"D0", "P1", "P0", "P0"}));
    // Without inheritance D0 is the sole candidate and it refuses. This comes after the log was
    // compared because it adds another question to it.
    EXPECT_EQ(Previews().GetPreviewGenerator(object, kSwatch, false), nullptr);
    EXPECT_EQ(Previews().GetPreviewGenerator(nullptr, kSwatch, true), nullptr);
}

TEST_F(PreviewTest, UnregisteringRemovesTheFirstOccurrence)
{
    Factory a("A"), b("B"), never("never");
    // Index -2 appends, and the same factory may be registered twice, so the list is A, B, A.
    // Removing A once drops the entry at 0 and leaves B, A.
    Previews().RegisterPreviewGeneratorFactory(&a, Watcher::ClassId, -2);
    Previews().RegisterPreviewGeneratorFactory(&b, Watcher::ClassId, -2);
    Previews().RegisterPreviewGeneratorFactory(&a, Watcher::ClassId, -2);
    EXPECT_TRUE(Previews().UnregisterPreviewGeneratorFactory(&a, Watcher::ClassId));
    EXPECT_EQ(FactoryAt(Watcher::ClassId, 0, false), "B");
    EXPECT_EQ(FactoryAt(Watcher::ClassId, 1, false), "A");
    EXPECT_FALSE(Previews().UnregisterPreviewGeneratorFactory(&never, Watcher::ClassId));
    // Unregistering doesn't climb to the parent: A is still registered for Watcher but not for
    // SubWatcher.
    EXPECT_FALSE(Previews().UnregisterPreviewGeneratorFactory(&a, SubWatcher::ClassId));
    EXPECT_FALSE(Previews().UnregisterPreviewGeneratorFactory(nullptr, Watcher::ClassId));
}

TEST_F(PreviewTest, FactoryMakesGeneratorsOnlyForWhatItAccepts)
{
    Watcher* object = Make("object");
    KZelSwatchScene* swatch = KZelSwatchScene::Create(static_cast<KZelObject*>(object), "swatch");
    ASSERT_NE(swatch, nullptr);
    Factory accepting("accepting"), refusing("refusing", false);
    // The factory's own creation function sets neither target nor swatch scene, so what is found
    // below was set by CreatePreviewGenerator.
    FakeGenerator* made = static_cast<FakeGenerator*>(accepting.CreatePreviewGenerator(object, kSwatch, swatch));
    ASSERT_NE(made, nullptr);
    EXPECT_EQ(made->GetTarget(), object);
    EXPECT_EQ(made->GetOptionalSwatchScene(), swatch);
    // The refusal has to stop the creation, as CreateSpecificPreviewGenerator of this factory
    // would make a generator for the object without asking.
    EXPECT_EQ(refusing.CreatePreviewGenerator(object, kSwatch), nullptr);
}

TEST_F(PreviewTest, AbstractGeneratorsAreNotCreated)
{
    // Creating one of these classes directly yields null and not a half-usable object; a concrete
    // class has to be derived, as the fakes above are.
    EXPECT_EQ(KZelPreviewGenerator::Create(mManager, "g"), nullptr);
    EXPECT_EQ(KZelThumbnailGenerator::Create(mManager, "g"), nullptr);
    EXPECT_EQ(KZelImageWidgetPreviewGenerator::Create(mManager, "g"), nullptr);
    EXPECT_EQ(KZelPreviewGenerator::Create(nullptr, "g"), nullptr);
}

// ---------------------------------------------------------------------------------------
// Sharing previews

TEST_F(PreviewTest, PreviewIsSharedUntilTheLastReleaseDestroysIt)
{
    Records records(Previews());
    Watcher* target = Make("target");
    FakeGenerator* generator = Generator(target);
    // Counted after the target and the generator exist, so any later difference comes from the
    // preview and its record.
    const int objects = mManager->GetObjectCount();
    KZelPreviewGenerator::AbortCallback abort;
    const KZelObject* preview = generator->GetPreview(&abort);
    ASSERT_NE(preview, nullptr);
    EXPECT_EQ(FakeGenerator::sAbort, &abort);
    // The second request finds the record of the first and returns its object, so GeneratePreview
    // isn't called again.
    EXPECT_EQ(generator->GetPreview(), preview);
    EXPECT_EQ(FakeGenerator::sGenerated, 1);
    // An id is the position of the record in the manager's list, and the first record gets 0.
    const int index = records.GetPreviewId(preview);
    ASSERT_EQ(index, 0);
    // Both calls took a reference, the one that made the preview included, so two releases are
    // due.
    EXPECT_EQ(records.GetRefCount(index), 2);
    // The preview and the generator's copy.
    EXPECT_EQ(mManager->GetObjectCount(), objects + 2);

    EXPECT_TRUE(generator->ReleasePreview(preview));
    EXPECT_EQ(records.GetRefCount(index), 1);
    EXPECT_EQ(FakeGenerator::sDestroyed, 0);
    EXPECT_TRUE(generator->ReleasePreview(preview));
    // The last release destroys the preview through the generator and drops the record's generator
    // copy too, which brings the object count back to where it began.
    EXPECT_EQ(FakeGenerator::sDestroyed, 1);
    EXPECT_EQ(mManager->GetObjectCount(), objects);
    // From here on preview is a mere address to look up; the object behind it is gone and must not
    // be used.
    EXPECT_EQ(records.GetPreviewId(preview), -1);
    EXPECT_FALSE(generator->ReleasePreview(preview));

    // A live object that was never recorded as a preview is refused just like null, and nothing is
    // destroyed.
    Watcher* stranger = Make("stranger");
    EXPECT_FALSE(generator->ReleasePreview(stranger));
    EXPECT_FALSE(generator->ReleasePreview(nullptr));
}

TEST_F(PreviewTest, EqualGeneratorsShareAndOthersDoNot)
{
    Records records(Previews());
    Watcher* target = Make("target");
    FakeGenerator* first = Generator(target, "first");
    FakeGenerator* second = Generator(target, "second");
    FakeGenerator* other = Generator(target, "other");
    // All three have the same target and different names, so the value of Size decides: 32 and 32
    // share a preview, 64 gets its own.
    KZelTypedProperty<int>(Add(first, "Size", DTInteger)).Set(32);
    KZelTypedProperty<int>(Add(second, "Size", DTInteger)).Set(32);
    KZelTypedProperty<int>(Add(other, "Size", DTInteger)).Set(64);
    const KZelObject* preview = first->GetPreview();
    EXPECT_EQ(second->GetPreview(), preview);
    const KZelObject* own = other->GetPreview();
    EXPECT_NE(own, preview);
    // Any generator may give a reference back.
    EXPECT_TRUE(other->ReleasePreview(preview));
    // The shared preview had two references, from first and second, and one was given back through
    // other. The preview of other keeps its own single reference.
    EXPECT_EQ(records.GetRefCount(records.GetPreviewId(preview)), 1);
    EXPECT_EQ(records.GetRefCount(records.GetPreviewId(own)), 1);
}

TEST_F(PreviewTest, ChangedTargetGetsANewPreview)
{
    Records records(Previews());
    Watcher* target = Make("target");
    KZelTypedProperty<int> size(Add(target, "Size", DTInteger));
    FakeGenerator* generator = Generator(target);
    const KZelObject* before = generator->GetPreview();
    // Changing the target after the preview was made keeps the old record from matching, so the
    // next request has to generate again.
    size.Set(12);
    const KZelObject* after = generator->GetPreview();
    ASSERT_NE(after, nullptr);
    EXPECT_NE(after, before);
    EXPECT_EQ(FakeGenerator::sGenerated, 2);
    // The old preview stays until it is given back.
    EXPECT_EQ(records.GetPreviewId(before), 0);
    EXPECT_EQ(records.GetRefCount(0), 1);
    // With the target unchanged since, the new record matches and is shared.
    EXPECT_EQ(generator->GetPreview(), after);
}

TEST_F(PreviewTest, DestroyedTargetFindsNoPreviewButItsPreviewStillGoes)
{
    Records records(Previews());
    Watcher* target = Make("target");
    FakeGenerator* generator = Generator(target);
    const KZelObject* preview = generator->GetPreview();
    ASSERT_NE(preview, nullptr);
    // Kept for lookups by address only. The object is destroyed next and the pointer must not be
    // followed.
    const KZelObject* formerAddress = target;
    target->Destroy();
    Forget(target);
    EXPECT_EQ(generator->GetTarget(), nullptr);
    EXPECT_EQ(generator->GetPreview(), nullptr);
    // Memory of a destroyed object can be given to a new one, so a record whose target is gone
    // must not match by address, or the new object would receive the old one's preview.
    EXPECT_EQ(records.FindPreview(generator, formerAddress, nullptr), -1);
    // Another generator still aimed at that address finds nothing either.
    FakeGenerator* stale = Generator(nullptr);
    EXPECT_EQ(records.FindPreview(stale, formerAddress, nullptr), -1);
    // A release looks for the preview and not for the target, so the reference can still be given
    // back after the target is destroyed.
    EXPECT_TRUE(generator->ReleasePreview(preview));
    EXPECT_EQ(FakeGenerator::sDestroyed, 1);
    EXPECT_EQ(records.GetPreviewId(preview), -1);
}

TEST_F(PreviewTest, PreviewsAreKeptPerSwatchScene)
{
    Records records(Previews());
    Watcher* target = Make("target");
    KZelSwatchScene* swatch = KZelSwatchScene::Create(mManager, "swatch");
    // Both generators have the same target and no properties of their own, which leaves the swatch
    // scene as the one difference between their requests.
    FakeGenerator* plain = Generator(target, "plain");
    FakeGenerator* shown = Generator(target, "shown");
    shown->SetSwatchScene(swatch);
    const KZelObject* inSwatch = shown->GetPreview();
    EXPECT_NE(plain->GetPreview(), inSwatch);
    // Destroying the scene clears it in the generator, so the next request from shown is made with
    // a null scene.
    swatch->Destroy();
    EXPECT_EQ(shown->GetOptionalSwatchScene(), nullptr);
    // The record made in the destroyed swatch scene is not a plain one.
    EXPECT_NE(shown->GetPreview(), inSwatch);
    // One reference, from the request made while the scene existed. A second one would mean that
    // the later request had matched this record.
    EXPECT_EQ(records.GetRefCount(records.GetPreviewId(inSwatch)), 1);
}

TEST_F(PreviewTest, DestroyedPreviewIsNeverTouchedAgain)
{
    Records records(Previews());
    Watcher* target = Make("target");
    FakeGenerator* generator = Generator(target);
    KZelObject* preview = const_cast<KZelObject*>(generator->GetPreview());
    // Destroys the preview behind the manager's back, without a release. The record stays, with
    // its reference, but holds null instead of the preview.
    preview->Destroy();
    EXPECT_EQ(records.GetPreview(0), nullptr);
    EXPECT_FALSE(generator->ReleasePreview(preview));
    // A new request makes a new preview.
    const KZelObject* fresh = generator->GetPreview();
    ASSERT_NE(fresh, nullptr);
    // The orphaned record still takes up position 0, so the fresh preview is recorded at 1.
    EXPECT_EQ(records.GetPreviewId(fresh), 1);
    // The orphaned record goes at its last release, with nothing left to destroy.
    EXPECT_EQ(records.UnrefPreview(0, generator), 0);
    EXPECT_EQ(FakeGenerator::sDestroyed, 0);
    EXPECT_EQ(records.GetPreviewId(fresh), 0);
}

TEST_F(PreviewTest, GeneratorWithoutTargetOrPreviewGivesNull)
{
    FakeGenerator* aimless = Generator(nullptr);
    EXPECT_EQ(aimless->GetPreview(), nullptr);
    // The generator isn't even asked when there is no target; the null comes before
    // GeneratePreview.
    EXPECT_EQ(FakeGenerator::sGenerated, 0);
    // A generator that makes nothing records nothing.
    WidgetGenerator* widget = WidgetGenerator::Create(mManager, "widget");
    widget->SetTarget(Make("target"));
    EXPECT_EQ(widget->GetPreview(), nullptr);
    Records records(Previews());
    EXPECT_EQ(records.GetPreview(0), nullptr);
}

TEST_F(PreviewTest, RecordsAnswerOutOfRangeIndexesSafely)
{
    Records records(Previews());
    Watcher* target = Make("target");
    FakeGenerator* generator = Generator(target);
    KZelObject* previews[3];
    for (int i = 0; i < 3; ++i) {
        previews[i] = KZelObject::Create(mManager, "preview");
        // Registering returns the new index but takes no reference, so RefPreview raises the count
        // from 0 to 1. It doesn't look for a match either: the same target and generator give
        // three records.
        ASSERT_EQ(records.RegisterPreview(target, generator, nullptr, previews[i]), i);
        records.RefPreview(i);
    }
    // Preview, target and generator are required; the swatch scene may be null, as in the loop
    // above.
    EXPECT_EQ(records.RegisterPreview(target, generator, nullptr, nullptr), -1);
    EXPECT_EQ(records.RegisterPreview(nullptr, generator, nullptr, previews[0]), -1);
    EXPECT_EQ(records.RegisterPreview(target, nullptr, nullptr, previews[0]), -1);
    EXPECT_EQ(records.GetRefCount(-1), 0);
    EXPECT_EQ(records.GetRefCount(3), 0);
    EXPECT_EQ(records.GetPreview(3), nullptr);
    // Taking a reference on an index outside the list does nothing and must not disturb the three
    // records.
    records.RefPreview(3);
    records.RefPreview(-1);
    // -1 reports a refusal and differs from 0, which says that the last reference went. Without a
    // generator no reference is dropped, so record 0 is still there for the call below.
    EXPECT_EQ(records.UnrefPreview(0, nullptr), -1);
    EXPECT_EQ(records.UnrefPreview(3, generator), -1);
    // The first record's last reference goes; the others move down.
    EXPECT_EQ(records.UnrefPreview(0, generator), 0);
    // With record 0 gone, previews[1] moves from 1 to 0 and previews[2] from 2 to 1.
    EXPECT_EQ(records.GetPreview(0), previews[1]);
    EXPECT_EQ(records.GetPreviewId(previews[2]), 1);
}

TEST_F(PreviewTest, CopiedPreviewManagerSharesAndOutlivesNothing)
{
    Factory a("A");
    Watcher* target = Make("target");
    FakeGenerator* generator = Generator(target);
    const KZelObject* preview = generator->GetPreview();
    {
        // Copies work on the same factories and records, so a factory registered through copy is
        // seen by the manager's own instance after the block.
        KZelPreviewManager copy(Previews());
        EXPECT_TRUE(copy.RegisterPreviewGeneratorFactory(&a, Watcher::ClassId, 0));
        KZelPreviewManager assigned(mManager->GetPreviewManager());
        assigned = copy;
        // Assigning to itself must not let go of the shared state before taking it again.
        assigned = assigned;
    }
    EXPECT_EQ(FactoryAt(Watcher::ClassId, 0, false), "A");
    EXPECT_EQ(generator->GetPreview(), preview);
    // One request before the block and one after it make two references. The end of the copies
    // took none away, so both releases succeed and the second destroys the preview.
    EXPECT_TRUE(generator->ReleasePreview(preview));
    EXPECT_TRUE(generator->ReleasePreview(preview));
    EXPECT_EQ(FakeGenerator::sDestroyed, 1);
}

// ---------------------------------------------------------------------------------------
// Cloning and comparing generators

TEST_F(PreviewTest, GeneratorsCompareTheirPropertiesAsFarAsTheShorterGoes)
{
    // Builds a generator without a target, so that comparisons rest on the listed integer
    // properties added in the given order.
    const auto make = [&](std::vector<std::pair<const char*, int>> values) {
        FakeGenerator* generator = Generator(nullptr);
        for (const auto& [name, value] : values)
            KZelTypedProperty<int>(Add(generator, name, DTInteger)).Set(value);
        return generator;
    };
    FakeGenerator* ab = make({{"A", 1}, {"B", 2}});
    struct Case
    {
        const char* name;
        FakeGenerator* other;
        bool equal;
    };
    // The property has the name B but holds a string, so the case differs from ab in type alone.
    FakeGenerator* stringB = make({{"A", 1}});
    Add(stringB, "B", DTString);
    // Properties beyond the shorter list are ignored. A and B agree in the longer list and its C
    // goes unchecked, so it counts as equal; an empty list leaves nothing to compare and is equal
    // as well.
    const Case cases[] = {
        {"longer", make({{"A", 1}, {"B", 2}, {"C", 3}}), true},
        {"other value", make({{"A", 2}, {"B", 2}}), false},
        {"other name", make({{"A", 1}, {"X", 2}}), false},
        {"other type", stringB, false},
        {"none", make({}), true},
    };
    for (const Case& c : cases)
        EXPECT_EQ(ab->Compare(c.other, KZelObject::eZelCompareProperties), c.equal) << c.name;
    EXPECT_FALSE(ab->Compare(nullptr, KZelObject::eZelCompareProperties));
}

TEST_F(PreviewTest, CloneCopiesNestedPropertiesButNoTarget)
{
    Watcher* target = Make("target");
    FakeGenerator* generator = Generator(target);
    // Size is a child of Group, so the clone has to copy the property tree and not just its top
    // level.
    KZelProperty group = Add(generator, "Group", DTCompound);
    KZelTypedProperty<int> size(KZelProperty::Create(group, DTInteger, "Size"));
    size.Set(48);
    KZelTypedProperty<KString>(Add(generator, "Label", DTString)).Set(KString("swatch"));
    Add(generator, "Link", DTReferenceObject).ConnectSrcObject(target);

    Watcher* container = Make("container");
    // The cast succeeds only if the clone has the class of the original. Passing a container also
    // connects the clone to it as a source object.
    FakeGenerator* clone = dynamic_cast<FakeGenerator*>(generator->Clone(KZelObject::eZelCloneCopy, container));
    ASSERT_NE(clone, nullptr);
    EXPECT_STREQ(clone->GetName(), "generator");
    EXPECT_TRUE(container->IsConnectedSrcObject(clone));
    // A clone has to be aimed with SetTarget before it can give a preview.
    EXPECT_EQ(clone->GetTarget(), nullptr);
    EXPECT_EQ(KZelTypedProperty<int>(clone->FindPropertyHierarchical("Group|Size")).Get(), 48);
    EXPECT_EQ(KZelTypedProperty<KString>(clone->FindProperty("Label")).Get(), "swatch");
    // A reference's value is its connections, which stay with the original.
    const KZelProperty link = clone->FindProperty("Link");
    ASSERT_TRUE(link.IsValid());
    EXPECT_EQ(link.GetSrcObjectCount(), 0);
    // Equal although the clone has no target and its Link has no connection: neither counts in a
    // comparison of properties.
    EXPECT_TRUE(clone->Compare(generator, KZelObject::eZelCompareProperties));
    // A reference clone isn't offered for generators, and the call answers null.
    EXPECT_EQ(generator->Clone(KZelObject::eZelCloneReference, nullptr), nullptr);
}

// ---------------------------------------------------------------------------------------
// Thumbnails

TEST_F(PreviewTest, ThumbnailsAreSharedRawImages)
{
    KZelThumbnailGeneratorFactory factory;
    ASSERT_TRUE(Previews().RegisterPreviewGeneratorFactory(&factory, Watcher::ClassId, 0));
    Watcher* object = Make("object");
    // The property's presence is enough for the factory to accept; no value is set.
    Add(object, "thumbnail", DTString);
    const KZelPreviewDescriptor& thumbnail = KZelThumbnailGeneratorFactory::smThumbnailPreview;
    // Each call makes a separate generator, so a shared image further down is the work of the
    // manager's records.
    KZelPreviewGenerator* first = Previews().GetPreviewGenerator(object, thumbnail, false);
    KZelPreviewGenerator* second = Previews().GetPreviewGenerator(object, thumbnail, false);
    ASSERT_NE(first, nullptr);
    ASSERT_NE(second, nullptr);
    EXPECT_TRUE(first->Is(KZelObjectThumbnailGenerator::ClassId));

    const KZelRawImage* image = dynamic_cast<const KZelRawImage*>(first->GetPreview());
    ASSERT_NE(image, nullptr);
    EXPECT_STREQ(image->GetName(), "ThumbnailPreview");
    EXPECT_EQ(image->Width.Get(), 100);
    EXPECT_EQ(image->Height.Get(), 100);
    EXPECT_STREQ(image->ComponentEncoding.GetEnumValue(image->ComponentEncoding.Get()), "8bit");
    EXPECT_STREQ(image->PixelEncoding.GetEnumValue(image->PixelEncoding.Get()), "RGBA");
    const unsigned char* pixels = static_cast<const unsigned char*>(image->LockRead());
    ASSERT_NE(pixels, nullptr);
    // Four components of 8 bits give 4 bytes a pixel, so the buffer has 100 * 100 * 4 = 40000
    // bytes, and an object without image data gets them all zero.
    EXPECT_TRUE(std::all_of(pixels, pixels + 100 * 100 * 4, [](unsigned char b) { return b == 0; }));
    // Ends the read lock taken by LockRead; pixels must not be read after it.
    image->UnlockRead();

    EXPECT_EQ(second->GetPreview(), image);
    Records records(Previews());
    const int index = records.GetPreviewId(image);
    EXPECT_EQ(records.GetRefCount(index), 2);
    // The record was made for first, yet a lookup with second finds it, because generators of this
    // class compare as equal.
    EXPECT_EQ(records.FindPreview(second, object, nullptr), index);
}

TEST_F(PreviewTest, ThumbnailsNeedTheExactPropertyAndDescriptor)
{
    KZelThumbnailGeneratorFactory factory;
    Previews().RegisterPreviewGeneratorFactory(&factory, Watcher::ClassId, 0);
    Watcher* capital = Make("capital");
    // Differs from the accepted name in the case of one letter, which is enough for a refusal.
    Add(capital, "Thumbnail", DTString);
    Watcher* object = Make("object");
    Add(object, "thumbnail", DTString);
    const KZelPreviewDescriptor& thumbnail = KZelThumbnailGeneratorFactory::smThumbnailPreview;
    EXPECT_EQ(Previews().GetPreviewGenerator(capital, thumbnail, false), nullptr);
    // This object does have the right property, so the null is due to the descriptor alone.
    EXPECT_EQ(Previews().GetPreviewGenerator(object, KZelPreviewDescriptor("ThumbnailPreview", "KZelRawImage"), false),
              nullptr);
    EXPECT_FALSE(factory.CanGeneratePreviewFor(nullptr, thumbnail));
}

TEST_F(PreviewTest, ObjectThumbnailGeneratorsCompareByClass)
{
    KZelObjectThumbnailGenerator* generator = KZelObjectThumbnailGenerator::Create(mManager, "thumbnail");
    KZelObjectThumbnailGenerator* other = KZelObjectThumbnailGenerator::Create(mManager, "other");
    WidgetGenerator* widget = WidgetGenerator::Create(mManager, "widget");
    ASSERT_NE(widget, nullptr);
    // The names differ and the result is still equal, so what counts is the class; the widget
    // generator fails on that.
    EXPECT_TRUE(generator->Compare(other, KZelObject::eZelCompareProperties));
    EXPECT_FALSE(generator->Compare(widget, KZelObject::eZelCompareProperties));
    EXPECT_FALSE(generator->Compare(nullptr, KZelObject::eZelCompareProperties));
    // Without a target there is no thumbnail.
    EXPECT_EQ(generator->GetPreview(), nullptr);
    // The cast gives the null a type and so selects the overload that takes an object.
    EXPECT_EQ(KZelObjectThumbnailGenerator::Create(static_cast<KZelObject*>(nullptr), "none"), nullptr);
}

TEST_F(PreviewTest, ImageWidgetGeneratorStartsWithoutTargetProperty)
{
    WidgetGenerator* widget = WidgetGenerator::Create(mManager, "widget");
    ASSERT_NE(widget, nullptr);
    ASSERT_TRUE(widget->TargetProperty.IsValid());
    EXPECT_EQ(widget->TargetProperty.Get(), "");
    EXPECT_EQ(widget->TargetProperty.GetPropertyDataType().GetType(), eZelTypeString);
    // Set to a value other than the initial one, so the check on the clone can tell a copied value
    // from a freshly constructed property.
    widget->TargetProperty.Set(KString("Diffuse"));
    WidgetGenerator* clone = dynamic_cast<WidgetGenerator*>(widget->Clone(KZelObject::eZelCloneCopy, nullptr));
    ASSERT_NE(clone, nullptr);
    // Read through the clone's own member, which shows that TargetProperty is bound to the clone's
    // property and that its value was copied.
    EXPECT_EQ(clone->TargetProperty.Get(), "Diffuse");
}

} // namespace
