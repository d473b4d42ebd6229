/*
 * Converts between DXF colour numbers and RGB in both directions. TranslateColor rebuilds a colour
 * by arithmetic on the number's digits, and GetACIFromColor inverts that layout by measuring hue,
 * saturation and brightness ratios. The thresholds of the second follow from the factors of the
 * first, so a change to one side needs the matching change in the other.
 */
#include "formats/mesh/kzeldxfcolors.h"

namespace zelsdk_2012_0 {
namespace dxf {

namespace {

typedef zelVectorTemplate3<double> Double3;

/// The table's bases, by largest and middle component: red-green, red-blue, green-red,
/// green-blue, blue-red, blue-green; rows from the most to the least saturated.
constexpr int kBases[5][6] = {
    {50, 210, 50, 130, 210, 130}, {40, 220, 60, 120, 200, 140}, {30, 230, 70, 110, 190, 150},
    {20, 240, 80, 100, 180, 160}, {10, 10, 90, 90, 170, 170},
};

int GreyNumber(double mean)
{
    // The bounds lie about halfway between the greys TranslateColor gives 250 to 255 (0.33, 0.464,
    // up to 1.0), so a mean of 0.5 answers 251.
    const double kBounds[] = {0.4, 0.53, 0.66, 0.8, 0.93};
    for (int i = 0; i < 5; ++i)
        if (mean < kBounds[i])
            return 250 + i;
    return 255;
}

} // namespace

void TranslateColor(int number, Double3& color)
{
    static const double kPrimaries[9][3] = {{1, 0, 0}, {1, 1, 0}, {0, 1, 0}, {0, 1, 1}, {0, 0, 1},
                                            {1, 0, 1}, {1, 1, 1}, {0.502, 0.502, 0.502}, {0.753, 0.753, 0.753}};
    if (number >= 1 && number <= 9) {
        const double* c = kPrimaries[number - 1];
        color = Double3(c[0], c[1], c[2]);
    } else if (number >= 10 && number <= 249) {
        // Hue weights in quarters for the eight tens of each third of the circle: 30 gives i = 2
        // and k = (4, 2, 0), hence (1, 0.5, 0).
        static const int P[8] = {4, 4, 4, 4, 4, 3, 2, 1};
        static const int Q[8] = {0, 1, 2, 3, 4, 4, 4, 4};
        static const double F[5] = {1.0, 0.65, 0.5, 0.3, 0.15};
        int k[3];
        if (number < 90) {
            const int i = (number - 10) / 10;
            k[0] = P[i], k[1] = Q[i], k[2] = 0;
        } else if (number < 170) {
            const int i = (number - 90) / 10;
            k[0] = 0, k[1] = P[i], k[2] = Q[i];
        } else {
            const int i = (number - 170) / 10;
            k[0] = Q[i], k[1] = 0, k[2] = P[i];
        }
        const double factor = F[(number % 10) / 2];
        for (int axis = 0; axis < 3; ++axis) {
            // An odd number lifts each component halfway towards full before darkening, so 31
            // gives (1, 0.75, 0.5).
            const double value = number % 2 ? k[axis] * 0.25 + (4 - k[axis]) * 0.125 : k[axis] * 0.25;
            color[axis] = value * factor;
        }
    } else if (number >= 250 && number <= 255) {
        color = Double3(0.33 + 0.134 * (number % 10));
    }
}

int GetACIFromColor(const Double3& color)
{
    const double r = color[0], g = color[1], b = color[2];
    // Exact matches must come first: the hue search below would answer 10 for pure red, not 1.
    static const struct
    {
        double mRgb[3];
        int mNumber;
    } kExact[] = {{{1, 0, 0}, 1},         {{1, 1, 0}, 2},         {{0, 1, 0}, 3}, {{0, 1, 1}, 4},
                  {{0, 0, 1}, 5},         {{1, 0, 1}, 6},         {{1, 1, 1}, 7}, {{0.502, 0.502, 0.502}, 8},
                  {{0.753, 0.753, 0.753}, 9}, {{0, 0, 0}, 250}};
    for (const auto& exact : kExact)
        if (r == exact.mRgb[0] && g == exact.mRgb[1] && b == exact.mRgb[2])
            return exact.mNumber;

    int column;
    double high, middle, low;
    if (r >= g && r >= b) {
        high = r;
        column = g >= b ? 0 : 1;
        middle = g >= b ? g : b;
        low = g >= b ? b : g;
    } else if (g >= r && g >= b) {
        high = g;
        column = r >= b ? 2 : 3;
        middle = r >= b ? r : b;
        low = r >= b ? b : r;
    } else {
        high = b;
        column = r >= g ? 4 : 5;
        middle = r >= g ? r : g;
        low = r >= g ? g : r;
    }
    // Without a positive component there is no hue to measure.
    const double h = high > 0.0 ? low / high : 1.0;
    if (h > 0.8)
        return GreyNumber((r + g + b) / 3.0);
    const double l = middle / high;
    const double m = 1.0 - h;
    // The steps are midpoints between the quarter weights, applied to the middle component's place
    // between low and high. For (1, 0.5, 0), l = 0.5 first exceeds 0.375, giving row 2 and number
    // 30.
    const double kSteps[4] = {7.0 / 8.0, 5.0 / 8.0, 3.0 / 8.0, 1.0 / 8.0};
    int row = 4;
    for (int i = 0; i < 4; ++i) {
        if (l > h + m * kSteps[i]) {
            row = i;
            break;
        }
    }
    int number = kBases[row][column];
    // Brightness adds an even offset up to 8 and paleness at most 1, so the number stays within
    // its ten: (0.5, 0.5, 0) becomes 50 + 4 = 54.
    number += high > 0.85 ? 0 : high > 0.6 ? 2 : high > 0.4 ? 4 : high > 0.2 ? 6 : 8;
    if (h > 0.2)
        number += 1;
    return number;
}

} // namespace dxf
} // namespace zelsdk_2012_0
