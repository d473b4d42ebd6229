// The version-5 writer's geometry: the fields of meshes, NURBS and patches in the layout
// before version 6, with what every geometry carries first (materials, textures, shapes and
// texture layers).

#include "fileio/kzel.h"
#include "formats/native/kzelwriterzelimpl.h"
#include "formats/native/kzelzel5geometry.h"
#include "formats/native/kzelzel5rigging.h"
#include "geometry/conversion/kzelgeometryconverter.h"
#include "geometry/kzelblendshape.h"
#include "geometry/kzelblendshapechannel.h"
#include "geometry/kzellayer.h"
#include "geometry/kzelmesh.h"
#include "geometry/kzelnurb.h"
#include "geometry/kzelpatch.h"
#include "geometry/kzelshape.h"
#include "geometry/kzelsurfacematerial.h"
#include "geometry/kzeltexture.h"
#include "math/kzelxmatrix.h"

#include <cmath>
#include <vector>

namespace zelsdk_2012_0 {

namespace {

// Writes meshes, NURBS and patches in the version-5 layout. WriteGeometry picks the writer by
// attribute type; that writer first sends out the attachments, which are materials, textures,
// links, shapes and texture layers, and then its own fields. Points are passed through the
// geometry's pivot matrix on the way, so the file holds them with the pivot applied. The geometry
// itself is only read, and a NURBS surface that asks for flipping is written from a temporary
// copy. Without control points a mesh writes nothing and a surface only its type.
typedef KZelLayerElement E;
// Textures and UVs are looked up in this one channel throughout.
const E::ELayerElementType kDiffuse = E::eDiffuseTextures;

KZelXMatrix PivotOf(const KZelGeometry& geometry)
{
    KZelXMatrix pivot;
    geometry.GetPivot(pivot);
    return pivot;
}

// An empty list still produces the field, just without values.
void WriteInts(KZel& zel, const char* name, const std::vector<int>& values)
{
    zel.FieldWriteBegin(name);
    for (int value : values)
        zel.FieldWriteI(value);
    zel.FieldWriteEnd();
}

// The fourth component is dropped; the NURBS writer adds it itself.
void WriteXYZ(KZel& zel, const KZelVector4& v)
{
    zel.FieldWriteD(v[0]);
    zel.FieldWriteD(v[1]);
    zel.FieldWriteD(v[2]);
}

/// The layers holding diffuse textures, in order.
std::vector<int> TextureLayers(const KZelLayerContainer& container)
{
    std::vector<int> layers;
    for (int i = 0; i < container.GetLayerCount(); ++i) {
        // An element counts even when it holds no textures. The indices come out in ascending
        // order, so the first entry is the lowest such layer.
        if (container.GetLayer(i)->GetTextures(kDiffuse))
            layers.push_back(i);
    }
    return layers;
}

// Searches the layers in order and returns the first element the given getter finds, or null when
// no layer has one. The getter is a member pointer, so the same loop serves normals and vertex
// colours.
template <typename Element>
const Element* FirstWith(const KZelLayerContainer& container, const Element* (KZelLayer::*get)() const)
{
    for (int i = 0; i < container.GetLayerCount(); ++i) {
        if (const Element* element = (container.GetLayer(i)->*get)())
            return element;
    }
    return nullptr;
}

// ---------------------------------------------------------------------------------------
// Texture layers

/// One "LayerTextureInfo" block; false when the element cannot be written.
bool WriteLayerTextureInfo(KZel& zel, KZelGeometryBase& container, int layerIndex)
{
    KZelLayer* layer = container.GetLayer(layerIndex);
    KZelLayerElementTexture* textures = layer ? layer->GetTextures(kDiffuse) : nullptr;
    if (!textures)
        return false;
    KZelMesh* mesh = KZelCheckedCast<KZelMesh>(&container);
    const E::EMappingMode mapping = textures->GetMappingMode();
    const KZelLayerElementArrayTemplate<int>& indices = textures->GetIndexArray();
    // All conditions are checked before the first field is begun, so a refusal leaves no
    // half-written block. Only indexed textures pass, with one index per polygon on a mesh, at
    // most one index for the whole surface, or no mapping. A mesh of 6 polygons with 5 indices is
    // refused.
    const bool writable = textures->GetReferenceMode() == E::eIndexToDirect &&
                          (mapping == E::eNoMappingInformation ||
                           (mapping == E::eAllSame && indices.GetCount() <= 1) ||
                           (mapping == E::eByPolygon && mesh && indices.GetCount() == mesh->GetPolygonCount()));
    if (!writable)
        return false;
    zel.FieldWriteBegin("LayerTextureInfo");
    zel.FieldWriteBlockBegin();
    zel.FieldWriteI("TextureBlendMode", static_cast<int>(textures->GetBlendMode()));
    // The code follows the mapping: 6 by polygon, 2 for one texture throughout, 0 for no mapping.
    zel.FieldWriteI("TextureMode", mapping == E::eByPolygon ? 6 : mapping == E::eAllSame ? 2 : 0);
    zel.FieldWriteI("TextureIdCount", indices.GetCount());
    const int textureCount = textures->GetDirectArray().GetCount();
    zel.FieldWriteBegin("TextureId");
    for (int i = 0; i < indices.GetCount(); ++i) {
        const int index = indices.GetAt(i);
        // An index outside the texture list becomes 0 and is not skipped, so the list keeps the
        // length announced in "TextureIdCount". With 3 textures, both -1 and 3 are written as 0.
        zel.FieldWriteI(index >= 0 && index < textureCount ? index : 0);
    }
    zel.FieldWriteEnd();

    if (const KZelLayerElementUV* uvs = layer->GetUVs(kDiffuse)) {
        const int points = container.GetControlPointsCount();
        const int corners = mesh ? mesh->GetPolygonVertexCount() : -1;
        const E::EReferenceMode reference = uvs->GetReferenceMode();
        // The number of entries the mapping goes through: the indices when there are any to
        // follow, otherwise the UVs themselves. It has to match the points or the polygon corners
        // exactly.
        const int through =
            reference == E::eIndexToDirect ? uvs->GetIndexArray().GetCount() : uvs->GetDirectArray().GetCount();
        // Stays 0 when mapping, reference mode or count do not fit, and then no UVs follow. A cube
        // with 8 points and 24 corners, whose 24 indices by polygon vertex share 14 UVs, gets code
        // 8, "UVCount" 14 and "UVIdCount" 24. Eight direct UVs by point would get code 3.
        int code = 0;
        if (reference == E::eDirect || reference == E::eIndexToDirect) {
            if (uvs->GetMappingMode() == E::eByVertice && through == points)
                code = reference == E::eDirect ? 3 : 4;
            else if (uvs->GetMappingMode() == E::eByPolygonVertex && mesh && through == corners)
                code = reference == E::eDirect ? 7 : 8;
        }
        zel.FieldWriteI("UVMode", code);
        if (code != 0) {
            const KZelLayerElementArrayTemplate<KZelVector2>& direct = uvs->GetDirectArray();
            zel.FieldWriteI("UVCount", direct.GetCount());
            zel.FieldWriteBegin("UV");
            for (int i = 0; i < direct.GetCount(); ++i) {
                const KZelVector2 uv = direct.GetAt(i);
                zel.FieldWriteD(uv[0]);
                zel.FieldWriteD(uv[1]);
            }
            zel.FieldWriteEnd();
            // Codes 4 and 8 are the indexed forms; 3 and 7 have one UV per point or corner and
            // need no index list.
            if (code == 4 || code == 8) {
                const KZelLayerElementArrayTemplate<int>& ids = uvs->GetIndexArray();
                zel.FieldWriteI("UVIdCount", ids.GetCount());
                zel.FieldWriteBegin("UVId");
                for (int i = 0; i < ids.GetCount(); ++i) {
                    const int id = ids.GetAt(i);
                    // As with the texture indices, an index out of range becomes 0 so that the
                    // count stays right.
                    zel.FieldWriteI(id >= 0 && id < direct.GetCount() ? id : 0);
                }
                zel.FieldWriteEnd();
            }
        }
    }
    zel.FieldWriteBlockEnd();
    zel.FieldWriteEnd();
    return true;
}

// Writes one block per texture layer that remains. "LayerIndex" counts these blocks, not the
// container's layers: a mesh with textures on layers 0 and 2 writes one block with index 0 for
// layer 2, while a patch writes two, with indices 0 and 1.
void WriteGeometryLayers(KZel& zel, KZelGeometryBase& container)
{
    const std::vector<int> layers = TextureLayers(container);
    // A mesh carries its first texture layer in its own fields.
    const size_t first = KZelCheckedCast<KZelMesh>(&container) ? 1 : 0;
    // Adding first on the left avoids subtracting from an unsigned size, which would wrap around
    // for a mesh without texture layers.
    for (size_t r = 0; r + first < layers.size(); ++r) {
        zel.FieldWriteBegin("GeometryLayer");
        zel.FieldWriteBlockBegin();
        zel.FieldWriteI("LayerIndex", static_cast<int>(r));
        // If the element is refused, the block stays and holds only its index, so the numbering of
        // the later layers does not shift.
        WriteLayerTextureInfo(zel, container, layers[r + first]);
        zel.FieldWriteBlockEnd();
        zel.FieldWriteEnd();
    }
}

// ---------------------------------------------------------------------------------------
// Shapes

/// The points of the shape that differ from the base; false when the shape counts as
/// unchanged (other point count, or no difference).
bool FindChangedPoints(const KZelVector4* shape, const KZelVector4* base, int count, std::vector<int>& changed)
{
    // Cleared first, so the result never mixes with what the caller's vector held. Both arrays
    // must have at least count points. Only x, y and z are compared, and exactly, so a change in
    // the fourth component alone goes unnoticed.
    changed.clear();
    for (int i = 0; i < count; ++i) {
        bool same = true;
        for (int c = 0; c < 3; ++c)
            same = same && shape[i][c] == base[i][c];
        if (!same)
            changed.push_back(i);
    }
    return !changed.empty();
}

// Writes a shape as the indices of its moved points and their offsets from the base. The lists run
// in parallel: entry n of "Vertices", and of "Normals" on a mesh, belongs to entry n of "Indexes".
void WriteShape(KZel& zel, KZelShape& shape, const char* name, KZelGeometry& base)
{
    const int count = base.GetControlPointsCount();
    std::vector<int> changed;
    // The point counts are compared first, because FindChangedPoints reads count points from both
    // arrays.
    const bool moved = shape.GetControlPointsCount() == count &&
                       FindChangedPoints(shape.GetControlPoints(), base.GetControlPoints(), count, changed);
    // A shape without changes keeps a single entry for point 0, so its lists are never empty.
    if (!moved)
        changed.assign(1, 0);
    const KZelXMatrix pivot = PivotOf(base);
    zel.FieldWriteBegin("Shape");
    zel.FieldWriteS(name);
    zel.FieldWriteBlockBegin();
    WriteInts(zel, "Indexes", changed);
    zel.FieldWriteBegin("Vertices");
    for (int index : changed) {
        KZelVector4 offset;
        if (moved)
            offset = pivot.MultT(shape.GetControlPoints()[index]) - pivot.MultT(base.GetControlPoints()[index]);
        WriteXYZ(zel, offset);
    }
    zel.FieldWriteEnd();
    if (KZelCheckedCast<KZelMesh>(&base)) {
        // ShapeNormals returns only normals that are stored directly, one per control point, so a
        // point index can be used on them as it is.
        const KZelLayerElementNormal* baseNormals = KZel5Geometry::ShapeNormals(base);
        const KZelLayerElementNormal* shapeNormals = KZel5Geometry::ShapeNormals(shape);
        zel.FieldWriteBegin("Normals");
        for (int index : changed) {
            KZelVector4 offset;
            // If either side lacks such normals, an entry is still written for each index, which
            // keeps "Normals" as long as "Indexes".
            if (moved && baseNormals && shapeNormals)
                offset = pivot.MultT(shapeNormals->GetDirectArray().GetAt(index)) -
                         pivot.MultT(baseNormals->GetDirectArray().GetAt(index));
            WriteXYZ(zel, offset);
        }
        zel.FieldWriteEnd();
    }
    zel.FieldWriteBlockEnd();
    zel.FieldWriteEnd();
}

void WriteShapes(KZel& zel, KZelGeometry& geometry)
{
    // Only the first blend shape of the geometry is looked at. Asking by deformer type is what
    // makes the cast valid.
    KZelBlendShape* blendShape =
        static_cast<KZelBlendShape*>(geometry.GetDeformer(0, KZelDeformer::eBlendShape));
    if (!blendShape)
        return;
    for (int c = 0; c < blendShape->GetBlendShapeChannelCount(); ++c) {
        KZelBlendShapeChannel* channel = blendShape->GetBlendShapeChannel(c);
        // Each channel contributes its first target shape and no further ones; a channel without
        // targets is passed over.
        KZelShape* shape = channel && channel->GetTargetShapeCount() > 0 ? channel->GetTargetShape(0) : nullptr;
        if (shape)
            WriteShape(zel, *shape, shape->GetName(), geometry);
    }
}

/// Materials, textures, shapes and texture layers, ahead of the geometry's own fields. The
/// materials are those of the nodes of owner (a flipped copy belongs to no node).
void WriteGeometryAttachments(KZelWriterZelImpl& writer, KZelGeometry& geometry, KZelGeometry& owner)
{
    KZel& zel = *writer.mZel;
    const int materials = owner.GMC(0, nullptr);
    for (int i = 0; i < materials; ++i) {
        if (KZelSurfaceMaterial* material = static_cast<KZelSurfaceMaterial*>(owner.GM(i, 0, nullptr)))
            KZel5Shading::WriteMaterial(writer, *material);
    }
    // The textures come from geometry, not from owner; the two differ only for a flipped NURBS
    // copy.
    for (int l = 0; l < geometry.GetLayerCount(); ++l) {
        const int textures = geometry.GTC(static_cast<unsigned int>(l), kDiffuse);
        for (int t = 0; t < textures; ++t) {
            void* texture = geometry.GT(t, static_cast<unsigned int>(l), kDiffuse);
            if (texture)
                KZel5Shading::WriteTexture(writer, *static_cast<KZelTexture*>(texture));
        }
    }
    // The links are taken from owner as well, while shapes and texture layers come from geometry,
    // whose points are the ones being written.
    KZel5WriteGeometryLinks(zel, owner);
    WriteShapes(zel, geometry);
    WriteGeometryLayers(zel, geometry);
}

// ---------------------------------------------------------------------------------------
// Meshes

void WriteMaterialAssignation(KZel& zel, KZelMesh& mesh)
{
    // Only layer 0 is consulted; a material element on a higher layer has no effect here.
    const KZelLayer* layer = mesh.GetLayer(0);
    const KZelLayerElementMaterial* element = layer ? layer->GetMaterials() : nullptr;
    const E::EMappingMode mapping = element ? element->GetMappingMode() : E::eAllSame;
    // Stays 1 for a mesh without a material element and for any mapping other than by point or by
    // polygon, both of which are written as "AllSame".
    int n = 1;
    if (mapping == E::eByVertice) {
        zel.FieldWriteS("MaterialAssignation", "ByVertice");
        n = mesh.GetControlPointsCount();
    } else if (mapping == E::eByPolygon) {
        zel.FieldWriteS("MaterialAssignation", "ByPolygon");
        n = mesh.GetPolygonCount();
    } else {
        zel.FieldWriteS("MaterialAssignation", "AllSame");
    }
    const int materials = mesh.GMC(0, nullptr);
    KZelLayerElementArrayTemplate<int>* indices = nullptr;
    // The element is tested first because it may be null. The index array is used only if the call
    // succeeds and also fills the pointer.
    const bool indexed =
        element && element->GetReferenceMode() != E::eDirect && mesh.GetMaterialIndices(&indices) && indices;
    zel.FieldWriteBegin("Materials");
    // Exactly n values are written. Without materials they are all 0; with indices a short list is
    // filled up with 0, so indices 1 2 on four polygons give 1 2 0 0. Without indices the last
    // material is used, which is 2 when there are three.
    for (int i = 0; i < n; ++i) {
        if (materials == 0)
            zel.FieldWriteI(0);
        else if (indexed)
            zel.FieldWriteI(i < indices->GetCount() ? indices->GetAt(i) : 0);
        else
            zel.FieldWriteI(materials - 1);
    }
    zel.FieldWriteEnd();
}

void WriteTextureAssignment(KZel& zel, KZelMesh& mesh)
{
    const KZelLayerElementTexture* textures = nullptr;
    // Finds the first layer with diffuse textures, the same one that WriteGeometryLayers skips for
    // a mesh.
    for (int i = 0; !textures && i < mesh.GetLayerCount(); ++i)
        textures = mesh.GetLayer(i)->GetTextures(kDiffuse);
    if (!textures)
        return;
    if (textures->GetMappingMode() == E::eByPolygon) {
        zel.FieldWriteS("TextureMode", "ByPolygon");
        const KZelLayerElementArrayTemplate<int>& indices = textures->GetIndexArray();
        zel.FieldWriteBegin("TextureId");
        // One value per polygon, with 0 where the index list is too short.
        for (int i = 0; i < mesh.GetPolygonCount(); ++i)
            zel.FieldWriteI(i < indices.GetCount() ? indices.GetAt(i) : 0);
        zel.FieldWriteEnd();
    } else if (textures->GetMappingMode() == E::eAllSame) {
        zel.FieldWriteS("TextureMode", "ByModel");
    }
}

void WritePolygons(KZel& zel, KZelMesh& mesh)
{
    const int polygons = mesh.GetPolygonCount();
    if (polygons == 0)
        return;
    zel.FieldWriteBegin("PolygonVertexIndex");
    for (int p = 0; p < polygons; ++p) {
        const int size = mesh.GetPolygonSize(p);
        for (int c = 0; c < size; ++c) {
            const int point = mesh.GetPolygonVertex(p, c);
            // The last corner of each polygon is stored as -point - 1 to mark its end, so a quad 0
            // 1 2 3 is written as 0 1 2 -4. The extra 1 is needed for point 0, which becomes -1;
            // plain negation would leave it 0 and hide the end.
            zel.FieldWriteI(c == size - 1 ? -point - 1 : point);
        }
    }
    zel.FieldWriteEnd();
    // Groups are written only when some polygon differs from the first, so a mesh with one polygon
    // or one shared group has no "PolygonGroup" field.
    bool same = true;
    for (int p = 1; p < polygons; ++p)
        same = same && mesh.GetPolygonGroup(p) == mesh.GetPolygonGroup(0);
    if (same)
        return;
    zel.FieldWriteBegin("PolygonGroup");
    for (int p = 0; p < polygons; ++p)
        zel.FieldWriteI(mesh.GetPolygonGroup(p));
    zel.FieldWriteEnd();
}

// The block is written for each mesh that has points, even without usable UVs; its mapping then
// reads "NoMappingInformation".
void WriteUVInformation(KZel& zel, KZelMesh& mesh)
{
    zel.FieldWriteBegin("GeometryUVInfo");
    zel.FieldWriteBlockBegin();
    zel.FieldWriteI("Version", 240);
    const KZelLayerElementUV* uvs = nullptr;
    for (int i = 0; !uvs && i < mesh.GetLayerCount(); ++i)
        uvs = mesh.GetLayer(i)->GetUVs(kDiffuse);
    const E::EMappingMode mapping = uvs ? uvs->GetMappingMode() : E::eNoMappingInformation;
    if (uvs && uvs->GetDirectArray().GetCount() > 0 && (mapping == E::eByVertice || mapping == E::eByPolygonVertex)) {
        // Mapping by polygon vertex is called "ByPolygon" in this block, whereas the vertex
        // colours use "ByPolygonVertex".
        zel.FieldWriteS("MappingInformationType", mapping == E::eByVertice ? "ByVertice" : "ByPolygon");
        const KZelLayerElementArrayTemplate<KZelVector2>& direct = uvs->GetDirectArray();
        zel.FieldWriteBegin("TextureUV");
        for (int i = 0; i < direct.GetCount(); ++i) {
            const KZelVector2 uv = direct.GetAt(i);
            zel.FieldWriteD(uv[0]);
            zel.FieldWriteD(uv[1]);
        }
        zel.FieldWriteEnd();
        const KZelLayerElementArrayTemplate<int>& indices = uvs->GetIndexArray();
        // The index list belongs to the mapping by polygon vertex only, and is left out when there
        // are no indices.
        if (mapping == E::eByPolygonVertex && indices.GetCount() > 0) {
            zel.FieldWriteBegin("TextureUVVerticeIndex");
            for (int i = 0; i < indices.GetCount(); ++i)
                zel.FieldWriteI(indices.GetAt(i));
            zel.FieldWriteEnd();
        }
    } else {
        zel.FieldWriteS("MappingInformationType", "NoMappingInformation");
    }
    zel.FieldWriteBlockEnd();
    zel.FieldWriteEnd();
}

// Writes the vertex colours of the first layer that has them, provided their number fits the mesh;
// otherwise the block is left out entirely.
void WriteVertexColorInfo(KZel& zel, KZelMesh& mesh)
{
    const KZelLayerElementVertexColor* colors =
        FirstWith<KZelLayerElementVertexColor>(mesh, &KZelLayer::GetVertexColors);
    if (!colors)
        return;
    const E::EReferenceMode reference = colors->GetReferenceMode();
    // The number of entries the mapping goes through, as for the UVs. A reference mode that is
    // neither direct nor indexed gives -1, which matches no count, so nothing is written.
    const int through = reference == E::eIndexToDirect ? colors->GetIndexArray().GetCount()
                        : reference == E::eDirect     ? colors->GetDirectArray().GetCount()
                                                      : -1;
    const char* mapping = nullptr;
    // Colours by point need exactly one entry per control point. With 8 points, 7 entries leave
    // mapping null, and the function returns before it begins a field.
    if (colors->GetMappingMode() == E::eByVertice && through == mesh.GetControlPointsCount())
        mapping = "ByVertice";
    else if (colors->GetMappingMode() == E::eByPolygonVertex && through == mesh.GetPolygonVertexCount())
        mapping = "ByPolygonVertex";
    if (!mapping)
        return;
    zel.FieldWriteBegin("VertexColorInfo");
    zel.FieldWriteBlockBegin();
    zel.FieldWriteI("Version", 100);
    zel.FieldWriteS("MappingInformationType", mapping);
    const KZelLayerElementArrayTemplate<KZelColor>& direct = colors->GetDirectArray();
    zel.FieldWriteBegin("Colors");
    // The colours go out as stored, four components each. When they are indexed, the counts above
    // refer to the indices, and this list may be shorter.
    for (int i = 0; i < direct.GetCount(); ++i) {
        const KZelColor color = direct.GetAt(i);
        for (int c = 0; c < 4; ++c)
            zel.FieldWriteD(color[c]);
    }
    zel.FieldWriteEnd();
    if (reference == E::eIndexToDirect) {
        const KZelLayerElementArrayTemplate<int>& indices = colors->GetIndexArray();
        zel.FieldWriteBegin("ColorIndex");
        for (int i = 0; i < indices.GetCount(); ++i)
            zel.FieldWriteI(indices.GetAt(i));
        zel.FieldWriteEnd();
    }
    zel.FieldWriteBlockEnd();
    zel.FieldWriteEnd();
}

// Writes the attachments and then the mesh's own fields. The check for points comes first, so an
// empty mesh does not even write its materials or shapes.
void WriteMesh(KZelWriterZelImpl& writer, KZelMesh& mesh)
{
    KZel& zel = *writer.mZel;
    const int points = mesh.GetControlPointsCount();
    if (points == 0)
        return;
    WriteGeometryAttachments(writer, mesh, mesh);
    zel.FieldWriteI("GeometryVersion", 123);
    const KZelXMatrix pivot = PivotOf(mesh);
    zel.FieldWriteBegin("Vertices");
    for (int i = 0; i < points; ++i)
        WriteXYZ(zel, pivot.MultT(mesh.GetControlPoints()[i]));
    zel.FieldWriteEnd();
    if (const KZelLayerElementNormal* normals = FirstWith<KZelLayerElementNormal>(mesh, &KZelLayer::GetNormals)) {
        zel.FieldWriteBegin("Normals");
        // Normals are directions, so they go through MultR and not through the MultT used for the
        // points.
        for (int i = 0; i < normals->GetDirectArray().GetCount(); ++i)
            WriteXYZ(zel, pivot.MultR(normals->GetDirectArray().GetAt(i)));
        zel.FieldWriteEnd();
    }
    WriteMaterialAssignation(zel, mesh);
    WriteTextureAssignment(zel, mesh);
    WritePolygons(zel, mesh);
    WriteUVInformation(zel, mesh);
    WriteVertexColorInfo(zel, mesh);
}

// ---------------------------------------------------------------------------------------
// Surfaces

void WriteSurfaceDisplay(KZel& zel, int mode, int uStep, int vStep)
{
    zel.FieldWriteBegin("SurfaceDisplay");
    zel.FieldWriteI(mode);
    zel.FieldWriteI(uStep);
    zel.FieldWriteI(vStep);
    zel.FieldWriteEnd();
}

void WritePair(KZel& zel, const char* name, int a, int b)
{
    zel.FieldWriteBegin(name);
    zel.FieldWriteI(a);
    zel.FieldWriteI(b);
    zel.FieldWriteEnd();
}

// Any number other than 0 and 1 counts as open.
const char* FormName(int form) { return form == 0 ? "Periodic" : form == 1 ? "Closed" : "Open"; }

// The geometry comes from nurb, which may be a flipped copy, while materials and links come from
// owner. For an unflipped surface both are the same object. Nothing is written when there are no
// control points.
void WriteNurbFields(KZelWriterZelImpl& writer, KZelNurb& nurb, KZelNurb& owner)
{
    KZel& zel = *writer.mZel;
    if (nurb.GetControlPointsCount() == 0)
        return;
    WriteGeometryAttachments(writer, nurb, owner);
    // Above 100, so a closed surface reads back closed.
    zel.FieldWriteI("NurbVersion", 101);
    WriteSurfaceDisplay(zel, static_cast<int>(nurb.GetSurfaceMode()), nurb.GetUStep(), nurb.GetVStep());
    WritePair(zel, "NurbOrder", nurb.GetUOrder(), nurb.GetVOrder());
    WritePair(zel, "Dimensions", nurb.GetUCount(), nurb.GetVCount());
    WritePair(zel, "Step", nurb.GetUStep(), nurb.GetVStep());
    // The U form comes first and then V, the same order as in the pairs above.
    zel.FieldWriteBegin("Form");
    zel.FieldWriteS(FormName(nurb.GetNurbUType()));
    zel.FieldWriteS(FormName(nurb.GetNurbVType()));
    zel.FieldWriteEnd();
    const KZelXMatrix pivot = PivotOf(nurb);
    zel.FieldWriteBegin("Points");
    for (int i = 0; i < nurb.GetControlPointsCount(); ++i) {
        const KZelVector4 point = nurb.GetControlPoints()[i];
        WriteXYZ(zel, pivot.MultT(point));
        // Each point has four values here: the position with the pivot applied, and the fourth
        // component as it was stored.
        zel.FieldWriteD(point[3]);
    }
    zel.FieldWriteEnd();
    const int* multiplicities[2] = {nurb.GetUMultiplicityVector(), nurb.GetVMultiplicityVector()};
    const int counts[2] = {nurb.GetUCount(), nurb.GetVCount()};
    const char* const names[2] = {"MultiplicityU", "MultiplicityV"};
    for (int d = 0; d < 2; ++d) {
        zel.FieldWriteBegin(names[d]);
        // A null vector leaves its field empty but present, so both directions appear in the file.
        // The length is the number of points in that direction.
        for (int i = 0; multiplicities[d] && i < counts[d]; ++i)
            zel.FieldWriteI(multiplicities[d][i]);
        zel.FieldWriteEnd();
    }
    const double* knots[2] = {nurb.GetUKnotVector(), nurb.GetVKnotVector()};
    const int knotCounts[2] = {nurb.GetUKnotCount(), nurb.GetVKnotCount()};
    const char* const knotNames[2] = {"KnotVectorU", "KnotVectorV"};
    for (int d = 0; d < 2; ++d) {
        zel.FieldWriteBegin(knotNames[d]);
        // The knots have their own counts, separate from the point counts; a null vector again
        // leaves an empty field.
        for (int i = 0; knots[d] && i < knotCounts[d]; ++i)
            zel.FieldWriteD(knots[d][i]);
        zel.FieldWriteEnd();
    }
    // Asked of owner because a flipped copy belongs to no node and so has no materials of its own.
    zel.FieldWriteI("Materials", owner.GMC(0, nullptr));
}

void WriteNurb(KZelWriterZelImpl& writer, KZelNurb& nurb)
{
    // The kind survives even a surface without points.
    writer.mZel->FieldWriteS("Type", "Nurb");
    // Without the flip flag the surface is written directly and no copy is made.
    if (!nurb.GetApplyFlip()) {
        WriteNurbFields(writer, nurb, nurb);
        return;
    }
    KZelGeometryConverter converter(&writer.mManager);
    KZelNurb* flipped = converter.FlipNurb(&nurb, nurb.GetApplyFlipUV(), nurb.GetApplyFlipLinks());
    // If flipping gives no result, the surface is written unflipped and not dropped. The original
    // stays the owner in either case.
    WriteNurbFields(writer, flipped ? *flipped : nurb, nurb);
    // The copy is destroyed only after it has been written. The comparison protects the scene's
    // own surface in case the converter hands back the same object.
    if (flipped && flipped != &nurb)
        flipped->Destroy();
}

void WritePatchType(KZel& zel, int type)
{
    // The position in the table is the type number, so the order must not change. A number outside
    // 0 to 4 writes nothing, and the calling field then holds one name fewer.
    static const char* const kNames[] = {"Bezier", "BezierQuadric", "Cardinal", "BSpline", "Linear"};
    if (type >= 0 && type <= 4)
        zel.FieldWriteS(kNames[type]);
}

void WritePatch(KZelWriterZelImpl& writer, KZelPatch& patch)
{
    KZel& zel = *writer.mZel;
    // Written before the check for points, so an empty patch still keeps its kind, as a NURBS
    // surface does.
    zel.FieldWriteS("Type", "Patch");
    if (patch.GetControlPointsCount() == 0)
        return;
    WriteGeometryAttachments(writer, patch, patch);
    zel.FieldWriteI("PatchVersion", 100);
    WriteSurfaceDisplay(zel, static_cast<int>(patch.GetSurfaceMode()), patch.GetUStep(), patch.GetVStep());
    zel.FieldWriteBegin("PatchType");
    WritePatchType(zel, patch.GetPatchUType());
    WritePatchType(zel, patch.GetPatchVType());
    zel.FieldWriteEnd();
    WritePair(zel, "Dimensions", patch.GetUCount(), patch.GetVCount());
    WritePair(zel, "Step", patch.GetUStep(), patch.GetVStep());
    WritePair(zel, "Closed", patch.GetUClosed() ? 1 : 0, patch.GetVClosed() ? 1 : 0);
    // For each direction the bottom cap comes first and then the top, as 1 or 0. A patch capped
    // only at the top in U gives 0 1.
    WritePair(zel, "UCapped", patch.GetUCappedBottom() ? 1 : 0, patch.GetUCappedTop() ? 1 : 0);
    WritePair(zel, "VCapped", patch.GetVCappedBottom() ? 1 : 0, patch.GetVCappedTop() ? 1 : 0);
    const KZelXMatrix pivot = PivotOf(patch);
    zel.FieldWriteBegin("Points");
    // Unlike the NURBS points, these have three values each, without the fourth component.
    for (int i = 0; i < patch.GetControlPointsCount(); ++i)
        WriteXYZ(zel, pivot.MultT(patch.GetControlPoints()[i]));
    zel.FieldWriteEnd();
    zel.FieldWriteI("Materials", patch.GMC(0, nullptr));
}

} // namespace

// The attribute type decides which static_cast is valid. Attributes of other types write nothing.
void KZel5Geometry::WriteGeometry(KZelWriterZelImpl& writer, KZelNodeAttribute& attribute)
{
    switch (attribute.GetAttributeType()) {
    case KZelNodeAttribute::eAttributeMesh:
        WriteMesh(writer, static_cast<KZelMesh&>(attribute));
        break;
    case KZelNodeAttribute::eAttributeNurb:
        WriteNurb(writer, static_cast<KZelNurb&>(attribute));
        break;
    case KZelNodeAttribute::eAttributePatch:
        WritePatch(writer, static_cast<KZelPatch&>(attribute));
        break;
    default:
        break;
    }
}

// Returns normals only if they can be indexed by control point: mapped by point, stored directly
// and as many as there are points. Only the first layer with normals is examined; if its normals
// do not qualify, the result is null and later layers are not tried.
const KZelLayerElementNormal* KZel5Geometry::ShapeNormals(const KZelGeometryBase& geometry)
{
    const KZelLayerElementNormal* normals = FirstWith<KZelLayerElementNormal>(geometry, &KZelLayer::GetNormals);
    if (!normals || normals->GetMappingMode() != E::eByVertice || normals->GetReferenceMode() != E::eDirect ||
        normals->GetDirectArray().GetCount() != geometry.GetControlPointsCount())
        return nullptr;
    return normals;
}

} // namespace zelsdk_2012_0
