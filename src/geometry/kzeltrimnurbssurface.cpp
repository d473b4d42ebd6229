/*
 * Cuts one ordered list of connected boundaries into trim regions by remembering the index at
 * which each region ends. AddBoundary extends that list and marks outer boundaries with a flag,
 * from which RebuildRegions can derive the regions again. GetBoundary turns a region and a local
 * index into a position among the sources, and the clearing, copying and validity code goes
 * through it. Control point calls are passed on to the connected NURBS surface.
 */
#include "geometry/kzeltrimnurbssurface.h"

#include "geometry/kzelboundary.h"
#include "geometry/kzelnurbssurface.h"

namespace zelsdk_2012_0 {

KZelObject& KZelTrimNurbsSurface::Copy(const KZelObject& other)
{
    if (!Copyable(other))
        return *this;
    const KZelTrimNurbsSurface& source = static_cast<const KZelTrimNurbsSurface&>(other);
    // Runs while mRegionEnds still describes this object's own boundaries, since the walk finds
    // them through that list.
    ClearBoundaries();
    KZelObjectClass<KZelTrimNurbsSurface, KZelGeometry>::Copy(other);
    CopyBoundaries(source);
    // The surface is connected, not cloned, so a control point changed through one object shows in
    // the other.
    SetNurbsSurface(source.GetNurbsSurface());
    mFlipNormals = source.mFlipNormals;
    mRegionEnds = source.mRegionEnds;
    // Closes the last copied region, so a boundary added later opens its own.
    mNewRegion = true;
    return *this;
}

int KZelTrimNurbsSurface::GetControlPointsCount() const
{
    const KZelNurbsSurface* surface = GetNurbsSurface();
    return surface ? surface->GetControlPointsCount() : 0;
}

KZelVector4* KZelTrimNurbsSurface::GetControlPoints() const
{
    if (const KZelNurbsSurface* surface = GetNurbsSurface())
        return surface->GetControlPoints();
    // Recording the error needs a non-const object, hence the cast in this const method.
    const_cast<KZelTrimNurbsSurface*>(this)->GetError().SetLastErrorID(eUnknownError);
    return nullptr;
}

void KZelTrimNurbsSurface::SetControlPointAt(const KZelVector4& point, const KZelVector4& normal, int index,
                                             bool searchDirectArray)
{
    if (KZelNurbsSurface* surface = GetNurbsSurface())
        surface->SetControlPointAt(point, normal, index, searchDirectArray);
}

void KZelTrimNurbsSurface::SetControlPointAt(KZelVector4& point, KZelVector4& normal, int index)
{
    // The fourth argument keeps this from calling itself: point and normal passed alone with the
    // index, as they came, would match this overload best.
    SetControlPointAt(static_cast<const KZelVector4&>(point), static_cast<const KZelVector4&>(normal), index, false);
}

void KZelTrimNurbsSurface::SetNurbsSurface(const KZelNurbsSurface* surface)
{
    // Old surfaces go first because GetNurbsSurface answers with source 0 and would otherwise
    // still find the previous one.
    DisconnectAllSrcObject(KZelNurbsSurface::ClassId);
    if (surface)
        ConnectSrcObject(const_cast<KZelNurbsSurface*>(surface));
}

KZelNurbsSurface* KZelTrimNurbsSurface::GetNurbsSurface()
{
    return dynamic_cast<KZelNurbsSurface*>(GetSrcObject(KZelNurbsSurface::ClassId, 0));
}

const KZelNurbsSurface* KZelTrimNurbsSurface::GetNurbsSurface() const
{
    return dynamic_cast<const KZelNurbsSurface*>(GetSrcObject(KZelNurbsSurface::ClassId, 0));
}

bool KZelTrimNurbsSurface::AddBoundary(KZelBoundary* boundary)
{
    // Connecting comes last in the test, so a refused boundary leaves the region list and
    // mNewRegion untouched.
    if (!boundary || !boundary->OuterFlag.IsValid() || !ConnectSrcObject(boundary))
        return false;
    boundary->OuterFlag.Set(mNewRegion);
    if (mNewRegion) {
        // A new region starts empty, ending where the previous one ends, and the increment below
        // counts the boundary in. An outer boundary and a hole give -1, 0, then 1; an outer
        // boundary for a second region adds 1 and raises it to 2, leaving {1, 2}.
        mRegionEnds.Add(mRegionEnds.GetCount() == 0 ? -1 : mRegionEnds.GetLast());
        mNewRegion = false;
    }
    ++mRegionEnds[mRegionEnds.GetCount() - 1];
    return true;
}

int KZelTrimNurbsSurface::GetBoundaryCount(int region) const
{
    if (region < 0 || region >= mRegionEnds.GetCount())
        return -1;
    // The entries are last indexes, not counts. With {1, 2}, region 0 has 1 + 1 = 2 boundaries and
    // region 1 has 2 - 1 = 1.
    return region == 0 ? mRegionEnds[0] + 1 : mRegionEnds[region] - mRegionEnds[region - 1];
}

const KZelBoundary* KZelTrimNurbsSurface::GetBoundary(int index, int region) const
{
    if (region < 0 || region >= mRegionEnds.GetCount())
        return nullptr;
    // With ends {1, 2}, index 0 of region 1 becomes position 0 + 1 + 1 = 2. The index is not
    // compared with the region's size, so callers take their bound from GetBoundaryCount.
    const int position = region == 0 ? index : index + mRegionEnds[region - 1] + 1;
    if (position < 0)
        return nullptr;
    return dynamic_cast<const KZelBoundary*>(GetSrcObject(KZelBoundary::ClassId, position));
}

KZelBoundary* KZelTrimNurbsSurface::GetBoundary(int index, int region)
{
    return const_cast<KZelBoundary*>(static_cast<const KZelTrimNurbsSurface*>(this)->GetBoundary(index, region));
}

void KZelTrimNurbsSurface::ClearBoundaries()
{
    // Going backwards keeps the positions of the remaining boundaries valid while later ones
    // disappear.
    for (int region = GetTrimRegionCount() - 1; region >= 0; --region) {
        for (int index = GetBoundaryCount(region) - 1; index >= 0; --index) {
            if (KZelBoundary* boundary = GetBoundary(index, region))
                boundary->Destroy(false, false);
        }
    }
    mRegionEnds.Clear();
}

void KZelTrimNurbsSurface::CopyBoundaries(const KZelTrimNurbsSurface& other)
{
    for (int region = 0; region < other.GetTrimRegionCount(); ++region) {
        mNewRegion = true;
        for (int index = 0; index < other.GetBoundaryCount(region); ++index) {
            const KZelBoundary* boundary = other.GetBoundary(index, region);
            KZelObject* clone = boundary ? boundary->Clone(KZelObject::eZelCloneCopy, nullptr) : nullptr;
            // A clone that could not be added has no place in this surface, so it is destroyed
            // here; a null clone just fails the test.
            if (!AddBoundary(dynamic_cast<KZelBoundary*>(clone)) && clone)
                clone->Destroy();
        }
        mNewRegion = true;
    }
}

bool KZelTrimNurbsSurface::IsValid(int region, bool mustClosed)
{
    // The count is -1 for a region out of range, so the test below rejects that case together with
    // an empty region.
    const int count = GetBoundaryCount(region);
    const KZelBoundary* outer = GetBoundary(0, region);
    if (count <= 0 || !outer || !outer->IsCounterClockwise())
        return false;
    for (int index = 0; index < count; ++index) {
        const KZelBoundary* boundary = GetBoundary(index, region);
        if (!boundary || !boundary->IsValid(mustClosed))
            return false;
    }
    return GetNurbsSurface() != nullptr;
}

// A lone bool argument selects this overload, while a lone int selects the one for a single
// region.
bool KZelTrimNurbsSurface::IsValid(bool mustClosed)
{
    for (int region = 0; region < GetTrimRegionCount(); ++region) {
        if (!IsValid(region, mustClosed))
            return false;
    }
    return true;
}

void KZelTrimNurbsSurface::RebuildRegions()
{
    mRegionEnds.Clear();
    const int count = GetSrcObjectCount(KZelBoundary::ClassId);
    for (int i = 0; i < count; ++i) {
        KZelBoundary* boundary = dynamic_cast<KZelBoundary*>(GetSrcObject(KZelBoundary::ClassId, i));
        if (!boundary || !boundary->OuterFlag.IsValid())
            continue;
        // The first boundary read opens region 0, whatever its flag says.
        if (mRegionEnds.GetCount() == 0) {
            // Corrects the flag as well, so that it agrees with the region just opened.
            if (!boundary->OuterFlag.Get())
                boundary->OuterFlag.Set(true);
            mRegionEnds.Add(i);
        } else if (boundary->OuterFlag.Get()) {
            // The new region's end already includes its outer boundary: flags true, false, true
            // give {0}, {1}, then {1, 2}, as AddBoundary would.
            mRegionEnds.Add(mRegionEnds.GetLast() + 1);
        } else {
            ++mRegionEnds[mRegionEnds.GetCount() - 1];
        }
    }
}

} // namespace zelsdk_2012_0
