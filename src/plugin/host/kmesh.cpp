/*
 * Defines the class records of the geometry types and the set-up of their control points and line
 * indices. The grid types store their counts and types, then give the base class one total worked
 * out by GridPoints. Curves pass a plain count instead, and lines keep an index array with end
 * points that refer into it.
 */
#include "plugin/host/kmesh.h"

#include <algorithm>

// In each pair below the id comes first, because the class definition's initialiser reads it.
int KMesh::ClassId = kClassIdMesh;
const KClassDefinition KMesh::ClassDefinition(KMesh::ClassId, "KMesh", &KGeometry::ClassDefinition, nullptr,
                                              sizeof(KMesh));
int KNurb::ClassId = kClassIdNurb;
const KClassDefinition KNurb::ClassDefinition(KNurb::ClassId, "KNurb", &KGeometry::ClassDefinition, nullptr,
                                              sizeof(KNurb));
int KNurbsSurface::ClassId = kClassIdNurbsSurface;
const KClassDefinition KNurbsSurface::ClassDefinition(KNurbsSurface::ClassId, "KNurbsSurface",
                                                      &KGeometry::ClassDefinition, nullptr, sizeof(KNurbsSurface));
int KNurbsCurve::ClassId = kClassIdNurbsCurve;
const KClassDefinition KNurbsCurve::ClassDefinition(KNurbsCurve::ClassId, "KNurbsCurve", &KGeometry::ClassDefinition,
                                                    nullptr, sizeof(KNurbsCurve));
int KLine::ClassId = kClassIdLine;
const KClassDefinition KLine::ClassDefinition(KLine::ClassId, "KLine", &KGeometry::ClassDefinition, nullptr,
                                              sizeof(KLine));
int KPatch::ClassId = kClassIdPatch;
const KClassDefinition KPatch::ClassDefinition(KPatch::ClassId, "KPatch", &KGeometry::ClassDefinition, nullptr,
                                               sizeof(KPatch));

namespace {

// A grid larger than an int can count gets no points.
int GridPoints(int uCount, int vCount)
{
    if (uCount <= 0 || vCount <= 0)
        return 0;
    // Multiplied as long long so the limit can be tested: 65536 by 32768 is 2147483648, one more
    // than an int holds, and gives 0.
    const long long count = static_cast<long long>(uCount) * vCount;
    return count > 0x7fffffff ? 0 : static_cast<int>(count);
}

} // namespace

void KNurbsGridBase::InitControlPoints(int uCount, int uType, int vCount, int vType)
{
    // Negative counts are stored as 0, matching the zero points GridPoints answers for them.
    mUCount = std::max(uCount, 0);
    mVCount = std::max(vCount, 0);
    mUType = uType;
    mVType = vType;
    // The base class must be named, as this method's own name hides the one it calls.
    KGeometryBase::InitControlPoints(GridPoints(uCount, vCount));
}

void KNurbsCurve::InitControlPoints(int count, int type)
{
    mType = type;
    KGeometryBase::InitControlPoints(count);
}

// Growing keeps the existing indices and fills the new places with 0; a negative count empties the
// array.
void KLine::SetIndexArraySize(int count) { mIndices.resize(static_cast<size_t>(std::max(count, 0)), 0); }

bool KLine::AddEndPoint(int position)
{
    // The index array must be sized before end points are added: with 4 indices, positions 0 to 3
    // are accepted. The same position may be added twice.
    if (position < 0 || position >= GetIndexArraySize())
        return false;
    mEndPoints.push_back(position);
    return true;
}

void KPatch::InitControlPoints(int uCount, int uType, int vCount, int vType)
{
    // The counts are kept apart from the total, so the grid's shape stays known after the points
    // are laid out as one run.
    mUCount = std::max(uCount, 0);
    mVCount = std::max(vCount, 0);
    mUType = uType;
    mVType = vType;
    KGeometryBase::InitControlPoints(GridPoints(uCount, vCount));
}
