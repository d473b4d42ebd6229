// Binding operators: inputs by kind, typed conversions, function look-up and cycles.

#include "bindingfixture.h"

#include "shading/kzelbindingoperator.h"
#include "shading/kzelentryview.h"

#include <gtest/gtest.h>

#include <cmath>
#include <cstdint>
#include <limits>
#include <string>

using namespace zelsdk_2012_0;
using zeltest::BindingTest;

namespace {

/// Answers the int 11 for any object; registered only by the test that needs it.
class ElevenFunction : public KZelBindingOperator::Function
{
public:
    // Serves on both sides of the look-up: the test gives this name to its operator, and the
    // function is found under it once its creator is registered.
    static const char* sFunctionName;
    // Ignores the operator and the object. The result sits in a block made by zelCreate, which
    // passes to the caller, who must release it with zelDestroy and the same type.
    bool Evaluate(const KZelBindingOperator*, const KZelObject*, EZelType* resultType, void** result) const override
    {
        *resultType = eZelTypeInt;
        *result = zelCreate(eZelTypeInt);
        *static_cast<int*>(*result) = 11;
        return true;
    }
};
const char* ElevenFunction::sFunctionName = "ElevenForTests";

typedef zelVectorTemplate3<double> Double3;

} // namespace

// Each case gets a property of its own type, a fresh operator whose input "in" reads that
// property, and a check through the typed overloads of EvaluateEntry. Where no conversion exists,
// the call must answer false and leave the caller's variable alone.
TEST_F(BindingTest, TypedInputsConvertByTheTableOrAnswerFalse)
{
    // The two members that set and check are plain function pointers, so the lambdas in the table
    // cannot capture. Whatever they need has to come in as a parameter.
    struct Case
    {
        const char* mName;
        const KZelDataType* mType;
        void (*mSet)(KZelProperty&);
        void (*mCheck)(const KZelBindingOperator&, const KZelObject&);
    };
    static const Case cases[] = {
        {"double into float rounds to single precision", &DTDouble,
         [](KZelProperty& p) { zeltest::SetValue(p, 0.1); },
         [](const KZelBindingOperator& op, const KZelObject& o) {
             float value = 0.0f;
             EXPECT_TRUE(op.EvaluateEntry(&o, "in", &value));
             // 0.1 has no exact binary form, so the expected value goes through the same cast. A
             // comparison with the double 0.1 would fail even for a correct conversion.
             EXPECT_EQ(value, static_cast<float>(0.1));
         }},
        {"double into int truncates toward zero", &DTDouble, [](KZelProperty& p) { zeltest::SetValue(p, -2.9); },
         [](const KZelBindingOperator& op, const KZelObject& o) {
             int value = 0;
             EXPECT_TRUE(op.EvaluateEntry(&o, "in", &value));
             // Rounding to nearest or rounding down would both give -3.
             EXPECT_EQ(value, -2);
         }},
        {"a double beyond int saturates", &DTDouble, [](KZelProperty& p) { zeltest::SetValue(p, 1e20); },
         [](const KZelBindingOperator& op, const KZelObject& o) {
             int value = 0;
             EXPECT_TRUE(op.EvaluateEntry(&o, "in", &value));
             // A plain C++ cast from 1e20 to int is undefined, so the conversion has to limit the
             // value to 2147483647 itself.
             EXPECT_EQ(value, std::numeric_limits<int>::max());
         }},
        {"a 64-bit integer keeps its low 32 bits as an int and is no float", &DTLongLong,
         [](KZelProperty& p) { zeltest::SetValue(p, int64_t(0x100000005LL)); },
         [](const KZelBindingOperator& op, const KZelObject& o) {
             int value = 0;
             EXPECT_TRUE(op.EvaluateEntry(&o, "in", &value));
             // 0x100000005 is 2^32 + 5, so dropping the upper half leaves 5. Saturating, as the
             // double case does, would give 2147483647.
             EXPECT_EQ(value, 5);
             // 7.5 differs from the stored number in any form, so a stray write before the refusal
             // would show.
             float untouched = 7.5f;
             EXPECT_FALSE(op.EvaluateEntry(&o, "in", &untouched));
             EXPECT_EQ(untouched, 7.5f);
         }},
        {"an unsigned int wraps into an int", &DTUInteger, [](KZelProperty& p) { zeltest::SetValue(p, 0xFFFFFFFFu); },
         [](const KZelBindingOperator& op, const KZelObject& o) {
             int value = 0;
             EXPECT_TRUE(op.EvaluateEntry(&o, "in", &value));
             // 4294967295 has all 32 bits set, which reads as -1 in a signed int. Integers keep
             // their bits here, while doubles are limited to the range.
             EXPECT_EQ(value, -1);
         }},
        {"a char sign-extends", &DTByte, [](KZelProperty& p) { zeltest::SetValue(p, static_cast<char>(-5)); },
         [](const KZelBindingOperator& op, const KZelObject& o) {
             int value = 0;
             EXPECT_TRUE(op.EvaluateEntry(&o, "in", &value));
             // The byte is 0xFB. Extending it with zeros instead of the sign would give 251.
             EXPECT_EQ(value, -5);
         }},
        {"texts parse into bools and ints", &DTString, [](KZelProperty& p) { zeltest::SetValue(p, KString("42")); },
         [](const KZelBindingOperator& op, const KZelObject& o) {
             int number = 0;
             EXPECT_TRUE(op.EvaluateEntry(&o, "in", &number));
             EXPECT_EQ(number, 42);
             // Starts as true, so the false expected below must really have been written. The text
             // "42" is a non-zero number and still no true bool.
             bool flag = true;
             EXPECT_TRUE(op.EvaluateEntry(&o, "in", &flag));
             EXPECT_FALSE(flag) << "only \"true\" is true";
             float untouched = 1.0f;
             EXPECT_FALSE(op.EvaluateEntry(&o, "in", &untouched));
         }},
        {"a NaN is a true bool", &DTFloat,
         [](KZelProperty& p) { zeltest::SetValue(p, std::numeric_limits<float>::quiet_NaN()); },
         [](const KZelBindingOperator& op, const KZelObject& o) {
             bool value = false;
             EXPECT_TRUE(op.EvaluateEntry(&o, "in", &value));
             // NaN compares unequal to zero, so a test against zero yields true. A test for
             // greater than zero would yield false.
             EXPECT_TRUE(value);
         }},
        {"bools become texts", &DTBool, [](KZelProperty& p) { zeltest::SetValue(p, true); },
         [](const KZelBindingOperator& op, const KZelObject& o) {
             KString value;
             EXPECT_TRUE(op.EvaluateEntry(&o, "in", &value));
             EXPECT_EQ(value, "true");
         }},
        {"four doubles give their first three, two doubles nothing", &DTDouble4,
         [](KZelProperty& p) { zeltest::SetValue(p, zelVectorTemplate4<double>(1.0, 2.0, 3.0, 4.0)); },
         [](const KZelBindingOperator& op, const KZelObject& o) {
             Double3 value;
             EXPECT_TRUE(op.EvaluateEntry(&o, "in", &value));
             // The fourth component, 4.0, is dropped.
             EXPECT_EQ(value, Double3(1.0, 2.0, 3.0));
         }},
        {"a scalar fills three doubles", &DTInteger, [](KZelProperty& p) { zeltest::SetValue(p, 7); },
         [](const KZelBindingOperator& op, const KZelObject& o) {
             Double3 value;
             EXPECT_TRUE(op.EvaluateEntry(&o, "in", &value));
             EXPECT_EQ(value, Double3(7.0));
         }},
        {"two doubles are no three", &DTDouble2,
         [](KZelProperty& p) { zeltest::SetValue(p, zelVectorTemplate2<double>(1.0, 2.0)); },
         [](const KZelBindingOperator& op, const KZelObject& o) {
             // Starts with nines, so copying 1.0 and 2.0 before refusing would be noticed.
             Double3 value(9.0);
             EXPECT_FALSE(op.EvaluateEntry(&o, "in", &value));
             EXPECT_EQ(value, Double3(9.0));
         }},
        {"a distance gives its value as a float and itself as a distance", &DTDistance,
         [](KZelProperty& p) { zeltest::SetValue(p, zelDistance(250.0f, KZelSystemUnit::m)); },
         [](const KZelBindingOperator& op, const KZelObject& o) {
             float value = 0.0f;
             EXPECT_TRUE(op.EvaluateEntry(&o, "in", &value));
             // A conversion to centimetres would give 25000 here.
             EXPECT_EQ(value, 250.0f) << "the unit is dropped";
             zelDistance length;
             EXPECT_TRUE(op.EvaluateEntry(&o, "in", &length));
             EXPECT_EQ(length, zelDistance(250.0f, KZelSystemUnit::m));
         }},
        {"a float is no distance, a half float no int", &DTHalfFloat,
         [](KZelProperty& p) { zeltest::SetValue(p, zelHalfFloat(2.0f)); },
         [](const KZelBindingOperator& op, const KZelObject& o) {
             // Starts at 3 because the stored 2.0 would become 2 if the conversion existed.
             int number = 3;
             EXPECT_FALSE(op.EvaluateEntry(&o, "in", &number));
             EXPECT_EQ(number, 3);
             zelDistance length;
             EXPECT_FALSE(op.EvaluateEntry(&o, "in", &length));
             float value = 0.0f;
             EXPECT_TRUE(op.EvaluateEntry(&o, "in", &value));
             // 2.0 is exact in half precision, so the comparison needs no tolerance.
             EXPECT_EQ(value, 2.0f);
         }},
    };
    // Numbers the properties value0, value1 and so on. They all live on the same object and are
    // looked up by name, so a repeated name could lead a case to the property of an earlier one.
    int index = 0;
    for (const Case& c : cases) {
        // The checks run inside lambdas that the cases share no names with, so this trace is what
        // ties a failure to its case.
        SCOPED_TRACE(c.mName);
        const std::string name = "value" + std::to_string(index++);
        KZelProperty property = KZelProperty::Create(mObject, *c.mType, name.c_str());
        ASSERT_TRUE(property.IsValid());
        c.mSet(property);
        // The function name is empty because only the inputs are read and the operator itself is
        // not evaluated. The repeated name "Probe" does no harm, as the test works through the
        // returned pointer.
        KZelBindingOperator* op = mImplementation->AddNewBindingOperator("Probe", "");
        ASSERT_NE(op, nullptr);
        Bind(op, "in", KZelPropertyEntryView::sEntryType, name.c_str());
        c.mCheck(*op, *mObject);
    }
}

// Properties and constants can be read; the other kinds of source, and names that lead nowhere,
// must be refused alike by the untyped and the typed overload.
TEST_F(BindingTest, InputsEvaluateByTheKindOfTheirSource)
{
    KZelProperty value = KZelProperty::Create(mObject, DTDouble, "Value");
    zeltest::SetValue(value, 2.5);
    // The reference property does exist, so the refusal of the input "reference" comes from its
    // type and not from a failed look-up.
    ASSERT_TRUE(KZelProperty::Create(mObject, DTReference, "Link").IsValid());
    // Made below the implementation's constants, not on the object, so it is found only through an
    // input of the constant kind.
    KZelProperty constant = KZelProperty::Create(mImplementation->GetConstants(), DTInteger, "Gain");
    zeltest::SetValue(constant, 3);

    KZelBindingOperator* op = mImplementation->AddNewBindingOperator("Probe", "");
    Bind(op, "property", KZelPropertyEntryView::sEntryType, "Value");
    Bind(op, "constant", KZelConstantEntryView::sEntryType, "Gain");
    // This input, "table" and "unknown" all name the existing property "Value". They fail because
    // of their entry kind, not for want of a source.
    Bind(op, "semantic", KZelSemanticEntryView::sEntryType, "Value");
    Bind(op, "reference", KZelPropertyEntryView::sEntryType, "Link");
    Bind(op, "missing property", KZelPropertyEntryView::sEntryType, "Nothing");
    Bind(op, "missing constant", KZelConstantEntryView::sEntryType, "Nothing");
    Bind(op, "table", KZelBindingsEntryView::sEntryType, "Value");
    Bind(op, "unknown", KZelBindingTableEntry::sUnknownEntryType, "Value");

    EZelType type = eZelTypeNone;
    void* block = nullptr;
    // The untyped overload reports the property's own type without converting, and hands over a
    // block that the caller must destroy.
    ASSERT_TRUE(op->EvaluateEntry(mObject, "property", &type, &block));
    EXPECT_EQ(type, eZelTypeDouble);
    EXPECT_EQ(*static_cast<double*>(block), 2.5);
    // Released before the next call stores a new block in the same pointer, or this one would
    // leak.
    zelDestroy(type, block);
    ASSERT_TRUE(op->EvaluateEntry(mObject, "constant", &type, &block));
    EXPECT_EQ(type, eZelTypeInt);
    EXPECT_EQ(*static_cast<int*>(block), 3);
    zelDestroy(type, block);

    for (const char* input : {"semantic", "reference", "missing property", "missing constant", "table", "unknown",
                              "no such input"}) {
        SCOPED_TRACE(input);
        // Both outputs get recognisable values before each call. The block points at a local
        // variable, so it must not be passed to zelDestroy in this loop.
        type = eZelTypeBlob;
        block = &type;
        EXPECT_FALSE(op->EvaluateEntry(mObject, input, &type, &block));
        EXPECT_EQ(type, eZelTypeBlob) << "nothing written";
        EXPECT_EQ(block, &type);
        float typed = -1.0f;
        EXPECT_FALSE(op->EvaluateEntry(mObject, input, &typed));
        EXPECT_EQ(typed, -1.0f);
    }
    // The same input evaluates with an object above, so the missing object alone makes the
    // difference.
    EXPECT_FALSE(op->EvaluateEntry(nullptr, "property", &type, &block));

    KZelProperty bound;
    // Hands out the bound property itself, not a copy of its value, so the comparison is between
    // property handles.
    EXPECT_TRUE(op->GetEntryProperty(mObject, "property", bound));
    EXPECT_EQ(bound, value);
    EXPECT_TRUE(op->GetEntryProperty(mObject, "constant", bound));
    EXPECT_EQ(bound, constant);
    // The property "Link" exists but is refused here as well, just as its evaluation was.
    EXPECT_FALSE(op->GetEntryProperty(mObject, "reference", bound));
    EXPECT_FALSE(op->GetEntryProperty(mObject, "semantic", bound));
    EXPECT_EQ(bound, constant) << "left as it was";

    // Without an implementation constants and operators are out of reach; properties are not.
    KZelBindingOperator* loose = KZelBindingOperator::Create(mManager, "loose");
    Bind(loose, "property", KZelPropertyEntryView::sEntryType, "Value");
    Bind(loose, "constant", KZelConstantEntryView::sEntryType, "Gain");
    Bind(loose, "operator", KZelOperatorEntryView::sEntryType, "Probe");
    float number = 0.0f;
    EXPECT_TRUE(loose->EvaluateEntry(mObject, "property", &number));
    EXPECT_FALSE(loose->EvaluateEntry(mObject, "constant", &number));
    EXPECT_FALSE(loose->EvaluateEntry(mObject, "operator", &number));
    EXPECT_FALSE(loose->GetEntryProperty(mObject, "constant", bound));
}

TEST_F(BindingTest, OperatorInputsRunTheOtherOperatorsFunction)
{
    KZelProperty value = KZelProperty::Create(mObject, DTFloat, "Angle");
    // 180 degrees make pi, so the sum of two such inputs is 2 * pi.
    zeltest::SetValue(value, 180.0f);
    KZelBindingOperator* radians = mImplementation->AddNewBindingOperator("Radians", "DegreeToRadian");
    Bind(radians, "X", KZelPropertyEntryView::sEntryType, "Angle");
    KZelBindingOperator* twice = mImplementation->AddNewBindingOperator("Twice", "AddOp");
    // X and Y both run "Radians" within one evaluation. Using an operator twice side by side is no
    // cycle, so whatever detects cycles must let the second use through.
    Bind(twice, "X", KZelOperatorEntryView::sEntryType, "Radians");
    Bind(twice, "Y", KZelOperatorEntryView::sEntryType, "Radians");

    EXPECT_FLOAT_EQ(EvaluateFloat("Twice"), 2.0f * 3.1415927f);
    EXPECT_FLOAT_EQ(EvaluateFloat("Radians"), 3.1415927f);

    // A copy has the inputs and the function name, and makes a function of its own.
    KZelBindingOperator* copy = KZelBindingOperator::Create(mManager, "copy");
    copy->Copy(*twice);
    // Set after Copy, so that nothing copied from "Twice" can replace it. EvaluateFloat below
    // finds the operator by this name.
    copy->TargetName.Set(KString("Copy"));
    // The copy was made in the manager and needs this connection: an operator without an
    // implementation cannot reach "Radians".
    mImplementation->ConnectSrcObject(copy);
    EXPECT_EQ(copy->GetEntryCount(), 2u);
    EXPECT_FLOAT_EQ(EvaluateFloat("Copy"), 2.0f * 3.1415927f);
}

TEST_F(BindingTest, AnUnregisteredFunctionFailsUntilItsNameIsRegistered)
{
    // Making the operator succeeds although no such function is registered; the name matters first
    // at evaluation.
    mImplementation->AddNewBindingOperator("Later", ElevenFunction::sFunctionName);
    EZelType type = eZelTypeNone;
    void* block = nullptr;
    EXPECT_FALSE(EvaluateOperator("Later", &type, &block));
    // The second call shows that a failed look-up leaves nothing behind that would pass for a
    // function.
    EXPECT_FALSE(EvaluateOperator("Later", &type, &block));
    EXPECT_EQ(block, nullptr);

    const KZelBindingOperator::FunctionCreator<ElevenFunction> creator;
    KZelBindingOperator::FunctionRegistry::RegisterFunctionCreator(creator);
    // The answer is kept and asserted after the creator is unregistered. A failing ASSERT returns
    // at once and would otherwise leave the registry pointing to a creator that is gone.
    const bool evaluated = EvaluateOperator("Later", &type, &block);
    KZelBindingOperator::FunctionRegistry::UnregisterFunctionCreator(creator);
    ASSERT_TRUE(evaluated) << "the look-up is tried again";
    EXPECT_EQ(type, eZelTypeInt);
    EXPECT_EQ(*static_cast<int*>(block), 11);
    zelDestroy(type, block);
    // The creator is no longer registered at this point, so a new look-up would fail.
    EXPECT_TRUE(EvaluateOperator("Later", &type, &block)) << "the function made is kept";
    zelDestroy(type, block);
}

// Evaluation recurses through operator inputs, so it must stop both on a loop and on a chain that
// is too long, and must stay usable afterwards.
TEST_F(BindingTest, CyclesAndDeepChainsAnswerFalse)
{
    KZelProperty value = KZelProperty::Create(mObject, DTInteger, "Value");
    zeltest::SetValue(value, 4);
    KZelBindingOperator* a = mImplementation->AddNewBindingOperator("A", "AssignOp");
    KZelBindingOperator* b = mImplementation->AddNewBindingOperator("B", "AssignOp");
    KZelBindingOperator* self = mImplementation->AddNewBindingOperator("Self", "AssignOp");
    Bind(a, "X", KZelOperatorEntryView::sEntryType, "B");
    Bind(b, "X", KZelOperatorEntryView::sEntryType, "A");
    Bind(self, "X", KZelOperatorEntryView::sEntryType, "Self");

    EZelType type = eZelTypeNone;
    void* block = nullptr;
    // The loop is entered from either side, and "Self" is the shortest one possible, an operator
    // that reads itself.
    EXPECT_FALSE(EvaluateOperator("A", &type, &block));
    EXPECT_FALSE(EvaluateOperator("B", &type, &block));
    EXPECT_FALSE(EvaluateOperator("Self", &type, &block));
    EXPECT_EQ(block, nullptr);

    // Once the cycle is broken the same operators evaluate again.
    b->GetEntry(0).SetSource("Value");
    b->GetEntry(0).SetEntryType(KZelPropertyEntryView::sEntryType, true);
    ASSERT_TRUE(EvaluateOperator("A", &type, &block));
    EXPECT_EQ(*static_cast<int*>(block), 4);
    zelDestroy(type, block);

    // A chain of distinct operators is followed to a fixed depth, not to the end of the stack.
    const auto chain = [this](const std::string& prefix, int length) {
        // Link i reads link i + 1, and the last reads the property. Each link is bound before its
        // successor exists, which works because the names are resolved at evaluation.
        for (int i = 0; i < length; ++i) {
            KZelBindingOperator* link = mImplementation->AddNewBindingOperator((prefix + std::to_string(i)).c_str(),
                                                                               "AssignOp");
            const bool last = i + 1 == length;
            // The joined name is a temporary that lives until the end of this call, so its c_str
            // may be passed but not kept.
            Bind(link, "X", last ? KZelPropertyEntryView::sEntryType : KZelOperatorEntryView::sEntryType,
                 last ? "Value" : (prefix + std::to_string(i + 1)).c_str());
        }
    };
    // The limit must lie between the two lengths: 100 links still evaluate, 300 do not. A change
    // of the limit outside that range breaks this test.
    chain("short", 100);
    chain("long", 300);
    ASSERT_TRUE(EvaluateOperator("short0", &type, &block));
    EXPECT_EQ(*static_cast<int*>(block), 4);
    zelDestroy(type, block);
    // The chain has no loop and ends at the same readable property, so its length is the sole
    // reason for the refusal.
    EXPECT_FALSE(EvaluateOperator("long0", &type, &block));
}
