#ifndef ZEL_FORMATS_MESH_KZELMESHDEFORMATION_H
#define ZEL_FORMATS_MESH_KZELMESHDEFORMATION_H
// Internal: not part of the interface.

#include "math/kzelxmatrix.h"

namespace zelsdk_2012_0 {

class KZelMesh;
class KZelNode;

/// Bakes a mesh's blend shapes and first skin into positions before a mesh writer stores
/// them: the one implementation behind the OBJ, DXF and 3DS writers, which differ only in
/// where a cluster's link takes its current transform from. Evaluation is static: blend
/// weights are the channels' current "DeformPercent", transforms the current property values.
class KZelMeshDeformation
{
public:
    /// Where the current global transform of a cluster's link and associate model comes from.
    enum ELinkTransform
    {
        eLocalProperties, ///< GetGlobalPosition (the DXF and 3DS writers)
        eEvaluated        ///< the node's EvaluateGlobalTransform at the infinite time (the OBJ writer)
    };

    /// Moves each of the mesh's control points (points holds one per control point) by the
    /// target shapes its blend-shape channels select.
    static void ComputeShapeDeformation(KZelMesh* mesh, KZelVector4* points);
    /// Moves the control points by the clusters of the mesh's first skin; meshGlobal is the
    /// mesh node's global transform. Points no cluster weights stay where they are.
    static void ComputeLinkDeformation(const KZelXMatrix& meshGlobal, KZelMesh* mesh, KZelVector4* points,
                                       ELinkTransform linkTransform);
    /// The same for count positions, position k moving with control point pointOf[k] (such
    /// as normal tips of polygon corners); positions of other indices stay.
    static void ComputeLinkDeformation(const KZelXMatrix& meshGlobal, KZelMesh* mesh, KZelVector4* positions,
                                       int count, const int* pointOf, ELinkTransform linkTransform);

    /// The node's "Lcl Translation", "Lcl Rotation" and "Lcl Scaling" alone: no pivots,
    /// offsets, pre- or post-rotations or limits.
    static KZelXMatrix GetLocalPosition(KZelNode* node);
    /// The local positions of the node and its parents, composed.
    static KZelXMatrix GetGlobalPosition(KZelNode* node);

    /// All sixteen entries times the factor.
    static void MatrixScale(KZelXMatrix& matrix, double factor);
    /// The value added to the four diagonal entries.
    static void MatrixAddToDiagonal(KZelXMatrix& matrix, double value);
    /// The addend added entry by entry.
    static void MatrixAdd(KZelXMatrix& target, const KZelXMatrix& addend);
};

} // namespace zelsdk_2012_0

#endif
