/*
 * Gives the corners of a polygon group the normals the file left out. FillNormals first has Holds
 * check the face ranges and the vertex and normal indices, then sorts the faces by smoothing
 * number. Faces of group 0 get a flat normal, while the other groups go through SmoothGroup, which
 * averages per vertex. New normals are appended to the caller's list, so indices handed out
 * earlier stay valid.
 */
#include "formats/mesh/kzelobjmesh.h"

#include <climits>
#include <cmath>
#include <map>
#include <unordered_map>

namespace zelsdk_2012_0 {

namespace {

// A vector of length zero becomes (0, 0, 0, 1) instead of causing a division by zero, so a face
// without area adds nothing to a smoothed sum.
KZelVector4 Normalized(KZelVector4 v)
{
    const double length = std::sqrt(v[0] * v[0] + v[1] * v[1] + v[2] * v[2]);
    for (int i = 0; i < 3; ++i)
        v[i] = length > 0.0 ? v[i] / length : 0.0;
    v[3] = 1.0;
    return v;
}

/// The default normal of a face from its first three corners (a face of fewer has none).
KZelVector4 FaceNormal(const KObjMesh& mesh, const KObjFace& face, const std::vector<KZelVector4>& vertices)
{
    if (face.mCount < 3)
        return KZelVector4(0.0, 0.0, 0.0, 1.0);
    const KObjCorner* corners = mesh.mCorners.data() + face.mFirst;
    const KZelVector4 points[3] = {vertices[static_cast<size_t>(corners[0].mVertex)],
                                   vertices[static_cast<size_t>(corners[1].mVertex)],
                                   vertices[static_cast<size_t>(corners[2].mVertex)]};
    return ComputeDefaultNormal(points);
}

// Runs before FillNormals changes anything, and the code after it indexes without further checks.
// A normal of -1 passes because it marks a corner still to be filled, while a vertex of -1 fails.
// The end of a face is summed in 64 bits, so a large mFirst cannot wrap past the test.
bool Holds(const KObjMesh& mesh, size_t vertices, size_t normals)
{
    for (const KObjFace& face : mesh.mFaces)
        if (face.mCount < 0 || face.mFirst + static_cast<uint64_t>(face.mCount) > mesh.mCorners.size())
            return false;
    for (const KObjCorner& corner : mesh.mCorners)
        if (corner.mVertex < 0 || static_cast<size_t>(corner.mVertex) >= vertices || corner.mNormal < -1 ||
            (corner.mNormal >= 0 && static_cast<size_t>(corner.mNormal) >= normals))
            return false;
    return true;
}

/// The corners of one smoothing group's faces: each vertex's corners share the mean normal.
void SmoothGroup(KObjMesh& mesh, const std::vector<size_t>& faces, const std::vector<KZelVector4>& vertices,
                 std::vector<KZelVector4>& normals)
{
    // What the group gathers for one vertex. mFilled is the index of the appended normal and stays
    // -1 where no corner lacks one.
    struct Sum
    {
        KZelVector4 mValue{0.0, 0.0, 0.0, 0.0};
        bool mLacking = false;
        int mFilled = -1;
    };
    std::unordered_map<int, Sum> sums;
    std::vector<int> order; ///< vertices in the order the group first uses them
    for (size_t f : faces) {
        const KObjFace& face = mesh.mFaces[f];
        const KZelVector4 own = FaceNormal(mesh, face, vertices);
        for (int k = 0; k < face.mCount; ++k) {
            const KObjCorner& corner = mesh.mCorners[face.mFirst + static_cast<size_t>(k)];
            const auto [entry, added] = sums.try_emplace(corner.mVertex);
            if (added)
                order.push_back(corner.mVertex);
            // The reference into normals holds because this loop appends nothing; the new entries
            // wait for the next loop. A default normal has unit length, so large and small faces
            // weigh the same.
            const KZelVector4& normal = corner.mNormal >= 0 ? normals[static_cast<size_t>(corner.mNormal)] : own;
            for (int i = 0; i < 3; ++i)
                entry->second.mValue[i] += normal[i];
            entry->second.mLacking = entry->second.mLacking || corner.mNormal < 0;
        }
    }
    // Follows order, not the hash map, so the sequence of appended normals does not depend on how
    // the map arranges its entries.
    for (int vertex : order) {
        Sum& sum = sums[vertex];
        if (!sum.mLacking)
            continue;
        sum.mFilled = static_cast<int>(normals.size());
        normals.push_back(Normalized(sum.mValue));
    }
    for (size_t f : faces) {
        const KObjFace& face = mesh.mFaces[f];
        for (int k = 0; k < face.mCount; ++k) {
            KObjCorner& corner = mesh.mCorners[face.mFirst + static_cast<size_t>(k)];
            if (corner.mNormal < 0)
                corner.mNormal = sums[corner.mVertex].mFilled;
        }
    }
}

} // namespace

KZelVector4 ComputeDefaultNormal(const KZelVector4 points[3])
{
    // For (0,0,0), (1,0,0), (0,1,0) the edges are a = (1,0,0) and b = (0,1,0), and the normal is
    // (0,0,1).
    const double a[3] = {points[1][0] - points[0][0], points[1][1] - points[0][1], points[1][2] - points[0][2]};
    const double b[3] = {points[2][0] - points[0][0], points[2][1] - points[0][1], points[2][2] - points[0][2]};
    return Normalized(KZelVector4(a[1] * b[2] - a[2] * b[1], a[2] * b[0] - a[0] * b[2], a[0] * b[1] - a[1] * b[0]));
}

int SwapArrayIndex(int a, int b, int c)
{
    if (c <= 0)
        return -1;
    // With a = 5, b = 2 and c = 3 the element is at row 1, column 2, so the position is 1 + 2 * 2
    // = 5. The product is taken in 64 bits so that the range test sees the true value.
    const int64_t index = static_cast<int64_t>(a / c) + static_cast<int64_t>(b) * (a % c);
    return index < INT_MIN || index > INT_MAX ? -1 : static_cast<int>(index);
}

bool FillNormals(KObjMesh& mesh, const std::vector<KZelVector4>& vertices, std::vector<KZelVector4>& normals)
{
    if (!Holds(mesh, vertices.size(), normals.size()))
        return false;
    std::map<int, std::vector<size_t>> groups;
    for (size_t f = 0; f < mesh.mFaces.size(); ++f)
        groups[mesh.mFaces[f].mSmoothing].push_back(f);
    for (const auto& [smoothing, faces] : groups) {
        if (smoothing != 0) {
            SmoothGroup(mesh, faces, vertices, normals);
            continue;
        }
        for (size_t f : faces) {
            const KObjFace& face = mesh.mFaces[f];
            KObjCorner* corners = mesh.mCorners.data() + face.mFirst;
            bool lacking = false;
            for (int k = 0; k < face.mCount; ++k)
                lacking = lacking || corners[k].mNormal < 0;
            if (!lacking)
                continue;
            // Taken before the append, so it is the index of the new normal that the whole face
            // then shares.
            const int filled = static_cast<int>(normals.size());
            normals.push_back(FaceNormal(mesh, face, vertices));
            for (int k = 0; k < face.mCount; ++k)
                corners[k].mNormal = filled;
        }
    }
    mesh.mAllNormals = true;
    return true;
}

} // namespace zelsdk_2012_0
