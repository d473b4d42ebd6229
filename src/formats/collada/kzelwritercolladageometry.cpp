// The Collada writer's geometry: meshes (and NURBS and patches, triangulated) as geometries
// with their sources, vertices and primitives, their instances, and the morph-target copies.

#include "formats/collada/kzelwritercollada.h"

#include "core/kstringlist.h"
#include "formats/collada/zelcolladabuilders.h"
#include "formats/collada/zelcolladautils.h"
#include "geometry/conversion/kzelgeometryconverter.h"
#include "geometry/kzelfiletexture.h"
#include "geometry/kzelgeometry.h"
#include "geometry/kzellayer.h"
#include "geometry/kzellayerelement.h"
#include "geometry/kzellayerelementarray.h"
#include "geometry/kzelmesh.h"
#include "geometry/kzelskin.h"
#include "geometry/kzelsurfacematerial.h"
#include "math/kzelcolor.h"
#include "math/kzelvector4.h"
#include "scene/kzelnode.h"

#include <algorithm>
#include <memory>
#include <string>
#include <vector>

namespace zelsdk_2012_0 {

using namespace ZEL_COLLADA;

namespace {

typedef KZelLayerElement E;

// The place of the diffuse channel among the texture channels of the material writer.
const int kDiffuseChannel = 1;

// This only reinterprets the pointer: libxml2's xmlChar is an unsigned char and expects UTF-8, so
// the text must be UTF-8 already.
const xmlChar* Xml(const char* text) { return reinterpret_cast<const xmlChar*>(text); }

// The layer number follows the suffix directly: base "Head", suffix "-UV" and layer 1 give
// "Head-UV1".
KString LayerId(const KString& base, const char* suffix, int layer) { return base + suffix + KString(layer); }

// Layer 0's elements that map by control point go with the points into "vertices"; every
// other element is indexed per corner by the primitives.
bool InVertices(int layer, const KZelLayerElement* element)
{
    // A null element gives false, so a layer's getter result can be passed in unchecked.
    // WriteSourceValues, ExportVertices and ExportPolygons must share this one test: it decides
    // both how the source is laid out and whether "vertices" or the primitive lists the input.
    return layer == 0 && element && element->GetMappingMode() == E::eByVertice;
}

// The values of a layer element array, read in place for as long as this lives.
template <typename T>
class ReadValues
{
public:
    // The cast is needed because the array is locked through a non-const reference; the lock taken
    // is a read lock. When the lock gives no block the count is 0, so At() returns defaults and
    // loops over Count() do nothing.
    explicit ReadValues(const KZelLayerElementArrayTemplate<T>& array)
        : mArray(const_cast<KZelLayerElementArrayTemplate<T>&>(array)),
          mValues(mArray.GetLocked(KZelLayerElementArray::eReadLock)), mCount(mValues ? mArray.GetCount() : 0)
    {
    }
    ~ReadValues()
    {
        // Release() takes the address of a void pointer, so it gets a local copy of the typed one.
        // A lock that gave no block is not released.
        void* block = mValues;
        if (block)
            mArray.Release(&block);
    }
    // A copy would release the same block a second time.
    ReadValues(const ReadValues&) = delete;
    ReadValues& operator=(const ReadValues&) = delete;

    const T* Data() const { return mValues; }
    int Count() const { return mCount; }
    /// The value at the index; a default one outside the array.
    T At(int index) const { return index >= 0 && index < mCount ? mValues[index] : T(); }

private:
    // The declaration order matters: members are initialised in this order, and the constructor
    // locks through mArray and then derives mCount from mValues.
    KZelLayerElementArrayTemplate<T>& mArray;
    T* mValues;
    int mCount;
};

// Where the corners of a layer element find their values: the mapping picks the key (the
// control point, the corner, the polygon, or 0), and the reference mode reads the value's
// place through the indices or takes the key itself.
class CornerIndices
{
public:
    // The constructor is a template but the class is not, so normals, UVs and colours can stand in
    // one list in ExportPolygons. The index array stays locked for the life of the object, and the
    // element must outlive it.
    template <typename T>
    explicit CornerIndices(const KZelLayerElementTemplate<T>* element)
        : mElement(element), mMapping(element->GetMappingMode()), mDirect(element->GetReferenceMode() == E::eDirect),
          mIndices(element->GetIndexArray())
    {
    }
    CornerIndices(const CornerIndices&) = delete;
    CornerIndices& operator=(const CornerIndices&) = delete;

    /// False for a mapping that gives a corner no value (the corner then takes the first).
    bool IsSupported() const
    {
        return mMapping == E::eByVertice || mMapping == E::eByPolygonVertex || mMapping == E::eByPolygon ||
               mMapping == E::eAllSame;
    }
    // The corner counts through the whole mesh, not within the polygon. Take corner 5 in polygon 1
    // on control point 7: the key is 7 by control point, 5 by polygon vertex, 1 by polygon and 0
    // for all same.
    int Index(int polygon, int corner, int point) const
    {
        int key = 0;
        switch (mMapping) {
        case E::eByVertice:
            key = point;
            break;
        case E::eByPolygonVertex:
            key = corner;
            break;
        case E::eByPolygon:
            key = polygon;
            break;
        case E::eAllSame:
            break;
        default:
            return 0;
        }
        // A key outside the index array reads as 0, the default int, so that corner takes the
        // first value. A direct key is returned unchecked, so the element must hold a value for
        // it.
        return mDirect ? key : mIndices.At(key);
    }
    const KZelLayerElement* Element() const { return mElement; }

private:
    const KZelLayerElement* mElement;
    E::EMappingMode mMapping;
    bool mDirect;
    ReadValues<int> mIndices;
};

// The element's source, written by the writer given. An element of layer 0 that maps by
// control point through indices is written one value per control point: the vertices input
// that carries it has no indices of its own.
template <typename T, typename Write>
xmlNode* WriteSourceValues(const KZelLayerElementTemplate<T>* element, int layer, Write write)
{
    // Direct values go out as they are, and so do values that the primitives index themselves.
    // Otherwise they are expanded: values a, b, c with indices 2, 0, 2 are written as c, a, c, so
    // that control point i finds its value at place i. An index outside the values gives a default
    // value.
    const ReadValues<T> direct(element->GetDirectArray());
    if (!InVertices(layer, element) || element->GetReferenceMode() == E::eDirect)
        return write(direct.Data(), direct.Count());
    const ReadValues<int> indices(element->GetIndexArray());
    std::vector<T> values(static_cast<size_t>(indices.Count()));
    for (int i = 0; i < indices.Count(); ++i)
        values[static_cast<size_t>(i)] = direct.At(indices.Data()[i]);
    // The vector ends with this call, so the writer has to take over the values before it returns.
    // The same holds for the locked block passed above.
    return write(values.data(), indices.Count());
}

// The index of the polygon's entry in an element that maps by polygon or all same; -1 when
// it has none.
template <typename T>
int PolygonEntry(const KZelLayerElementTemplate<T>* element, int polygon)
{
    // ExportNodeMesh relies on -1 to fall from the material element to the texture element and
    // then to the group without material. Mappings by corner or control point end here too, since
    // they name no single entry for a polygon.
    if (!element)
        return -1;
    int key = 0;
    if (element->GetMappingMode() == E::eByPolygon)
        key = polygon;
    else if (element->GetMappingMode() != E::eAllSame)
        return -1;
    // A direct key is not compared with the number of values; the caller checks the result against
    // its own list.
    if (element->GetReferenceMode() == E::eDirect)
        return key;
    const KZelLayerElementArrayTemplate<int>& indices = element->GetIndexArray();
    return key < indices.GetCount() ? indices.GetAt(key) : -1;
}

int SkinClusterCount(KZelGeometry* geometry)
{
    // Clusters are counted, not skins: a skin without clusters adds nothing, and ExportNodeMesh
    // then writes no skin controller. A null geometry gives 0.
    int clusters = 0;
    for (int i = 0; geometry && i < geometry->GetDeformerCount(KZelDeformer::eSkin); ++i)
        if (KZelDeformer* skin = geometry->GetDeformer(i, KZelDeformer::eSkin))
            clusters += static_cast<KZelSkin*>(skin)->GetClusterCount();
    return clusters;
}

// A texture that carries its own default material.
bool IsMaterialTexture(KZelTexture* texture)
{
    // The class test has to come before the cast. ExportNodeMesh and ExportMeshAttribute both
    // choose texture symbols with this function, which keeps the symbols on the primitives and
    // those in the binding alike.
    return texture && texture->Is(KZelFileTexture::ClassId) &&
           static_cast<KZelFileTexture*>(texture)->GetMaterialUse() == KZelFileTexture::eNoMaterial;
}

} // namespace

// ---- Attribute rows -------------------------------------------------------------------------------

bool KZelWriterCollada::ExportMeshAttribute(xmlNode* element, KZelNode* node)
{
    // A mesh of triangles only is written as it is.
    if (mTriangulate && node->GetMesh() && !node->GetMesh()->IsTriangleMesh())
        KZelGeometryConverter(mManager).TriangulateInPlace(node);
    KString controller;
    // This has to run before the binding below is built: on its way it writes the node's materials
    // and makes the texture materials, which fills the ids and the mTextureMaterials entries that
    // the targets are looked up in.
    xmlNode* geometry = ExportNodeGeometry(node, controller);
    if (!geometry)
        return false;
    // The mesh cannot be null here, as ExportNodeMesh reports a missing one and the null geometry
    // has returned above.
    KZelMesh* mesh = node->GetMesh();
    // Skins and morphs are instanced through their outermost controller.
    xmlNode* instance = AppendChildElement(element, controller.IsEmpty() ? "instance_geometry" : "instance_controller");
    AppendAttribute(instance, "url", MakeURI(controller.IsEmpty() ? GetAttributeText(geometry, "id") : controller));

    // Without a layer 0 there is no material or texture to bind, and the bare instance is already
    // complete.
    KZelLayer* layer = mesh->GetLayer(0);
    if (!layer)
        return true;
    // The default materials of textures, then the node's materials, in the order the reader
    // numbers the node's materials.
    std::vector<KString> symbols, targets;
    if (const KZelLayerElementTexture* textures = layer->GetTextures(E::eDiffuseTextures)) {
        for (int i = 0; i < textures->GetDirectArray().GetCount(); ++i) {
            KZelTexture* texture = textures->GetDirectArray().GetAt(i);
            if (!IsMaterialTexture(texture))
                continue;
            // The symbol must match the one ExportNodeMesh puts on the primitive character for
            // character, since the two are joined by their text.
            symbols.push_back(WrittenName(texture) + "-diffuse-Material");
            // GetTextureMaterial stores its materials under this same pair of texture and channel.
            // If none was made, or it has no id, the symbol itself serves as the target.
            const auto made = mTextureMaterials.find({texture, kDiffuseChannel});
            const KString id = made == mTextureMaterials.end() ? KString() : GetObjectId(made->second);
            targets.push_back(id.IsEmpty() ? symbols.back() : id);
        }
    }
    const int materials = layer->GetMaterials() ? node->GetMaterialCount() : 0;
    for (int i = 0; i < materials; ++i) {
        KZelSurfaceMaterial* material = node->GetMaterial(i);
        // A null material needs no binding: ExportNodeMesh sends its polygons to another group.
        if (!material)
            continue;
        symbols.push_back(WrittenName(material));
        // The id comes from ClaimId and need not equal the name, so the target follows the id
        // while the symbol keeps the name.
        const KString id = GetObjectId(material);
        targets.push_back(id.IsEmpty() ? symbols.back() : id);
    }
    // A binding lists one material at least.
    if (symbols.empty())
        return true;
    xmlNode* technique = AppendChildElement(AppendChildElement(instance, "bind_material"), "technique_common");
    for (size_t i = 0; i < symbols.size(); ++i) {
        xmlNode* binding = AppendChildElement(technique, "instance_material");
        AppendAttribute(binding, "symbol", symbols[i]);
        AppendAttribute(binding, "target", MakeURI(targets[i]));
    }
    return true;
}

bool KZelWriterCollada::ExportNurbsAttribute(xmlNode* element, KZelNode* node)
{
    AddNotificationWarning(KString("Nurbs and Patches not supported by COLLADA. ") + "Node " + node->GetName() +
                           " will be triangulated.");
    // The node itself is changed: ExportMeshAttribute then picks up the result through GetMesh().
    KZelGeometryConverter(mManager).TriangulateInPlace(node);
    const bool triangulate = mTriangulate;
    // The flag also steers ExportPolygons: while it is off, even pure triangles are written as a
    // "polylist" with a "vcount". It is put back after success and failure alike, so that later
    // nodes see the user's setting.
    mTriangulate = false; // triangulated already
    const bool written = ExportMeshAttribute(element, node);
    mTriangulate = triangulate;
    return written;
}

// ---- Geometries -------------------------------------------------------------------------------------

xmlNode* KZelWriterCollada::ExportNodeGeometry(KZelNode* node, KString& controller)
{
    // The geometry is built outside the library and linked in as the last step, so a failed mesh
    // is freed here and leaves no half-made geometry behind.
    const KString name = WrittenName(node);
    xmlNode* geometry = xmlNewNode(nullptr, Xml("geometry"));
    if (!geometry)
        return nullptr;
    // The id is claimed before the mesh is written because the skin and morph controllers made in
    // ExportNodeMesh name it as their source. A node written as "Head" asks for the id "Head-lib"
    // and takes the name "HeadMesh".
    const KString id = ClaimId(name + "-lib");
    AppendAttribute(geometry, "id", id);
    AppendAttribute(geometry, "name", name + "Mesh");
    xmlNode* mesh = ExportNodeMesh(node, name, id, controller);
    if (!mesh) {
        xmlFreeNode(geometry);
        return nullptr;
    }
    xmlAddChild(geometry, mesh);
    xmlAddChild(GetLibrary(eLibraryGeometries), geometry);
    return geometry;
}

xmlNode* KZelWriterCollada::ExportNodeMesh(KZelNode* node, const KString& base, const KString& geometryId,
                                           KString& controller)
{
    // Emptied first, so that no value from the caller passes for a controller when there is
    // neither skin nor morph.
    controller.Empty();
    KZelMesh* mesh = node->GetMesh();
    if (!mesh) {
        AddNotificationError(KString("Could not get mesh for node ") + node->GetName());
        return nullptr;
    }
    xmlNode* element = xmlNewNode(nullptr, Xml("mesh"));
    if (!element)
        return nullptr;
    // The sources define these ids and the vertices and primitives refer to them, so one set is
    // claimed and handed to all three steps.
    const GeometryIds ids = ClaimGeometryIds(mesh, base);
    xmlNode* vertices = nullptr;
    if (ExportPositionSource(element, mesh, ids)) {
        ExportLayerSources(element, mesh, ids);
        vertices = ExportVertices(element, mesh, ids);
    }
    if (!vertices) {
        xmlFreeNode(element);
        return nullptr;
    }
    // ExportVertices returns its node unattached. COLLADA wants the sources first in a mesh, then
    // "vertices", then the primitives, so it is added here, between the two.
    xmlAddChild(element, vertices);

    // Each polygon goes to the primitive of its material: a node material by the material
    // element, else a texture with its own default material by the texture element, else
    // the primitive without material.
    KZelLayer* layer = mesh->GetLayer(0);
    // Only layer 0 decides how the polygons are grouped; materials and textures of higher layers
    // do not split them.
    const KZelLayerElementMaterial* materialElement = layer ? layer->GetMaterials() : nullptr;
    const KZelLayerElementTexture* textureElement = layer ? layer->GetTextures(E::eDiffuseTextures) : nullptr;
    std::vector<KString> symbols;
    std::vector<int> textureGroups;
    for (int i = 0; textureElement && i < textureElement->GetDirectArray().GetCount(); ++i) {
        KZelTexture* texture = textureElement->GetDirectArray().GetAt(i);
        // Say the element holds two textures and only the second has its own material:
        // textureGroups becomes {-1, 0}. With three node materials firstMaterial is then 1 and
        // rest is 4, five groups in all. A polygon with material 2 goes to group 3, and one with
        // no material but texture 1 goes to group 0.
        textureGroups.push_back(IsMaterialTexture(texture) ? static_cast<int>(symbols.size()) : -1);
        if (IsMaterialTexture(texture))
            symbols.push_back(WrittenName(texture) + "-diffuse-Material");
    }
    const int materialCount = materialElement ? node->GetMaterialCount() : 0;
    const int firstMaterial = static_cast<int>(symbols.size());
    for (int i = 0; i < materialCount; ++i) {
        KZelSurfaceMaterial* material = node->GetMaterial(i);
        // A null material still takes a place, with an empty symbol, so that firstMaterial plus
        // the material's index stays the right group.
        symbols.push_back(material ? WrittenName(material) : KString());
        // The materials are written now so that ExportMeshTextures finds their effects, and
        // ExportMeshAttribute their ids.
        ExportMaterial(material);
    }
    const int rest = static_cast<int>(symbols.size());
    symbols.push_back(KString());
    std::vector<std::vector<int>> groups(symbols.size());
    for (int polygon = 0; polygon < mesh->GetPolygonCount(); ++polygon) {
        const int material = PolygonEntry(materialElement, polygon);
        const int texture = PolygonEntry(textureElement, polygon);
        int group = rest;
        // The range test turns away -1 and stray indices, and the GetMaterial() test keeps
        // polygons out of the place of a null material.
        if (material >= 0 && material < materialCount && node->GetMaterial(material))
            group = firstMaterial + material;
        else if (texture >= 0 && texture < static_cast<int>(textureGroups.size()) && textureGroups[texture] >= 0)
            group = textureGroups[texture];
        groups[group].push_back(polygon);
    }
    bool written = false;
    for (size_t group = 0; group < groups.size(); ++group) {
        const bool last = static_cast<int>(group) == rest;
        // An empty group is left out, except the last one when nothing has been written yet: a
        // mesh without polygons still gets one primitive, with a count of 0.
        if (groups[group].empty() && !(last && !written))
            continue;
        ExportPolygons(element, mesh, symbols[group], ids, false, &groups[group]);
        written = true;
    }
    // The textures go into the effects, not into this element. A failure drops the mesh, but
    // materials and images written so far stay in their libraries.
    mStatus = ExportMeshTextures(mesh);
    if (!mStatus) {
        xmlFreeNode(element);
        return nullptr;
    }
    // A skin over a morph deforms the morphed shape: the skin's source is the morph.
    const KString morph = mesh->GetShapeCount() > 0 ? ClaimId(base + "-lib-morph") : KString();
    if (SkinClusterCount(mesh) > 0) {
        controller = ClaimId(base + "Controller");
        ExportSkinController(mesh, base, controller, morph.IsEmpty() ? geometryId : morph);
    }
    if (!morph.IsEmpty()) {
        ExportMorphController(mesh, morph, geometryId);
        if (controller.IsEmpty())
            controller = morph;
    }
    return element;
}

xmlNode* KZelWriterCollada::ExportVertices(xmlNode*, KZelGeometryBase* geometry, const GeometryIds& ids)
{
    xmlNode* vertices = xmlNewNode(nullptr, Xml("vertices"));
    if (!vertices)
        return nullptr;
    AppendAttribute(vertices, "id", ids.mVertices);
    // Inputs inside "vertices" have neither offset nor set in COLLADA, hence -1 for both. The
    // primitives reach them through their VERTEX input at offset 0.
    AddInput(vertices, "POSITION", ids.mPosition.Buffer(), -1, -1);
    KZelLayer* layer = geometry->GetLayer(0);
    if (!layer)
        return vertices;
    // The test for an empty list guards the access to place 0. An element with another mapping is
    // left to ExportPolygons.
    if (InVertices(0, layer->GetNormals()) && !ids.mNormals.empty())
        AddInput(vertices, "NORMAL", ids.mNormals[0].Buffer(), -1, -1);
    if (InVertices(0, layer->GetUVs(E::eDiffuseTextures)) && !ids.mUVs.empty())
        AddInput(vertices, "TEXCOORD", ids.mUVs[0].Buffer(), -1, -1);
    if (InVertices(0, layer->GetVertexColors()) && !ids.mColors.empty())
        AddInput(vertices, "COLOR", ids.mColors[0].Buffer(), -1, -1);
    return vertices;
}

bool KZelWriterCollada::ExportLibraryGeometries()
{
    if (!mPendingTargetMeshes || mPendingTargetMeshes->GetCount() == 0)
        return true;
    // The array is read directly, so a library that was not made earlier is an error here.
    xmlNode* library = mLibraries[eLibraryGeometries];
    if (!library) {
        AddNotificationError("Could not find geometry library");
        return false;
    }
    for (int i = 0; i < mPendingTargetMeshes->GetCount(); ++i) {
        const KString name = mPendingTargetMeshes->GetStringAt(i);
        // The entry's name is the id of its geometry, so an entry whose id is in the library
        // already is not written again.
        if (FindChildElementByAttribute(library, "id", name.Buffer(), nullptr))
            continue;
        // The list holds untyped references: the cast is right only if the entry was added with a
        // KZelMesh pointer. A null entry or a failed export is passed over and the rest continue.
        KZelMesh* mesh = reinterpret_cast<KZelMesh*>(mPendingTargetMeshes->GetReferenceAt(i));
        if (xmlNode* geometry = mesh ? ExportGeometry(mesh, name) : nullptr)
            xmlAddChild(library, geometry);
    }
    return true;
}

xmlNode* KZelWriterCollada::ExportGeometry(KZelNodeAttribute* attribute, const KString& name)
{
    if (!attribute || attribute->GetAttributeType() != KZelNodeAttribute::eAttributeMesh)
        return nullptr;
    KZelMesh* mesh = static_cast<KZelMesh*>(attribute);
    // This undoes the naming of ExportNodeGeometry: "Smile-lib" gives the base "Smile", the name
    // "SmileMesh" and ids such as "Smile-POSITION". A name without "-lib" is used whole.
    const int lib = name.Find("-lib");
    const KString base = lib < 0 ? name : name.Left(static_cast<size_t>(lib));
    xmlNode* geometry = xmlNewNode(nullptr, Xml("geometry"));
    if (!geometry)
        return nullptr;
    AppendAttribute(geometry, "id", name);
    AppendAttribute(geometry, "name", base + "Mesh");
    // The mesh element hangs under the geometry from the start, so freeing the geometry on failure
    // frees it too.
    xmlNode* element = AppendChildElement(geometry, "mesh");
    const GeometryIds ids = ClaimGeometryIds(mesh, base);
    xmlNode* vertices = nullptr;
    if (ExportPositionSource(element, mesh, ids)) {
        ExportLayerSources(element, mesh, ids);
        vertices = ExportVertices(element, mesh, ids);
    }
    if (!vertices) {
        xmlFreeNode(geometry);
        return nullptr;
    }
    xmlAddChild(element, vertices);
    // Without a polygon list the whole mesh becomes one primitive, and the empty symbol leaves out
    // its material. The true lets a mesh that belongs to no node pass the check in ExportPolygons.
    ExportPolygons(element, mesh, KString(), ids, true);
    return geometry;
}

KZelWriterCollada::GeometryIds KZelWriterCollada::ClaimGeometryIds(KZelLayerContainer* geometry, const KString& base)
{
    GeometryIds ids;
    ids.mBase = base;
    ids.mPosition = ClaimId(base + "-POSITION");
    const int layers = geometry->GetLayerCount();
    // The lists have a place for each layer, empty where the layer lacks the element, so they are
    // indexed by layer number. No layers may be added between this call and the export of the
    // primitives.
    ids.mNormals.resize(layers);
    ids.mUVs.resize(layers);
    ids.mColors.resize(layers);
    for (int i = 0; i < layers; ++i)
        if (geometry->GetLayer(i)->GetNormals())
            ids.mNormals[i] = ClaimId(LayerId(base, "-Normal", i));
    for (int i = 0; i < layers; ++i)
        if (geometry->GetLayer(i)->GetUVs(E::eDiffuseTextures))
            ids.mUVs[i] = ClaimId(LayerId(base, "-UV", i));
    for (int i = 0; i < layers; ++i)
        if (geometry->GetLayer(i)->GetVertexColors())
            ids.mColors[i] = ClaimId(LayerId(base, "-VERTEX_COLOR", i));
    ids.mVertices = ClaimId(base + "-VERTEX");
    return ids;
}

// ---- Sources ------------------------------------------------------------------------------------------

xmlNode* KZelWriterCollada::ExportPositionSource(xmlNode* mesh, KZelNodeAttribute* attribute, const GeometryIds& ids)
{
    // The cast is unchecked, so the attribute must be a geometry. Missing control points are
    // passed on with a count of 0.
    KZelGeometryBase* geometry = static_cast<KZelGeometryBase*>(attribute);
    const KZelVector4* points = geometry->GetControlPoints();
    return AddVector3Source(mesh, ids.mPosition, points, points ? geometry->GetControlPointsCount() : 0);
}

xmlNode* KZelWriterCollada::ExportLayerSources(xmlNode* mesh, KZelLayerContainer* geometry, const GeometryIds& ids)
{
    const int layers = geometry->GetLayerCount();
    for (int i = 0; i < layers; ++i)
        if (geometry->GetLayer(i)->GetNormals() && !ExportNormalSource(mesh, geometry, ids, i))
            return nullptr;
    for (int i = 0; i < layers; ++i)
        if (geometry->GetLayer(i)->GetUVs(E::eDiffuseTextures) && !ExportUVSource(mesh, geometry, ids, i))
            return nullptr;
    for (int i = 0; i < layers; ++i)
        if (geometry->GetLayer(i)->GetVertexColors() && !ExportVertexColorSource(mesh, geometry, ids, i))
            return nullptr;
    for (int i = 0; i < layers; ++i)
        if (geometry->GetLayer(i)->GetPolygonGroups())
            AddNotificationWarning(KString("Polygon groups are not supported (node ") + ids.mBase + ")");
    for (int i = 0; i < layers; ++i)
        if (geometry->GetLayer(i)->GetLayerElementOfType(E::eUndefined))
            AddNotificationWarning(KString("Layer elements of undefined type are not supported (node ") + ids.mBase +
                                   ")");
    return mesh;
}

xmlNode* KZelWriterCollada::ExportNormalSource(xmlNode* mesh, KZelLayerContainer* geometry, const GeometryIds& ids,
                                               int layer)
{
    KZelLayer* holder = geometry->GetLayer(layer);
    const KZelLayerElementNormal* normals = holder ? holder->GetNormals() : nullptr;
    // The size test covers a layer that has no place in the claimed ids.
    if (!normals || layer >= static_cast<int>(ids.mNormals.size()))
        return nullptr;
    return WriteSourceValues(normals, layer, [&](const KZelVector4* values, int count) {
        return AddVector3Source(mesh, ids.mNormals[layer], values, count);
    });
}

xmlNode* KZelWriterCollada::ExportUVSource(xmlNode* mesh, KZelLayerContainer* geometry, const GeometryIds& ids,
                                           int layer)
{
    KZelLayer* holder = geometry->GetLayer(layer);
    const KZelLayerElementUV* uvs = holder ? holder->GetUVs(E::eDiffuseTextures) : nullptr;
    if (!uvs || layer >= static_cast<int>(ids.mUVs.size()))
        return nullptr;
    return WriteSourceValues(uvs, layer, [&](const KZelVector2* values, int count) {
        return AddVector2Source(mesh, ids.mUVs[layer], values, count);
    });
}

xmlNode* KZelWriterCollada::ExportVertexColorSource(xmlNode* mesh, KZelLayerContainer* geometry,
                                                    const GeometryIds& ids, int layer)
{
    KZelLayer* holder = geometry->GetLayer(layer);
    const KZelLayerElementVertexColor* colors = holder ? holder->GetVertexColors() : nullptr;
    if (!colors || layer >= static_cast<int>(ids.mColors.size()))
        return nullptr;
    return WriteSourceValues(colors, layer, [&](const KZelColor* values, int count) {
        return AddColorSource(mesh, ids.mColors[layer], values, count);
    });
}

// ---- Primitives ---------------------------------------------------------------------------------------

xmlNode* KZelWriterCollada::ExportPolygons(xmlNode* mesh, KZelMesh* target, const KString& symbol,
                                           const GeometryIds& ids, bool withoutNode, const std::vector<int>* polygons)
{
    // Morph-target copies hang on no node; for them ExportGeometry passes withoutNode.
    if (!target->GetNode(0) && !withoutNode)
        return nullptr;
    std::vector<int> all;
    if (!polygons) {
        for (int polygon = 0; polygon < target->GetPolygonCount(); ++polygon)
            all.push_back(polygon);
        polygons = &all;
    }
    // Triangles only when every polygon is one: a triangulation that failed keeps the rest.
    bool triangles = mTriangulate;
    // The loop stops at the first polygon that is no triangle. An empty list leaves the flag as it
    // is, so with triangulation on it gives "triangles" with a count of 0.
    for (size_t i = 0; triangles && i < polygons->size(); ++i)
        triangles = target->GetPolygonSize((*polygons)[i]) == 3;
    const char* tag = triangles ? "triangles" : "polylist";
    xmlNode* primitive = AppendChildElement(mesh, tag);
    AppendAttribute(primitive, "count", static_cast<int>(polygons->size()));
    if (!symbol.IsEmpty())
        AppendAttribute(primitive, "material", symbol);

    // The elements indexed per corner, in input order, with the kind of each (for warnings).
    std::vector<std::unique_ptr<CornerIndices>> inputs;
    std::vector<int> kinds;
    auto addInput = [&](const auto* element, const char* semantic, const KString& source, int set, int kind) {
        // The offset is read before the element joins the list, and offset 0 belongs to VERTEX.
        // With normals and UVs indexed per corner they get offsets 1 and 2, and each corner writes
        // three numbers below.
        AddInput(primitive, semantic, source.Buffer(), static_cast<int>(inputs.size()) + 1, set);
        inputs.push_back(std::make_unique<CornerIndices>(element));
        kinds.push_back(kind);
    };
    AddInput(primitive, "VERTEX", ids.mVertices.Buffer(), 0, -1);
    for (int i = 0; i < target->GetLayerCount(); ++i) {
        KZelLayer* layer = target->GetLayer(i);
        if (layer->GetNormals() && !InVertices(i, layer->GetNormals()))
            addInput(layer->GetNormals(), "NORMAL", ids.mNormals[i], -1, 0);
        // The layer number becomes the set, which tells the UV inputs of several layers apart.
        if (layer->GetUVs(E::eDiffuseTextures) && !InVertices(i, layer->GetUVs(E::eDiffuseTextures)))
            addInput(layer->GetUVs(E::eDiffuseTextures), "TEXCOORD", ids.mUVs[i], i, 1);
        if (layer->GetVertexColors() && !InVertices(i, layer->GetVertexColors()))
            addInput(layer->GetVertexColors(), "COLOR", ids.mColors[i], i, 2);
    }

    const int* vertices = target->GetPolygonVertices();
    size_t corners = 0;
    for (int polygon : *polygons)
        corners += static_cast<size_t>(std::max(target->GetPolygonSize(polygon), 0));
    // In "triangles" the size of three is implied; a "polylist" has to list the size of each
    // polygon.
    if (!triangles) {
        NumberText counts(polygons->size() * 3);
        for (int polygon : *polygons) {
            counts.Add(target->GetPolygonSize(polygon));
            counts.Add(' ');
        }
        counts.AppendTo(AppendChildElement(primitive, "vcount"));
    }
    // A corner of an element whose mapping gives none takes the element's first value, with
    // one warning per kind and primitive.
    NumberText text(corners * (inputs.size() + 1) * 8);
    // Here -1 means that nothing is to be reported. If two layers of one kind have unsupported
    // mappings, the mode of the later one is reported, and a primitive without corners reports
    // nothing.
    int unsupported[3] = {-1, -1, -1};
    for (size_t i = 0; i < inputs.size(); ++i)
        if (!inputs[i]->IsSupported() && corners > 0)
            unsupported[kinds[i]] = inputs[i]->Element()->GetMappingMode();
    for (int polygon : *polygons) {
        const int first = target->GetPolygonVertexIndex(polygon);
        const int size = target->GetPolygonSize(polygon);
        for (int corner = 0; corner < size; ++corner) {
            // The vertex array runs through the polygons one after another. In a mesh of two quads
            // the second starts at 4, so its corner 1 reads place 5, and the same 5 is the key of
            // values mapped by polygon vertex.
            const int point = vertices[first + corner];
            text.Add(' ');
            text.Add(point);
            // The indices follow in the order of the inputs, which is the order of the offsets
            // given above.
            for (const auto& input : inputs) {
                text.Add(' ');
                text.Add(input->Index(polygon, first + corner, point));
            }
        }
    }
    text.AppendTo(AppendChildElement(primitive, "p"));
    static const char* const kKinds[3] = {"normals", "UVs", "vertex colors"};
    for (int kind = 0; kind < 3; ++kind)
        if (unsupported[kind] >= 0)
            AddNotificationWarning(KString("layer element type not supported for ") + kKinds[kind] + ": " +
                                   KString(unsupported[kind]));
    return primitive;
}

// ---- Morph-target copies ----------------------------------------------------------------------------

void KZelWriterCollada::CopyMeshForMorphTarget(KZelMesh* target, KZelGeometry* source)
{
    if (!target || !source)
        return;
    const int count = source->GetControlPointsCount();
    KZelLayerElementArrayTemplate<KZelVector4>* normals = nullptr;
    const bool withNormals = source->GetNormals(&normals) && normals;
    // The arrays get their size before the loop fills them by index.
    target->InitControlPoints(count);
    if (withNormals)
        target->InitNormals(count);
    const KZelVector4* points = source->GetControlPoints();
    for (int i = 0; points && i < count; ++i) {
        if (withNormals)
            target->SetControlPointAt(points[i], normals->GetAt(i), i, false);
        else
            target->SetControlPointAt(points[i], i);
    }
    // A source that is no mesh has no polygons to copy; the target then gets points and layers
    // only.
    if (source->Is(KZelMesh::ClassId)) {
        KZelMesh* mesh = static_cast<KZelMesh*>(source);
        for (int polygon = 0; polygon < mesh->GetPolygonCount(); ++polygon) {
            // The polygons carry control points alone; what is mapped onto them comes with the
            // layers cloned below.
            target->BeginPolygon(-1, -1, -1, true);
            for (int corner = 0; corner < mesh->GetPolygonSize(polygon); ++corner)
                target->AddPolygon(mesh->GetPolygonVertex(polygon, corner), -1);
            target->EndPolygon();
        }
    }
    for (int i = 0; i < source->GetLayerCount(); ++i) {
        // Layer i has to exist in the target before it can be cloned into. If a layer cannot be
        // made the copy ends there and keeps what it has so far.
        while (target->GetLayerCount() <= i)
            if (target->CreateLayer() < 0)
                return;
        target->GetLayer(i)->Clone(*source->GetLayer(i), mManager);
    }
}

} // namespace zelsdk_2012_0
