// Splitting a mesh into one mesh per material, and the layer elements that the parts fill
// corner by corner.

#include "geometry/conversion/kzelgeometryconverter.h"

#include "core/kredblacktree.h"
#include "geometry/conversion/kzelgeometryconverterinternal.h"
#include "geometry/kzellayer.h"
#include "geometry/kzelmesh.h"
#include "scene/kzelnode.h"
#include "scene/kzelscene.h"

#include <string>
#include <vector>

namespace zelsdk_2012_0 {

using namespace zelconversion;

namespace {

// Splits a mesh whose materials are mapped by polygon into one part for each of the node's
// materials, plus one more when some polygon names none of them. The split first creates the parts
// and gives each a layer 0 with elements modelled on the source's, then walks the source's
// polygons once, copying each valid one into its part and appending its normals, colours, UVs and
// user data. Values are matched by position, so the part's elements must exist before its first
// corner arrives, and points, corners and polygons must be added in the same order as their
// values.
typedef KZelLayerElement E;

/// The UV channels the parts carry: 14 to 29 (the last channel stays behind).
constexpr int kFirstUVChannel = E::eDiffuseTextures;
// Inclusive: both loops over the channels run with <=, so this channel is carried as well.
constexpr int kLastUVChannel = E::eDisplacementTextures;

// True for eIndex as well as eIndexToDirect, whereas ValuePosition looks a position up only for
// eIndexToDirect.
bool ThroughIndices(const KZelLayerElement* element)
{
    return element->GetReferenceMode() == E::eIndex || element->GetReferenceMode() == E::eIndexToDirect;
}

/// The position of a source value: through the index array in index-to-direct mode (-1 past
/// its end), else the position itself.
int ValuePosition(const KZelLayerElement* element, const KZelLayerElementArray* indices, int position)
{
    // With indices 0, 0, 1, 1, position 2 gives 1 in index-to-direct mode; in the other modes it
    // stays 2.
    if (element->GetReferenceMode() != E::eIndexToDirect)
        return position;
    if (!indices || position < 0 || position >= indices->GetCount())
        return -1;
    // GetAt writes through a pointer to a buffer pointer, hence the extra variable; a failed read
    // gives -1, the same answer as a position outside the array.
    int value = -1;
    void* buffer = &value;
    return indices->GetAt(position, &buffer, eZelTypeInt) ? value : -1;
}

/// Records a value appended at position in the target's index array, when it has one.
void AddIndex(const KZelLayerElement* target, KZelLayerElementArray* indices, int position)
{
    if (ThroughIndices(target) && indices)
        indices->Add(&position, eZelTypeInt);
}

/// One slot of both layers 0, with the source's and the target's arrays.
struct KCarried
{
    // Append uses both mDirect arrays unchecked, so it may run only after CarriedOf returned true.
    // Either mIndex may be null: ValuePosition and AddIndex both test for it.
    const KZelLayerElement* mSource;
    KElementArrays mSourceArrays;
    const KZelLayerElement* mTarget;
    KElementArrays mTargetArrays;

    /// Appends the source's value at a position (zero for one outside its values).
    void Append(int position) const
    {
        // Cleared first, so that a read that writes nothing still appends a zero value. Leaving
        // the append out instead would shift the values of the later corners.
        alignas(16) unsigned char value[16 * sizeof(double)] = {};
        void* buffer = value;
        mSourceArrays.mDirect->GetAt(ValuePosition(mSource, mSourceArrays.mIndex, position), &buffer,
                                     mSourceArrays.mDirect->GetDataType());
        // Shared values are not merged: source indices 0, 0, 1 read in turn append three direct
        // values, and an indexed target gets the indices 0, 1, 2.
        const int at = mTargetArrays.mDirect->Add(value, mTargetArrays.mDirect->GetDataType());
        if (at >= 0)
            AddIndex(mTarget, mTargetArrays.mIndex, at);
    }
};

/// A carried slot when both layers hold an element there.
bool CarriedOf(const KZelLayer* source, KZelLayer* target, const KSlot& slot, KCarried& carried)
{
    // On a false return the struct may be half filled, so the caller must not use it.
    carried.mSource = source->GetLayerElementOfType(slot.mType, slot.mUV);
    carried.mTarget = target->GetLayerElementOfType(slot.mType, slot.mUV);
    if (!carried.mSource || !carried.mTarget)
        return false;
    carried.mSourceArrays = ArraysOf(source, slot);
    carried.mTargetArrays = ArraysOf(target, slot);
    return carried.mSourceArrays.mDirect && carried.mTargetArrays.mDirect;
}

/// What one corner (or the polygon) brings to one element or user-data column.
template <typename AppendAt>
void Carry(const KZelLayerElement* source, const KZelLayerElement* target, const KZelMesh* mesh, int polygon,
           int vertexInPolygon, int polygonVertex, bool existingControlPoint, bool perPolygon, AppendAt append)
{
    // An element is carried only while source and target agree on the mapping; otherwise nothing
    // is appended.
    auto both = [&](E::EMappingMode mapping) {
        return source->GetMappingMode() == mapping && target->GetMappingMode() == mapping;
    };
    // Corner values and polygon values come from separate calls. Returning here keeps the
    // per-polygon call from appending a corner's value a second time.
    if (perPolygon) {
        if (both(E::eByPolygon))
            append(polygon);
        return;
    }
    // A by-vertex element needs one value for each point of the part, so a corner that reuses a
    // point adds nothing. The source value is found by the corner's control point, not by its
    // polygon-vertex position.
    if (!existingControlPoint && both(E::eByVertice))
        append(mesh->GetPolygonVertex(polygon, vertexInPolygon));
    if (both(E::eByPolygonVertex))
        append(polygonVertex);
}

// Makes an element of the same kind on the target, ready to be filled by Carry. It returns null
// when the creation fails.
template <typename Element>
Element* NewElementLike(KZelMesh* target, const KZelLayerElement& source)
{
    Element* element = Element::Create(target, "");
    if (!element)
        return nullptr;
    // The cast limits the assignment to the base class, which answers for the mapping and
    // reference modes that Carry compares; the typed value arrays are not part of it.
    static_cast<KZelLayerElement&>(*element) = source;
    element->SetName(source.GetName());
    return element;
}

/// The material index of each polygon, for splitting: -1 where none is given.
int PolygonMaterial(const KZelLayerElementMaterial* materials, int polygon)
{
    // In direct mode polygon p uses material p. Otherwise the index array decides, and a polygon
    // past its end has no material.
    if (materials->GetReferenceMode() == E::eDirect)
        return polygon;
    const KZelLayerElementArrayTemplate<int>& indices = materials->GetIndexArray();
    return polygon < indices.GetCount() ? indices.GetAt(polygon) : -1;
}

/// Whether every corner of the polygon names a control point.
bool CornersInside(const KZelMesh* mesh, int polygon)
{
    // The caller uses the corners as indices into the control points, so a polygon with a corner
    // below 0 or at the point count must be left out as a whole.
    const int points = mesh->GetControlPointsCount();
    for (int k = 0; k < mesh->GetPolygonSize(polygon); ++k) {
        const int point = mesh->GetPolygonVertex(polygon, k);
        if (point < 0 || point >= points)
            return false;
    }
    return true;
}

/// The other nodes that use the mesh.
std::vector<KZelNode*> OtherUsers(const KZelMesh* mesh, const KZelNode* node)
{
    std::vector<KZelNode*> users;
    for (int i = 0; i < mesh->GetDstObjectCount(KZelNode::ClassId); ++i) {
        auto* user = KZelCheckedCast<KZelNode>(mesh->GetDstObject(KZelNode::ClassId, i));
        if (user && user != node)
            users.push_back(user);
    }
    return users;
}

/// A mesh made from some polygons of the source, and where each source point went.
struct KPart
{
    // The map goes from a source point to its index in this part. Each part has its own, so a
    // point on the border of two materials is copied into both parts.
    KZelMesh* mMesh;
    KMap<int, int> mPoints;
};

} // namespace

// Copies one value of a user-data column to the end of the target's column and returns the
// position it took, or -1 when nothing was appended. Both columns must hold the same type.
int AppendUserDataValue(const KZelLayerElementUserData* source, KZelLayerElementUserData* target, int column,
                        int position)
{
    if (!source || !target || column < 0 || column >= source->GetDirectArrayCount())
        return -1;
    const KZelLayerElementArray* from = source->GetDirectArrayVoid(column);
    KZelLayerElementArray* to = target->GetDirectArrayVoid(column);
    if (!from || !to || from->GetDataType() != to->GetDataType())
        return -1;
    // Just these four types are copied; the local buffer is sized for the largest of them, a
    // double.
    switch (source->GetDataType(column).GetType()) {
    case eZelTypeBool:
    case eZelTypeInt:
    case eZelTypeFloat:
    case eZelTypeDouble:
        break;
    default:
        return -1;
    }
    // The count before the append is the new value's position.
    const int count = to->GetCount();
    alignas(8) unsigned char value[sizeof(double)] = {};
    void* buffer = value;
    from->GetAt(position, &buffer, from->GetDataType());
    return to->Add(value, to->GetDataType()) < 0 ? -1 : count;
}

// Prepares layer 0 of a part with the kinds of element the source's layer 0 has. Values follow
// later through SetLayerElements, apart from the material, which is complete here but for its
// index. It returns false when either mesh has no layer 0 to work with.
bool KZelGeometryConverter::CreateAndCopyLayerElement(KZelMesh* target, KZelMesh* source)
{
    const KZelLayer* from = source ? source->GetLayer(0) : nullptr;
    // Only a target with no layers gets a new one, so that an existing layer 0 is filled rather
    // than joined by another.
    if (from && target && target->GetLayerCount() == 0)
        target->CreateLayer();
    KZelLayer* to = target ? target->GetLayer(0) : nullptr;
    if (!from || !to)
        return false;
    if (const KZelLayerElementNormal* normals = from->GetNormals())
        to->SetNormals(NewElementLike<KZelLayerElementNormal>(target, *normals));
    if (const KZelLayerElementMaterial* materials = from->GetMaterials()) {
        if (KZelLayerElementMaterial* made = NewElementLike<KZelLayerElementMaterial>(target, *materials)) {
            // A part has a single material, so the by-polygon mapping is replaced by one index for
            // the whole mesh. The 0 is a placeholder that SplitMeshPerMaterial overwrites with the
            // part's number.
            made->SetMappingMode(E::eAllSame);
            made->SetReferenceMode(E::eIndexToDirect);
            made->GetIndexArray().Clear();
            made->GetIndexArray().Add(0);
            to->SetMaterials(made);
        }
    }
    if (const KZelLayerElementVertexColor* colors = from->GetVertexColors())
        to->SetVertexColors(NewElementLike<KZelLayerElementVertexColor>(target, *colors));
    if (const KZelLayerElementUserData* userData = from->GetUserData()) {
        if (KZelLayerElementUserData* made = KZelLayerElementUserData::Create(target, *userData)) {
            static_cast<KZelLayerElement&>(*made) = *userData;
            made->SetName(userData->GetName());
            // The element is created from the source's own, so its indices and columns are emptied
            // here. SetLayerElements appends, and anything left in front would shift the part's
            // values.
            made->GetIndexArray().Clear();
            made->ResizeAllDirectArrays(0);
            to->SetUserData(made);
        }
    }
    for (int channel = kFirstUVChannel; channel <= kLastUVChannel; ++channel) {
        const E::ELayerElementType type = static_cast<E::ELayerElementType>(channel);
        if (const KZelLayerElementUV* uvs = from->GetUVs(type))
            to->SetUVs(NewElementLike<KZelLayerElementUV>(target, *uvs), type);
    }
    return true;
}

// Appends what one source corner, or with perPolygon one source polygon, brings to the target's
// normals, colours, user data and UVs. The caller must run it once for each corner in the order
// the corners are added, and once more for the polygon. existingControlPoint tells that the corner
// reuses a point whose by-vertex values are already there.
bool KZelGeometryConverter::SetLayerElements(KZelMesh* target, KZelMesh* source, int polygon, int vertexInPolygon,
                                             int polygonVertex, bool existingControlPoint, bool perPolygon)
{
    if (!target || !source)
        return false;
    KZelLayer* to = target->GetLayer(0);
    const KZelLayer* from = source->GetLayer(0);
    // Without a layer 0 on both sides there is nothing to carry, which counts as success; only a
    // null mesh fails.
    if (!to || !from)
        return true;
    auto carry = [&](const KSlot& slot) {
        KCarried carried;
        if (!CarriedOf(from, to, slot, carried))
            return;
        Carry(carried.mSource, carried.mTarget, source, polygon, vertexInPolygon, polygonVertex,
              existingControlPoint, perPolygon, [&](int position) { carried.Append(position); });
    };
    carry(KSlot{E::eNormal, false});
    carry(KSlot{E::eVertexColor, false});

    const KZelLayerElementUserData* sourceData = from->GetUserData();
    KZelLayerElementUserData* targetData = to->GetUserData();
    if (sourceData && targetData) {
        const KZelLayerElementArray* sourceIndices = &sourceData->GetIndexArray();
        // Each column has its own direct array, so the value is appended column by column, all
        // from the same source position.
        for (int column = 0; column < sourceData->GetDirectArrayCount(); ++column) {
            Carry(sourceData, targetData, source, polygon, vertexInPolygon, polygonVertex, existingControlPoint,
                  perPolygon, [&](int position) {
                      const int at = AppendUserDataValue(sourceData, targetData, column,
                                                         ValuePosition(sourceData, sourceIndices, position));
                      if (at != -1)
                          AddIndex(targetData, &targetData->GetIndexArray(), at);
                  });
        }
    }

    for (int channel = kFirstUVChannel; channel <= kLastUVChannel; ++channel)
        carry(KSlot{static_cast<E::ELayerElementType>(channel), true});
    return true;
}

// Adds the parts to the node beside the source mesh, which this method leaves in place. True also
// means that no split was needed; false can come after some parts were already attached.
bool KZelGeometryConverter::SplitMeshPerMaterial(KZelMesh* mesh)
{
    KZelNode* node = mesh ? mesh->GetNode(0) : nullptr;
    // The material layers read are the node's geometry's: they must be this mesh's.
    if (!node || node->GetGeometry() != mesh || mesh->GetLayerCount(E::eMaterial) >= 2)
        return false;
    const KZelLayer* layer = mesh->GetLayer(0, E::eMaterial);
    const KZelLayerElementMaterial* materials = layer ? layer->GetMaterials() : nullptr;
    // Without a by-polygon material there is no choice to make between polygons, so the mesh stays
    // whole.
    if (!materials || materials->GetMappingMode() != E::eByPolygon)
        return true;
    const int materialCount = node->GetMaterialCount();
    // With two materials and polygons naming 0, 1 and 5, the loop raises the count to 3 and stops
    // at the first such polygon, since one extra part takes them all.
    int count = materialCount;
    for (int p = 0; p < mesh->GetPolygonCount(); ++p) {
        const int material = PolygonMaterial(materials, p);
        // Polygons without a material, or naming none of the node's, share one more part.
        if (material < 0 || material >= materialCount) {
            ++count;
            break;
        }
    }
    if (count <= 1)
        return true;

    // Gathered before the parts are made, so that each part can be attached to the same nodes as
    // the source mesh.
    const std::vector<KZelNode*> users = OtherUsers(mesh, node);
    std::vector<KPart> parts(static_cast<size_t>(count));
    for (int i = 0; i < count; ++i) {
        const std::string name = std::string(node->GetName()) + "_" + std::to_string(i);
        KZelMesh* part = KZelMesh::Create(mManager, name.c_str());
        if (!part)
            return false;
        parts[static_cast<size_t>(i)].mMesh = part;
        node->AddNodeAttribute(part);
        for (KZelNode* user : users)
            user->AddNodeAttribute(part);
        CreateAndCopyLayerElement(part, mesh);
        const KZelLayer* partLayer = part->GetLayer(0);
        // Part i uses material i of the node. The extra part gets the number just past the node's
        // last material.
        if (KZelLayerElementMaterial* partMaterials = partLayer ? part->GetLayer(0)->GetMaterials() : nullptr) {
            partMaterials->GetIndexArray().Clear();
            partMaterials->GetIndexArray().Add(i);
        }
    }

    // Runs over the source's polygon vertices, the position by which by-polygon-vertex values are
    // found.
    int j = 0;
    for (int p = 0; p < mesh->GetPolygonCount(); ++p) {
        const int size = mesh->GetPolygonSize(p);
        if (!CornersInside(mesh, p)) {
            // A skipped polygon still takes up positions: after a skipped quad at the start, the
            // next polygon's corners begin at 4.
            j += size;
            continue;
        }
        const int material = PolygonMaterial(materials, p);
        // A material outside the node's range goes to the last part. The counting loop above added
        // that part under the same condition, so it cannot be a real material's part.
        KPart& part = parts[static_cast<size_t>(material >= 0 && material < materialCount ? material : count - 1)];
        part.mMesh->BeginPolygon(-1, -1, -1, false);
        bool reused = false;
        for (int k = 0; k < size; ++k, ++j) {
            const int old = mesh->GetPolygonVertex(p, k);
            const KMap<int, int>::RecordType* known = part.mPoints.Find(old);
            reused = known != nullptr;
            // A new point takes the part's current point count as its index, so points are
            // numbered by first use: source points 7, 3, 7 become 0, 1, 0. By-vertex values are
            // appended in that same order.
            int point = known ? known->GetValue() : part.mMesh->GetControlPointsCount();
            if (!known) {
                if (!part.mPoints.Insert(old, point).mFirst)
                    return false;
                part.mMesh->SetControlPointAt(mesh->GetControlPointAt(old), point);
            }
            part.mMesh->AddPolygon(point, -1);
            SetLayerElements(part.mMesh, mesh, p, k, j, reused, false);
        }
        part.mMesh->EndPolygon();
        // The by-polygon values are added once, after the corners. The corner arguments and the
        // reuse flag have no effect in this mode.
        SetLayerElements(part.mMesh, mesh, p, 0, 0, reused, true);
    }
    return true;
}

// A mesh that cannot be split makes the result false but does not stop the others from being
// split.
bool KZelGeometryConverter::SplitMeshesPerMaterial(KZelScene* scene)
{
    if (!scene)
        return false;
    bool all = true;
    // Read once before the loop, because splitting creates further meshes that must not lengthen
    // it.
    const int count = scene->GetSrcObjectCount(KZelMesh::ClassId);
    for (int i = 0; i < count; ++i) {
        if (!SplitMeshPerMaterial(KZelCheckedCast<KZelMesh>(scene->GetSrcObject(KZelMesh::ClassId, i))))
            all = false;
    }
    return all;
}

} // namespace zelsdk_2012_0
