#ifndef ZEL_PLUGIN_HOST_KCONSTRAINTANIMATION_H
#define ZEL_PLUGIN_HOST_KCONSTRAINTANIMATION_H
// Internal: not part of the interface.

class KFCurveNode;
class KObject;
class KProperty;
class KTake;

/// The animation a constraint drives through one of its properties in the take: a new node
/// (the caller destroys it), or null when the object is no constraint or that property has no
/// animation in the take.
KFCurveNode* KConstraint_GetAnimationNode(KObject* constraint, KProperty* output, KTake* take);

#endif
