#include "../support/countingallocator.h"
#include "../support/managerfixture.h"

#include "assets/kzellibrary.h"
#include "object/kzelcollection.h"
#include "scene/kzelnode.h"
#include "scene/kzelscene.h"
#include "shading/kzelimplementation.h"

#include <algorithm>
#include <cstdint>
#include <functional>
#include <random>
#include <string>
#include <vector>

using namespace zeltest;


namespace {

/// An object that, while it is torn down, runs what the test gives it.
class Probe : public KZelObjectClass<Probe, KZelObject>
{
public:
    static std::function<void(Probe*)> sOnDeath;

    ~Probe() override
    {
        if (sOnDeath)
            sOnDeath(this);
    }

    KZelSdkManager* mManager;

protected:
    friend class KZelObjectClass<Probe, KZelObject>;
    Probe(KZelSdkManager& manager, const char* name)
        : KZelObjectClass<Probe, KZelObject>(manager, name), mManager(&manager)
    {
    }
};

std::function<void(Probe*)> Probe::sOnDeath;

std::vector<KZelObject*> AllObjects(const KZelSdkManager& manager)
{
    std::vector<KZelObject*> objects;
    for (int i = 0; i < manager.GetObjectCount(); ++i)
        objects.push_back(manager.GetObject(i));
    return objects;
}

bool Listed(const KZelSdkManager& manager, const KZelObject* object)
{
    const std::vector<KZelObject*> all = AllObjects(manager);
    return std::count(all.begin(), all.end(), object) > 0;
}

bool InScenes(const KZelSdkManager& manager, const KZelObject* object)
{
    for (int i = 0; i < manager.GetSrcObjectCount(static_cast<KZelScene*>(nullptr)); ++i) {
        if (manager.GetSrcObject(static_cast<KZelScene*>(nullptr), i) == object)
            return true;
    }
    return false;
}

bool InDocuments(const KZelSdkManager& manager, const KZelObject* object)
{
    for (int i = 0; i < manager.GetSrcObjectCount(static_cast<KZelDocument*>(nullptr)); ++i) {
        if (manager.GetSrcObject(static_cast<KZelDocument*>(nullptr), i) == object)
            return true;
    }
    return false;
}

class ObjectListsTest : public ObjectTest
{
protected:
    void SetUp() override
    {
        ASSERT_NO_FATAL_FAILURE(ObjectTest::SetUp());
        Probe::ClassId = mManager->Internal_RegisterZelClass("Probe", KZelObject::ClassId, &Probe::SdkManagerCreate,
                                                             nullptr, nullptr);
    }
    void TearDown() override
    {
        Probe::sOnDeath = nullptr;
        ObjectTest::TearDown();
    }
};

} // namespace

// Objects made into a scene are listed by kind, owned by the scene and in its document; a
// destruction takes them out of every list.
TEST_F(ObjectListsTest, CreationListsAndDestructionUnlists)
{
    KZelScene* scene = KZelScene::Create(mManager, "scene");
    ASSERT_NE(scene, nullptr);
    // Its root node and global settings.
    const int own = scene->GetSrcObjectCount();
    EXPECT_TRUE(Listed(*mManager, scene));
    EXPECT_TRUE(InScenes(*mManager, scene));
    EXPECT_TRUE(InDocuments(*mManager, scene));

    struct Case
    {
        const kZelClassId* mClass;
        bool mDocument;
        bool mScene;
    };
    const Case cases[] = {{&KZelObject::ClassId, false, false},
                          {&KZelCollection::ClassId, false, false},
                          {&KZelDocument::ClassId, true, false},
                          {&KZelLibrary::ClassId, true, false},
                          {&KZelScene::ClassId, true, true}};
    for (const Case& c : cases) {
        SCOPED_TRACE(c.mClass->GetName());
        KZelObject* object = mManager->CreateNewObjectFromClassId(*c.mClass, "member", scene);
        ASSERT_NE(object, nullptr);
        EXPECT_TRUE(Listed(*mManager, object));
        EXPECT_EQ(InDocuments(*mManager, object), c.mDocument);
        EXPECT_EQ(InScenes(*mManager, object), c.mScene);
        EXPECT_TRUE(scene->IsConnectedSrcObject(object));
        EXPECT_EQ(object->GetDocument(), scene);
        EXPECT_EQ(object->GetScene(), scene);

        object->Destroy();
        EXPECT_FALSE(Listed(*mManager, object));
        EXPECT_FALSE(InDocuments(*mManager, object));
        EXPECT_FALSE(InScenes(*mManager, object));
        EXPECT_EQ(scene->GetSrcObjectCount(), own);
    }
    scene->Destroy();
    EXPECT_FALSE(Listed(*mManager, scene));
    EXPECT_FALSE(InScenes(*mManager, scene));
}

std::vector<KZelObject*> Nodes(const KZelSdkManager& manager)
{
    std::vector<KZelObject*> nodes;
    for (int i = 0; i < manager.GetSrcObjectCount(static_cast<KZelNode*>(nullptr)); ++i)
        nodes.push_back(manager.GetSrcObject(static_cast<KZelNode*>(nullptr), i));
    return nodes;
}

void EraseFirst(std::vector<KZelObject*>& list, const KZelObject* object)
{
    const auto found = std::find(list.begin(), list.end(), object);
    if (found != list.end())
        list.erase(found);
}

// Hundreds of objects, some listed twice, leave the lists in a scattered order while the
// lists are read now and then: every list keeps the order in which its objects came, an
// unregistration takes an object's first entry and a destruction all of them.
TEST_F(ObjectListsTest, ListsKeepTheirOrderWhateverOrderObjectsLeaveIn)
{
    const int kObjects = 600;
    std::vector<KZelObject*> all = AllObjects(*mManager);
    std::vector<KZelObject*> nodes = Nodes(*mManager);
    std::vector<KZelObject*> made;
    for (int i = 0; i < kObjects; ++i) {
        const std::string name = "object" + std::to_string(i);
        KZelObject* object = i % 3 == 0 ? static_cast<KZelObject*>(KZelNode::Create(mManager, name.c_str()))
                                        : KZelObject::Create(mManager, name.c_str());
        ASSERT_NE(object, nullptr);
        made.push_back(object);
        all.push_back(object);
        if (i % 3 == 0)
            nodes.push_back(object);
    }
    // Every seventh object listed a second time, at the end.
    for (int i = 0; i < kObjects; i += 7) {
        mManager->RegisterObject(made[i]);
        all.push_back(made[i]);
        if (i % 3 == 0)
            nodes.push_back(made[i]);
    }
    ASSERT_EQ(AllObjects(*mManager), all);
    ASSERT_EQ(Nodes(*mManager), nodes);

    // Some of the twice-listed lose their first entry only.
    for (int i = 0; i < kObjects; i += 14) {
        mManager->UnregisterObject(made[i]);
        EraseFirst(all, made[i]);
        if (i % 3 == 0)
            EraseFirst(nodes, made[i]);
    }
    ASSERT_EQ(AllObjects(*mManager), all);

    std::vector<KZelObject*> order = made;
    std::shuffle(order.begin(), order.end(), std::mt19937(2012));
    // The first ones in the order they were made, as a scene's members go.
    std::sort(order.begin(), order.begin() + kObjects / 4,
              [&](KZelObject* a, KZelObject* b) { return std::find(made.begin(), made.end(), a) < std::find(made.begin(), made.end(), b); });
    for (size_t n = 0; n < order.size(); ++n) {
        KZelObject* object = order[n];
        object->Destroy();
        all.erase(std::remove(all.begin(), all.end(), object), all.end());
        nodes.erase(std::remove(nodes.begin(), nodes.end(), object), nodes.end());
        if (n % 37 == 0) {
            ASSERT_EQ(AllObjects(*mManager), all) << n;
            ASSERT_EQ(Nodes(*mManager), nodes) << n;
        }
    }
    EXPECT_EQ(AllObjects(*mManager), all);
    EXPECT_EQ(Nodes(*mManager), nodes);
}

TEST_F(ObjectListsTest, BadCreationRegistersNothing)
{
    const int before = mManager->GetObjectCount();
    EXPECT_EQ(KZelObject::Create(static_cast<KZelObject*>(nullptr), "x"), nullptr);
    EXPECT_EQ(KZelScene::Create(static_cast<KZelObject*>(nullptr), "x"), nullptr);
    EXPECT_EQ(mManager->CreateNewObjectFromClassId(kZelClassId(), "x"), nullptr);
    EXPECT_EQ(KZelPlug::Create(mManager, "x"), nullptr);
    EXPECT_EQ(mManager->CreateClass(kZelClassId(), "x"), nullptr);
    EXPECT_EQ(mManager->GetObjectCount(), before);
}

// While a scene is being destroyed its objects stay listed; the last step removes them all
// and leaves the lists in address order.
TEST_F(ObjectListsTest, ForcedSceneDestructionUnregistersWhenTheSceneIsGone)
{
    const int listedFirst = mManager->GetObjectCount();
    KZelScene* scene = KZelScene::Create(mManager, "scene");
    // The scene and what it makes for itself: its settings, root node and producer cameras.
    const int madeByScene = mManager->GetObjectCount() - listedFirst;
    KZelDocument* outsider = KZelDocument::Create(mManager, "elsewhere");
    std::vector<KZelObject*> members;
    for (int i = 0; i < 5; ++i)
        members.push_back(mManager->CreateNewObjectFromClassId(Probe::ClassId, "probe", scene));
    // Owned by a member (and so in the scene): it goes too. Held by a member but belonging to
    // another document: it stays, cut loose.
    KZelObject* owned = Make("owned", members[0]);
    KZelObject* shared = Make("shared", outsider);
    Forget(owned);
    Forget(shared);
    members[1]->ConnectSrcObject(shared);
    ASSERT_EQ(shared->GetDocument(), outsider);

    const int listedBefore = mManager->GetObjectCount();
    std::vector<int> countsSeen;
    Probe::sOnDeath = [&](Probe* probe) { countsSeen.push_back(probe->mManager->GetObjectCount()); };
    scene->ForceKill();
    Probe::sOnDeath = nullptr;

    EXPECT_EQ(countsSeen, std::vector<int>(5, listedBefore)) << "nothing leaves the lists while the scene goes";
    EXPECT_EQ(mManager->GetObjectCount(), listedBefore - madeByScene - 6);
    EXPECT_TRUE(Listed(*mManager, shared));
    EXPECT_FALSE(Listed(*mManager, owned));
    EXPECT_FALSE(InScenes(*mManager, scene));
    EXPECT_EQ(shared->GetDstObjectCount(), 1);
    EXPECT_EQ(shared->GetDstObject(0), outsider);
    const std::vector<KZelObject*> all = AllObjects(*mManager);
    EXPECT_TRUE(std::is_sorted(all.begin(), all.end(), [](KZelObject* a, KZelObject* b) {
        return reinterpret_cast<uintptr_t>(a) < reinterpret_cast<uintptr_t>(b);
    }));
    shared->Destroy();
    outsider->Destroy();
}

// Each typed list loses exactly what went with the scene (its members and what it made for
// itself), whatever else it holds, and keeps the rest in address order: the nodes and the
// scene of a second scene, and a document of no scene, stay.
TEST_F(ObjectListsTest, ForcedSceneDestructionEmptiesEveryTypedListOfWhatWent)
{
    const auto listOf = [this](auto* kind) {
        std::vector<KZelObject*> objects;
        for (int i = 0; i < mManager->GetSrcObjectCount(kind); ++i)
            objects.push_back(mManager->GetSrcObject(kind, i));
        return objects;
    };
    const auto inAddressOrder = [](std::vector<KZelObject*> objects) {
        std::sort(objects.begin(), objects.end(), [](KZelObject* a, KZelObject* b) {
            return reinterpret_cast<uintptr_t>(a) < reinterpret_cast<uintptr_t>(b);
        });
        return objects;
    };
    auto* const nodeKind = static_cast<KZelNode*>(nullptr);
    auto* const sceneKind = static_cast<KZelScene*>(nullptr);
    auto* const documentKind = static_cast<KZelDocument*>(nullptr);

    KZelScene* kept = KZelScene::Create(mManager, "kept");
    KZelDocument* outsider = KZelDocument::Create(mManager, "elsewhere");
    for (int i = 0; i < 6; ++i)
        kept->GetRootNode()->AddChild(KZelNode::Create(kept, "kept node"));
    const std::vector<KZelObject*> nodesAfter = inAddressOrder(listOf(nodeKind));
    const std::vector<KZelObject*> scenesAfter = inAddressOrder(listOf(sceneKind));
    const std::vector<KZelObject*> documentsAfter = inAddressOrder(listOf(documentKind));

    KZelScene* doomed = KZelScene::Create(mManager, "doomed");
    for (int i = 0; i < 6; ++i) {
        doomed->GetRootNode()->AddChild(KZelNode::Create(doomed, "doomed node"));
        // Kept and doomed entries alternate in the lists.
        kept->GetRootNode()->AddChild(KZelNode::Create(kept, "later kept node"));
    }
    std::vector<KZelObject*> nodesKept = nodesAfter;
    for (int i = 0; i < 6; ++i)
        nodesKept.push_back(kept->GetRootNode()->GetChild(6 + i));
    ASSERT_GE(listOf(nodeKind).size(), nodesKept.size() + 7) << "the doomed scene's nodes are listed";

    doomed->ForceKill();

    EXPECT_EQ(listOf(nodeKind), inAddressOrder(nodesKept));
    EXPECT_EQ(listOf(sceneKind), scenesAfter);
    EXPECT_EQ(listOf(documentKind), documentsAfter);
    EXPECT_TRUE(InScenes(*mManager, kept));
    EXPECT_TRUE(InDocuments(*mManager, outsider));
    outsider->Destroy();
    kept->Destroy();
}

TEST_F(ObjectListsTest, NestedDestroyingScenesEachRemoveWhatIsPending)
{
    KZelObject* a = Make("a");
    KZelObject* b = Make("b");
    Forget(a);
    Forget(b);
    mManager->IncreaseDestroyingSceneFlag();
    mManager->IncreaseDestroyingSceneFlag();
    a->Destroy();
    EXPECT_TRUE(Listed(*mManager, a));
    mManager->DecreaseDestroyingSceneFlag();
    EXPECT_FALSE(Listed(*mManager, a));
    b->Destroy();
    EXPECT_TRUE(Listed(*mManager, b));
    mManager->DecreaseDestroyingSceneFlag();
    EXPECT_FALSE(Listed(*mManager, b));
    // Never below 0: a further decrease changes nothing, and unregistration is at once again.
    mManager->DecreaseDestroyingSceneFlag();
    KZelObject* c = Make("c");
    Forget(c);
    c->Destroy();
    EXPECT_FALSE(Listed(*mManager, c));
}

TEST(ObjectListsClear, KeepsProtectedAndKeptClassesAndDestroysTheRestOnce)
{
    ClearableManager* manager = ClearableManager::Create();
    ASSERT_NE(manager, nullptr);
    const kZelClassId watcher = manager->Internal_RegisterZelClass("Watcher", KZelObject::ClassId,
                                                                   &Watcher::SdkManagerCreate, nullptr, nullptr);
    Watcher::ClassId = watcher;
    const kZelClassId subWatcher = manager->Internal_RegisterZelClass(
        "SubWatcher", watcher, &SubWatcher::SdkManagerCreate, nullptr, nullptr);
    SubWatcher::ClassId = subWatcher;

    const int libraries = manager->GetObjectCount();
    KZelScene* scene = KZelScene::Create(manager, "scene");
    const int madeByScene = manager->GetObjectCount() - libraries;
    KZelObject::Create(scene, "in scene");
    KZelObject* kept = manager->CreateNewObjectFromClassId(watcher, "kept");
    manager->CreateNewObjectFromClassId(subWatcher, "derived, not kept");
    KZelObject* twice = KZelCollection::Create(manager, "twice");
    manager->RegisterObject(twice);
    EXPECT_EQ(manager->GetObjectCount(), libraries + madeByScene + 5);

    KArrayTemplate<kZelClassId> keep;
    keep.Add(watcher);
    manager->Clear(&keep, false);
    const std::vector<KZelObject*> left = AllObjects(*manager);
    // The kept object, then what the manager made for itself: its libraries and their
    // information objects.
    ASSERT_EQ(left.size(), 1u + libraries);
    EXPECT_EQ(left[0], kept);
    EXPECT_NE(std::find(left.begin(), left.end(), manager->GetRootLibrary()), left.end());
    EXPECT_EQ(manager->GetSrcObjectCount(static_cast<KZelScene*>(nullptr)), 0);

    manager->Clear();
    EXPECT_EQ(manager->GetObjectCount(), libraries) << "the libraries outlive every Clear";
    manager->Destroy();
}

// A Clear asked for while a scene is being destroyed would meet the objects already gone
// again and again; it does nothing instead.
TEST(ObjectListsClear, IgnoredWhileASceneIsBeingDestroyed)
{
    ClearableManager* manager = ClearableManager::Create();
    ASSERT_NE(manager, nullptr);
    Probe::ClassId = manager->Internal_RegisterZelClass("Probe", KZelObject::ClassId, &Probe::SdkManagerCreate,
                                                        nullptr, nullptr);
    KZelScene* scene = KZelScene::Create(manager, "scene");
    KZelObject* bystander = KZelObject::Create(manager, "bystander");
    manager->CreateNewObjectFromClassId(Probe::ClassId, "probe", scene);
    const int listed = manager->GetObjectCount();
    int seen = 0;
    Probe::sOnDeath = [&](Probe*) {
        manager->Clear();
        seen = manager->GetObjectCount();
    };
    scene->ForceKill();
    Probe::sOnDeath = nullptr;
    EXPECT_EQ(seen, listed) << "everything stays listed until the scene is gone";
    EXPECT_TRUE(Listed(*manager, bystander));
    manager->Destroy();
}

// Everything the objects took goes back: creation and destruction of many objects of several
// classes, a Clear, and the manager's own end.
TEST(ObjectListsMemory, ObjectsAndClearLeaveNothingAllocated)
{
    CountingAllocator counting;
    ASSERT_TRUE(counting.Installed());
    {
        ClearableManager* manager = ClearableManager::Create();
        ASSERT_NE(manager, nullptr);
        // The caches that a scene's classes fill (property names, class queries) stay with
        // the manager: filled before the count is taken.
        KZelScene::Create(manager, "warm-up")->Destroy();
        const size_t afterCreation = CountingAllocator::Live().size();
        const int ownObjects = manager->GetObjectCount();

        const kZelClassId classes[] = {KZelObject::ClassId, KZelCollection::ClassId, KZelCollectionExclusive::ClassId,
                                       KZelDocument::ClassId, KZelScene::ClassId, KZelImplementation::ClassId};
        KZelScene* scene = KZelScene::Create(manager, "scene");
        KZelDocument* document = KZelDocument::Create(scene, "document");
        std::vector<KZelObject*> made;
        for (int i = 0; i < 1000; ++i) {
            KZelObject* container = i % 3 == 0 ? nullptr : i % 3 == 1 ? static_cast<KZelObject*>(scene) : document;
            KZelObject* object = manager->CreateNewObjectFromClassId(classes[i % 6], "object", container);
            ASSERT_NE(object, nullptr);
            KZelProperty::Create(object, DTDouble, "value", nullptr, false).Set(&i, eZelTypeInt);
            made.push_back(object);
        }
        // A third goes one by one (the scene's members excepted: the scene takes them).
        for (size_t i = 0; i < made.size(); i += 3)
            made[i]->Destroy();
        manager->Clear();
        EXPECT_EQ(manager->GetObjectCount(), ownObjects);
        EXPECT_LE(CountingAllocator::Live().size(), afterCreation + 16) << "only shared caches may stay";
        manager->Destroy();
    }
    EXPECT_TRUE(CountingAllocator::Live().empty()) << CountingAllocator::Live().size() << " blocks outstanding";
}
