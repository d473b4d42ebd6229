/*
 * Checks the items a property entry can hold: infos, values, flag words and connect items. A new
 * item starts with no references; an entry takes one when it stores the item and gives it back
 * when the entry is erased. An info under test is therefore handed to a table entry and then used
 * through its raw pointer, while values and connect items outside a table are freed by hand, with
 * Destroy or with a matching IncRef and DecRef. The expected results pin down duplicates, indexes
 * out of range, refused conversions and shared items.
 */
#include "propertypagefixture.h"

#include <cstring>
#include <vector>

using namespace zelsdk_2012_0;

namespace {

typedef ZelPropertyFlags Flags;

class PropertyItems : public zeltest::PropertyPageTest
{
};

// Infos made here are held by one entry, which releases them.
struct HeldInfo
{
    // Members are built in the order of their declarations, not of this list, so entries must stay
    // declared before entry, whose initializer calls Emplace on it. Both raw pointers are good for
    // as long as the table lives.
    explicit HeldInfo(KZelPropertyInfo* made) : info(made), entry(entries.Emplace(0, 0, made, nullptr, nullptr)) {}
    KZelPropertyEntryTable entries;
    KZelPropertyInfo* info;
    KZelPropertyEntry* entry;
};

TEST_F(PropertyItems, EnumStringsBelongToEnumInfosOnly)
{
    HeldInfo mode(KZelPropertyInfo::Create("Mode", eZelTypeEnum));
    // AddEnumValue answers the index the text was given, or -1 when the list already has that very
    // text.
    EXPECT_EQ(mode.info->AddEnumValue("Off"), 0);
    EXPECT_EQ(mode.info->AddEnumValue("On"), 1);
    EXPECT_EQ(mode.info->AddEnumValue("On"), -1);
    EXPECT_EQ(mode.info->AddEnumValue("ON"), 2) << "letter case makes another value";
    EXPECT_EQ(mode.info->GetEnumCount(), 3);
    // The list goes from Off, On, ON to First, Off, On, ON; SetEnumValue then turns Off into Zero,
    // and removing index 3 drops ON. Index 17 is past the end and removes nothing, which leaves
    // three texts.
    mode.info->InsertEnumValue(0, "First");
    mode.info->SetEnumValue(1, "Zero");
    mode.info->RemoveEnumValue(3);
    mode.info->RemoveEnumValue(17);
    EXPECT_EQ(mode.info->GetEnumCount(), 3);
    EXPECT_STREQ(mode.info->GetEnumValue(0), "First");
    EXPECT_STREQ(mode.info->GetEnumValue(1), "Zero");
    EXPECT_STREQ(mode.info->GetEnumValue(2), "On");
    EXPECT_EQ(mode.info->GetEnumValue(3), nullptr);
    EXPECT_EQ(mode.info->GetEnumValue(-1), nullptr);

    HeldInfo number(KZelPropertyInfo::Create("Number", eZelTypeInt));
    EXPECT_EQ(number.info->AddEnumValue("x"), -1);
    // InsertEnumValue is called without a result to look at, so the refusal shows in the count and
    // in the null text below.
    number.info->InsertEnumValue(0, "x");
    EXPECT_EQ(number.info->GetEnumCount(), 0) << "no list was made";
    EXPECT_EQ(number.info->GetEnumValue(0), nullptr);
}

// An info typed by a type page is an enum when the type page's root is one; the texts are
// read back through either kind of typing, and a list is never made for another type.
TEST_F(PropertyItems, EnumStringsFollowTheTypePage)
{
    struct Case
    {
        const char* what;
        EZelType rootType;
        // When false, both adds must answer -1 and the count must stay 0.
        bool takesTexts;
    };
    const Case cases[] = {
        {"an enum type page", eZelTypeEnum, true},
        {"a number type page", eZelTypeInt, false},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        Page* type = Track(Page::Create("Choice", c.rootType));
        // The info gets a page instead of an EZelType here, so whether it takes texts depends on
        // the type of that page's root.
        HeldInfo info(KZelPropertyInfo::Create("Pick", type));
        EXPECT_EQ(info.info->AddEnumValue("A"), c.takesTexts ? 0 : -1);
        EXPECT_EQ(info.info->AddEnumValue("B"), c.takesTexts ? 1 : -1);
        EXPECT_EQ(info.info->GetEnumCount(), c.takesTexts ? 2 : 0);
        // With a null expectation EXPECT_STREQ passes for a null pointer alone, so an empty text
        // would fail the number case.
        EXPECT_STREQ(info.info->GetEnumValue(0), c.takesTexts ? "A" : nullptr);
        EXPECT_STREQ(info.info->GetEnumValue(1), c.takesTexts ? "B" : nullptr);
        EXPECT_EQ(info.info->GetEnumValue(2), nullptr);
        EXPECT_EQ(info.info->GetEnumValue(-1), nullptr);
    }
}

TEST_F(PropertyItems, ClonesKeepNameAndTypeOnly)
{
    Page* type = Track(Page::Create("Color", eZelTypeDouble3));
    HeldInfo original(KZelPropertyInfo::Create("Tint", type));
    EXPECT_STREQ(original.info->GetLabel(), "");
    // Label, user tag and limit are all moved off their defaults, so that a clone carrying any of
    // them over would show it below.
    original.info->SetLabel("Shade");
    original.info->SetUserTag(3);
    const double limit = 1;
    // The info is a double3, yet a single double is accepted as its limit.
    EXPECT_TRUE(original.info->SetMinMax(KZelPropertyInfo::eZelIndexMax, &limit, eZelTypeDouble));
    EXPECT_EQ(original.info->GetType(), eZelTypeDouble3);

    HeldInfo clone(original.info->Clone(nullptr));
    EXPECT_EQ(clone.info->GetName(), original.info->GetName());
    // The clone points at the same type page; the page itself is not copied.
    EXPECT_EQ(clone.info->GetTypeInfo(), type);
    EXPECT_EQ(clone.info->GetType(), eZelTypeDouble3);
    EXPECT_STREQ(clone.info->GetLabel(), "");
    EXPECT_EQ(clone.info->GetUserTag(), 0);
    EXPECT_FALSE(clone.info->HasMinMax(KZelPropertyInfo::eZelIndexMax));

    // No entry ever holds this value or its copy, hence the two Destroy calls at the end.
    KZelPropertyValue* value = KZelPropertyValue::Create(nullptr, eZelTypeString);
    const KString text("first");
    EXPECT_TRUE(value->Set(&text, eZelTypeString));
    KZelPropertyValue* copy = value->Clone(nullptr);
    // Changing the copy and then reading the original shows that the two do not share their text.
    const KString changed("second");
    copy->Set(&changed, eZelTypeString);
    KString read;
    value->Get(&read, eZelTypeString);
    EXPECT_EQ(read, "first");
    value->Destroy();
    copy->Destroy();
    // A type number that Create does not accept gives null, not a value without data.
    EXPECT_EQ(KZelPropertyValue::Create(nullptr, static_cast<EZelType>(24)), nullptr);
}

TEST_F(PropertyItems, LimitsAreValuesOfThePropertysType)
{
    struct Case
    {
        EZelType type;
        double limit;
        // This is both the result of SetMinMax and whether a limit is there afterwards.
        bool accepted;
    };
    // The limit is given as a double and must convert to the type of the property. Number, text
    // and double3 take 2.5, while time, distance and reference refuse it.
    const Case cases[] = {
        {eZelTypeDouble, 2.5, true}, {eZelTypeInt, 2.5, true},       {eZelTypeString, 2.5, true},
        {eZelTypeTime, 2.5, false},  {eZelTypeDistance, 2.5, false}, {eZelTypeReference, 2.5, false}, {eZelTypeDouble3, 2.5, true},
    };
    for (const Case& c : cases) {
        HeldInfo info(KZelPropertyInfo::Create("Limited", c.type));
        EXPECT_EQ(info.info->SetMinMax(KZelPropertyInfo::eZelIndexMin, &c.limit, eZelTypeDouble), c.accepted);
        EXPECT_EQ(info.info->HasMinMax(KZelPropertyInfo::eZelIndexMin), c.accepted) << "a refused limit is not kept";
    }
    // Texts, blobs and distances hold real values: set, replaced and read back.
    HeldInfo name(KZelPropertyInfo::Create("Name", eZelTypeString));
    const KString first("aaa"), second("zzz");
    EXPECT_TRUE(name.info->SetMinMax(KZelPropertyInfo::eZelIndexMin, &first, eZelTypeString));
    // The second call replaces the first, so the min reads back as zzz. The soft max is kept apart
    // from it, and aaa is accepted there although it sorts before the min.
    EXPECT_TRUE(name.info->SetMinMax(KZelPropertyInfo::eZelIndexMin, &second, eZelTypeString));
    EXPECT_TRUE(name.info->SetMinMax(KZelPropertyInfo::eZelIndexSoftMax, &first, eZelTypeString));
    KString read;
    EXPECT_TRUE(name.info->GetMinMax(KZelPropertyInfo::eZelIndexMin, &read, eZelTypeString));
    EXPECT_EQ(read, "zzz");
    HeldInfo length(KZelPropertyInfo::Create("Length", eZelTypeDistance));
    const zelDistance meter(1.0f, KZelSystemUnit::m);
    EXPECT_TRUE(length.info->SetMinMax(KZelPropertyInfo::eZelIndexMax, &meter, eZelTypeDistance));
    double inches = 0;
    // The limit was given as a distance but is read as a double, which comes out in inches: 1 m is
    // about 39.37.
    EXPECT_TRUE(length.info->GetMinMax(KZelPropertyInfo::eZelIndexMax, &inches, eZelTypeDouble));
    EXPECT_NEAR(inches, 39.37, 0.01);
    // Indexes 4 and -1 lie outside the limits an info has. Asking answers false, and setting is
    // refused even though the distance itself would be accepted.
    EXPECT_FALSE(length.info->HasMinMax(static_cast<KZelPropertyInfo::eValueIndex>(4)));
    EXPECT_FALSE(length.info->SetMinMax(static_cast<KZelPropertyInfo::eValueIndex>(-1), &meter, eZelTypeDistance));
}

// Objects set their limits again at every construction: a limit set to what it holds, in
// its own type or in another, stays; one set to something else takes it, converted.
TEST_F(PropertyItems, ALimitSetAgainHoldsTheLastValue)
{
    struct Step
    {
        // Written as a double for all steps and converted to the given type before the call.
        double value;
        EZelType given; // the value is passed in this type
        // What the limit must read back as, again as a double.
        double held;
    };
    struct Case
    {
        EZelType type;
        std::vector<Step> steps;
    };
    // An int limit given 2.7 keeps 2, so the following 2 sets what is already held. A float limit
    // given 0.1 reads back as double(0.1f), which is not equal to 0.1. The step with -0.0 compares
    // equal to 0 whatever the sign, so the sign is not checked.
    const Case cases[] = {
        {eZelTypeDouble, {{2.5, eZelTypeDouble, 2.5}, {2.5, eZelTypeDouble, 2.5}, {3, eZelTypeInt, 3}, {-0.0, eZelTypeDouble, 0}}},
        {eZelTypeInt, {{2, eZelTypeInt, 2}, {2.7, eZelTypeDouble, 2}, {2, eZelTypeInt, 2}, {5, eZelTypeInt, 5}}},
        {eZelTypeFloat, {{0.1, eZelTypeDouble, double(0.1f)}, {0.1, eZelTypeDouble, double(0.1f)}, {1, eZelTypeInt, 1}}},
        {eZelTypeString, {{2.5, eZelTypeDouble, 2.5}, {2.5, eZelTypeDouble, 2.5}, {7, eZelTypeInt, 7}}},
        {eZelTypeDouble3, {{1.5, eZelTypeDouble, 1.5}, {1.5, eZelTypeDouble, 1.5}, {4, eZelTypeDouble, 4}}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(int(c.type));
        HeldInfo info(KZelPropertyInfo::Create("Limited", c.type));
        for (const Step& step : c.steps) {
            // The buffer is made and destroyed with the same type. It is gone before the limit is
            // read back, so the info must have kept its own copy.
            void* given = zelCreate(step.given);
            ASSERT_TRUE(zelConvert(given, step.given, &step.value, eZelTypeDouble));
            EXPECT_TRUE(info.info->SetMinMax(KZelPropertyInfo::eZelIndexMax, given, step.given));
            zelDestroy(step.given, given);
            // No step expects -1, so a read that writes nothing cannot pass.
            double read = -1;
            EXPECT_TRUE(info.info->GetMinMax(KZelPropertyInfo::eZelIndexMax, &read, eZelTypeDouble));
            EXPECT_EQ(read, step.held) << step.value;
        }
    }
    // A value that does not convert is refused and the held limit stays.
    HeldInfo info(KZelPropertyInfo::Create("Limited", eZelTypeDouble));
    const double held = 3.0;
    ASSERT_TRUE(info.info->SetMinMax(KZelPropertyInfo::eZelIndexMax, &held, eZelTypeDouble));
    // The conversion from a reference to a double is what fails here; the 3.0 set before must
    // survive the refused call.
    EXPECT_FALSE(info.info->SetMinMax(KZelPropertyInfo::eZelIndexMax, &held, eZelTypeReference));
    double read = 0;
    EXPECT_TRUE(info.info->GetMinMax(KZelPropertyInfo::eZelIndexMax, &read, eZelTypeDouble));
    EXPECT_EQ(read, held);
}

// A value keeps its data in its own block: every type, a text that lives on the heap among
// them, is made, copied, compared and freed whole (the sanitizers see any leak or overrun).
TEST_F(PropertyItems, ValuesOfEveryTypeHoldACopyOfTheirData)
{
    const int seven = 7;
    for (int t = eZelTypeNone; t < kZelTypeCount; ++t) {
        const EZelType type = static_cast<EZelType>(t);
        if (type == eZelTypeReference)
            continue; // never copied
        // zelCreate may give null for a type without data. The value made from it must then have
        // null data too, which the else branch checks.
        void* data = zelCreate(type);
        if (data)
            zelConvert(data, type, &seven, eZelTypeInt); // a type that refuses keeps its default
        if (type == eZelTypeString)
            *static_cast<KString*>(data) = "a text far too long to be kept inside the string itself";
        KZelPropertyValue* value = KZelPropertyValue::Create(data, type);
        ASSERT_NE(value, nullptr) << t;
        // The value starts at zero references, so this one is the last and the DecRef below frees
        // it. The clone is counted on its own in the same way.
        value->IncRef();
        KZelPropertyValue* clone = value->Clone(nullptr);
        ASSERT_NE(clone, nullptr) << t;
        clone->IncRef();
        if (data) {
            EXPECT_TRUE(zelIsEqual(value->GetData(), data, type)) << t;
            EXPECT_TRUE(zelIsEqual(clone->GetData(), data, type)) << t;
            // Equal content at different addresses shows that the clone has its own block.
            EXPECT_NE(clone->GetData(), value->GetData()) << t;
        } else {
            EXPECT_EQ(value->GetData(), nullptr);
        }
        // The clone, the value and the source data are freed one after the other; data shared
        // between them would be freed twice.
        clone->DecRef();
        value->DecRef();
        zelDestroy(type, data);
    }
}

TEST_F(PropertyItems, EntriesCountTheirReferences)
{
    KZelPropertyInfo* info = KZelPropertyInfo::Create("Shared", eZelTypeInt);
    KZelPropertyValue* value = KZelPropertyValue::Create(nullptr, eZelTypeInt);
    KZelPropertyEntryTable entries;
    // The arguments are id, parent id, info, value and connect item. Both entries store the same
    // info, which brings it to two references, while the value has one.
    KZelPropertyEntry* first = entries.Emplace(1, 3, info, value, nullptr);
    KZelPropertyEntry* second = entries.Emplace(2, 3, info, nullptr, nullptr);
    EXPECT_EQ(info->GetRef(), 2);
    EXPECT_EQ(value->GetRef(), 1);
    second->Set(info);
    EXPECT_EQ(info->GetRef(), 2) << "storing the item already held";
    EXPECT_EQ(first->GetParentId(), 3);
    // Erasing entry 1 takes the info from two references to one and the value from one to zero.
    // Neither first nor value may be used after this line.
    entries.Erase(1);
    EXPECT_EQ(info->GetRef(), 1);
    // The null pointer is there for its type, which picks the overload of Get that answers the
    // info. Set with a typed null, further down, empties that slot in the same way.
    EXPECT_STREQ(second->Get(static_cast<KZelPropertyInfo*>(nullptr))->GetName(), "Shared");

    KZelPropertyFlags valuesOnly;
    valuesOnly.SetFlags(Flags::eZelAnimatable, Flags::eZelAnimatable);
    // This leaves the value bit on with no mask bit behind it, so the entry below counts as empty.
    // A word built from a flag has both bits and counts.
    valuesOnly.UnsetMask(Flags::eZelAnimatable);
    second->Set(static_cast<KZelPropertyInfo*>(nullptr));
    second->Set(valuesOnly);
    EXPECT_TRUE(second->IsEmpty()) << "flag values without a mask do not count";
    second->Set(KZelPropertyFlags(Flags::eZelUser));
    EXPECT_FALSE(second->IsEmpty());
}

TEST_F(PropertyItems, FlagWordsMergeByMask)
{
    // Building a word from a flag turns on its mask bit and its value bit together.
    KZelPropertyFlags word(Flags::eZelUser);
    EXPECT_EQ(word.GetMask(), Flags::eZelUser);
    EXPECT_EQ(word.GetFlags(), Flags::eZelUser);
    // Setting a flag to false still adds it to the mask: the word now says that eZelHidden is off,
    // instead of saying nothing about it.
    word.ModifyFlags(Flags::eZelHidden, false);
    EXPECT_EQ(word.GetMask(), Flags::eZelUser | Flags::eZelHidden);
    // Bits in the mask come from the word, the others from the argument. eZelUser is on and
    // eZelHidden off in the word, and eZelAnimatable passes through from the argument.
    EXPECT_EQ(word.GetMergedFlags(Flags::eZelHidden | Flags::eZelAnimatable), Flags::eZelUser | Flags::eZelAnimatable);
    // A flag is local when the mask has it, even if its value is off.
    EXPECT_EQ(word.GetFlagsInheritType(Flags::eZelHidden), eZelLocal);
    EXPECT_EQ(word.GetFlagsInheritType(Flags::eZelAnimatable), eZelInherited);
    word.SetFlags(Flags::eZelAnimatable, Flags::eZelAnimatable | Flags::eZelAnimated);
    // eZelUser stays on from before, and both bits of the second argument are in the values
    // although the first argument names eZelAnimatable alone.
    EXPECT_EQ(word.GetFlags(), Flags::eZelUser | Flags::eZelAnimatable | Flags::eZelAnimated);
    // Equal compares values, and just for the bits asked about. The masks differ on eZelHidden,
    // but it is off in both words; eZelAnimatable is on in one of them and makes the next call
    // false.
    EXPECT_TRUE(word.Equal(KZelPropertyFlags(Flags::eZelUser), Flags::eZelUser | Flags::eZelHidden));
    EXPECT_FALSE(word.Equal(KZelPropertyFlags(Flags::eZelUser), Flags::eZelAnimatable));
    // Clone gives a word with an empty mask, not a copy of this one.
    EXPECT_EQ(word.Clone(nullptr).GetMask(), Flags::eZelNoFlag);
}

TEST_F(PropertyItems, ConnectItemsLeadBackToTheirProperty)
{
    Page* page = Track(Page::Create(nullptr));
    KZelPropertyConnect* left = KZelPropertyConnect::Create(page, 4);
    KZelPropertyConnect* right = KZelPropertyConnect::Create(page, 5);
    // The connection point carries its item as data, so a point reached over a connection can be
    // turned back into the item it belongs to.
    EXPECT_EQ(left->GetConnectionPoint().GetData(), left);
    // Making right the source of left also makes left a destination of right. The one call is
    // checked from both ends.
    EXPECT_TRUE(left->ConnectSrc(right, eZelConnectionNone));
    EXPECT_EQ(left->GetSrc(nullptr, 0), right);
    EXPECT_EQ(right->GetDst(nullptr, 0), left);
    EXPECT_EQ(left->GetSrc(nullptr, 1), nullptr);
    EXPECT_TRUE(right->IsConnectedDst(left));
    KZelPropertyConnect* clone = left->Clone(nullptr);
    EXPECT_EQ(clone->GetPropertyId(), 4);
    EXPECT_EQ(clone->GetSrcCount(nullptr), 0) << "connections are not copied";
    clone->Destroy();
    // left goes while still connected and right outlives it, so right can be asked whether the
    // connection is gone.
    left->Destroy();
    EXPECT_EQ(right->GetDstCount(nullptr), 0) << "a destroyed item leaves its far ends";
    right->Destroy();
}

} // namespace
