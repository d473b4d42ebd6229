/*
 * Holds a four-channel colour whose constructors and assignment all go through Set, which limits
 * each channel to 0 through 1.
 */
#include "math/kzelcolor.h"

namespace zelsdk_2012_0 {

namespace {

double Clamp(double v)
{
    // A NaN fails both comparisons and is returned unchanged, so Set can store one.
    if (v < 0.0)
        return 0.0;
    return v > 1.0 ? 1.0 : v;
}

} // namespace

KZelColor::KZelColor(double red, double green, double blue, double alpha) { Set(red, green, blue, alpha); }

KZelColor::KZelColor(const KZelColor& other) { *this = other; }

KZelColor& KZelColor::operator=(const KZelColor& other)
{
    Set(other.mData[0], other.mData[1], other.mData[2], other.mData[3]);
    return *this;
}

void KZelColor::Set(double red, double green, double blue, double alpha)
{
    mData[0] = Clamp(red);
    mData[1] = Clamp(green);
    mData[2] = Clamp(blue);
    mData[3] = Clamp(alpha);
}

bool KZelColor::IsValid() const
{
    // Written as a negated range test so that a NaN channel counts as invalid.
    for (double v : mData)
        if (!(v >= 0.0 && v <= 1.0))
            return false;
    return true;
}

bool KZelColor::operator==(const KZelColor& other) const
{
    // Exact comparison without tolerance; a colour holding a NaN does not equal even itself.
    for (int i = 0; i < 4; ++i)
        if (!(mData[i] == other.mData[i]))
            return false;
    return true;
}

} // namespace zelsdk_2012_0
