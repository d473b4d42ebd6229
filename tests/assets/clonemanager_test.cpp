// Collecting an object's dependents and cloning a set of objects with their connections.

#include "../support/managerfixture.h"

#include "assets/kzelclonemanager.h"

#include <gtest/gtest.h>

#include <set>
#include <string>

using namespace zelsdk_2012_0;
using zeltest::ObjectTest;
using zeltest::Watcher;

namespace {

/// A class whose objects cannot be cloned.
class Unclonable : public KZelObjectClass<Unclonable, KZelObject>
{
public:
    // A null result makes this the object whose clone fails, so a test can see what the clone
    // manager does with a set that is only partly cloned.
    KZelObject* Clone(ECloneType, KZelObject*) const override { return nullptr; }

protected:
    // The class declares no creator of its own: SdkManagerCreate is inherited, and the friend lets
    // the base template reach the protected constructor.
    friend class KZelObjectClass<Unclonable, KZelObject>;
    Unclonable(KZelSdkManager& manager, const char* name) : KZelObjectClass<Unclonable, KZelObject>(manager, name) {}
};

// Adds to ObjectTest the class that refuses to clone, a criteria built on KZelObject, and views of
// sets and connections as standard sets, so that comparisons do not depend on the order in which
// objects were stored or connected.
class CloneTest : public ObjectTest
{
protected:
    void SetUp() override
    {
        // The base set-up comes first because the registration below goes through mManager; after
        // a fatal failure there the macro returns from here.
        ASSERT_NO_FATAL_FAILURE(ObjectTest::SetUp());
        Unclonable::ClassId = mManager->Internal_RegisterZelClass("Unclonable", KZelObject::ClassId,
                                                                  &Unclonable::SdkManagerCreate, nullptr, nullptr);
        ASSERT_TRUE(Unclonable::ClassId.IsValid());
        mAll = KZelCriteria::ObjectType(KZelObject::ClassId);
    }

    // Equal names merge into one entry, so a test must name its objects apart for the comparison
    // to show each of them.
    static std::set<std::string> Names(const KSet2<KZelObject*>& set)
    {
        std::set<std::string> names;
        for (auto it = set.Begin(); it != set.End(); ++it)
            names.insert(it->GetValue()->GetName());
        return names;
    }

    // An object connected twice counts once here, so the size of the result is the number of
    // distinct sources.
    static std::set<const KZelObject*> Sources(const KZelObject* object)
    {
        std::set<const KZelObject*> sources;
        for (int i = 0; i < object->GetSrcObjectCount(); ++i)
            sources.insert(object->GetSrcObject(i));
        return sources;
    }

    static std::set<const KZelObject*> Destinations(const KZelObject* object)
    {
        std::set<const KZelObject*> destinations;
        for (int i = 0; i < object->GetDstObjectCount(); ++i)
            destinations.insert(object->GetDstObject(i));
        return destinations;
    }

    // Made once the classes are registered.
    KZelCriteria mAll;
};

TEST_F(CloneTest, DependentsWalkStopsAtItsDepth)
{
    // a's property "Map" takes b; b takes c; a's "Color" is fed by d's "Out".
    Watcher* a = Make("a");
    Watcher* b = Make("b");
    Watcher* c = Make("c");
    Watcher* d = Make("d");
    ASSERT_TRUE(Add(a, "Map", DTString).ConnectSrcObject(b));
    ASSERT_TRUE(b->ConnectSrcObject(c));
    ASSERT_TRUE(Add(a, "Color", DTDouble).ConnectSrcProperty(Add(d, "Out", DTDouble)));

    const KZelDependenciesHelper helper;
    // Depths 1 to 255 walk; 0, -1 and 256 lie just outside that range and add nothing. Depth 1
    // finds b through the property "Map" and d as the owner of the property feeding "Color"; depth
    // 2 goes on from b to c. The returned count must match the set, which starts empty for each
    // depth.
    const struct
    {
        int mDepth;
        std::set<std::string> mAdded;
    } cases[] = {
        {0, {}}, {256, {}}, {-1, {}}, {1, {"b", "d"}}, {2, {"b", "c", "d"}}, {255, {"b", "c", "d"}},
    };
    for (const auto& c : cases) {
        KSet2<KZelObject*> set;
        EXPECT_EQ(helper.AddDependents(set, a, mAll, c.mDepth), static_cast<int>(c.mAdded.size())) << c.mDepth;
        EXPECT_EQ(Names(set), c.mAdded) << c.mDepth;
    }
    KSet2<KZelObject*> set;
    EXPECT_EQ(helper.AddDependents(set, nullptr, mAll, 1), 0);
}

TEST_F(CloneTest, MutualSourcesEndTheWalk)
{
    Watcher* a = Make("a");
    Watcher* b = Make("b");
    ASSERT_TRUE(a->ConnectSrcObject(b));
    ASSERT_TRUE(b->ConnectSrcObject(a));
    // The walk goes from a to b and from b back to a, so the starting object is itself added as a
    // dependent. With the largest depth allowed, a count of 2 shows that going round the loop
    // again adds nothing.
    KSet2<KZelObject*> set;
    EXPECT_EQ(KZelDependenciesHelper().AddDependents(set, a, mAll, KZelDependenciesHelper::sMaximumDepth), 2);
    EXPECT_EQ(Names(set), (std::set<std::string>{"a", "b"}));
}

TEST_F(CloneTest, CriteriaChoosesTheDependents)
{
    Watcher* a = Make("a");
    KZelObject* plain = KZelObject::Create(mManager, "plain");
    Watcher* fed = Make("fed");
    ASSERT_TRUE(a->ConnectSrcObject(plain));
    ASSERT_TRUE(Add(a, "Color", DTDouble).ConnectSrcProperty(Add(fed, "Out", DTDouble)));
    KSet2<KZelObject*> set;
    // Both objects are one step from a, but plain is a KZelObject and not a Watcher, so only fed,
    // reached as the owner of a source property, passes the criteria.
    const KZelCriteria watchers = KZelCriteria::ObjectType(Watcher::ClassId);
    EXPECT_EQ(KZelDependenciesHelper().AddDependents(set, a, watchers, 1), 1);
    EXPECT_EQ(Names(set), (std::set<std::string>{"fed"}));

    // No query: source objects are not counted and no owner is accepted.
    KSet2<KZelObject*> none;
    EXPECT_EQ(KZelDependenciesHelper().AddDependents(none, a, KZelCriteria(), 1), 0);
    plain->Destroy();
}

TEST_F(CloneTest, ElementsDefaultToReferenceClonesThatConnectNothing)
{
    // The policies are bit sets, and 0 asks for no connection at all. The clone pointer stays null
    // until Clone fills it in, so null after Clone means that this object was not cloned.
    const KZelCloneManager::CloneSetElement element;
    EXPECT_EQ(element.mType, KZelObject::eZelCloneReference);
    EXPECT_EQ(element.mSrcPolicy, 0);
    EXPECT_EQ(element.mExternalDstPolicy, 0);
    EXPECT_EQ(element.mObjectClone, nullptr);

    KZelCloneManager::CloneSet empty;
    EXPECT_TRUE(KZelCloneManager().Clone(empty));
}

// The original has a source inside the set and one outside, a destination inside and one
// outside, and a property fed by a property of the source inside the set.
TEST_F(CloneTest, PoliciesChooseTheClonesConnections)
{
    // In the source policy, bit 1 allows originals and bit 2 allows clones. With 3 the clone is
    // preferred where there is one: the inside source gives its clone, while the outside source,
    // having none, gives its original. For destinations only bit 1 has an effect, so policy 2
    // connects nothing and 3 acts like 1.
    const struct
    {
        int mSrc;
        int mDst;
        bool mCloneOfInside; ///< the clone of the source inside the set is a source
        bool mOriginalInside; ///< the original of the source inside the set is a source
        bool mOutside; ///< the source outside the set is a source
        bool mDestinationOutside;
    } cases[] = {
        {0, 0, false, false, false, false}, {1, 0, false, true, true, false}, {2, 0, true, false, false, false},
        {3, 0, true, false, true, false},   {0, 1, false, false, false, true}, {0, 2, false, false, false, false},
        {0, 3, false, false, false, true},  {3, 1, true, false, true, true},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE("source policy " + std::to_string(c.mSrc) + ", destination policy " + std::to_string(c.mDst));
        Watcher* original = Make("original");
        Watcher* inside = Make("inside");
        Watcher* outside = Make("outside");
        Watcher* holder = Make("holder");
        Watcher* user = Make("user");
        ASSERT_TRUE(original->ConnectSrcObject(inside));
        ASSERT_TRUE(original->ConnectSrcObject(outside));
        ASSERT_TRUE(holder->ConnectSrcObject(original));
        ASSERT_TRUE(user->ConnectSrcObject(original));
        // Connections between properties must follow the source policy just as connections between
        // objects do, which the checks on "Color" cover.
        ASSERT_TRUE(Add(original, "Color", DTDouble).ConnectSrcProperty(Add(inside, "Out", DTDouble)));

        KZelCloneManager::CloneSet set;
        // Only the original carries the policies under test. The other two elements keep the
        // defaults, so a connection found on the clone can come only from the original's element.
        set.Insert(original, KZelCloneManager::CloneSetElement(c.mSrc, c.mDst));
        set.Insert(inside, KZelCloneManager::CloneSetElement());
        set.Insert(user, KZelCloneManager::CloneSetElement());
        EXPECT_TRUE(KZelCloneManager().Clone(set));

        const KZelObject* clone = set.Find(original)->GetValue().mObjectClone;
        const KZelObject* insideClone = set.Find(inside)->GetValue().mObjectClone;
        const KZelObject* userClone = set.Find(user)->GetValue().mObjectClone;
        ASSERT_TRUE(clone && insideClone && userClone);
        const std::set<const KZelObject*> sources = Sources(clone);
        EXPECT_EQ(sources.count(insideClone) == 1, c.mCloneOfInside);
        EXPECT_EQ(sources.count(inside) == 1, c.mOriginalInside);
        EXPECT_EQ(sources.count(outside) == 1, c.mOutside);
        // The flags add up as 0 or 1, which rules out sources not named above. Policy 3, for
        // example, expects 1 + 0 + 1 = 2 sources.
        EXPECT_EQ(sources.size(), size_t(c.mCloneOfInside + c.mOriginalInside + c.mOutside));
        const std::set<const KZelObject*> destinations = Destinations(clone);
        EXPECT_EQ(destinations.count(holder) == 1, c.mDestinationOutside);
        EXPECT_EQ(destinations.count(user), 0u) << "a destination in the set is never copied";
        EXPECT_EQ(destinations.count(userClone), 0u) << "the user's own element connects nothing";

        const KZelProperty color = clone->FindProperty("Color");
        // Anything but exactly one source gives an invalid property, so the clone and original
        // branches fail on a missing or doubled connection. The clone bit is tested first because
        // it wins when both are set.
        const KZelProperty fedBy = color.GetSrcPropertyCount() == 1 ? color.GetSrcProperty(0) : KZelProperty();
        if (c.mSrc & KZelCloneManager::sConnectToClone)
            EXPECT_EQ(fedBy.GetZelObject(), insideClone);
        else if (c.mSrc & KZelCloneManager::sConnectToOriginal)
            EXPECT_EQ(fedBy.GetZelObject(), inside);
        else
            EXPECT_FALSE(fedBy.IsValid());
        EXPECT_EQ(original->GetSrcObjectCount(), 2) << "the original keeps its connections";
    }
}

TEST_F(CloneTest, FailedCloneFailsTheConnectionsThatNeedIt)
{
    Watcher* original = Make("original");
    const kZelClassId unclonable = Unclonable::ClassId;
    // The class id makes this an Unclonable although the static type is KZelObject; its address is
    // passed, hence the local variable above.
    KZelObject* stubborn = Make<KZelObject>("stubborn", nullptr, &unclonable);
    ASSERT_TRUE(original->ConnectSrcObject(stubborn));

    const int both = KZelCloneManager::sConnectToClone | KZelCloneManager::sConnectToOriginal;
    for (const int policy : {KZelCloneManager::sConnectToClone, both}) {
        KZelCloneManager::CloneSet set;
        set.Insert(original, KZelCloneManager::CloneSetElement(policy, 0));
        set.Insert(stubborn, KZelCloneManager::CloneSetElement(policy, 0));
        // One failed clone makes the whole call return false, yet the remaining elements are still
        // cloned, as the non-null clone of the original shows.
        EXPECT_FALSE(KZelCloneManager().Clone(set));
        EXPECT_EQ(set.Find(stubborn)->GetValue().mObjectClone, nullptr);
        const KZelObject* clone = set.Find(original)->GetValue().mObjectClone;
        ASSERT_NE(clone, nullptr);
        // Without a clone to connect, only a policy that allows the original falls back to it.
        EXPECT_EQ(Sources(clone).count(stubborn) == 1, policy == both) << policy;
    }
}

TEST_F(CloneTest, AddDependentsKeepsTheElementsAlreadyInTheSet)
{
    Watcher* a = Make("a");
    Watcher* b = Make("b");
    Watcher* c = Make("c");
    ASSERT_TRUE(a->ConnectSrcObject(b));
    ASSERT_TRUE(b->ConnectSrcObject(c));
    KZelCloneManager::CloneSet set;
    set.Insert(a, KZelCloneManager::CloneSetElement(1, 0));
    set.Insert(c, KZelCloneManager::CloneSetElement(2, 1, KZelObject::eZelCloneCopy));
    // Depth 1 reaches only b, which takes the given element with source policy 3. The starting
    // object a keeps its own policy 1, and c, two steps away, keeps its policy 2 and its copy
    // type.
    KZelCloneManager().AddDependents(set, a, KZelCloneManager::CloneSetElement(3, 0), mAll, 1);
    ASSERT_EQ(set.GetSize(), 3);
    EXPECT_EQ(set.Find(a)->GetValue().mSrcPolicy, 1);
    EXPECT_EQ(set.Find(b)->GetValue().mSrcPolicy, 3);
    EXPECT_EQ(set.Find(c)->GetValue().mSrcPolicy, 2);
    EXPECT_EQ(set.Find(c)->GetValue().mType, KZelObject::eZelCloneCopy);
}

} // namespace
