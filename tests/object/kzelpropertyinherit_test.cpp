/*
 * Checks how a property page shares values, flags, infos and entries with the page it is an
 * instance of. The fixture makes a class page and one instance; a test then changes one of them
 * and looks at both what a read returns and whether the instance holds an entry of its own, since
 * a right value alone does not show where it came from. The last argument of Set and ModifyFlags
 * asks for a comparison with the chain: with true, something equal to the inherited state is given
 * back, with false it is stored here. Longer chains and the closing table of cases use further
 * pages made by the tests themselves.
 */
#include "propertypagefixture.h"

#include "object/kzelpropertyreset.h"

#include <cstdint>
#include <functional>
#include <vector>

using namespace zelsdk_2012_0;

namespace {

typedef ZelPropertyFlags Flags;

// A class default page with one double "Weight" of 1.4, and one instance of it.
class Inheritance : public zeltest::PropertyPageTest
{
protected:
    // The order matters: the id exists only once the class page has added the property, and the
    // instance is made from the finished class, so it starts without a value of its own.
    void SetUp() override
    {
        PropertyPageTest::SetUp();
        mClass = Track(Page::Create(nullptr));
        mWeight = mClass->Add(0, "Weight", eZelTypeDouble);
        const double weight = 1.4;
        mClass->Set(mWeight, &weight, eZelTypeDouble, false);
        mObject = Track(Page::Create(mClass));
    }

    // The start value of -1 is one no test here stores, so a read that fails also shows in the
    // returned number. EXPECT is used rather than ASSERT because an ASSERT cannot leave a function
    // that returns a value.
    double Read(const Page* page) const
    {
        double value = -1;
        EXPECT_TRUE(page->Get(mWeight, &value, eZelTypeDouble));
        return value;
    }
    // A look-up also finds entries farther up the chain, so a non-null result does not prove an
    // override. Only the reported holder tells whether the entry sits on this page or is
    // inherited.
    bool OwnsEntry(const Page* page, int id) const
    {
        KZelPropertyPage* holder = nullptr;
        return page->GetPropertyEntry(id, &holder) && holder == page;
    }

    Page* mClass = nullptr;
    Page* mObject = nullptr;
    // The id is given by the class page and is valid on its instances too; -1 means no property
    // until SetUp has run.
    int mWeight = -1;
};

TEST_F(Inheritance, EqualValuesStayInheritedAndDifferentOnesAreCopied)
{
    const double same = 1.4, other = 2.5;
    // Set tells whether it changed something. The instance has no value and the class shows 1.4,
    // so setting 1.4 stores nothing and makes no entry.
    EXPECT_FALSE(mObject->Set(mWeight, &same, eZelTypeDouble, true));
    EXPECT_FALSE(OwnsEntry(mObject, mWeight));
    EXPECT_EQ(mObject->GetValueInherit(mWeight, false), eZelInherited);

    EXPECT_TRUE(mObject->Set(mWeight, &other, eZelTypeDouble, true));
    EXPECT_EQ(mObject->GetValueInherit(mWeight, false), eZelLocal);
    const double newDefault = 7.0;
    mClass->Set(mWeight, &newDefault, eZelTypeDouble, false);
    EXPECT_EQ(Read(mObject), 2.5) << "a local copy no longer follows the class";

    // The class now shows 7.0 while the instance holds 2.5. Setting 7.0 with the check removes the
    // local value instead of overwriting it, and that removal is the change the result reports.
    EXPECT_TRUE(mObject->Set(mWeight, &newDefault, eZelTypeDouble, true));
    EXPECT_EQ(mObject->GetValueInherit(mWeight, false), eZelInherited);
    EXPECT_FALSE(OwnsEntry(mObject, mWeight)) << "the emptied entry is gone";
    // A stored 7.0 and an inherited 7.0 read the same, so the class has to change once more to
    // tell them apart.
    const double later = 8.0;
    mClass->Set(mWeight, &later, eZelTypeDouble, false);
    EXPECT_EQ(Read(mObject), 8.0) << "it follows the class again";

    EXPECT_TRUE(mObject->Set(mWeight, &later, eZelTypeDouble, false));
    EXPECT_EQ(mObject->GetValueInherit(mWeight, false), eZelLocal) << "without the check, always local";
}

TEST_F(Inheritance, EqualityIsJudgedInTheCallersType)
{
    const int one = 1;
    // The class's 1.4 read as an int is 1, which equals the new value, so nothing is stored.
    // Compared as doubles, 1 and 1.4 would differ and the instance would lose the fraction.
    EXPECT_FALSE(mObject->Set(mWeight, &one, eZelTypeInt, true));
    EXPECT_EQ(Read(mObject), 1.4);
    EXPECT_FALSE(OwnsEntry(mObject, mWeight));

    // A stored vector does not read as an int, so a new int is never "equal" to it.
    const int axis = mClass->Add(0, "Axis", eZelTypeDouble3);
    const zelVectorTemplate3<double> up(0, 1, 0);
    mClass->Set(axis, &up, eZelTypeDouble3, false);
    const int zero = 0;
    // The int is converted when it is stored: 0 becomes (0, 0, 0) and hides the class's (0, 1, 0)
    // on this instance.
    EXPECT_TRUE(mObject->Set(axis, &zero, eZelTypeInt, true));
    zelVectorTemplate3<double> read;
    mObject->Get(axis, &read, eZelTypeDouble3);
    EXPECT_EQ(read, zelVectorTemplate3<double>(0, 0, 0));
}

TEST_F(Inheritance, ASetThatDoesNotConvertChangesNothing)
{
    const zelDateTime date(1, 1, 2000, 0, 0, 0, 0);
    // The check is off, so only the failed conversion can make this return false. No entry may be
    // left behind, or the instance would own something without having a value.
    EXPECT_FALSE(mObject->Set(mWeight, &date, eZelTypeDateTime, false));
    EXPECT_FALSE(OwnsEntry(mObject, mWeight));
    EXPECT_EQ(mObject->GetValueInherit(mWeight, false), eZelInherited);
    EXPECT_FALSE(mObject->Set(999, &date, eZelTypeDateTime, false));
    EXPECT_FALSE(mObject->Set(mWeight, nullptr, eZelTypeDouble, false));
}

TEST_F(Inheritance, ValueStatesAndDefaults)
{
    // This makes a chain of three pages: reference, then mObject, then mClass.
    Page* reference = Track(Page::Create(mObject));
    const double own = 3.0, mine = 4.0;
    // With true the question goes on to the page the value is read from. While that is the class
    // at the end of the chain the answer is inherited; once mObject overrides, the answer is local
    // although the reference itself still holds nothing.
    EXPECT_EQ(reference->GetValueInherit(mWeight, true), eZelInherited);
    mObject->Set(mWeight, &own, eZelTypeDouble, false);
    EXPECT_EQ(reference->GetValueInherit(mWeight, false), eZelInherited);
    EXPECT_EQ(reference->GetValueInherit(mWeight, true), eZelLocal) << "read from a page that overrides";
    reference->Set(mWeight, &mine, eZelTypeDouble, false);
    double value = 0;
    // The three pages now hold 4.0, 3.0 and 1.4. The default skips both overrides, not just the
    // nearest one.
    EXPECT_TRUE(reference->GetDefaultValue(mWeight, &value, eZelTypeDouble));
    EXPECT_EQ(value, 1.4) << "the farthest page's value";

    // Dropping is not a state a value can be put in: the call is refused and the local 4.0 stays.
    // Giving the value back then uncovers mObject's 3.0, not the class's 1.4.
    EXPECT_FALSE(reference->SetValueInherit(mWeight, eZelDropLocal));
    EXPECT_EQ(Read(reference), 4.0);
    EXPECT_TRUE(reference->SetValueInherit(mWeight, eZelInherited));
    EXPECT_EQ(Read(reference), 3.0);
    // A page can take a value as its own without a new one being set.
    EXPECT_TRUE(reference->SetValueInherit(mWeight, eZelLocal));
    EXPECT_EQ(reference->GetValueInherit(mWeight, false), eZelLocal);
    EXPECT_TRUE(reference->SetValueInherit(999, eZelInherited)) << "nothing to inherit from is inherited";
    EXPECT_FALSE(mClass->SetValueInherit(mWeight, eZelInherited)) << "no chain to give the value back to";
    EXPECT_EQ(mClass->GetValueInherit(mWeight, false), eZelLocal);
}

TEST_F(Inheritance, ItemStatesCopyAndGiveBack)
{
    // The label is set on the class first, so that a local info copying more than name and type
    // would show it.
    mClass->SetLabel(mWeight, "Mass");
    KZelPropertyInfo* info = mObject->ChangePropertyItemState<KZelPropertyInfo>(mWeight, eZelLocal);
    ASSERT_NE(info, nullptr);
    EXPECT_STREQ(info->GetName(), "Weight");
    EXPECT_STREQ(info->GetLabel(), "") << "a local info is a clone of name and type";
    // Asking again for a state that already holds returns the same info, so a repeated call does
    // not replace the one in use.
    EXPECT_EQ(mObject->ChangePropertyItemState<KZelPropertyInfo>(mWeight, eZelLocal), info);
    // Giving the info back returns null and takes the then empty entry with it, so the earlier
    // pointer is not used from here on. The class's label shows through again.
    EXPECT_EQ(mObject->ChangePropertyItemState<KZelPropertyInfo>(mWeight, eZelInherited), nullptr);
    EXPECT_STREQ(mObject->GetLabel(mWeight), "Mass");
    EXPECT_FALSE(OwnsEntry(mObject, mWeight));

    EXPECT_EQ(mObject->ChangePropertyEntryState(999, eZelLocal), nullptr);
    // This makes an entry that holds no item yet. It still knows its place in the tree, here
    // parent 0 as on the class page, and reads pass through it to the chain.
    KZelPropertyEntry* entry = mObject->ChangePropertyEntryState(mWeight, eZelLocal);
    ASSERT_NE(entry, nullptr);
    EXPECT_TRUE(entry->IsEmpty());
    EXPECT_EQ(entry->GetParentId(), 0);
    EXPECT_EQ(Read(mObject), 1.4) << "an empty local entry inherits everything";
    EXPECT_EQ(mObject->ChangePropertyEntryState(mWeight, eZelInherited), nullptr);
    EXPECT_FALSE(OwnsEntry(mObject, mWeight));
}

TEST_F(Inheritance, FlagsMergeAndGoBackToTheChain)
{
    mClass->ModifyFlags(mWeight, Flags::eZelAnimatable, true, true);
    // Unlike Set, ModifyFlags returns true even when nothing had to be stored; the result says
    // that the property exists, as the call with id 999 below shows.
    EXPECT_TRUE(mObject->ModifyFlags(mWeight, Flags::eZelAnimatable, true, true));
    EXPECT_FALSE(OwnsEntry(mObject, mWeight)) << "already the chain's value";

    EXPECT_TRUE(mObject->ModifyFlags(mWeight, Flags::eZelAnimatable, false, true));
    ASSERT_TRUE(OwnsEntry(mObject, mWeight));
    // The pointer is null on purpose: its type alone selects which item of the entry Get returns.
    const KZelPropertyFlags* none = nullptr;
    KZelPropertyFlags* word = mObject->GetPropertyEntry(mWeight)->Get(none);
    // The mask says which flags this page decides, and the flag bits hold their values. A flag
    // that is off but in the mask is therefore a real override, different from one that is not set
    // here.
    EXPECT_EQ(word->GetMask(), Flags::eZelAnimatable) << "only that flag is set here";
    EXPECT_FALSE(mObject->GetFlags(mWeight) & Flags::eZelAnimatable) << "false here hides the class's true";
    // The instance already has its own word at this point, so this shows that the merge is made
    // flag by flag and that a local word does not hide the class's other flags.
    mClass->ModifyFlags(mWeight, Flags::eZelHidden, true, true);
    EXPECT_TRUE(mObject->GetFlags(mWeight) & Flags::eZelHidden) << "flags outside the mask come from the class";
    EXPECT_EQ(mObject->GetFlagsInheritType(Flags::eZelAnimatable, false, mWeight), eZelLocal);
    EXPECT_EQ(mObject->GetFlagsInheritType(Flags::eZelHidden, false, mWeight), eZelInherited);

    EXPECT_TRUE(mObject->ModifyFlags(mWeight, Flags::eZelAnimatable, true, true));
    EXPECT_FALSE(OwnsEntry(mObject, mWeight)) << "set back: mask bit and entry removed";
    // Only a change on the class tells a flag that was given back from a local one that happens to
    // be equal.
    mClass->ModifyFlags(mWeight, Flags::eZelAnimatable, false, true);
    EXPECT_FALSE(mObject->GetFlags(mWeight) & Flags::eZelAnimatable) << "and it follows the class";

    EXPECT_TRUE(mObject->ModifyFlags(mWeight, Flags::eZelUser, true, false));
    EXPECT_EQ(mObject->GetFlagsInheritType(Flags::eZelUser, false, mWeight), eZelLocal);
    EXPECT_FALSE(mObject->ModifyFlags(999, Flags::eZelUser, true, true));
    EXPECT_EQ(mObject->GetFlags(999), Flags::eZelNoFlag);
}

TEST_F(Inheritance, FlagsMergeAlongChainsOfAnyLength)
{
    // Instances of instances, deeper than a flags look-up keeps at hand: each page answers
    // with the nearest word that sets a flag, down to the class.
    std::vector<Page*> chain{mClass, mObject};
    // The index in the chain is the distance from the class: 0 is the class, 1 is mObject and 11
    // is the last instance. Each page is made from the one before it.
    while (chain.size() < 12)
        chain.push_back(Track(Page::Create(chain.back())));
    mClass->ModifyFlags(mWeight, Flags::eZelUser, true, false);
    mClass->ModifyFlags(mWeight, Flags::eZelHidden, true, false);
    chain[3]->ModifyFlags(mWeight, Flags::eZelHidden, false, false);
    chain[5]->ModifyFlags(mWeight, Flags::eZelUser, false, false);
    chain[9]->ModifyFlags(mWeight, Flags::eZelUser, true, false);
    chain[10]->ModifyFlags(mWeight, Flags::eZelAnimatable, true, false);
    for (size_t depth = 0; depth < chain.size(); ++depth) {
        // Hidden is on from page 0 and off from page 3, so pages 0 to 2 show it. User is on from
        // 0, off from 5 and on again from 9. Animatable starts at 10. Page 4 thus shows User
        // alone, page 7 nothing, and page 10 both User and Animatable.
        const uint32_t expected = (depth < 3 ? Flags::eZelHidden : 0) | (depth < 5 || depth >= 9 ? Flags::eZelUser : 0) |
                                  (depth >= 10 ? Flags::eZelAnimatable : 0);
        EXPECT_EQ(static_cast<uint32_t>(chain[depth]->GetFlags(mWeight)), expected) << "page " << depth;
        EXPECT_EQ(chain[depth]->GetFlags(999), Flags::eZelNoFlag) << "page " << depth;
    }
}

TEST_F(Inheritance, FlagStatesFollowEveryPageOfTheChain)
{
    Page* reference = Track(Page::Create(mObject));
    mClass->ModifyFlags(mWeight, Flags::eZelHidden, true, false);
    EXPECT_EQ(reference->GetFlagsInheritType(Flags::eZelHidden, true, mWeight), eZelInherited)
        << "set only where the property comes from";
    // Turning the flag off counts as setting it: the state follows which pages decide the flag,
    // not whether it is on.
    mObject->ModifyFlags(mWeight, Flags::eZelHidden, false, false);
    EXPECT_EQ(reference->GetFlagsInheritType(Flags::eZelHidden, true, mWeight), eZelLocal) << "set on two pages";
    // With false only the reference itself is asked, and it has no word of its own.
    EXPECT_EQ(reference->GetFlagsInheritType(Flags::eZelHidden, false, mWeight), eZelInherited);

    // Set back to the merged value of the chain, not to the raw word of the next page.
    mClass->ModifyFlags(mWeight, Flags::eZelUser, true, false);
    EXPECT_TRUE(reference->ModifyFlags(mWeight, Flags::eZelUser, false, true));
    // mObject's own word decides only Hidden, while User comes from the class. Compared with
    // mObject's word alone, User would look off and a local true would be kept; the merged chain
    // shows it on, so the override is dropped.
    EXPECT_TRUE(reference->ModifyFlags(mWeight, Flags::eZelUser, true, true));
    EXPECT_FALSE(OwnsEntry(reference, mWeight));

    // No value is passed here: the page takes over what the chain shows at this moment. The later
    // change on the class proves that it is a copy.
    EXPECT_TRUE(reference->SetFlagsInheritType(eZelLocal, Flags::eZelUser, mWeight));
    EXPECT_EQ(reference->GetFlagsInheritType(Flags::eZelUser, false, mWeight), eZelLocal);
    EXPECT_TRUE(reference->GetFlags(mWeight) & Flags::eZelUser) << "made local with the chain's value";
    EXPECT_FALSE(reference->GetFlags(mWeight) & Flags::eZelHidden) << "other flags untouched";
    mClass->ModifyFlags(mWeight, Flags::eZelUser, false, false);
    EXPECT_TRUE(reference->GetFlags(mWeight) & Flags::eZelUser);
    EXPECT_TRUE(reference->SetFlagsInheritType(eZelInherited, Flags::eZelUser, mWeight));
    EXPECT_FALSE(reference->GetFlags(mWeight) & Flags::eZelUser) << "given back, it follows the chain";
    EXPECT_FALSE(OwnsEntry(reference, mWeight));
    // Giving back a flag that is already inherited succeeds, so a caller need not ask for the
    // state first.
    EXPECT_TRUE(reference->SetFlagsInheritType(eZelInherited, Flags::eZelUser, mWeight));
    EXPECT_FALSE(reference->SetFlagsInheritType(eZelDropLocal, Flags::eZelUser, mWeight));
    EXPECT_FALSE(reference->SetFlagsInheritType(eZelLocal, Flags::eZelUser, 999));
}

TEST_F(Inheritance, FlagsSetToWhatAFartherPageShowsStayWithIt)
{
    // The middle page holds nothing of the property: the chain's flags come from the class.
    Page* reference = Track(Page::Create(mObject));
    mClass->ModifyFlags(mWeight, Flags::eZelUser, true, false);
    EXPECT_TRUE(reference->ModifyFlags(mWeight, Flags::eZelUser, true, true));
    EXPECT_FALSE(OwnsEntry(reference, mWeight)) << "already the chain's value";
    EXPECT_TRUE(reference->ModifyFlags(mWeight, Flags::eZelUser, false, true));
    ASSERT_TRUE(OwnsEntry(reference, mWeight));
    EXPECT_FALSE(reference->GetFlags(mWeight) & Flags::eZelUser);
    EXPECT_TRUE(reference->ModifyFlags(mWeight, Flags::eZelUser, true, true));
    EXPECT_FALSE(OwnsEntry(reference, mWeight)) << "set back: given back to the class";

    // An entry kept for a value keeps its place when its flags go back.
    const double weight = 3.0;
    reference->Set(mWeight, &weight, eZelTypeDouble, false);
    EXPECT_TRUE(reference->ModifyFlags(mWeight, Flags::eZelUser, false, true));
    EXPECT_TRUE(reference->ModifyFlags(mWeight, Flags::eZelUser, true, true));
    ASSERT_TRUE(OwnsEntry(reference, mWeight));
    EXPECT_EQ(reference->GetFlagsInheritType(Flags::eZelUser, false, mWeight), eZelInherited);
    EXPECT_EQ(Read(reference), 3.0);
    mClass->ModifyFlags(mWeight, Flags::eZelUser, false, false);
    EXPECT_FALSE(reference->GetFlags(mWeight) & Flags::eZelUser) << "it follows the class";

    // Even no flag at all gives back an entry that holds nothing.
    EXPECT_TRUE(reference->ModifyFlags(mWeight, Flags::eZelNoFlag, true, true));
    EXPECT_TRUE(OwnsEntry(reference, mWeight)) << "kept for its value";
    // mObject has held nothing so far, so an empty entry is made for the call below to remove.
    ASSERT_NE(mObject->ChangePropertyEntryState(mWeight, eZelLocal), nullptr);
    EXPECT_TRUE(mObject->ModifyFlags(mWeight, Flags::eZelNoFlag, true, true));
    EXPECT_FALSE(OwnsEntry(mObject, mWeight));
}

TEST_F(Inheritance, PushingMovesAnInstancesItemsToItsClass)
{
    const int own = mObject->Add(0, "Dynamic", eZelTypeInt);
    const int seven = 7;
    mObject->Set(own, &seven, eZelTypeInt, false);
    const double heavy = 5.0;
    mObject->Set(mWeight, &heavy, eZelTypeDouble, false);
    // The sibling is made before the push, so it has to see the moved items through the class
    // page, not through a copy taken when it was created.
    Page* sibling = Track(Page::Create(mClass));

    // Two kinds of item move: a property that only the instance had, which keeps its id, and an
    // override, whose 5.0 replaces the class's 1.4 for the sibling as well.
    mObject->PushPropertiesToParentInstance();
    EXPECT_FALSE(OwnsEntry(mObject, own));
    EXPECT_FALSE(OwnsEntry(mObject, mWeight));
    EXPECT_TRUE(OwnsEntry(mClass, own));
    EXPECT_EQ(mClass->GetParent(own), 0);
    int value = 0;
    EXPECT_TRUE(sibling->Get(own, &value, eZelTypeInt));
    EXPECT_EQ(value, 7);
    EXPECT_EQ(Read(sibling), 5.0);
    EXPECT_EQ(sibling->FastFind(0, "Dynamic", nullptr, true), own);
    EXPECT_EQ(mClass->GetFlags(own), Flags::eZelNoFlag);
    // The flag is off, yet its state on the class is local: being off and being inherited are
    // separate answers.
    EXPECT_EQ(mClass->GetFlagsInheritType(Flags::eZelAnimatable, false, own), eZelLocal);
}

// A reset asks whether setting a flag would change anything before it sets it: the answer must
// be no exactly when ModifyFlags changes a word or an entry of either page.
TEST_F(Inheritance, ASetFlagIsToldApartFromOneThatModifyFlagsChanges)
{
    const Flags::eZelPropertyFlags kNone = Flags::eZelNoFlag;
    const Flags::eZelPropertyFlags kAnimatable = Flags::eZelAnimatable;
    const KZelPropertyFlags* none = nullptr;
    // The look-up may return an entry from farther up the chain, and writing to its word would
    // then change the class. A case therefore gives the object an entry of its own before it
    // changes the object's word.
    const auto word = [none](Page* page, int id) { return page->GetPropertyEntry(id)->Get(none); };
    // 2.5 differs from the 1.4 each class page is given. The check is off, so the page surely gets
    // its own entry, which then exists for a reason other than flags.
    const auto ownValue = [](Page* page, int id) {
        const double other = 2.5;
        page->Set(id, &other, eZelTypeDouble, false);
    };
    // One row of the table. mPrepare brings a fresh class and instance into the state to test,
    // mAskClass chooses which of the two is asked, and mExpected is both the expected answer and
    // whether ModifyFlags must leave the two pages as they were.
    struct Case
    {
        const char* mName;
        Flags::eZelPropertyFlags mFlag;
        std::function<void(Page* cls, Page* object, int id)> mPrepare;
        bool mAskClass;
        bool mExpected;
    };
    const auto classShows = [](Page* cls, Page*, int id) { cls->ModifyFlags(id, Flags::eZelAnimatable, true, true); };
    const std::vector<Case> cases = {
        {"inherited, the class shows it", kAnimatable, classShows, false, true},
        {"inherited, the class hides it", kAnimatable, [](Page*, Page*, int) {}, false, false},
        {"inherited, no flag", kNone, [](Page*, Page*, int) {}, false, true},
        {"own value, the class shows it", kAnimatable,
         [&](Page* cls, Page* object, int id) {
             classShows(cls, object, id);
             ownValue(object, id);
         },
         false, true},
        {"own value, the class hides it", kAnimatable, [&](Page*, Page* object, int id) { ownValue(object, id); },
         false, false},
        {"own value, no flag", kNone, [&](Page*, Page* object, int id) { ownValue(object, id); }, false, true},
        {"own value, set here and shown by the class", kAnimatable,
         [&](Page* cls, Page* object, int id) {
             classShows(cls, object, id);
             ownValue(object, id);
             // Written straight into the word, past the page's comparison, which would have given
             // the flag back at once. The local bit repeats what the class shows, so setting the
             // flag with the check would remove it, and that is a change.
             word(object, id)->ModifyFlags(Flags::eZelAnimatable, true);
         },
         false, false},
        {"own value, set here only", kAnimatable,
         [&](Page*, Page* object, int id) {
             ownValue(object, id);
             // The class does not show the flag, so the local bit is needed and setting it again
             // changes nothing.
             word(object, id)->ModifyFlags(Flags::eZelAnimatable, true);
         },
         false, true},
        {"own value, cleared here", kAnimatable,
         [&](Page* cls, Page* object, int id) {
             classShows(cls, object, id);
             ownValue(object, id);
             // The flag is decided here as off and hides the class's on. Setting it gives it back
             // to the chain, which changes the word.
             word(object, id)->ModifyFlags(Flags::eZelAnimatable, false);
         },
         false, false},
        {"own value, a value bit without its mask", kNone,
         [&](Page*, Page* object, int id) {
             ownValue(object, id);
             word(object, id)->ModifyFlags(Flags::eZelAnimatable, true);
             // This leaves a flag bit on that the mask does not cover. Even a call with no flag is
             // expected to change this state, so the answer has to be no.
             word(object, id)->UnsetMask(Flags::eZelAnimatable);
         },
         false, false},
        {"own value, another flag set here", kNone,
         [&](Page*, Page* object, int id) {
             ownValue(object, id);
             // A flag that is not asked about stays as it is and does not turn the answer into no.
             word(object, id)->ModifyFlags(Flags::eZelHidden, true);
         },
         false, true},
        {"empty own entry, no flag", kNone,
         [](Page*, Page* object, int id) { object->ChangePropertyEntryState(id, eZelLocal); }, false, false},
        {"empty own entry, shown by the class", kAnimatable,
         [&](Page* cls, Page* object, int id) {
             classShows(cls, object, id);
             // The class already shows the flag, but the empty entry would be removed by the call,
             // and losing an entry counts as a change.
             object->ChangePropertyEntryState(id, eZelLocal);
         },
         false, false},
        {"page without chain, set", kAnimatable, classShows, true, true},
        {"page without chain, not set", kAnimatable, [](Page*, Page*, int) {}, true, false},
    };
    // A snapshot of what ModifyFlags can alter on the two pages: who owns an entry, and the mask
    // and flag bits of each word. Ownership is kept apart because a missing entry and an empty
    // word would otherwise both be zero.
    struct State
    {
        bool mOwnedByClass, mOwnedByObject;
        uint32_t mClassWord[2], mObjectWord[2];
        bool operator==(const State& o) const
        {
            return mOwnedByClass == o.mOwnedByClass && mOwnedByObject == o.mOwnedByObject &&
                   mClassWord[0] == o.mClassWord[0] && mClassWord[1] == o.mClassWord[1] &&
                   mObjectWord[0] == o.mObjectWord[0] && mObjectWord[1] == o.mObjectWord[1];
        }
    };
    const auto state = [&](Page* cls, Page* object, int id) {
        State s{OwnsEntry(cls, id), OwnsEntry(object, id), {0, 0}, {0, 0}};
        // The words are read only from owned entries. Otherwise the look-up would return the
        // chain's word, and a change on the class would seem to be one on the object.
        if (s.mOwnedByClass)
            s.mClassWord[0] = word(cls, id)->GetMask(), s.mClassWord[1] = word(cls, id)->GetFlags();
        if (s.mOwnedByObject)
            s.mObjectWord[0] = word(object, id)->GetMask(), s.mObjectWord[1] = word(object, id)->GetFlags();
        return s;
    };
    for (const Case& c : cases) {
        // Each case gets its own pair of pages, since some cases also change the class and would
        // disturb the next one.
        Page* cls = Track(Page::Create(nullptr));
        const int id = cls->Add(0, "Weight", eZelTypeDouble);
        const double weight = 1.4;
        cls->Set(id, &weight, eZelTypeDouble, false);
        Page* object = Track(Page::Create(cls));
        c.mPrepare(cls, object, id);
        Page* asked = c.mAskClass ? cls : object;
        // The snapshot is taken after the preparation, so that only the call being predicted can
        // make a difference.
        const State before = state(cls, object, id);
        EXPECT_EQ(ZelSetsFlagsAlready(*asked, id, c.mFlag), c.mExpected) << c.mName;
        // The question comes first and the call second, both measured against the same
        // expectation: the prediction and what ModifyFlags really does have to agree.
        asked->ModifyFlags(id, c.mFlag, true, true);
        EXPECT_EQ(state(cls, object, id) == before, c.mExpected) << c.mName;
    }
    EXPECT_TRUE(ZelSetsFlagsAlready(*mObject, mWeight + 100, kAnimatable)) << "no such property: nothing to change";
}

} // namespace
