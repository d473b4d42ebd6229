/*
 * Computes normals per control point from the polygons, and tangents and binormals per corner from
 * a triangle mesh's normals and UVs. SumCornerNormals adds up one cross product per corner, and
 * both the normal computation and the winding check start from it. For tangents, each triangle is
 * solved from its UVs, and CornerFrame then fits the result to each corner's normal. The remaining
 * overloads only choose UV sets. Tangents need the normals of layer 0 to exist first.
 */
#include "geometry/kzellayer.h"
#include "geometry/kzelmesh.h"
#include "geometry/kzelmeshinternal.h"

#include <cmath>
#include <vector>

namespace zelsdk_2012_0 {

namespace {

typedef KZelLayerElement E;

// For unit normals this is an angle of about 0.57 degrees; opposite normals differ by 2.
const double kSameNormal = 0.01;
const double kFlatUVs = 1e-10;
const double kDegenerate = 0.001;

bool Within(int index, int count) { return index >= 0 && index < count; }

/// The tangent frame of a corner from the face tangent and binormal, kept perpendicular to
/// the normal, with a fixed axis when the face gives none.
void CornerFrame(const KZelVector4& n, const KZelVector4& t, const KZelVector4& b, KZelVector4& tangent,
                 KZelVector4& binormal)
{
    // Takes away the part of t that lies along n, which leaves a perpendicular vector when n has
    // unit length.
    KZelVector4 u = t - n * n.DotProduct(t);
    const KZelVector4 nt = n.CrossProduct(t);
    // The sign keeps the side the face binormal is on, which mirrored UVs turn over. With n (0, 0,
    // 1), t (1, 0, 0) and b (0, -1, 0), nt is (0, 1, 0), its product with b is -1, and w becomes
    // (0, -1, 0).
    KZelVector4 w = nt * (nt.DotProduct(b) < 0.0 ? -1.0 : 1.0);
    u.Normalize().FixWeirdValue();
    w.Normalize().FixWeirdValue();
    // After Normalize a usable vector has length 1 and a vanished one 0, so the limits only tell
    // these apart. When one survives, the other is rebuilt from it and the normal.
    if (u.Length() <= kDegenerate || w.Length() <= kDegenerate) {
        if (u.Length() > 0.5) {
            w = n.CrossProduct(u);
        } else if (w.Length() > 0.5) {
            u = n.CrossProduct(w);
        } else {
            // Neither direction survived, as for a face with flat UVs. For n (0, 0, 1) both
            // products are 0, so y is taken, u becomes (-1, 0, 0) and w (0, -1, 0).
            const KZelVector4 x(1.0, 0.0, 0.0, 1.0);
            const KZelVector4 y(0.0, 1.0, 0.0, 1.0);
            const KZelVector4& axis = x.DotProduct(n) < y.DotProduct(n) ? x : y;
            u = n.CrossProduct(axis);
            w = n.CrossProduct(u);
        }
    } else if (w.DotProduct(u) > 0.999) {
        w = n.CrossProduct(u);
    }
    tangent = u;
    binormal = w;
}

} // namespace

// The cross products are not normalized, so a corner with longer sides weighs more in its point's
// sum. With the next point along x and the previous along y, the counter-clockwise order gives +z
// and clockwise gives -z. Corners with a point out of range are skipped. If the arrays cannot be
// sized both come back empty, and the callers' loops then do nothing.
void KZelMesh::SumCornerNormals(bool clockwise, KArrayTemplate<KZelVector4>& sums, KArrayTemplate<int>& counts) const
{
    const int points = GetControlPointsCount();
    sums.Clear();
    counts.Clear();
    sums.SetCount(points);
    counts.SetCount(points);
    if (sums.GetCount() != points || counts.GetCount() != points) {
        sums.Clear();
        counts.Clear();
        return;
    }
    const KZelVector4* positions = mControlPoints.GetArray();
    for (int p = 0; p < mPolygons.GetCount(); ++p) {
        const int size = mPolygons[p].mSize;
        for (int k = 0; k < size; ++k) {
            const int c = GetPolygonVertex(p, k);
            const int previous = GetPolygonVertex(p, (k + size - 1) % size);
            const int next = GetPolygonVertex(p, (k + 1) % size);
            if (!Within(c, points) || !Within(previous, points) || !Within(next, points))
                continue;
            const KZelVector4 toNext = positions[next] - positions[c];
            const KZelVector4 toPrevious = positions[previous] - positions[c];
            sums[c] += clockwise ? toPrevious.CrossProduct(toNext) : toNext.CrossProduct(toPrevious);
            ++counts[c];
        }
    }
}

void KZelMesh::ComputeVertexNormals(bool clockwise)
{
    KArrayTemplate<KZelVector4> sums;
    KArrayTemplate<int> counts;
    SumCornerNormals(clockwise, sums, counts);
    InitNormals(0);
    KZelLayerElementNormal* normals = NormalsOfLayer0();
    if (!normals)
        return;
    KZelLockedValues<KZelVector4> values(&normals->GetDirectArray(), KZelLayerElementArray::eWriteLock);
    // Dividing by the count does not change the direction. The test for 0 avoids a division by
    // zero and gives unused points a zero normal.
    for (int i = 0; i < values.Count() && i < counts.GetCount(); ++i)
        values[i] = counts[i] == 0 ? KZelVector4(0.0, 0.0, 0.0, 1.0) : (sums[i] / counts[i]).Normalize();
}

// Compares stored normals, read by control point, with counter-clockwise ones computed afresh. The
// first point that agrees settles it as true; false means that none agreed or that there was
// nothing to compare.
bool KZelMesh::CheckIfVertexNormalsCCW()
{
    KZelLayerElementNormal* normals = NormalsOfLayer0();
    const int points = GetControlPointsCount();
    if (!normals || normals->GetDirectArray().GetCount() <= 0)
        return false;
    const bool direct = normals->GetReferenceMode() == E::eDirect;
    if (!direct && normals->GetIndexArray().GetCount() != points)
        return false;
    KArrayTemplate<KZelVector4> sums;
    KArrayTemplate<int> counts;
    SumCornerNormals(false, sums, counts);
    KZelLockedValues<KZelVector4> stored(&normals->GetDirectArray(), KZelLayerElementArray::eReadLock);
    KZelLockedValues<int> indices(direct ? nullptr : &normals->GetIndexArray(), KZelLayerElementArray::eReadLock);
    for (int j = 0; j < counts.GetCount(); ++j) {
        // A point no polygon uses has no winding to agree with.
        if (counts[j] == 0)
            continue;
        KZelVector4 normal;
        if (!ZelLockedCornerValue(stored, indices, true, direct, j, -1, normal))
            continue;
        if ((normal - (sums[j] / counts[j]).Normalize()).Length() < kSameNormal)
            return true;
    }
    return false;
}

// Solves e1 = du1 * T + dv1 * B and e2 = du2 * T + dv2 * B for one triangle and appends the same
// pair for its three corners. With UVs (0, 0), (2, 0), (0, 2), det is 4, T is e1 / 2 and B is e2 /
// 2. The arrays are not cleared, so calls over many triangles line up as three entries each.
bool KZelMesh::ComputeTangents(KZelVector4* positions, KZelVector2* uvs, int count,
                               KArrayTemplate<KZelVector4>& tangents, KArrayTemplate<KZelVector4>& binormals)
{
    if (count != 3 || !positions || !uvs)
        return false;
    const KZelVector4 e1 = positions[1] - positions[0];
    const KZelVector4 e2 = positions[2] - positions[0];
    const double du1 = uvs[1][0] - uvs[0][0];
    const double dv1 = uvs[1][1] - uvs[0][1];
    const double du2 = uvs[2][0] - uvs[0][0];
    const double dv2 = uvs[2][1] - uvs[0][1];
    const double det = dv2 * du1 - dv1 * du2;
    KZelVector4 tangent(0.0, 0.0, 0.0, 0.0);
    KZelVector4 binormal(0.0, 0.0, 0.0, 0.0);
    // UVs on a line or a single spot give no solution. Zero vectors are appended instead, and
    // CornerFrame later picks a direction for them.
    if (std::fabs(det) > kFlatUVs) {
        tangent = (e1 * dv2 - e2 * dv1) / det;
        binormal = (e2 * du1 - e1 * du2) / det;
        tangent[3] = 1.0;
        binormal[3] = 1.0;
    }
    for (int i = 0; i < 3; ++i) {
        tangents.Add(tangent);
        binormals.Add(binormal);
    }
    return true;
}

bool KZelMesh::GenerateTangentsData(KZelLayerElementUV* uvSet, int layer)
{
    KZelLayerElementNormal* normals = NormalsOfLayer0();
    if (!uvSet || !normals || !IsTriangleMesh() || !GetLayer(layer))
        return false;
    const int polygons = mPolygons.GetCount();
    const int corners = 3 * polygons;
    const int points = GetControlPointsCount();

    // Everything is read, and checked, before any element changes.
    KArrayTemplate<KZelVector4> faceTangents;
    KArrayTemplate<KZelVector4> faceBinormals;
    std::vector<KZelVector4> cornerNormals(static_cast<size_t>(corners));
    {
        // These read locks end with the block, before the tangent and binormal elements are set up
        // and locked for writing. A Direct element gets a null index array, which the corner
        // reader then never consults.
        KZelLockedValues<KZelVector2> uvs(&uvSet->GetDirectArray(), KZelLayerElementArray::eReadLock);
        const bool uvsDirect = uvSet->GetReferenceMode() == E::eDirect;
        KZelLockedValues<int> uvIndices(uvsDirect ? nullptr : &uvSet->GetIndexArray(),
                                        KZelLayerElementArray::eReadLock);
        KZelLockedValues<KZelVector4> values(&normals->GetDirectArray(), KZelLayerElementArray::eReadLock);
        const bool normalsDirect = normals->GetReferenceMode() == E::eDirect;
        KZelLockedValues<int> normalIndices(normalsDirect ? nullptr : &normals->GetIndexArray(),
                                            KZelLayerElementArray::eReadLock);
        for (int p = 0; p < polygons; ++p) {
            KZelVector4 positions[3];
            KZelVector2 corner[3];
            for (int k = 0; k < 3; ++k) {
                const int g = CornerPosition(p, k);
                const int c = g >= 0 ? mPolygonVertices[g] : -1;
                if (!Within(c, points) ||
                    !ZelLockedCornerValue(uvs, uvIndices, uvSet->GetMappingMode() == E::eByVertice, uvsDirect, c, g,
                                          corner[k]) ||
                    !ZelLockedCornerValue(values, normalIndices, normals->GetMappingMode() == E::eByVertice,
                                          normalsDirect, c, g, cornerNormals[static_cast<size_t>(3 * p + k)]))
                    return false;
                positions[k] = mControlPoints[c];
            }
            ComputeTangents(positions, corner, 3, faceTangents, faceBinormals);
        }
    }
    if (faceTangents.GetCount() != corners || faceBinormals.GetCount() != corners)
        return false;

    InitTangents(corners, layer, uvSet->GetName());
    InitBinormals(corners, layer, uvSet->GetName());
    KZelLayerElementTangent* tangentElement = GetLayer(layer)->GetTangents();
    KZelLayerElementBinormal* binormalElement = GetLayer(layer)->GetBinormals();
    if (!tangentElement || !binormalElement)
        return false;
    // One value per polygon vertex, whatever the point count.
    tangentElement->SetMappingMode(E::eByPolygonVertex);
    binormalElement->SetMappingMode(E::eByPolygonVertex);
    tangentElement->GetDirectArray().Resize(corners);
    binormalElement->GetDirectArray().Resize(corners);
    KZelLockedValues<KZelVector4> tangents(&tangentElement->GetDirectArray(), KZelLayerElementArray::eReadWriteLock);
    KZelLockedValues<KZelVector4> binormals(&binormalElement->GetDirectArray(), KZelLayerElementArray::eReadWriteLock);
    // The face and normal arrays hold three entries per triangle in polygon order, so entry g
    // belongs to polygon vertex g when the triangles lie back to back.
    for (int g = 0; g < corners && g < tangents.Count() && g < binormals.Count(); ++g)
        CornerFrame(cornerNormals[static_cast<size_t>(g)], faceTangents[g], faceBinormals[g], tangents[g],
                    binormals[g]);
    return true;
}

// Searches layer by layer, then channel by channel. The first set with the name decides the
// result, and its tangents go into the layer where it was found.
bool KZelMesh::GenerateTangentsData(KString uvSetName)
{
    for (int l = 0; l < GetLayerCount(); ++l) {
        for (int channel = E::LAYERELEMENT_TYPE_TEXTURE_START_INDEX; channel <= E::LAYERELEMENT_TYPE_TEXTURE_END_INDEX;
             ++channel) {
            KZelLayerElementUV* uvs = GetLayer(l)->GetUVs(static_cast<ELayerElementType>(channel));
            if (uvs && uvSetName == uvs->GetName())
                return GenerateTangentsData(uvs, l);
        }
    }
    return false;
}

// Uses the layer's diffuse UV set; if there is none, the null set makes the inner call return
// false.
bool KZelMesh::GenerateTangentsData(int layer)
{
    KZelLayer* found = GetLayer(layer);
    return found && GenerateTangentsData(found->GetUVs(E::eDiffuseTextures), layer);
}

// True only when there is a layer and each channel of each layer has a UV set whose tangents were
// generated. A failure ends the channels of its layer.
bool KZelMesh::GenerateTangentsDataForAllUVSets()
{
    bool result = GetLayerCount() > 0;
    for (int l = 0; l < GetLayerCount(); ++l) {
        KZelLayer* layer = GetLayer(l);
        for (int channel = E::LAYERELEMENT_TYPE_TEXTURE_START_INDEX; channel <= E::LAYERELEMENT_TYPE_TEXTURE_END_INDEX;
             ++channel) {
            const bool done = GenerateTangentsData(layer->GetUVs(static_cast<ELayerElementType>(channel)), l);
            const bool before = result;
            result = result && done;
            if (!done || !before)
                break;
        }
    }
    return result;
}

} // namespace zelsdk_2012_0
