#ifndef ZEL_MATH_KZELCOLOR_H
#define ZEL_MATH_KZELCOLOR_H

namespace zelsdk_2012_0 {

/// Red, green, blue and alpha, each kept inside [0, 1] by the constructor, `Set` and the
/// assignment (a NaN passes the clamp unchanged). Writes through `operator[]` are not clamped.
class KZelColor
{
public:
    KZelColor() : mData{1.0, 1.0, 1.0, 1.0} {}
    KZelColor(double red, double green, double blue, double alpha = 1.0);
    /// Both clamp the other colour's values again.
    KZelColor(const KZelColor& other);
    KZelColor& operator=(const KZelColor& other);

    void Set(double red, double green, double blue, double alpha = 1.0);

    double& operator[](int i) { return mData[i]; }
    const double& operator[](int i) const { return mData[i]; }

    /// Every component in [0, 1]; false for a NaN.
    bool IsValid() const;

    /// Exact comparison: a NaN makes colours unequal.
    bool operator==(const KZelColor& other) const;
    bool operator!=(const KZelColor& other) const { return !(*this == other); }

private:
    double mData[4];
};

} // namespace zelsdk_2012_0

#endif
