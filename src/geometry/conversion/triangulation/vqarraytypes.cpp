/*
 * Defines the element descriptors the triangulation arrays are set up with, and the check that
 * callers' arrays pass before vqArrayAt reads them unchecked.
 */
#include "geometry/conversion/triangulation/vqarraytypes.h"

#include "geometry/conversion/triangulation/vqlinear.h"

#include <cstdint>

namespace zelsdk_2012_0 {

const KDynArrayType vqIntArrayType = {nullptr, nullptr, nullptr, nullptr, nullptr, sizeof(int32_t)};
const KDynArrayType vqPoint2ArrayType = {nullptr, nullptr, nullptr, nullptr, nullptr, sizeof(vqLinear::Point2)};
const KDynArrayType vqPoint3ArrayType = {nullptr, nullptr, nullptr, nullptr, nullptr, sizeof(vqLinear::Vector3)};
const KDynArrayType vqPointerArrayType = {nullptr, nullptr, nullptr, nullptr, nullptr, sizeof(void*)};

bool vqArrayHolds(const KDynArray& array, const KDynArrayType& type)
{
    if (array.mCount < 0)
        return false;
    if (!array.mType)
        return array.mCount == 0;
    // Sizes alone are compared, so two element types of equal size pass for each other.
    return array.mType->mElementSize == type.mElementSize && (array.mCount == 0 || array.mData);
}

} // namespace zelsdk_2012_0
