// The version-5 reader's geometry: the mesh fields of a model block, NURBS and patches, the
// attachments every geometry shares (materials, textures, shapes, texture layers) and the
// layer elements of the version-6 layout.

#include "fileio/kzel.h"
#include "formats/native/kzelnativegeometry.h"
#include "formats/native/kzelreaderzelimpl.h"
#include "formats/native/kzelzel5geometry.h"
#include "formats/native/kzelzel5rigging.h"
#include "geometry/kzelblendshape.h"
#include "geometry/kzelblendshapechannel.h"
#include "geometry/kzelfiletexture.h"
#include "geometry/kzellayer.h"
#include "geometry/kzellayercontainer.h"
#include "geometry/kzelmesh.h"
#include "geometry/kzelnurb.h"
#include "geometry/kzelpatch.h"
#include "geometry/kzelshape.h"
#include "geometry/kzelsurfacephong.h"
#include "io/kzelreader.h"
#include "scene/kzelscene.h"

#include <algorithm>
#include <cstdint>
#include <cstring>
#include <type_traits>
#include <vector>

namespace zelsdk_2012_0 {

namespace {

// Fills meshes, NURBS surfaces and patches from the model block the reader stands in. ReadMesh,
// ReadNurb and ReadPatch read their own fields first, then branch on the file layout: before
// version 6 come attachments and texture layers, from version 6 on layer element sections and the
// records that place them. The reading position in the KZel object is shared, so a field or block
// that was opened has to be closed on every way out. Textures are collected in mModelTextures
// before anything that refers to them by number. Bad data is mostly noted in the reader's error
// while reading goes on.
typedef KZelLayerElement E;
typedef KZelLayerElementTemplate<KZelSurfaceMaterial*> MaterialElement;
// Textures and UVs are both filed under this one channel throughout, so a lookup under another
// channel would not find what was stored here.
const E::ELayerElementType kDiffuse = E::eDiffuseTextures;

/// Bad indices are skipped and the file is said to be damaged; the read goes on.
void Damaged(KZelReaderZelImpl& reader) { reader.mError.SetLastErrorID(KZelReader::eFileCorrupted); }

/// The values of a field of the current block (with first, its first instance whatever was
/// read of it); false without the field.
bool Doubles(KZel& zel, const char* name, std::vector<double>& values, bool first = false)
{
    // Cleared before the lookup, so a missing field leaves an empty list. The section readers
    // ignore the result and simply loop over the list.
    values.clear();
    if (first ? !zel.FieldReadBegin(name, 0) : !zel.FieldReadBegin(name))
        return false;
    const int count = zel.FieldReadGetCount();
    // A negative count would turn into a huge unsigned size, hence the floor at zero.
    values.reserve(count > 0 ? count : 0);
    for (int i = 0; i < count; ++i)
        values.push_back(zel.FieldReadD());
    zel.FieldReadEnd();
    return true;
}

// False with an empty list means the field is missing; true with an empty list means it is there
// without values. ReadUVInformation and ReadVertexColorInfo treat these two cases differently.
bool Ints(KZel& zel, const char* name, std::vector<int>& values, bool first = false)
{
    values.clear();
    if (first ? !zel.FieldReadBegin(name, 0) : !zel.FieldReadBegin(name))
        return false;
    const int count = zel.FieldReadGetCount();
    values.reserve(count > 0 ? count : 0);
    for (int i = 0; i < count; ++i)
        values.push_back(zel.FieldReadI());
    zel.FieldReadEnd();
    return true;
}

bool Has(KZel& zel, const char* name) { return zel.FieldGetInstanceCount(name) > 0; }

// Makes the missing layers up to the index: with one layer present, index 3 creates layers 1, 2
// and 3. The caller must pass an index that is not negative and is bounded, since the loop itself
// sets no upper limit. Null means a layer could not be created.
KZelLayer* LayerOrNew(KZelLayerContainer& container, int index)
{
    while (container.GetLayerCount() <= index) {
        if (container.CreateLayer() < 0)
            return nullptr;
    }
    return container.GetLayer(index);
}

// A new element is attached to the layer before it is returned, so callers need not do it. Its
// mapping and reference modes are left as created; a caller that depends on them has to set them.
KZelLayerElementTexture* TexturesOrNew(KZelLayerContainer& container, KZelLayer& layer)
{
    KZelLayerElementTexture* element = layer.GetTextures(kDiffuse);
    if (!element) {
        element = KZelLayerElementTexture::Create(&container, "");
        if (element)
            layer.SetTextures(kDiffuse, element);
    }
    return element;
}

// Same contract as TexturesOrNew: an existing element is reused with its contents and modes, and
// null means creation failed.
KZelLayerElementMaterial* MaterialsOrNew(KZelLayerContainer& container, KZelLayer& layer)
{
    KZelLayerElementMaterial* element = layer.GetMaterials();
    if (!element) {
        element = KZelLayerElementMaterial::Create(&container, "");
        if (element)
            layer.SetMaterials(element);
    }
    return element;
}

// Counts layers that carry a texture element, not textures; an element with empty arrays counts
// too.
int TextureLayerCount(const KZelLayerContainer& container)
{
    int count = 0;
    for (int i = 0; i < container.GetLayerCount(); ++i)
        count += container.GetLayer(i)->GetTextures(kDiffuse) ? 1 : 0;
    return count;
}

// ---------------------------------------------------------------------------------------
// Geometry attachments (layout before version 6)

void ReadGeometryMaterials(KZelReaderZelImpl& reader, KZelLayerContainer& container)
{
    KZel& zel = *reader.mZel;
    if (!reader.BoolOption("Material", true))
        return;
    // The count is taken once, and each FieldReadBegin without an instance number then moves on to
    // the next "Material" field.
    const int count = zel.FieldGetInstanceCount("Material");
    for (int i = 0; i < count; ++i) {
        if (!zel.FieldReadBegin("Material"))
            continue;
        KZelSurfacePhong* material = KZelSurfacePhong::Create(&reader.mManager, "");
        if (material) {
            // Must run while the "Material" field is open, because the material is read from the
            // reader's current position.
            KZel5Shading::ReadMaterial(reader, *material);
            container.AM(material, 0, nullptr, true);
            // The node is not in the scene yet: the scene learns of the material here.
            if (reader.mScene && !reader.mScene->IsConnectedSrcObject(material))
                reader.mScene->AddMaterial(material);
        }
        zel.FieldReadEnd();
    }
}

void ReadGeometryTextures(KZelReaderZelImpl& reader)
{
    KZel& zel = *reader.mZel;
    if (!reader.BoolOption("Texture", true))
        return;
    const int count = zel.FieldGetInstanceCount("Texture");
    for (int i = 0; i < count; ++i) {
        if (!zel.FieldReadBegin("Texture"))
            continue;
        KZelFileTexture* texture = KZelFileTexture::Create(&reader.mManager, "");
        if (texture) {
            KZel5Shading::ReadTexture(reader, *texture);
            // The position in this list is the number that TextureId values use later, so the
            // textures have to be added in file order.
            reader.mModelTextures.Add(texture);
            if (reader.mScene && !reader.mScene->IsConnectedSrcObject(texture))
                reader.mScene->AddTexture(texture);
        }
        zel.FieldReadEnd();
    }
}

/// The "Normals" of a shape of a mesh: the base's normals, moved at the listed indices, become
/// the shape's. Offsets only mean something against normals of one per control point; the
/// shape holds as many points as the base.
void ReadShapeNormals(KZelReaderZelImpl& reader, KZelShape& shape, KZelGeometry& base, const std::vector<int>& indices)
{
    KZel& zel = *reader.mZel;
    // A base that is not a mesh gives null here, and the shape is then left without normals.
    const KZelLayerElementNormal* baseNormals =
        KZelCheckedCast<KZelMesh>(&base) ? KZel5Geometry::ShapeNormals(base) : nullptr;
    std::vector<double> offsets;
    if (!baseNormals || !Doubles(zel, "Normals", offsets))
        return;
    // The normals go into layer 0, so the shape needs at least one layer before they can be
    // attached.
    if (shape.GetLayerCount() < 1 && shape.CreateLayer() < 0)
        return;
    KZelLayerElementNormal* normals = KZelLayerElementNormal::Create(&shape, "");
    if (!normals)
        return;
    normals->SetMappingMode(E::eByVertice);
    normals->SetReferenceMode(E::eDirect);
    KZelLayerElementArrayTemplate<KZelVector4>& values = normals->GetDirectArray();
    // The whole array is copied first, so points the shape does not list keep the base's normal.
    values = baseNormals->GetDirectArray();
    shape.GetLayer(0)->SetNormals(normals);
    // Only full triples count: 7 values move 2 normals and the last value is ignored.
    const size_t moved = offsets.size() / 3;
    // More triples than indices is damage, and the surplus is dropped. More indices than triples
    // is accepted, and the surplus indices move nothing.
    bool bad = moved > indices.size();
    for (size_t i = 0; i < moved && i < indices.size(); ++i) {
        const int index = indices[i];
        if (index < 0 || index >= values.GetCount()) {
            bad = true;
            continue;
        }
        // Read from the array being changed, so an index listed twice receives both offsets. The
        // result is not normalized.
        KZelVector4 normal = values.GetAt(index);
        for (int c = 0; c < 3; ++c)
            normal[c] += offsets[3 * i + static_cast<size_t>(c)];
        values.SetAt(index, normal);
    }
    if (bad)
        Damaged(reader);
}

/// One "Shape" record's block into the shape: the base's points, moved at the listed indices.
void ReadShapeSection(KZelReaderZelImpl& reader, KZelShape& shape, KZelGeometry& base)
{
    KZel& zel = *reader.mZel;
    std::vector<int> indices;
    std::vector<double> offsets;
    // The return value is not needed: without "Indexes" the list is empty, and any offsets that
    // follow are then surplus and count as damage.
    Ints(zel, "Indexes", indices);
    for (int index : indices)
        shape.AddControlPointIndex(index);
    // Without "Vertices" the shape keeps its index list but gets neither points nor normals.
    if (!Doubles(zel, "Vertices", offsets))
        return;
    const int points = base.GetControlPointsCount();
    shape.InitControlPoints(points);
    // The count is checked after the request, so nothing is written to a shape that did not take
    // the full size.
    if (shape.GetControlPointsCount() != points)
        return;
    const KZelVector4* source = base.GetControlPoints();
    // The shape stores complete positions, not offsets, so every point starts as a copy of the
    // base, including its fourth component.
    for (int i = 0; i < points; ++i)
        shape.SetControlPointAt(source[i], i);
    const size_t moved = offsets.size() / 3;
    bool bad = moved > indices.size();
    for (size_t i = 0; i < moved && i < indices.size(); ++i) {
        const int index = indices[i];
        if (index < 0 || index >= points) {
            bad = true;
            continue;
        }
        // Starts from the base, not from the shape: with base (1, 2, 3) and offset (0, 0.5, 0) the
        // point becomes (1, 2.5, 3). If an index is listed twice, the later offset replaces the
        // earlier one.
        KZelVector4 point = source[index];
        point[0] += offsets[3 * i];
        point[1] += offsets[3 * i + 1];
        point[2] += offsets[3 * i + 2];
        shape.SetControlPointAt(point, index);
    }
    if (bad)
        Damaged(reader);
    ReadShapeNormals(reader, shape, base, indices);
}

// Builds one blend shape on the geometry and gives it one channel with one target per "Shape"
// field. The geometry's control points must be read already, since each shape is computed from
// them. False means an object could not be created; the callers in here go on regardless.
bool ReadGeometryShapes(KZelReaderZelImpl& reader, KZelGeometry& geometry)
{
    KZel& zel = *reader.mZel;
    if (!reader.BoolOption("Shape", true))
        return true;
    KZelBlendShape* blendShape = KZelBlendShape::Create(&reader.mManager, "");
    if (!blendShape)
        return false;
    geometry.AddDeformer(blendShape);
    const int count = zel.FieldGetInstanceCount("Shape");
    for (int i = 0; i < count; ++i) {
        if (!zel.FieldReadBegin("Shape"))
            continue;
        // The name is the field's own value and is read before the block behind it is opened.
        const KString name = KZelObject::StripPrefix(zel.FieldReadS());
        KZelShape* shape = KZelShape::Create(&reader.mManager, name.Buffer());
        // The channel is tried only if the shape exists, so a null channel covers the failure of
        // either one.
        KZelBlendShapeChannel* channel = shape ? KZelBlendShapeChannel::Create(&reader.mManager, "") : nullptr;
        if (!channel) {
            if (shape)
                shape->Destroy();
            // The field is closed before the early return; otherwise the caller would go on
            // reading from inside it.
            zel.FieldReadEnd();
            return false;
        }
        if (zel.FieldReadBlockBegin()) {
            ReadShapeSection(reader, *shape, geometry);
            zel.FieldReadBlockEnd();
        }
        // The shape is reachable only through its channel, and the channel through the blend
        // shape. If either link fails, both objects are destroyed and the loop goes on with the
        // next record.
        if (!blendShape->AddBlendShapeChannel(channel) || !channel->AddTargetShape(shape, 100.0)) {
            shape->Destroy();
            channel->Destroy();
        }
        zel.FieldReadEnd();
    }
    return true;
}

/// One "LayerTextureInfo" block into layer n.
void ReadLayerTextureInfo(KZelReaderZelImpl& reader, KZelGeometryBase& container, int number)
{
    KZel& zel = *reader.mZel;
    KZelLayer* layer = container.GetLayer(number);
    KZelLayerElementTexture* textures = layer ? TexturesOrNew(container, *layer) : nullptr;
    if (!textures)
        return;
    // Null for surfaces, which have no polygons or polygon corners. The modes that need them are
    // refused below for that reason.
    KZelMesh* mesh = KZelCheckedCast<KZelMesh>(&container);
    textures->SetReferenceMode(E::eIndexToDirect);
    const int mode = zel.FieldReadI("TextureMode", 0);
    // 2 covers the whole geometry and 6 goes by polygon, but only on a mesh; a surface with mode 6
    // ends up without mapping, like any other value.
    textures->SetMappingMode(mode == 2                   ? E::eAllSame
                             : mode == 6 && mesh != nullptr ? E::eByPolygon
                                                            : E::eNoMappingInformation);
    const int blend = zel.FieldReadI("TextureBlendMode", 2);
    // Checked before the cast, so a number outside the enum's range is not stored as a blend mode
    // but becomes translucent.
    const bool knownBlend = blend >= 0 && blend <= KZelLayerElementTexture::eMaxBlend;
    textures->SetBlendMode(knownBlend ? static_cast<KZelLayerElementTexture::EBlendMode>(blend)
                                      : KZelLayerElementTexture::eTranslucent);

    KZelLayerElementArrayTemplate<KZelTexture*>& direct = textures->GetDirectArray();
    KZelLayerElementArrayTemplate<int>& indices = textures->GetIndexArray();
    const int known = reader.mModelTextures.GetCount();
    // By polygon was chosen only where mesh is not null, so this branch may use mesh without
    // asking again.
    if (textures->GetMappingMode() == E::eByPolygon) {
        const int polygons = mesh->GetPolygonCount();
        if (polygons > 0 && zel.FieldReadBegin("TextureId")) {
            // The index array should get one entry per polygon. With 10 ids for 12 polygons, 10
            // are read, two entries of -1 are appended below and the file counts as damaged; ids
            // beyond the polygon count are left unread.
            const int count = std::min(zel.FieldReadGetCount(), polygons);
            bool bad = count < polygons;
            for (int i = 0; i < count; ++i) {
                const int id = zel.FieldReadI();
                if (id < 0 || id >= known) {
                    // Names no texture of the block.
                    indices.Add(-1);
                    bad = true;
                    continue;
                }
                KZelTexture* texture = reader.mModelTextures[id];
                // Each texture is stored once and shared by index: ids 4, 2, 4 give two textures
                // and the indices 0, 1, 0.
                int position = direct.Find(texture);
                if (position < 0)
                    position = direct.Add(texture);
                indices.Add(position);
            }
            for (int i = count; i < polygons; ++i)
                indices.Add(-1);
            zel.FieldReadEnd();
            if (bad)
                Damaged(reader);
        }
    } else {
        // In the other modes one id stands for the whole geometry. An id that names no known
        // texture leaves both arrays empty and is not reported as damage.
        const int id = zel.FieldReadI("TextureId", 0);
        if (id >= 0 && id < known)
            indices.Add(direct.Add(reader.mModelTextures[id]));
    }

    const int uvMode = zel.FieldReadI("UVMode", 0);
    // Mode 0, also assumed when the field is missing, means the layer has no UVs, so no element is
    // made.
    if (uvMode == 0)
        return;
    KZelLayerElementUV* uvs = KZelLayerElementUV::Create(&container, "");
    if (!uvs)
        return;
    // Attached before the mode is judged, so an unsupported mode leaves an empty UV element
    // without mapping on the layer.
    layer->SetUVs(uvs, kDiffuse);
    const bool onMesh = mesh != nullptr;
    // Modes 3 and 4 go by control point, 7 and 8 by polygon corner and only on a mesh. 4 and 8
    // reach their UVs through "UVId", while 3 and 7 list them directly.
    const bool byPoint = uvMode == 3 || uvMode == 4;
    const bool byCorner = onMesh && (uvMode == 7 || uvMode == 8);
    if (!byPoint && !byCorner) {
        uvs->SetMappingMode(E::eNoMappingInformation);
        return;
    }
    const bool toDirect = uvMode == 4 || uvMode == 8;
    uvs->SetMappingMode(byPoint ? E::eByVertice : E::eByPolygonVertex);
    uvs->SetReferenceMode(toDirect ? E::eIndexToDirect : E::eDirect);
    const int uvCount = zel.FieldReadI("UVCount", 0);
    if (uvCount > 0 && zel.FieldReadBegin("UV")) {
        // No more than the field holds.
        const int pairs = std::min(uvCount, zel.FieldReadGetCount() / 2);
        for (int i = 0; i < pairs; ++i) {
            const double u = zel.FieldReadD();
            const double v = zel.FieldReadD();
            uvs->GetDirectArray().Add(KZelVector2(u, v));
        }
        zel.FieldReadEnd();
    }
    if (!toDirect)
        return;
    // If byPoint is false here, byCorner must be true, which implies a mesh; so the pointer is
    // valid where it is used.
    const int n = byPoint ? container.GetControlPointsCount() : mesh->GetPolygonVertexCount();
    if (n == 0 || !zel.FieldReadBegin("UVId"))
        return;
    const int read = uvs->GetDirectArray().GetCount();
    const int present = zel.FieldReadGetCount();
    for (int i = 0; i < n; ++i) {
        // The index array always gets n entries once "UVId" is open. Entries the field lacks, and
        // ids outside the pairs that were read, become 0.
        const int id = i < present ? zel.FieldReadI() : 0;
        uvs->GetIndexArray().Add(id >= 0 && id < read ? id : 0);
    }
    zel.FieldReadEnd();
}

// Each "GeometryLayer" with a "LayerTextureInfo" block appends a new layer behind those that
// exist, so its number depends on what was read before and not on the file. ReadGeometryTextures
// must have run, as texture ids are resolved on the way.
void ReadGeometryLayers(KZelReaderZelImpl& reader, KZelGeometryBase& container)
{
    KZel& zel = *reader.mZel;
    const int count = zel.FieldGetInstanceCount("GeometryLayer");
    for (int i = 0; i < count; ++i) {
        if (!zel.FieldReadBegin("GeometryLayer"))
            continue;
        if (zel.FieldReadBlockBegin()) {
            if (zel.FieldReadBegin("LayerTextureInfo")) {
                if (zel.FieldReadBlockBegin()) {
                    // If no layer can be created, the block is skipped but still closed, so the
                    // following fields are read from the right place.
                    const int layer = container.CreateLayer();
                    if (layer >= 0)
                        ReadLayerTextureInfo(reader, container, layer);
                    zel.FieldReadBlockEnd();
                }
                zel.FieldReadEnd();
            }
            zel.FieldReadBlockEnd();
        }
        zel.FieldReadEnd();
    }
    // Applies only to a mesh with no "GeometryLayer" field at all. One such field, even without a
    // usable block, turns this off.
    if (count == 0 && KZelCheckedCast<KZelMesh>(&container)) {
        for (int i = 0; i < reader.mModelTextures.GetCount(); ++i)
            container.AT(reader.mModelTextures[i], 0, kDiffuse);
    }
}

/// Materials, textures, links (their own reader), shapes, then the texture layers.
void ReadGeometryAttachments(KZelReaderZelImpl& reader, KZelGeometry& geometry)
{
    ReadGeometryMaterials(reader, geometry);
    // Has to come before ReadGeometryLayers, which looks up texture ids in the list filled here.
    ReadGeometryTextures(reader);
    KZel5ReadGeometryLinks(reader, geometry);
    ReadGeometryShapes(reader, geometry);
    ReadGeometryLayers(reader, geometry);
}

// ---------------------------------------------------------------------------------------
// Layer elements (version-6 layout)

struct Header
{
    // The defaults equal what the name lookups give for an unknown or empty name.
    E::EMappingMode mMapping = E::eNoMappingInformation;
    E::EReferenceMode mReference = E::eDirect;
};

// Must be called inside the section's open block. The modes are set on the element and also
// returned, because the section readers need the reference mode to decide whether an index field
// belongs to the element.
Header ReadHeader(KZel& zel, E& element)
{
    Header header;
    const int version = zel.FieldReadI("Version", 0);
    // The name is taken only from sections whose version is above 100; others keep the empty name
    // they were created with.
    if (version > 100)
        element.SetName(KZelObject::StripPrefix(zel.FieldReadS("Name", "")).Buffer());
    const char* mapping = zel.FieldReadS("MappingInformationType", "");
    header.mMapping = static_cast<E::EMappingMode>(KZel5Geometry::MappingModeFromName(mapping));
    const char* reference = zel.FieldReadS("ReferenceInformationType", "");
    header.mReference = static_cast<E::EReferenceMode>(KZel5Geometry::ReferenceModeFromName(reference));
    element.SetMappingMode(header.mMapping);
    element.SetReferenceMode(header.mReference);
    return header;
}

// Appends without clearing, which suits the freshly created elements it is used on. A missing
// field leaves the array unchanged.
template <typename T>
void ReadIndexArray(KZel& zel, const char* name, KZelLayerElementArrayTemplate<T>& array)
{
    std::vector<int> values;
    if (!Ints(zel, name, values))
        return;
    for (int value : values)
        array.Add(value);
}

/// One element per field of that name, in file order; keep says whether it is listed.
template <typename Element, typename Fill>
void ReadSections(KZelReaderZelImpl& reader, KZelLayerContainer& container, const char* field,
                  std::vector<Element*>& list, Fill&& fill)
{
    KZel& zel = *reader.mZel;
    const int count = zel.FieldGetInstanceCount(field);
    for (int i = 0; i < count; ++i) {
        if (!zel.FieldReadBegin(field))
            continue;
        // The position in the list is the number a "TypedIndex" refers to later. An element that
        // is not listed takes no number, so those after it move up by one.
        Element* element = Element::Create(&container, "");
        // A texture element is listed only for the ids its block holds.
        bool keep = element != nullptr && !std::is_same<Element, KZelLayerElementTexture>::value;
        if (element && zel.FieldReadBlockBegin()) {
            const Header header = ReadHeader(zel, *element);
            // Fill runs while the block is open and has the last word on listing. Without a block
            // the value set above stands: a plain element is listed empty, a texture element is
            // not.
            keep = fill(*element, header);
            zel.FieldReadBlockEnd();
        }
        if (keep)
            list.push_back(element);
        zel.FieldReadEnd();
    }
}

// One list per type, because "TypedIndex" counts within a type: normal 0 and UV 0 are different
// elements.
struct Lists
{
    std::vector<KZelLayerElementMaterial*> mMaterials;
    std::vector<KZelLayerElementNormal*> mNormals;
    std::vector<KZelLayerElementVertexColor*> mColors;
    std::vector<KZelLayerElementPolygonGroup*> mGroups;
    std::vector<KZelLayerElementTexture*> mTextures;
    std::vector<KZelLayerElementUV*> mUVs;
};

/// Element i of the list, unless a record attached it already: a layer owns what it holds,
/// so one element in two places would be destroyed twice.
template <typename Element>
Element* At(const std::vector<Element*>& list, int i, std::vector<const void*>& attached)
{
    // The index comes straight from the file, so both ends are checked before it is used.
    if (i < 0 || static_cast<size_t>(i) >= list.size())
        return nullptr;
    Element* element = list[static_cast<size_t>(i)];
    for (const void* known : attached) {
        if (known == element)
            return nullptr;
    }
    // Marked only when handed out. The caller's list of marks has to span all layers, or the same
    // element could be given to two of them.
    attached.push_back(element);
    return element;
}

// Chooses list and setter by type name; a name not handled here is ignored. Where At gives
// nothing, the layer usually stays as it was, with an exception for index 0 of materials and
// textures.
void Attach(KZelLayerContainer& container, KZelLayer& layer, const KString& type, int i, const Lists& lists,
            std::vector<const void*>& attached)
{
    if (type == "LayerElementMaterial") {
        KZelLayerElementMaterial* element = At(lists.mMaterials, i, attached);
        // Index 0 falls back to a fresh element for the whole geometry. This covers a missing
        // section and also one already taken: if two layers both name material 0, the first gets
        // the section's element and the second gets a new one.
        if (!element && i == 0) {
            element = KZelLayerElementMaterial::Create(&container, "");
            if (element) {
                element->SetMappingMode(E::eAllSame);
                element->SetReferenceMode(E::eDirect);
            }
        }
        if (element)
            layer.SetMaterials(element);
    } else if (type == "LayerElementNormal") {
        if (KZelLayerElementNormal* element = At(lists.mNormals, i, attached))
            layer.SetNormals(element);
    } else if (type == "LayerElementColor") {
        if (KZelLayerElementVertexColor* element = At(lists.mColors, i, attached))
            layer.SetVertexColors(element);
    } else if (type == "LayerElementPolygonGroup") {
        if (KZelLayerElementPolygonGroup* element = At(lists.mGroups, i, attached))
            layer.SetPolygonGroups(element);
    } else if (type == "LayerElementTexture") {
        KZelLayerElementTexture* element = At(lists.mTextures, i, attached);
        // Reached often for textures, because sections with direct reference or without ids are
        // never listed, while a layer may still name index 0.
        if (!element && i == 0) {
            element = KZelLayerElementTexture::Create(&container, "");
            if (element) {
                element->SetMappingMode(E::eAllSame);
                element->SetReferenceMode(E::eDirect);
            }
        }
        if (element)
            layer.SetTextures(kDiffuse, element);
    } else if (type == "LayerElementUV") {
        if (KZelLayerElementUV* element = At(lists.mUVs, i, attached))
            layer.SetUVs(element, kDiffuse);
    }
}

// Works in two passes: all sections are read into lists by type, then the "Layer" records pick
// from the lists. The order matters, since a record can only attach elements that are already
// listed and the layer limit is derived from their number. Always returns true; damage goes to the
// reader's error.
bool ReadLayerElements(KZelReaderZelImpl& reader, KZelLayerContainer& container)
{
    KZel& zel = *reader.mZel;
    Lists lists;
    ReadSections(reader, container, "LayerElementMaterial", lists.mMaterials,
                 [&](KZelLayerElementMaterial& element, const Header&) {
                     ReadIndexArray(zel, "Materials", element.GetIndexArray());
                     return true;
                 });
    ReadSections(reader, container, "LayerElementNormal", lists.mNormals,
                 [&](KZelLayerElementNormal& element, const Header&) {
                     std::vector<double> values;
                     Doubles(zel, "Normals", values);
                     // Written as i + 2 < size so that a list shorter than three values gives no
                     // round and no unsigned underflow. The fourth component is 0 because a normal
                     // is a direction.
                     for (size_t i = 0; i + 2 < values.size(); i += 3)
                         element.GetDirectArray().Add(KZelVector4(values[i], values[i + 1], values[i + 2], 0.0));
                     return true;
                 });
    ReadSections(reader, container, "LayerElementColor", lists.mColors,
                 [&](KZelLayerElementVertexColor& element, const Header& header) {
                     std::vector<double> values;
                     Doubles(zel, "Colors", values);
                     for (size_t i = 0; i + 3 < values.size(); i += 4)
                         element.GetDirectArray().Add(
                             KZelColor(values[i], values[i + 1], values[i + 2], values[i + 3]));
                     // Indices are read only if the header says the element uses them; in direct
                     // mode the field is left alone.
                     if (header.mReference == E::eIndexToDirect)
                         ReadIndexArray(zel, "ColorIndex", element.GetIndexArray());
                     return true;
                 });
    ReadSections(reader, container, "LayerElementPolygonGroup", lists.mGroups,
                 [&](KZelLayerElementPolygonGroup& element, const Header&) {
                     ReadIndexArray(zel, "PolygonGroup", element.GetIndexArray());
                     return true;
                 });
    ReadSections(reader, container, "LayerElementTexture", lists.mTextures,
                 [&](KZelLayerElementTexture& element, const Header& header) {
                     element.SetBlendMode(static_cast<KZelLayerElementTexture::EBlendMode>(
                         KZel5Geometry::BlendModeFromName(zel.FieldReadS("BlendMode", ""))));
                     const double alpha = zel.FieldReadD("TextureAlpha", 0.0);
                     // Clamped to 0 through 1, so 1.5 becomes 1. A missing field gives 0.
                     element.SetAlpha(alpha > 1.0 ? 1.0 : alpha < 0.0 ? 0.0 : alpha);
                     // Returning false leaves the element out of the list, so a direct texture
                     // section cannot be reached by "TypedIndex".
                     if (header.mReference == E::eDirect)
                         return false;
                     ReadIndexArray(zel, "TextureId", element.GetIndexArray());
                     // Without ids there is nothing to look up, so such an element is not listed
                     // either.
                     return element.GetIndexArray().GetCount() > 0;
                 });
    ReadSections(reader, container, "LayerElementUV", lists.mUVs,
                 [&](KZelLayerElementUV& element, const Header& header) {
                     std::vector<double> values;
                     Doubles(zel, "UV", values);
                     for (size_t i = 0; i + 1 < values.size(); i += 2)
                         element.GetDirectArray().Add(KZelVector2(values[i], values[i + 1]));
                     if (header.mReference == E::eIndexToDirect)
                         ReadIndexArray(zel, "UVIndex", element.GetIndexArray());
                     return true;
                 });

    // Records carry their layer's number: peers write them so, not always in order. A number
    // beyond what the records and sections could describe is damage, not a layer to make.
    const int layers = zel.FieldGetInstanceCount("Layer");
    // Counts what was listed, so texture sections that were left out do not raise the limit.
    const size_t sections = lists.mMaterials.size() + lists.mNormals.size() + lists.mColors.size() +
                            lists.mGroups.size() + lists.mTextures.size() + lists.mUVs.size();
    // With 2 records and 3 listed sections the numbers 0 to 4 are accepted. Without this bound, a
    // number such as 1000000000 would make LayerOrNew create every layer up to it. The sum is
    // taken in 64 bits so it cannot overflow.
    const int64_t limit = static_cast<int64_t>(layers) + static_cast<int64_t>(sections);
    // Lives across all records, so an element is attached at most once in the whole geometry.
    std::vector<const void*> attached;
    for (int l = 0; l < layers; ++l) {
        if (!zel.FieldReadBegin("Layer"))
            continue;
        // The layer number is the field's own value and comes before its block.
        const int n = zel.FieldReadI();
        if (n < 0 || n >= limit) {
            Damaged(reader);
            zel.FieldReadEnd();
            continue;
        }
        if (zel.FieldReadBlockBegin()) {
            const int elements = zel.FieldGetInstanceCount("LayerElement");
            for (int e = 0; e < elements; ++e) {
                if (!zel.FieldReadBegin("LayerElement"))
                    continue;
                if (zel.FieldReadBlockBegin()) {
                    // The layer is made only when an element record is found, so a "Layer" record
                    // without elements creates none. Two records with the same number fill the
                    // same layer.
                    KZelLayer* layer = LayerOrNew(container, n);
                    const KString type(zel.FieldReadS("Type", ""));
                    const int i = zel.FieldReadI("TypedIndex", 0);
                    if (layer)
                        Attach(container, *layer, type, i, lists, attached);
                    zel.FieldReadBlockEnd();
                }
                zel.FieldReadEnd();
            }
            zel.FieldReadBlockEnd();
        }
        zel.FieldReadEnd();
    }
    return true;
}

/// What follows the surface or mesh fields: by layout.
void ReadGeometryTail(KZelReaderZelImpl& reader, KZelGeometry& geometry)
{
    // From version 6 on, materials and textures are not read from the geometry's block, only layer
    // elements and shapes. Old meshes do not come through here: ReadMesh calls
    // ReadGeometryAttachments itself because more mesh fields follow. The old layout below serves
    // the surfaces.
    if (!reader.mZel->IsBeforeVersion6()) {
        ReadLayerElements(reader, geometry);
        ReadGeometryShapes(reader, geometry);
        return;
    }
    ReadGeometryAttachments(reader, geometry);
}

// ---------------------------------------------------------------------------------------
// Meshes

void ReadVertices(KZel& zel, KZelGeometryBase& geometry)
{
    std::vector<double> values;
    if (!Doubles(zel, "Vertices", values))
        return;
    // Three values per point; an incomplete triple at the end is dropped.
    const int n = static_cast<int>(values.size() / 3);
    geometry.InitControlPoints(n);
    // If the geometry did not take the requested size, no point is written.
    if (geometry.GetControlPointsCount() != n)
        return;
    for (int i = 0; i < n; ++i)
        geometry.SetControlPointAt(KZelVector4(values[3 * i], values[3 * i + 1], values[3 * i + 2], 1.0), i);
}

void ReadPolygonVertexIndex(KZelReaderZelImpl& reader, KZelMesh& mesh)
{
    KZel& zel = *reader.mZel;
    std::vector<int> values;
    if (!Ints(zel, "PolygonVertexIndex", values) || values.empty())
        return;
    // A true result from the append is treated as damage, yet the polygons it did add stay in the
    // mesh. Later readers therefore use the mesh's own polygon count and not one taken from the
    // file.
    if (KZelAppendPolygons(mesh, values.data(), static_cast<int>(values.size())))
        Damaged(reader);
}

void ReadPolygonGroups(KZelReaderZelImpl& reader, KZelMesh& mesh)
{
    std::vector<int> groups;
    const int polygons = mesh.GetPolygonCount();
    // The list is used only if it has exactly one group per polygon. Otherwise, or without the
    // field, every polygon goes to group 0 and no layer element is made.
    if (!Ints(*reader.mZel, "PolygonGroup", groups) || static_cast<int>(groups.size()) != polygons) {
        for (int p = 0; p < polygons; ++p)
            mesh.SetPolygonGroup(p, 0);
        return;
    }
    KZelLayer* layer = LayerOrNew(mesh, 0);
    if (!layer)
        return;
    KZelLayerElementPolygonGroup* element = layer->GetPolygonGroups();
    if (!element) {
        element = KZelLayerElementPolygonGroup::Create(&mesh, "");
        if (!element)
            return;
        layer->SetPolygonGroups(element);
    }
    element->SetMappingMode(E::eByPolygon);
    element->SetReferenceMode(E::eIndex);
    KZelLayerElementArrayTemplate<int>& indices = element->GetIndexArray();
    // A reused element may hold old indices, and appending to them would break the rule of one
    // entry per polygon.
    indices.Clear();
    for (int p = 0; p < polygons; ++p) {
        // The group is kept twice, on the polygon and in the layer element, and both must stay
        // equal.
        mesh.SetPolygonGroup(p, groups[static_cast<size_t>(p)]);
        indices.Add(groups[static_cast<size_t>(p)]);
    }
}

/// False when the colours do not fit the mesh and were dropped.
bool ReadVertexColorInfo(KZelReaderZelImpl& reader, KZelMesh& mesh)
{
    KZel& zel = *reader.mZel;
    // A mesh without the field has nothing that could fail to fit, so this counts as success.
    if (!zel.FieldReadBegin("VertexColorInfo"))
        return true;
    KZelLayer* layer = LayerOrNew(mesh, 0);
    KZelLayerElementVertexColor* element = layer ? layer->GetVertexColors() : nullptr;
    if (layer && !element) {
        element = KZelLayerElementVertexColor::Create(&mesh, "");
        if (element)
            layer->SetVertexColors(element);
    }
    bool kept = false;
    // Without an element or a block nothing is read and the result is false.
    if (element && zel.FieldReadBlockBegin()) {
        zel.FieldReadI("Version", 0);
        const KString mapping(zel.FieldReadS("MappingInformationType", ""));
        // Starts as indexed and is switched to direct below if no indices turn up.
        element->SetReferenceMode(E::eIndexToDirect);
        KZelLayerElementArrayTemplate<KZelColor>& direct = element->GetDirectArray();
        KZelLayerElementArrayTemplate<int>& indices = element->GetIndexArray();
        std::vector<double> colors;
        if (Doubles(zel, "Colors", colors)) {
            direct.Clear();
            for (size_t i = 0; i + 3 < colors.size(); i += 4)
                direct.Add(KZelColor(colors[i], colors[i + 1], colors[i + 2], colors[i + 3]));
            // Four values make a colour: 10 values give 2 colours, and the two left over mark the
            // file as damaged.
            if (colors.size() % 4 != 0)
                Damaged(reader);
        }
        std::vector<int> colorIndex;
        if (Ints(zel, "ColorIndex", colorIndex)) {
            indices.Clear();
            for (int index : colorIndex)
                indices.Add(index);
        }
        // All fields are read by now; the checks below use only the element and the mesh.
        zel.FieldReadBlockEnd();

        if (direct.GetCount() > 0) {
            if (indices.GetCount() == 0)
                element->SetReferenceMode(E::eDirect);
            // Stays -1 for a mapping other than the two below, and the colours are then dropped.
            int needed = -1;
            if (mapping == "ByVertice") {
                element->SetMappingMode(E::eByVertice);
                needed = mesh.GetControlPointsCount();
            } else if (mapping == "ByPolygonVertex") {
                element->SetMappingMode(E::eByPolygonVertex);
                needed = mesh.GetPolygonVertexCount();
            }
            // The number of entries a renderer would step through: indices if there are any,
            // otherwise the colours themselves. On a cube with 24 corners, "ByPolygonVertex" needs
            // 24 of them; 8 would be refused even though they match its points.
            const int through =
                element->GetReferenceMode() == E::eIndexToDirect ? indices.GetCount() : direct.GetCount();
            kept = needed >= 0 && through == needed;
            // An index past the colours would read outside them.
            for (int i = 0; kept && element->GetReferenceMode() == E::eIndexToDirect && i < indices.GetCount(); ++i) {
                const int index = indices.GetAt(i);
                kept = index >= 0 && index < direct.GetCount();
            }
        }
        // Only the arrays are emptied; the element itself stays on layer 0.
        if (!kept) {
            direct.Clear();
            indices.Clear();
        }
    }
    zel.FieldReadEnd();
    return kept;
}

// Sets up the material and texture mapping on the mesh that ReadMaterialIndices and ReadTextureIds
// then fill, so it has to run before them. An unknown or missing assignment leaves the material
// mapping as it was.
void ReadMaterialAssignation(KZelReaderZelImpl& reader, KZelMesh& mesh)
{
    KZel& zel = *reader.mZel;
    const KString assignation(zel.FieldReadS("MaterialAssignation", ""));
    if (assignation == "ByVertice")
        mesh.InitMaterialIndices(E::eByVertice);
    else if (assignation == "ByPolygon")
        mesh.InitMaterialIndices(E::eByPolygon);
    else if (assignation == "AllSame")
        mesh.InitMaterialIndices(E::eAllSame);
    const KString mode(zel.FieldReadS("TextureMode", ""));
    // Without textures in the model no texture indices are prepared. Any mode other than
    // "ByPolygon" is taken as one texture for the whole mesh.
    if (reader.mModelTextures.GetCount() > 0)
        mesh.InitTextureIndices(mode == "ByPolygon" ? E::eByPolygon : E::eAllSame, kDiffuse);
}

void ReadMaterialIndices(KZelReaderZelImpl& reader, KZelMesh& mesh)
{
    std::vector<int> values;
    if (!Ints(*reader.mZel, "Materials", values))
        return;
    KZelLayer* layer = LayerOrNew(mesh, 0);
    KZelLayerElementMaterial* element = layer ? MaterialsOrNew(mesh, *layer) : nullptr;
    if (!element)
        return;
    // A direct element has no use for indices, so the values are read but not stored.
    if (element->GetReferenceMode() != E::eDirect) {
        KZelLayerElementArrayTemplate<int>& indices = element->GetIndexArray();
        indices.Clear();
        for (int value : values)
            indices.Add(value);
    }
    // Indices into an empty material list would point at nothing, so the element is removed. It is
    // taken off the layer before it is destroyed, so the layer does not keep a dead pointer. The
    // list is asked for through the template base.
    if (element->GetReferenceMode() == E::eIndexToDirect &&
        static_cast<MaterialElement*>(element)->GetDirectArray().GetCount() == 0) {
        layer->SetMaterials(nullptr);
        element->Destroy();
    }
}

void ReadTextureIds(KZelReaderZelImpl& reader, KZelMesh& mesh)
{
    KZel& zel = *reader.mZel;
    KZelLayer* layer = LayerOrNew(mesh, 0);
    if (!layer)
        return;
    std::vector<int> ids;
    // The ids are appended as they are, without a range check; ReadMesh runs CheckTextureIndices
    // at the end for that.
    if (Ints(zel, "TextureId", ids)) {
        KZelLayerElementTexture* element = TexturesOrNew(mesh, *layer);
        for (size_t i = 0; element && i < ids.size(); ++i)
            element->GetIndexArray().Add(ids[i]);
        return;
    }
    // Without the field, an existing element gets a single index, one less than what GTC returns;
    // a negative result adds none.
    if (KZelLayerElementTexture* element = layer->GetTextures(kDiffuse)) {
        const int last = mesh.GTC(0, kDiffuse) - 1;
        if (last >= 0)
            element->GetIndexArray().Add(last);
    }
}

void ReadUVInformation(KZelReaderZelImpl& reader, KZelMesh& mesh)
{
    KZel& zel = *reader.mZel;
    // Older files keep the fields in the model block itself.
    const bool block = zel.FieldReadBegin("GeometryUVInfo");
    // Three cases follow: no field, so the model block itself is read; a field with a block, which
    // is entered; a field without a block, where nothing is read. Only the second leaves something
    // to close at the end.
    const bool inside = block && zel.FieldReadBlockBegin();
    if (block && !inside) {
        zel.FieldReadEnd();
        return;
    }
    // Read also without a texture: an untextured mesh keeps its UVs.
    E::EMappingMode mapping = E::eAllSame;
    if (zel.FieldReadBegin("MappingInformationType")) {
        // An empty field is not the same as a missing one: missing keeps the whole-mesh default,
        // while empty falls back to "UVType" and "TextureType".
        const int count = zel.FieldReadGetCount();
        const KString text(count > 0 ? zel.FieldReadS() : "");
        zel.FieldReadEnd();
        if (count == 0) {
            // 1 means by corner and 2 by polygon. With any other value "TextureType" decides:
            // "ByFace" gives by polygon, anything else by corner.
            const int uvType = zel.FieldReadI("UVType", 0);
            mapping = uvType == 1   ? E::eByPolygonVertex
                      : uvType == 2 ? E::eByPolygon
                      : KString(zel.FieldReadS("TextureType", "")) == "ByFace" ? E::eByPolygon
                                                                                : E::eByPolygonVertex;
        } else {
            // The text "ByPolygon" selects one UV per polygon corner here, unlike in
            // MappingModeFromName.
            mapping = text == "ByVertice" ? E::eByVertice : text == "ByPolygon" ? E::eByPolygonVertex : E::eAllSame;
        }
    }
    const bool uvFields = Has(zel, "TextureUV") || Has(zel, "TexturePUV");
    if (reader.mModelTextures.GetCount() > 0 || uvFields) {
        // Prepares the UV element on layer 0; its mode is read back below because the rest depends
        // on what the mesh really holds.
        mesh.InitTextureUVIndices(mapping, kDiffuse);
        KZelLayer* layer = mesh.GetLayer(0);
        KZelLayerElementUV* uvs = layer ? layer->GetUVs(kDiffuse) : nullptr;
        const bool byCorner = uvs && uvs->GetMappingMode() == E::eByPolygonVertex;
        std::vector<double> values;
        // "TexturePUV" is read only if "TextureUV" is missing; a "TextureUV" without values is
        // final.
        if (!Doubles(zel, "TextureUV", values))
            Doubles(zel, "TexturePUV", values);
        // By corner, the file decides how many UVs there are: 48 values give 24. Otherwise there
        // is one per control point, and if the file has fewer pairs the rest are left as
        // initialized.
        const int count = byCorner ? static_cast<int>(values.size() / 2) : mesh.GetControlPointsCount();
        mesh.InitTextureUV(count, kDiffuse);
        if (uvs && uvs->GetDirectArray().GetCount() == count) {
            for (int i = 0; i < count && 2 * static_cast<size_t>(i) + 1 < values.size(); ++i)
                uvs->GetDirectArray().SetAt(i, KZelVector2(values[2 * i], values[2 * i + 1]));
        }
        if (byCorner) {
            std::vector<int> ids;
            // The second name is tried only if the first is missing.
            const bool listed = Ints(zel, "TextureVertexIndex", ids) || Ints(zel, "TextureUVVerticeIndex", ids);
            KZelLayerElementArrayTemplate<int>& indices = uvs->GetIndexArray();
            if (listed && !ids.empty()) {
                indices.Clear();
                bool bad = false;
                for (int id : ids) {
                    bad = bad || id < 0 || id >= count;
                    // The bad id is replaced and not skipped, because each entry belongs to a
                    // corner and dropping one would shift all that follow.
                    indices.Add(id >= 0 && id < count ? id : 0);
                }
                if (bad)
                    Damaged(reader);
            } else if (!listed && count > 0) {
                indices.Clear();
                for (int i = 0; i < count; ++i)
                    indices.Add(i);
            }
        }
    }
    if (inside) {
        zel.FieldReadBlockEnd();
        zel.FieldReadEnd();
    }
}

/// Old files left the texture lists of their layers short: they are filled from the model's
/// textures, never past them.
void FillTextureLayers(KZelReaderZelImpl& reader, KZelMesh& mesh)
{
    const int known = reader.mModelTextures.GetCount();
    // Runs only if two or more layers carry textures and the model has some to offer.
    if (TextureLayerCount(mesh) <= 1 || known == 0)
        return;
    bool bad = false;
    for (int l = 0; l < mesh.GetLayerCount(); ++l) {
        KZelLayerElementTexture* element = mesh.GetLayer(l)->GetTextures(kDiffuse);
        if (!element || element->GetReferenceMode() != E::eIndexToDirect)
            continue;
        KZelLayerElementArrayTemplate<KZelTexture*>& direct = element->GetDirectArray();
        KZelLayerElementArrayTemplate<int>& indices = element->GetIndexArray();
        for (int i = 0; i < indices.GetCount(); ++i) {
            const int index = indices.GetAt(i);
            // -1 already means no texture and is left as it is.
            if (index < 0)
                continue;
            if (index >= known) {
                indices.SetAt(i, -1);
                bad = true;
                continue;
            }
            // Indices here count in the model's list, so positions in both lists have to agree.
            // With one texture present and index 3, the model's textures 1, 2 and 3 are appended.
            // The check above keeps this inside the model's list.
            while (direct.GetCount() <= index)
                direct.Add(reader.mModelTextures[direct.GetCount()]);
        }
    }
    if (bad)
        Damaged(reader);
}

/// Texture indices that name no texture of their element name none.
void CheckTextureIndices(KZelReaderZelImpl& reader, KZelLayerContainer& container)
{
    bool bad = false;
    for (int l = 0; l < container.GetLayerCount(); ++l) {
        KZelLayerElementTexture* element = container.GetLayer(l)->GetTextures(kDiffuse);
        if (!element || element->GetReferenceMode() != E::eIndexToDirect)
            continue;
        // Compared with the element's own list and not the model's, so any filling has to be
        // finished before this runs.
        const int textures = element->GetDirectArray().GetCount();
        KZelLayerElementArrayTemplate<int>& indices = element->GetIndexArray();
        for (int i = 0; i < indices.GetCount(); ++i) {
            const int index = indices.GetAt(i);
            // -1 is allowed as the mark for no texture; anything below it or past the list becomes
            // -1.
            if (index < -1 || index >= textures) {
                indices.SetAt(i, -1);
                bad = true;
            }
        }
    }
    if (bad)
        Damaged(reader);
}

// ---------------------------------------------------------------------------------------
// Surfaces

KZelNurb::ENurbType FormFromName(const KString& text, int version, bool& known)
{
    // Names are compared without regard to case. "Closed" means closed only above version 100 and
    // periodic up to it. An unknown name also gives periodic, with known set to false so the
    // caller can report it.
    known = true;
    if (text.CompareNoCase("Periodic") == 0)
        return KZelNurb::ePeriodic;
    if (text.CompareNoCase("Closed") == 0)
        return version > 100 ? KZelNurb::eClosed : KZelNurb::ePeriodic;
    if (text.CompareNoCase("Open") == 0)
        return KZelNurb::eOpen;
    known = false;
    return KZelNurb::ePeriodic;
}

/// A data error of the surface: the engine's code and text, and reader error 0.
void NurbError(KZelReaderZelImpl& reader, int code, const char* text, bool& result)
{
    reader.mZel->GetError().SetLastError(code, text);
    reader.mError.SetLastError(KZelReader::eFileCorrupted, text);
    // Only ever set to false, so an error stays in the result although reading goes on and later
    // parts succeed.
    result = false;
}

/// Grids are never larger than their fields can fill, beyond a small allowance for files
/// that give dimensions without values.
bool GridFits(int64_t needed, int available) { return needed <= std::max<int64_t>(available, 4096); }

/// Read again from its first instance afterwards.
int ValueCount(KZel& zel, const char* name)
{
    if (!zel.FieldReadBegin(name, 0))
        return 0;
    const int count = zel.FieldReadGetCount();
    zel.FieldReadEnd();
    return count;
}

// Exactly one of the two pointers must be set: patch is used without a check whenever grid is
// null.
void ReadSurfaceDisplay(KZel& zel, KZelNurbsGrid* grid, KZelPatch* patch)
{
    if (zel.FieldReadBegin("SurfaceDisplay")) {
        const int mode = zel.FieldReadI();
        const int u = zel.FieldReadI();
        const int v = zel.FieldReadI();
        if (grid) {
            grid->SetSurfaceMode(static_cast<KZelGeometry::ESurfaceMode>(mode));
            grid->SetStep(u, v);
        } else {
            patch->SetSurfaceMode(static_cast<KZelGeometry::ESurfaceMode>(mode));
            patch->SetStep(u, v);
        }
        zel.FieldReadEnd();
    }
    // Read after "SurfaceDisplay", so if both are present the step given here wins.
    if (zel.FieldReadBegin("Step")) {
        const int u = zel.FieldReadI();
        const int v = zel.FieldReadI();
        if (grid)
            grid->SetStep(u, v);
        else
            patch->SetStep(u, v);
        zel.FieldReadEnd();
    }
}

/// After the surface's own fields, in the layout before version 6: one more layer, and the
/// material and texture of layer 0 for the whole surface.
void FinishSurface(KZelReaderZelImpl& reader, KZelGeometry& geometry)
{
    ReadGeometryTail(reader, geometry);
    if (!reader.mZel->IsBeforeVersion6())
        return;
    // Done after the tail, which makes sure there is a layer to look at even if no attachment
    // created one. It also means the surface ends up with one layer more than its file describes.
    geometry.CreateLayer();
    KZelLayer* layer = geometry.GetLayer(0);
    if (!layer)
        return;
    // Overrides whatever mode the attachments left.
    if (KZelLayerElementMaterial* materials = layer->GetMaterials()) {
        materials->SetMappingMode(E::eAllSame);
        materials->SetReferenceMode(E::eDirect);
    }
    if (KZelLayerElementTexture* textures = layer->GetTextures(kDiffuse)) {
        textures->SetMappingMode(E::eAllSame);
        textures->SetReferenceMode(E::eDirect);
    }
}

// The position in the table is cast to the enum, so the order of names must follow the enum's
// first four values. An unknown name gives linear.
KZelPatch::EPatchType PatchTypeFromName(const KString& text)
{
    static const char* const kNames[] = {"Bezier", "BezierQuadric", "Cardinal", "BSpline"};
    for (int i = 0; i < 4; ++i) {
        if (text.CompareNoCase(kNames[i]) == 0)
            return static_cast<KZelPatch::EPatchType>(i);
    }
    return KZelPatch::eLinear;
}

} // namespace

// ---------------------------------------------------------------------------------------

int KZel5Geometry::MappingModeFromName(const char* name)
{
    // A null name is treated like an empty one and so falls through to no mapping.
    const KString text(name ? name : "");
    return text == "ByVertice"         ? E::eByVertice
           : text == "ByPolygonVertex" ? E::eByPolygonVertex
           : text == "ByPolygon"       ? E::eByPolygon
           : text == "AllSame"         ? E::eAllSame
                                       : E::eNoMappingInformation;
}

int KZel5Geometry::ReferenceModeFromName(const char* name)
{
    // Any name other than the two listed, including null, means direct.
    const KString text(name ? name : "");
    return text == "Index" ? E::eIndex : text == "IndexToDirect" ? E::eIndexToDirect : E::eDirect;
}

int KZel5Geometry::BlendModeFromName(const char* name)
{
    const KString text(name ? name : "");
    // Names are compared exactly, including case; unknown or missing ones give translucent.
    return text == "Add"           ? KZelLayerElementTexture::eAdd
           : text == "Modulate"    ? KZelLayerElementTexture::eModulate
           : text == "Modulate2"   ? KZelLayerElementTexture::eModulate2
           : text == "Over"        ? KZelLayerElementTexture::eOver
           : text == "DremorBlend" ? KZelLayerElementTexture::eMaxBlend
                                   : KZelLayerElementTexture::eTranslucent;
}

// The order of steps matters. Points and polygons come first because groups, colours and UVs are
// checked against their counts; attachments come next because material and texture indices refer
// to them; index repair comes last. Always returns true: damage shows only in the reader's error.
bool KZel5Geometry::ReadMesh(KZelReaderZelImpl& reader, KZelMesh& mesh)
{
    KZel& zel = *reader.mZel;
    const int version = zel.FieldReadI("GeometryVersion", 0);
    ReadVertices(zel, mesh);
    ReadPolygonVertexIndex(reader, mesh);
    // In the newer layout normals, groups, colours and UVs come as layer elements, so none of the
    // fields below are read.
    if (!zel.IsBeforeVersion6()) {
        ReadGeometryTail(reader, mesh);
        return true;
    }
    std::vector<double> normals;
    if (Doubles(zel, "Normals", normals)) {
        const int n = static_cast<int>(normals.size() / 3);
        mesh.InitNormals(n);
        KZelLayer* layer = mesh.GetLayer(0);
        KZelLayerElementNormal* element = layer ? layer->GetNormals() : nullptr;
        // The values are written only if the mesh really set up n normals on layer 0. How n
        // relates to points or corners is not checked here.
        if (element && element->GetDirectArray().GetCount() == n) {
            for (int i = 0; i < n; ++i)
                element->GetDirectArray().SetAt(
                    i, KZelVector4(normals[3 * i], normals[3 * i + 1], normals[3 * i + 2], 0.0));
        }
    }
    ReadPolygonGroups(reader, mesh);
    ReadVertexColorInfo(reader, mesh);
    ReadGeometryAttachments(reader, mesh);
    ReadMaterialAssignation(reader, mesh);
    ReadMaterialIndices(reader, mesh);
    ReadTextureIds(reader, mesh);
    ReadUVInformation(reader, mesh);
    // Must come before CheckTextureIndices, which would otherwise set to -1 the very indices that
    // filling makes valid.
    if (version <= 123)
        FillTextureLayers(reader, mesh);
    CheckTextureIndices(reader, mesh);
    return true;
}

bool KZel5Geometry::ReadNurb(KZelReaderZelImpl& reader, KZelNurb& nurb)
{
    KZel& zel = *reader.mZel;
    bool result = true;
    const int version = zel.FieldReadI("NurbVersion", 0);
    // The surface's own orders stand in if the file gives none, because the knot estimate below
    // needs them.
    int uOrder = nurb.GetUOrder();
    int vOrder = nurb.GetVOrder();
    if (zel.FieldReadBegin("NurbOrder")) {
        uOrder = zel.FieldReadI();
        vOrder = zel.FieldReadI();
        zel.FieldReadEnd();
        nurb.SetOrder(static_cast<unsigned int>(uOrder), static_cast<unsigned int>(vOrder));
    }
    // Both directions are periodic unless "Form" says otherwise.
    KZelNurb::ENurbType uForm = KZelNurb::ePeriodic;
    KZelNurb::ENurbType vForm = KZelNurb::ePeriodic;
    if (zel.FieldReadBegin("Form")) {
        bool uKnown = true;
        bool vKnown = true;
        const KString u(zel.FieldReadS());
        const KString v(zel.FieldReadS());
        zel.FieldReadEnd();
        uForm = FormFromName(u, version, uKnown);
        vForm = FormFromName(v, version, vKnown);
        if (!uKnown || !vKnown)
            NurbError(reader, 10, "Type of nurb unknown (invalid data).", result);
    }
    ReadSurfaceDisplay(zel, &nurb, nullptr);
    if (zel.FieldReadBegin("Dimensions")) {
        const int u = zel.FieldReadI();
        const int v = zel.FieldReadI();
        zel.FieldReadEnd();
        // Multiplied in 64 bits: 70000 by 70000 is 4900000000 and would not fit an int.
        const int64_t points = static_cast<int64_t>(u) * v;
        // An upper estimate for both directions together, using the larger order for each: 10 by 8
        // with order 4 gives 10 + 8 + 8 = 26.
        const int64_t knots = static_cast<int64_t>(u) + 2 * static_cast<int64_t>(std::max(uOrder, vOrder)) +
                              static_cast<int64_t>(v);
        // Checked before anything is allocated. 100 by 100 needs 10000 points, so "Points" must
        // hold at least 40000 values; grids of up to 4096 points pass this part even without
        // values.
        if (u < 0 || v < 0 || !GridFits(points, ValueCount(zel, "Points") / 4) ||
            !GridFits(knots, ValueCount(zel, "KnotVectorU") + ValueCount(zel, "KnotVectorV")))
            NurbError(reader, 9, "Control point definition error (wrong number of data).", result);
        else
            nurb.InitControlPoints(u, uForm, v, vForm);
    }
    // Taken from the surface and not from the file, so after refused dimensions the checks below
    // compare with what it really holds.
    const int uCount = nurb.GetUCount();
    const int vCount = nurb.GetVCount();
    std::vector<double> points;
    // Read from the first instance, because ValueCount has already opened the field to count it.
    // The knot vectors need the same.
    if (Doubles(zel, "Points", points, true)) {
        const int64_t needed = static_cast<int64_t>(uCount) * vCount * 4;
        // The number of values must match exactly, and the surface must really have that many
        // points; otherwise none is written.
        if (static_cast<int64_t>(points.size()) != needed || nurb.GetControlPointsCount() * 4LL != needed) {
            NurbError(reader, 9, "Control point definition error (wrong number of data).", result);
        } else {
            for (int i = 0; i < nurb.GetControlPointsCount(); ++i) {
                const KZelVector4 point(points[4 * i], points[4 * i + 1], points[4 * i + 2], points[4 * i + 3]);
                nurb.SetControlPointAt(point, i);
                // Written as a negated comparison so that a weight that is not a number fails too.
                // The point is stored either way.
                if (!(point[3] > 0.00001))
                    NurbError(reader, 10, "Weight of control point must be greater than 0 (invalid data).", result);
            }
        }
    }
    // Counts and pointers are fetched only now, after InitControlPoints, so they belong to the
    // final grid.
    const struct
    {
        const char* mField;
        int mCount;
        int* mVector;
        const char* mError;
    } multiplicities[] = {
        {"MultiplicityU", uCount, nurb.GetUMultiplicityVector(),
         "Multiplicity U definition error (wrong number of data)."},
        {"MultiplicityV", vCount, nurb.GetVMultiplicityVector(),
         "Multiplicity V definition error (wrong number of data)."},
    };
    for (const auto& m : multiplicities) {
        std::vector<int> values;
        if (!Ints(zel, m.mField, values))
            continue;
        // The copy below has no bound of its own, so the length must match exactly and the target
        // must exist.
        if (static_cast<int>(values.size()) != m.mCount || (m.mCount > 0 && !m.mVector))
            NurbError(reader, 9, m.mError, result);
        else
            std::copy(values.begin(), values.end(), m.mVector);
    }
    const struct
    {
        const char* mField;
        int mCount;
        double* mVector;
        const char* mError;
    } knots[] = {
        {"KnotVectorU", nurb.GetUKnotCount(), nurb.GetUKnotVector(),
         "U knot vector definition error (wrong number of data)."},
        {"KnotVectorV", nurb.GetVKnotCount(), nurb.GetVKnotVector(),
         "V knot vector definition error (wrong number of data)."},
    };
    for (const auto& k : knots) {
        std::vector<double> values;
        if (!Doubles(zel, k.mField, values, true))
            continue;
        // Same rule as for the multiplicities; a knot vector of the wrong length is reported and
        // the surface's own one stays.
        if (static_cast<int>(values.size()) != k.mCount || (k.mCount > 0 && !k.mVector))
            NurbError(reader, 9, k.mError, result);
        else
            std::copy(values.begin(), values.end(), k.mVector);
    }
    // Runs after errors as well, so materials, textures and shapes are still read for a surface
    // that returns false.
    FinishSurface(reader, nurb);
    return result;
}

bool KZel5Geometry::ReadPatch(KZelReaderZelImpl& reader, KZelPatch& patch)
{
    KZel& zel = *reader.mZel;
    // The value is not used: patches of all versions are read alike.
    zel.FieldReadI("PatchVersion", 100);
    KZelPatch::EPatchType uType = KZelPatch::eLinear;
    KZelPatch::EPatchType vType = KZelPatch::eLinear;
    if (zel.FieldReadBegin("PatchType")) {
        uType = PatchTypeFromName(KString(zel.FieldReadS()));
        vType = PatchTypeFromName(KString(zel.FieldReadS()));
        zel.FieldReadEnd();
    }
    if (zel.FieldReadBegin("Dimensions")) {
        const int u = zel.FieldReadI();
        const int v = zel.FieldReadI();
        zel.FieldReadEnd();
        // Three values per point here, since patch points carry no weight; NURBS points have four.
        // Refused dimensions mark the file as damaged, and reading goes on with the grid the patch
        // already has.
        if (u >= 0 && v >= 0 && GridFits(static_cast<int64_t>(u) * v, ValueCount(zel, "Points") / 3))
            patch.InitControlPoints(u, uType, v, vType);
        else
            Damaged(reader);
    }
    ReadSurfaceDisplay(zel, nullptr, &patch);
    // Three fields of the same form, each holding two flags, handled by one loop through member
    // pointers.
    const struct
    {
        const char* mField;
        void (KZelPatch::*mSet)(bool, bool);
    } flags[] = {{"Closed", &KZelPatch::SetClosed},
                 {"UCapped", &KZelPatch::SetUCapped},
                 {"VCapped", &KZelPatch::SetVCapped}};
    for (const auto& flag : flags) {
        if (zel.FieldReadBegin(flag.mField)) {
            const bool a = zel.FieldReadI() != 0;
            const bool b = zel.FieldReadI() != 0;
            (patch.*flag.mSet)(a, b);
            zel.FieldReadEnd();
        }
    }
    std::vector<double> points;
    if (Doubles(zel, "Points", points, true)) {
        const int count = patch.GetControlPointsCount();
        // Short data is tolerated: with 16 points and 40 values the first 13 points are set and
        // the rest left alone. The fourth component is always 1.
        for (int i = 0; i < count && 3 * static_cast<size_t>(i) + 2 < points.size(); ++i)
            patch.SetControlPointAt(KZelVector4(points[3 * i], points[3 * i + 1], points[3 * i + 2], 1.0), i);
    }
    FinishSurface(reader, patch);
    // There is no failing path, so unlike ReadNurb a refused grid shows only in the reader's
    // error.
    return true;
}

} // namespace zelsdk_2012_0
