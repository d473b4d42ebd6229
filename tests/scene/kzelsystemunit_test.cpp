/*
 * Pins down how a system unit compares, names itself and converts. A unit is built from a scale
 * factor, in centimetres, and an optional multiplier. The multiplier counts for equality and for
 * the name but not for conversion, which is why several cases change only that second argument.
 * Units are plain values here, so the tests need no fixture.
 */
#include "scene/kzelsystemunit.h"

#include <gtest/gtest.h>

#include <cfloat>
#include <cmath>

using namespace zelsdk_2012_0;

namespace {

TEST(KZelSystemUnit, ComparesWithinAMillionth)
{
    // The first pair differs by 0.0000005 and counts as equal; the second has the same scale, but
    // its multiplier is off by 0.000002, which is too much.
    EXPECT_EQ(KZelSystemUnit(1.0000005, 1.0), KZelSystemUnit::cm);
    EXPECT_NE(KZelSystemUnit(1.0, 1.000002), KZelSystemUnit::cm);
    EXPECT_NE(KZelSystemUnit::cm, KZelSystemUnit::mm);
}

TEST(KZelSystemUnit, NamesThePredefinedUnits)
{
    struct Case
    {
        KZelSystemUnit unit;
        const char* abbreviation;
        const char* singular;
    };
    const Case cases[] = {
        {KZelSystemUnit::mm, "mm", "millimeter"},   {KZelSystemUnit::cm, "cm", "centimeter"},
        {KZelSystemUnit::dm, "dm", "decimeter"},    {KZelSystemUnit::m, "m", "meter"},
        {KZelSystemUnit::km, "km", "kilometer"},    {KZelSystemUnit::Inch, "in", "inch"},
        {KZelSystemUnit::Foot, "ft", "foot"},       {KZelSystemUnit::Yard, "yd", "yard"},
        {KZelSystemUnit::Mile, "mi", "mile"},       {KZelSystemUnit(3.0), "custom unit", "custom unit"},
        {KZelSystemUnit(1.0, 1.000002), "custom unit", "custom unit"},
    };
    for (const Case& c : cases) {
        EXPECT_STREQ(c.unit.GetScaleFactorAsString(), c.abbreviation);
        EXPECT_STREQ(c.unit.GetScaleFactorAsString(false), c.singular);
    }
}

TEST(KZelSystemUnit, ConvertsByScaleFactorsAlone)
{
    EXPECT_DOUBLE_EQ(KZelSystemUnit::m.GetConversionFactorTo(KZelSystemUnit::cm), 100.0);
    EXPECT_DOUBLE_EQ(KZelSystemUnit::Inch.GetConversionFactorTo(KZelSystemUnit::cm), 2.54);
    // The scales alone give 1.0 / 0.1 = 10; the multiplier of 10 leaves no trace in the result.
    EXPECT_DOUBLE_EQ(KZelSystemUnit(1.0, 10.0).GetConversionFactorTo(KZelSystemUnit::mm), 10.0);
    // A source scale of 0 is replaced by -DBL_EPSILON before it is divided by the 100 of a metre.
    EXPECT_EQ(KZelSystemUnit(0.0).GetConversionFactorTo(KZelSystemUnit::m), -DBL_EPSILON / 100.0);
}

TEST(KZelSystemUnit, PluralNamesAndConversionFrom)
{
    struct Case
    {
        KZelSystemUnit unit;
        const char* plural;
    };
    const Case cases[] = {
        {KZelSystemUnit::mm, "Millimeters"}, {KZelSystemUnit::cm, "Centimeters"}, {KZelSystemUnit::dm, "Decimeters"},
        {KZelSystemUnit::m, "Meters"},       {KZelSystemUnit::km, "Kilometers"},  {KZelSystemUnit::Inch, "Inches"},
        {KZelSystemUnit::Foot, "Feet"},      {KZelSystemUnit::Yard, "Yards"},     {KZelSystemUnit::Mile, "Miles"},
        {KZelSystemUnit(3.0), "Custom unit"}, {KZelSystemUnit(1.0, 2.0), "Custom unit"},
    };
    for (const Case& c : cases)
        EXPECT_STREQ(c.unit.GetScaleFactorAsString_Plurial(), c.plural);
    // The option list of units is built from the table in its order.
    EXPECT_STREQ(KZelSystemUnit::sPredefinedUnits[7].GetScaleFactorAsString_Plurial(), "Yards");

    EXPECT_DOUBLE_EQ(KZelSystemUnit::cm.GetConversionFactorFrom(KZelSystemUnit::m), 100.0);
    // The argument is the source here: 30.48 / 100 = 0.3048.
    EXPECT_DOUBLE_EQ(KZelSystemUnit::m.GetConversionFactorFrom(KZelSystemUnit::Foot), 0.3048);
    // Only the source scale is kept away from 0.
    EXPECT_EQ(KZelSystemUnit::cm.GetConversionFactorFrom(KZelSystemUnit(0.0)), -DBL_EPSILON);
    // A tiny positive scale is raised to +DBL_EPSILON, whereas an exact 0 becomes the negative
    // value.
    EXPECT_EQ(KZelSystemUnit::m.GetConversionFactorFrom(KZelSystemUnit(1e-300)), DBL_EPSILON / 100.0);
    // NaN passes through, and -2.0 below keeps its sign and size, so only scales close to 0 are
    // replaced.
    EXPECT_TRUE(std::isnan(KZelSystemUnit::cm.GetConversionFactorFrom(KZelSystemUnit(std::nan("")))));
    EXPECT_EQ(KZelSystemUnit::cm.GetConversionFactorFrom(KZelSystemUnit(-2.0)), -2.0);
}

} // namespace
