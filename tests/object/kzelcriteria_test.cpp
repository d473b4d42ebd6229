/*
 * Checks KZelCriteria filters and the KZelQuery objects behind them: what they accept, when two of
 * them count as equal, and who keeps them alive. Most tests start from one container with three
 * sources and ask the same question twice, once of the query directly and once through the
 * container's lookups, so that the two paths must agree. Query equality matters because a
 * connection point keeps filtered views and reuses one only for an equal query. The last test
 * leaves the container out and asks for class criteria from several threads at once.
 */
#include "../support/managerfixture.h"

#include "object/kzelcollection.h"

#include "core/kzelmemoryallocator.h"
#include "object/kzelpropertypage.h"

#include <atomic>
#include <new>
#include <string>
#include <thread>

namespace zeltest {

// Gives the container two object sources, a Watcher and a SubWatcher, and one property source.
// Object lookups on it therefore find at most two results, while a query asked directly can accept
// three.
class CriteriaTest : public ObjectTest
{
protected:
    void SetUp() override
    {
        ObjectTest::SetUp();
        mContainer = Make("container");
        mBase = Make("base", mContainer);
        mDerived = Make<SubWatcher>("derived", mContainer);
        // This object only owns the child property and is not itself connected to the container,
        // so it must not turn up in any count.
        mOther = Make("other");
        mChild = Add(mOther, "Child", DTDouble);
        ASSERT_TRUE(mContainer->ConnectSrcProperty(mChild));
    }

    /// What passes among the container's three sources: base, derived, child property.
    std::string Passing(const KZelCriteria& criteria)
    {
        std::string passing;
        // A criteria without query gives "none", which keeps it apart from a query that accepts
        // nothing and gives an empty string.
        KZelQuery* query = criteria.GetQuery();
        if (!query)
            return "none";
        // The order here fixes the order of the words in the result, and each word ends in a
        // space. Expected strings must follow both, as in "base derived child ".
        const KZelProperty candidates[] = {mBase->GetRootProperty(), mDerived->GetRootProperty(), mChild};
        const char* names[] = {"base ", "derived ", "child "};
        for (int i = 0; i < 3; ++i) {
            // All three are offered with the same stored type, so only a connection-type criteria
            // depends on it. Type 0 accepts 0x6, as the table in ConnectionTypeFollowsItsMask
            // shows.
            if (query->IsValid(candidates[i], static_cast<kZelConnectionType>(0x6)))
                passing += names[i];
        }
        return passing;
    }

    Watcher* mContainer = nullptr;
    Watcher* mBase = nullptr;
    SubWatcher* mDerived = nullptr;
    Watcher* mOther = nullptr;
    KZelProperty mChild;
};

TEST_F(CriteriaTest, ObjectTypeSharesOneQueryObjectIsAComparesEqual)
{
    const KZelCriteria first = KZelCriteria::ObjectType(Watcher::ClassId);
    const KZelCriteria second = KZelCriteria::ObjectType(Watcher::ClassId);
    // Class criteria come from a cache, so the same class yields the same pointer. ObjectIsA below
    // builds a new query each time and relies on IsEqual instead.
    EXPECT_EQ(first.GetQuery(), second.GetQuery());
    EXPECT_NE(first.GetQuery(), KZelCriteria::ObjectType(SubWatcher::ClassId).GetQuery());

    const KZelCriteria a = KZelCriteria::ObjectIsA(Watcher::ClassId);
    const KZelCriteria b = KZelCriteria::ObjectIsA(Watcher::ClassId);
    EXPECT_NE(a.GetQuery(), b.GetQuery());
    EXPECT_TRUE(a.GetQuery()->IsEqual(b.GetQuery()));
    EXPECT_FALSE(a.GetQuery()->IsEqual(KZelCriteria::ObjectIsA(SubWatcher::ClassId).GetQuery()));
    // The same class is not enough for equality: an exact-class query and a class-or-derived query
    // differ in kind.
    EXPECT_FALSE(a.GetQuery()->IsEqual(first.GetQuery()));

    // Equal criteria built twice share one filtered view of a point.
    const KZelPropertyHandle& root = mContainer->GetPropertyHandle();
    KZelConnectionPoint& point =
        root.GetPage()->FindPropertyItem<KZelPropertyConnect>(root.GetId())->GetConnectionPoint();
    // Starts without views, so that the counts below come from these lookups alone.
    point.SubConnectRemoveAll();
    EXPECT_EQ(mContainer->GetSrcObjectCount(a || KZelCriteria::ObjectType(SubWatcher::ClassId)), 2);
    const int views = point.GetSubConnectCount();
    // The criteria built from b is another query object, but it equals the one built from a
    // operand by operand, so the existing view is found and the count stays put.
    EXPECT_EQ(mContainer->GetSrcObjectCount(b || KZelCriteria::ObjectType(SubWatcher::ClassId)), 2);
    EXPECT_EQ(point.GetSubConnectCount(), views);
    // The two classes swap places between the operands. The answer is again 2, yet a new view must
    // appear, because views are told apart by query and not by result.
    EXPECT_EQ(mContainer->GetSrcObjectCount(KZelCriteria::ObjectIsA(SubWatcher::ClassId) ||
                                            KZelCriteria::ObjectType(Watcher::ClassId)),
              2);
    EXPECT_EQ(point.GetSubConnectCount(), views + 1);
}

namespace {

/// Accepts every far end and, like the base, equals no query, itself included.
class UnequalQuery : public KZelQuery
{
public:
    // The object is built in memory from the SDK allocator and starts with one reference, which
    // the caller gives back through Unref.
    static UnequalQuery* Create() { return new (ZelSdkMalloc(sizeof(UnequalQuery))) UnequalQuery; }
};

} // namespace

// A filter handed in again finds the view it made only when its query equals itself.
TEST_F(CriteriaTest, AFilterFindsItsOwnViewOnlyWhenItsQueryEqualsItself)
{
    const KZelPropertyHandle& root = mContainer->GetPropertyHandle();
    KZelConnectionPoint& point =
        root.GetPage()->FindPropertyItem<KZelPropertyConnect>(root.GetId())->GetConnectionPoint();
    const KZelCriteria shared = KZelCriteria::ObjectType(Watcher::ClassId);
    UnequalQuery* unequal = UnequalQuery::Create();
    ASSERT_NE(unequal, nullptr);
    // The class query accepts base and derived and makes one view for two calls. The unequal query
    // also accepts the child property, giving 3, and makes a second view because the first is not
    // recognised as its own.
    const struct
    {
        KZelQuery* query;
        int sources;
        int newViews;
    } cases[] = {{shared.GetQuery(), 2, 1}, {unequal, 3, 2}};
    for (const auto& c : cases) {
        point.SubConnectRemoveAll();
        EXPECT_EQ(point.GetSrcCount(c.query->GetFilter()), c.sources);
        // The repeated call is the point of the test: it either finds the view of the call before
        // or adds another.
        EXPECT_EQ(point.GetSrcCount(c.query->GetFilter()), c.sources);
        EXPECT_EQ(point.GetSubConnectCount(), c.newViews) << c.query->GetUniqueId();
    }
    // Views built on the unequal query's filter go first, while the test still holds its reference
    // to that query.
    point.SubConnectRemoveAll();
    unequal->Unref();
}

// Operands are compared kind by kind: a property query inside an operator is not equal to
// an object query in the same place.
TEST_F(CriteriaTest, OperatorsCompareTheKindsOfTheirOperands)
{
    const KZelCriteria objects = KZelCriteria::ObjectType(KZelObject::ClassId);
    const KZelCriteria withProperty = objects && KZelCriteria::Property();
    const KZelCriteria withClass = objects && KZelCriteria::ObjectType(Watcher::ClassId);
    // Equality is asked from both sides, since each operator runs its own comparison against the
    // other's operands.
    EXPECT_FALSE(withProperty.GetQuery()->IsEqual(withClass.GetQuery()));
    EXPECT_FALSE(withClass.GetQuery()->IsEqual(withProperty.GetQuery()));
    EXPECT_TRUE(withProperty.GetQuery()->IsEqual((objects && KZelCriteria::Property()).GetQuery()));
    EXPECT_FALSE((!objects).GetQuery()->IsEqual((!KZelCriteria::Property()).GetQuery()));
    // The operands match here and only the operator differs, which must be enough to make the
    // queries unequal.
    EXPECT_FALSE((objects || KZelCriteria::Property()).GetQuery()->IsEqual(withProperty.GetQuery()));

    // Different answers therefore get different views.
    EXPECT_EQ(mContainer->GetSrcObjectCount(withProperty), 0);
    // Nothing is both object and property, so the lookup before gives 0. Were the two filters
    // taken for equal, this one could be answered from that empty view instead of giving 2.
    EXPECT_EQ(mContainer->GetSrcObjectCount(withClass), 2);
}

TEST_F(CriteriaTest, AcceptanceByKindAndCombination)
{
    const KZelCriteria anyObject = KZelCriteria::ObjectType(KZelObject::ClassId);
    const KZelCriteria watchers = KZelCriteria::ObjectType(Watcher::ClassId);
    const KZelCriteria exactWatchers = KZelCriteria::ObjectIsA(Watcher::ClassId);
    const KZelCriteria subs = KZelCriteria::ObjectType(SubWatcher::ClassId);
    const KZelCriteria properties = KZelCriteria::Property();
    // Each row names the sources that pass, spelled as Passing builds them. For "not (exact or
    // property)", the exact class takes base and the property criteria takes child, so only
    // derived is left.
    const struct
    {
        const char* mName;
        KZelCriteria mCriteria;
        const char* mPassing;
    } cases[] = {
        {"any object", anyObject, "base derived "},
        {"class and derived", watchers, "base derived "},
        {"exact class", exactWatchers, "base "},
        {"derived class", subs, "derived "},
        {"property", properties, "child "},
        {"not property", !properties, "base derived "},
        {"object or property", anyObject || properties, "base derived child "},
        {"not derived", !subs, "base child "},
        {"exact and derived", exactWatchers && subs, ""},
        {"exact or derived", exactWatchers || subs, "base derived "},
        {"not (exact or property)", !(exactWatchers || properties), "derived "},
        {"type 0 and property", KZelCriteria::ConnectionType(eZelConnectionNone) && properties, "child "},
    };
    for (const auto& c : cases) {
        EXPECT_EQ(Passing(c.mCriteria), c.mPassing) << c.mName;
        // The object lookups agree with the query.
        const std::string passing = c.mPassing;
        // The child is left out of the sum because object lookups do not return properties: "base
        // child " gives 1, and "child " gives 0.
        const int objects = (passing.find("base") != std::string::npos) + (passing.find("derived") != std::string::npos);
        EXPECT_EQ(mContainer->GetSrcObjectCount(c.mCriteria), objects) << c.mName;
    }
}

// A short list is read straight from the connections and a long one through the criteria's
// view: at every length, on both sides, the class lookups answer as their criteria do.
TEST_F(CriteriaTest, ClassLookupsAnswerAsTheirCriteriaAtEveryLength)
{
    const kZelClassId* classes[] = {&KZelObject::ClassId, &Watcher::ClassId, &SubWatcher::ClassId};
    Watcher* hub = Make("hub");
    // The checks run after every new member, so the lists are compared at each length from 1 to
    // 20.
    for (int n = 0; n < 20; ++n) {
        // Watchers, derived watchers and single properties, taking turns on each side.
        const std::string name = "m" + std::to_string(n);
        Watcher* member = n % 3 == 1 ? Make<SubWatcher>(name.c_str()) : Make(name.c_str());
        // Only the property is connected, not its owner. The connection list grows while the
        // object count stays the same, so list positions and object indexes drift apart.
        if (n % 3 == 2) {
            const KZelProperty property = Add(member, "P", DTDouble);
            ASSERT_TRUE(hub->ConnectSrcProperty(property));
            ASSERT_TRUE(hub->ConnectDstProperty(property));
        } else {
            ASSERT_TRUE(hub->ConnectSrcObject(member));
            ASSERT_TRUE(hub->ConnectDstObject(member));
        }
        for (const kZelClassId* classId : classes) {
            const KZelCriteria criteria = KZelCriteria::ObjectType(*classId);
            const int sources = hub->GetSrcObjectCount(criteria);
            const int destinations = hub->GetDstObjectCount(criteria);
            ASSERT_EQ(hub->GetSrcObjectCount(*classId), sources) << n << " " << classId->GetName();
            ASSERT_EQ(hub->GetDstObjectCount(*classId), destinations) << n << " " << classId->GetName();
            // The range runs from one below the first index to one past the last, so both lookups
            // must also agree on indexes that are out of range.
            for (int i = -1; i <= sources; ++i)
                ASSERT_EQ(hub->GetSrcObject(*classId, i), hub->GetSrcObject(criteria, i)) << n << " " << i;
            for (int i = -1; i <= destinations; ++i)
                ASSERT_EQ(hub->GetDstObject(*classId, i), hub->GetDstObject(criteria, i)) << n << " " << i;
        }
        // A lookup without a filter must match the one for KZelObject, the first class in the
        // list. The index n / 2 stays within the objects connected so far.
        ASSERT_EQ(hub->GetSrcObjectCount(), hub->GetSrcObjectCount(*classes[0]));
        ASSERT_EQ(hub->GetSrcObject(n / 2), hub->GetSrcObject(*classes[0], n / 2));
    }
    // Two of every three members are objects on each side; the third lends a property.
    EXPECT_EQ(hub->GetSrcObjectCount(), 14);
    // Members 1, 4, up to 19 are the seven derived ones. With the seven plain watchers 0, 3, up to
    // 18 they make the 14 objects; the other six lend properties.
    EXPECT_EQ(hub->GetDstObjectCount(SubWatcher::ClassId), 7);
}

// The mask of a connection-type criteria accepts a stored type that shares a bit with it in
// each group.
TEST_F(CriteriaTest, ConnectionTypeFollowsItsMask)
{
    // The bits form two groups, 0x3 and 0x1C, and a group left empty in the type is filled in the
    // mask: 0x8 becomes 0xB and 0x1 becomes 0x1D. Stored 0x6 fails against 0xB because it shares
    // 0x2 in the low group but nothing in the high one.
    const struct
    {
        int mType;
        int mMask;
        int mStored;
        bool mPasses;
    } cases[] = {
        {0x0, 0x1F, 0x6, true}, {0x0, 0x1F, 0x11, true}, {0x8, 0xB, 0xA, true},  {0x8, 0xB, 0x9, true},
        {0x8, 0xB, 0x6, false}, {0x1, 0x1D, 0x5, true},  {0x1, 0x1D, 0x11, true}, {0x1, 0x1D, 0x6, false},
        {0x12, 0x12, 0x12, true}, {0x12, 0x12, 0x14, false},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(testing::Message() << "type " << c.mType << ", stored " << c.mStored);
        const KZelCriteria criteria = KZelCriteria::ConnectionType(static_cast<kZelConnectionType>(c.mType));
        const auto* query = static_cast<KZelQueryConnectionType*>(criteria.GetQuery());
        EXPECT_EQ(query->GetMask(), c.mMask);
        EXPECT_EQ(query->IsValid(mChild, static_cast<kZelConnectionType>(c.mStored)), c.mPasses);
        // Without a stored type there is nothing to hold against the mask, so the property passes
        // even in the rows that refuse it above.
        EXPECT_TRUE(query->IsValid(mChild));
    }

    // Through a container's lookups, with the types the connections were stored with.
    Watcher* typed = Make("typed");
    for (int given : {0x8, 0x1, 0x0})
        ASSERT_TRUE(typed->ConnectSrcObject(Make("source"), static_cast<kZelConnectionType>(given)));
    EXPECT_EQ(typed->GetSrcObjectCount(KZelCriteria::ConnectionType(static_cast<kZelConnectionType>(0x8))), 1);
    EXPECT_EQ(typed->GetSrcObjectCount(KZelCriteria::ConnectionType(static_cast<kZelConnectionType>(0x1))), 1);
    // Two sources match although none was connected with 0x2: those given 0x8 and 0x0 are stored
    // with that bit filled in, while the one given 0x1 keeps its own.
    EXPECT_EQ(typed->GetSrcObjectCount(KZelCriteria::ConnectionType(static_cast<kZelConnectionType>(0x2))), 2);
    EXPECT_EQ(typed->GetSrcObjectCount(KZelCriteria::ConnectionType(eZelConnectionNone)), 3);
}

// A criteria without query is refused by every lookup, and every combination with one has
// none either.
TEST_F(CriteriaTest, EmptyCriteriaIsRefused)
{
    const KZelCriteria empty;
    const KZelCriteria objects = KZelCriteria::ObjectType(KZelObject::ClassId);
    // The missing query is tried as left operand, as right operand and under negation; the valid
    // operand must not be returned in its place.
    EXPECT_EQ((empty && objects).GetQuery(), nullptr);
    EXPECT_EQ((objects || empty).GetQuery(), nullptr);
    EXPECT_EQ((!empty).GetQuery(), nullptr);

    const KZelProperty& root = mContainer->GetRootProperty();
    EXPECT_EQ(root.GetSrcObjectCount(empty), 0);
    EXPECT_EQ(root.GetSrcObject(empty, 0), nullptr);
    EXPECT_EQ(root.FindSrcObject(empty, "base", 0), nullptr);
    // The class alone would find two objects, so the 0 comes from the empty criteria being refused
    // and not ignored.
    EXPECT_EQ(mContainer->GetSrcObjectCount(Watcher::ClassId, empty), 0);
    // An empty criteria must not be read as "no filter" here, which would cut every source. The
    // count after it confirms that both objects are still connected.
    EXPECT_FALSE(mContainer->DisconnectAllSrcObject(empty));
    EXPECT_EQ(mContainer->GetSrcObjectCount(), 2);
}

TEST_F(CriteriaTest, CopiesKeepTheQueryAlive)
{
    // Lives on the heap so that it can be destroyed before its copy. The raw query pointer below
    // holds no reference of its own.
    KZelCriteria* first = new KZelCriteria(KZelCriteria::Property());
    KZelQuery* query = first->GetQuery();
    EXPECT_EQ(query->GetRefCount(), 1);
    KZelCriteria copy(*first);
    EXPECT_EQ(query->GetRefCount(), 2);
    delete first;
    EXPECT_EQ(query->GetRefCount(), 1);
    // Self-assignment happens with a single reference left, so releasing the old query before
    // taking the new one would destroy it.
    copy = copy;
    EXPECT_EQ(copy.GetQuery(), query);
    EXPECT_EQ(query->GetRefCount(), 1);

    // An operator holds its operands.
    const KZelCriteria negated = !copy;
    EXPECT_EQ(query->GetRefCount(), 2);
    // Assigning an empty criteria gives up the copy's reference. The negation now holds the last
    // one and must still work.
    copy = KZelCriteria();
    EXPECT_EQ(query->GetRefCount(), 1);
    EXPECT_EQ(Passing(negated), "base derived ");
}

// A class that goes away leaves the cache, and the queries that still name it accept nothing.
TEST_F(CriteriaTest, UnregisteredClassLeavesTheCache)
{
    const kZelClassId transient = mManager->Internal_RegisterZelClass("Transient", Watcher::ClassId,
                                                                      &Watcher::SdkManagerCreate, nullptr, nullptr);
    ASSERT_TRUE(transient.IsValid());
    // The result is dropped on purpose: the call puts the KZelObject query into the cache before
    // the starting count is read.
    KZelCriteria::ObjectType(KZelObject::ClassId);
    const int cached = KZelCriteria::GetCachedClassCount();
    const KZelCriteria held = KZelCriteria::ObjectType(transient);
    const KZelCriteria exact = KZelCriteria::ObjectIsA(transient);
    // Two criteria were made for the class but the count rises by one, since ObjectIsA does not
    // add to the cache.
    EXPECT_EQ(KZelCriteria::GetCachedClassCount(), cached + 1);
    KZelObject* object = Make<KZelObject>("transient", mContainer, &transient);
    // None of the three fixture sources is of the new class, so its acceptance is shown on the new
    // object itself in the next check.
    EXPECT_EQ(Passing(held), "");
    EXPECT_TRUE(held.GetQuery()->IsValid(object->GetRootProperty()));
    // The object of this class is disconnected and destroyed before the class is unregistered.
    mContainer->DisconnectSrcObject(object);
    object->Destroy();
    Forget(object);

    mManager->Internal_UnregisterZelClass(transient);
    EXPECT_EQ(KZelCriteria::GetCachedClassCount(), cached);
    // The criteria keep their queries alive past the class, so unregistering resets the class id
    // inside them. This reaches the exact-class query too, although the cache does not count it.
    EXPECT_EQ(static_cast<KZelQueryClassId*>(held.GetQuery())->GetClassId(), kZelClassId());
    EXPECT_EQ(static_cast<KZelQueryIsA*>(exact.GetQuery())->GetClassId(), kZelClassId());
    EXPECT_EQ(Passing(held), "");
    EXPECT_EQ(Passing(exact), "");
    // Lookups with the held criteria still run.
    EXPECT_EQ(mContainer->GetSrcObjectCount(held), 0);
}

// Threads ask for the same class criteria at once: one query each, counted right.
using CriteriaConcurrencyTest = ObjectTest;

TEST_F(CriteriaConcurrencyTest, SharedClassQueries)
{
    const kZelClassId classes[] = {Watcher::ClassId, SubWatcher::ClassId, KZelCollection::ClassId};
    KZelQuery* shared[3];
    // The temporary criteria ends with the statement, but the cache still holds the query, so the
    // raw pointer stays usable for the comparisons below.
    for (int i = 0; i < 3; ++i)
        shared[i] = KZelCriteria::ObjectType(classes[i]).GetQuery();
    const int before[] = {shared[0]->GetRefCount(), shared[1]->GetRefCount(), shared[2]->GetRefCount()};

    std::atomic<int> mismatches{0};
    std::vector<std::thread> threads;
    for (int t = 0; t < 4; ++t) {
        // The thread number is captured by value because the loop goes on changing it. The rest is
        // captured by reference and outlives the threads, which are joined below.
        threads.emplace_back([&, t] {
            for (int n = 0; n < 2000; ++n) {
                // The offset makes the threads ask for different classes at the same moment: at n
                // = 0 they take 0, 1, 2 and 0.
                const int i = (n + t) % 3;
                const KZelCriteria criteria = KZelCriteria::ObjectType(classes[i]);
                const KZelCriteria exact = KZelCriteria::ObjectIsA(classes[i]);
                const KZelCriteria again = KZelCriteria::ObjectIsA(classes[i]);
                if (criteria.GetQuery() != shared[i] || !exact.GetQuery()->IsEqual(again.GetQuery()))
                    ++mismatches;
            }
        });
    }
    for (std::thread& thread : threads)
        thread.join();
    EXPECT_EQ(mismatches.load(), 0);
    // Every criteria made in the threads is gone by now, so each count must be back at its
    // starting value. A lost increment or decrement would show up as a difference.
    for (int i = 0; i < 3; ++i)
        EXPECT_EQ(shared[i]->GetRefCount(), before[i]);
}

} // namespace zeltest
