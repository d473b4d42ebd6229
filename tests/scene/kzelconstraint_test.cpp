// The constraint family: classes, properties and defaults, sources and their weights, the
// parent constraint's per-parent offsets, the aim and IK constraints, and the IK effector
// query the layers below ask.

#include "../support/managerfixture.h"

#include "math/kzelconstraintutils.h"
#include "object/kzeldatatype.h"
#include "scene/kzelcharacter.h"
#include "scene/kzelconstraint.h"
#include "scene/kzelconstraintaim.h"
#include "scene/kzelconstraintcustom.h"
#include "scene/kzelconstraintparent.h"
#include "scene/kzelconstraintposition.h"
#include "scene/kzelconstraintrotation.h"
#include "scene/kzelconstraintscale.h"
#include "scene/kzelconstraintsinglechainik.h"
#include "scene/kzelnode.h"

#include <gtest/gtest.h>

#include <cmath>
#include <limits>
#include <string>
#include <vector>

using namespace zelsdk_2012_0;

namespace {

// Shortens the creation of nodes and constraints. Both helpers work on the manager held by the
// base fixture, so they can be used only from tests built on this class.
class ConstraintTest : public zeltest::ManagerTest
{
protected:
    KZelNode* Node(const char* name) { return KZelNode::Create(mManager, name); }

    // T is named explicitly at the call, as in Make<KZelConstraintAim>(), because it appears only
    // in the return type and cannot be deduced.
    template <typename T>
    T* Make(const char* name = "constraint")
    {
        T* constraint = T::Create(mManager, name);
        // EXPECT is used because the ASSERT macros return without a value and so do not compile in
        // a function that returns a pointer.
        EXPECT_NE(constraint, nullptr);
        return constraint;
    }
};

// Lists the names in the order the object iterates them. Tests compare the list to check creation
// order, or just its size to prove that a call created no property.
std::vector<std::string> PropertyNames(const KZelObject& object)
{
    std::vector<std::string> names;
    // Iteration ends with an invalid property, not with a count; an object without properties
    // gives an empty list.
    for (KZelProperty p = object.GetFirstProperty(); p.IsValid(); p = object.GetNextProperty(p))
        names.emplace_back(p.GetCStrName());
    return names;
}

/// A property's value as text: references as "ref", three doubles as "(x, y, z)".
std::string ValueText(const KZelObject& object, const char* name)
{
    // An absent property yields text too, so a test can check with the same call that a property
    // was not created.
    const KZelProperty property = object.FindProperty(name);
    if (!property.IsValid())
        return "missing";
    // The stored data type decides how the value is read, so the text also reveals a property
    // created with the wrong kind of type, such as a number where a switch is expected.
    const EZelType type = property.GetPropertyDataType().GetType();
    char text[96];
    if (type == eZelTypeReference)
        return "ref";
    if (type == eZelTypeBool) {
        bool value = false;
        property.Get(&value, eZelTypeBool);
        return value ? "true" : "false";
    }
    if (type == eZelTypeDouble3) {
        zelVectorTemplate3<double> value;
        property.Get(&value, eZelTypeDouble3);
        std::snprintf(text, sizeof text, "(%g, %g, %g)", value[0], value[1], value[2]);
        return text;
    }
    // Remaining types are requested as double and converted by Get. %g drops trailing zeros, so a
    // weight prints as "100" and a setting such as SolverType as "0".
    double value = 0.0;
    property.Get(&value, eZelTypeDouble);
    std::snprintf(text, sizeof text, "%g", value);
    return text;
}

// Compares exactly, which suits values that were stored and read back without arithmetic. It
// cannot be used for NaN, which never equals itself; those tests examine the components one by
// one.
void ExpectVector(const KZelVector4& actual, double x, double y, double z, double w)
{
    EXPECT_EQ(actual[0], x);
    EXPECT_EQ(actual[1], y);
    EXPECT_EQ(actual[2], z);
    EXPECT_EQ(actual[3], w);
}

} // namespace

// Every class of the family, its type and its properties in creation order with their defaults.
TEST_F(ConstraintTest, EachClassCreatesItsPropertiesWithTheirDefaults)
{
    struct Property
    {
        const char* mName;
        const char* mValue;
    };
    struct Case
    {
        // Points to the static class id, from which the manager creates the object. This lets one
        // loop handle all the classes without naming their C++ types.
        const kZelClassId* mClass;
        KZelConstraint::EConstraintType mType;
        // The properties the class adds after the three of the base. Empty means the class adds
        // none.
        std::vector<Property> mOwn;
    };
    // These come first in each object, ahead of the properties of the derived class, and the
    // comparison of names below depends on that order.
    const std::vector<Property> base = {{"Active", "true"}, {"Lock", "false"}, {"Weight", "100"}};
    // Shared by the position, rotation and scale constraints, which differ only in the name of the
    // offset property that follows.
    const std::vector<Property> channel = {
        {"Constrained Object", "ref"}, {"Source", "ref"}, {"AffectX", "true"}, {"AffectY", "true"},
        {"AffectZ", "true"}};
    // Takes the list by value, so the offset is appended to a copy and channel can be reused for
    // the next class.
    auto with = [](std::vector<Property> list, const char* name) {
        list.push_back({name, "(0, 0, 0)"});
        return list;
    };
    const Case cases[] = {
        {&KZelConstraint::ClassId, KZelConstraint::eConstraintUnknown, {}},
        {&KZelConstraintPosition::ClassId, KZelConstraint::eConstraintPosition, with(channel, "Translation")},
        {&KZelConstraintRotation::ClassId, KZelConstraint::eConstraintRotation, with(channel, "Rotation")},
        {&KZelConstraintScale::ClassId, KZelConstraint::eConstraintScale, with(channel, "Scaling")},
        {&KZelConstraintParent::ClassId,
         KZelConstraint::eConstraintParent,
         {{"Constrained object (Child)", "ref"},
          {"Source (Parent)", "ref"},
          {"AffectTranslationX", "true"},
          {"AffectTranslationY", "true"},
          {"AffectTranslationZ", "true"},
          {"AffectRotationX", "true"},
          {"AffectRotationY", "true"},
          {"AffectRotationZ", "true"},
          {"AffectScalingX", "false"},
          {"AffectScalingY", "false"},
          {"AffectScalingZ", "false"}}},
        {&KZelConstraintSingleChainIK::ClassId,
         KZelConstraint::eConstraintSingleChainIK,
         {{"First Joint", "ref"},
          {"End Joint", "ref"},
          {"Effector", "ref"},
          {"Pole Vector Object", "ref"},
          {"SolverType", "0"},
          {"PoleVectorType", "0"},
          {"EvaluateTSAnim", "0"},
          {"PoleVector", "(0, 1, 0)"},
          {"Twist", "0"}}},
        {&KZelConstraintAim::ClassId,
         KZelConstraint::eConstraintAim,
         {{"Constrained Object", "ref"},
          {"Aim At Object", "ref"},
          {"World Up Object", "ref"},
          {"WorldUpType", "0"},
          {"RotationOffset", "(0, 0, 0)"},
          {"WorldUpVector", "(0, 1, 0)"},
          {"UpVector", "(0, 1, 0)"},
          {"AimVector", "(1, 0, 0)"},
          {"AffectX", "true"},
          {"AffectY", "true"},
          {"AffectZ", "true"}}},
        {&KZelConstraintCustom::ClassId, KZelConstraint::eConstraintCustom, {}},
    };
    for (const Case& c : cases) {
        // The second object of a class inherits the defaults the first one made.
        for (int copy = 0; copy < 2; ++copy) {
            // The manager returns a general object. The cast gives null if the class id led to
            // something that is not a constraint, and the assertion then ends the test before the
            // pointer is used.
            auto* constraint =
                dynamic_cast<KZelConstraint*>(mManager->CreateNewObjectFromClassId(*c.mClass, "constraint"));
            ASSERT_NE(constraint, nullptr);
            SCOPED_TRACE(constraint->GetTypeName());
            EXPECT_EQ(constraint->GetConstraintType(), c.mType);
            // Base and own properties are joined in creation order, so one comparison covers
            // names, order and number.
            std::vector<Property> expected = base;
            expected.insert(expected.end(), c.mOwn.begin(), c.mOwn.end());
            std::vector<std::string> names;
            for (const Property& p : expected) {
                names.emplace_back(p.mName);
                EXPECT_EQ(ValueText(*constraint, p.mName), p.mValue) << p.mName;
            }
            // The loop above would overlook an additional property; comparing the complete list
            // does not.
            EXPECT_EQ(PropertyNames(*constraint), names);
            EXPECT_EQ(constraint->GetConstrainedObject(), nullptr);
            EXPECT_EQ(constraint->GetConstraintSourceCount(), 0);
            // Asking for the first source of a constraint without sources gives null, so a caller
            // need not check the count beforehand.
            EXPECT_EQ(constraint->GetConstraintSource(0), nullptr);
        }
    }
    KZelCharacter* character = Make<KZelCharacter>();
    EXPECT_EQ(character->GetConstraintType(), KZelConstraint::eConstraintCharacter);
    // Only the overall weight is animatable among the base's three.
    EXPECT_TRUE(character->Weight.GetFlag(ZelPropertyFlags::eZelAnimatable));
    // Being switched on or off is a plain setting, whereas the weight can carry animation.
    EXPECT_FALSE(character->Active.GetFlag(ZelPropertyFlags::eZelAnimatable));
}

// Shows that the fourth component passed to a setter is dropped and that a getter supplies a fixed
// one: 0 for the position and aim offsets, 1 for the pole vector.
TEST_F(ConstraintTest, OffsetsKeepXYZAndAnswerTheirOwnW)
{
    KZelConstraintPosition* position = Make<KZelConstraintPosition>();
    KZelConstraintRotation* rotation = Make<KZelConstraintRotation>();
    KZelConstraintScale* scale = Make<KZelConstraintScale>();
    KZelConstraintAim* aim = Make<KZelConstraintAim>();
    KZelConstraintSingleChainIK* ik = Make<KZelConstraintSingleChainIK>();
    KZelConstraintParent* parent = Make<KZelConstraintParent>();

    ExpectVector(position->GetOffset(), 0, 0, 0, 0);
    // W is given as 9 so that the 0 read back can only be the getter's own value.
    position->SetOffset(KZelVector4(1, 2, 3, 9));
    ExpectVector(position->GetOffset(), 1, 2, 3, 0);
    rotation->SetOffset(KZelVector4(4, 5, 6, 9));
    // The generic SetOffset writes a differently named property in each class, which is why the
    // value is also checked under that name.
    EXPECT_EQ(ValueText(*rotation, "Rotation"), "(4, 5, 6)");
    scale->SetOffset(KZelVector4(7, 8, 9, 9));
    EXPECT_EQ(ValueText(*scale, "Scaling"), "(7, 8, 9)");
    EXPECT_EQ(ValueText(*scale, "Translation"), "missing");
    aim->SetOffset(KZelVector4(5, 6, 7, 8));
    ExpectVector(aim->GetOffset(), 5, 6, 7, 0);

    // The pole vector is a direction read as a point.
    ExpectVector(ik->GetPoleVector(), 0, 1, 0, 1);
    // W goes in as 0 and comes back as 1, so code that passes the result on must not expect the W
    // it set.
    ik->SetPoleVector(KZelVector4(1, 2, 3, 0));
    ExpectVector(ik->GetPoleVector(), 1, 2, 3, 1);

    // The IK and parent constraints ignore the generic offset; so does the base.
    ik->SetOffset(KZelVector4(9, 9, 9, 9));
    parent->SetOffset(KZelVector4(9, 9, 9, 9));
    ExpectVector(ik->GetPoleVector(), 1, 2, 3, 1);
    // 14 is the three base properties plus the eleven of the parent constraint. Its offsets belong
    // to individual parents, so a call without a parent has nowhere to store one.
    EXPECT_EQ(PropertyNames(*parent).size(), 14u) << "nothing created";

    // NaN is stored and read back as given, W still the class's own.
    const double nan = std::numeric_limits<double>::quiet_NaN();
    position->SetOffset(KZelVector4(nan, 1, nan, nan));
    const KZelVector4 read = position->GetOffset();
    // NaN compares unequal even to itself, so isnan is needed in place of an equality check.
    EXPECT_TRUE(std::isnan(read[0]) && std::isnan(read[2]));
    EXPECT_EQ(read[1], 1.0);
    EXPECT_EQ(read[3], 0.0);
}

// Source weights are stored in properties named after the source, such as "A.Weight". The
// consequences are traced here: equal names share a weight, and renaming loses it.
TEST_F(ConstraintTest, SourcesConnectInOrderWithOneWeightPerName)
{
    KZelConstraintPosition* position = Make<KZelConstraintPosition>();
    KZelNode* a = Node("A");
    KZelNode* b = Node("B");
    KZelNode* never = Node("never");

    // 100 is the answer whenever no weight is stored, so this value does not show whether a node
    // is a source.
    EXPECT_EQ(position->GetSourceWeight(nullptr), 100.0);
    EXPECT_EQ(position->GetSourceWeight(never), 100.0);
    // Taken before the first source is added, so the properties created by the weights can be
    // counted from here.
    const size_t before = PropertyNames(*position).size();
    position->AddConstraintSource(nullptr, 50);
    EXPECT_EQ(position->GetConstraintSourceCount(), 0);
    EXPECT_EQ(PropertyNames(*position).size(), before) << "no weight for a null source";

    position->AddConstraintSource(a, 30);
    position->AddConstraintSource(b, 25);
    ASSERT_EQ(position->GetConstraintSourceCount(), 2);
    EXPECT_EQ(position->GetConstraintSource(0), a);
    EXPECT_EQ(position->GetConstraintSource(1), b);
    EXPECT_EQ(position->GetConstraintSource(2), nullptr);
    EXPECT_EQ(position->GetConstraintSource(-1), nullptr);
    // The weight property is created by AddConstraintSource on the constraint, not on the source
    // node.
    const KZelProperty weight = position->FindProperty("A.Weight");
    ASSERT_TRUE(weight.IsValid());
    EXPECT_TRUE(weight.GetPropertyDataType() == DTDouble);
    EXPECT_TRUE(weight.GetFlag(ZelPropertyFlags::eZelAnimatable));

    // The same source again: one weight, the last one given.
    position->AddConstraintSource(a, 70);
    EXPECT_EQ(position->GetSourceWeight(a), 70.0);
    // Three calls have added A, B and A again, yet there are only two new properties: the second
    // weight for A overwrote 30 with 70.
    EXPECT_EQ(PropertyNames(*position).size(), before + 2);

    // Two sources of one name share one weight.
    KZelNode* twin = Node("A");
    // The twin has not been added yet and still reads 70, because the look-up finds "A.Weight" by
    // name and knows nothing of the object.
    EXPECT_EQ(position->GetSourceWeight(twin), 70.0);
    position->AddConstraintSource(twin, 10);
    EXPECT_EQ(position->GetSourceWeight(a), 10.0);

    // A source renamed after it was added reads the default until weighted again.
    b->SetName("B2");
    // The look-up now asks for "B2.Weight", which does not exist. The 25 stays behind in
    // "B.Weight".
    EXPECT_EQ(position->GetSourceWeight(b), 100.0);

    // Removing disconnects and keeps the weight; only null is refused.
    EXPECT_TRUE(position->RemoveConstraintSource(a));
    // The sources after the removed one move up, so an index kept from before the removal may now
    // name another node.
    EXPECT_EQ(position->GetConstraintSource(0), b);
    EXPECT_TRUE(position->FindProperty("A.Weight").IsValid());
    // True does not mean that something was disconnected: the node was never a source, and the
    // answer is the same.
    EXPECT_TRUE(position->RemoveConstraintSource(never));
    EXPECT_FALSE(position->RemoveConstraintSource(nullptr));

    // The overall weight is not a source's.
    position->SetWeight(50);
    // SetWeight writes the base property "Weight", while the weights of the sources carry their
    // name as a prefix and stay as they were.
    EXPECT_EQ(position->Weight.Get(), 50.0);
    EXPECT_EQ(position->GetSourceWeight(twin), 10.0);
}

// A role with room for one object is replaced by the next setter call, while a null argument
// changes nothing and so cannot be used to clear the role.
TEST_F(ConstraintTest, SingleObjectsAreReplacedAndNullKeepsThem)
{
    KZelConstraintRotation* rotation = Make<KZelConstraintRotation>();
    KZelConstraintAim* aim = Make<KZelConstraintAim>();
    KZelConstraintSingleChainIK* ik = Make<KZelConstraintSingleChainIK>();
    KZelNode* first = Node("first");
    KZelNode* second = Node("second");

    rotation->SetConstrainedObject(first);
    rotation->SetConstrainedObject(second);
    rotation->SetConstrainedObject(nullptr);
    EXPECT_EQ(rotation->GetConstrainedObject(), second);
    // The constrained object is connected as a destination, in contrast to the world up object
    // below, which is counted as a source of its property. One connection after two calls shows
    // that the first was dropped.
    EXPECT_EQ(rotation->ConstrainedObject.GetDstObjectCount(), 1);
    EXPECT_EQ(rotation->GetConstraintSourceCount(), 0) << "the constrained object is no source";

    aim->SetWorldUpObject(first);
    aim->SetWorldUpObject(second);
    aim->SetWorldUpObject(nullptr);
    EXPECT_EQ(aim->GetWorldUpObject(), second);
    EXPECT_EQ(aim->WorldUpObject.GetSrcObjectCount(), 1);
    aim->SetWorldUpType(static_cast<KZelConstraintAim::EAimConstraintWorldUpType>(3));
    EXPECT_EQ(aim->GetWorldUpType(), 3) << "kept without a label";
    aim->AddConstraintSource(first, 100);
    aim->AddConstraintSource(second, 25);
    // The same node can be the world up object and a source at once, because the two roles are
    // kept in different properties.
    EXPECT_EQ(aim->GetConstraintSource(1), second);
    EXPECT_EQ(aim->GetSourceWeight(second), 25.0);

    ik->SetFirstJointObject(first);
    ik->SetFirstJointObject(second);
    ik->SetEndJointObject(first);
    // The nodes are deliberately crossed, second as the first joint and first as the end joint, so
    // that exchanged properties would be noticed.
    EXPECT_EQ(ik->GetFirstJointObject(), second);
    EXPECT_EQ(ik->GetEndJointObject(), first);
    ik->SetSolverType(static_cast<KZelConstraintSingleChainIK::ESolverType>(2));
    ik->SetPoleVectorType(static_cast<KZelConstraintSingleChainIK::EPoleVectorType>(1));
    ik->SetEvalTS(static_cast<KZelConstraintSingleChainIK::EEvalTS>(7));
    EXPECT_EQ(ik->GetSolverType(), 2);
    EXPECT_EQ(ik->GetPoleVectorType(), 1);
    EXPECT_EQ(ik->GetEvalTS(), 7);
    ik->SetTwist(45.0);
    ik->SetWeight(60.0);
    ik->SetLock(true);
    EXPECT_EQ(ik->GetTwist(), 45.0);
    EXPECT_EQ(ik->GetWeight(), 60.0);
    EXPECT_TRUE(ik->GetLock());
}

// The chain is reached only through the IK constraint's own operations.
TEST_F(ConstraintTest, TheIKConstraintShowsNoConstrainedObjectOrSource)
{
    KZelConstraintSingleChainIK* ik = Make<KZelConstraintSingleChainIK>();
    KZelNode* joint = Node("joint");
    KZelNode* end = Node("end");
    KZelNode* effector = Node("effector");
    KZelNode* pole = Node("pole");
    KZelNode* other = Node("other");
    // Asked before the node is connected, so the true further down is shown to result from
    // SetEffectorObject.
    EXPECT_FALSE(KZelConstraintUtils::IsNodeSingleChainIKEffector(effector));

    ik->SetFirstJointObject(joint);
    ik->SetEndJointObject(end);
    ik->SetEffectorObject(effector);
    ik->AddPoleVectorObject(pole, 60);
    ik->AddPoleVectorObject(other, 40);
    // The null object is ignored, so the count stays at two and the weight 10 goes nowhere.
    ik->AddPoleVectorObject(nullptr, 10);
    // The calls go through the base class pointer, as code that handles constraints in general
    // would make them. Although joints, effector and pole objects are connected, such code sees
    // nothing, so it must not take an empty answer to mean an unused constraint.
    KZelConstraint* generic = ik;
    EXPECT_EQ(generic->GetConstrainedObject(), nullptr);
    EXPECT_EQ(generic->GetConstraintSourceCount(), 0);
    EXPECT_EQ(generic->GetConstraintSource(0), nullptr);
    EXPECT_EQ(ik->GetConstraintPoleVectorCount(), 2);
    EXPECT_EQ(ik->GetPoleVectorObject(1), other);
    EXPECT_EQ(ik->GetPoleVectorObject(2), nullptr);
    EXPECT_EQ(ik->GetPoleVectorObjectWeight(pole), 60.0);
    EXPECT_EQ(ik->GetPoleVectorObjectWeight(other), 40.0);
    // The joint is connected to the same constraint but is no pole object, so it reads the default
    // weight.
    EXPECT_EQ(ik->GetPoleVectorObjectWeight(joint), 100.0);

    // The query the layers below ask: the effector is one, the chain's joints are not.
    EXPECT_TRUE(KZelConstraintUtils::IsNodeSingleChainIKEffector(effector));
    // The property a node is connected to decides the answer; being connected to an IK constraint
    // is not enough.
    EXPECT_FALSE(KZelConstraintUtils::IsNodeSingleChainIKEffector(joint));
    EXPECT_FALSE(KZelConstraintUtils::IsNodeSingleChainIKEffector(pole));
    EXPECT_FALSE(KZelConstraintUtils::IsNodeSingleChainIKEffector(nullptr));
    // Connected to another property of another constraint, a node is no effector.
    KZelConstraintAim* aim = Make<KZelConstraintAim>();
    aim->SetWorldUpObject(other);
    // At this point the node is a pole object of the IK constraint and the world up object of the
    // aim constraint, and neither role makes it an effector.
    EXPECT_FALSE(KZelConstraintUtils::IsNodeSingleChainIKEffector(other));
    // The setter replaces the earlier effector, so the answer changes for both nodes without
    // further steps, while this node also remains a pole object.
    ik->SetEffectorObject(other);
    EXPECT_FALSE(KZelConstraintUtils::IsNodeSingleChainIKEffector(effector));
    EXPECT_TRUE(KZelConstraintUtils::IsNodeSingleChainIKEffector(other));
}

// The test lives as long as the class table: installed with the first manager, gone with the last.
TEST(ConstraintSeam, TheEffectorTestComesAndGoesWithTheClassTable)
{
    // The setter returns the test that was installed before. Null here requires that no manager is
    // alive, which is why this case does without the fixture.
    EXPECT_EQ(KZelConstraintUtils::SetSingleChainIKEffectorTest(nullptr), nullptr);
    KZelSdkManager* manager = KZelSdkManager::Create();
    ASSERT_NE(manager, nullptr);
    KZelConstraintSingleChainIK* ik = KZelConstraintSingleChainIK::Create(manager, "ik");
    KZelNode* effector = KZelNode::Create(manager, "effector");
    ik->SetEffectorObject(effector);
    EXPECT_TRUE(KZelConstraintUtils::IsNodeSingleChainIKEffector(effector));
    // The nodes and the constraint were created in this manager and are not used after this line.
    manager->Destroy();
    // Passing null while reading the previous value also leaves the seam empty for whatever runs
    // next.
    const KZelConstraintUtils::EffectorTest left = KZelConstraintUtils::SetSingleChainIKEffectorTest(nullptr);
    EXPECT_EQ(left, nullptr);
}

// Each parent adds three properties to the constraint: "P.Weight", "P.Offset T" and "P.Offset R".
// They are named after the node without the "Model::" prefix.
TEST_F(ConstraintTest, ParentsCarryOffsetsNamedWithoutTheirPrefix)
{
    KZelConstraintParent* constraint = Make<KZelConstraintParent>();
    KZelNode* parent = Node("P");
    KZelNode* never = Node("never");

    constraint->AddConstraintSource(nullptr, 40);
    constraint->AddConstraintSource(parent, 40);
    // The null source added first took no place, so the real parent is at index 0.
    EXPECT_EQ(constraint->GetConstraintSource(0), parent);
    EXPECT_EQ(ValueText(*constraint, "P.Weight"), "40");
    EXPECT_EQ(ValueText(*constraint, "P.Offset T"), "(0, 0, 0)");
    EXPECT_EQ(ValueText(*constraint, "P.Offset R"), "(0, 0, 0)");
    for (const char* name : {"P.Offset T", "P.Offset R"}) {
        const KZelProperty offset = constraint->FindProperty(name);
        // The rotation offset has the translation data type as well, so the type cannot be used to
        // tell the two apart; their names must be.
        EXPECT_TRUE(offset.GetPropertyDataType() == DTTranslation) << name;
        EXPECT_TRUE(offset.GetFlag(ZelPropertyFlags::eZelAnimatable)) << name;
    }
    EXPECT_EQ(ValueText(*constraint, "Model::P.Weight"), "missing");
    // These offsets are read with W 1, unlike the generic offset of the position constraint, whose
    // W is 0.
    ExpectVector(constraint->GetTranslationOffset(parent), 0, 0, 0, 1);

    // The W values 7 and 5 are discarded, and both getters below answer 1.
    constraint->SetTranslationOffset(parent, KZelVector4(1, 2, 3, 7));
    constraint->SetRotationOffset(parent, KZelVector4(10, 20, 30, 5));
    ExpectVector(constraint->GetTranslationOffset(parent), 1, 2, 3, 1);
    ExpectVector(constraint->GetRotationOffset(parent), 10, 20, 30, 1);

    // Adding it again resets the offsets and keeps one set of properties.
    const size_t count = PropertyNames(*constraint).size();
    // Adding a known parent is therefore not a way to change just its weight: offsets set earlier
    // return to zero. SetSourceWeight aside, callers that need them must set them again.
    constraint->AddConstraintSource(parent, 80);
    ExpectVector(constraint->GetTranslationOffset(parent), 0, 0, 0, 1);
    ExpectVector(constraint->GetRotationOffset(parent), 0, 0, 0, 1);
    EXPECT_EQ(constraint->GetSourceWeight(parent), 80.0);
    EXPECT_EQ(PropertyNames(*constraint).size(), count);

    // Never added, or null: nothing is created and the identity is read.
    constraint->SetTranslationOffset(never, KZelVector4(5, 5, 5, 1));
    // The setters look for an existing property and give up without one, so a parent has to be
    // added before its offsets can be set.
    constraint->SetRotationOffset(nullptr, KZelVector4(5, 5, 5, 1));
    EXPECT_EQ(PropertyNames(*constraint).size(), count);
    ExpectVector(constraint->GetTranslationOffset(never), 0, 0, 0, 1);
    ExpectVector(constraint->GetRotationOffset(nullptr), 0, 0, 0, 1);
}

// Writers and the add operation use the current name, readers the name the parent was stored
// under: a renamed parent is read under its old name and cannot be written.
TEST_F(ConstraintTest, ARenamedParentIsReadUnderItsStoredName)
{
    KZelConstraintParent* constraint = Make<KZelConstraintParent>();
    KZelNode* parent = Node("P");
    constraint->AddConstraintSource(parent, 40);
    constraint->SetTranslationOffset(parent, KZelVector4(1, 2, 3, 1));

    parent->SetName("Q");
    // SetName changed only the current name. The getter still looks for "P.Offset T" and finds the
    // values stored before the renaming.
    ExpectVector(constraint->GetTranslationOffset(parent), 1, 2, 3, 1);
    // The setter looks for "Q.Offset T", which does not exist, and does not create it. The call
    // has no effect and reports nothing, so the value read two lines further on is the old one.
    constraint->SetTranslationOffset(parent, KZelVector4(9, 9, 9, 1));
    EXPECT_EQ(ValueText(*constraint, "Q.Offset T"), "missing");
    ExpectVector(constraint->GetTranslationOffset(parent), 1, 2, 3, 1);
    // Weights follow the current name: "Q.Weight" is missing, so the default is read, although 40
    // is still stored under "P.Weight".
    EXPECT_EQ(constraint->GetSourceWeight(parent), 100.0);

    // A stored name that carries the class's prefix is read without it.
    KZelNode* stored = Node("S");
    constraint->AddConstraintSource(stored, 10);
    constraint->SetRotationOffset(stored, KZelVector4(4, 5, 6, 1));
    stored->SetInitialName("Model::S");
    // The current name must be "S" again for the setter further down, which searches by it; the
    // stored name keeps its prefix.
    stored->SetName("S");
    // The getter strips "Model::" from the stored name and so arrives at "S.Offset R", the
    // property the add operation created.
    ExpectVector(constraint->GetRotationOffset(stored), 4, 5, 6, 1);

    // NaN offsets are kept as given.
    const double nan = std::numeric_limits<double>::quiet_NaN();
    constraint->SetRotationOffset(stored, KZelVector4(nan, 0, 0, nan));
    const KZelVector4 read = constraint->GetRotationOffset(stored);
    EXPECT_TRUE(std::isnan(read[0]));
    // W was passed as NaN and still reads 1, because it is not stored at all.
    EXPECT_EQ(read[3], 1.0);
}

// Covers the typed setters with their getters, and the creation of a constraint inside another
// object.
TEST_F(ConstraintTest, TypedAccessorsWriteTheirProperties)
{
    KZelConstraintPosition* position = Make<KZelConstraintPosition>();
    position->SetAffectX(false);
    position->SetAffectZ(false);
    position->SetLock(true);
    EXPECT_FALSE(position->GetAffectX());
    // Y was not set and keeps its default, which shows that the three switches are independent.
    EXPECT_TRUE(position->GetAffectY());
    EXPECT_FALSE(position->GetAffectZ());
    EXPECT_TRUE(position->GetLock());
    // Read by name as well, so that a setter and getter agreeing on a wrong property would be
    // caught.
    EXPECT_EQ(ValueText(*position, "AffectZ"), "false");

    // Created in a container, a constraint is its source object; a null container makes none.
    KZelObject* container = KZelObject::Create(mManager, "container");
    KZelConstraintScale* scale = KZelConstraintScale::Create(container, "scale");
    ASSERT_NE(scale, nullptr);
    EXPECT_TRUE(container->IsConnectedSrcObject(scale));
    // Create accepts either a manager or an object, and a bare nullptr would fit both. The cast
    // selects the version that takes a container.
    EXPECT_EQ(KZelConstraintScale::Create(static_cast<KZelObject*>(nullptr), "none"), nullptr);
}
