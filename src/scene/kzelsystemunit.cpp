/*
 * Compares units of length, names them and works out the factors between them. Equality is
 * tolerant, and both naming functions depend on it: they search a table for the first predefined
 * unit equal to this one. The conversion factors use the scales alone, and both public functions
 * reach the same division with the roles of the two units exchanged.
 */
#include "scene/kzelsystemunit.h"

#include <cfloat>
#include <cmath>

namespace zelsdk_2012_0 {

// Constant-initialised: usable from any static initialiser.
const KZelSystemUnit KZelSystemUnit::mm(0.1);
const KZelSystemUnit KZelSystemUnit::cm(1.0);
const KZelSystemUnit KZelSystemUnit::dm(10.0);
const KZelSystemUnit KZelSystemUnit::m(100.0);
const KZelSystemUnit KZelSystemUnit::km(100000.0);
const KZelSystemUnit KZelSystemUnit::Inch(2.54);
const KZelSystemUnit KZelSystemUnit::Foot(30.48);
const KZelSystemUnit KZelSystemUnit::Mile(160934.4);
const KZelSystemUnit KZelSystemUnit::Yard(91.44);

namespace {

// The yard comes before the mile here, though not among the constants.
const KZelSystemUnit kPredefinedUnits[] = {KZelSystemUnit::mm,   KZelSystemUnit::cm,   KZelSystemUnit::dm,
                                           KZelSystemUnit::m,    KZelSystemUnit::km,   KZelSystemUnit::Inch,
                                           KZelSystemUnit::Foot, KZelSystemUnit::Yard, KZelSystemUnit::Mile};

} // namespace

// The pointer carries no length, so whoever walks the table must stop after nine entries.
const KZelSystemUnit* KZelSystemUnit::sPredefinedUnits = kPredefinedUnits;

namespace {

// An absolute tolerance, whatever the unit's size: 2.5400005 still counts as an inch.
const double kUnitTolerance = 1e-6;

struct UnitName
{
    // An address rather than a copy, so building the table needs no unit's value.
    const KZelSystemUnit* mUnit;
    const char* mAbbreviation;
    const char* mSingular;
    const char* mPlural;
};

// Tested in this order; dm comes last.
const UnitName kUnitNames[] = {
    {&KZelSystemUnit::mm, "mm", "millimeter", "Millimeters"},
    {&KZelSystemUnit::cm, "cm", "centimeter", "Centimeters"},
    {&KZelSystemUnit::m, "m", "meter", "Meters"},
    {&KZelSystemUnit::km, "km", "kilometer", "Kilometers"},
    {&KZelSystemUnit::Inch, "in", "inch", "Inches"},
    {&KZelSystemUnit::Foot, "ft", "foot", "Feet"},
    {&KZelSystemUnit::Yard, "yd", "yard", "Yards"},
    {&KZelSystemUnit::Mile, "mi", "mile", "Miles"},
    {&KZelSystemUnit::dm, "dm", "decimeter", "Decimeters"},
};

// The multiplier has to match too. The predefined units all have 1.0, so a scale of 2.54 with a
// multiplier of 2.0 finds no name and null is returned.
const UnitName* FindUnitName(const KZelSystemUnit& unit)
{
    for (const UnitName& name : kUnitNames) {
        if (unit == *name.mUnit)
            return &name;
    }
    return nullptr;
}

} // namespace

bool KZelSystemUnit::operator==(const KZelSystemUnit& other) const
{
    return std::fabs(mScaleFactor - other.mScaleFactor) <= kUnitTolerance &&
           std::fabs(mMultiplier - other.mMultiplier) <= kUnitTolerance;
}

double KZelSystemUnit::GetConversionFactorTo(const KZelSystemUnit& target) const
{
    return GetConversionFactor(target.mScaleFactor, mScaleFactor);
}

// The source scale is the numerator: inch to centimetre gives 2.54 / 1.0 = 2.54, and centimetre to
// metre gives 1.0 / 100.0 = 0.01.
double KZelSystemUnit::GetConversionFactor(double targetScale, double sourceScale)
{
    if (std::fabs(sourceScale) <= DBL_EPSILON)
        sourceScale = sourceScale > 0.0 ? DBL_EPSILON : -DBL_EPSILON;
    return sourceScale / targetScale;
}

double KZelSystemUnit::GetConversionFactorFrom(const KZelSystemUnit& source) const
{
    // This unit is the target here: for a foot, the factor from a yard is 91.44 / 30.48 = 3.
    return GetConversionFactor(mScaleFactor, source.mScaleFactor);
}

KString KZelSystemUnit::GetScaleFactorAsString(bool abbreviated) const
{
    const UnitName* name = FindUnitName(*this);
    if (!name)
        return KString("custom unit");
    return KString(abbreviated ? name->mAbbreviation : name->mSingular);
}

KString KZelSystemUnit::GetScaleFactorAsString_Plurial() const
{
    const UnitName* name = FindUnitName(*this);
    return KString(name ? name->mPlural : "Custom unit");
}

} // namespace zelsdk_2012_0
