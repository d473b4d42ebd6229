/*
 * Runs the pointer map beside a standard one and compares their answers after each step, then
 * checks growth and clearing alone. The keys are addresses of elements in vectors that are not
 * resized, so they stay distinct and valid; the elements' own values are not read.
 */
#include "core/kpointermap.h"

#include <gtest/gtest.h>

#include <random>
#include <unordered_map>
#include <vector>

using namespace zelsdk_2012_0;

namespace {

// Insertions, look-ups and removals in a random order agree with a standard map at every
// step: removals from the middle of a run of colliding keys must leave the rest findable.
TEST(KPointerMap, AgreesWithAStandardMapThroughInsertionsAndRemovals)
{
    std::vector<int> objects(300);
    KPointerMap<int, int> map;
    std::unordered_map<const int*, int> expected;
    // A fixed seed gives the same steps in every run, so the step printed at a failure can be
    // reached again.
    std::mt19937 random(7);
    for (int step = 0; step < 20000; ++step) {
        const int* key = &objects[random() % objects.size()];
        switch (random() % 3) {
        case 0: {
            // An insertion for a key already there keeps the old value: made at step 5 and tried
            // at step 9, it still holds 5.
            const auto [value, made] = map.Emplace(key, step);
            const bool expectedMade = expected.emplace(key, step).second;
            ASSERT_EQ(made, expectedMade) << step;
            ASSERT_EQ(*value, expected.at(key)) << step;
            break;
        }
        case 1:
            ASSERT_EQ(map.Erase(key), expected.erase(key) == 1) << step;
            break;
        default:
            ASSERT_EQ(map.Find(key) != nullptr, expected.count(key) == 1) << step;
        }
        ASSERT_EQ(map.Size(), expected.size()) << step;
    }
    for (const int& object : objects) {
        const auto found = expected.find(&object);
        const int* value = map.Find(&object);
        ASSERT_EQ(value != nullptr, found != expected.end());
        if (value) {
            EXPECT_EQ(*value, found->second);
        }
    }
    size_t visited = 0;
    map.ForEach([&](const int* key, int value) {
        ++visited;
        EXPECT_EQ(expected.at(key), value);
    });
    EXPECT_EQ(visited, expected.size());
}

TEST(KPointerMap, KeepsValuesAcrossGrowthAndEmptiesOnClear)
{
    std::vector<int> objects(1000);
    KPointerMap<int, int> map;
    // Room for 4 keys is far too little for 1000, so the map must grow while it holds values. A
    // new value starts at 0, and the first key, raised twice, ends at 2.
    map.Reserve(4);
    for (int i = 0; i < 1000; ++i)
        ++map[&objects[static_cast<size_t>(i)]];
    ++map[&objects[0]];
    EXPECT_EQ(map.Size(), 1000u);
    EXPECT_EQ(*map.Find(&objects[0]), 2);
    EXPECT_EQ(*map.Find(&objects[999]), 1);
    EXPECT_FALSE(map.Erase(nullptr));

    map.Clear();
    EXPECT_EQ(map.Size(), 0u);
    EXPECT_EQ(map.Find(&objects[0]), nullptr);
    EXPECT_FALSE(map.Erase(&objects[0]));
    EXPECT_EQ(map[&objects[0]], 0) << "a key made again starts from a fresh value";
}

} // namespace
