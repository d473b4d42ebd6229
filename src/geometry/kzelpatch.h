#ifndef ZEL_GEOMETRY_KZELPATCH_H
#define ZEL_GEOMETRY_KZELPATCH_H

#include "geometry/kzelgeometry.h"
#include "manager/kzelobjectclass.h"

namespace zelsdk_2012_0 {

/// A patch surface: a grid of U count x V count control points with a basis type per
/// direction, closed and capped flags, and a content record for off-loading.
class KZelPatch : public KZelObjectClass<KZelPatch, KZelGeometry>
{
public:
    /// Files may hold any type number: the words name five of them.
    enum EPatchType : int
    {
        eBezier = 0,
        eBezierQuadric = 1,
        eCardinal = 2,
        eBSpline = 3,
        eLinear = 4
    };

    EAttributeType GetAttributeType() const override { return eAttributePatch; }
    /// Another patch's settings, then the geometry.
    KZelObject& Copy(const KZelObject& other) override;

    /// Stores the counts and types and sizes the points to uCount x vCount; refused,
    /// changing nothing, for a negative count or a grid past an int.
    void InitControlPoints(int uCount, EPatchType uType, int vCount, EPatchType vType);
    int GetUCount() const { return mUCount; }
    int GetVCount() const { return mVCount; }
    EPatchType GetPatchUType() const { return mUType; }
    EPatchType GetPatchVType() const { return mVType; }
    void SetStep(int uStep, int vStep);
    int GetUStep() const { return mUStep; }
    int GetVStep() const { return mVStep; }
    void SetClosed(bool u, bool v);
    bool GetUClosed() const { return mUClosed; }
    bool GetVClosed() const { return mVClosed; }
    void SetUCapped(bool bottom, bool top);
    bool GetUCappedBottom() const { return mUCappedBottom; }
    bool GetUCappedTop() const { return mUCappedTop; }
    void SetVCapped(bool bottom, bool top);
    bool GetVCappedBottom() const { return mVCappedBottom; }
    bool GetVCappedTop() const { return mVCappedTop; }
    void SetSurfaceMode(KZelGeometry::ESurfaceMode mode) { mSurfaceMode = mode; }
    KZelGeometry::ESurfaceMode GetSurfaceMode() const { return mSurfaceMode; }

    /// Types linear; counts and steps 0; flags false; surface mode 4. The points stay.
    void Reset();

    /// The record (types, counts and steps as 4-byte ints, the six flags as bytes, the
    /// surface mode), then the geometry's content. False at the first short write.
    bool ContentWriteTo(KZelStream& stream) const override;
    /// Reads what ContentWriteTo wrote; false at a short read, a negative count, a grid past
    /// an int, a type out of range or points that do not fill the grid,
    /// keeping the fields read so far.
    bool ContentReadFrom(const KZelStream& stream) override;

protected:
    friend class KZelObjectClass<KZelPatch, KZelGeometry>;
    KZelPatch(KZelSdkManager& manager, const char* name) : KZelObjectClass<KZelPatch, KZelGeometry>(manager, name) {}

    /// Reset, then the geometry.
    void Destruct(bool recursive, bool dependents) override;

private:
    EPatchType mUType = eLinear;
    EPatchType mVType = eLinear;
    int mUCount = 0;
    int mVCount = 0;
    int mUStep = 0;
    int mVStep = 0;
    bool mUClosed = false;
    bool mVClosed = false;
    bool mUCappedBottom = false;
    bool mUCappedTop = false;
    bool mVCappedBottom = false;
    bool mVCappedTop = false;
    KZelGeometry::ESurfaceMode mSurfaceMode = KZelGeometry::ESurfaceMode(4);
};

} // namespace zelsdk_2012_0

#endif
