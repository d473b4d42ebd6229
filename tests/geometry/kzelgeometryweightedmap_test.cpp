/*
 * Tests copying a weighted mapping between two index sets, and the geometry object that owns such
 * a mapping. The copy tests flatten a mapping into a list of tuples, so that content and order can
 * be compared in one step, also after an allocation has failed. The map tests follow ownership:
 * SetValues takes a mapping over and hands the former one back, while Copy gives the target
 * relations of its own.
 */
#include "kzelgeometrytestsupport.h"

#include "../support/scopedallocationhooks.h"

#include "core/kzelweightedmapping.h"
#include "geometry/kzelgeometryweightedmap.h"

#include <tuple>
#include <vector>

namespace zeltest {
namespace {

typedef KZelWeightedMapping M;
// Tuples compare member by member, so two mappings are equal when their relations, order and exact
// weights agree.
typedef std::vector<std::tuple<int, int, int, double>> Relations;

/// Every relation in order: set, index, other index, weight.
Relations RelationsOf(M& mapping)
{
    Relations relations;
    for (M::ESet set : {M::eSource, M::eDestination}) {
        for (int i = 0; i < mapping.GetElementCount(set); ++i) {
            for (int r = 0; r < mapping.GetRelationCount(set, i); ++r) {
                const M::KElement& relation = mapping.GetRelation(set, i, r);
                relations.emplace_back(set, i, relation.mIndex, relation.mWeight);
            }
        }
    }
    return relations;
}

// The mapping belongs to the caller until SetValues passes it to a map. One that SetValues hands
// back is the caller's again.
M* NewMapping(int sources, int destinations)
{
    M* mapping = ZelSdkAllocObject<M>(sources, destinations);
    EXPECT_NE(mapping, nullptr);
    return mapping;
}

TEST(WeightedMappingCopy, CopiesBothSetsInOrderIntoListsOfItsOwn)
{
    M source(3, 2);
    ASSERT_TRUE(source.Add(0, 1, 0.25));
    ASSERT_TRUE(source.Add(2, 1, 0.75));
    ASSERT_TRUE(source.Add(2, 0, 1.0));
    // The target starts with other sizes and a relation of its own, so the test also shows that
    // old content is replaced: its five destinations become two.
    M target(1, 5);
    ASSERT_TRUE(target.Add(0, 4, 9.0));

    ASSERT_TRUE(target.CopyFrom(source));
    EXPECT_EQ(RelationsOf(target), RelationsOf(source));
    EXPECT_EQ(target.GetElementCount(M::eDestination), 2);
    target.GetRelation(M::eSource, 2, 0).mWeight = 5.0;
    EXPECT_EQ(source.GetRelation(M::eSource, 2, 0).mWeight, 0.75) << "no list is shared";
    // Copying a mapping onto itself must not clear the lists it is about to read. The weight of 5
    // set above has to survive.
    EXPECT_TRUE(target.CopyFrom(target));
    EXPECT_EQ(target.GetRelation(M::eSource, 2, 0).mWeight, 5.0);
}

// Each allocation the copy makes is refused in turn: the copy is either whole or not made.
TEST(WeightedMappingCopy, RunningOutOfMemoryLeavesTheMappingAsItWas)
{
    M source(4, 3);
    for (int i = 0; i < 4; ++i)
        ASSERT_TRUE(source.Add(i, i % 3, 0.5 * i));
    M target(2, 1);
    ASSERT_TRUE(target.Add(1, 0, 7.0));
    const Relations before = RelationsOf(target);
    const Relations wanted = RelationsOf(source);
    bool copied = false;
    // The allowance grows by one each pass until the copy succeeds, so each allocation gets its
    // turn to fail. The limit of 200 keeps a copy that never succeeds from looping forever.
    for (int allowed = 0; !copied && allowed < 200; ++allowed) {
        {
            // The hooks end with the inner block, because RelationsOf below fills a vector and
            // needs memory.
            ScopedAllocationHooks hooks(allowed);
            copied = target.CopyFrom(source);
        }
        EXPECT_EQ(RelationsOf(target), copied ? wanted : before) << allowed;
        EXPECT_EQ(target.GetElementCount(M::eSource), copied ? 4 : 2) << allowed;
    }
    EXPECT_TRUE(copied);
}

using WeightedMapTest = GeometryTest;

TEST_F(WeightedMapTest, ValuesAreTakenOverAndHandedBack)
{
    KZelGeometryWeightedMap* map = Make<KZelGeometryWeightedMap>("map");
    EXPECT_EQ(map->GetValues(), nullptr);
    M* first = NewMapping(1, 1);
    M* second = NewMapping(2, 2);
    EXPECT_EQ(map->SetValues(first), nullptr);
    EXPECT_EQ(map->SetValues(second), first);
    EXPECT_EQ(map->GetValues(), second);
    // The second SetValues gave this mapping back, so the test has to free it. The second mapping
    // stays with the map.
    ZelSdkFreeObject(first);
    EXPECT_STREQ(map->GetError().GetErrorString(KZelGeometryWeightedMap::eError), "Error");
}

TEST_F(WeightedMapTest, CopyGivesTheCopyRelationsOfItsOwn)
{
    KZelGeometryWeightedMap* source = Make<KZelGeometryWeightedMap>("source");
    KZelGeometryWeightedMap* copy = Make<KZelGeometryWeightedMap>("copy");
    copy->Copy(*source);
    EXPECT_EQ(copy->GetValues(), nullptr) << "no mapping to copy";

    M* relations = NewMapping(2, 3);
    ASSERT_TRUE(relations->Add(1, 2, 0.5));
    source->SetValues(relations);
    copy->Copy(*source);
    ASSERT_NE(copy->GetValues(), nullptr);
    EXPECT_NE(copy->GetValues(), relations);
    EXPECT_EQ(RelationsOf(*copy->GetValues()), RelationsOf(*relations));

    // A copy that already holds a mapping refills it; one from a map without any drops it.
    M* held = copy->GetValues();
    // The source map owns this mapping, so adding through the pointer changes what the next Copy
    // reads.
    relations->Add(0, 0, 1.0);
    copy->Copy(*source);
    EXPECT_EQ(copy->GetValues(), held);
    EXPECT_EQ(RelationsOf(*held), RelationsOf(*relations));
    copy->Copy(*Make<KZelGeometryWeightedMap>("empty"));
    EXPECT_EQ(copy->GetValues(), nullptr);

    // Both maps go with the manager, each releasing its own lists once.
}

} // namespace
} // namespace zeltest
