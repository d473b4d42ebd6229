/*
 * Checks the property handle, which pairs a page with a property id and passes its calls on to
 * that page. The tests build root handles, register their pages with the fixture through Keep or
 * Track, and then reach properties by Add, by Find or by pairing a page with a known id. They
 * cover handles without a page, lookup, values, limits and enum texts, and also what is shared
 * between a page and the page it was made from. Connections and the rules for Destroy come on top.
 */
#include "propertypagefixture.h"

using namespace zelsdk_2012_0;

namespace {

class PropertyHandle : public zeltest::PropertyPageTest
{
protected:
    // Hands the root back after tracking its page, so that a page can be created and registered in
    // one expression.
    KZelPropertyHandle Keep(const KZelPropertyHandle& root)
    {
        Track(root.GetPage());
        return root;
    }
};

TEST_F(PropertyHandle, ValidityAndIdentity)
{
    KZelPropertyHandle root = Keep(KZelPropertyHandle::Create());
    struct Case
    {
        KZelPropertyHandle handle;
        bool valid;
        bool isRoot;
    };
    // A handle is valid when it has a page and an id that is not negative. The id is not looked
    // up: 7 was never added and still counts as valid. A root is id 0 on a page.
    const Case cases[] = {
        {KZelPropertyHandle(), false, false},
        {KZelPropertyHandle(root.GetPage(), 0), true, true},
        {KZelPropertyHandle(root.GetPage(), 7), true, false},
        {KZelPropertyHandle(root.GetPage(), -1), false, false},
        {KZelPropertyHandle(nullptr, 0), false, false},
    };
    for (const Case& c : cases) {
        EXPECT_EQ(c.handle.Valid(), c.valid);
        EXPECT_EQ(c.handle.IsRoot(), c.isRoot);
    }
    KZelPropertyHandle other = Keep(KZelPropertyHandle::Create());
    EXPECT_EQ(root, KZelPropertyHandle(root.GetPage(), 0));
    EXPECT_NE(root, KZelPropertyHandle(root.GetPage(), 1));
    EXPECT_NE(root, other);
    EXPECT_FALSE(root.SetParent(other));
}

TEST_F(PropertyHandle, AHandleWithoutPageAnswersNeutrally)
{
    KZelPropertyHandle none;
    // No call below may write to this; it is compared with 3 at the end.
    double value = 3;
    EXPECT_STREQ(none.GetName(), "");
    EXPECT_STREQ(none.GetLabel(), "");
    EXPECT_STREQ(none.GetEnumValue(0), "");
    EXPECT_EQ(none.GetType(), eZelTypeNone);
    EXPECT_EQ(none.GetTypeInfo(), KZelPropertyHandle());
    EXPECT_EQ(none.AddEnumValue("x"), -1);
    EXPECT_FALSE(none.SetLabel("x"));
    EXPECT_FALSE(none.Get(&value, eZelTypeDouble));
    EXPECT_FALSE(none.Set(&value, eZelTypeDouble, true));
    EXPECT_FALSE(none.SetMin(&value, eZelTypeDouble));
    // The two neutral answers differ: without a page a value counts as local, a flag as inherited.
    EXPECT_EQ(none.GetValueInheritType(false), eZelLocal);
    EXPECT_EQ(none.GetFlagsInheritType(ZelPropertyFlags::eZelUser, false), eZelInherited);
    EXPECT_EQ(none.GetFlags(), ZelPropertyFlags::eZelNoFlag);
    EXPECT_EQ(none.GetChild(), KZelPropertyHandle());
    EXPECT_EQ(none.Find("x", true), KZelPropertyHandle());
    EXPECT_EQ(none.Add("x", KZelPropertyHandle()), KZelPropertyHandle());
    EXPECT_EQ(none.GetSrc(nullptr, 0), KZelPropertyHandle());
    EXPECT_EQ(none.GetSrcCount(nullptr), 0);
    EXPECT_FALSE(none.ConnectSrc(none, eZelConnectionNone));
    EXPECT_FALSE(none.Destroy());
    EXPECT_FALSE(none.PushPropertiesToParentInstance());
    EXPECT_EQ(none.GetPageDataPtr(), nullptr);
    EXPECT_EQ(value, 3.0);
    EXPECT_EQ(KZelPropertyHandle::Create("x", KZelPropertyHandle()), KZelPropertyHandle());
}

TEST_F(PropertyHandle, ForwardsToThePage)
{
    KZelPropertyHandle type = Keep(KZelPropertyHandle::Create("Vector", eZelTypeDouble3));
    // X is added to the type page, not to Position. The property typed by that page gets a child X
    // of its own, which is found below as Position|X.
    type.GetPage()->Add(0, "X", eZelTypeDouble);
    KZelPropertyHandle root = Keep(KZelPropertyHandle::Create("Node", eZelTypeNone));
    KZelPropertyHandle position = root.Add("Position", type);
    ASSERT_TRUE(position.Valid());
    EXPECT_EQ(position.GetTypeInfo(), type);
    EXPECT_EQ(position.GetType(), eZelTypeDouble3);
    EXPECT_EQ(root.GetTypeInfo(), KZelPropertyHandle(nullptr, 0)) << "typed by an EZelType alone";
    EXPECT_FALSE(root.GetTypeInfo().Valid());
    // A failed Add or Find on a real page answers that page with id -1, which is not valid. It is
    // not the same as the empty handle that a handle without page answers.
    EXPECT_EQ(root.Add("Nothing", KZelPropertyHandle()), KZelPropertyHandle(root.GetPage(), -1));

    // With false the lookup ignores letter case.
    EXPECT_EQ(root.Find("position", false), position);
    EXPECT_EQ(root.Find("Position", type, true), position);
    // The handle in the middle asks for a type. Position is typed by the Vector page, so asking
    // for root finds nothing.
    EXPECT_EQ(root.Find("Position", root, true), KZelPropertyHandle(root.GetPage(), -1));
    EXPECT_EQ(root.Find("Position", KZelPropertyHandle(), true), position) << "no type check";
    KZelPropertyHandle x = root.Find("Position|X", "|", true);
    EXPECT_EQ(x.GetParent(), position);
    EXPECT_EQ(position.GetChild(), x);
    EXPECT_EQ(root.GetFirstDescendent(), position);
    // The walk goes from parent to child: root, Position, then X.
    EXPECT_EQ(root.GetNextDescendent(position), x);
    EXPECT_TRUE(x.IsDescendentOf(root));
    EXPECT_TRUE(x.IsChildOf(position));
    EXPECT_FALSE(KZelPropertyHandle(type.GetPage(), x.GetId()).IsChildOf(position)) << "another page";

    const zelVectorTemplate3<double> v(1, 2, 3);
    EXPECT_TRUE(position.Set(&v, eZelTypeDouble3, true));
    double first = 0;
    // Reading a double3 as a single double gives its first component, here 1 of (1, 2, 3).
    EXPECT_TRUE(position.Get(&first, eZelTypeDouble));
    EXPECT_EQ(first, 1.0);
    const double low = -5, high = 5;
    // Soft and hard limits are kept apart: setting the soft min leaves HasMin false.
    EXPECT_TRUE(x.SetSoftMin(&low, eZelTypeDouble));
    EXPECT_TRUE(x.SetMax(&high, eZelTypeDouble));
    EXPECT_TRUE(x.HasSoftMin());
    EXPECT_FALSE(x.HasMin());
    int read = 0;
    // The max was set as a double and is converted to int on the way out.
    EXPECT_TRUE(x.GetMax(&read, eZelTypeInt));
    EXPECT_EQ(read, 5);
    EXPECT_TRUE(x.ModifyFlags(ZelPropertyFlags::eZelAnimatable, true));
    EXPECT_EQ(x.GetFlags(), ZelPropertyFlags::eZelAnimatable);
}

/// An enum property's texts, in order.
std::vector<std::string> EnumTexts(const KZelPropertyHandle& property)
{
    std::vector<std::string> texts;
    // The index stays below the count, so no null text gets to the std::string constructor. A
    // property that is not an enum has count 0 and gives an empty list.
    for (int i = 0; i < property.GetEnumCount(); ++i)
        texts.emplace_back(property.GetEnumValue(i));
    return texts;
}

TEST_F(PropertyHandle, EnumValuesAddedInOneGoAsOneByOne)
{
    struct Case
    {
        const char* mWhat;
        // These texts are put into both properties before the calls under comparison.
        std::vector<const char*> mHeld;
        std::vector<const char*> mAdded;
        EZelType mType;
    };
    // The expected list is not written out: it is whatever AddEnumValue builds text by text. Since
    // that skips a text already held, b, a with a, b, c added becomes b, a, c, and a, x, c becomes
    // a, x, c, b.
    const Case cases[] = {
        {"an empty list", {}, {"a", "b", "c"}, eZelTypeEnum},
        {"every text in its place", {"a", "b", "c"}, {"a", "b", "c"}, eZelTypeEnum},
        {"texts held elsewhere", {"b", "a"}, {"a", "b", "c"}, eZelTypeEnum},
        {"one text replaced", {"a", "x", "c"}, {"a", "b", "c"}, eZelTypeEnum},
        {"a longer list", {"a", "b", "c", "d"}, {"a", "b"}, eZelTypeEnum},
        {"a text twice", {}, {"a", "a", "b"}, eZelTypeEnum},
        {"a null text", {"a"}, {"a", nullptr, "b"}, eZelTypeEnum},
        {"not an enum", {}, {"a"}, eZelTypeDouble},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.mWhat);
        // Through an instance: the info, and so the list, is the class page's.
        Page* base = Track(Page::Create(nullptr));
        KZelPropertyHandle one(Track(Page::Create(base)), base->Add(0, "one", c.mType));
        KZelPropertyHandle each(one.GetPage(), base->Add(0, "each", c.mType));
        for (const char* text : c.mHeld) {
            // Inserting at the current count appends, so both properties start from the same list
            // in the same order.
            base->InsertEnumValue(one.GetId(), base->GetEnumCount(one.GetId()), text);
            base->InsertEnumValue(each.GetId(), base->GetEnumCount(each.GetId()), text);
        }
        one.AddEnumValues(c.mAdded.data(), static_cast<int>(c.mAdded.size()));
        for (const char* text : c.mAdded)
            each.AddEnumValue(text);
        EXPECT_EQ(EnumTexts(one), EnumTexts(each));
        // Reading through the class page shows that texts added through the instance went into the
        // list of the class.
        EXPECT_EQ(EnumTexts(KZelPropertyHandle(base, one.GetId())), EnumTexts(one));
    }
    const char* text = "x";
    // Without a page the call must simply return.
    KZelPropertyHandle().AddEnumValues(&text, 1);
}

TEST_F(PropertyHandle, DestroysRootsAndOwnEntriesOnly)
{
    KZelPropertyHandle classRoot = Keep(KZelPropertyHandle::Create());
    const int size = classRoot.GetPage()->Add(0, "Size", eZelTypeDouble);
    KZelPropertyHandle object = Keep(KZelPropertyHandle::Create(classRoot));
    // Size lives in the class page and Own in the page of the object. Destroy treats the two
    // differently although both are reached through the object.
    const int own = object.GetPage()->Add(0, "Own", eZelTypeInt);
    // Find runs with the name cache until the matching EndCreateOrFindProperty, so a destroyed
    // property must also leave that cache.
    object.BeginCreateOrFindProperty();

    KZelPropertyHandle inherited(object.GetPage(), size);
    // A refused Destroy leaves the handle as it was, while a successful one resets it to the empty
    // handle, as with mine below.
    EXPECT_FALSE(inherited.Destroy()) << "the class page keeps what it holds";
    EXPECT_EQ(inherited, KZelPropertyHandle(object.GetPage(), size));
    EXPECT_EQ(object.Find("Size", true).GetId(), size);

    KZelPropertyHandle mine(object.GetPage(), own);
    EXPECT_TRUE(mine.Destroy());
    EXPECT_EQ(mine, KZelPropertyHandle());
    EXPECT_EQ(object.Find("Own", true).GetId(), -1) << "removed from the name cache too";
    // Id 999 makes a valid handle, but the page holds no such entry, so there is nothing to
    // destroy.
    EXPECT_FALSE(KZelPropertyHandle(object.GetPage(), 999).Destroy());
    object.EndCreateOrFindProperty();

    // This root is not passed to Keep, because its own Destroy ends the page.
    KZelPropertyHandle doomed = KZelPropertyHandle::Create("Doomed", eZelTypeInt);
    EXPECT_TRUE(doomed.Destroy());
    EXPECT_EQ(doomed, KZelPropertyHandle());
}

TEST_F(PropertyHandle, OwnersAndReferences)
{
    // The three ints serve as distinct addresses to stand for owners; their values are not used.
    int classOwner = 0, objectOwner = 0, referenceOwner = 0;
    KZelPropertyHandle classRoot = Keep(KZelPropertyHandle::Create());
    KZelPropertyHandle object = Keep(KZelPropertyHandle::Create(classRoot));
    // The object page is made from the class page, but that one has no owner yet, so the object
    // does not count as a reference.
    EXPECT_FALSE(object.IsAReferenceTo()) << "a class default page has no owner";
    object.SetPageDataPtr(&objectOwner);
    KZelPropertyHandle reference = Keep(KZelPropertyHandle::Create(object));
    reference.SetPageDataPtr(&referenceOwner);
    // This page is made from one that does have an owner, so it is a reference, and the two owners
    // can be reached from either side.
    EXPECT_TRUE(reference.IsAReferenceTo());
    EXPECT_EQ(reference.GetReferenceTo(), &objectOwner);
    EXPECT_TRUE(object.IsReferencedBy());
    EXPECT_EQ(object.GetReferencedByCount(), 1);
    EXPECT_EQ(object.GetReferencedBy(0), &referenceOwner);
    EXPECT_EQ(object.GetReferencedBy(1), nullptr);
    EXPECT_EQ(object.GetReferencedBy(-1), nullptr);
    classRoot.SetPageDataPtr(&classOwner);
    // The data pointer belongs to the page, so a handle with any id on it answers the same one,
    // even id 5, which was never added.
    EXPECT_EQ(KZelPropertyHandle(classRoot.GetPage(), 5).GetPageDataPtr(), &classOwner);

    const int size = object.GetPage()->Add(0, "Size", eZelTypeDouble);
    // Pushing works from the root alone. It moves Size up to the class page, where the property is
    // found under the same id.
    EXPECT_FALSE(KZelPropertyHandle(object.GetPage(), size).PushPropertiesToParentInstance());
    EXPECT_TRUE(object.PushPropertiesToParentInstance());
    EXPECT_STREQ(classRoot.GetPage()->GetName(size), "Size");
}

TEST_F(PropertyHandle, ConnectsBothWays)
{
    KZelPropertyHandle left = Keep(KZelPropertyHandle::Create("Left", eZelTypeDouble));
    KZelPropertyHandle right = Keep(KZelPropertyHandle::Create("Right", eZelTypeDouble));
    // ConnectDst on left is the same connection as ConnectSrc on right, so right now has left as
    // its source.
    EXPECT_TRUE(left.ConnectDst(right, eZelConnectionNone));
    EXPECT_TRUE(right.IsConnectedSrc(left));
    EXPECT_TRUE(left.IsConnectedDst(right));
    EXPECT_EQ(right.GetSrc(nullptr, 0), left);
    EXPECT_EQ(left.GetDst(nullptr, 0), right);
    // An index past the last connection gives the empty handle.
    EXPECT_EQ(left.GetDst(nullptr, 1), KZelPropertyHandle());
    EXPECT_TRUE(left.DisconnectDst(right));
    // Disconnecting from the left side must clear the right side as well.
    EXPECT_EQ(right.GetSrcCount(nullptr), 0);
    EXPECT_FALSE(left.ConnectDst(KZelPropertyHandle(), eZelConnectionNone));
}

} // namespace
