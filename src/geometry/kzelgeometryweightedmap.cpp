/*
 * Holds one weighted mapping and finds the two geometries it links through object connections, not
 * stored pointers. SetValues swaps the mapping, Copy duplicates it, and ReleaseMapping is the one
 * place that frees it.
 */
#include "geometry/kzelgeometryweightedmap.h"

#include "core/kzelmemoryallocator.h"
#include "core/kzelweightedmapping.h"
#include "geometry/kzeldeformerutils.h"
#include "geometry/kzelgeometry.h"

namespace zelsdk_2012_0 {

KZelGeometryWeightedMap::KZelGeometryWeightedMap(KZelSdkManager& manager, const char* name)
    : KZelObjectClass<KZelGeometryWeightedMap, KZelObject>(manager, name), mMapping(nullptr),
      mError(gZelDeformerErrorTexts, eErrorCount)
{
}

KZelGeometryWeightedMap::~KZelGeometryWeightedMap() { ReleaseMapping(); }

void KZelGeometryWeightedMap::ReleaseMapping()
{
    ZelSdkFreeObject(mMapping);
    // Destruct and the destructor both come here, so a pointer left in place would be freed twice.
    mMapping = nullptr;
}

void KZelGeometryWeightedMap::Destruct(bool recursive, bool dependents)
{
    ReleaseMapping();
    KZelObjectClass<KZelGeometryWeightedMap, KZelObject>::Destruct(recursive, dependents);
}

KZelWeightedMapping* KZelGeometryWeightedMap::SetValues(KZelWeightedMapping* mapping)
{
    // The previous mapping is not freed here; a caller that ignores the result leaks it.
    KZelWeightedMapping* previous = mMapping;
    mMapping = mapping;
    return previous;
}

KZelGeometry* KZelGeometryWeightedMap::GetSourceGeometry()
{
    return KZelCheckedCast<KZelGeometry>(GetSrcObject(KZelGeometry::ClassId, 0));
}

KZelGeometry* KZelGeometryWeightedMap::GetDestinationGeometry()
{
    return KZelCheckedCast<KZelGeometry>(GetDstObject(KZelGeometry::ClassId, 0));
}

KZelObject& KZelGeometryWeightedMap::Copy(const KZelObject& other)
{
    // The static cast below relies on this test.
    if (!Copyable(other))
        return *this;
    KZelObjectClass<KZelGeometryWeightedMap, KZelObject>::Copy(other);
    const KZelWeightedMapping* relations = static_cast<const KZelGeometryWeightedMap&>(other).mMapping;
    if (!relations) {
        ReleaseMapping();
        return *this;
    }
    // A mapping already present is reused; a failed copy then releases it, so no partly filled
    // mapping remains.
    if (!mMapping)
        mMapping = ZelSdkAllocObject<KZelWeightedMapping>(0, 0);
    // Each map releases its own relation lists: a copy never shares them.
    if (mMapping && !mMapping->CopyFrom(*relations))
        ReleaseMapping();
    return *this;
}

} // namespace zelsdk_2012_0
