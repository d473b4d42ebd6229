// Conditions and dependencies: the rules of a document, built into a tree of recording nodes,
// show, hide, enable and disable widgets by the values of the properties they test.

#include "uitest.h"

#include "assets/kzeldependency.h"
#include "assets/kzeluibuilder.h"
#include "assets/kzeluiinstance.h"
#include "support/managerfixture.h"
#include "support/uifakes.h"

#include <gtest/gtest.h>

#include <cmath>
#include <string>

using namespace zelsdk_2012_0;
using namespace zeltest;

namespace {

// Each test works on one manager, one object holding the tested properties and one recording root
// node. Build reads a fragment into a definition, hangs the node tree under mRoot and keeps the
// instance in mInstance, which TearDown destroys while the manager still exists.
class UIDependencyTest : public ManagerTest
{
protected:
    void SetUp() override
    {
        // A fatal failure in the base set-up leaves this function here, so no object is created on
        // a manager that did not come up.
        ASSERT_NO_FATAL_FAILURE(ManagerTest::SetUp());
        mObject = KZelObject::Create(mManager, "shown");
    }

    /// Builds the fields under the root; the controlled widget is the node named "w".
    FakeNode* Build(const std::string& fields)
    {
        KZelUIDefinition* definition = ReadDefinition(*mManager, "<brxui><Fields>" + fields + "</Fields></brxui>");
        // ASSERT macros return without a value and cannot be used in a function that returns a
        // pointer, so failures are noted with EXPECT and null is returned. Callers have to check
        // for it before using the node.
        EXPECT_NE(definition, nullptr);
        if (!definition)
            return nullptr;
        // This overwrites mInstance, so a test that builds twice has to destroy the earlier
        // instance first.
        mInstance = mBuilder.Build(*definition, *mObject, mRoot);
        EXPECT_NE(mInstance, nullptr);
        return mInstance ? static_cast<FakeNode*>(mInstance->FindNode("w")) : nullptr;
    }
    void TearDown() override
    {
        // The tree goes before the manager whose properties its nodes use. The pointer is null
        // here when a test built nothing or has already destroyed its instance and reset the
        // pointer.
        mBuilder.Destroy(mInstance);
        ManagerTest::TearDown();
    }

    KZelObject* mObject = nullptr;
    // Declared before mRoot, which is constructed from it; members are destroyed in reverse order,
    // so the record also outlives the root.
    UIRecord mRecord;
    FakeNode mRoot{mRecord};
    KZelUIBuilder mBuilder;
    KZelUIInstance* mInstance = nullptr;
};

// One row of the table: a tested widget, the rule put on "w", the property value and whether "w"
// is then visible.
struct ConditionCase
{
    const char* mName;
    const char* mTested; // the tested widget, id "t"
    // Alternatives are divided by a bar, so "first|third" fits either choice.
    const char* mRequires;
    const char* mNot; // null: no "not" attribute
    const KZelDataType* mType; // of the property "t"; null: no such property
    // One field serves all property types: nonzero is true for a bool, the index for an enum, and
    // a float is narrowed back. A float widened to double and back keeps its exact value.
    double mValue;
    bool mVisible;
};

// The order matters: indices 0, 1 and 2 of the enum property stand for "first", "second" and
// "third".
const char* const kChoices = "<ChooseList id='t'><Choice id='first'/><Choice id='second'/><Choice id='third'/>"
                             "</ChooseList>";
// Index 1 is "rst", which is also the last three letters of "first", so a plain substring search
// in "first|rst" would hit the wrong place.
const char* const kTailChoices = "<ChooseList id='t'><Choice id='first'/><Choice id='rst'/><Choice id='third'/>"
                                 "</ChooseList>";

class ConditionTable : public UIDependencyTest, public testing::WithParamInterface<ConditionCase>
{
};

TEST_P(ConditionTable, KeepsTheWidgetVisibleExactlyWhileTheValueFits)
{
    const ConditionCase& c = GetParam();
    // Without a type the object gets no property "t", and the rule has to cope with a tested
    // widget whose property is invalid.
    if (c.mType) {
        KZelProperty property = KZelProperty::Create(mObject, *c.mType, "t");
        if (*c.mType == DTBool) {
            const bool value = c.mValue != 0;
            property.Set(&value, eZelTypeBool);
        } else if (*c.mType == DTEnum) {
            for (const char* choice : {"first", "second", "third"})
                property.AddEnumValue(choice);
            // An enum property is set by index, as an int, and not by the name of its choice.
            const int value = static_cast<int>(c.mValue);
            property.Set(&value, eZelTypeInt);
        } else if (*c.mType == DTFloat) {
            const float value = static_cast<float>(c.mValue);
            property.Set(&value, eZelTypeFloat);
        } else {
            property.Set(&c.mValue, eZelTypeDouble);
        }
    }
    // The element is left open here so that the "not" attribute can be added; the closing "/>"
    // follows in the Build call. ListNegated gives on='t' requires='first|third' else='hidden'
    // not='true'.
    std::string rule = std::string("<Dependency on='t' requires='") + c.mRequires + "' else='hidden'";
    if (c.mNot)
        rule += std::string(" not='") + c.mNot + "'";
    // The rule sits on "w" only; the nested "inner" has none of its own and shows whether hiding
    // reaches the widgets below.
    FakeNode* w = Build(std::string(c.mTested) + "<Float id='w'><String id='inner'/>" + rule + "/></Float>");
    ASSERT_NE(w, nullptr);
    EXPECT_EQ(w->View()->IsVisible(), c.mVisible);
    // The whole subtree follows.
    EXPECT_EQ(static_cast<FakeNode*>(mInstance->FindNode("inner"))->View()->IsVisible(), c.mVisible);
}

// The float nearest to 0.1. FloatExact expects it to equal the text "0.1", while FloatNext takes
// the very next float and expects a mismatch, so the comparison has no tolerance.
const float kTenth = 0.1f;

// For "first|third", index 0 fits and shows the widget, index 1 hides it, and not='true' turns
// index 1 into a match. FloatNoNumber expects "abc" to fit the value 0. NotCased expects
// not='True' to negate nothing, so a false value still fails requires='true'. The lambda makes
// each mName part of a test name, so names have to be unique and use only letters, digits and
// underscores.
INSTANTIATE_TEST_SUITE_P(
    Conditions, ConditionTable,
    testing::Values(
        ConditionCase{"ListFirst", kChoices, "first|third", nullptr, &DTEnum, 0, true},
        ConditionCase{"ListSecond", kChoices, "first|third", nullptr, &DTEnum, 1, false},
        ConditionCase{"ListThird", kChoices, "first|third", nullptr, &DTEnum, 2, true},
        ConditionCase{"ListNegated", kChoices, "first|third", "true", &DTEnum, 1, true},
        ConditionCase{"ListTailHead", kTailChoices, "first|rst", nullptr, &DTEnum, 0, true},
        // "rst" first occurs as the tail of "first": it does not count, though it stands later.
        ConditionCase{"ListTailOnly", kTailChoices, "first|rst", nullptr, &DTEnum, 1, false},
        ConditionCase{"BoolTrue", "<Boolean id='t'/>", "true", nullptr, &DTBool, 1, true},
        ConditionCase{"BoolFalse", "<Boolean id='t'/>", "true", nullptr, &DTBool, 0, false},
        // Only "true" itself asks for true.
        ConditionCase{"BoolCaseTrue", "<Boolean id='t'/>", "True", nullptr, &DTBool, 1, false},
        ConditionCase{"BoolCaseFalse", "<Boolean id='t'/>", "True", nullptr, &DTBool, 0, true},
        ConditionCase{"NotTrue", "<Boolean id='t'/>", "true", "true", &DTBool, 1, false},
        ConditionCase{"NotFalse", "<Boolean id='t'/>", "true", "true", &DTBool, 0, true},
        ConditionCase{"NotCased", "<Boolean id='t'/>", "true", "True", &DTBool, 0, false},
        ConditionCase{"FloatExact", "<Float id='t'/>", "0.1", nullptr, &DTFloat, kTenth, true},
        ConditionCase{"FloatFromDouble", "<Float id='t'/>", "0.1", nullptr, &DTDouble, 0.1, true},
        ConditionCase{"FloatNext", "<Float id='t'/>", "0.1", nullptr, &DTFloat, std::nextafter(kTenth, 1.0f), false},
        ConditionCase{"FloatNoNumber", "<Float id='t'/>", "abc", nullptr, &DTFloat, 0, true},
        ConditionCase{"FloatMenu", "<FloatMenu id='t'/>", "2.5", nullptr, &DTDouble, 2.5, true},
        ConditionCase{"MappableFloat", "<MappableFloat id='t'/>", "2.5", nullptr, &DTDouble, 2, false},
        // An invalid property hides whatever "not" says.
        ConditionCase{"InvalidProperty", "<Boolean id='t'/>", "true", nullptr, nullptr, 0, false},
        ConditionCase{"InvalidNegated", "<Boolean id='t'/>", "true", "true", nullptr, 0, false},
        ConditionCase{"InvalidList", kChoices, "first", "true", nullptr, 0, false}),
    [](const testing::TestParamInfo<ConditionCase>& info) { return std::string(info.param.mName); });

TEST_F(UIDependencyTest, ChangesOfTheTestedPropertyAreFollowed)
{
    // The flag is not set before the tree is built, and the first expectations rely on it starting
    // as false.
    KZelProperty flag = KZelProperty::Create(mObject, DTBool, "t");
    FakeNode* w = Build("<Boolean id='t'/><StackPanel id='w'><Dependency on='t' requires='true' else='disable'/>"
                        "</StackPanel>");
    ASSERT_NE(w, nullptr);
    // else='disable' touches only the enabled state, so the widget stays visible while the rule
    // fails.
    EXPECT_FALSE(w->View()->IsEnabled());
    EXPECT_TRUE(w->View()->IsVisible());
    const bool on = true;
    // Setting the property is enough: the test calls no update itself, so the change has to reach
    // "w" through the node bound to "t".
    flag.Set(&on, eZelTypeBool);
    EXPECT_TRUE(w->View()->IsEnabled());
}

TEST_F(UIDependencyTest, ChoiceDetailsFollowTheirList)
{
    // The property gets no enum names here, so its index is resolved against the Choice elements
    // of the list: 1 is "b" and 0 is "a".
    KZelProperty mode = KZelProperty::Create(mObject, DTEnum, "t");
    const int second = 1;
    mode.Set(&second, eZelTypeInt);
    // The details stand in the opposite order to the choices, so pairing them by position instead
    // of by id would show the wrong one.
    const std::string list = "<ChooseList id='t'><Choice id='a'/><Choice id='b'/>"
                             "<ChoiceDetail id='b'><Float id='w'/></ChoiceDetail>"
                             "<ChoiceDetail id='a'><Float id='other'/></ChoiceDetail></ChooseList>";
    FakeNode* w = Build(list);
    ASSERT_NE(w, nullptr);
    auto* other = static_cast<FakeNode*>(mInstance->FindNode("other"));
    EXPECT_TRUE(w->View()->IsVisible());
    EXPECT_FALSE(other->View()->IsVisible());
    const int first = 0;
    mode.Set(&first, eZelTypeInt);
    EXPECT_FALSE(w->View()->IsVisible());
    EXPECT_TRUE(other->View()->IsVisible());

    // With "fullyvisible" the details are disabled instead of hidden.
    mBuilder.Destroy(mInstance);
    // The property still holds 0, which is "a", so the detail of "b" does not apply: it stays
    // visible but is disabled.
    FakeNode* fully = Build("<ChooseList id='t' fullyvisible='yes'><Choice id='a'/><Choice id='b'/>"
                            "<ChoiceDetail id='b'><Float id='w'/></ChoiceDetail></ChooseList>");
    ASSERT_NE(fully, nullptr);
    EXPECT_TRUE(fully->View()->IsVisible());
    EXPECT_FALSE(fully->View()->IsEnabled());
}

TEST_F(UIDependencyTest, RulesThatCannotBeFormedHaveNoEffect)
{
    // Both properties exist, so the rows that test "t" or "b" fail to form a rule because of the
    // rule's own text or the widget's kind, not for want of a property.
    KZelProperty::Create(mObject, DTEnum, "t");
    KZelProperty::Create(mObject, DTBool, "b");
    // The first two rows include a list without an id, which a rule with an absent or empty "on"
    // must not pick up as its target. The row "other else" shows that the value of "else" is
    // matched by letter case.
    const struct
    {
        const char* mName;
        const char* mFields;
    } cases[] = {
        {"no on", "<ChooseList><Choice id='x'/></ChooseList><Float id='w'><Dependency requires='x' else='hidden'/>"
                  "</Float>"},
        {"empty on", "<ChooseList><Choice id='x'/></ChooseList><Float id='w'><Dependency on='' requires='x' "
                     "else='hidden'/></Float>"},
        {"only a bar", "<ChooseList id='t'><Choice id='a'/><Choice id='b'/></ChooseList>"
                       "<Float id='w'><Dependency on='t' requires='|' else='hidden'/></Float>"},
        {"nothing named", "<Float id='w'><Dependency on='nowhere' requires='true' else='hidden'/></Float>"},
        {"untestable kind", "<String id='b'/><Float id='w'><Dependency on='b' requires='x' else='hidden'/></Float>"},
        {"other else", "<Boolean id='b'/><Float id='w'><Dependency on='b' requires='true' else='Hidden'/></Float>"},
        {"no else", "<Boolean id='b'/><Float id='w'><Dependency on='b' requires='true'/></Float>"},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.mName);
        FakeNode* w = Build(c.mFields);
        ASSERT_NE(w, nullptr);
        // An empty log is stricter than a visible widget: it shows that the rule did not even set
        // the state that "w" already had.
        EXPECT_TRUE(mRecord.Lines("visible w").empty());
        EXPECT_TRUE(mRecord.Lines("enabled w").empty());
        for (const char* name : {"t", "b", ""}) {
            // Few rows contain both names, so a missing node is skipped. Where a node exists, no
            // dependency may have been registered on it.
            if (KZelUINode* node = mInstance->FindNode(name)) {
                EXPECT_EQ(node->GetDependencyCount(), 0) << name;
            }
        }
        mBuilder.Destroy(mInstance);
        // Reset so that TearDown does not destroy the same instance again; the log is cleared so
        // that lines from this row cannot reach the next.
        mInstance = nullptr;
        mRecord.mLog.clear();
    }
}

TEST_F(UIDependencyTest, ARuleOnItsOwnWidgetEndsAtTheFirstRepeat)
{
    KZelProperty flag = KZelProperty::Create(mObject, DTBool, "w");
    // "w" controls itself, and "x" and "y" control each other. Without a stop at the first repeat,
    // applying these rules would go round for ever, so Build returning at all is part of the test.
    FakeNode* w = Build("<Boolean id='w'><Dependency on='w' requires='true' else='hidden'/></Boolean>"
                        "<Boolean id='x'><Dependency on='y' requires='true' else='hidden'/></Boolean>"
                        "<Boolean id='y'><Dependency on='x' requires='true' else='hidden'/></Boolean>");
    ASSERT_NE(w, nullptr);
    EXPECT_FALSE(w->View()->IsVisible());
    const bool on = true;
    flag.Set(&on, eZelTypeBool);
    EXPECT_TRUE(w->View()->IsVisible());
}

TEST_F(UIDependencyTest, ConditionsAndDependenciesStandAlone)
{
    KZelProperty count = KZelProperty::Create(mObject, DTInteger, "count");
    const int four = 4;
    count.Set(&four, eZelTypeInt);
    // The condition accepts the value 1 and the property holds 4, so it fails until 4 is added as
    // an alternative.
    KZelCondition* condition = KZelPropertyValueCondition<int>::Create(count, 1, false);
    ASSERT_NE(condition, nullptr);
    EXPECT_FALSE(condition->Test());
    auto* values = static_cast<KZelPropertyValueCondition<int>*>(condition);
    values->AddAlternativeValue(4);
    EXPECT_TRUE(condition->Test());
    // The copy has to bring the alternatives along: the property is 4, which only the added value
    // matches.
    KZelPropertyValueCondition<int> copy(*values);
    EXPECT_TRUE(copy.Test());

    FakeNode* node = mRoot.AddChild("node");
    FakeNode* below = node->AddChild("below");
    // The last argument is the expected result. With false, the node is shown while the condition
    // fails; the value 4 fits, so node and the child below it are hidden.
    mRoot.RegisterDependency(KZelVisibilityDependency::Create(*node, condition, false));
    mRoot.UpdateDependencies();
    EXPECT_FALSE(node->View()->IsVisible()) << "expected false shows while the condition fails";
    EXPECT_FALSE(below->View()->IsVisible());

    // A node without a view is walked through all the same.
    node->AdoptView(nullptr);
    // 1 is still among the accepted values, so "below" stays hidden; 2 fits neither 1 nor 4 and
    // shows it. The root has no property bound here, so each change needs an explicit
    // UpdateDependencies.
    const int one = 1;
    count.Set(&one, eZelTypeInt);
    mRoot.UpdateDependencies();
    EXPECT_FALSE(below->View()->IsVisible());
    const int two = 2;
    count.Set(&two, eZelTypeInt);
    mRoot.UpdateDependencies();
    EXPECT_TRUE(below->View()->IsVisible());

    // NaN compares unequal even to itself, so a condition asking for NaN fails when the property
    // holds NaN too.
    const float nan = std::nanf("");
    KZelProperty ratio = KZelProperty::Create(mObject, DTFloat, "ratio");
    ratio.Set(&nan, eZelTypeFloat);
    KZelCondition* never = KZelPropertyValueCondition<float>::Create(ratio, nan, false);
    EXPECT_FALSE(never->Test()) << "NaN matches nothing";
    // This condition was handed to no dependency, so the test disposes of it itself.
    never->Destroy();
    // This disposes of the nodes below the root, not the root. No update may run before
    // ClearDependencies, since the registered dependency still refers to the deleted node.
    mRoot.RecursiveDelete();
    mRoot.ClearDependencies();
}

} // namespace
