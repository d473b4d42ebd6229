#ifndef ZEL_FORMATS_COLLADA_ZELCOLLADAANIMATION_H
#define ZEL_FORMATS_COLLADA_ZELCOLLADAANIMATION_H
// Internal: not part of the interface.

#include "core/kstring.h"
#include "formats/collada/zelcolladaelement.h"

#include <libxml/tree.h>

#include <functional>
#include <map>
#include <vector>

namespace zelsdk_2012_0 {

class KZelAnimCurve;
class KZelAnimLayer;
class KZelNode;
class KZelSdkManager;

namespace ZEL_COLLADA {

/// One Collada "animation" between the document and one animation curve: its keys as the
/// document holds them (times in seconds, output values, interpolation names, tangents).
///
/// Read, its key count is the smallest count of the sampler's sources; keys whose time is no
/// number, lies outside the time range, or is not later than the key before are left out, so
/// the curves made from it hold keys in time order. What is left out is told to the manager
/// given at construction (none: nothing is told).
class AnimationElement : public ElementBase
{
public:
    /// Gives the writer's ids: the id wanted, or the one actually free.
    typedef std::function<KString(const KString&)> IdClaim;

    explicit AnimationElement(KZelSdkManager* manager = nullptr);
    ~AnimationElement() override;

    /// Reads the keys of the animation's first channel; a null animation reads the one set
    /// before. Without a sampler, an INPUT or an OUTPUT source there are no keys.
    void FromCOLLADA(xmlNode* animation, const std::map<KString, xmlNode*>& sources);
    int GetOutputStride() const { return mOutputStride; }
    /// The keys the curves receive.
    int GetUsableKeyCount() const { return static_cast<int>(mKeys.size()); }

    /// The curve's keys become those of one component, values and slopes times factor; the
    /// keys it held before are replaced. Nothing happens without keys or for a component
    /// outside the output stride.
    void ToCurve(KZelAnimCurve* curve, int component, double factor);
    /// The node's nine translation, rotation and scaling curves of the layer from matrix keys,
    /// translations times factor; false (nothing made) unless every key holds 16 values.
    bool ToTransformCurves(KZelNode* node, KZelAnimLayer* layer, double factor);

    /// The keys of the curve, values divided by factor.
    void FromCurve(KZelAnimCurve* curve, double factor);
    /// The "animation" element of the keys under the parent; its ids derive from nodeName and
    /// target, each passed through claim when given. Answers the element.
    xmlNode* ToCOLLADA(xmlNode* parent, const char* nodeName, const char* target, const IdClaim& claim = IdClaim());

    int mKeyCount = 0;
    std::vector<double> mInputArray;
    std::vector<double> mOutputArray;
    int mOutputStride = 0;
    std::vector<KString> mInterpolationArray;
    int mInterpolationStride = 0;
    std::vector<double> mInTangentArray; ///< empty: no in-tangents
    int mInTangentStride = 0;
    std::vector<double> mOutTangentArray; ///< empty: no out-tangents
    int mOutTangentStride = 0;

private:
    /// The interpolation name of the key for the component.
    KString InterpolationOf(int key, int component) const;
    void Warn(const KString& text) const;

    KZelSdkManager* mManager;
    std::vector<int> mKeys; ///< the keys read, in time order
};

} // namespace ZEL_COLLADA
} // namespace zelsdk_2012_0

#endif
