#ifndef ZEL_GEOMETRY_KZELDEFORMERUTILS_H
#define ZEL_GEOMETRY_KZELDEFORMERUTILS_H
// Internal: not part of the interface.

#include "core/karraytemplate.h"
#include "core/kstringlist.h"
#include "manager/kzelclassid.h"

namespace zelsdk_2012_0 {

class KZelObject;

/// Makes destination the object's first destination object of the class: the one it had is
/// disconnected first, unless it is destination already. With null the object is only
/// detached. The connection's result; true for null or for no change.
bool ZelReplaceFirstDstObject(KZelObject& object, const kZelClassId& classId, KZelObject* destination);

/// Appends the index and the weight together, or neither.
void ZelAddIndexWeight(KArrayTemplate<int>& indices, KArrayTemplate<double>& weights, int index, double weight);
/// Both arrays to count entries (new ones zero), kept the same length; a negative count is
/// ignored.
void ZelSetIndexWeightCount(KArrayTemplate<int>& indices, KArrayTemplate<double>& weights, int count);

/// The first value, or null while the array is empty.
template <typename T>
T* ZelArrayOrNull(const KArrayTemplate<T>& array)
{
    return array.GetCount() > 0 ? array.GetArray() : nullptr;
}

/// A list of the one flag: the type flags of deformers, their parts and target shapes.
KStringList ZelTypeFlagsOf(const char* flag);

/// The text table of the deformer classes' error holders: one entry, "Error".
extern const char* gZelDeformerErrorTexts[1];

} // namespace zelsdk_2012_0

#endif
