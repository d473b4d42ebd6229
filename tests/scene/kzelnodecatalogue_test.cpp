#include "../support/managerfixture.h"

#include "object/kzeldatatype.h"
#include "scene/kzelnode.h"
#include "scene/kzelnodeprivate.h"

#include <gtest/gtest.h>

#include <functional>
#include <limits>
#include <set>
#include <string>
#include <vector>

using namespace zelsdk_2012_0;

namespace {

using CatalogueTest = zeltest::ManagerTest;

std::vector<KZelProperty> Walk(const KZelNode* node)
{
    std::vector<KZelProperty> properties;
    for (KZelProperty p = node->GetFirstProperty(); p.IsValid(); p = node->GetNextProperty(p))
        properties.push_back(p);
    return properties;
}

/// The property holds the row's default, read as the row's value type.
void ExpectDefault(const KZelProperty& property, const KZelNodePropertyRow& row)
{
    switch (row.mValueType) {
    case eZelTypeBool: {
        bool value = row.mDefault[0] == 0.0;
        ASSERT_TRUE(property.Get(&value, eZelTypeBool));
        EXPECT_EQ(value, row.mDefault[0] != 0.0);
        break;
    }
    case eZelTypeInt:
    case eZelTypeEnum: {
        int value = 12345;
        ASSERT_TRUE(property.Get(&value, eZelTypeInt));
        EXPECT_EQ(value, static_cast<int>(row.mDefault[0]));
        break;
    }
    case eZelTypeDouble: {
        double value = -12345.0;
        ASSERT_TRUE(property.Get(&value, eZelTypeDouble));
        EXPECT_EQ(value, row.mDefault[0]);
        break;
    }
    case eZelTypeDouble3: {
        zelVectorTemplate3<double> value(-12345.0);
        ASSERT_TRUE(property.Get(&value, eZelTypeDouble3));
        for (int i = 0; i < 3; ++i)
            EXPECT_EQ(value[i], row.mDefault[i]) << "component " << i;
        break;
    }
    case eZelTypeReference:
        EXPECT_EQ(property.GetSrcObjectCount(), 0) << "a reference starts with no target";
        break;
    default:
        ADD_FAILURE() << "value type " << row.mValueType;
    }
}

} // namespace

// The one table both builds the properties and describes them: every row is checked against
// what a fresh node really carries, in walking order.
TEST_F(CatalogueTest, AFreshNodeWalksEveryRowInOrder)
{
    int count = 0;
    const KZelNodePropertyRow* rows = ZelNodePropertyCatalogue(count);
    ASSERT_EQ(count, 71);
    KZelNode* node = KZelNode::Create(mManager, "node");
    ASSERT_NE(node, nullptr);
    const std::vector<KZelProperty> properties = Walk(node);
    ASSERT_EQ(properties.size(), 71u);

    for (int i = 0; i < count; ++i) {
        const KZelNodePropertyRow& row = rows[i];
        const KZelProperty& property = properties[static_cast<size_t>(i)];
        SCOPED_TRACE(row.mName);
        EXPECT_STREQ(property.GetCStrName(), row.mName);
        EXPECT_EQ(row.mMember(*node), property) << "the member is bound to its own row";
        EXPECT_TRUE(property.GetPropertyDataType() == *row.mDataType);
        EXPECT_EQ(property.GetPropertyDataType().GetType(), row.mValueType);
        EXPECT_EQ(property.GetFlag(ZelPropertyFlags::eZelAnimatable), row.mAnimatable);
        EXPECT_EQ(property.GetLabel(false), "");
        ASSERT_EQ(property.GetEnumCount(), row.mEnumCount);
        for (int e = 0; e < row.mEnumCount; ++e)
            EXPECT_STREQ(property.GetEnumValue(e), row.mEnumTexts[e]);
        ExpectDefault(property, row);
    }
}

// What the text fixes, stated apart from the table so that a slip in the table shows.
TEST_F(CatalogueTest, TheFixedPointsOfTheCatalogue)
{
    KZelNode* node = KZelNode::Create(mManager, "node");
    const std::vector<KZelProperty> properties = Walk(node);
    ASSERT_EQ(properties.size(), 71u);
    EXPECT_EQ(properties.front().GetName(), "QuaternionInterpolate");
    EXPECT_EQ(properties[65].GetName(), "LODBox");
    EXPECT_EQ(properties[66].GetName(), "Lcl Translation");
    EXPECT_EQ(properties.back().GetName(), "Visibility Inheritance");

    std::set<std::string> animatable;
    for (const KZelProperty& p : properties)
        if (p.GetFlag(ZelPropertyFlags::eZelAnimatable))
            animatable.insert(p.GetName().Buffer());
    EXPECT_EQ(animatable, (std::set<std::string>{"Lcl Translation", "Lcl Rotation", "Lcl Scaling", "Visibility"}));

    EXPECT_EQ(node->RotationOrder.Get(), eEulerXYZ);
    ASSERT_EQ(node->RotationOrder.GetEnumCount(), 7);
    EXPECT_STREQ(node->RotationOrder.GetEnumValue(6), "Spheric XYZ");
    ASSERT_EQ(node->InheritType.GetEnumCount(), 3);
    EXPECT_STREQ(node->InheritType.GetEnumValue(0), "RrSs");
    EXPECT_STREQ(node->InheritType.GetEnumValue(2), "Rrs");
    EXPECT_STREQ(node->QuaternionInterpolate.GetEnumValue(4), "Squad");
    for (const auto* ones : {&node->ScalingMax, &node->GeometricScaling, &node->LclScaling}) {
        SCOPED_TRACE(ones->GetCStrName());
        EXPECT_EQ(ones->Get()[0], 1.0);
        EXPECT_EQ(ones->Get()[2], 1.0);
    }
    EXPECT_EQ(node->AxisLen.Get(), 10.0);
    EXPECT_EQ(node->DefaultAttributeIndex.Get(), -1);
    EXPECT_TRUE(node->Show.Get());
    EXPECT_TRUE(node->NegativePercentShapeSupport.Get());
    EXPECT_TRUE(node->VisibilityInheritance.Get());
    EXPECT_EQ(node->Visibility.Get(), 1.0);
}

// The first node made the class's values; later ones read them without copies of their own.
TEST_F(CatalogueTest, ASecondNodeInheritsTheClassValues)
{
    KZelNode* first = KZelNode::Create(mManager, "first");
    KZelNode* second = KZelNode::Create(mManager, "second");
    ASSERT_NE(second, nullptr);
    for (const KZelProperty& p : Walk(second)) {
        SCOPED_TRACE(p.GetCStrName());
        EXPECT_FALSE(p.Modified()) << "no local copy";
    }
    // A value written on one node stays its own.
    first->AxisLen.Set(3.0);
    EXPECT_EQ(second->AxisLen.Get(), 10.0);
    // Enumeration texts are not listed twice when a later node finds the property.
    EXPECT_EQ(second->RotationOrder.GetEnumCount(), 7);
}

// Each node offers its texts again and a list refuses only a text it holds: a list changed
// since the last node gets back what it lost, after what it kept, and keeps what was added.
TEST_F(CatalogueTest, ANewNodeOffersTheEnumTextsAgain)
{
    struct Case
    {
        const char* what;
        std::function<void(KZelProperty&)> change;
        std::vector<std::string> expected;
    };
    const std::vector<Case> cases = {
        {"unchanged", [](KZelProperty&) {}, {"RrSs", "RSrs", "Rrs"}},
        {"first removed", [](KZelProperty& p) { p.RemoveEnumValue(0); }, {"RSrs", "Rrs", "RrSs"}},
        {"last removed", [](KZelProperty& p) { p.RemoveEnumValue(2); }, {"RrSs", "RSrs", "Rrs"}},
        {"one renamed", [](KZelProperty& p) { p.SetEnumValue(1, "Other"); }, {"RrSs", "Other", "Rrs", "RSrs"}},
        {"one added", [](KZelProperty& p) { p.AddEnumValue("More"); }, {"RrSs", "RSrs", "Rrs", "More"}},
        {"one inserted first", [](KZelProperty& p) { p.InsertEnumValue(0, "Front"); },
         {"Front", "RrSs", "RSrs", "Rrs"}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        KZelNode* first = KZelNode::Create(mManager, "first");
        ASSERT_NE(first, nullptr);
        // The info, and with it the list, is the class default's.
        c.change(first->InheritType);
        KZelNode* second = KZelNode::Create(mManager, "second");
        ASSERT_NE(second, nullptr);
        std::vector<std::string> texts;
        for (int i = 0; i < second->InheritType.GetEnumCount(); ++i)
            texts.push_back(second->InheritType.GetEnumValue(i));
        EXPECT_EQ(texts, c.expected);
        // The last node of the class takes the class default, and the change, with it.
        second->Destroy();
        first->Destroy();
    }
}

TEST_F(CatalogueTest, Accessors)
{
    KZelNode* node = KZelNode::Create(mManager, "node");
    node->SetDefaultVisibility(0.25);
    EXPECT_TRUE(node->GetVisibility());
    node->SetVisibility(false);
    EXPECT_EQ(node->GetDefaultVisibility(), 0.0);
    EXPECT_FALSE(node->GetVisibility());
    node->SetDefaultVisibility(std::numeric_limits<double>::quiet_NaN());
    EXPECT_TRUE(node->GetVisibility()) << "NaN counts as visible";

    node->SetTransformationInheritType(eInheritRrs);
    ETransformInheritType type = eInheritRrSs;
    node->GetTransformationInheritType(type);
    EXPECT_EQ(type, eInheritRrs);
    EXPECT_STREQ(node->InheritType.GetEnumValue(node->InheritType.Get()), "Rrs");

    node->SetRotationStiffness(KZelVector4(1, 2, 3, 4));
    const KZelVector4 stiffness = node->GetRotationStiffness();
    EXPECT_EQ(stiffness[0], 1.0);
    EXPECT_EQ(stiffness[1], 2.0);
    EXPECT_EQ(stiffness[2], 3.0);
    EXPECT_EQ(stiffness[3], 0.0);
    node->SetPreferedAngle(KZelVector4(7, 8, 9));
    EXPECT_EQ(node->PreferedAngleY.Get(), 8.0);
    node->SetMaxDampStrength(KZelVector4(0.5, 0, 0));
    EXPECT_EQ(node->GetMaxDampStrength()[0], 0.5);

    node->SetRotationActive(true);
    EXPECT_TRUE(node->GetRotationActive());
    EXPECT_TRUE(node->GetLimits().GetRotationLimitActive());
    node->SetRotationActiveProperty(false);
    EXPECT_FALSE(node->GetRotationActive());
    EXPECT_TRUE(node->GetLimits().GetRotationLimitActive()) << "only the property";
}

namespace {

/// Row for row, the member holds what a search by the row's name finds.
void ExpectMembersAsSearched(KZelNode& node)
{
    int count = 0;
    const KZelNodePropertyRow* rows = ZelNodePropertyCatalogue(count);
    for (int i = 0; i < count; ++i) {
        const KZelProperty found = node.FindProperty(rows[i].mName);
        ASSERT_TRUE(found.IsValid()) << rows[i].mName;
        EXPECT_TRUE(rows[i].mMember(node).GetPropertyHandle() == found.GetPropertyHandle()) << rows[i].mName;
    }
}

} // namespace

// A node bound from what an earlier construction found holds what a search finds; also when
// a property of the class default was replaced in between.
TEST_F(CatalogueTest, EveryMemberHoldsWhatASearchByNameFinds)
{
    KZelNode* first = KZelNode::Create(mManager, "first");
    KZelNode* second = KZelNode::Create(mManager, "second");
    KZelNode* third = KZelNode::Create(mManager, "third");
    ExpectMembersAsSearched(*second);
    ExpectMembersAsSearched(*third);
    KZelProperty classDefault = first->GetClassRootProperty();
    classDefault.Find("AxisLen").Destroy();
    KZelProperty::Create(classDefault, DTDouble, "AxisLen", "", false);
    KZelNode* fourth = KZelNode::Create(mManager, "fourth");
    ExpectMembersAsSearched(*fourth);
    EXPECT_NE(fourth->AxisLen.GetPropertyHandle().GetId(), third->AxisLen.GetPropertyHandle().GetId());
    for (KZelNode* node : {first, second, third, fourth})
        node->Destroy();
}
