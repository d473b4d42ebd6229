/*
 * Pins down the data type objects and the process-wide registry that finds them by name or index.
 * A type reads text into storage owned by the caller, writes it back as text, clears it and
 * compares two values within a tolerance; it also reports its shape, base and member names. The
 * table-driven tests work on the built-in singletons and leave the registry as they found it.
 * Tests that register more types do so in a child process, because the expected count of 47 would
 * otherwise depend on the order in which tests run.
 */
#include "object/kdatatype.h"

#include "core/ktime.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <cstdlib>
#include <cstring>
#include <limits>
#include <string>
#include <thread>
#include <vector>

using namespace zelsdk_2012_0;

namespace {

// Gives the written text, or the marker "(refused)" when Get returns false, so one string
// comparison covers both outcomes. The size is cast to size_t and must not be negative.
std::string GetText(const KDataType* type, const void* value, int size = 4096)
{
    std::vector<char> buffer(static_cast<size_t>(size), '#');
    if (!type->Get(buffer.data(), size, value))
        return "(refused)";
    // The string ends at the terminator, which Get has to place inside the buffer even when it
    // cuts the text short.
    return buffer.data();
}

// Registrations are never undone, so tests that register run in a child process and
// leave this process's registry as it was loaded.
template <typename Body>
void InChildProcess(Body body)
{
    // Only the exit code comes back from the child: 0 when the body returned true. Bodies
    // therefore return one bool rather than use EXPECT macros, whose failures would stay in the
    // child.
    EXPECT_EXIT(std::exit(body() ? 0 : 1), ::testing::ExitedWithCode(0), "");
}

} // namespace

// The order is by character code, so "IK Reach Rotation" comes before "Integer" and
// "ColorAndAlpha" before "Cone angle". A new built-in type has to be added here at its sorted
// place, and the counts of 47 raised with it.
TEST(KDataType, RegistryHoldsTheBuiltInTypesInNameOrder)
{
    const std::vector<std::string> expected = {
        "Action", "Bool", "Camera Index", "Color", "ColorAndAlpha", "Cone angle", "Enum", "FieldOfView",
        "FieldOfViewX", "FieldOfViewY", "Float", "Fog", "HSB", "IK Reach Rotation", "IK Reach Translation",
        "Integer", "Intensity", "Lcl Quaternion", "Lcl Rotation", "Lcl Scaling", "Lcl Translation", "Look at",
        "Matrix", "Matrix Rotation", "Matrix Scaling", "Matrix Transformation", "Matrix Translation", "Number",
        "Occlusion", "OpticalCenterX", "OpticalCenterY", "Orientation", "Quaternion", "Real", "Roll", "Rotation",
        "Scaling", "Scaling UV", "Shape", "Time", "TimeWarp", "Translation", "Translation UV", "Vector", "Vector4",
        "Visibility", "Weight"};
    ASSERT_EQ(KDataTypeGetCount(), 47);
    std::vector<std::string> names;
    for (int i = 0; i < KDataTypeGetCount(); ++i)
        names.push_back(KDataTypeGet(i)->GetName());
    EXPECT_EQ(names, expected);
    // Indices just outside the range on either side give null, so a caller may probe without
    // checking the count first.
    EXPECT_EQ(KDataTypeGet(-1), nullptr);
    EXPECT_EQ(KDataTypeGet(47), nullptr);
}

// Sizes follow from eight bytes per component, so a Vector has 3 and 24 and a Matrix 16 and 128.
// Time is the exception, with no components but still eight bytes.
TEST(KDataType, EverySingletonHasItsShapeAndBase)
{
    const struct Row
    {
        const char* name;
        KDataType* type;
        int members;
        int size;
        const char* base; // null: refines nothing
    } rows[] = {
        {"Number", KDataTypeNumber::DataType, 1, 8, nullptr},
        {"Time", KDataTypeTime::DataType, 0, 8, nullptr},
        {"Vector", KDataTypeVector::DataType, 3, 24, nullptr},
        {"Vector4", KDataTypeVector4::DataType, 4, 32, nullptr},
        {"Matrix", KDataTypeMatrix::DataType, 16, 128, nullptr},
        {"Real", KDataTypeReal::DataType, 1, 8, "Number"},
        {"Integer", KDataTypeInteger::DataType, 1, 8, "Number"},
        {"Float", KDataTypeFloat::DataType, 1, 8, "Number"},
        {"Action", KDataTypeAction::DataType, 1, 8, "Number"},
        {"Intensity", KDataTypeIntensity::DataType, 1, 8, "Number"},
        {"Cone angle", KDataTypeConeAngle::DataType, 1, 8, "Number"},
        {"Fog", KDataTypeFog::DataType, 1, 8, "Number"},
        {"Shape", KDataTypeShape::DataType, 1, 8, "Number"},
        {"FieldOfView", KDataTypeFieldOfView::DataType, 1, 8, "Number"},
        {"FieldOfViewX", KDataTypeFieldOfViewX::DataType, 1, 8, "Number"},
        {"FieldOfViewY", KDataTypeFieldOfViewY::DataType, 1, 8, "Number"},
        {"OpticalCenterX", KDataTypeOpticalCenterX::DataType, 1, 8, "Number"},
        {"OpticalCenterY", KDataTypeOpticalCenterY::DataType, 1, 8, "Number"},
        {"Roll", KDataTypeRoll::DataType, 1, 8, "Number"},
        {"Camera Index", KDataTypeCameraIndex::DataType, 1, 8, "Number"},
        {"TimeWarp", KDataTypeTimeWarp::DataType, 1, 8, "Number"},
        {"Visibility", KDataTypeVisibility::DataType, 1, 8, "Number"},
        {"Bool", KDataTypeBool::DataType, 1, 8, "Number"},
        {"Enum", KDataTypeEnum::DataType, 1, 8, "Number"},
        {"Color", KDataTypeColor::DataType, 3, 24, "Vector"},
        {"ColorAndAlpha", KDataTypeColorAndAlpha::DataType, 4, 32, "Vector4"},
        {"Translation UV", KDataTypeTranslationUV::DataType, 3, 24, "Vector"},
        {"Scaling UV", KDataTypeScalingUV::DataType, 3, 24, "Vector"},
        {"HSB", KDataTypeColorHSB::DataType, 3, 24, "Vector"},
        {"Translation", KDataTypeTranslation::DataType, 3, 24, "Vector"},
        {"Scaling", KDataTypeScaling::DataType, 3, 24, "Vector"},
        {"Rotation", KDataTypeRotation::DataType, 3, 24, "Vector"},
        {"Lcl Translation", KDataTypeLclTranslation::DataType, 3, 24, "Vector"},
        {"Lcl Scaling", KDataTypeLclScaling::DataType, 3, 24, "Vector"},
        {"Lcl Rotation", KDataTypeLclRotation::DataType, 3, 24, "Vector"},
        {"Matrix Translation", KDataTypeMatrixTranslation::DataType, 16, 128, "Matrix"},
        {"Matrix Scaling", KDataTypeMatrixScaling::DataType, 16, 128, "Matrix"},
        {"Matrix Rotation", KDataTypeMatrixRotation::DataType, 16, 128, "Matrix"},
        {"Matrix Transformation", KDataTypeMatrixTransformation::DataType, 16, 128, "Matrix"},
        {"Orientation", KDataTypeOrientation::DataType, 3, 24, "Vector"},
        {"Look at", KDataTypeLookAt::DataType, 3, 24, "Vector"},
        {"Quaternion", KDataTypeQuaternion::DataType, 4, 32, "Vector4"},
        {"Lcl Quaternion", KDataTypeLclQuaternion::DataType, 4, 32, "Vector4"},
        {"Occlusion", KDataTypeOcclusion::DataType, 1, 8, "Number"},
        {"Weight", KDataTypeWeight::DataType, 1, 8, "Number"},
        {"IK Reach Translation", KDataTypeIKReachTranslation::DataType, 1, 8, "Number"},
        {"IK Reach Rotation", KDataTypeIKReachRotation::DataType, 1, 8, "Number"},    };
    for (const Row& row : rows) {
        SCOPED_TRACE(row.name);
        ASSERT_NE(row.type, nullptr);
        // Compares pointers, not names: the lookup must return the singleton itself, since callers
        // tell types apart by address.
        EXPECT_EQ(KDataTypeGet(row.name), row.type);
        EXPECT_STREQ(row.type->GetName(), row.name);
        EXPECT_EQ(row.type->GetMemberCount(), row.members);
        EXPECT_EQ(row.type->SizeOf(), row.size);
        // A type that refines nothing reports itself as its base, never null, so code that climbs
        // the bases has to stop when a type equals its own base.
        EXPECT_EQ(row.type->GetBaseDataType(), row.base ? KDataTypeGet(row.base) : row.type);
    }
}

TEST(KDataType, LookupByName)
{
    // "Trigger" is a second name for Action. It is not an entry of its own, which is why the
    // sorted list above lacks it.
    EXPECT_EQ(KDataTypeGet("Trigger"), KDataTypeAction::DataType);
    // Names must match in full and in case: "Vector " is not trimmed, and "Lcl" does not find the
    // types that begin with it.
    for (const char* name : {"number", "trigger", "Vector ", "", "Lcl", "Zzz", "   "})
        EXPECT_EQ(KDataTypeGet(name), nullptr) << name;
    EXPECT_EQ(KDataTypeGet(static_cast<const char*>(nullptr)), nullptr);
}

TEST(KDataType, TextToValueAndBack)
{
    // A plain number may have blanks before it and other text after it, and text without a number
    // reads as 0 and still succeeds. Component texts are stricter: the brace must come first, and
    // blanks may stand only before a component, though what follows the closing brace is ignored.
    const struct Case
    {
        KDataType* type;
        const char* text;
        std::vector<double> value;
        // Differs from the input because writing always uses two decimals: 1e3 comes back as
        // 1000.00.
        const char* written;
    } cases[] = {
        {KDataTypeNumber::DataType, "1.5", {1.5}, "1.50"},
        {KDataTypeNumber::DataType, "  -2.5 and more", {-2.5}, "-2.50"},
        {KDataTypeNumber::DataType, "+7", {7}, "7.00"},
        {KDataTypeNumber::DataType, "1e3", {1000}, "1000.00"},
        {KDataTypeNumber::DataType, "0.125", {0.125}, "0.12"}, // halves round to even, as printf does
        {KDataTypeNumber::DataType, "no number", {0}, "0.00"},
        {KDataTypeNumber::DataType, "", {0}, "0.00"},
        {KDataTypeNumber::DataType, "-inf", {-std::numeric_limits<double>::infinity()}, "-inf"},
        {KDataTypeReal::DataType, "3", {3}, "3.00"},
        {KDataTypeBool::DataType, "1", {1}, "1.00"},
        {KDataTypeVector::DataType, "{1,2,3}", {1, 2, 3}, "{1.00,2.00,3.00}"},
        {KDataTypeVector::DataType, "{ 1.5,\t-2,\n+3e1}ignored", {1.5, -2, 30}, "{1.50,-2.00,30.00}"},
        {KDataTypeColor::DataType, "{0.25,0.5,.75}", {0.25, 0.5, 0.75}, "{0.25,0.50,0.75}"},
        {KDataTypeVector4::DataType, "{0,0.25,-1,1}", {0, 0.25, -1, 1}, "{0.00,0.25,-1.00,1.00}"},
        {KDataTypeLclQuaternion::DataType, "{1,0,0,0}", {1, 0, 0, 0}, "{1.00,0.00,0.00,0.00}"},
        {KDataTypeMatrix::DataType, "{1,0,0,0,0,1,0,0,0,0,1,0,5,6,7,1}",
         {1, 0, 0, 0, 0, 1, 0, 0, 0, 0, 1, 0, 5, 6, 7, 1},
         "{1.00,0.00,0.00,0.00,0.00,1.00,0.00,0.00,0.00,0.00,1.00,0.00,5.00,6.00,7.00,1.00}"},
        {KDataTypeMatrixScaling::DataType, "{2,0,0,0,0,2,0,0,0,0,2,0,0,0,0,1}",
         {2, 0, 0, 0, 0, 2, 0, 0, 0, 0, 2, 0, 0, 0, 0, 1},
         "{2.00,0.00,0.00,0.00,0.00,2.00,0.00,0.00,0.00,0.00,2.00,0.00,0.00,0.00,0.00,1.00}"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(std::string(c.type->GetName()) + " <- " + c.text);
        // Filled with 99 so that a component which Set skipped cannot pass for one it read as 0.
        std::vector<double> value(c.value.size(), 99.0);
        ASSERT_TRUE(c.type->Set(c.text, value.data()));
        EXPECT_EQ(value, c.value);
        EXPECT_EQ(GetText(c.type, value.data()), c.written);

        // Init clears all components to zero, for matrices too, so a fresh matrix value is not the
        // identity.
        ASSERT_TRUE(c.type->Init(value.data()));
        EXPECT_EQ(value, std::vector<double>(c.value.size(), 0.0));
    }
}

TEST(KDataType, WrittenValuesReadBackExactly)
{
    // Values with two decimals survive, however long their text: the largest doubles
    // take over 300 characters each.
    double matrix[16];
    // Steps of 1.25 from -7.5 up to 11.25 are multiples of a quarter, which both two decimals and
    // a double hold exactly.
    for (int i = 0; i < 16; ++i)
        matrix[i] = i * 1.25 - 7.5;
    matrix[3] = std::numeric_limits<double>::max();
    matrix[9] = -1e300;
    const std::string text = GetText(KDataTypeMatrix::DataType, matrix, 8192);
    // The two large values alone have 309 and 301 digits before the point, so a shorter text would
    // mean that something was cut.
    EXPECT_GT(text.size(), 600u);
    double read[16] = {};
    ASSERT_TRUE(KDataTypeMatrix::DataType->Set(text.c_str(), read));
    // Comparing bytes is stricter than comparing values: element 6 is 0.0 and may not come back as
    // -0.0.
    EXPECT_EQ(std::memcmp(read, matrix, sizeof matrix), 0);

    const double number = -123456.75;
    double back = 0;
    // Repeats the round trip on a type that refines Number, whose text has no braces.
    ASSERT_TRUE(KDataTypeWeight::DataType->Set(GetText(KDataTypeWeight::DataType, &number).c_str(), &back));
    EXPECT_EQ(back, number);
}

TEST(KDataType, MalformedComponentTextsAreRefused)
{
    // The list covers a missing or extra component, a blank after a number or before the brace,
    // wrong separators, a doubled sign, and numbers too large or too small for a double.
    for (const char* text : {"1,2,3", " {1,2,3}", "{1,2}", "{1,2,3", "{1 ,2,3}", "{1,2 ,3}", "{1,2,3 }", "{1,2,3,}",
                             "{1,2,3,4}", "{,1,2}", "{1,,3}", "{}", "{", "", "{a,b,c}", "{1;2;3}", "{+-1,2,3}",
                             "{1e999,2,3}", "{1,2,-1e-999}", "(1,2,3)"}) {
        SCOPED_TRACE(text);
        double value[3] = {9, 9, 9};
        EXPECT_FALSE(KDataTypeVector::DataType->Set(text, value));
        // Translation refines Vector and must refuse the same texts, so both have to follow one
        // set of reading rules.
        EXPECT_FALSE(KDataTypeTranslation::DataType->Set(text, value));
    }
    // The component count must fit the type: three values are right for a Vector but one short for
    // a Vector4, and fifteen are one short for a Matrix.
    double four[4] = {};
    EXPECT_FALSE(KDataTypeVector4::DataType->Set("{1,2,3}", four));
    double sixteen[16] = {};
    EXPECT_FALSE(KDataTypeMatrix::DataType->Set("{1,2,3,4,5,6,7,8,9,10,11,12,13,14,15}", sixteen));

    // What was read before the fault stays.
    double value[3] = {9, 9, 9};
    // Reading stores 1 and 2 and then meets the closing brace where a comma is due. Callers who
    // need the old value after a refusal have to keep a copy of it.
    EXPECT_FALSE(KDataTypeVector::DataType->Set("{1,2}", value));
    EXPECT_EQ(value[0], 1);
    EXPECT_EQ(value[1], 2);
    EXPECT_EQ(value[2], 9);

    // Every kind refuses a missing text or value; a number beyond double range is no number.
    for (KDataType* type : {KDataTypeNumber::DataType, KDataTypeTime::DataType, KDataTypeVector::DataType,
                            KDataTypeVector4::DataType, KDataTypeMatrix::DataType}) {
        SCOPED_TRACE(type->GetName());
        double storage[16] = {};
        EXPECT_FALSE(type->Set(nullptr, storage));
        // Sixteen components are well formed for the matrix, so there the refusal can only come
        // from the missing value.
        EXPECT_FALSE(type->Set("{1,2,3,4,5,6,7,8,9,10,11,12,13,14,15,16}", nullptr));
        EXPECT_FALSE(type->Init(nullptr));
        EXPECT_EQ(GetText(type, nullptr), "(refused)");
    }
    // The 4 must survive both refusals, unlike the component types, which keep what they had read
    // so far. Infinity is accepted when spelled out, as "-inf" is above, but not as the result of
    // an overflow.
    double number = 4;
    EXPECT_FALSE(KDataTypeNumber::DataType->Set("1e999", &number));
    EXPECT_FALSE(KDataTypeNumber::DataType->Set("-1e-999", &number));
    EXPECT_EQ(number, 4);
}

TEST(KDataType, TextBuffersAreBounded)
{
    const double vector[3] = {1, 2, 3}; // "{1.00,2.00,3.00}": 16 characters
    const struct Case
    {
        // The size counts the terminator. 17 holds the whole text, 16 loses the closing brace, 8
        // leaves seven characters, and 1 leaves only the terminator.
        int size;
        const char* expected;
    } cases[] = {{17, "{1.00,2.00,3.00}"}, {16, "{1.00,2.00,3.00"}, {8, "{1.00,2"}, {1, ""}};
    for (const Case& c : cases) {
        SCOPED_TRACE(c.size);
        char buffer[32];
        std::memset(buffer, '#', sizeof buffer);
        // A cut text still counts as success, so a true result does not tell the caller that the
        // text is complete.
        ASSERT_TRUE(KDataTypeVector::DataType->Get(buffer, c.size, vector));
        EXPECT_STREQ(buffer, c.expected);
        EXPECT_EQ(buffer[c.size], '#'); // nothing written past the size
    }
    char buffer[4] = {'#', '#', '#', '#'};
    // With no room even for the terminator, Get refuses and leaves the buffer alone, whichever
    // kind of type is asked.
    for (int size : {0, -1}) {
        EXPECT_FALSE(KDataTypeVector::DataType->Get(buffer, size, vector));
        EXPECT_FALSE(KDataTypeNumber::DataType->Get(buffer, size, vector));
        EXPECT_FALSE(KDataTypeTime::DataType->Get(buffer, size, vector));
    }
    EXPECT_EQ(buffer[0], '#');
    EXPECT_FALSE(KDataTypeVector::DataType->Get(nullptr, 100, vector));

    KTime time;
    time.SetTime(1, 2, 3, 4);
    // The text is taken from the type itself, so the test checks how it is cut without depending
    // on how a time is spelled.
    const std::string whole = GetText(KDataTypeTime::DataType, &time);
    ASSERT_GT(whole.size(), 3u);
    // A size of 4 leaves three characters and the terminator. The assertion above makes sure that
    // there was something to cut.
    EXPECT_EQ(GetText(KDataTypeTime::DataType, &time, 4), whole.substr(0, 3));
}

TEST(KDataType, TimeTextToValueAndBack)
{
    // 3600 + 62 passes one hour, one minute and two seconds entirely as seconds, so the text has
    // to cope with a value that runs past a minute and an hour.
    for (const int seconds : {0, 3, 59, 3600 + 62}) {
        SCOPED_TRACE(seconds);
        KTime time;
        time.SetTime(0, 0, seconds, 7);
        const std::string text = GetText(KDataTypeTime::DataType, &time);
        // Starts from a value that none of the cases expects, so a Set that reports success
        // without storing anything is caught.
        KTime read(12345);
        ASSERT_TRUE(KDataTypeTime::DataType->Set(text.c_str(), &read)) << text;
        EXPECT_EQ(read, time) << text;
        ASSERT_TRUE(KDataTypeTime::DataType->Init(&read));
        EXPECT_EQ(read, KTime(0));
    }
    // Texts that are no time are refused rather than reported as read.
    for (const char* text : {"", "no number", "0000000000000000000000001"}) {
        SCOPED_TRACE(text);
        KTime time(777);
        // Stricter than Number, which reads the first two of these texts as 0. A refused time also
        // keeps its former value, here 777.
        EXPECT_FALSE(KDataTypeTime::DataType->Set(text, &time));
        EXPECT_EQ(time, KTime(777));
    }
}

TEST(KDataType, EqualityWithinATolerance)
{
    // Equal infinities have to be matched directly, because their difference is NaN and would fail
    // against any tolerance. The difference of opposite infinities is infinite and exceeds even
    // 1e308.
    const double inf = std::numeric_limits<double>::infinity();
    // A comparison with NaN is false, so a NaN component makes two values unequal even when the
    // tolerance is infinite and both sides hold the same NaN.
    const double nan = std::numeric_limits<double>::quiet_NaN();
    const struct Case
    {
        const char* name;
        KDataType* type;
        std::vector<double> a;
        std::vector<double> b;
        // The limit is inclusive: 2 and 2.5 differ by exactly 0.5, which passes at 0.5 and fails
        // at 0.25.
        double tolerance;
        bool equal;
    } cases[] = {
        {"difference at the tolerance", KDataTypeVector::DataType, {1, 2, 3}, {1, 2.5, 3}, 0.5, true},
        {"difference above it", KDataTypeVector::DataType, {1, 2, 3}, {1, 2.5, 3}, 0.25, false},
        {"identical, no tolerance", KDataTypeColor::DataType, {1, 2, 3}, {1, 2, 3}, 0, true},
        {"last matrix component", KDataTypeMatrix::DataType, std::vector<double>(16, 1.0),
         [] { std::vector<double> v(16, 1.0); v[15] = 2; return v; }(), 0.5, false},
        {"fourth component", KDataTypeQuaternion::DataType, {0, 0, 0, 1}, {0, 0, 0, -1}, 1, false},
        {"number", KDataTypeNumber::DataType, {1}, {1.1}, 0.2, true},
        {"equal infinities", KDataTypeNumber::DataType, {inf}, {inf}, 0, true},
        {"opposite infinities", KDataTypeNumber::DataType, {inf}, {-inf}, 1e308, false},
        {"NaN against a number", KDataTypeNumber::DataType, {nan}, {1}, inf, false},
        {"NaN against NaN", KDataTypeVector::DataType, {nan, 0, 0}, {nan, 0, 0}, inf, false},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        EXPECT_EQ(c.type->IsEqual(c.a.data(), c.b.data(), c.tolerance), c.equal);
        // Swapping the sides must not change the answer, which matters most where only one side is
        // NaN or infinite.
        EXPECT_EQ(c.type->IsEqual(c.b.data(), c.a.data(), c.tolerance), c.equal);
    }

    // Time compares its ticks exactly, whatever the tolerance.
    const KTime t1(100), t2(101);
    EXPECT_FALSE(KDataTypeTime::DataType->IsEqual(&t1, &t2, 1e18));
    EXPECT_TRUE(KDataTypeTime::DataType->IsEqual(&t1, &t1, 0));
    // A type without components or size holds nothing to differ.
    const KDataType plain("Plain", false);
    EXPECT_TRUE(plain.IsEqual(&t1, &t2, 0));
    // A missing value equals nothing, even within an infinite tolerance.
    EXPECT_FALSE(KDataTypeNumber::DataType->IsEqual(&t1, nullptr, inf));
}

// Refining types take over the names of their base, as Translation does with y, unless they bring
// their own, as Color does with r, g and b. The UV types have three components but names for only
// two, so index 2 gives "?" although it is a valid component.
TEST(KDataType, MemberNames)
{
    const struct Case
    {
        KDataType* type;
        int index;
        const char* name; // null: none
    } cases[] = {
        {KDataTypeVector::DataType, 0, "x"},         {KDataTypeVector::DataType, 2, "z"},
        {KDataTypeVector::DataType, 3, "?"},         {KDataTypeVector::DataType, -1, "?"},
        {KDataTypeVector4::DataType, 3, "w"},        {KDataTypeVector4::DataType, 4, "?"},
        {KDataTypeTranslation::DataType, 1, "y"},    {KDataTypeQuaternion::DataType, 3, "w"},
        {KDataTypeColor::DataType, 2, "b"},          {KDataTypeColor::DataType, 3, "?"},
        {KDataTypeColorAndAlpha::DataType, 3, "a"},  {KDataTypeColorHSB::DataType, 2, "B"},
        {KDataTypeTranslationUV::DataType, 0, "U"},  {KDataTypeTranslationUV::DataType, 1, "V"},
        {KDataTypeTranslationUV::DataType, 2, "?"},  {KDataTypeScalingUV::DataType, 2, "?"},
        {KDataTypeTime::DataType, 0, "?"},           {KDataTypeMatrix::DataType, 0, nullptr},
        {KDataTypeMatrixRotation::DataType, 0, nullptr}, {KDataTypeNumber::DataType, 0, nullptr},
        {KDataTypeReal::DataType, 0, nullptr},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(std::string(c.type->GetName()) + " " + std::to_string(c.index));
        const char* name = c.type->GetMemberName(c.index);
        // Two answers mean that there is no name: "?" from types that name their members, and from
        // Time, but null from numbers and matrices. A caller has to test for null before using the
        // result as text.
        if (c.name)
            EXPECT_STREQ(name, c.name);
        else
            EXPECT_EQ(name, nullptr);
    }
}

TEST(KDataType, OrdinalAndMemberTypes)
{
    for (KDataType* type : {KDataTypeBool::DataType, KDataTypeAction::DataType, KDataTypeInteger::DataType,
                            KDataTypeEnum::DataType, KDataTypeCameraIndex::DataType, KDataTypeVisibility::DataType})
        EXPECT_TRUE(type->IsOrdinal()) << type->GetName();
    for (KDataType* type : {KDataTypeReal::DataType, KDataTypeNumber::DataType, KDataTypeFloat::DataType,
                            KDataTypeTimeWarp::DataType, KDataTypeVector::DataType})
        EXPECT_FALSE(type->IsOrdinal()) << type->GetName();

    // Time is its own member type, while a Vector is made of Numbers. The copies in the next test
    // show that the answer for Time depends on which object is asked.
    EXPECT_EQ(KDataTypeTime::DataType->GetMemberDataType(), KDataTypeTime::DataType);
    EXPECT_EQ(KDataTypeVector::DataType->GetMemberDataType(), KDataTypeNumber::DataType);
    EXPECT_EQ(KDataTypeNumber::DataType->GetMemberDataType(), KDataTypeNumber::DataType);
}

TEST(KDataType, CopiesAreNeitherRegisteredNorSingletons)
{
    const int count = KDataTypeGetCount();
    const KDataTypeBool boolCopy(*static_cast<KDataTypeBool*>(KDataTypeBool::DataType));
    const KDataTypeColor colorCopy(*static_cast<KDataTypeColor*>(KDataTypeColor::DataType));
    KDataTypeTime timeCopy(*static_cast<KDataTypeTime*>(KDataTypeTime::DataType));
    // Assignment is tried as well as copy construction, since either could disturb the registry or
    // the base pointer.
    timeCopy = *static_cast<KDataTypeTime*>(KDataTypeTime::DataType);
    EXPECT_EQ(KDataTypeGetCount(), count);
    EXPECT_EQ(KDataTypeGet("Bool"), KDataTypeBool::DataType);

    // Being ordinal belongs to the registered object, not to its class: the copy has the name and
    // class of Bool and still answers false. Code that needs this answer must ask the singleton.
    EXPECT_FALSE(boolCopy.IsOrdinal());
    EXPECT_STREQ(colorCopy.GetName(), "Color");
    EXPECT_STREQ(colorCopy.GetMemberName(0), "r");
    EXPECT_EQ(colorCopy.GetBaseDataType(), KDataTypeVector::DataType);
    EXPECT_EQ(timeCopy.GetBaseDataType(), KDataTypeTime::DataType); // the pointer is copied
    // The copy is not the Time singleton, so it falls back to Number as its member type, although
    // its base still points to the original.
    EXPECT_EQ(timeCopy.GetMemberDataType(), KDataTypeNumber::DataType);
}

// The registry holds 50 types. The 47 built-in ones and the first three here fill it, so the
// fourth is turned away without an error and can only be noticed by looking it up.
TEST(KDataTypeRegistrationDeathTest, LaterTypesJoinInOrderUpToTheCapacity)
{
    InChildProcess([] {
        // Static, because the registry keeps the address of the object and has no way to remove
        // it; a type on the stack would leave a dangling entry.
        static KDataTypeColor early("Aardvark");     // sorts first
        static KDataType plain("lower case", true);  // after every capital
        static KDataTypeVector second("Number");     // beside the built-in one
        static KDataTypeNumber overflow("Overflow"); // the 51st
        static KDataType unregistered("Unregistered", false);
        // The new types land at both ends, index 0 and index 49, which shows that they are sorted
        // in rather than appended.
        const bool joined = KDataTypeGet(0) == &early && early.GetBaseDataType() == KDataTypeVector::DataType &&
                            KDataTypeGet(49) == &plain && KDataTypeGet("lower case") == &plain;
        KDataType* const number = KDataTypeGet("Number");
        // Both types named "Number" stay registered, and either may be found, so the test does not
        // fix which one wins.
        const bool duplicate = number == &second || number == KDataTypeNumber::DataType;
        return joined && duplicate && KDataTypeGetCount() == 50 && KDataTypeGet("Overflow") == nullptr &&
               KDataTypeGet("Unregistered") == nullptr && KDataTypeGet(50) == nullptr;
    });
}

TEST(KDataTypeConcurrencyDeathTest, LookupsMeetLaterRegistrations)
{
    InChildProcess([] {
        std::vector<std::thread> readers;
        // Uses char rather than bool because vector<bool> packs its elements into shared bytes,
        // and threads writing neighbouring flags would then race.
        std::vector<char> found(4, 1);
        for (size_t r = 0; r < found.size(); ++r) {
            // The index is captured by value, since the loop goes on changing r while the threads
            // run.
            readers.emplace_back([&found, r] {
                for (int i = 0; i < 2000; ++i) {
                    // The built-in names have to be found at any moment while entries are being
                    // added. The last lookup uses a count that may already be out of date, which
                    // is harmless because the registry only grows.
                    const bool ok = KDataTypeGet("Vector") == KDataTypeVector::DataType &&
                                    KDataTypeGet("Weight") == KDataTypeWeight::DataType &&
                                    KDataTypeGet(KDataTypeGetCount() - 1) != nullptr;
                    // Once a lookup has failed the flag stays 0, so a single miss in 2000 rounds
                    // is enough to fail the test.
                    found[r] = found[r] && ok;
                }
            });
        }
        // These names sort between "Action" and "Bool", so each registration shifts the places of
        // Vector and Weight while the readers are looking for them.
        static KDataTypeNumber first("Added 1");
        static KDataTypeVector second("Added 2");
        static KDataTypeMatrix third("Added 3");
        // Joining comes before the flags are read, which makes the readers' last writes visible
        // here.
        for (std::thread& reader : readers)
            reader.join();
        // The three additions bring 47 to exactly 50, so the registry is full but has refused
        // nothing.
        return std::count(found.begin(), found.end(), 1) == 4 && KDataTypeGet("Added 2") == &second &&
               KDataTypeGetCount() == 50;
    });
}
