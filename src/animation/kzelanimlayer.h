#ifndef ZEL_ANIMATION_KZELANIMLAYER_H
#define ZEL_ANIMATION_KZELANIMLAYER_H

#include "manager/kzelobjectclass.h"
#include "object/kzelcollection.h"
#include "object/kzeltypedproperty.h"

#include <cstdint>

namespace zelsdk_2012_0 {

class KError;
class KZelAnimCurveNode;

/// One layer of animation in a stack: a collection whose members are the curve nodes that
/// animate properties on this layer, with the settings by which it is blended with the
/// layers below it. The first layer of a stack is its base layer.
class KZelAnimLayer : public KZelObjectClass<KZelAnimLayer, KZelCollection>
{
public:
    /// How the layer's value v, at weight w ("Weight" / 100), meets the result r below it.
    enum EBlendMode
    {
        /// r + w v
        eBlendModeAdd = 0,
        /// w v
        eBlendModeReplace = 1,
        /// w v + (1 - w) r
        eBlendModeCrossfade = 2
    };
    enum ERotationAccumulationMode
    {
        /// Rotations combine as whole rotations.
        eRotationAccumulateWhole = 0,
        /// Each rotation channel is blended as a plain value.
        eRotationAccumulatePerChannel = 1
    };
    enum EScaleAccumulationMode
    {
        /// Scalings multiply, the layer's raised to the weight.
        eScaleAccumulateMultiply = 0,
        /// Each scaling channel is blended as a plain value.
        eScaleAccumulateAdd = 1
    };

    /// Every property back to its default, with the equality rule; members stay.
    void Reset();
    /// A new curve node typed after the property, made a member of this layer and connected
    /// to the property, which is flagged animated. Each call makes a new node. Null for an
    /// invalid or not animatable property, or a layer in no scene.
    KZelAnimCurveNode* CreateCurveNode(KZelProperty& property);
    /// Properties of that value type replace the layers below whatever the blend mode. Value
    /// type 24 stands for all of them; nothing outside 1 to 24.
    void SetBlendModeBypass(EZelType type, bool bypass);
    /// False outside 1 to 23.
    bool GetBlendModeBypass(EZelType type) const;

    /// Asked from the member's side: its few destinations are quicker to look through than
    /// a layer's many members, and the evaluator asks for every animated property.
    bool IsMember(const KZelObject* member) const override;

protected:
    friend class KZelObjectClass<KZelAnimLayer, KZelCollection>;
    /// Reads the blending settings through their members.
    friend class KZelAnimEvalClassic;
    KZelAnimLayer(KZelSdkManager& manager, const char* name, KError* error = nullptr)
        : KZelObjectClass<KZelAnimLayer, KZelCollection>(manager, name), mError(error)
    {
    }

    /// Creates the layer's properties; the defaults are written when forced or new.
    bool ConstructProperties(bool forceSet) override;
    virtual KZelAnimLayer* GetAnimLayer() { return this; }

private:
    KZelTypedProperty<double> mWeight;
    KZelTypedProperty<bool> mMute;
    KZelTypedProperty<bool> mSolo;
    KZelTypedProperty<bool> mLock;
    KZelTypedProperty<zelVectorTemplate3<double>> mColor;
    KZelTypedProperty<EBlendMode> mBlendMode;
    KZelTypedProperty<ERotationAccumulationMode> mRotationAccumulationMode;
    KZelTypedProperty<EScaleAccumulationMode> mScaleAccumulationMode;
    KZelTypedProperty<uint64_t> mBlendModeBypass;
    /// Not owned; null when made through the manager.
    KError* mError;
};

} // namespace zelsdk_2012_0

#endif
