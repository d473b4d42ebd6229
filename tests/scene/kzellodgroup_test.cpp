/*
 * Tests two classes that keep ordered lists, the LOD group and the camera switcher. The group
 * stores its levels as child properties, named Level0, Level1 and so on, under the compounds
 * Thresholds and DisplayLevels. The tests add levels through the group, or plant them directly as
 * a file read would, and check that the count, the names and the place of the next level still
 * agree. The switcher keeps camera names as strings of its own beside a default index. For both
 * classes, Copy is checked on a target that already has an entry.
 */
#include "../support/managerfixture.h"

#include "scene/kzelcameraswitcher.h"
#include "scene/kzellodgroup.h"

#include <gtest/gtest.h>

#include <cstring>
#include <string>
#include <vector>

using namespace zelsdk_2012_0;

namespace {

class LodGroupTest : public zeltest::ManagerTest
{
protected:
    void SetUp() override
    {
        ASSERT_NO_FATAL_FAILURE(zeltest::ManagerTest::SetUp());
        mGroup = KZelLodGroup::Create(mManager, "group");
        ASSERT_NE(mGroup, nullptr);
    }
    // Looks the compound up anew on each call, so the result turns invalid once the compound has
    // been destroyed.
    KZelProperty Thresholds(KZelLodGroup* group) const { return group->FindProperty("Thresholds"); }
    /// The names of the children of a compound, in order.
    static std::vector<std::string> Children(const KZelProperty& compound)
    {
        std::vector<std::string> names;
        // An invalid handle ends the walk, so a compound without children yields an empty list.
        for (KZelProperty child = compound.GetChild(); child.IsValid(); child = child.GetSibling())
            names.push_back(child.GetCStrName());
        return names;
    }
    /// A level made the way a file read makes it, without the group knowing.
    static void ReadLevel(const KZelProperty& compound, const char* name, float metres)
    {
        const zelDistance distance(metres, "m");
        KZelProperty::Create(compound, DTDistance, name).Set(&distance, eZelTypeDistance);
    }
    // Returns the stored number without looking at its unit, so it suits levels written in "m". A
    // missing level gives -1, which no level here uses.
    static float Metres(const KZelLodGroup* group, int index)
    {
        zelDistance distance;
        return group->GetThreshold(index, distance) ? distance.value() : -1.0f;
    }

    KZelLodGroup* mGroup = nullptr;
};

using Names = std::vector<std::string>;
using CameraSwitcherTest = zeltest::ManagerTest;

} // namespace

TEST_F(LodGroupTest, AddedThresholdsBecomeNumberedLevels)
{
    EXPECT_EQ(mGroup->GetNumThresholds(), 0);
    zelDistance distance;
    EXPECT_FALSE(mGroup->GetThreshold(0, distance));
    const zelDistance first(1.0f, "m");
    // Has another unit than its neighbours, so that a conversion on the way in or out would show.
    const zelDistance second(2.5f, "Inches");
    ASSERT_TRUE(mGroup->AddThreshold(first));
    ASSERT_TRUE(mGroup->AddThreshold(second));
    ASSERT_TRUE(mGroup->AddThreshold(zelDistance(3.0f, "m")));
    EXPECT_EQ(Children(Thresholds(mGroup)), (Names{"Level0", "Level1", "Level2"}));
    EXPECT_EQ(mGroup->GetNumThresholds(), 3);
    ASSERT_TRUE(mGroup->GetThreshold(1, distance));
    EXPECT_EQ(distance, second) << "with its unit";
    EXPECT_FALSE(mGroup->GetThreshold(3, distance)) << "no Level3";
    EXPECT_FALSE(mGroup->GetThreshold(-1, distance));

    ASSERT_TRUE(mGroup->SetThreshold(1, first));
    EXPECT_EQ(Metres(mGroup, 1), 1.0f);
    EXPECT_FALSE(mGroup->SetThreshold(3, first));
    EXPECT_FALSE(mGroup->SetThreshold(-1, first));
    EXPECT_EQ(Children(Thresholds(mGroup)).size(), 3u) << "setting never creates";
}

TEST_F(LodGroupTest, DisplayLevelsCountApartFromThresholds)
{
    // The two sets number their levels independently: after two display levels, the first
    // threshold is still number 0 and its count is 1.
    ASSERT_TRUE(mGroup->AddDisplayLevel(static_cast<KZelLodGroup::EDisplayLevel>(2)));
    ASSERT_TRUE(mGroup->AddDisplayLevel(static_cast<KZelLodGroup::EDisplayLevel>(7)));
    ASSERT_TRUE(mGroup->AddThreshold(zelDistance(1.0f, "cm")));
    EXPECT_EQ(mGroup->GetNumDisplayLevels(), 2);
    EXPECT_EQ(mGroup->GetNumThresholds(), 1);
    KZelLodGroup::EDisplayLevel level{};
    ASSERT_TRUE(mGroup->GetDisplayLevel(1, level));
    EXPECT_EQ(level, 7);
    ASSERT_TRUE(mGroup->SetDisplayLevel(0, static_cast<KZelLodGroup::EDisplayLevel>(4)));
    ASSERT_TRUE(mGroup->GetDisplayLevel(0, level));
    EXPECT_EQ(level, 4);
    EXPECT_FALSE(mGroup->SetDisplayLevel(2, level));
    EXPECT_TRUE(mGroup->FindPropertyHierarchical("DisplayLevels|Level1").GetPropertyDataType() == DTEnum);
}

TEST_F(LodGroupTest, LevelsReadFromAFileAreCountedAndAppendedTo)
{
    const KZelProperty thresholds = Thresholds(mGroup);
    ReadLevel(thresholds, "Level0", 1.0f);
    ReadLevel(thresholds, "Level1", 2.0f);
    EXPECT_EQ(mGroup->GetNumThresholds(), 2) << "counted on the first call";

    // A fresh group is needed here, because mGroup has already been asked for its count.
    KZelLodGroup* unasked = KZelLodGroup::Create(mManager, "unasked");
    ReadLevel(Thresholds(unasked), "Level0", 1.0f);
    // Counts as the second level despite its name, so the next add takes the number 2 and the list
    // has no Level1.
    ReadLevel(Thresholds(unasked), "Odd", 2.0f);
    // Never asked for its count: the add still appends instead of overwriting Level0.
    ASSERT_TRUE(unasked->AddThreshold(zelDistance(5.0f, "m")));
    EXPECT_EQ(Children(Thresholds(unasked)), (Names{"Level0", "Odd", "Level2"}));
    EXPECT_EQ(Metres(unasked, 0), 1.0f);
    EXPECT_EQ(unasked->GetNumThresholds(), 3) << "a child of any name counts";
}

TEST_F(LodGroupTest, AfterACopyTheNextAddAppends)
{
    KZelLodGroup* source = KZelLodGroup::Create(mManager, "source");
    for (float metres : {1.0f, 2.0f, 3.0f})
        source->AddThreshold(zelDistance(metres, "m"));
    source->MinDistance.Set(-5.0);
    mGroup->AddThreshold(zelDistance(9.0f, "m"));
    // mGroup had one level before and holds three afterwards. With the old count of 1 the next add
    // would land on Level1 and overwrite 2.0 with 4.0 instead of creating Level3.
    mGroup->Copy(*source);
    EXPECT_EQ(mGroup->MinDistance.Get(), -5.0);
    EXPECT_EQ(Metres(mGroup, 0), 1.0f) << "the source's levels replace the values";
    ASSERT_TRUE(mGroup->AddThreshold(zelDistance(4.0f, "m")));
    EXPECT_EQ(Children(Thresholds(mGroup)), (Names{"Level0", "Level1", "Level2", "Level3"}));
    EXPECT_EQ(Metres(mGroup, 1), 2.0f);
    EXPECT_EQ(Metres(mGroup, 3), 4.0f);
    EXPECT_EQ(mGroup->GetNumThresholds(), 4);
}

TEST_F(LodGroupTest, WithoutItsCompoundsTheGroupRefusesLevels)
{
    mGroup->AddThreshold(zelDistance(1.0f, "m"));
    // The object's own part goes first; the compound itself comes from the class template.
    Thresholds(mGroup).DestroyRecursively();
    // Destroying the object's part alone would leave Thresholds reachable through the class. The
    // assertion below makes sure it is gone before the refusals are tested.
    mGroup->GetClassRootProperty().Find("Thresholds").DestroyRecursively();
    ASSERT_FALSE(Thresholds(mGroup).IsValid());
    EXPECT_FALSE(mGroup->AddThreshold(zelDistance(2.0f, "m")));
    EXPECT_FALSE(mGroup->SetThreshold(0, zelDistance(2.0f, "m")));
    zelDistance distance;
    EXPECT_FALSE(mGroup->GetThreshold(0, distance));
    EXPECT_TRUE(mGroup->AddDisplayLevel(static_cast<KZelLodGroup::EDisplayLevel>(1))) << "the other set stays";
}

TEST_F(CameraSwitcherTest, NamesAreCopiesKeptInOrder)
{
    KZelCameraSwitcher* switcher = KZelCameraSwitcher::Create(mManager, "switcher");
    EXPECT_EQ(switcher->GetDefaultCameraIndex(), 1);
    EXPECT_EQ(switcher->GetCameraNameCount(), 0u);
    switcher->ClearCameraNames();
    char buffer[] = "Front";
    switcher->AddCameraName(buffer);
    // Reuses the buffer: had the switcher kept the pointer, its first name would now read "Top" as
    // well.
    std::strcpy(buffer, "Top");
    switcher->AddCameraName(buffer);
    switcher->AddCameraName(buffer);
    // Null is stored as an empty name and takes a place in the list, as does the repeated "Top",
    // hence the count of 4.
    switcher->AddCameraName(nullptr);
    ASSERT_EQ(switcher->GetCameraNameCount(), 4u);
    EXPECT_STREQ(switcher->GetCameraName(0), "Front") << "a copy of the caller's text";
    EXPECT_STREQ(switcher->GetCameraName(1), "Top");
    EXPECT_STREQ(switcher->GetCameraName(2), "Top");
    EXPECT_STREQ(switcher->GetCameraName(3), "");
    EXPECT_EQ(switcher->GetCameraName(4), nullptr);
    switcher->SetDefaultCameraIndex(-3);
    EXPECT_EQ(switcher->GetDefaultCameraIndex(), -3) << "not checked against the names";
    switcher->ClearCameraNames();
    EXPECT_EQ(switcher->GetCameraNameCount(), 0u);
    EXPECT_EQ(switcher->GetCameraName(0), nullptr);
}

TEST_F(CameraSwitcherTest, CopyTakesTheNamesAndTheIndex)
{
    KZelCameraSwitcher* source = KZelCameraSwitcher::Create(mManager, "source");
    char a[] = "A";
    char b[] = "B";
    char c[] = "C";
    source->AddCameraName(a);
    source->AddCameraName(b);
    source->SetDefaultCameraIndex(2);
    KZelCameraSwitcher* copy = KZelCameraSwitcher::Create(mManager, "copy");
    // A name of its own beforehand shows that Copy replaces the list: "C" is gone and the count is
    // 2, not 3.
    copy->AddCameraName(c);
    copy->Copy(*source);
    ASSERT_EQ(copy->GetCameraNameCount(), 2u);
    EXPECT_STREQ(copy->GetCameraName(0), "A");
    EXPECT_STREQ(copy->GetCameraName(1), "B");
    // Both arguments are char pointers, so this compares addresses and not text.
    EXPECT_NE(copy->GetCameraName(0), source->GetCameraName(0)) << "its own strings";
    EXPECT_EQ(copy->GetDefaultCameraIndex(), 2);

    // "Camera Index" comes last, after the attribute's properties.
    KZelProperty last;
    for (KZelProperty p = copy->GetFirstProperty(); p.IsValid(); p = copy->GetNextProperty(p))
        last = p;
    EXPECT_STREQ(last.GetCStrName(), "Camera Index");
    // Wrapped in std::string so that the text is compared and not two addresses.
    EXPECT_TRUE(copy->GetFirstProperty().GetCStrName() == std::string("Color"));
}
