// The version-7 writer's deformer, cache, weighted-map and shape records. Shapes store only
// what moves: the control points that differ from their base, as displacements.

#include "fileio/kzel.h"
#include "formats/native/kzelwriterzel7impl.h"
#include "core/kzelweightedmapping.h"
#include "geometry/kzelblendshape.h"
#include "geometry/kzelblendshapechannel.h"
#include "geometry/kzelcluster.h"
#include "geometry/kzelgeometry.h"
#include "geometry/kzelgeometryweightedmap.h"
#include "geometry/kzellayer.h"
#include "geometry/kzellayerelement.h"
#include "geometry/kzelmesh.h"
#include "geometry/kzelshape.h"
#include "geometry/kzelskin.h"
#include "math/kzelxmatrix.h"
#include "scene/kzelnode.h"

#include <vector>

namespace zelsdk_2012_0 {

namespace {

typedef KZelLayerElement E;

// The matrix comes in by value, so a temporary such as the product of an inverse and a matrix can
// be passed and still be turned into a plain array of sixteen doubles. All sixteen go into one
// field.
void WriteMatrix(KZel& zel, const char* name, KZelXMatrix matrix)
{
    zel.FieldWriteBegin(name);
    zel.FieldWriteArrayD(16, static_cast<double*>(matrix));
    zel.FieldWriteEnd();
}

/// "Version" and the common content: what every deformer and cache begins with.
bool WriteVersionAndCommon(KZelWriterZel7Impl& writer, KZelObject& object, int version)
{
    // The version goes out before the common content, and callers add their own fields after both.
    // They return this result even when their cast fails, so it reflects the common content alone.
    writer.mZel->FieldWriteI("Version", version);
    return writer.WriteObjectCommon(object);
}

/// The normals of a geometry's first layer, when it has any.
const KZelLayerElementNormal* FirstNormals(const KZelLayerContainer& geometry)
{
    // Only layer 0 is looked at. A missing layer and a layer without normals give the same null.
    const KZelLayer* layer = geometry.GetLayer(0);
    return layer ? layer->GetNormals() : nullptr;
}

/// The normal that belongs to control point k in the base's normals; -1 when none does.
int NormalOf(const KZelMesh& base, const KZelLayerElementNormal& normals, const int* indices, int indexCount,
             int k)
{
    if (normals.GetReferenceMode() == E::eDirect)
        return k;
    int position = k;
    // With an index array, mapping by control point looks up entry k itself, while mapping by
    // polygon vertex looks up the first corner that uses k. For polygon vertices 4, 2, 7, 2 and k
    // = 2 the position is 1, so the result is indices[1].
    if (normals.GetMappingMode() == E::eByPolygonVertex) {
        position = -1;
        const int* vertices = base.GetPolygonVertices();
        for (int i = 0; vertices && i < base.GetPolygonVertexCount(); ++i) {
            if (vertices[i] == k) {
                position = i;
                break;
            }
        }
    }
    // The range test also covers a missing index array, because the caller then passes a count of
    // 0. The caller leaves the displacement at zero for -1.
    return position >= 0 && position < indexCount ? indices[position] : -1;
}

/// "Normals" of a shape over a mesh whose first layer holds normals: the displacement of the
/// normal of each written control point; zero where the normals cannot be compared.
void WriteNormalDisplacements(KZelWriterZel7Impl& writer, KZelMesh& base, KZelShape& shape,
                              const std::vector<int>& indices, const KZelXMatrix& pivot)
{
    // A base without normals gets no "Normals" field at all, unlike normals that cannot be
    // compared, which are written as zeros.
    const KZelLayerElementNormal* baseNormals = FirstNormals(base);
    if (!baseNormals)
        return;
    const KZelLayerElementNormal* shapeNormals = FirstNormals(shape);
    // A single index, found through the base, reads both normal arrays, so the two layers must
    // agree on mapping and reference mode.
    const bool comparable = shapeNormals && shapeNormals->GetMappingMode() == baseNormals->GetMappingMode() &&
                            shapeNormals->GetReferenceMode() == baseNormals->GetReferenceMode() &&
                            (baseNormals->GetMappingMode() == E::eByVertice ||
                             baseNormals->GetMappingMode() == E::eByPolygonVertex);
    // Three values for each written control point, zero from the start. A point that is skipped
    // below keeps its zeros, so the array stays parallel to "Indexes".
    std::vector<double> values(indices.size() * 3, 0.0);
    if (comparable) {
        // The lock calls need non-const arrays even for reading, hence the casts. Only read locks
        // are taken.
        auto& baseArray = const_cast<KZelLayerElementArrayTemplate<KZelVector4>&>(baseNormals->GetDirectArray());
        auto& shapeArray = const_cast<KZelLayerElementArrayTemplate<KZelVector4>&>(shapeNormals->GetDirectArray());
        auto& indexArray = const_cast<KZelLayerElementArrayTemplate<int>&>(baseNormals->GetIndexArray());
        const int baseCount = baseArray.GetCount();
        const int shapeCount = shapeArray.GetCount();
        const int indexCount = indexArray.GetCount();
        // An empty array is not locked and its pointer stays null, which stops the loop below and
        // skips the matching release.
        KZelVector4* from = baseCount > 0 ? baseArray.GetLocked(KZelLayerElementArray::eReadLock) : nullptr;
        KZelVector4* to = shapeCount > 0 ? shapeArray.GetLocked(KZelLayerElementArray::eReadLock) : nullptr;
        int* index = indexCount > 0 ? indexArray.GetLocked(KZelLayerElementArray::eReadLock) : nullptr;
        for (size_t i = 0; from && to && i < indices.size(); ++i) {
            const int n = NormalOf(base, *baseNormals, index, index ? indexCount : 0, indices[i]);
            // The two arrays may differ in length, so the index has to exist in both.
            if (n < 0 || n >= baseCount || n >= shapeCount)
                continue;
            // Both normals go through the pivot before the subtraction, so the displacement is
            // expressed in the same space as the one in "Vertices".
            const KZelVector4 delta = pivot.MultT(to[n]) - pivot.MultT(from[n]);
            for (int c = 0; c < 3; ++c)
                values[i * 3 + c] = delta[c];
        }
        // Each lock that was taken is given back, in the reverse order of taking.
        if (index)
            indexArray.Release(&index);
        if (to)
            shapeArray.Release(&to);
        if (from)
            baseArray.Release(&from);
    }
    writer.WriteArrayField("Normals", static_cast<int>(values.size()), values.data());
}

} // namespace

/// The positions whose x, y or z differ; the single index 0 when none do or the counts differ
/// (fallback tells which).
std::vector<int> KZel7CollectChangedControlPoints(const KZelVector4* base, int baseCount, const KZelVector4* shape,
                                                  int shapeCount, bool& fallback)
{
    std::vector<int> indices;
    if (base && shape && baseCount == shapeCount) {
        for (int i = 0; i < baseCount; ++i) {
            // The comparison is exact, without a tolerance, and the fourth component is ignored.
            // If only point 1 of three moves, from (1, 0, 0) to (1, 0.5, 0), the result is the
            // single index 1.
            if (base[i][0] != shape[i][0] || base[i][1] != shape[i][1] || base[i][2] != shape[i][2])
                indices.push_back(i);
        }
    }
    // The list is never returned empty. The flag separates index 0 as a placeholder from index 0
    // as a point that really moved; null arrays lead to the placeholder too.
    fallback = indices.empty();
    if (fallback)
        indices.push_back(0);
    return indices;
}

/// "Indexes", "Vertices" and, over a mesh with normals, "Normals"; false without a base.
bool KZel7WriteShapeFields(KZelWriterZel7Impl& writer, KZelShape& shape)
{
    KZelGeometry* base = shape.GetBaseGeometry();
    if (!base)
        return false;
    const KZelVector4* basePoints = base->GetControlPoints();
    const KZelVector4* shapePoints = shape.GetControlPoints();
    bool fallback = false;
    const std::vector<int> indices = KZel7CollectChangedControlPoints(
        basePoints, base->GetControlPointsCount(), shapePoints, shape.GetControlPointsCount(), fallback);
    KZelXMatrix pivot;
    base->GetPivot(pivot);
    std::vector<double> vertices(indices.size() * 3, 0.0);
    // In the fallback the points may be null or of different counts, so they are not read, and
    // index 0 is written with a zero displacement.
    for (size_t i = 0; !fallback && i < indices.size(); ++i) {
        const int k = indices[i];
        // A base point (1, 0, 0) and a shape point (1, 3, 0) under an identity pivot give (0, 3,
        // 0).
        const KZelVector4 delta = pivot.MultT(shapePoints[k]) - pivot.MultT(basePoints[k]);
        for (int c = 0; c < 3; ++c)
            vertices[i * 3 + c] = delta[c];
    }
    // The arrays are parallel: two moved points give two indices and six vertex values.
    writer.WriteArrayField("Indexes", static_cast<int>(indices.size()), indices.data());
    writer.WriteArrayField("Vertices", static_cast<int>(vertices.size()), vertices.data());
    // Finding a normal may need the polygon vertices, so a base that is not a mesh gets no
    // "Normals".
    if (KZelMesh* mesh = KZelCheckedCast<KZelMesh>(base))
        WriteNormalDisplacements(writer, *mesh, shape, indices, pivot);
    return true;
}

/// The shape as its own object (attribute type 17), after the prologue.
bool KZel7ShapeContent(KZelWriterZel7Impl& writer, KZelObject& object)
{
    KZelShape* shape = KZelCheckedCast<KZelShape>(&object);
    // Tested before the first field goes out, so a shape without a base returns false with nothing
    // written by this function.
    if (!shape || !shape->GetBaseGeometry())
        return false;
    // The displacements stand between the version and the common content here, which is why the
    // shared helper for both is not used.
    writer.mZel->FieldWriteI("Version", 100);
    KZel7WriteShapeFields(writer, *shape);
    return writer.WriteObjectCommon(*shape);
}

/// The 7100 form: every channel's first target shape nested in its base geometry's block.
void KZel7WriteNestedShapes(KZelWriterZel7Impl& writer, KZelGeometry& geometry)
{
    KZel& zel = *writer.mZel;
    for (int d = 0; d < geometry.GetDeformerCount(KZelDeformer::eBlendShape); ++d) {
        KZelBlendShape* blend = KZelCheckedCast<KZelBlendShape>(geometry.GetDeformer(d, KZelDeformer::eBlendShape));
        // A failed cast leaves blend null, and the loop condition then passes over that deformer.
        for (int c = 0; blend && c < blend->GetBlendShapeChannelCount(); ++c) {
            KZelBlendShapeChannel* channel = blend->GetBlendShapeChannel(c);
            KZelShape* shape = channel ? channel->GetTargetShape(0) : nullptr;
            // Tested before the field is opened, so no "Shape" block is left without content.
            if (!shape || !shape->GetBaseGeometry())
                continue;
            zel.FieldWriteBegin("Shape");
            zel.FieldWriteS(shape->GetName());
            zel.FieldWriteBlockBegin();
            KZel7WriteShapeFields(writer, *shape);
            zel.FieldWriteBlockEnd();
            zel.FieldWriteEnd();
        }
    }
}

bool KZel7SkinContent(KZelWriterZel7Impl& writer, KZelObject& object)
{
    bool written = WriteVersionAndCommon(writer, object, 101);
    // The version and common content are already out at this point; an object of another class
    // ends with just those.
    KZelSkin* skin = KZelCheckedCast<KZelSkin>(&object);
    if (!skin)
        return written;
    KZel& zel = *writer.mZel;
    zel.FieldWriteD("Link_DeformAcuracy", skin->GetDeformAccuracy());
    // Files for 2011 or earlier end with the accuracy; the skinning type, indices and blend
    // weights are for later years.
    if (writer.GetFileVersionYear() <= 2011)
        return written;
    // The skinning type's numeric value is the position in this table, so the order must follow
    // the enumeration. Position 0 has no word, and the field is then left out.
    static const char* const kTypes[] = {nullptr, "Linear", "DualQuaternion", "Blend"};
    const int type = skin->GetSkinningType();
    if (type > 0 && type <= 3)
        zel.FieldWriteC("SkinningType", kTypes[type]);
    const int count = skin->GetControlPointIndicesCount();
    writer.WriteArrayField("Indexes", count, skin->GetControlPointIndices());
    // Blend weights share the count of "Indexes", one per listed control point, and are written
    // for the blend type alone.
    if (type == KZelSkin::eBlend)
        writer.WriteArrayField("BlendWeights", count, skin->GetControlPointBlendWeights());
    return written;
}

bool KZel7ClusterContent(KZelWriterZel7Impl& writer, KZelObject& object)
{
    bool written = WriteVersionAndCommon(writer, object, 100);
    KZelCluster* cluster = KZelCheckedCast<KZelCluster>(&object);
    if (!cluster)
        return written;
    KZel& zel = *writer.mZel;
    // Any other link mode writes no "Mode" field.
    if (cluster->GetLinkMode() == KZelCluster::eAdditive)
        zel.FieldWriteC("Mode", "Additive");
    else if (cluster->GetLinkMode() == KZelCluster::eTotalOne)
        zel.FieldWriteC("Mode", "Total1");
    zel.FieldWriteBegin("UserData");
    zel.FieldWriteS(cluster->GetUserDataID());
    zel.FieldWriteS(cluster->GetUserData());
    zel.FieldWriteEnd();
    const int count = cluster->GetControlPointIndicesCount();
    writer.WriteArrayField("Indexes", count, cluster->GetControlPointIndices());
    writer.WriteArrayField("Weights", count, cluster->GetControlPointWeights());
    KZelXMatrix link, matrix;
    cluster->GetTransformLinkMatrix(link);
    // Inverted once, since both the cluster's own matrix and the associate model's are written
    // relative to the link.
    const KZelXMatrix inverseLink = link.Inverse();
    cluster->GetTransformMatrix(matrix);
    // With a link that moves by (0, 5, 0) and an identity matrix, "Transform" moves by (0, -5, 0).
    // Multiplying "TransformLink" by "Transform" gives the matrix back, so the two fields must be
    // kept together.
    WriteMatrix(zel, "Transform", inverseLink * matrix);
    WriteMatrix(zel, "TransformLink", link);
    // The block appears only when a node is connected as the associate model. From here on the
    // matrix variable is reused, so the cluster's own transform has to be written before.
    if (cluster->SrcModelReference.IsValid() && cluster->SrcModelReference.GetSrcObject(KZelNode::ClassId, 0)) {
        cluster->GetTransformAssociateModelMatrix(matrix);
        zel.FieldWriteBegin("AssociateModel");
        zel.FieldWriteBlockBegin();
        WriteMatrix(zel, "Transform", inverseLink * matrix);
        zel.FieldWriteBlockEnd();
        zel.FieldWriteEnd();
    }
    if (cluster->IsTransformParentSet()) {
        cluster->GetTransformParentMatrix(matrix);
        // Unlike the matrices above, this one is written as it is, not relative to the link.
        WriteMatrix(zel, "TransformParent", matrix);
    }
    return written;
}

bool KZel7BlendShapeChannelContent(KZelWriterZel7Impl& writer, KZelObject& object)
{
    bool written = WriteVersionAndCommon(writer, object, 100);
    KZelBlendShapeChannel* channel = KZelCheckedCast<KZelBlendShapeChannel>(&object);
    if (!channel)
        return written;
    writer.mZel->FieldWriteD("DeformPercent", channel->DeformPercent.Get());
    // One weight per target shape, whatever number is stored. Three shapes with stored weights 50
    // and 100 give 50, 100, 0; weights beyond the last shape are dropped.
    std::vector<double> weights(static_cast<size_t>(channel->GetTargetShapeCount()), 0.0);
    const double* full = channel->GetTargetShapeFullWeights();
    for (int i = 0; full && i < static_cast<int>(weights.size()) && i < channel->GetTargetShapeFullWeightsCount(); ++i)
        weights[i] = full[i];
    writer.WriteArrayField("FullWeights", static_cast<int>(weights.size()), weights.data());
    return written;
}

bool KZel7GeometryWeightedMapContent(KZelWriterZel7Impl& writer, KZelObject& object)
{
    KZelGeometryWeightedMap* map = KZelCheckedCast<KZelGeometryWeightedMap>(&object);
    // Without a map or values the record is still written, with both counts 0, and the function
    // returns true.
    const KZelWeightedMapping* mapping = map ? map->GetValues() : nullptr;
    typedef KZelWeightedMapping M;
    KZel& zel = *writer.mZel;
    zel.FieldWriteI("Version", 100);
    const int sources = mapping ? mapping->GetElementCount(M::eSource) : 0;
    zel.FieldWriteI("SourceCount", sources);
    zel.FieldWriteI("DestinationCount", mapping ? mapping->GetElementCount(M::eDestination) : 0);
    for (int i = 0; i < sources; ++i) {
        const int relations = mapping->GetRelationCount(M::eSource, i);
        // Sources without relations are left out, so the record stores the source index and
        // readers cannot count on consecutive ones.
        if (relations <= 0)
            continue;
        zel.FieldWriteBegin("IndexMapping");
        zel.FieldWriteI(i);
        zel.FieldWriteI(relations);
        // The relation count stands before the pairs. Source 4 related to 7 with 0.25 and to 9
        // with 0.75 is written as 4, 2, 7, 0.25, 9, 0.75.
        for (int r = 0; r < relations; ++r) {
            const M::KElement& element = const_cast<M*>(mapping)->GetRelation(M::eSource, i, r);
            zel.FieldWriteI(element.mIndex);
            zel.FieldWriteD(element.mWeight);
        }
        zel.FieldWriteEnd();
    }
    return true;
}

} // namespace zelsdk_2012_0
