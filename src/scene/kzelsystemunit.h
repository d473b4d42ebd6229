#ifndef ZEL_SCENE_KZELSYSTEMUNIT_H
#define ZEL_SCENE_KZELSYSTEMUNIT_H

#include "core/kstring.h"

namespace zelsdk_2012_0 {

class KZelAnimCurveNode;
class KZelNode;
class KZelScene;
class KZelXMatrix;
template <typename T>
class KArrayTemplate;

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

    /// What a conversion rescales besides translations and scalings.
    struct KZelUnitConversionOptions
    {
        /// Also the scaling of nodes that do not inherit their parent's scaling.
        bool mScaleRrsNodes;
        /// Translation and scaling limits.
        bool mScaleLimits;
        /// The three matrices of every skin cluster.
        bool mScaleClusters;
        /// Animated light intensity, by the light's decay.
        bool mScaleLightIntensity;
        /// The photometric sizes of lights.
        bool mScalePhotometricProperties;
        /// Camera near and far planes.
        bool mScaleCameraClipPlanes;
    };
    /// Every switch on.
    static const KZelUnitConversionOptions DefaultConversionOptions;

    // Conversions to this unit. A unit whose scale factor is not finite and above 0, or a
    // multiplier that is not, is never converted to or from: the scene stays as it was.
    /// The whole scene: its top-level nodes, curves, pivots, limits, clusters, poses, lights
    /// and cameras; then the global settings name this unit (and the former one as original).
    void ConvertScene(KZelScene* scene, const KZelUnitConversionOptions& options = DefaultConversionOptions) const;
    /// The subtree below node, from source; neither poses nor global settings.
    void ConvertChildren(KZelNode* node, const KZelSystemUnit& source,
                         const KZelUnitConversionOptions& options = DefaultConversionOptions) const;
    /// Only a scale on the conversion root (a node named "Zel_Root"), with the adjustments
    /// below it, the poses and the global settings.
    void ConvertScene(KZelScene* scene, KZelNode* conversionRoot,
                      const KZelUnitConversionOptions& options = DefaultConversionOptions) const;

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

    /// With adjustOnly only the per-node adjustments run, on every node below node.
    void ConvertChildren(KZelNode* node, const KZelSystemUnit& source, bool adjustOnly,
                         const KZelUnitConversionOptions& options) const;
    /// The multiplier on the node's "Lcl Scaling", or on its children's.
    void ApplyMultiplier(KZelNode* node, bool onChildren) const;
    void ConvertSTProperties(const KArrayTemplate<KZelNode*>& nodes, double factor) const;
    void ConvertSProperty(const KArrayTemplate<KZelNode*>& nodes, double factor) const;
    /// Channels 0 to 2: values, keys and tangents times factor.
    void ConvertAnimCurveNode(const KArrayTemplate<KZelAnimCurveNode*>& curveNodes, double factor) const;
    /// New rotation pivot and offset and scaling offset, so that the node's local transform
    /// becomes S(factor) local (its local transform before conversion). A scaling that is 0
    /// or not finite keeps the scaling offset.
    void AdjustPivots(KZelNode* node, double factor, const KZelXMatrix& local) const;
    void AdjustLimits(KZelNode* node, double factor) const;
    void AdjustCluster(KZelNode* node, double factor) const;
    void AdjustLightIntensity(KZelNode* node, double factor) const;
    void AdjustPhotometricLightProperties(KZelNode* node, double factor) const;
    void AdjustCameraClipPlanes(KZelNode* node, double factor) const;
    /// Global entries, and local ones of top-level nodes, scaled and made global.
    void AdjustPoses(KZelScene* scene, double factor) const;
    /// Scale factor and multiplier finite and above 0.
    bool IsConvertible() const;

private:
    double mScaleFactor;
    double mMultiplier;
};

} // namespace zelsdk_2012_0

#endif
