/*
 * Checks a table of weighted relations between source and destination indices, where a relation is
 * stored in the lists of both sides. The tests add relations, normalize one side and compare the
 * lists of both, since a change of weight on one side must reach its mirror on the other.
 * Operations that run out of memory must leave both sides as they were.
 */
#include "core/kzelweightedmapping.h"

#include "support/scopedallocationhooks.h"

#include <gtest/gtest.h>

#include <vector>

using namespace zelsdk_2012_0;
using zeltest::ScopedAllocationHooks;

namespace {

typedef KZelWeightedMapping M;

struct Relation
{
    int source;
    int destination;
    double weight;
};

// The weights of one index's relations, in list order.
std::vector<double> Weights(M& mapping, M::ESet set, int index)
{
    std::vector<double> weights;
    for (int r = 0; r < mapping.GetRelationCount(set, index); ++r)
        weights.push_back(mapping.GetRelation(set, index, r).mWeight);
    return weights;
}

// An index without relations contributes an empty inner list, so the expected tables below need {}
// in its place.
std::vector<std::vector<double>> AllWeights(M& mapping, M::ESet set)
{
    std::vector<std::vector<double>> all;
    for (int i = 0; i < mapping.GetElementCount(set); ++i)
        all.push_back(Weights(mapping, set, i));
    return all;
}

} // namespace

TEST(KZelWeightedMapping, KeepsEveryRelationOnBothSides)
{
    M mapping(2, 7);
    EXPECT_EQ(mapping.GetElementCount(M::eSource), 2);
    EXPECT_EQ(mapping.GetElementCount(M::eDestination), 7);
    EXPECT_TRUE(mapping.Add(0, 5, 2.0));
    EXPECT_TRUE(mapping.Add(0, 6, -6.0));
    EXPECT_TRUE(mapping.Add(1, 6, 1.0));
    EXPECT_EQ(mapping.GetRelationCount(M::eSource, 0), 2);
    EXPECT_EQ(mapping.GetRelationCount(M::eDestination, 6), 2);
    // The answer is a position in the list, not an index of the other side. Source 0 lists
    // destinations 5 and 6, so 6 is at position 1, and 4, which is absent, gives -1.
    EXPECT_EQ(mapping.GetRelationIndex(M::eSource, 0, 6), 1);
    EXPECT_EQ(mapping.GetRelationIndex(M::eSource, 0, 4), -1);
    EXPECT_EQ(mapping.GetRelationIndex(M::eDestination, 6, 1), 1);
    EXPECT_EQ(mapping.GetRelation(M::eDestination, 5, 0).mIndex, 0);
    // The plain sum is 2 - 6 = -4. The absolute one adds sizes, 2 + 6 = 8.
    EXPECT_EQ(mapping.GetRelationSum(M::eSource, 0, false), -4.0);
    EXPECT_EQ(mapping.GetRelationSum(M::eSource, 0, true), 8.0);
    EXPECT_EQ(mapping.GetRelationSum(M::eSource, 1, false), 1.0);
    EXPECT_EQ(mapping.GetRelationSum(M::eDestination, 0, true), 0.0);

    // Sources run from 0 to 1 here, so 2 is refused. Queries outside the range answer 0 or -1
    // instead of failing.
    EXPECT_FALSE(mapping.Add(2, 0, 1.0));
    EXPECT_FALSE(mapping.Add(0, -1, 1.0));
    EXPECT_EQ(mapping.GetRelationCount(M::eSource, 2), 0);
    EXPECT_EQ(mapping.GetRelationIndex(M::eSource, -1, 0), -1);

    EXPECT_TRUE(mapping.Reset(3, 1));
    EXPECT_EQ(mapping.GetElementCount(M::eSource), 3);
    EXPECT_EQ(mapping.GetElementCount(M::eDestination), 1);
    EXPECT_EQ(mapping.GetRelationCount(M::eSource, 0), 0);
    // A negative count is accepted and leaves that side with no elements.
    EXPECT_TRUE(mapping.Reset(-1, 0));
    EXPECT_EQ(mapping.GetElementCount(M::eSource), 0);
}

TEST(KZelWeightedMapping, NormalizeScalesOneSideAndMirrorsTheOther)
{
    struct Case
    {
        const char* name;
        std::vector<Relation> relations;
        M::ESet set;
        bool absolute;
        std::vector<std::vector<double>> sources;
        std::vector<std::vector<double>> destinations;
    };
    // Weights are divided by the sum of their own list on the chosen side: for "by source", 2 and
    // 6 become 2/8 = 0.25 and 6/8 = 0.75. A sum of zero gives zero weights instead of a division.
    // With absolute set, sizes replace signed values, so 2 and -2 both become 2/4 = 0.5. In
    // "signed" the sum is -2, which turns 1 into -0.5 and -3 into 1.5.
    const Case cases[] = {
        {"by source", {{0, 0, 2.0}, {0, 1, 6.0}, {1, 1, 5.0}}, M::eSource, false, {{0.25, 0.75}, {1.0}}, {{0.25}, {0.75, 1.0}}},
        {"by destination", {{0, 1, 1.0}, {1, 1, 3.0}, {1, 0, 4.0}}, M::eDestination, false, {{0.25}, {0.75, 1.0}}, {{1.0}, {0.25, 0.75}}},
        {"zero sum", {{0, 0, 2.0}, {0, 1, -2.0}}, M::eSource, false, {{0.0, 0.0}, {}}, {{0.0}, {0.0}}},
        {"zero sum absolute", {{0, 0, 2.0}, {0, 1, -2.0}}, M::eSource, true, {{0.5, 0.5}, {}}, {{0.5}, {0.5}}},
        {"signed", {{0, 0, 1.0}, {0, 1, -3.0}}, M::eSource, false, {{-0.5, 1.5}, {}}, {{-0.5}, {1.5}}},
        // The same pair twice: each relation carries its weight to its own mirror.
        {"duplicate pair", {{0, 1, 1.0}, {1, 1, 9.0}, {0, 1, 3.0}}, M::eSource, false, {{0.25, 0.75}, {1.0}}, {{}, {0.25, 1.0, 0.75}}},
        {"duplicate pair back", {{1, 0, 1.0}, {1, 1, 9.0}, {1, 0, 3.0}}, M::eDestination, false, {{}, {0.25, 1.0, 0.75}}, {{0.25, 0.75}, {1.0}}},
    };
    for (const Case& c : cases) {
        M mapping(2, 2);
        for (const Relation& r : c.relations)
            ASSERT_TRUE(mapping.Add(r.source, r.destination, r.weight));
        mapping.Normalize(c.set, c.absolute);
        // Exact comparison of doubles works because the expected quarters and halves have exact
        // binary forms.
        EXPECT_EQ(AllWeights(mapping, M::eSource), c.sources) << c.name;
        EXPECT_EQ(AllWeights(mapping, M::eDestination), c.destinations) << c.name;
    }
}

TEST(KZelWeightedMapping, FailedAllocationLeavesTheMappingUnchanged)
{
    M mapping(2, 2);
    mapping.Add(0, 1, 4.0);
    {
        // The source side takes the relation, the destination side cannot.
        ScopedAllocationHooks sourceOnly(1);
        EXPECT_FALSE(mapping.Add(1, 0, 2.0));
    }
    // The relation already taken by the source side has to be withdrawn, or the two sides would
    // disagree.
    EXPECT_EQ(mapping.GetRelationCount(M::eSource, 1), 0);
    EXPECT_EQ(mapping.GetRelationCount(M::eDestination, 0), 0);

    // Allows one more allocation per round, so Reset fails at a later point each time until it
    // succeeds. After a failure the old 2 by 2 mapping and its weight 4 must still be there.
    for (int allowed = 0;; ++allowed) {
        bool reset = false;
        {
            // The hooks end with this block, so the vectors built by the checks below can allocate
            // normally.
            ScopedAllocationHooks hooks(allowed);
            reset = mapping.Reset(3, 6);
        }
        if (reset)
            break;
        ASSERT_EQ(mapping.GetElementCount(M::eSource), 2) << "allowed " << allowed;
        ASSERT_EQ(mapping.GetElementCount(M::eDestination), 2) << "allowed " << allowed;
        ASSERT_EQ(Weights(mapping, M::eDestination, 1), (std::vector<double>{4.0})) << "allowed " << allowed;
    }
    EXPECT_EQ(mapping.GetElementCount(M::eDestination), 6);
    EXPECT_EQ(mapping.GetRelationCount(M::eDestination, 1), 0);
}
