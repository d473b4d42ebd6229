#ifndef ZEL_SCENE_KZELSYSTEMUNIT_H
#define ZEL_SCENE_KZELSYSTEMUNIT_H

#include "core/kstring.h"

namespace zelsdk_2012_0 {

/// A unit of length: centimetres per unit, and a multiplier that unit conversion applies to
/// converted scalings. Nothing is validated.
class KZelSystemUnit
{
public:
    constexpr explicit KZelSystemUnit(double scaleFactor, double multiplier = 1.0)
        : mScaleFactor(scaleFactor), mMultiplier(multiplier)
    {
    }

    double GetScaleFactor() const { return mScaleFactor; }
    double GetMultiplier() const { return mMultiplier; }

    /// Both members within 1e-6 of the other's.
    bool operator==(const KZelSystemUnit& other) const;
    bool operator!=(const KZelSystemUnit& other) const { return !(*this == other); }

    /// The factor that takes a length in this unit to the same length in target.
    double GetConversionFactorTo(const KZelSystemUnit& target) const;
    /// The factor that takes a length in source to the same length in this unit.
    double GetConversionFactorFrom(const KZelSystemUnit& source) const;

    /// The abbreviation ("cm") or the singular name ("centimeter") of the predefined unit
    /// equal to this one; "custom unit" for any other.
    KString GetScaleFactorAsString(bool abbreviated = true) const;
    /// The plural name of the predefined unit equal to this one ("Feet"); "Custom unit" for
    /// any other. The import options list the units by these names.
    KString GetScaleFactorAsString_Plurial() const;

    static const KZelSystemUnit mm;
    static const KZelSystemUnit cm;
    static const KZelSystemUnit dm;
    static const KZelSystemUnit m;
    static const KZelSystemUnit km;
    static const KZelSystemUnit Inch;
    static const KZelSystemUnit Foot;
    static const KZelSystemUnit Mile;
    static const KZelSystemUnit Yard;
    /// The nine units above as a table: mm, cm, dm, m, km, inch, foot, yard, mile.
    static const KZelSystemUnit* sPredefinedUnits;

protected:
    /// The factor from a source scale to a target scale; the numerator is kept away from 0.
    static double GetConversionFactor(double targetScale, double sourceScale);

private:
    double mScaleFactor;
    double mMultiplier;
};

} // namespace zelsdk_2012_0

#endif
