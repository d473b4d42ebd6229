#include "scene/kzelsystemunit.h"

#include <gtest/gtest.h>

#include <cfloat>

using namespace zelsdk_2012_0;

namespace {

TEST(KZelSystemUnit, ComparesWithinAMillionth)
{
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
    EXPECT_DOUBLE_EQ(KZelSystemUnit(1.0, 10.0).GetConversionFactorTo(KZelSystemUnit::mm), 10.0);
    EXPECT_EQ(KZelSystemUnit(0.0).GetConversionFactorTo(KZelSystemUnit::m), -DBL_EPSILON / 100.0);
}

} // namespace
