#ifndef ZEL_PLUGIN_HOST_KFCURVENODESTORE_H
#define ZEL_PLUGIN_HOST_KFCURVENODESTORE_H
// Internal: not part of the interface.

class KFCurveNode;
class KZelFields;

/// The host curve node's own record in a field stream: a field of the name holding the node's
/// name, its default value and keys, and a field of that name per child.
void KFCurveNode_ZelStore(KFCurveNode* node, KZelFields& fields, const char* fieldName);
/// Reads such a record into a node of the same shape (children matched in order); keys out of
/// the curve engine's range or not finite are dropped. False when the field is absent.
bool KFCurveNode_ZelRetrieve(KFCurveNode* node, KZelFields& fields, const char* fieldName);

#endif
