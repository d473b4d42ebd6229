#ifndef ZEL_GEOMETRY_CONVERSION_TRIANGULATION_VQARRAYTYPES_H
#define ZEL_GEOMETRY_CONVERSION_TRIANGULATION_VQARRAYTYPES_H

#include "core/kdynarray.h"

namespace zelsdk_2012_0 {

// Element types of the triangulation library's arrays; elements are plain data copied as
// bytes, with nothing to construct or destroy.
extern const KDynArrayType vqIntArrayType; // int32_t: indices, sizes, triangles
extern const KDynArrayType vqPoint2ArrayType; // vqLinear::Point2
extern const KDynArrayType vqPoint3ArrayType; // vqLinear::Vector3
extern const KDynArrayType vqPointerArrayType; // any pointer

/// True when the array holds elements of the type's size (an empty array of no type also serves).
bool vqArrayHolds(const KDynArray& array, const KDynArrayType& type);

/// Element i, unchecked.
template <typename T>
T& vqArrayAt(const KDynArray& array, int i)
{
    return static_cast<T*>(array.mData)[i];
}

} // namespace zelsdk_2012_0

#endif
