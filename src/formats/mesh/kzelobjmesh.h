#ifndef ZEL_FORMATS_MESH_KZELOBJMESH_H
#define ZEL_FORMATS_MESH_KZELOBJMESH_H
// Internal: not part of the interface.

// What the OBJ reader gathers of one polygon group before it becomes a mesh, and the normal
// helpers that work on it.

#include "math/kzelvector4.h"

#include <cstdint>
#include <vector>

namespace zelsdk_2012_0 {

class KZelFileTexture;
class KZelSurfaceMaterial;

/// One face corner: 0-based indices into the vertex, texture-coordinate and normal lists, -1
/// for none.
struct KObjCorner
{
    int mVertex;
    int mUV;
    int mNormal;
};

struct KObjFace
{
    uint32_t mFirst; ///< into the mesh's corners
    int mCount;
    KZelSurfaceMaterial* mMaterial;
    KZelFileTexture* mTexture;
    int mSmoothing;
};

/// The faces of one group, in file order, with what every face, or any, has.
struct KObjMesh
{
    std::vector<KObjCorner> mCorners;
    std::vector<KObjFace> mFaces;
    bool mAllNormals = true;
    bool mAllUVs = true;
    bool mAllTextured = true;
    bool mAnyTextured = false;
    bool mAnySmoothing = false;
    int mLowestVertex = INT32_MAX;
    int mHighestVertex = -1;

    /// The number of vertices from the lowest to the highest the faces use; 0 for a group
    /// whose faces were all discarded.
    uint64_t VertexSpan() const
    {
        if (mHighestVertex < mLowestVertex)
            return 0;
        return static_cast<uint64_t>(int64_t(mHighestVertex) - mLowestVertex + 1);
    }
};

/// The unit normal of the triangle, (p1 - p0) x (p2 - p0); zero when it has no area.
KZelVector4 ComputeDefaultNormal(const KZelVector4 points[3]);

/// a div c + b * (a mod c): the position in a table of c columns stored column by column of
/// the element at row a div c, column a mod c, with b rows a column. -1 when c is not
/// positive or the position does not fit an int.
int SwapArrayIndex(int a, int b, int c);

/// Gives every corner of the mesh a normal. In a smoothing group other than 0, a vertex gets
/// the normalised sum of the normals of the group's corners on it (a corner without one adds
/// its face's default normal), appended to the normals and given to the corners that had
/// none; in group 0 a face with a corner lacking a normal gets its default normal on every
/// corner. False, nothing changed, when a corner names a vertex or a normal the lists do not
/// hold.
bool FillNormals(KObjMesh& mesh, const std::vector<KZelVector4>& vertices, std::vector<KZelVector4>& normals);

} // namespace zelsdk_2012_0

#endif
