#ifndef ZEL_GEOMETRY_CONVERSION_KZELGEOMETRYCONVERTERINTERNAL_H
#define ZEL_GEOMETRY_CONVERSION_KZELGEOMETRYCONVERTERINTERNAL_H
// Internal: not part of the interface.

#include "core/kzelmemoryallocator.h"
#include "geometry/conversion/kzelsurfaceevaluator.h"
#include "geometry/conversion/triangulation/vqlinear.h"
#include "geometry/kzellayerelement.h"

#include <memory>
#include <vector>

namespace zelsdk_2012_0 {

class KZelBlendShape;
class KZelBlendShapeChannel;
class KZelGeometry;
class KZelLayer;
class KZelSdkManager;
class KZelWeightedMapping;
class KZelMesh;
class KZelScene;

/// For every animation stack and layer of the scene, the animation of each blend-shape
/// channel of the source onto the channel of the same blend shape and channel index of the
/// target: the keys of its "DeformPercent" curve, or its value when it has no curve. A blend
/// shape or channel the target lacks is made (named after the source's) and attached. A null
/// scene copies nothing.
void CopyBlendShapeChannelAnimation(KZelScene* scene, KZelGeometry* source, KZelGeometry* target);

/// Appends the source column's value at position to the target's column: the target column's
/// count before; -1 for a missing element or column, or a column not of bool, int, float or
/// double.
int AppendUserDataValue(const KZelLayerElementUserData* source, KZelLayerElementUserData* target, int column,
                        int position);

namespace zelconversion {

/// A surface evaluator set up on a NURBS or a patch, with the weight and scratch arrays it
/// works on, and the sample counts it reported.
struct KSurfaceSampler
{
    struct KRelease
    {
        void operator()(KZELSurfaceEvaluator* evaluator) const { ZelSdkFreeObject(evaluator); }
    };
    std::unique_ptr<KZELSurfaceEvaluator, KRelease> mEvaluator;
    std::vector<double> mWeights;
    std::vector<double> mScratch;
    unsigned int mUCount = 0;
    unsigned int mVCount = 0;

    /// Reads the counts: true when the grid has samples and no more than the evaluator takes.
    bool Counted();
};

/// The geometry's blend shape at the index; null past them.
KZelBlendShape* BlendShapeOf(const KZelGeometry* geometry, int index);
/// The target's blend shape at the index, blend shapes named after the source's made and
/// attached up to it when the target has fewer; null when one cannot be made.
KZelBlendShape* TargetBlendShape(KZelSdkManager* manager, KZelGeometry* target, int index, KZelBlendShape* source);
/// The target's channel at the index, channels named after the source's made and attached
/// up to it when the target has fewer; null when one cannot be made.
KZelBlendShapeChannel* TargetChannel(KZelSdkManager* manager, KZelBlendShape* target, int index,
                                     KZelBlendShape* source);

/// Each destination vertex related to the corners of the first source triangle its normal
/// line meets (barycentric weights), a vertex that meets none to its neighbours' relations;
/// false for a source polygon that is not a triangle or normals that cannot be had.
bool ComputeMeshToMeshControlPointsWeightedMapping(const KZelMesh* source, const KZelMesh* destination,
                                                   KZelWeightedMapping* mapping);

/// A slot of a layer: an element type, and for a texture channel its UV or texture element.
struct KSlot
{
    KZelLayerElement::ELayerElementType mType;
    bool mUV;
};

/// The slots whose values follow the polygons, in the order they are rebuilt: normals,
/// binormals, tangents, materials, polygon groups, vertex colours, smoothing, then per
/// texture channel 14 to 30 its textures and its UVs.
constexpr int kRebuiltSlotCount = 7 + 2 * KZelLayerElement::LAYERELEMENT_TYPE_TEXTURE_COUNT;
/// Slot i of that order, for i in [0, kRebuiltSlotCount).
KSlot RebuiltSlot(int i);

/// The two arrays of an element.
struct KElementArrays
{
    KZelLayerElementArray* mDirect = nullptr;
    KZelLayerElementArray* mIndex = nullptr;
};

/// The arrays of the layer's element in the slot; both null without one. User data, whose
/// values are columns, has none.
KElementArrays ArraysOf(const KZelLayer* layer, const KSlot& slot);

/// The array that holds an element's values for its reference mode: direct values, or
/// indices. Null for a material element in direct mode: its values are the node's material
/// list, not values of polygons.
KZelLayerElementArray* ValueArrayOf(const KZelLayerElement* element, const KElementArrays& arrays,
                                    KZelLayerElement::ELayerElementType type);

/// The source value at from into the target at to; a source index outside the array gives
/// a zero value, a target index outside it changes nothing.
void CopyValue(const KZelLayerElementArray& source, int from, KZelLayerElementArray& target, int to);

/// The material index of each polygon of a mesh whose layer-0 material element maps by
/// polygon through indices, read under a read lock held while the reader lives; -1 for
/// every polygon otherwise and past the end of the indices.
class KPolygonMaterials
{
public:
    explicit KPolygonMaterials(const KZelMesh* mesh);
    ~KPolygonMaterials();
    KPolygonMaterials(const KPolygonMaterials&) = delete;
    KPolygonMaterials& operator=(const KPolygonMaterials&) = delete;

    int Get(int polygon) const { return polygon >= 0 && polygon < mCount ? mIndices[polygon] : -1; }

private:
    KZelLayerElementArrayTemplate<int>* mArray = nullptr;
    int* mIndices = nullptr;
    int mCount = 0;
};

/// The unit Newell normal of the polygon through the n given control points (zero for a
/// degenerate polygon).
KZelVector4 NewellNormal(const KZelVector4* points, const int* corners, int n);
/// The axis (0 x, 1 y, 2 z) a polygon of that normal is seen along: its dominant component,
/// z before x before y on ties (within 2^-52); y for a zero normal.
int DominantAxis(const KZelVector4& normal);
/// The plane point of a corner seen along the axis, chosen so that a polygon counterclockwise
/// about its normal stays counterclockwise in the plane.
vqLinear::Point2 ProjectCorner(const KZelVector4& point, int axis, const KZelVector4& normal);

/// The smoothing groups that a triangulation computed on its copy of the source, before the
/// copy's polygons are rebuilt: the source still holds smoothing per edge there, so these
/// groups cannot be read from it.
class KCarriedSmoothing
{
public:
    KCarriedSmoothing(const KZelMesh* copy, const KZelMesh* source);
    /// The groups of a source polygon onto count polygons of the rebuilt copy from first on.
    void Carry(KZelMesh* copy, int polygon, int first, int count) const;

private:
    struct KLayerGroups
    {
        int mLayer;
        std::vector<int> mGroups;
    };
    std::vector<KLayerGroups> mLayers;
};

/// The polygon's corners when it is usable for triangles: three or more, each a control
/// point of the mesh. Other polygons are left out with their layer data.
bool UsableCorners(const KZelMesh* mesh, int polygon, int controlPointCount, KArrayTemplate<int>& corners);

/// Whether the mesh triangulated would give back its own corners and layer values: every
/// polygon is a triangle of control points, one after another; no material element waits to
/// be switched to indices; and each value array that follows polygons or their corners has
/// one value for each. What the cut would still change is kept per edge or per polygon group:
/// the edges, the smoothing kept per edge (as groups) and the polygons' groups (none).
bool HoldsItsTriangles(const KZelMesh& mesh);

} // namespace zelconversion
} // namespace zelsdk_2012_0

#endif
