/*
 * Exercises the state an object carries: unique ID, names, flags, update count, user data, its
 * document and scene, clones, stored content and change events. The fixture supplies the manager
 * and Make. Objects created in other ways are mostly added to mObjects by hand, while those of a
 * second manager are destroyed in the test, before that manager. Connections do much of the work,
 * because an object gets its document through them and reaches the peripheral for its content
 * through that document.
 */
#include "../support/managerfixture.h"

#include "assets/kzellibrary.h"
#include "core/kzelperipheral.h"
#include "core/kzelstream.h"
#include "object/kzelcollection.h"
#include "scene/kzelscene.h"

#include <cstring>

namespace zeltest {

namespace {

/// A peripheral whose store and restore succeed (or fail, when told to).
class CountingPeripheral : public KZelPeripheral
{
public:
    void Clear() override {}
    // The call is counted before the answer, so failed attempts count as well.
    bool StoreContent(KZelObject*) override
    {
        ++mStores;
        return mWorks;
    }
    bool RestoreContent(KZelObject*) override
    {
        ++mRestores;
        return mWorks;
    }
    // Any object is accepted, which leaves mWorks alone to decide whether a store or restore
    // succeeds.
    bool CanStore(KZelObject* object) override { return object != nullptr; }
    bool CanRestore(KZelObject* object) override { return object != nullptr; }

    bool mWorks = true;
    int mStores = 0;
    int mRestores = 0;
};

/// A property-changed listener.
class ChangeListener : public kzelevents::KZelListener
{
public:
    // The property is copied out of the event, so the list stays usable after the event has ended.
    void OnChange(const KZelObjectPropertyChanged* event) { mChanged.push_back(event->GetProperty()); }
    std::vector<KZelProperty> mChanged;
};

} // namespace

using ObjectStateTest = ObjectTest;

// A fresh process numbers its first object 0, and the ids go on across managers.
TEST(ObjectIdTest, FirstObjectOfAProcessIsZero)
{
    // The check runs in a process of its own, made anew, where no object was made before.
    testing::FLAGS_gtest_death_test_style = "threadsafe";
    // The child reports only through its exit status, 0 when the IDs were as expected. It checks
    // the library for ID 0 and the three objects only relative to each other, since creating
    // managers uses up IDs as well. Objects are destroyed before the managers they belong to.
    EXPECT_EXIT(
        {
            KZelSdkManager* one = KZelSdkManager::Create();
            KZelSdkManager* two = KZelSdkManager::Create();
            KZelObject* first = KZelObject::Create(one, "first");
            KZelObject* second = KZelObject::Create(two, "second");
            KZelObject* third = KZelObject::Create(one, "third");
            // The first manager's root library is the first object of all.
            const KZelObject* library = one->GetRootLibrary();
            const bool counted = library && library->GetUniqueID() == 0 && first && second && third &&
                                 second->GetUniqueID() == first->GetUniqueID() + 1 &&
                                 third->GetUniqueID() == first->GetUniqueID() + 2;
            for (KZelObject* object : {third, second, first}) {
                // A creation may have failed; then counted is already false, and the cleanup must
                // still get through.
                if (object)
                    object->Destroy();
            }
            two->Destroy();
            one->Destroy();
            // Straight out: the leak check at exit belongs to the parent process.
            std::_Exit(counted ? 0 : 1);
        },
        testing::ExitedWithCode(0), "");
}

TEST_F(ObjectStateTest, UniqueIdsCountAcrossManagers)
{
    KZelSdkManager* second = KZelSdkManager::Create();
    ASSERT_NE(second, nullptr);
    KZelObject* a = Make("a");
    // Created between two objects of the fixture's manager. A counter per manager would give a and
    // c neighbouring IDs instead of leaving one for b.
    KZelObject* b = KZelObject::Create(second, "b");
    ASSERT_NE(b, nullptr);
    KZelObject* c = Make("c");
    EXPECT_EQ(b->GetUniqueID(), a->GetUniqueID() + 1);
    EXPECT_EQ(c->GetUniqueID(), a->GetUniqueID() + 2);
    // Must go before its manager, which ends on the next line, so it is not entered in mObjects.
    b->Destroy();
    second->Destroy();

}

TEST_F(ObjectStateTest, NamesAndNameSpaces)
{
    // A null name is taken as an empty one.
    KZelObject* nameless = Make(nullptr);
    EXPECT_STREQ(nameless->GetName(), "");
    EXPECT_STREQ(nameless->GetInitialName(), "");

    KZelObject* object = Make("first");
    // Only the current name changes; SetInitialName further down overwrites both.
    object->SetName("second");
    EXPECT_STREQ(object->GetName(), "second");
    EXPECT_STREQ(object->GetInitialName(), "first");
    object->SetInitialName("third");
    EXPECT_STREQ(object->GetName(), "third");
    EXPECT_STREQ(object->GetInitialName(), "third");

    object->SetName("outer:inner:base");
    // The namespace is cut off the front of the name together with the colon: outer:inner:base
    // leaves base.
    object->SetNameSpace("outer:inner");
    EXPECT_STREQ(object->GetNameOnly(), "base");
    EXPECT_STREQ(object->GetNameSpaceOnly(), "outer:inner");
    // A name that does not hold its namespace is answered whole.
    object->SetName("plain");
    EXPECT_STREQ(object->GetNameOnly(), "plain");

    // Parts are expected innermost first, so a:b:c gives c, b, a. A colon at either end adds an
    // empty part, while an empty namespace has no parts at all.
    const struct
    {
        const char* mNameSpace;
        std::vector<std::string> mParts;
    } spaces[] = {
        {"", {}}, {"one", {"one"}}, {"a:b:c", {"c", "b", "a"}}, {"a:", {"", "a"}}, {":a", {"a", ""}},
    };
    for (const auto& s : spaces) {
        object->SetNameSpace(s.mNameSpace);
        // The caller owns the strings in the array, so each is copied, destructed and then
        // released with the SDK's function.
        KArrayTemplate<KString*> parts = object->GetNameSpaceArray(':');
        std::vector<std::string> got;
        for (int i = 0; i < parts.GetCount(); ++i) {
            got.push_back(parts.GetAt(i)->Buffer());
            parts.GetAt(i)->~KString();
            ZelSdkFree(parts.GetAt(i));
        }
        EXPECT_EQ(got, s.mParts) << s.mNameSpace;
    }

    // StripPrefix cuts after the first "::" and RemovePrefix after the last. A name without a
    // prefix comes back whole from both.
    EXPECT_STREQ(KZelObject::StripPrefix("Model::Sub::Name"), "Sub::Name");
    // A writable array, not a literal, because RemovePrefix is given a char pointer it could write
    // through.
    char prefixed[] = "Model::Sub::Name";
    EXPECT_STREQ(KZelObject::RemovePrefix(prefixed), "Name");
    char plain[] = "Name";
    EXPECT_STREQ(KZelObject::StripPrefix("Name"), "Name");
    EXPECT_STREQ(KZelObject::RemovePrefix(plain), "Name");

    // The prefix is the runtime class's (a collection's own).
    KZelCollection* collection = KZelCollection::Create(mManager, "Group");
    ASSERT_NE(collection, nullptr);
    mObjects.push_back(collection);
    EXPECT_STREQ(collection->GetNameWithNameSpacePrefix(), "Collection::Group");
    EXPECT_STREQ(object->GetNameWithNameSpacePrefix(), "plain");
}

TEST_F(ObjectStateTest, FlagsUpdateIdAndUserData)
{
    Watcher* object = Make("object");
    // Bit 20, the content flag, is the one flag a new object has.
    EXPECT_EQ(object->GetObjectFlags(), 0x100000u);
    EXPECT_TRUE(object->ContentIsLoaded());
    object->SetObjectFlags(KZelObject::eZelObjectFlagInternal, true);
    EXPECT_TRUE(object->GetObjectFlags(static_cast<KZelObject::EObjectFlag>(0x3)));
    object->SetObjectFlags(KZelObject::eZelObjectFlagInternal, false);
    // Clearing a flag brings back the starting word exactly, with the content bit untouched.
    EXPECT_EQ(object->GetObjectFlags(), 0x100000u);

    // The count starts below zero, so the first change brings it to 0.
    EXPECT_EQ(object->GetUpdateId(), -1);
    KZelProperty number = Add(object, "Number", DTDouble);
    const double one = 1.0;
    ASSERT_TRUE(number.Set(&one, eZelTypeDouble));
    EXPECT_EQ(object->GetUpdateId(), 0);
    // Each connect and disconnect raises it once, before the change.
    Watcher* member = Make("member", object);
    EXPECT_EQ(object->GetUpdateId(), 1);
    object->DisconnectSrcObject(member);
    EXPECT_EQ(object->GetUpdateId(), 2);

    int first = 1;
    int second = 2;
    const uint64_t key = 42;
    EXPECT_EQ(object->GetUserDataPtr(key), nullptr);
    EXPECT_TRUE(object->SetUserDataPtr(key, &first));
    // Setting a key again replaces its pointer.
    EXPECT_TRUE(object->SetUserDataPtr(key, &second));
    // Without a key the pointer is filed under the object's own unique ID, as the lookup by that
    // ID below shows.
    EXPECT_TRUE(object->SetUserDataPtr(&first));
    EXPECT_EQ(object->GetUserDataPtr(key), &second);
    EXPECT_EQ(object->GetUserDataPtr(), &first);
    EXPECT_EQ(object->GetUserDataPtr(object->GetUniqueID()), &first);
    EXPECT_EQ(member->GetUserDataPtr(), nullptr);
}

// An object put into a scene finds it as its scene and its document, and takes its
// document to what it owns.
TEST_F(ObjectStateTest, SceneAndDocumentThroughConnections)
{
    KZelScene* scene = KZelScene::Create(mManager, "scene");
    ASSERT_NE(scene, nullptr);
    mObjects.push_back(scene);
    KZelDocument* document = KZelDocument::Create(mManager, "document");
    ASSERT_NE(document, nullptr);
    mObjects.push_back(document);

    Watcher* owner = Make("owner");
    Watcher* owned = Make("owned", owner);
    EXPECT_EQ(owner->GetScene(), nullptr);
    EXPECT_EQ(owner->GetDocument(), nullptr);

    // Connecting the owner also reaches what it already owns. A scene is a document itself, so
    // both getters answer the same object.
    ASSERT_TRUE(scene->ConnectSrcObject(owner));
    EXPECT_EQ(owner->GetScene(), scene);
    EXPECT_EQ(owner->GetDocument(), scene);
    EXPECT_EQ(owned->GetDocument(), scene);
    EXPECT_EQ(owned->GetScene(), scene);

    // Another document does not take an object that has one.
    owner->SetDocument(document);
    EXPECT_EQ(owner->GetDocument(), scene);
    // Giving up the old document comes first; only then is another one accepted.
    owner->SetDocument(nullptr);
    EXPECT_EQ(owner->GetDocument(), nullptr);
    owner->SetDocument(document);
    EXPECT_EQ(owner->GetDocument(), document);
    // SetDocument changes this one object. What it owns keeps the scene, unlike after a
    // connection.
    EXPECT_EQ(owned->GetDocument(), scene);

    // Created into a container that has a document, an object joins it.
    Watcher* late = Make("late", owner);
    EXPECT_EQ(late->GetDocument(), document);
    // Its document is not a scene, so there is none to answer, although the owner was connected to
    // one earlier.
    EXPECT_EQ(late->GetScene(), nullptr);
}

TEST_F(ObjectStateTest, CloneByCopyAndByReference)
{
    Watcher* original = Make("original");
    KZelProperty number = Add(original, "Number", DTDouble);
    KZelProperty text = Add(original, "Text", DTString);
    KZelProperty reference = Add(original, "Target", DTReferenceObject);
    // A child of Number, there to show that cloning also goes below the top level of properties.
    KZelProperty nested = KZelProperty::Create(number, DTInteger, "Nested");
    const double two = 2.0;
    const KString words("words");
    const int three = 3;
    ASSERT_TRUE(number.Set(&two, eZelTypeDouble));
    ASSERT_TRUE(text.Set(&words, eZelTypeString));
    ASSERT_TRUE(nested.Set(&three, eZelTypeInt));
    ASSERT_TRUE(reference.ConnectSrcObject(Make("target")));
    // Makes the two names differ, so that the copy can be checked for both.
    original->SetName("renamed");

    Watcher* container = Make("container");
    KZelObject* copy = original->Clone(KZelObject::eZelCloneCopy, container);
    ASSERT_NE(copy, nullptr);
    mObjects.push_back(copy);
    EXPECT_EQ(copy->GetClassId(), Watcher::ClassId);
    EXPECT_STREQ(copy->GetName(), "renamed");
    EXPECT_STREQ(copy->GetInitialName(), "original");
    EXPECT_TRUE(container->IsConnectedSrcObject(copy));
    EXPECT_FALSE(copy->IsAReferenceTo());
    // A reference's value is its connections, which a copy does not take.
    EXPECT_FALSE(copy->FindProperty("Target").IsValid());
    double read = 0.0;
    // Get converts nothing here: the value is read in the type it was stored in. The path below
    // uses "|" to step from a property to its child.
    EXPECT_TRUE(copy->FindPropertyHierarchical("Number").Get(&read, eZelTypeDouble));
    EXPECT_EQ(read, 2.0);
    int nestedRead = 0;
    EXPECT_TRUE(copy->FindPropertyHierarchical("Number|Nested").Get(&nestedRead, eZelTypeInt));
    EXPECT_EQ(nestedRead, 3);
    // Writing 5 into the copy must leave the original at 2, so the two do not share values.
    const double five = 5.0;
    ASSERT_TRUE(copy->FindProperty("Number").Set(&five, eZelTypeDouble));
    ASSERT_TRUE(original->FindProperty("Number").Get(&read, eZelTypeDouble));
    EXPECT_EQ(read, 2.0);

    // No container is given this time, so the new object is tied to its source only by the
    // reference.
    KZelObject* ref = original->Clone(KZelObject::eZelCloneReference);
    ASSERT_NE(ref, nullptr);
    mObjects.push_back(ref);
    EXPECT_TRUE(ref->IsAReferenceTo());
    EXPECT_EQ(ref->GetReferenceTo(), original);
    EXPECT_EQ(original->GetReferencedByCount(), 1);
    EXPECT_EQ(original->GetReferencedBy(0), ref);
    EXPECT_EQ(original->GetReferencedBy(1), nullptr);
    KZelProperty refNumber = ref->FindProperty("Number");
    // Nothing is set on the reference yet, so it reads through to the original: after 6 is written
    // there, it reads 6 as well.
    EXPECT_FALSE(refNumber.Modified());
    const double six = 6.0;
    ASSERT_TRUE(number.Set(&six, eZelTypeDouble));
    ASSERT_TRUE(refNumber.Get(&read, eZelTypeDouble));
    EXPECT_EQ(read, 6.0);
    // A write to the reference gives it a value of its own and does not travel back; the original
    // stays at 6.
    ASSERT_TRUE(refNumber.Set(&five, eZelTypeDouble));
    ASSERT_TRUE(number.Get(&read, eZelTypeDouble));
    EXPECT_EQ(read, 6.0);

    // A value that is neither of the two clone types is answered with null.
    EXPECT_EQ(original->Clone(static_cast<KZelObject::ECloneType>(2)), nullptr);
}

// A clone by reference starts from its source's whole flag word, high bits and a cleared
// content bit included; a clone by copy starts from a new object's word.
TEST_F(ObjectStateTest, CloneByReferenceTakesTheWholeFlagWord)
{
    Watcher* original = Make("original");
    const unsigned int flags = 0x80A0A5A5u; // persistent and high bits; bit 20 (content) clear
    // With one argument the whole word is replaced, which is how the content bit can be cleared
    // here.
    original->SetObjectFlags(flags);
    ASSERT_EQ(original->GetObjectFlags(), flags);

    KZelObject* reference = original->Clone(KZelObject::eZelCloneReference);
    ASSERT_NE(reference, nullptr);
    mObjects.push_back(reference);
    EXPECT_EQ(reference->GetObjectFlags(), flags);

    KZelObject* copy = original->Clone(KZelObject::eZelCloneCopy);
    ASSERT_NE(copy, nullptr);
    mObjects.push_back(copy);
    EXPECT_EQ(copy->GetObjectFlags(), unsigned(KZelObject::eZelObjectFlagContentLoaded));
}

// The content lock count decides when content really goes to the peripheral.
TEST_F(ObjectStateTest, ContentThroughTheDocumentsPeripheral)
{
    Watcher* object = Make("object");
    // Without a document there is nowhere to store to, and both calls answer 0. A document without
    // a peripheral, as below, changes nothing.
    EXPECT_EQ(object->ContentUnload(), 0);
    EXPECT_EQ(object->ContentLoad(), 0);

    KZelDocument* document = KZelDocument::Create(mManager, "document");
    ASSERT_NE(document, nullptr);
    mObjects.push_back(document);
    ASSERT_TRUE(document->ConnectSrcObject(object));
    EXPECT_EQ(object->ContentUnload(), 0);
    CountingPeripheral peripheral;
    document->SetPeripheral(&peripheral);

    // The first unload stores the content and the second only raises the count. One load is then
    // enough to restore it, and another load again only counts. The next unload answers 0 and
    // leaves the content in place, and the last one stores it again. That makes two stores and one
    // restore for six calls.
    const struct
    {
        bool mLoad;
        int mAnswer;
        bool mLoaded;
    } steps[] = {
        {false, 1, false}, {false, 2, false}, {true, 1, true}, {true, 2, true}, {false, 0, true}, {false, 1, false},
    };
    for (const auto& step : steps) {
        EXPECT_EQ(step.mLoad ? object->ContentLoad() : object->ContentUnload(), step.mAnswer);
        EXPECT_EQ(object->ContentIsLoaded(), step.mLoaded);
    }
    EXPECT_EQ(peripheral.mStores, 2);
    EXPECT_EQ(peripheral.mRestores, 1);

    // The content is unloaded at this point. When the restore fails, the load answers 0 and the
    // object must not claim to be loaded.
    peripheral.mWorks = false;
    EXPECT_EQ(object->ContentLoad(), 0);
    EXPECT_FALSE(object->ContentIsLoaded());
    // The peripheral is a local variable and the document outlives it, so the link has to be taken
    // away first.
    document->SetPeripheral(nullptr);
}

/// Content that goes through the temporary-file peripheral and comes back.
class Payload : public KZelObjectClass<Payload, Watcher>
{
public:
    // Success means that every byte was written; a short write counts as a failure.
    bool ContentWriteTo(KZelStream& stream) const override
    {
        return stream.Write(&mValue, sizeof(mValue)) == sizeof(mValue);
    }
    bool ContentReadFrom(const KZelStream& stream) override
    {
        // Reading moves the stream on, so Read is not available on the const reference passed in.
        return const_cast<KZelStream&>(stream).Read(&mValue, sizeof(mValue)) == sizeof(mValue);
    }
    // Wipes the value once it is stored. The 1234 seen after loading can therefore only come from
    // the peripheral.
    void ContentClear() override { mValue = 0; }

    int mValue = 0;

protected:
    // The constructor is protected, and the base template needs this access to build the object.
    friend class KZelObjectClass<Payload, Watcher>;
    Payload(KZelSdkManager& manager, const char* name) : KZelObjectClass<Payload, Watcher>(manager, name) {}
};

TEST_F(ObjectStateTest, ContentReachesThePeripheralsOfTheCore)
{
    // Registration has to come before Make, which creates the object through its class ID.
    Payload::ClassId = mManager->Internal_RegisterZelClass("Payload", Watcher::ClassId, &Payload::SdkManagerCreate,
                                                           nullptr, nullptr);
    KZelDocument* document = KZelDocument::Create(mManager, "document");
    ASSERT_NE(document, nullptr);
    mObjects.push_back(document);
    document->SetPeripheral(TMPFILE_PERIPHERAL);
    // Created inside the document, whose peripheral it uses for its content.
    Payload* payload = Make<Payload>("payload", document);
    payload->mValue = 1234;

    EXPECT_EQ(payload->ContentUnload(), 1);
    EXPECT_EQ(payload->mValue, 0);
    EXPECT_EQ(payload->ContentLoad(), 1);
    EXPECT_EQ(payload->mValue, 1234);
    // This peripheral does not belong to the test, so what was stored in it is cleared away here.
    TMPFILE_PERIPHERAL->Clear();
}

TEST_F(ObjectStateTest, PropertyChangeReachesListener)
{
    Watcher* object = Make("object");
    KZelProperty number = Add(object, "Number", DTDouble);
    ChangeListener listener;
    ASSERT_NE(listener.Bind(*object, &ChangeListener::OnChange), nullptr);
    const double value = 1.5;
    ASSERT_TRUE(number.Set(&value, eZelTypeDouble));
    double read = 0.0;
    ASSERT_TRUE(number.Get(&read, eZelTypeDouble));
    // A refused write is not a change; a failed one still is announced as written.
    object->mRefusedNotify = KZelObject::eZelPropertyNotifyPreSet;
    EXPECT_FALSE(number.Set(&value, eZelTypeDouble));
    object->mRefusedNotify = -1;
    // One entry for three calls: neither the read nor the refused write adds one. It stops the
    // test on failure because the next line uses the first entry.
    ASSERT_EQ(listener.mChanged.size(), 1u);
    EXPECT_TRUE(listener.mChanged[0] == number);
}

// Copy takes names and values from an object of exactly its class only.
TEST_F(ObjectStateTest, CopyNeedsTheSameClass)
{
    Watcher* source = Make("source");
    KZelProperty number = Add(source, "Number", DTDouble);
    const double two = 2.0;
    ASSERT_TRUE(number.Set(&two, eZelTypeDouble));
    // Derived from the source's class, which is not enough: nothing is copied, not even the name,
    // and the two compare unequal.
    SubWatcher* other = Make<SubWatcher>("other");
    other->Copy(*source);
    EXPECT_STREQ(other->GetName(), "other");
    EXPECT_FALSE(other->FindProperty("Number").IsValid());
    EXPECT_FALSE(*other == *source);

    Watcher* same = Make("same");
    // Copying an object onto itself must leave it as it was.
    same->Copy(*same);
    EXPECT_STREQ(same->GetName(), "same");
    same->Copy(*source);
    EXPECT_STREQ(same->GetName(), "source");
    EXPECT_TRUE(*same == *source);
}

} // namespace zeltest
