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

const KZelSystemUnit* KZelSystemUnit::sPredefinedUnits = kPredefinedUnits;

namespace {

const double kUnitTolerance = 1e-6;

struct UnitName
{
    const KZelSystemUnit* mUnit;
    const char* mAbbreviation;
    const char* mSingular;
};

// Tested in this order; dm comes last.
const UnitName kUnitNames[] = {
    {&KZelSystemUnit::mm, "mm", "millimeter"}, {&KZelSystemUnit::cm, "cm", "centimeter"},
    {&KZelSystemUnit::m, "m", "meter"},        {&KZelSystemUnit::km, "km", "kilometer"},
    {&KZelSystemUnit::Inch, "in", "inch"},     {&KZelSystemUnit::Foot, "ft", "foot"},
    {&KZelSystemUnit::Yard, "yd", "yard"},     {&KZelSystemUnit::Mile, "mi", "mile"},
    {&KZelSystemUnit::dm, "dm", "decimeter"},
};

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

double KZelSystemUnit::GetConversionFactor(double targetScale, double sourceScale)
{
    if (std::fabs(sourceScale) <= DBL_EPSILON)
        sourceScale = sourceScale > 0.0 ? DBL_EPSILON : -DBL_EPSILON;
    return sourceScale / targetScale;
}

KString KZelSystemUnit::GetScaleFactorAsString(bool abbreviated) const
{
    for (const UnitName& name : kUnitNames) {
        if (*this == *name.mUnit)
            return KString(abbreviated ? name.mAbbreviation : name.mSingular);
    }
    return KString("custom unit");
}

} // namespace zelsdk_2012_0
