#ifndef ZEL_PLUGIN_HOST_KFCURVECOLOR_H
#define ZEL_PLUGIN_HOST_KFCURVECOLOR_H
// Internal: not part of the interface.

#include <vector>

/// The colours a family of curves is drawn in, one per channel.
struct KFCurveColorSet
{
    std::vector<double> mColors; // r, g, b per channel
    int GetCount() const { return static_cast<int>(mColors.size() / 3); }
    /// Null outside 0 to count - 1.
    const double* GetColor(int index) const
    {
        return index >= 0 && index < GetCount() ? &mColors[static_cast<size_t>(index) * 3] : nullptr;
    }
};

/// The host's curve-colour manager: colour sets by colour name and set name.
class IFCurveColorManager
{
public:
    /// Null when the manager has no such set.
    const KFCurveColorSet* GetColorSet(const char* colorName, const char* setName) const;
};

IFCurveColorManager* KFCurveColor_GetManager();

#endif
