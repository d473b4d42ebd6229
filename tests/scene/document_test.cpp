/*
 * Exercises how objects belong to documents: joining, leaving and moving, what an object takes
 * along through its root and its properties, and how the owning document, scene and library are
 * found. Membership is a connection from the object to the document, so the tests build
 * connections, join, and read the order of the document's sources. Further tests cover very deep
 * ownership chains, collections, storing content through a peripheral, and the implementations and
 * filters used for shading. Objects are made on the fixture's mManager, and most tests destroy
 * what they make.
 */
#include "../support/managerfixture.h"

#include "assets/kzellibrary.h"
#include "core/kzelperipheral.h"
#include "geometry/kzelfiletexture.h"
#include "geometry/kzelsurfacephong.h"
#include "scene/kzelcamera.h"
#include "scene/kzelenvironment.h"
#include "scene/kzellight.h"
#include "scene/kzelnode.h"
#include "object/kzelcollection.h"
#include "object/kzelobjectfilter.h"
#include "scene/kzelscene.h"
#include "shading/kzelimplementation.h"

#include <algorithm>
#include <string>
#include <vector>

using namespace zeltest;


namespace {

/// Stores and restores whatever it is asked to, and counts.
class CountingPeripheral : public KZelPeripheral
{
public:
    void Clear() override {}
    // The comma counts the call and then answers true, so each store succeeds. RestoreContent does
    // the same.
    bool StoreContent(KZelObject*) override { return ++mStores, true; }
    bool RestoreContent(KZelObject*) override { return ++mRestores, true; }
    // Only null is refused, so how often content is stored depends on the caller's locks and not
    // on this class.
    bool CanStore(KZelObject* object) override { return object != nullptr; }
    bool CanRestore(KZelObject* object) override { return object != nullptr; }

    int mStores = 0;
    int mRestores = 0;
};

/// The document's members that are among candidates, in the document's order.
std::vector<KZelObject*> MembersAmong(KZelObject* document, const std::vector<KZelObject*>& candidates)
{
    std::vector<KZelObject*> members;
    // Walks the document's sources, not the candidates, so the result has the order of joining.
    // Comparing it with an expected vector checks membership and order at once, and ignores what
    // else the document holds.
    for (int i = 0; i < document->GetSrcObjectCount(); ++i) {
        KZelObject* member = document->GetSrcObject(i);
        if (std::find(candidates.begin(), candidates.end(), member) != candidates.end())
            members.push_back(member);
    }
    return members;
}

using DocumentTest = ObjectTest;

} // namespace

// An object leaves its document only through null; what it owns without a document follows
// it, what belongs elsewhere stays.
TEST_F(DocumentTest, ObjectsMoveBetweenDocumentsOnlyThroughNull)
{
    KZelDocument* a = KZelDocument::Create(mManager, "a");
    KZelDocument* b = KZelDocument::Create(mManager, "b");
    KZelDocument* c = KZelDocument::Create(mManager, "c");
    // Creating an object with a document as its container makes it a member straight away.
    KZelObject* object = KZelObject::Create(a, "object");
    EXPECT_EQ(object->GetDocument(), a);
    KZelObject* follower = KZelObject::Create(mManager, "follower");
    KZelObject* settled = KZelObject::Create(c, "settled");
    object->ConnectSrcObject(follower);
    object->ConnectSrcObject(settled);
    EXPECT_EQ(follower->GetDocument(), a) << "joining an owner in a document joins the document";
    // Takes the follower out of the document while it stays connected to object, so that it can be
    // taken along by the move below.
    follower->SetDocument(nullptr);
    EXPECT_EQ(follower->GetDocument(), nullptr);

    // A direct move from one document to another is ignored: the object has to be taken out with
    // null first, as the next two calls do.
    object->SetDocument(b);
    EXPECT_EQ(object->GetDocument(), a);
    object->SetDocument(nullptr);
    object->SetDocument(b);
    EXPECT_EQ(object->GetDocument(), b);
    // The follower had no document when its owner joined b, so it went along. The settled object
    // already belonged to c and stayed.
    EXPECT_EQ(follower->GetDocument(), b);
    EXPECT_EQ(settled->GetDocument(), c);

    // A document moves directly.
    c->SetDocument(a);
    // No null in between this time: the document moves at once, and a must have lost its
    // connection.
    c->SetDocument(b);
    EXPECT_EQ(c->GetDocument(), b);
    EXPECT_FALSE(a->IsConnectedSrcObject(c));
    // The casts give the braced list a single element type, which the loop needs to deduce it.
    for (KZelObject* o : {static_cast<KZelObject*>(object), follower, settled, static_cast<KZelObject*>(a),
                          static_cast<KZelObject*>(b), static_cast<KZelObject*>(c)})
        o->Destroy();
}

// Joining the same document again takes in what the object's properties took in since, from
// any number of properties, in property order, and leaves its one connection to the document.
TEST_F(DocumentTest, JoiningAgainTakesWhatManyPropertiesTookInSince)
{
    KZelDocument* document = KZelDocument::Create(mManager, "document");
    KZelObject* object = KZelObject::Create(document, "object");
    ASSERT_EQ(object->GetDocument(), document);
    constexpr int kProperties = 40;
    std::vector<KZelProperty> properties;
    for (int i = 0; i < kProperties; ++i)
        properties.push_back(KZelProperty::Create(object, DTDouble, ("p" + std::to_string(i)).c_str()));
    std::vector<KZelObject*> sources(kProperties);
    // Connects from the last property to the first, so the order of connection is the reverse of
    // the property order. Only a walk over the properties can give the order expected below.
    for (int i = kProperties - 1; i >= 0; --i) {
        sources[i] = KZelObject::Create(mManager, ("source" + std::to_string(i)).c_str());
        ASSERT_TRUE(properties[i].ConnectSrcObject(sources[i]));
        EXPECT_EQ(sources[i]->GetDocument(), nullptr) << "a property's source waits for its owner to join";
    }

    // The object is in this document already, yet the call still has to walk its properties again
    // to pick up the forty waiting sources.
    object->SetDocument(document);
    // A second connection to the same document would show up here as 2.
    EXPECT_EQ(object->GetDstObjectCount(), 1);
    EXPECT_EQ(MembersAmong(document, sources), sources);
    for (KZelObject* source : sources)
        source->Destroy();
    object->Destroy();
    document->Destroy();
}

// An object's document, scene and library are the first destination objects of those classes
// in connection order, just as the class criteria lists them; a document's property, or a
// document reached from one of the object's properties, is none of them.
TEST_F(DocumentTest, DocumentSceneAndLibraryAreTheFirstDestinationsOfTheirClass)
{
    struct Case
    {
        const char* mName;
        // Indexes into the targets below, in connection order; -1-i: the property of target i.
        std::vector<int> mDestinations;
        // The expected answers, again as indexes into the targets. Scenes and libraries count as
        // documents too, so with the library connected first the document is the library, 3, while
        // the scene is still 2.
        int mDocument, mScene, mLibrary; // -1: none
    };
    const Case cases[] = {
        {"none", {}, -1, -1, -1},
        {"plain object first", {0, 1}, 1, -1, -1},
        {"a document's property only", {-1 - 1}, -1, -1, -1},
        {"property before the document", {-1 - 2, 1}, 1, -1, -1},
        {"library before scene", {3, 2}, 3, 2, 3},
        {"scene before library", {0, 2, 3}, 2, 2, 3},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.mName);
        // The order of this array is what the numbers in the cases refer to: 0 plain, 1 document,
        // 2 scene, 3 library. Everything is made anew for each case, so no connection is left from
        // the one before.
        KZelObject* targets[4] = {KZelObject::Create(mManager, "plain"), KZelDocument::Create(mManager, "document"),
                                  KZelScene::Create(mManager, "scene"), KZelLibrary::Create(mManager, "library")};
        KZelObject* object = KZelObject::Create(mManager, "object");
        KZelProperty out = KZelProperty::Create(object, DTDouble, "out");
        // Each case has this connection, also the one without destinations. A search that followed
        // properties would wrongly find the document there.
        ASSERT_TRUE(out.ConnectDstObject(targets[1])) << "held from a property, not from the root";
        for (const int d : c.mDestinations) {
            // Undoes the encoding of the cases: -1 - 2 is -3, and -1 - (-3) gives 2 again, the
            // scene, whose new property becomes the destination. Zero and above connect the object
            // itself.
            if (d >= 0)
                ASSERT_TRUE(object->ConnectDstObject(targets[d]));
            else
                ASSERT_TRUE(object->ConnectDstProperty(KZelProperty::Create(targets[-1 - d], DTDouble, "in")));
        }
        const auto expected = [&targets](int index) { return index < 0 ? nullptr : targets[index]; };
        EXPECT_EQ(object->GetDocument(), expected(c.mDocument));
        EXPECT_EQ(object->GetScene(), expected(c.mScene));
        EXPECT_EQ(object->GetParentLibrary(), expected(c.mLibrary));
        // The three shortcuts must also agree with a plain search by class, so neither way can
        // drift from the other.
        EXPECT_EQ(object->GetDocument(), object->GetDstObject(KZelDocument::ClassId, 0));
        EXPECT_EQ(object->GetScene(), object->GetDstObject(KZelScene::ClassId, 0));
        EXPECT_EQ(object->GetParentLibrary(), object->GetDstObject(KZelLibrary::ClassId, 0));
        object->Destroy();
        for (KZelObject* target : targets)
            target->Destroy();
    }
}

// What an object holds through its properties, nested ones too, joins the object's document
// in the order of the properties; what a property took in after that joins when the object
// joins again. Holding through the root alone, or leading out of a property, takes nothing in.
TEST_F(DocumentTest, ObjectsHeldThroughPropertiesFollowTheirOwner)
{
    KZelDocument* document = KZelDocument::Create(mManager, "document");
    KZelObject* owner = KZelObject::Create(mManager, "owner");
    KZelProperty first = KZelProperty::Create(owner, DTReferenceObject, "first", nullptr, false);
    KZelProperty nested = KZelProperty::Create(first, DTReferenceObject, "nested");
    KZelProperty later = KZelProperty::Create(owner, DTReferenceObject, "later", nullptr, false);
    KZelObject* a = KZelObject::Create(mManager, "a");
    KZelObject* b = KZelObject::Create(mManager, "b");
    KZelObject* led = KZelObject::Create(mManager, "led");
    KZelObject* late = KZelObject::Create(mManager, "late");
    // The nested property's source is connected before its parent's, so the order checked below
    // can't come from the order of connection.
    ASSERT_TRUE(nested.ConnectSrcObject(b));
    ASSERT_TRUE(first.ConnectSrcObject(a));
    ASSERT_TRUE(later.ConnectDstObject(led));

    // Connecting the owner to the document counts as joining: three sources appear from one call,
    // the owner and the two objects its properties hold.
    ASSERT_TRUE(document->ConnectSrcObject(owner));
    ASSERT_EQ(document->GetSrcObjectCount(), 3);
    EXPECT_EQ(document->GetSrcObject(0), owner);
    EXPECT_EQ(document->GetSrcObject(1), a) << "the properties are walked in their order";
    EXPECT_EQ(document->GetSrcObject(2), b);
    // The property called later leads out to this object and doesn't hold it, so it isn't taken
    // along.
    EXPECT_EQ(led->GetDocument(), nullptr);

    ASSERT_TRUE(later.ConnectSrcObject(late));
    EXPECT_EQ(late->GetDocument(), nullptr) << "a property's new source is not taken in at once";
    // Naming the same document again is what makes the owner's properties be walked once more. The
    // late source is then appended at the end, at index 3.
    owner->SetDocument(document);
    EXPECT_EQ(late->GetDocument(), document);
    EXPECT_EQ(document->GetSrcObject(3), late);

    // This owner holds its object through the root, by creating it with the owner as container.
    // The held object joins along with it.
    KZelObject* bare = KZelObject::Create(mManager, "bare");
    KZelObject* held = KZelObject::Create(bare, "held");
    bare->SetDocument(document);
    EXPECT_EQ(held->GetDocument(), document);
    for (KZelObject* o : {owner, a, b, led, late, bare, held, static_cast<KZelObject*>(document)})
        o->Destroy();
}

// An object joining a document takes along what hangs on its root and on every property
// with sources: class properties, properties added later and properties nested in those, in
// property order after the root's sources. Properties without sources give nothing.
TEST_F(DocumentTest, JoiningTakesEverySourceInPropertyOrder)
{
    KZelDocument* document = KZelDocument::Create(mManager, "document");
    KZelNode* node = KZelNode::Create(mManager, "node");
    KZelProperty first = KZelProperty::Create(node, DTDouble, "First");
    KZelProperty second = KZelProperty::Create(node, DTDouble, "Second");
    // Created last, after Second. The expected order has its source at the end too, so properties
    // are walked in order of creation and not each with its children at once, which would put
    // Nested before Second.
    KZelProperty nested = KZelProperty::Create(first, DTDouble, "Nested");
    ASSERT_TRUE(first.IsValid() && second.IsValid() && nested.IsValid());
    std::vector<KZelObject*> sources;
    // The names are listed in the order in which the sources are expected in the document, so the
    // vector serves as the expected value below.
    for (const char* name : {"onRoot", "onClassProperty", "onFirst", "onSecond", "onNested"})
        sources.push_back(KZelObject::Create(mManager, name));
    // Connected out of order: the order taken is the properties', not the connections'.
    ASSERT_TRUE(nested.ConnectSrcObject(sources[4]));
    ASSERT_TRUE(second.ConnectSrcObject(sources[3]));
    ASSERT_TRUE(first.ConnectSrcObject(sources[2]));
    ASSERT_TRUE(node->LclTranslation.ConnectSrcObject(sources[1]));
    ASSERT_TRUE(node->ConnectSrcObject(sources[0]));
    // Up to here the owner has no document, so connecting sources to it must not have given them
    // one.
    for (KZelObject* source : sources)
        EXPECT_EQ(source->GetDocument(), nullptr) << source->GetName();

    node->SetDocument(document);
    EXPECT_EQ(MembersAmong(document, sources), sources);
    for (KZelObject* source : sources)
        EXPECT_EQ(source->GetDocument(), document) << source->GetName();

    for (KZelObject* source : sources)
        source->Destroy();
    node->Destroy();
    document->Destroy();
}

// Among the sources of the root and of a property, joining takes the objects, in connection
// order, and leaves the owners of single properties and objects already elsewhere.
TEST_F(DocumentTest, JoiningTakesSourceObjectsButNotPropertyOwners)
{
    KZelDocument* document = KZelDocument::Create(mManager, "document");
    KZelDocument* elsewhere = KZelDocument::Create(mManager, "elsewhere");
    KZelObject* owner = KZelObject::Create(mManager, "owner");
    KZelProperty input = KZelProperty::Create(owner, DTDouble, "input");
    KZelObject* first = KZelObject::Create(mManager, "first");
    KZelObject* second = KZelObject::Create(mManager, "second");
    KZelObject* onRoot = KZelObject::Create(mManager, "onRoot");
    KZelObject* rootPropertyOwner = KZelObject::Create(mManager, "rootPropertyOwner");
    KZelObject* propertyOwner = KZelObject::Create(mManager, "propertyOwner");
    KZelObject* taken = KZelObject::Create(elsewhere, "taken");
    ASSERT_TRUE(input.ConnectSrcObject(first));
    // A source of a different kind between the objects: a single property of propertyOwner. It is
    // no source object, so its owner must not be pulled into the document.
    ASSERT_TRUE(input.ConnectSrcProperty(KZelProperty::Create(propertyOwner, DTDouble, "out")));
    // Belongs to another document already. It stands between first and second to show that
    // skipping it doesn't stop the walk or upset the order.
    ASSERT_TRUE(input.ConnectSrcObject(taken));
    ASSERT_TRUE(input.ConnectSrcObject(second));
    ASSERT_TRUE(owner->ConnectSrcProperty(KZelProperty::Create(rootPropertyOwner, DTDouble, "out")));
    ASSERT_TRUE(owner->ConnectSrcObject(onRoot));

    owner->SetDocument(document);
    // The root's source comes before those of the property, although it was connected last.
    const std::vector<KZelObject*> expected{owner, onRoot, first, second};
    // The objects that must stay out are among the candidates too, so one taken in by mistake
    // would make the vectors differ.
    EXPECT_EQ(MembersAmong(document, {owner, onRoot, first, second, taken, propertyOwner, rootPropertyOwner}),
              expected);
    EXPECT_EQ(propertyOwner->GetDocument(), nullptr);
    EXPECT_EQ(rootPropertyOwner->GetDocument(), nullptr);
    EXPECT_EQ(taken->GetDocument(), elsewhere);
    for (KZelObject* o : {owner, first, second, onRoot, rootPropertyOwner, propertyOwner, taken,
                          static_cast<KZelObject*>(elsewhere), static_cast<KZelObject*>(document)})
        o->Destroy();
}

// Follows documents outwards until one has no document of its own, and needs that walk to end even
// when two documents hold each other.
TEST_F(DocumentTest, RootDocumentIsTheOutermostAndCirclesEnd)
{
    KZelDocument* outer = KZelDocument::Create(mManager, "outer");
    KZelDocument* inner = KZelDocument::Create(outer, "inner");
    KZelObject* object = KZelObject::Create(inner, "object");
    EXPECT_EQ(object->GetRootDocument(), outer);
    EXPECT_EQ(inner->GetRootDocument(), outer);
    // A document without an owner is its own root, whereas an object in no document has none, as
    // the loose one shows.
    EXPECT_EQ(outer->GetRootDocument(), outer);
    KZelObject* loose = KZelObject::Create(mManager, "loose");
    EXPECT_EQ(loose->GetRootDocument(), nullptr);

    // Closes the circle: inner is in outer, and outer is now in inner.
    outer->SetDocument(inner);
    ASSERT_EQ(outer->GetDocument(), inner) << "the documents now hold each other";
    const KZelDocument* root = object->GetRootDocument();
    // Neither is outermost, so either answer will do. What matters is that the call returns.
    EXPECT_TRUE(root == outer || root == inner);
    for (KZelObject* o : {object, loose, static_cast<KZelObject*>(inner), static_cast<KZelObject*>(outer)})
        o->Destroy();
    // The typed null pointer only selects the class to count. Three documents remain, so
    // destroying the circle left neither of its two behind.
    EXPECT_EQ(mManager->GetSrcObjectCount(static_cast<KZelDocument*>(nullptr)), 3) << "the libraries only";
}

// Ownership and document chains far deeper than the call stack could follow one level per
// call.
TEST_F(DocumentTest, DeepChainsEndWithoutExhaustingTheStack)
{
    const int depth = 20000;
    // Taken before anything is made, so that the last check can show that nothing is left over.
    const int own = mManager->GetObjectCount();
    // Every scene registers its settings, root node and seven producer cameras with their
    // nodes, and each destruction searches the manager's list: a chain of scenes 2000 deep
    // already goes thirty times past the depth at which destruction queues its next level.
    const int sceneDepth = 2000;
    KZelScene* top = KZelScene::Create(mManager, "top");
    KZelScene* scene = top;
    for (int i = 0; i < sceneDepth; ++i)
        scene = KZelScene::Create(scene, "nested");
    // Starts at the innermost scene, so the walk climbs all 2000 levels.
    EXPECT_EQ(scene->GetRootDocument(), top);
    top->Destroy();
    // Destroying the outermost scene has to take the nested ones with it.
    EXPECT_EQ(mManager->GetSrcObjectCount(static_cast<KZelScene*>(nullptr)), 0);

    KZelObject* head = KZelObject::Create(mManager, "head");
    KZelObject* tail = head;
    // Each link is created inside the one before and no document is involved yet, so the chain
    // hangs on head alone.
    for (int i = 0; i < depth; ++i)
        tail = KZelObject::Create(tail, "link");
    KZelDocument* document = KZelDocument::Create(mManager, "document");
    document->AddMember(head);
    EXPECT_EQ(tail->GetDocument(), document) << "carried down the whole chain";
    document->Destroy();
    // Destroying a document only releases its members. The chain must still exist here, since tail
    // is used again and head joins a scene next.
    EXPECT_EQ(tail->GetDocument(), nullptr);
    KZelScene* killed = KZelScene::Create(mManager, "killed");
    killed->AddMember(head);
    // Unlike Destroy on the document above, this takes the members along, and with head its 20000
    // links. Neither head nor tail may be used after it.
    killed->ForceKill();
    EXPECT_EQ(mManager->GetObjectCount(), own) << "the whole chain was held by the scene only";
}

// An object can be in one exclusive collection at a time, and must leave it before another accepts
// it. Plain collections don't take part in this rule. The rest checks that only connected objects
// count as members.
TEST_F(DocumentTest, ExclusiveCollectionsAndMemberCounts)
{
    KZelCollectionExclusive* first = KZelCollectionExclusive::Create(mManager, "first");
    KZelCollectionExclusive* second = KZelCollectionExclusive::Create(mManager, "second");
    KZelCollection* plain = KZelCollection::Create(mManager, "plain");
    KZelObject* member = KZelObject::Create(mManager, "member");
    EXPECT_TRUE(first->AddMember(member));
    // Refused while the first exclusive collection holds the member. After the removal below, the
    // same call succeeds.
    EXPECT_FALSE(second->AddMember(member));
    EXPECT_FALSE(second->IsMember(member));
    EXPECT_TRUE(plain->AddMember(member));
    EXPECT_TRUE(first->RemoveMember(member));
    EXPECT_TRUE(second->AddMember(member));

    KZelObject* other = KZelObject::Create(mManager, "other");
    KZelProperty single = KZelProperty::Create(other, DTDouble, "single", nullptr, false);
    ASSERT_TRUE(plain->ConnectSrcProperty(single));
    EXPECT_EQ(plain->GetSrcObjectCount(), 1) << "a property connection is no member";
    EXPECT_EQ(plain->GetMemberCount(), 1);
    EXPECT_EQ(plain->GetSrcPropertyCount(), 1);
    // Clears the members only: the property connected to the collection is still there afterwards.
    plain->Clear();
    EXPECT_EQ(plain->GetMemberCount(), 0);
    EXPECT_EQ(plain->GetSrcPropertyCount(), 1);

    KZelDocument* document = KZelDocument::Create(mManager, "document");
    document->AddRootMember(other);
    EXPECT_TRUE(document->IsMember(other));
    EXPECT_EQ(document->GetRootMember(0), other);
    EXPECT_FALSE(document->AddMember(other)) << "a member is not added twice";
    // Ends the membership as a whole, not just the place among the root members, so both checks
    // below find it gone.
    document->RootRootRemoveMember(other);
    EXPECT_FALSE(document->IsMember(other));
    EXPECT_EQ(document->GetRootMemberCount(), 0);
    for (KZelObject* o : {static_cast<KZelObject*>(first), static_cast<KZelObject*>(second),
                          static_cast<KZelObject*>(plain), member, other, static_cast<KZelObject*>(document)})
        o->Destroy();
}

// Every successful load adds a lock; an unload gives one back and stores the content only
// when the last goes.
TEST_F(DocumentTest, ContentLoadAndUnloadThroughThePeripheral)
{
    KZelDocument* document = KZelDocument::Create(mManager, "document");
    KZelObject* object = KZelObject::Create(document, "object");
    EXPECT_EQ(object->ContentUnload(), 0) << "no peripheral yet";
    // Lives on the stack while the document keeps its address, so it must outlast that use. Below,
    // the null peripheral replaces it.
    CountingPeripheral peripheral;
    document->SetPeripheral(&peripheral);

    // Each step is a call, u for unload or l for load, and its answer. The first unload stores and
    // gives 1, the second finds nothing loaded and gives 2. The loads restore (1) and then only
    // add a lock (2). With two locks held, the next unload just gives one back and answers 0, the
    // one after it stores again, and the last load restores.
    const int steps[][2] = {{'u', 1}, {'u', 2}, {'l', 1}, {'l', 2}, {'u', 0}, {'u', 1}, {'l', 1}};
    for (const auto& step : steps) {
        const int answer = step[0] == 'u' ? object->ContentUnload() : object->ContentLoad();
        EXPECT_EQ(answer, step[1]) << static_cast<char>(step[0]);
    }
    // Seven calls, but only the first and the sixth stored anything. The restores come from the
    // third and the seventh.
    EXPECT_EQ(peripheral.mStores, 2);
    EXPECT_EQ(peripheral.mRestores, 2);
    EXPECT_TRUE(object->ContentIsLoaded());

    document->SetPeripheral(NULL_PERIPHERAL);
    // The last load above left one lock, and this unload gives it back, so the content goes.
    EXPECT_EQ(object->ContentUnload(), 1);
    EXPECT_EQ(object->ContentLoad(), 0) << "the null peripheral keeps nothing";
    EXPECT_FALSE(object->ContentIsLoaded());
    object->Destroy();
    document->Destroy();
}

// What implementations realise: the criteria also takes environments and goes by runtime
// class; the shading-object test does not.
TEST_F(DocumentTest, ShadingObjectsAndTheirCriteria)
{
    // A class registered at run time below the light class, but built by KZelObject's own creator.
    // Going by class id it is a light, while its C++ type is just KZelObject, which is why the two
    // tests disagree about it.
    const kZelClassId customLight = mManager->Internal_RegisterZelClass(
        "CustomLight", KZelLight::ClassId, &KZelObject::SdkManagerCreate, nullptr, nullptr);
    KZelScene* scene = KZelScene::Create(mManager, "scene");
    struct Case
    {
        // A pointer, so the rows refer to the registered ids themselves. The local customLight
        // therefore has to outlive the table.
        const kZelClassId* mClass;
        bool mShading;
        bool mCriteria;
    };
    const Case cases[] = {
        {&KZelLight::ClassId, true, true},          {&KZelSurfacePhong::ClassId, true, true},
        {&KZelFileTexture::ClassId, true, true},    {&KZelEnvironment::ClassId, false, true},
        {&customLight, false, true},                {&KZelCamera::ClassId, false, false},
        {&KZelNode::ClassId, false, false},         {&KZelImplementation::ClassId, false, false},
    };
    const KZelCriteria criteria = KZelImplementationFilter::Criteria();
    int accepted = 0;
    for (const Case& c : cases) {
        SCOPED_TRACE(c.mClass->GetName());
        // Created inside the scene, so that each object is also one of the sources counted after
        // the loop.
        KZelObject* object = mManager->CreateNewObjectFromClassId(*c.mClass, "object", scene);
        ASSERT_NE(object, nullptr);
        EXPECT_EQ(KZelImplementationFilter::IsShadingObject(object), c.mShading);
        // The query is asked about the root property, which stands for the object as a whole.
        EXPECT_EQ(criteria.GetQuery()->IsValid(object->GetRootProperty()), c.mCriteria);
        accepted += c.mCriteria ? 1 : 0;
    }
    // Five rows are accepted by the criteria. The scene's own contents, such as its producer
    // cameras and their nodes, must add nothing to that.
    EXPECT_EQ(scene->GetSrcObjectCount(criteria), accepted);
    EXPECT_FALSE(KZelImplementationFilter::IsShadingObject(nullptr));
}

// Takes two implementations through adding, filtering, becoming the default and going away, then
// checks that the URL functions depend on a property named Url.
TEST_F(DocumentTest, ImplementationsFiltersAndUrl)
{
    KZelObject* object = KZelObject::Create(mManager, "object");
    KZelImplementation* glsl = KZelImplementation::Create(mManager, "glsl");
    KZelImplementation* hlsl = KZelImplementation::Create(mManager, "hlsl");
    glsl->Language.Set(KString("GLSL"));
    hlsl->Language.Set(KString("HLSL"));
    EXPECT_TRUE(object->AddImplementation(glsl));
    EXPECT_TRUE(object->AddImplementation(hlsl));
    // Made inside the object but never passed to AddImplementation, so it can't become the
    // default. The count of 2 below shows that it isn't listed either.
    EXPECT_FALSE(object->SetDefaultImplementation(KZelImplementation::Create(object, "not one")));

    const KZelImplementationFilter any;
    // A star accepts any value, while other text must match in case: "glsl" finds nothing, because
    // the language was set as "GLSL".
    const KZelImplementationFilter lower("*", "*", "glsl", "*");
    const KZelImplementationFilter upper("*", "*", "GLSL", "*");
    EXPECT_EQ(object->GetImplementationCount(&any), 2);
    EXPECT_EQ(object->GetImplementationCount(&lower), 0);
    EXPECT_EQ(object->GetImplementation(0, &lower), nullptr);
    EXPECT_EQ(object->GetImplementation(0, &upper), glsl);
    // The filter with only defaults accepts any implementation, but a plain object is none. Null
    // matches nothing either, so NotMatch answers true for it.
    EXPECT_FALSE(any.Match(object));
    EXPECT_TRUE(any.NotMatch(nullptr));
    EXPECT_TRUE(KZelNameFilter("hlsl").Match(hlsl));

    EXPECT_TRUE(object->SetDefaultImplementation(hlsl));
    // The default must not outlive its implementation. Taking glsl off the object below, without
    // destroying it, has to clear the default in the same way.
    hlsl->Destroy();
    EXPECT_FALSE(object->HasDefaultImplementation()) << "destroyed with its implementation";
    EXPECT_TRUE(object->SetDefaultImplementation(glsl));
    EXPECT_TRUE(object->RemoveImplementation(glsl));
    EXPECT_FALSE(object->HasDefaultImplementation());

    // Without the property there is nowhere to keep a URL: reading gives an empty text and setting
    // fails. Once a string property of that name exists, the same call succeeds.
    EXPECT_EQ(object->GetUrl(), "");
    char url[] = "file:///a.zel";
    EXPECT_FALSE(object->SetUrl(url));
    KZelProperty::Create(object, DTString, "Url", nullptr, false);
    EXPECT_TRUE(object->SetUrl(url));
    EXPECT_EQ(object->GetUrl(), "file:///a.zel");
    // The other implementation was destroyed above and must not be destroyed again here.
    object->Destroy();
    glsl->Destroy();
}
