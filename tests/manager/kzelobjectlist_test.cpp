#include "manager/kzelobjectlist.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <cstdint>
#include <random>
#include <vector>

using namespace zelsdk_2012_0;

namespace {

// The list never looks inside its objects: distinct addresses stand for them.
struct Objects
{
    std::vector<uint64_t> mStorage = std::vector<uint64_t>(64);
    KZelObject* operator[](size_t i) { return reinterpret_cast<KZelObject*>(&mStorage[i]); }
};

std::vector<KZelObject*> Entries(const KZelObjectList& list)
{
    std::vector<KZelObject*> out;
    for (int i = 0; i < list.GetCount(); ++i)
        out.push_back(list.GetAt(i));
    return out;
}

struct ListCase
{
    const char* mName;
    int mAdds;    // additions in a row between removals
    int mRemoves; // removals in a row between additions
    int mPeers;   // distinct objects: fewer than the entries repeats them
    // Removals mostly of the first entries, as a scene destroys its objects in the order they
    // were made, with every fifth one of any object, listed or not.
    bool mFromFront = false;
};

class ObjectListOrder : public ::testing::TestWithParam<ListCase>
{
};

// Runs of additions and removals (by object, first entry first) against a plain vector: the
// count, the entries by index, the array and every later removal agree with it, also after
// the caller rearranged the list through its array.
TEST_P(ObjectListOrder, MatchesAPlainVector)
{
    const ListCase& c = GetParam();
    Objects objects;
    KZelObjectList list;
    std::vector<KZelObject*> model;
    std::mt19937 random(110);
    const auto pick = [&](int n) { return static_cast<int>(random() % static_cast<unsigned>(n)); };
    for (int round = 0; round < 40; ++round) {
        for (int i = 0; i < c.mAdds; ++i) {
            KZelObject* object = objects[static_cast<size_t>(pick(c.mPeers))];
            ASSERT_EQ(list.Add(object), static_cast<int>(model.size()));
            model.push_back(object);
        }
        for (int i = 0; i < c.mRemoves; ++i) {
            KZelObject* object = objects[static_cast<size_t>(pick(c.mPeers))];
            if (c.mFromFront && i % 5 != 4 && !model.empty())
                object = model[static_cast<size_t>(pick(std::min(3, static_cast<int>(model.size()))))];
            const auto first = std::find(model.begin(), model.end(), object);
            ASSERT_EQ(list.RemoveIt(object), first != model.end()) << "round " << round;
            if (first != model.end())
                model.erase(first);
            if (i % 7 == 3 && !model.empty()) {
                const int index = pick(static_cast<int>(model.size()));
                ASSERT_EQ(list.GetAt(index), model[static_cast<size_t>(index)]) << "round " << round;
            }
        }
        ASSERT_EQ(list.GetCount(), static_cast<int>(model.size())) << "round " << round;
        ASSERT_EQ(Entries(list), model) << "round " << round;
        if (round % 10 == 9) {
            // Reversed and shortened by its holder, as a scene's destruction does.
            KZelObject** array = list.GetArray();
            std::reverse(array, array + list.GetCount());
            std::reverse(model.begin(), model.end());
            model.resize(model.size() * 3 / 4);
            list.Rearranged(static_cast<int>(model.size()));
            ASSERT_EQ(Entries(list), model) << "round " << round;
        }
    }
    while (!model.empty()) {
        KZelObject* object = model[model.size() / 2];
        ASSERT_TRUE(list.RemoveIt(object));
        model.erase(std::find(model.begin(), model.end(), object));
    }
    EXPECT_EQ(list.GetCount(), 0);
    EXPECT_FALSE(list.RemoveIt(objects[0]));
}

INSTANTIATE_TEST_SUITE_P(Runs, ObjectListOrder,
                         ::testing::Values(ListCase{"LongAdditionsThenFewRemovals", 50, 5, 64},
                                           ListCase{"AlternatingSingleSteps", 1, 1, 16},
                                           ListCase{"RemovalsOutnumberAdditions", 12, 20, 12},
                                           ListCase{"EveryObjectManyTimes", 30, 10, 3},
                                           ListCase{"FromTheFront", 40, 30, 64, true},
                                           ListCase{"FromTheFrontObjectsRepeated", 40, 30, 9, true}),
                         [](const ::testing::TestParamInfo<ListCase>& info) { return info.param.mName; });

} // namespace
