/*
 * Checks how an animation stack keeps its description, its two time spans and its thumbnail
 * pointer. The spans live in four time properties, so what a span setter stores can be read back
 * by property name. The tests then follow the ways a stack takes on a whole set of values: Copy
 * from another stack, Reset from a take description and Reset with null. The last test checks how
 * the class is registered and how a stack is created in a scene.
 */
#include "animationfixture.h"

#include "scene/kzeltakeinfo.h"

namespace zeltest {

using AnimStackTest = AnimationTest;

TEST_F(AnimStackTest, PropertiesAndTimeSpans)
{
    KZelAnimStack* stack = KZelAnimStack::Create(mScene, "Take 001");
    ASSERT_NE(stack, nullptr);
    // The order counts: the loop walks the stack's properties from the first and compares them by
    // position.
    const char* const names[] = {"Description", "LocalStart", "LocalStop", "ReferenceStart", "ReferenceStop"};
    KZelProperty property = stack->GetFirstProperty();
    for (const char* name : names) {
        ASSERT_TRUE(property.IsValid()) << name;
        EXPECT_STREQ(property.GetCStrName(), name);
        // Description comes first and is the one string; the four that follow are times.
        EXPECT_EQ(property.GetPropertyDataType(), property == stack->GetFirstProperty() ? DTString : DTTime) << name;
        EXPECT_FALSE(property.GetFlag(ZelPropertyFlags::eZelAnimatable)) << name;
        property = stack->GetNextProperty(property);
    }
    // Starts as "x" so that a Get which writes nothing shows up.
    KString description("x");
    EXPECT_TRUE(stack->FindProperty("Description").Get(&description, eZelTypeString));
    EXPECT_EQ(description, "");
    EXPECT_EQ(stack->GetLocalTimeSpan(), KTimeSpan(0, 0));
    EXPECT_EQ(stack->GetReferenceTimeSpan(), KTimeSpan(0, 0));

    stack->SetLocalTimeSpan(KTimeSpan(10, 20));
    stack->SetReferenceTimeSpan(KTimeSpan(-5, 40));
    EXPECT_EQ(stack->GetLocalTimeSpan(), KTimeSpan(10, 20));
    EXPECT_EQ(stack->GetReferenceTimeSpan(), KTimeSpan(-5, 40));
    // Reading the stop through its property shows that the span setter wrote there.
    KTime stop;
    EXPECT_TRUE(stack->FindProperty("ReferenceStop").Get(&stop, eZelTypeTime));
    EXPECT_EQ(stop, KTime(40));

    // Another stack keeps the defaults.
    KZelAnimStack* other = KZelAnimStack::Create(mScene, "Take 002");
    ASSERT_NE(other, nullptr);
    EXPECT_EQ(other->GetLocalTimeSpan(), KTimeSpan(0, 0));
}

TEST_F(AnimStackTest, CopyTakesTheThumbnailAndTheValues)
{
    KZelAnimStack* source = KZelAnimStack::Create(mScene, "Take 001");
    KZelAnimStack* copy = KZelAnimStack::Create(mScene, "copy");
    ASSERT_TRUE(source && copy);
    EXPECT_EQ(source->GetTakeThumbnail(), nullptr);
    // Only the pointer is kept; nothing is read through it.
    KZelThumbnail* thumbnail = reinterpret_cast<KZelThumbnail*>(source);
    source->SetTakeThumbnail(thumbnail);
    source->SetLocalTimeSpan(KTimeSpan(1, 2));

    copy->Copy(*source);
    EXPECT_EQ(copy->GetTakeThumbnail(), thumbnail);
    EXPECT_EQ(copy->GetLocalTimeSpan(), KTimeSpan(1, 2));
    EXPECT_STREQ(copy->GetName(), "Take 001");

    // Another class is not copied from.
    KZelAnimStack* untouched = KZelAnimStack::Create(mScene, "untouched");
    // A layer is no stack, so Copy leaves the thumbnail and even the name alone.
    untouched->Copy(*KZelAnimLayer::Create(mScene, "layer"));
    EXPECT_EQ(untouched->GetTakeThumbnail(), nullptr);
    EXPECT_STREQ(untouched->GetName(), "untouched");
}

// A take's description fills the stack; without one the texts and spans are cleared and the
// thumbnail stays.
TEST_F(AnimStackTest, ResetFromATakeDescription)
{
    KZelAnimStack* stack = KZelAnimStack::Create(mScene, "Take 001");
    ASSERT_NE(stack, nullptr);
    // A non-null pointer, so that the null found after the first Reset proves the take's own
    // thumbnail replaced it.
    KZelThumbnail* kept = reinterpret_cast<KZelThumbnail*>(stack);
    stack->SetTakeThumbnail(kept);
    KZelTakeInfo info;
    info.mDescription = "a walk";
    info.mLocalTimeSpan = KTimeSpan(3, 4);
    info.mReferenceTimeSpan = KTimeSpan(-1, 8);
    stack->Reset(&info);
    KString description;
    EXPECT_TRUE(stack->FindProperty("Description").Get(&description, eZelTypeString));
    EXPECT_EQ(description, "a walk");
    EXPECT_EQ(stack->GetLocalTimeSpan(), KTimeSpan(3, 4));
    EXPECT_EQ(stack->GetReferenceTimeSpan(), KTimeSpan(-1, 8));
    EXPECT_EQ(stack->GetTakeThumbnail(), nullptr) << "the take's thumbnail, none";

    stack->SetTakeThumbnail(kept);
    // The stack still holds "a walk" and the spans 3 to 4 and -1 to 8 here, so the cleared values
    // below come from this call.
    stack->Reset(nullptr);
    EXPECT_TRUE(stack->FindProperty("Description").Get(&description, eZelTypeString));
    EXPECT_EQ(description, "");
    EXPECT_EQ(stack->GetLocalTimeSpan(), KTimeSpan(0, 0));
    EXPECT_EQ(stack->GetReferenceTimeSpan(), KTimeSpan(0, 0));
    EXPECT_EQ(stack->GetTakeThumbnail(), kept);
}

TEST_F(AnimStackTest, ClassRow)
{
    const kZelClassId id = KZelAnimStack::ClassId;
    EXPECT_STREQ(id.GetName(), "KZelAnimStack");
    EXPECT_EQ(id.GetParent(), KZelCollection::ClassId);
    EXPECT_EQ(mManager->FindZelFileClass("AnimationStack", ""), id);
    KZelAnimStack* stack = KZelAnimStack::Create(mScene, "Take 001");
    ASSERT_NE(stack, nullptr);
    EXPECT_EQ(stack->GetNameWithNameSpacePrefix(), "AnimStack::Take 001");
    EXPECT_EQ(stack->GetScene(), mScene);
    // The cast gives the null a type, which picks the overload taking a container object; without
    // a container no stack is made.
    EXPECT_EQ(KZelAnimStack::Create(static_cast<KZelObject*>(nullptr), "none"), nullptr);
}

} // namespace zeltest
