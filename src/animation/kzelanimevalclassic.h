#ifndef ZEL_ANIMATION_KZELANIMEVALCLASSIC_H
#define ZEL_ANIMATION_KZELANIMEVALCLASSIC_H

#include "animation/kzelanimevaluator.h"
#include "manager/kzelobjectclass.h"

#include <vector>

namespace zelsdk_2012_0 {

class KZelAnimLayer;

/// The animation evaluator of node transforms and layer blending. A node's local
/// translation, rotation and scaling come from its properties, replaced by the base layer of
/// the context and blended with every further unmuted layer by its weight, blend mode and
/// accumulation modes, then clamped by the node's active limits; its matrices follow from its
/// transform model (pivots, offsets, pre- and post-rotation, inherit type) and, when asked,
/// its look-at target. Any other property is the layers blended over its own value.
///
/// Matrices act on row vectors: a point p maps to p M, and in a product A B, A applies first.
class KZelAnimEvalClassic : public KZelObjectClass<KZelAnimEvalClassic, KZelAnimEvaluator>
{
public:
    /// How BlendPropertyEvalWithLayer combines a layer's values.
    enum eZelBlendType
    {
        eZelBlendSimple = 0,
        eZelBlendRotation = 1,
        eZelBlendScaling = 2
    };

    void ComputeLocalTRSFromGlobal(KZelVector4& translation, KZelVector4& rotation, KZelVector4& scaling,
                                   KZelNode* node, int& hint, KZelXMatrix& global, KTime time,
                                   KZelNode::EPivotSet pivotSet, bool applyTarget, bool forceEval) override;

protected:
    friend class KZelObjectClass<KZelAnimEvalClassic, KZelAnimEvaluator>;
    /// Flagged so that file writers leave it out.
    KZelAnimEvalClassic(KZelSdkManager& manager, const char* name);

    void EvaluateNodeTransform(KZelNodeEvalState* state, KZelNode* node, KTime time, KZelAnimStack* stack,
                               KZelNode::EPivotSet pivotSet, bool applyTarget) override;
    void EvaluatePropertyValue(KZelAnimCurveNode* valueNode, KZelProperty& property, KTime time,
                               KZelAnimStack* stack) override;

private:
    // The blends of one layer's values s onto the current values d, over the first
    // min(count, layerCount) components, at weight w (the layer's "Weight" / 100) and by
    // the layer's EBlendMode; another mode leaves the values as they were.
    /// Add d + w s, replace w s, crossfade w s + (1 - w) d.
    static void BlendSimple(double* values, int count, const double* layerValues, int layerCount, double weight,
                            int blendMode);
    /// Per channel (accumulation 1) as BlendSimple; whole (0) through quaternions of the
    /// Euler angles in the rotation order (a KAMRotationOrder index): add composes the
    /// layer's rotation raised to w after the current one, replace takes it raised to w,
    /// crossfade slerps to it.
    static void BlendRotation(double* values, int count, const double* layerValues, int layerCount, double weight,
                              int blendMode, int accumulationMode, int rotationOrder);
    /// Multiplied (accumulation 0) on magnitudes: add |s|^w |d|, replace |s|^w, crossfade
    /// |s|^w |d|^(1 - w); added (1) as BlendSimple.
    static void BlendScaling(double* values, int count, const double* layerValues, int layerCount, double weight,
                             int blendMode, int accumulationMode);

    void ComputeTRSLocal(KZelNodeEvalState* state, KZelNode* node, KTime time, KZelAnimStack* stack);
    /// The curve node's first three channels into values, as many as it has.
    void EvaluateInto(KZelAnimCurveNode* curveNode, KZelVector4& values, KTime time);
    void ComputeTRSAnimationLayer(KZelNodeEvalState* state, KZelNode* node, KZelVector4& translation,
                                  KZelVector4& rotation, KZelVector4& scaling, KTime time, KZelAnimLayer* layer,
                                  bool blend);
    void BlendPropertyEvalWithLayer(double* values, int count, KZelProperty& property, KZelNodeEvalState* state,
                                    KTime time, KZelAnimLayer* layer, eZelBlendType blendType);
    void ComputeGlobalTransform(KZelNodeEvalState* state, KZelNode* node, KTime time, KZelAnimStack* stack,
                                KZelNode::EPivotSet pivotSet, bool applyTarget);
    void ComputeLocalTransform(KZelNodeEvalState* state, KZelNode* node, KTime time, KZelAnimStack* stack,
                               KZelNode::EPivotSet pivotSet, bool applyTarget);

    /// A property's value while the layers blend into it.
    std::vector<double> mValues;
    /// One layer's evaluated channels.
    std::vector<double> mLayerValues;
    /// The channels of a layer's animated weight.
    std::vector<double> mWeightValues;
};

} // namespace zelsdk_2012_0

#endif
