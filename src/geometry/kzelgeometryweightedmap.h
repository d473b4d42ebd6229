#ifndef ZEL_GEOMETRY_KZELGEOMETRYWEIGHTEDMAP_H
#define ZEL_GEOMETRY_KZELGEOMETRYWEIGHTEDMAP_H

#include "core/kerror.h"
#include "manager/kzelobjectclass.h"
#include "object/kzelobject.h"

namespace zelsdk_2012_0 {

class KZelGeometry;
class KZelWeightedMapping;

/// The weighted mapping of one geometry's elements onto another's. The source geometry is a
/// source object of the map, and the map a source object of the destination geometry. The
/// map owns its mapping.
class KZelGeometryWeightedMap : public KZelObjectClass<KZelGeometryWeightedMap, KZelObject>
{
public:
    /// An int, so that -1 (no error recorded) is one of its values.
    enum EError : int
    {
        eError = 0,
        eErrorCount
    };

    /// Takes the mapping over and hands the previous one to the caller.
    KZelWeightedMapping* SetValues(KZelWeightedMapping* mapping);
    KZelWeightedMapping* GetValues() const { return mMapping; }

    /// The first source geometry; null when none.
    KZelGeometry* GetSourceGeometry();
    /// The first destination geometry; null when none.
    KZelGeometry* GetDestinationGeometry();

    KError& GetError() { return mError; }
    EError GetLastErrorID() const { return static_cast<EError>(mError.GetLastErrorID()); }
    const char* GetLastErrorString() const { return mError.GetLastErrorString(); }

    /// The object part, then a mapping of its own with the source's relations; none when the
    /// source has none.
    KZelObject& Copy(const KZelObject& other) override;

protected:
    friend class KZelObjectClass<KZelGeometryWeightedMap, KZelObject>;
    KZelGeometryWeightedMap(KZelSdkManager& manager, const char* name);
    ~KZelGeometryWeightedMap() override;

    /// Destroys the mapping, then the object.
    void Destruct(bool recursive, bool dependents) override;

private:
    void ReleaseMapping();

    KZelWeightedMapping* mMapping;
    KError mError;
};

} // namespace zelsdk_2012_0

#endif
