// The eighteen built-in binding functions, forward and back.

#include "bindingfixture.h"

#include "core/kzelstringsymbol.h"
#include "math/kzelxmatrix.h"
#include "scene/kzelaxissystem.h"
#include "scene/kzelglobalsettings.h"
#include "scene/kzelnode.h"
#include "scene/kzelscene.h"
#include "shading/kzelbindingfunctions.h"

#include <gtest/gtest.h>

#include <cmath>
#include <functional>
#include <limits>
#include <string>
#include <vector>

using namespace zelsdk_2012_0;
using zeltest::BindingTest;

namespace {

typedef zelVectorTemplate3<double> Double3;

const float kNaN = std::numeric_limits<float>::quiet_NaN();
const double kPi = 3.14159265358979323846;

/// One input: a property of the object of that data type, holding the value.
struct Input
{
    const char* mName;
    std::function<void(KZelObject*, const char*)> mMake;
};

// The value is copied into the maker, but the data type is held by reference, so it has to outlive
// the Input. The value is written with T's own type once the property is made.
template <typename T>
Input In(const char* name, const KZelDataType& type, const T& value)
{
    return {name, [&type, value](KZelObject* object, const char* property) {
                KZelProperty made = KZelProperty::Create(object, type, property);
                zeltest::SetValue(made, value);
            }};
}

/// Reads a result block of the expected type.
template <typename T>
T Result(EZelType type, void* block, EZelType expected)
{
    // Takes over the block: the value is copied out first, then the block is destroyed under its
    // actual type, so a caller must not touch it again. A wrong type fails the test and gives a
    // default T instead of reading foreign bytes.
    EXPECT_EQ(type, expected);
    T value{};
    if (block && type == expected)
        value = *static_cast<T*>(block);
    zelDestroy(type, block);
    return value;
}

// Runs functions directly, without the operator's own evaluation in between, so their return value
// and what they write to type and block can be checked. Each call gets a new function object, so
// what lasts between calls is the operator and the object's properties.
class BindingFunctionTest : public BindingTest
{
protected:
    /// An operator of the function whose inputs are new properties of the object.
    KZelBindingOperator* Operator(const char* function, const std::vector<Input>& inputs)
    {
        // One name serves as the operator's target name and its function name. An input left out
        // of the list gets no entry at all, which is how the tests produce a missing input.
        KZelBindingOperator* op = mImplementation->AddNewBindingOperator(function, function);
        EXPECT_NE(op, nullptr);
        for (const Input& input : inputs) {
            // The operator's name goes in front because several functions call their input X, and
            // all these properties are made on the same object.
            const std::string property = std::string(op->GetName()) + "." + input.mName;
            input.mMake(mObject, property.c_str());
            Bind(op, input.mName, KZelPropertyEntryView::sEntryType, property.c_str());
        }
        return op;
    }
    /// The function of the name as the registry makes it, run on the object.
    bool Run(const KZelBindingOperator* op, EZelType* type, void** block)
    {
        return Function(op)->Evaluate(op, mObject, type, block);
    }
    bool Reverse(const KZelBindingOperator* op, const void* in, void** out, EZelType* type, bool setObj,
                 int index = 0)
    {
        // setObj asks for the result to be written into the bound property as well; index picks
        // the inverse for functions with several.
        return Function(op)->ReverseEvaluate(op, mObject, in, out, type, setObj, index);
    }
    float RunFloat(const char* function, const std::vector<Input>& inputs)
    {
        EZelType type = eZelTypeNone;
        void* block = nullptr;
        // A failed run and a computed NaN look the same from here; a test that must tell them
        // apart has to use Run.
        if (!Run(Operator(function, inputs), &type, &block))
            return kNaN;
        return Result<float>(type, block, eZelTypeFloat);
    }
    void TearDown() override
    {
        for (KZelBindingOperator::Function* function : mFunctions) {
            // The functions live in the library's memory, so they are destroyed by hand and given
            // to ZelSdkFree; delete would pair with the wrong allocator. This happens before the
            // base class takes its own objects down.
            function->~Function();
            ZelSdkFree(function);
        }
        BindingTest::TearDown();
    }

private:
    const KZelBindingOperator::Function* Function(const KZelBindingOperator* op)
    {
        const KZelBindingOperator::FunctionCreatorBase* creator =
            KZelBindingOperator::FunctionRegistry::FindCreator(op->FunctionName.Get());
        EXPECT_NE(creator, nullptr);
        mFunctions.push_back(creator->CreateFunction());
        return mFunctions.back();
    }

    std::vector<KZelBindingOperator::Function*> mFunctions;
};

} // namespace

TEST_F(BindingFunctionTest, FloatFunctionsComputeInSinglePrecision)
{
    struct Case
    {
        const char* mFunction;
        std::vector<Input> mInputs;
        float mExpected;
    };
    // Inputs of other number types convert to float, and 1 / 0 counts as a result, infinity.
    // MultiplyDistOp works in metres: 250 cm is 2.5 m, times 2 is 5, while 3 m gives 6. A plain
    // float as X is no distance and gives 0 without failing.
    const Case cases[] = {
        {"AddOp", {In("X", DTFloat, 1.5f), In("Y", DTFloat, 2.25f)}, 3.75f},
        {"SubstractOp", {In("X", DTFloat, 1.5f), In("Y", DTDouble, 2.25)}, -0.75f},
        {"MultiplyOp", {In("X", DTInteger, 3), In("Y", DTFloat, 0.5f)}, 1.5f},
        {"OneOverXOp", {In("X", DTFloat, 4.0f)}, 0.25f},
        {"OneOverXOp", {In("X", DTFloat, 0.0f)}, std::numeric_limits<float>::infinity()},
        {"PowerOp", {In("X", DTFloat, 0.0f), In("Y", DTFloat, 2.0f)}, 0.0f},
        {"DegreeToRadian", {In("X", DTFloat, 180.0f)}, 3.1415927f},
        {"MultiplyDistOp", {In("X", DTDistance, zelDistance(250.0f, KZelSystemUnit::cm)), In("Y", DTFloat, 2.0f)},
         5.0f},
        {"MultiplyDistOp", {In("X", DTDistance, zelDistance(3.0f, KZelSystemUnit::m)), In("Y", DTFloat, 2.0f)}, 6.0f},
        {"MultiplyDistOp", {In("X", DTFloat, 250.0f), In("Y", DTFloat, 2.0f)}, 0.0f},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.mFunction);
        EXPECT_EQ(RunFloat(c.mFunction, c.mInputs), c.mExpected);
    }
    EXPECT_FLOAT_EQ(RunFloat("PowerOp", {In("X", DTFloat, 2.0f), In("Y", DTFloat, 10.0f)}), 1024.0f);
    // pow(-2, 2) would be 4. NaN is what exp(y * log(x)) yields for a negative x, and for x = 0
    // the same formula gives exp(2 * -infinity) = 0, as in the table.
    EXPECT_TRUE(std::isnan(RunFloat("PowerOp", {In("X", DTFloat, -2.0f), In("Y", DTFloat, 2.0f)})));

    // An input missing, or of a type that does not convert, fails the function.
    EXPECT_TRUE(std::isnan(RunFloat("AddOp", {In("X", DTFloat, 1.0f)})));
    EXPECT_TRUE(std::isnan(RunFloat("AddOp", {In("X", DTFloat, 1.0f), In("Y", DTLongLong, int64_t(1))})));
    // A missing X fails, unlike an X of the wrong type, which gave 0 above.
    EXPECT_TRUE(std::isnan(RunFloat("MultiplyDistOp", {In("Y", DTFloat, 2.0f)})));
}

TEST_F(BindingFunctionTest, IntegerVectorAndMatrixFunctions)
{
    for (int x : {0, 1, 2, 3, 4}) {
        EZelType type = eZelTypeNone;
        void* block = nullptr;
        ASSERT_TRUE(Run(Operator("SpotDistributionChooser", {In("X", DTInteger, x)}), &type, &block));
        // 1 becomes 4, and the other values tried pass through unchanged.
        EXPECT_EQ(Result<int>(type, block, eZelTypeInt), x == 1 ? 4 : x);
    }

    EZelType type = eZelTypeNone;
    void* block = nullptr;
    ASSERT_TRUE(Run(Operator("VectorDegreeToVectorRadian", {In("X", DTDouble3, Double3(180.0, 90.0, -45.0))}),
                    &type, &block));
    const Double3 radians = Result<Double3>(type, block, eZelTypeDouble3);
    EXPECT_DOUBLE_EQ(radians[0], kPi);
    EXPECT_DOUBLE_EQ(radians[1], kPi / 2);
    EXPECT_DOUBLE_EQ(radians[2], -kPi / 4);

    // S is a single number here and is spread over all three axes, as the expected matrix with
    // scaling (2, 2, 2) shows.
    ASSERT_TRUE(Run(Operator("TRSToMatrix", {In("T", DTDouble3, Double3(1.0, 2.0, 3.0)),
                                             In("R", DTDouble3, Double3(0.0, 0.0, 90.0)),
                                             In("S", DTDouble, 2.0)}),
                    &type, &block));
    const zelDouble44 matrix = Result<zelDouble44>(type, block, eZelTypeDouble44);
    const KZelXMatrix expected(KZelVector4(1.0, 2.0, 3.0), KZelVector4(0.0, 0.0, 90.0), KZelVector4(2.0, 2.0, 2.0));
    for (int row = 0; row < 4; ++row) {
        for (int column = 0; column < 4; ++column)
            EXPECT_EQ(matrix[row][column], expected.Get(row, column)) << row << "," << column;
    }
    // Translation lies in the last row, and row 0 is the image of the X axis: turned 90 degrees
    // about Z and scaled by 2 it is (0, 2, 0).
    EXPECT_EQ(matrix[3][0], 1.0);
    EXPECT_NEAR(matrix[0][1], 2.0, 1e-12) << "X turned onto Y and scaled";

    // Assignment keeps the input's own type.
    ASSERT_TRUE(Run(Operator("AssignOp", {In("X", DTDouble3, Double3(4.0, 5.0, 6.0))}), &type, &block));
    EXPECT_EQ(Result<Double3>(type, block, eZelTypeDouble3), Double3(4.0, 5.0, 6.0));
    EXPECT_FALSE(Run(Operator("AssignOp", {}), &type, &block));
}

TEST_F(BindingFunctionTest, SphericalCoordinatesFollowTheUpAxis)
{
    const auto point = [this](bool yUp) {
        EZelType type = eZelTypeNone;
        void* block = nullptr;
        // The angles are floats, so the cosine of pi / 2 is about -4.4e-8 instead of 0; times rho
        // = 2 that stays far below the tolerance 1e-6.
        EXPECT_TRUE(Run(Operator("SphericalToCartesian",
                                 {In("rho", DTFloat, 2.0f), In("theta", DTFloat, static_cast<float>(kPi / 2)),
                                  In("phi", DTFloat, static_cast<float>(kPi / 2)), In("YUp", DTBool, yUp)}),
                        &type, &block));
        return Result<Double3>(type, block, eZelTypeDouble3);
    };
    const Double3 yUp = point(true);
    EXPECT_NEAR(yUp[0], 0.0, 1e-6);
    EXPECT_NEAR(yUp[1], 0.0, 1e-6);
    EXPECT_NEAR(yUp[2], -2.0, 1e-6);
    // The same angles give (0, 2, 0) with Z up and (0, 0, -2) with Y up, which fits a change of
    // axes from (x, y, z) to (x, z, -y).
    const Double3 zUp = point(false);
    EXPECT_NEAR(zUp[1], 2.0, 1e-6);
    EXPECT_NEAR(zUp[2], 0.0, 1e-6);

    EZelType type = eZelTypeNone;
    void* block = nullptr;
    EXPECT_FALSE(Run(Operator("SphericalToCartesian", {In("rho", DTFloat, 2.0f), In("theta", DTFloat, 0.0f),
                                                       In("phi", DTFloat, 0.0f)}),
                     &type, &block));

    // Back: radius, then the two angles.
    const Double3 wanted(0.0, 0.0, 2.0);
    void* out = nullptr;
    // Works with no inputs bound, even when asked to write them: the answer comes in the block as
    // radius and two angles, here sqrt(0 + 0 + 4) = 2 first.
    ASSERT_TRUE(Reverse(Operator("SphericalToCartesian", {}), &wanted, &out, &type, true));
    const Double3 spherical = Result<Double3>(type, out, eZelTypeDouble3);
    EXPECT_EQ(spherical[0], 2.0);
    EXPECT_EQ(spherical[1], 0.0);
    EXPECT_DOUBLE_EQ(spherical[2], kPi / 2);
}

TEST_F(BindingFunctionTest, ConditionsAndSwitchesWriteOnlyWhatTheyAnswer)
{
    // chosen only selects the function, null for the switch and anything else for the condition;
    // the int behind it is not used. The possible answers are bound with different numbers, so a
    // wrong choice shows in the result, and -1 means no answer.
    const auto choose = [this](std::vector<Input> inputs, int* chosen) {
        inputs.push_back(In("ifTrue", DTInteger, 1));
        inputs.push_back(In("ifFalse", DTInteger, 2));
        inputs.push_back(In("case_2", DTInteger, 20));
        inputs.push_back(In("default", DTInteger, 99));
        // Differs from the type of the bound answers, so the check after a failure can see that it
        // was left alone.
        EZelType type = eZelTypeBlob;
        void* block = nullptr;
        const bool answered = Run(Operator(chosen ? "ConditionalOperator" : "SwitchOperator", inputs), &type, &block);
        if (!answered) {
            EXPECT_EQ(block, nullptr);
            EXPECT_EQ(type, eZelTypeBlob);
            return -1;
        }
        return Result<int>(type, block, eZelTypeInt);
    };
    int conditional = 0;
    // 0.5 counts as true, so the predicate is not cut to an integer first, which would make it 0.
    EXPECT_EQ(choose({In("predicate", DTFloat, 0.5f)}, &conditional), 1);
    EXPECT_EQ(choose({In("predicate", DTFloat, kNaN)}, &conditional), 1);
    EXPECT_EQ(choose({In("predicate", DTFloat, 0.0f)}, &conditional), 2);
    EXPECT_EQ(choose({In("predicate", DTString, KString("true"))}, &conditional), 1);
    EXPECT_EQ(choose({}, &conditional), -1) << "no predicate: ifFalse evaluates but is not answered";
    EXPECT_EQ(choose({In("switch", DTInteger, 2)}, nullptr), 20);
    // 7 has no case input, so the default answers; 2.7 in the next line is cut to 2, as rounding
    // to 3 would give the default 99.
    EXPECT_EQ(choose({In("switch", DTInteger, 7)}, nullptr), 99);
    EXPECT_EQ(choose({In("switch", DTDouble, 2.7)}, nullptr), 20);
    // With no switch input even the default is not used.
    EXPECT_EQ(choose({}, nullptr), -1);

    EZelType type = eZelTypeNone;
    void* block = nullptr;
    // Built without choose, which would add a default.
    EXPECT_FALSE(Run(Operator("SwitchOperator", {In("switch", DTInteger, 7), In("case_0", DTInteger, 0)}), &type,
                     &block))
        << "neither the case nor a default";
    EXPECT_EQ(block, nullptr);
}

TEST_F(BindingFunctionTest, TheSceneTellsItsUpAxis)
{
    KZelScene* scene = KZelScene::Create(mManager, "scene");
    ASSERT_NE(scene, nullptr);
    const KZelBindingOperator* op = Operator("IsSceneYUp", {});
    EZelType type = eZelTypeNone;
    void* block = nullptr;
    EXPECT_FALSE(Run(op, &type, &block)) << "an object in no scene";

    KZelObject* inScene = KZelObject::Create(scene, "in scene");
    struct Case
    {
        KZelAxisSystem mAxes;
        bool mYUp;
    };
    // X up also answers true, so a true result does not strictly mean Y: of these three systems
    // just the Z-up one gives false.
    const Case cases[] = {
        {KZelAxisSystem::TamoZUp, false},
        {KZelAxisSystem::OpenGL, true},
        {KZelAxisSystem(KZelAxisSystem::eUpX, KZelAxisSystem::eFrontFirst, KZelAxisSystem::eRightHandedSystem), true},
    };
    for (const Case& c : cases) {
        scene->GetGlobalSettings().SetAxisSystem(c.mAxes);
        // Run passes mObject, which is in no scene, so the function is called directly with
        // inScene.
        ASSERT_TRUE(KZelIsYup().Evaluate(op, inScene, &type, &block));
        EXPECT_EQ(Result<bool>(type, block, eZelTypeBool), c.mYUp);
    }
}

TEST_F(BindingFunctionTest, SymbolIdsNameUVMaps)
{
    const auto id = [this](const char* name) {
        EZelType type = eZelTypeNone;
        void* block = nullptr;
        EXPECT_TRUE(Run(Operator("SymbolIDOp", {In("StringEntry", DTString, KString(name))}), &type, &block));
        return Result<int>(type, block, eZelTypeInt);
    };
    const int map = id("map one");
    EXPECT_EQ(id("map one"), map);
    EXPECT_NE(id("map two"), map);
    // The id belongs to the name within the scope UVMapName, so a symbol made by hand from the
    // same pair has the same number.
    EXPECT_EQ(map, static_cast<int>(KZelSymbol("map one", "UVMapName").GetID()));

    // Back from a channel number: the id of its channel name, written as the channel's text.
    KZelBindingOperator* op = Operator("SymbolIDOp", {In("StringEntry", DTString, KString("old"))});
    const int channel = 3;
    EZelType type = eZelTypeNone;
    void* out = nullptr;
    ASSERT_TRUE(Reverse(op, &channel, &out, &type, true));
    const int channelId = Result<int>(type, out, eZelTypeInt);
    EXPECT_EQ(channelId, static_cast<int>(KZelSymbol("UVChannel_3", "UVMapName").GetID()));
    KZelProperty written;
    ASSERT_TRUE(op->GetEntryProperty(mObject, "StringEntry", written));
    // The text ends in the id, not in the channel number: if the id were 12, the property would
    // hold UVChannel_12, not UVChannel_3.
    EXPECT_STREQ(KZelTypedProperty<KString>(written).Get(), ("UVChannel_" + std::to_string(channelId)).c_str());
}

TEST_F(BindingFunctionTest, InversesWriteTheBoundInputsWhenAsked)
{
    EZelType type = eZelTypeNone;
    void* out = nullptr;

    KZelBindingOperator* radians = Operator("DegreeToRadian", {In("X", DTFloat, 0.0f)});
    const float pi = 3.1415927f;
    ASSERT_TRUE(Reverse(radians, &pi, &out, &type, false));
    EXPECT_EQ(Result<float>(type, out, eZelTypeFloat), 180.0f);
    ASSERT_TRUE(Reverse(radians, &pi, &out, &type, true));
    zelDestroy(type, out);
    KZelProperty x;
    ASSERT_TRUE(radians->GetEntryProperty(mObject, "X", x));
    EXPECT_EQ(KZelTypedProperty<float>(x).Get(), 180.0f);
    // False together with a filled block: a caller still has to destroy the block after this
    // failure.
    EXPECT_FALSE(Reverse(Operator("DegreeToRadian", {}), &pi, &out, &type, true)) << "no X to write";
    EXPECT_EQ(Result<float>(type, out, eZelTypeFloat), 180.0f) << "the value is still given";

    KZelBindingOperator* oneOver = Operator("OneOverXOp", {In("X", DTDouble, 0.0)});
    const float four = 4.0f;
    ASSERT_TRUE(Reverse(oneOver, &four, &out, &type, true));
    EXPECT_EQ(Result<float>(type, out, eZelTypeFloat), 0.25f);
    ASSERT_TRUE(oneOver->GetEntryProperty(mObject, "X", x));
    EXPECT_EQ(KZelTypedProperty<double>(x).Get(), 0.25);

    // Holds radians despite its name; the inverse gives (180, 0, -90) degrees.
    const Double3 degrees(kPi, 0.0, -kPi / 2);
    ASSERT_TRUE(Reverse(Operator("VectorDegreeToVectorRadian", {}), &degrees, &out, &type, false));
    const Double3 back = Result<Double3>(type, out, eZelTypeDouble3);
    EXPECT_DOUBLE_EQ(back[0], 180.0);
    EXPECT_DOUBLE_EQ(back[2], -90.0);

    KZelBindingOperator* conditional = Operator("ConditionalOperator", {In("predicate", DTInteger, 0)});
    const int one = 1;
    ASSERT_TRUE(Reverse(conditional, &one, &out, &type, true));
    EXPECT_EQ(Result<int>(type, out, eZelTypeInt), 1);
    ASSERT_TRUE(conditional->GetEntryProperty(mObject, "predicate", x));
    EXPECT_EQ(KZelTypedProperty<int>(x).Get(), 1);
    // Differs from DegreeToRadian, which returns false when there is no input to write.
    EXPECT_TRUE(Reverse(Operator("ConditionalOperator", {}), &one, &out, &type, true)) << "always true";
    zelDestroy(type, out);

    // No inverse, or nothing to invert.
    EXPECT_FALSE(Reverse(Operator("AddOp", {}), &one, &out, &type, false));
    EXPECT_FALSE(Reverse(oneOver, nullptr, &out, &type, false));
    EXPECT_FALSE(Reverse(oneOver, &four, nullptr, &type, false));
}

TEST_F(BindingFunctionTest, DistancesGoBackInTheirOwnUnit)
{
    KZelBindingOperator* op = Operator("MultiplyDistOp", {In("X", DTDistance, zelDistance(250.0f, KZelSystemUnit::cm)),
                                                          In("Y", DTFloat, 2.0f)});
    KZelProperty x, y;
    ASSERT_TRUE(op->GetEntryProperty(mObject, "X", x));
    ASSERT_TRUE(op->GetEntryProperty(mObject, "Y", y));
    EZelType type = eZelTypeNone;
    void* out = nullptr;

    const float metres = 5.0f;
    // Inverse 1 takes metres and answers in the unit X already has: 5 m is 500 cm. Y becomes 1, so
    // X * Y still gives 5 m going forward.
    ASSERT_TRUE(Reverse(op, &metres, &out, &type, true, 1));
    EXPECT_EQ(Result<float>(type, out, eZelTypeFloat), 500.0f);
    EXPECT_EQ(KZelTypedProperty<zelDistance>(x).Get(), zelDistance(500.0f, KZelSystemUnit::cm));
    EXPECT_EQ(KZelTypedProperty<float>(y).Get(), 1.0f);

    const zelDistance length(3.0f, KZelSystemUnit::m);
    // Inverse 0 takes a whole distance, so X takes over its unit too, changing from centimetres to
    // metres.
    ASSERT_TRUE(Reverse(op, &length, &out, &type, true, 0));
    EXPECT_EQ(Result<zelDistance>(type, out, eZelTypeDistance), length);
    EXPECT_EQ(KZelTypedProperty<zelDistance>(x).Get(), length);

    out = nullptr;
    // True with nothing written, so a caller cannot rely on the return value alone to know that
    // out was filled. Clearing out beforehand is what makes the check meaningful.
    EXPECT_TRUE(Reverse(op, &length, &out, &type, true, 2));
    EXPECT_EQ(out, nullptr) << "no third inverse";
    EXPECT_FALSE(Reverse(Operator("MultiplyDistOp", {}), &metres, &out, &type, false, 1)) << "no X to learn from";
    EXPECT_EQ(out, nullptr);
}

TEST_F(BindingFunctionTest, SwitchesFindTheCaseOfAValue)
{
    // The NaN in case_2 must neither match nor end the search before case_3 is reached.
    KZelBindingOperator* op =
        Operator("SwitchOperator", {In("switch", DTInteger, 0), In("case_0", DTFloat, 1.0f),
                                    In("case_1", DTFloat, 2.0f), In("case_2", DTFloat, kNaN), In("case_3", DTFloat, 4.0f)});
    EZelType type = eZelTypeNone;
    void* out = nullptr;
    const float four = 4.0f;
    ASSERT_TRUE(Reverse(op, &four, &out, &type, true));
    EXPECT_EQ(Result<int>(type, out, eZelTypeInt), 3);
    KZelProperty selected;
    ASSERT_TRUE(op->GetEntryProperty(mObject, "switch", selected));
    EXPECT_EQ(KZelTypedProperty<int>(selected).Get(), 3);

    // Still returns true and answers 0, the same number that a match with case_0 would give.
    ASSERT_TRUE(Reverse(op, &kNaN, &out, &type, false));
    EXPECT_EQ(Result<int>(type, out, eZelTypeInt), 0) << "a NaN matches no case";

    const Double3 wanted(1.0, 2.0, 3.0);
    KZelBindingOperator* vectors = Operator("SwitchOperator", {In("case_0", DTDouble3, Double3(0.0)),
                                                               In("case_1", DTDouble3, Double3(1.0, 2.0, 3.0))});
    ASSERT_TRUE(Reverse(vectors, &wanted, &out, &type, true)) << "true without a switch to write";
    EXPECT_EQ(Result<int>(type, out, eZelTypeInt), 1);

    out = nullptr;
    // case_1 holds the value, yet the search fails: the cases have to start at case_0.
    EXPECT_FALSE(Reverse(Operator("SwitchOperator", {In("case_1", DTFloat, 4.0f)}), &four, &out, &type, false));
    EXPECT_EQ(out, nullptr);
}

// Both read the global translation of the node bound to their input, not its local one.
TEST_F(BindingFunctionTest, NodePositionAndDirectionAreTheBoundNodesGlobalTranslation)
{
    KZelScene* scene = KZelScene::Create(mManager, "scene");
    ASSERT_NE(scene, nullptr);
    KZelNode* parent = KZelNode::Create(scene, "parent");
    KZelNode* child = KZelNode::Create(scene, "child");
    scene->GetRootNode()->AddChild(parent);
    parent->AddChild(child);
    parent->LclTranslation.Set(Double3(1.0, 2.0, 3.0));
    parent->LclRotation.Set(Double3(0.0, 0.0, 90.0));
    child->LclTranslation.Set(Double3(10.0, 0.0, 0.0));

    for (const char* name : {"NodePosition", "NodeDirection"}) {
        SCOPED_TRACE(name);
        // The property's number is not what the function answers with; the property carries the
        // connection to a node.
        const KZelBindingOperator* op = Operator(name, {In(name, DTDouble, 0.0)});
        KZelProperty bound = mObject->FindPropertyHierarchical((std::string(op->GetName()) + "." + name).c_str(), true);
        ASSERT_TRUE(bound.IsValid());
        EZelType type = eZelTypeNone;
        void* block = nullptr;
        EXPECT_FALSE(Run(op, &type, &block)) << "no node bound";
        EXPECT_EQ(block, nullptr);

        ASSERT_TRUE(bound.ConnectSrcObject(child));
        ASSERT_TRUE(Run(op, &type, &block));
        const zelVectorTemplate4<double> t = Result<zelVectorTemplate4<double>>(type, block, eZelTypeDouble4);
        // The parent turns the child's (10, 0, 0) by 90 degrees about Z into (0, 10, 0) and adds
        // (1, 2, 3), which gives (1, 12, 3).
        EXPECT_NEAR(t[0], 1.0, 1e-12);
        EXPECT_NEAR(t[1], 12.0, 1e-12);
        EXPECT_NEAR(t[2], 3.0, 1e-12);
        bound.DisconnectSrcObject(child);
    }
}

TEST_F(BindingFunctionTest, EveryFunctionRefusesNullArguments)
{
    // Kept by hand: a new built-in function has to be added here to be covered.
    const char* const names[] = {"AssignOp",       "ConditionalOperator", "SwitchOperator",   "TRSToMatrix",
                                 "AddOp",          "SubstractOp",         "MultiplyOp",       "MultiplyDistOp",
                                 "OneOverXOp",     "PowerOp",             "DegreeToRadian",   "VectorDegreeToVectorRadian",
                                 "SphericalToCartesian", "IsSceneYUp",    "SymbolIDOp",       "SpotDistributionChooser",
                                 "NodePosition",   "NodeDirection"};
    // Room for a 4x4 matrix of doubles, the largest value these tests use, so a function that
    // reads its input as one stays inside the array.
    const double in[16] = {};
    for (const char* name : names) {
        SCOPED_TRACE(name);
        const KZelBindingOperator* op = Operator(name, {});
        EZelType type = eZelTypeNone;
        void* block = nullptr;
        EXPECT_FALSE(Run(op, nullptr, &block));
        EXPECT_FALSE(Run(op, &type, nullptr));
        EXPECT_FALSE(Reverse(op, in, nullptr, &type, false));
        EXPECT_FALSE(Reverse(op, in, &block, nullptr, false));
        EXPECT_EQ(block, nullptr);
    }
}
