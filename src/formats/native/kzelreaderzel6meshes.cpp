// The version-6 reader's meshes and the layer section every geometry carries: control points,
// polygons, the layer-element records, the "Layer" records that place them, and the shapes.

#include "fileio/kzel.h"
#include "formats/native/kzelnativegeometry.h"
#include "formats/native/kzelreaderzel6.h"
#include "formats/native/kzelreaderzel6geometry.h"
#include "formats/native/kzelreaderzel6impl.h"
#include "formats/native/kzelreaderzel6scenegraph.h"
#include "geometry/kzelblendshape.h"
#include "geometry/kzelblendshapechannel.h"
#include "geometry/kzellayer.h"
#include "geometry/kzellayercontainer.h"
#include "geometry/kzellayerelement.h"
#include "geometry/kzelmesh.h"
#include "geometry/kzelshape.h"
#include "manager/kzelsdkmanager.h"
#include "math/kzelcolor.h"
#include "object/kzeldatatype.h"

#include <cstring>
#include <string>
#include <vector>

namespace zelsdk_2012_0 {

namespace {

// Turns the geometry part of a file into live SDK objects by driving one shared field cursor,
// reader.mZel. ReadMesh fixes the order: control points, polygons, edges, layers, links, then
// shapes, since later steps use what earlier ones stored in the mesh. Layer elements are first
// read kind by kind into Kept lists, and ReadLayers then attaches them to layers by their position
// in those lists. The public ReadLayerElements methods run the same readers and hand the elements
// to the caller instead. Each successful FieldReadBegin or FieldReadBlockBegin is matched by its
// End before the next sibling is read. Bad vertex indexes are skipped and reported through
// reader.mError, while the return value stays true.
typedef KZelReaderZel6Impl Reader;
typedef KZelLayerElement E;

/// Kept elements of one kind in the order of their records: a layer names one by its position
/// here, whatever number its record carries. Null: a record that kept nothing but still counts.
typedef std::vector<KZelLayerElement*> Kept;

KZelLayerElement* At(const Kept& list, int position)
{
    // The sign is tested before the cast, because a negative position would turn into a huge
    // size_t. A position outside the list and a kept null both come out as null, so Place handles
    // them alike.
    return position >= 0 && static_cast<size_t>(position) < list.size() ? list[static_cast<size_t>(position)] : nullptr;
}

/// The text without its prefix through the first "::".
KString WithoutPrefix(const char* text)
{
    if (!text)
        return KString();
    // Only the first mark counts: "Model::Cube" gives "Cube", "a::b::c" gives "b::c", and a text
    // without "::" is returned whole.
    const char* mark = std::strstr(text, "::");
    return KString(mark ? mark + 2 : text);
}

/// The values of a field of the current block, entries of `width` values each, filled by
/// `fill(entry index)` while the field is open: how many entries; -1 without the field.
template <typename F>
int EachEntry(KZel& zel, const char* name, int width, F&& fill)
{
    if (!zel.FieldReadBegin(name))
        return -1;
    const int entries = zel.FieldReadGetCount() / width;
    for (int i = 0; i < entries; ++i)
        fill(i);
    zel.FieldReadEnd();
    return entries;
}

/// The array sized to the entries of the field and filled by read(); untouched without it.
template <typename T, typename R>
void ReadArray(KZel& zel, const char* name, int width, KZelLayerElementArrayTemplate<T>& array, R&& read)
{
    if (!zel.FieldReadBegin(name))
        return;
    // The division drops an incomplete last entry: 7 values at width 3 give 2 entries and the
    // seventh is never read. Each call of read() has to take exactly `width` values, or the
    // entries after it are shifted.
    const int entries = zel.FieldReadGetCount() / width;
    array.SetCount(entries);
    // Values are stored only if the array really took the requested size. Otherwise the values are
    // left unread, and the field is still closed below so that the cursor stays balanced.
    if (array.GetCount() == entries) {
        for (int i = 0; i < entries; ++i)
            array.SetAt(i, read());
    }
    zel.FieldReadEnd();
}

void ReadInts(KZel& zel, const char* name, KZelLayerElementArrayTemplate<int>& array)
{
    ReadArray(zel, name, 1, array, [&] { return zel.FieldReadI(); });
}

void ReadVectors(KZel& zel, const char* name, KZelLayerElementArrayTemplate<KZelVector4>& array)
{
    ReadArray(zel, name, 3, array, [&] {
        // Three separate statements fix the order in which the numbers are taken. As arguments of
        // one call they could be evaluated in any order, and the components could be swapped. The
        // fourth component is 0 because these are directions, whereas control points get 1.
        const double x = zel.FieldReadD();
        const double y = zel.FieldReadD();
        const double z = zel.FieldReadD();
        return KZelVector4(x, y, z, 0.0);
    });
}

/// What the header of an element's block says.
struct Header
{
    int mVersion = 0;
    KString mName;
    int mMapping = 0;
    KString mReference;
    // Both spellings announce an index field for vectors and textures. Colours and UVs ask the
    // narrower ReferenceToDirect instead, so "Index" alone makes them read no indexes.
    bool ReferenceIndexed() const { return mReference == "Index" || mReference == "IndexToDirect"; }
    bool ReferenceToDirect() const { return mReference == "IndexToDirect"; }
};

/// "Version", "Name" when the version calls for it, and the two modes.
Header ReadHeader(KZel& zel, int nameFromVersion)
{
    Header header;
    header.mVersion = zel.FieldReadI("Version", 0);
    if (header.mVersion >= nameFromVersion)
        header.mName = WithoutPrefix(zel.FieldReadS("Name", ""));
    header.mMapping = KZel6Geometry::MappingModeFromName(zel.FieldReadC("MappingInformationType", ""));
    header.mReference = zel.FieldReadC("ReferenceInformationType", "");
    return header;
}

/// Every record of the field: the element made by make(), its header read from the block
/// (nameFromVersion: the lowest version whose records hold "Name") and its values by
/// fill(element, header); fill answers whether to keep the element.
template <typename Element, typename Fill>
void ReadRecords(Reader& reader, KZelLayerContainer* container, Kept& list, const char* field, int nameFromVersion,
                 Fill&& fill)
{
    KZel& zel = *reader.mZel;
    // Each pass opens the next record with this field name, and the loop ends when none is left.
    while (zel.FieldReadBegin(field)) {
        // The element is made before its block is opened, so a record without a block still yields
        // an element, with the settings Create gave it.
        Element* element = Element::Create(container, "");
        if (element && zel.FieldReadBlockBegin()) {
            // The header comes first because fill chooses from it which arrays to read and how.
            // The reference mode is not set here: a kind that has one sets it in its own fill.
            const Header header = ReadHeader(zel, nameFromVersion);
            element->SetName(header.mName.Buffer());
            element->SetMappingMode(static_cast<E::EMappingMode>(header.mMapping));
            fill(*element, header);
            zel.FieldReadBlockEnd();
        }
        zel.FieldReadEnd();
        // Pushed even when Create gave null, so list positions keep matching record positions. If
        // the second of three records fails, typed index 2 still finds the third.
        list.push_back(element);
    }
}

/// Normals, tangents and binormals: vectors, and their index field when the reference asks.
template <typename Element>
void ReadVectorElements(Reader& reader, KZelLayerContainer* container, Kept& list, const char* field,
                        const char* values, const char* indexes)
{
    KZel& zel = *reader.mZel;
    // The element type differs per caller while the layout is the same, so only the field names
    // are passed in. Names are read from version 101 on.
    ReadRecords<Element>(reader, container, list, field, 101, [&](Element& element, const Header& header) {
        element.SetReferenceMode(KZelLayerElement::GetReferenceModeFromName(header.mReference.Buffer()));
        ReadVectors(zel, values, element.GetDirectArray());
        // Vectors read their indexes for "Index" as well as for "IndexToDirect". With any other
        // word the index array is left as Create made it.
        if (header.ReferenceIndexed())
            ReadInts(zel, indexes, element.GetIndexArray());
    });
}

template <typename Element>
void ToTyped(const Kept& from, KArrayTemplate<Element*>& to)
{
    // Appends without clearing the target and passes nulls on. The static_cast has no run-time
    // check, so a Kept list must hold elements of one class only.
    for (KZelLayerElement* element : from)
        to.Add(static_cast<Element*>(element));
}

/// Where a kind of element is listed and how a layer takes it.
struct Kind
{
    // The record's field name. ReadLayers also compares it with the "Type" text of a layer's
    // entry, so it has to match the file's spelling exactly.
    const char* mField;
    int mType;
    // Tells a UV kind from the texture kind of the same channel: both carry the same mType, so the
    // type alone cannot decide between them.
    bool mUV;
};

void ReadKind(Reader& reader, KZelLayerContainer* container, const Kind& kind, Kept& list);

} // namespace

// ---------------------------------------------------------------------------------------
// Name tables

int KZel6Geometry::MappingModeFromName(const char* name) { return E::GetMappingModeFromName(name); }

int KZel6Geometry::ReferenceModeFromName(const char* name) { return E::GetReferenceModeFromName(name); }

int KZel6Geometry::BlendModeFromName(const char* name)
{
    // The order of this table is the result: an entry's position plus one is returned as the blend
    // mode, so "Add" gives 1, "Normal" gives 5 and "MaxBlend" gives 30. Inserting or moving a word
    // shifts the values of those after it.
    static const char* const kNames[] = {"Add",         "Modulate",    "Modulate2",  "Over",        "Normal",
                                         "Dissolve",    "Darken",      "Colorburn",  "Linearburn",  "Darkercolor",
                                         "Lighten",     "Screen\t",    "Colordodge", "Lineardodge", "Lightercolor",
                                         "Softlight",   "Hardlight\t", "Vividlight", "Linearlight", "Pinlight",
                                         "Hardmix",     "Difference",  "Exclusion",  "Subtract",    "Divide",
                                         "Hue",         "Saturation",  "Color",      "Luminosity",  "MaxBlend"};
    if (!name)
        return KZelLayerElementTexture::eNormal;
    // The comparison is exact, including letter case. Words found neither here nor below fall back
    // to eNormal, as null does, so an unknown mode never stops the read.
    for (size_t i = 0; i < sizeof(kNames) / sizeof(kNames[0]); ++i) {
        if (std::strcmp(kNames[i], name) == 0)
            return static_cast<int>(i) + 1;
    }
    // The version-6 writer's words for 30 and 0.
    if (std::strcmp(name, "DremorBlend") == 0)
        return KZelLayerElementTexture::eMaxBlend;
    if (std::strcmp(name, "Translucent") == 0)
        return KZelLayerElementTexture::eTranslucent;
    return KZelLayerElementTexture::eNormal;
}

// ---------------------------------------------------------------------------------------
// Control points, polygons, subdivision display

bool KZel6Geometry::ReadControlPoints(Reader& reader, KZelGeometryBase& geometry)
{
    KZel& zel = *reader.mZel;
    // Geometry without this field is accepted and keeps the control points it already has.
    if (!zel.FieldReadBegin("Vertices"))
        return true;
    const int count = zel.FieldReadGetCount() / 3;
    geometry.SetControlPointCount(count);
    KZelVector4* points = geometry.GetControlPoints();
    // The points are written through a raw pointer, so both the pointer and the resulting count
    // are checked first. If the resize did not give the expected size, nothing is written.
    if (points && geometry.GetControlPointsCount() == count) {
        // The file keeps positions: their fourth component is 1, as the version-7 reader and
        // this reader's surfaces give it.
        for (int i = 0; i < count; ++i) {
            const double x = zel.FieldReadD();
            const double y = zel.FieldReadD();
            points[i] = KZelVector4(x, y, zel.FieldReadD(), 1.0);
        }
    }
    zel.FieldReadEnd();
    return true;
}

bool KZel6Geometry::ReadPolygonVertexIndex(Reader& reader, KZelMesh& mesh)
{
    KZel& zel = *reader.mZel;
    if (!zel.FieldReadBegin("PolygonVertexIndex"))
        return true;
    const int count = zel.FieldReadGetCount();
    // Indexes are checked against the points already in the mesh, which is why ReadControlPoints
    // has to run first. On a mesh without points each index would be rejected.
    const int points = mesh.GetControlPointsCount();
    bool open = false;
    bool bad = false;
    for (int i = 0; i < count; ++i) {
        // A negative value closes the polygon and still names a vertex. With at least four points,
        // the values 0, 1, 2, -4 give one polygon of vertices 0, 1, 2 and 3, since ~(-4) is 3.
        const int value = zel.FieldReadI();
        // The complement of a negative value is its vertex: INT_MIN stands for INT_MAX.
        const int vertex = value < 0 ? ~value : value;
        // The complement is never negative, so the upper bound is the only one to test. Testing
        // before BeginPolygon means that a bad index does not start a polygon of its own.
        if (vertex >= points) {
            bad = true;
            continue;
        }
        // The polygon is begun at its first valid vertex rather than after the previous end, so no
        // empty polygon is left behind when the list stops there.
        if (!open) {
            mesh.BeginPolygon(-1, -1, -1, true);
            open = true;
        }
        mesh.AddPolygon(vertex, -1);
        if (value < 0) {
            mesh.EndPolygon();
            open = false;
        }
    }
    // A list that does not end on a negative value ends its last polygon all the same.
    if (open)
        mesh.EndPolygon();
    zel.FieldReadEnd();
    // Reported once after the field is closed, however many indexes were bad. The polygons built
    // from the good ones stay in the mesh and the read goes on.
    if (bad)
        reader.mError.SetLastErrorID(KZelReader::eFileCorrupted);
    return true;
}

// The order matters: polygons are checked against the control points, and shapes add their offsets
// to the points and to the normals of layer 0. Moving ReadShapes ahead of ReadLayers would leave
// the shapes without normals.
bool KZel6Geometry::ReadMesh(Reader& reader, KZelMesh& mesh)
{
    reader.mZel->FieldReadI("GeometryVersion", 0);
    KZelReadMeshSubdivision(*reader.mZel, mesh);
    ReadControlPoints(reader, mesh);
    ReadPolygonVertexIndex(reader, mesh);
    KZel6SceneGraph::ReadMeshEdges(reader, mesh);
    ReadLayers(reader, &mesh);
    ReadLinks(reader, mesh);
    ReadShapes(reader, mesh);
    return true;
}

// ---------------------------------------------------------------------------------------
// Layer elements

namespace {

void ReadMaterials(Reader& reader, KZelLayerContainer* container, Kept& list)
{
    KZel& zel = *reader.mZel;
    ReadRecords<KZelLayerElementMaterial>(reader, container, list, "LayerElementMaterial", 101,
                                          [&](KZelLayerElementMaterial& element, const Header& header) {
                                              element.SetReferenceMode(
                                                  E::GetReferenceModeFromName(header.mReference.Buffer()));
                                              // The values go into the index array whatever
                                              // reference mode the header named; the direct array
                                              // is not filled here.
                                              ReadInts(zel, "Materials", element.GetIndexArray());
                                          });
}

void ReadPolygonGroups(Reader& reader, KZelLayerContainer* container, Kept& list)
{
    KZel& zel = *reader.mZel;
    ReadRecords<KZelLayerElementPolygonGroup>(reader, container, list, "LayerElementPolygonGroup", 101,
                                              [&](KZelLayerElementPolygonGroup& element, const Header& header) {
                                                  element.SetReferenceMode(
                                                      E::GetReferenceModeFromName(header.mReference.Buffer()));
                                                  // As with materials, the group numbers are stored as
                                                  // indexes, with no condition on the reference mode.
                                                  ReadInts(zel, "PolygonGroup", element.GetIndexArray());
                                              });
}

void ReadColors(Reader& reader, KZelLayerContainer* container, Kept& list)
{
    KZel& zel = *reader.mZel;
    ReadRecords<KZelLayerElementVertexColor>(
        reader, container, list, "LayerElementColor", 101, [&](KZelLayerElementVertexColor& element, const Header& h) {
            element.SetReferenceMode(E::GetReferenceModeFromName(h.mReference.Buffer()));
            ReadArray(zel, "Colors", 4, element.GetDirectArray(), [&] {
                // One entry takes four doubles, matching the width of 4 given to ReadArray. The
                // loop reads them in file order, which the arguments of a single call would not
                // guarantee.
                double c[4];
                for (double& value : c)
                    value = zel.FieldReadD();
                return KZelColor(c[0], c[1], c[2], c[3]);
            });
            // Colours keep their index only through IndexToDirect.
            if (h.ReferenceToDirect())
                ReadInts(zel, "ColorIndex", element.GetIndexArray());
        });
}

void ReadSmoothing(Reader& reader, KZelLayerContainer* container, Kept& list)
{
    KZel& zel = *reader.mZel;
    ReadRecords<KZelLayerElementSmoothing>(
        reader, container, list, "LayerElementSmoothing", 101, [&](KZelLayerElementSmoothing& element, const Header& h) {
            // The version decides how a value is stored: from 102 on it is read as an integer and
            // kept as it is, below that it is a boolean turned into 1 or 0. Version 101 with true
            // gives 1, while version 102 can carry larger numbers.
            const bool ints = h.mVersion >= 102;
            ReadArray(zel, "Smoothing", 1, element.GetDirectArray(),
                      [&] { return ints ? zel.FieldReadI() : (zel.FieldReadB() ? 1 : 0); });
        });
}

void ReadVisibility(Reader& reader, KZelLayerContainer* container, Kept& list)
{
    KZel& zel = *reader.mZel;
    ReadRecords<KZelLayerElementVisibility>(reader, container, list, "LayerElementVisibility", 101,
                                            [&](KZelLayerElementVisibility& element, const Header& h) {
                                                element.SetReferenceMode(
                                                    E::GetReferenceModeFromName(h.mReference.Buffer()));
                                                // Only the direct array is filled, even when the
                                                // header names an indexed mode.
                                                ReadArray(zel, "Visibility", 1, element.GetDirectArray(),
                                                          [&] { return zel.FieldReadB(); });
                                            });
}

void ReadCreases(Reader& reader, KZelLayerContainer* container, Kept& list, const char* field, const char* values)
{
    KZel& zel = *reader.mZel;
    // Creases name themselves at every version.
    ReadRecords<KZelLayerElementCrease>(reader, container, list, field, INT32_MIN,
                                        [&](KZelLayerElementCrease& element, const Header&) {
                                            ReadArray(zel, values, 1, element.GetDirectArray(),
                                                      [&] { return zel.FieldReadD(); });
                                        });
}

void ReadHoles(Reader& reader, KZelLayerContainer* container, Kept& list)
{
    KZel& zel = *reader.mZel;
    // Holes also read "Name" whatever their version, and their fill ignores the header, so the
    // reference mode stays as Create set it.
    ReadRecords<KZelLayerElementHole>(reader, container, list, "LayerElementHole", INT32_MIN,
                                      [&](KZelLayerElementHole& element, const Header&) {
                                          ReadArray(zel, "Hole", 1, element.GetDirectArray(),
                                                    [&] { return zel.FieldReadB(); });
                                      });
}

void ReadUVs(Reader& reader, KZelLayerContainer* container, Kept& list, int channel)
{
    KZel& zel = *reader.mZel;
    // The channel is turned into an offset in the name table and is not checked here.
    // ReadLayerElementsUV tests the range first, and Kinds produces only channels inside it.
    const char* field = E::TEXTURE_UV_NAMES[channel - E::LAYERELEMENT_TYPE_TEXTURE_START_INDEX];
    ReadRecords<KZelLayerElementUV>(reader, container, list, field, 101, [&](KZelLayerElementUV& element,
                                                                              const Header& h) {
        element.SetReferenceMode(E::GetReferenceModeFromName(h.mReference.Buffer()));
        // Two doubles per entry: 8 values give 4 UV pairs, and an odd value at the end is ignored.
        ReadArray(zel, "UV", 2, element.GetDirectArray(), [&] {
            const double u = zel.FieldReadD();
            const double v = zel.FieldReadD();
            return KZelVector2(u, v);
        });
        if (h.ReferenceToDirect())
            ReadInts(zel, "UVIndex", element.GetIndexArray());
    });
}

/// A texture element is kept only when its "TextureId" holds a value: it is made only then.
void ReadTextures(Reader& reader, KZelLayerContainer* container, Kept& list, int channel)
{
    KZel& zel = *reader.mZel;
    // Has the same precondition as the UV reader: a channel below the start index would read in
    // front of the table.
    const char* field = E::TEXTURE_NAMES[channel - E::LAYERELEMENT_TYPE_TEXTURE_START_INDEX];
    while (zel.FieldReadBegin(field)) {
        KZelLayerElementTexture* element = nullptr;
        if (zel.FieldReadBlockBegin()) {
            const Header header = ReadHeader(zel, 101);
            const char* blend = zel.FieldReadC("BlendMode", "");
            const int blendMode = KZel6Geometry::BlendModeFromName(blend);
            const double alpha = zel.FieldReadD("TextureAlpha", 0.0);
            // The reference is tested first, so "TextureId" is opened only for indexed records. A
            // "Direct" record therefore produces no element, even if it has that field.
            if (header.ReferenceIndexed() && zel.FieldReadBegin("TextureId")) {
                const int count = zel.FieldReadGetCount();
                if (count > 0)
                    element = KZelLayerElementTexture::Create(container, "");
                if (element) {
                    element->SetName(header.mName.Buffer());
                    element->SetMappingMode(static_cast<E::EMappingMode>(header.mMapping));
                    element->SetReferenceMode(E::GetReferenceModeFromName(header.mReference.Buffer()));
                    element->SetBlendMode(static_cast<KZelLayerElementTexture::EBlendMode>(blendMode));
                    // Alpha is held between 0 and 1: 1.5 becomes 1 and -0.2 becomes 0. A missing
                    // "TextureAlpha" was read as 0, so such an element is fully transparent.
                    element->SetAlpha(alpha > 1.0 ? 1.0 : alpha < 0.0 ? 0.0 : alpha);
                    KZelLayerElementArrayTemplate<int>& indexes = element->GetIndexArray();
                    for (int i = 0; i < count; ++i)
                        indexes.Add(zel.FieldReadI());
                }
                zel.FieldReadEnd();
            }
            zel.FieldReadBlockEnd();
        }
        zel.FieldReadEnd();
        // A texture element without indices takes no position: the next one has it.
        if (element)
            list.push_back(element);
    }
}

/// The i-th array's values as the i-th type.
void ReadUserDataValues(KZel& zel, KZelLayerElementUserData& element, int column, EZelType type)
{
    if (!zel.FieldReadBegin("UserData"))
        return;
    const int count = zel.FieldReadGetCount();
    element.ResizeAllDirectArrays(count);
    // The column is reached through the untyped array interface, so SetAt is told the type of each
    // value. The loop checks both the pointer and the array's own count, and so never writes past
    // what the resize gave.
    KZelLayerElementArray* values = element.GetDirectArrayVoid(column);
    for (int k = 0; values && k < count && k < values->GetCount(); ++k) {
        switch (type) {
        case eZelTypeBool: {
            const bool value = zel.FieldReadB();
            values->SetAt(k, &value, type);
            break;
        }
        case eZelTypeInt: {
            const int value = zel.FieldReadI();
            values->SetAt(k, &value, type);
            break;
        }
        case eZelTypeFloat: {
            const float value = zel.FieldReadF();
            values->SetAt(k, &value, type);
            break;
        }
        // This is the double case: ReadUserData creates elements only from bool, int, float and
        // double columns, and the first three are handled above.
        default: {
            const double value = zel.FieldReadD();
            values->SetAt(k, &value, type);
            break;
        }
        }
    }
    zel.FieldReadEnd();
}

void ReadUserData(Reader& reader, KZelLayerContainer* container, Kept& list)
{
    KZel& zel = *reader.mZel;
    while (zel.FieldReadBegin("LayerElementUserData")) {
        // A record without a block keeps its position as a null, so that later records are still
        // found by their index.
        if (!zel.FieldReadBlockBegin()) {
            zel.FieldReadEnd();
            list.push_back(nullptr);
            continue;
        }
        const int id = zel.FieldReadI("UserDataId", 0);
        // Create needs the id and all column types and names at once, so the block is read twice:
        // first to collect the descriptions, then, after a rewind, for the values.
        KArrayTemplate<KZelDataType> types;
        std::vector<std::string> names;
        bool supported = true;
        while (zel.FieldReadBegin("UserDataArray")) {
            if (zel.FieldReadBlockBegin()) {
                names.emplace_back(zel.FieldReadS("UserDataName", ""));
                const KZelDataType type = reader.mManager.GetZelDataTypeFromName(zel.FieldReadS("UserDataType", ""));
                const EZelType kind = type.GetType();
                // One column of another type rules out the whole record. The loop still goes on to
                // the end, so each array that was opened is closed as well.
                supported = supported && (kind == eZelTypeBool || kind == eZelTypeInt || kind == eZelTypeFloat ||
                                          kind == eZelTypeDouble);
                types.Add(type);
                zel.FieldReadBlockEnd();
            }
            zel.FieldReadEnd();
        }
        KZelLayerElementUserData* element = nullptr;
        if (supported) {
            // The pointers refer to the text inside `names`, so they are taken only once that
            // vector is complete. A later push_back could move the strings and leave the pointers
            // dangling.
            KArrayTemplate<const char*> namePointers;
            for (const std::string& name : names)
                namePointers.Add(name.c_str());
            element = KZelLayerElementUserData::Create(container, "", id, types, namePointers);
        }
        if (element) {
            // Same rule as a limit of 101 in ReadHeader: version 100 and below keep an empty name.
            if (zel.FieldReadI("Version", 0) > 100)
                element->SetName(WithoutPrefix(zel.FieldReadS("Name", "")).Buffer());
            element->SetMappingMode(static_cast<E::EMappingMode>(
                KZel6Geometry::MappingModeFromName(zel.FieldReadC("MappingInformationType", ""))));
            const KString reference = zel.FieldReadC("ReferenceInformationType", "");
            // The words are compared directly, and anything other than the two indexed ones, a
            // missing field included, means direct.
            element->SetReferenceMode(reference == "Index"           ? E::eIndex
                                      : reference == "IndexToDirect" ? E::eIndexToDirect
                                                                     : E::eDirect);
            // The first pass has used up the "UserDataArray" fields. Without this rewind
            // FieldReadBegin would find no more of them and the columns would stay empty.
            zel.FieldReadResetPosition();
            for (int column = 0; column < types.GetCount() && zel.FieldReadBegin("UserDataArray"); ++column) {
                if (zel.FieldReadBlockBegin()) {
                    ReadUserDataValues(zel, *element, column, types[column].GetType());
                    zel.FieldReadBlockEnd();
                }
                zel.FieldReadEnd();
            }
            if (element->GetReferenceMode() == E::eIndexToDirect)
                ReadInts(zel, "UserDataIndex", element->GetIndexArray());
        }
        zel.FieldReadBlockEnd();
        zel.FieldReadEnd();
        // An element of an unsupported type takes no position.
        if (element)
            list.push_back(element);
    }
}

void ReadKind(Reader& reader, KZelLayerContainer* container, const Kind& kind, Kept& list)
{
    // The types with a case of their own come first, and the remaining ones are texture channels.
    // Some readers use kind.mField and others hold their field name themselves, so a name changed
    // in Kinds alone can alter which layer entries match without altering which records are read.
    switch (kind.mType) {
    case E::eMaterial:
        return ReadMaterials(reader, container, list);
    case E::eNormal:
        return ReadVectorElements<KZelLayerElementNormal>(reader, container, list, kind.mField, "Normals",
                                                          "NormalsIndex");
    case E::eBinormal:
        return ReadVectorElements<KZelLayerElementBinormal>(reader, container, list, kind.mField, "Binormals",
                                                            "BinormalsIndex");
    case E::eTangent:
        return ReadVectorElements<KZelLayerElementTangent>(reader, container, list, kind.mField, "Tangents",
                                                           "TangentsIndex");
    case E::eVertexColor:
        return ReadColors(reader, container, list);
    case E::ePolygonGroup:
        return ReadPolygonGroups(reader, container, list);
    case E::eSmoothing:
        return ReadSmoothing(reader, container, list);
    case E::eUserData:
        return ReadUserData(reader, container, list);
    case E::eVisibility:
        return ReadVisibility(reader, container, list);
    case E::eEdgeCrease:
        return ReadCreases(reader, container, list, kind.mField, "EdgeCrease");
    case E::eVertexCrease:
        return ReadCreases(reader, container, list, kind.mField, "VertexCrease");
    case E::eHole:
        return ReadHoles(reader, container, list);
    default:
        if (kind.mUV)
            ReadUVs(reader, container, list, kind.mType);
        else
            ReadTextures(reader, container, list, kind.mType);
    }
}

/// Every kind in the order the records are read.
std::vector<Kind> Kinds()
{
    // The place in this vector is shared with the lists in ReadLayers. The twelve fixed kinds take
    // places 0 to 11, then each channel adds its texture kind and its UV kind, so the first
    // channel has 12 and 13.
    std::vector<Kind> kinds = {
        {"LayerElementMaterial", E::eMaterial, false},       {"LayerElementNormal", E::eNormal, false},
        {"LayerElementBinormal", E::eBinormal, false},       {"LayerElementTangent", E::eTangent, false},
        {"LayerElementColor", E::eVertexColor, false},       {"LayerElementPolygonGroup", E::ePolygonGroup, false},
        {"LayerElementSmoothing", E::eSmoothing, false},     {"LayerElementUserData", E::eUserData, false},
        {"LayerElementVisibility", E::eVisibility, false},   {"LayerElementEdgeCrease", E::eEdgeCrease, false},
        {"LayerElementVertexCrease", E::eVertexCrease, false}, {"LayerElementHole", E::eHole, false}};
    for (int channel = E::LAYERELEMENT_TYPE_TEXTURE_START_INDEX; channel <= E::LAYERELEMENT_TYPE_TEXTURE_END_INDEX;
         ++channel) {
        const int c = channel - E::LAYERELEMENT_TYPE_TEXTURE_START_INDEX;
        kinds.push_back({E::TEXTURE_NAMES[c], channel, false});
        kinds.push_back({E::TEXTURE_UV_NAMES[c], channel, true});
    }
    return kinds;
}

/// Hands the element to the layer as its kind; materials and textures at position 0 that no
/// record kept get a new element, one for all.
void Place(KZelLayerContainer* container, KZelLayer& layer, const Kind& kind, KZelLayerElement* element, int position)
{
    // A UV kind has a channel number too, so the range test alone would count it as a texture.
    const bool texture = kind.mType >= E::LAYERELEMENT_TYPE_TEXTURE_START_INDEX && !kind.mUV;
    if (!element && position == 0 && (kind.mType == E::eMaterial || texture)) {
        element = kind.mType == E::eMaterial
                      ? static_cast<KZelLayerElement*>(KZelLayerElementMaterial::Create(container, ""))
                      : static_cast<KZelLayerElement*>(KZelLayerElementTexture::Create(container, ""));
        if (element) {
            element->SetMappingMode(E::eAllSame);
            element->SetReferenceMode(E::eDirect);
        }
    }
    if (!element)
        return;
    // UVs are tested before the general case because they share their type value with textures.
    // Each cast relies on the element coming from the list read for this same kind.
    if (kind.mUV)
        layer.SetUVs(static_cast<KZelLayerElementUV*>(element), static_cast<E::ELayerElementType>(kind.mType));
    else if (texture)
        layer.SetTextures(static_cast<E::ELayerElementType>(kind.mType), static_cast<KZelLayerElementTexture*>(element));
    else
        layer.SetLayerElementOfType(element, static_cast<E::ELayerElementType>(kind.mType));
}

} // namespace

namespace {

/// Every record of one kind other than textures and UVs, in the caller's list.
template <typename Element>
bool ReadList(Reader& reader, KZelLayerContainer* container, KArrayTemplate<Element*>& list, int type)
{
    // The name table begins with type 1, hence the minus one. Texture channels are not in it and
    // have their own methods below.
    const Kind kind = {E::NON_TEXTURE_NAMES[type - 1], type, false};
    Kept kept;
    ReadKind(reader, container, kind, kept);
    // Nulls are passed to the caller as well, so a place in the list still equals the place of the
    // record. Elements are added after any the list already holds.
    ToTyped(kept, list);
    return true;
}

} // namespace

bool KZel6Geometry::ReadLayerElementsMaterial(Reader& r, KZelLayerContainer* c, KArrayTemplate<KZelLayerElementMaterial*>& list)
{
    return ReadList(r, c, list, E::eMaterial);
}

bool KZel6Geometry::ReadLayerElementsNormal(Reader& r, KZelLayerContainer* c, KArrayTemplate<KZelLayerElementNormal*>& list)
{
    return ReadList(r, c, list, E::eNormal);
}

bool KZel6Geometry::ReadLayerElementsTangent(Reader& r, KZelLayerContainer* c, KArrayTemplate<KZelLayerElementTangent*>& list)
{
    return ReadList(r, c, list, E::eTangent);
}

bool KZel6Geometry::ReadLayerElementsBinormal(Reader& r, KZelLayerContainer* c, KArrayTemplate<KZelLayerElementBinormal*>& list)
{
    return ReadList(r, c, list, E::eBinormal);
}

bool KZel6Geometry::ReadLayerElementsColor(Reader& r, KZelLayerContainer* c, KArrayTemplate<KZelLayerElementVertexColor*>& list)
{
    return ReadList(r, c, list, E::eVertexColor);
}

bool KZel6Geometry::ReadLayerElementsPolygonGroup(Reader& r, KZelLayerContainer* c, KArrayTemplate<KZelLayerElementPolygonGroup*>& list)
{
    return ReadList(r, c, list, E::ePolygonGroup);
}

bool KZel6Geometry::ReadLayerElementsSmoothing(Reader& r, KZelLayerContainer* c, KArrayTemplate<KZelLayerElementSmoothing*>& list)
{
    return ReadList(r, c, list, E::eSmoothing);
}

bool KZel6Geometry::ReadLayerElementsVisibility(Reader& r, KZelLayerContainer* c, KArrayTemplate<KZelLayerElementVisibility*>& list)
{
    return ReadList(r, c, list, E::eVisibility);
}

bool KZel6Geometry::ReadLayerElementsEdgeCrease(Reader& r, KZelLayerContainer* c, KArrayTemplate<KZelLayerElementCrease*>& list)
{
    return ReadList(r, c, list, E::eEdgeCrease);
}

bool KZel6Geometry::ReadLayerElementsVertexCrease(Reader& r, KZelLayerContainer* c, KArrayTemplate<KZelLayerElementCrease*>& list)
{
    return ReadList(r, c, list, E::eVertexCrease);
}

bool KZel6Geometry::ReadLayerElementsHole(Reader& r, KZelLayerContainer* c, KArrayTemplate<KZelLayerElementHole*>& list)
{
    return ReadList(r, c, list, E::eHole);
}

// Places can differ from record numbers here: a record with an unsupported column type leaves no
// entry, while one without a block leaves a null.
bool KZel6Geometry::ReadUserDataElements(Reader& r, KZelLayerContainer* c, KArrayTemplate<KZelLayerElementUserData*>& list)
{
    return ReadList(r, c, list, E::eUserData);
}


bool KZel6Geometry::ReadLayerElementsTexture(Reader& r, KZelLayerContainer* c,
                                             KArrayTemplate<KZelLayerElementTexture*>& list, int channel)
{
    // The range is tested here because ReadTextures uses the channel as a table offset unchecked.
    // A channel outside it counts as success and leaves the list as it was.
    if (channel < E::LAYERELEMENT_TYPE_TEXTURE_START_INDEX || channel > E::LAYERELEMENT_TYPE_TEXTURE_END_INDEX)
        return true;
    Kept kept;
    ReadTextures(r, c, kept, channel);
    ToTyped(kept, list);
    return true;
}

bool KZel6Geometry::ReadLayerElementsUV(Reader& r, KZelLayerContainer* c, KArrayTemplate<KZelLayerElementUV*>& list,
                                        int channel)
{
    // As for textures, this guards the table lookup in ReadUVs.
    if (channel < E::LAYERELEMENT_TYPE_TEXTURE_START_INDEX || channel > E::LAYERELEMENT_TYPE_TEXTURE_END_INDEX)
        return true;
    Kept kept;
    ReadUVs(r, c, kept, channel);
    ToTyped(kept, list);
    return true;
}

void KZel6Geometry::ReplaceTexturesInLayerElements(const KArrayTemplate<KZelObject*>& removed,
                                                   const KArrayTemplate<KZelObject*>& kept,
                                                   KZelLayerContainer* container, int channel)
{
    if (!container || channel < E::LAYERELEMENT_TYPE_TEXTURE_START_INDEX ||
        channel > E::LAYERELEMENT_TYPE_TEXTURE_END_INDEX)
        return;
    for (int l = 0; l < container->GetLayerCount(); ++l) {
        KZelLayer* layer = container->GetLayer(l);
        KZelLayerElementTexture* element =
            layer ? layer->GetTextures(static_cast<E::ELayerElementType>(channel)) : nullptr;
        // Elements in eIndex mode are passed over, so their direct array is not touched.
        if (!element || element->GetReferenceMode() == E::eIndex)
            continue;
        KZelLayerElementArrayTemplate<KZelTexture*>& direct = element->GetDirectArray();
        for (int i = 0; i < direct.GetCount(); ++i) {
            // reinterpret_cast does not adjust the pointer, so the comparison works on the plain
            // address; the same holds for the value written back.
            const KZelObject* texture = reinterpret_cast<const KZelObject*>(direct.GetAt(i));
            for (int k = 0; k < removed.GetCount(); ++k) {
                if (removed[k] == texture) {
                    // The two arrays are paired by position. With removed {A, B} and kept {C}, A
                    // becomes C and B stays because it has no partner. The break ends the search
                    // at the first match, so a value just written is not replaced a second time.
                    if (k < kept.GetCount())
                        direct.SetAt(i, reinterpret_cast<KZelTexture*>(kept[k]));
                    break;
                }
            }
        }
    }
}

// ---------------------------------------------------------------------------------------
// Layers

bool KZel6Geometry::ReadLayers(Reader& reader, KZelLayerContainer* container)
{
    if (!container)
        return true;
    KZel& zel = *reader.mZel;
    const std::vector<Kind> kinds = Kinds();
    std::vector<Kept> lists(kinds.size());
    // The elements of all kinds are read before the first "Layer", because a layer names them by
    // type and position and needs complete lists to look them up in.
    for (size_t k = 0; k < kinds.size(); ++k)
        ReadKind(reader, container, kinds[k], lists[k]);

    while (zel.FieldReadBegin("Layer")) {
        // The layer's number is the value of the field itself, so it is read before the block is
        // opened. A negative number makes the whole record ignored.
        const int index = zel.FieldReadI();
        if (zel.FieldReadBlockBegin()) {
            zel.FieldReadI("Version", 0);
            KZelLayer* layer = nullptr;
            bool ignored = index < 0;
            while (!ignored && zel.FieldReadBegin("LayerElement")) {
                // The layer is looked up or made at the first entry rather than at the record, so
                // a "Layer" without entries creates none.
                if (!layer) {
                    // A layer more than one past the last is made once; its entries name
                    // nothing of it.
                    if (index >= container->GetLayerCount()) {
                        // With two layers present, index 2 makes the third and fills it. Index 5
                        // also makes one, but the record is then ignored because the new layer is
                        // not number 5.
                        const bool next = index == container->GetLayerCount();
                        const int made = container->CreateLayer();
                        ignored = !next || made < 0;
                    }
                    layer = ignored ? nullptr : container->GetLayer(index);
                    ignored = ignored || !layer;
                }
                // Tested again because the lookup above may just have set the flag. The entry is
                // still closed below, and the loop condition then stops before another one is
                // opened.
                if (!ignored && zel.FieldReadBlockBegin()) {
                    const KString type = zel.FieldReadC("Type", "");
                    const int typedIndex = zel.FieldReadI("TypedIndex", 0);
                    for (size_t k = 0; k < kinds.size(); ++k) {
                        // The text is compared with each kind's field name and the first match
                        // ends the search. An unknown type matches nothing and is passed over
                        // without an error.
                        if (type == kinds[k].mField) {
                            Place(container, *layer, kinds[k], At(lists[k], typedIndex), typedIndex);
                            break;
                        }
                    }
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

// ---------------------------------------------------------------------------------------
// Shapes

bool KZel6Geometry::ReadShapeDeltas(Reader& reader, KZelShape& shape, KZelGeometry& base)
{
    KZel& zel = *reader.mZel;
    std::vector<int> indexes;
    // Read first because "Vertices" and "Normals" both pair their triples with these indexes by
    // position. Without this field the list is empty and no offset is applied.
    if (zel.FieldReadBegin("Indexes")) {
        const int count = zel.FieldReadGetCount();
        indexes.reserve(static_cast<size_t>(count));
        for (int i = 0; i < count; ++i)
            indexes.push_back(zel.FieldReadI());
        zel.FieldReadEnd();
    }
    bool bad = false;
    if (zel.FieldReadBegin("Vertices")) {
        const int points = base.GetControlPointsCount();
        shape.SetControlPointCount(points);
        KZelVector4* target = shape.GetControlPoints();
        const KZelVector4* source = base.GetControlPoints();
        if (target && source && shape.GetControlPointsCount() == points) {
            // The shape starts as a full copy of the base, so points not named in "Indexes" keep
            // the base position. The file holds offsets only.
            for (int i = 0; i < points; ++i)
                target[i] = source[i];
            const size_t triples = static_cast<size_t>(zel.FieldReadGetCount() / 3);
            // The shorter of the two lists sets the end. Three indexes with two triples move two
            // points.
            for (size_t k = 0; k < triples && k < indexes.size(); ++k) {
                // The triple is read before its index is checked. Skipping a bad index without
                // taking its three numbers would shift all the following offsets.
                const double x = zel.FieldReadD();
                const double y = zel.FieldReadD();
                const double z = zel.FieldReadD();
                const int index = indexes[k];
                if (index < 0 || index >= points) {
                    bad = true;
                    continue;
                }
                // Offsets are added, so an index that occurs twice gets both. A base point (1, 1,
                // 1) with offset (0, 1, 0) becomes (1, 2, 1), and the fourth component stays as
                // copied.
                target[index][0] += x;
                target[index][1] += y;
                target[index][2] += z;
            }
        }
        zel.FieldReadEnd();
    }
    const KZelLayer* baseLayer = base.GetLayer(0);
    const KZelLayerElementNormal* baseNormals = baseLayer ? baseLayer->GetNormals() : nullptr;
    // The normal offsets move the base's normals: a base without them gives the shape none.
    if (base.GetAttributeType() == KZelNodeAttribute::eAttributeMesh && baseNormals) {
        // A layer and a normal element are made only where the shape has none, so existing ones
        // are reused.
        if (shape.GetLayerCount() < 1)
            shape.CreateLayer();
        KZelLayer* layer = shape.GetLayer(0);
        KZelLayerElementNormal* normals = layer ? layer->GetNormals() : nullptr;
        if (layer && !normals) {
            normals = KZelLayerElementNormal::Create(&shape, "");
            layer->SetNormals(normals);
        }
        if (normals) {
            normals->SetMappingMode(E::eByVertice);
            normals->SetReferenceMode(E::eDirect);
            // The base's normals are the starting values, so a shape without a "Normals" field
            // still has the unmoved ones.
            normals->GetDirectArray() = baseNormals->GetDirectArray();
            KZelLayerElementArrayTemplate<KZelVector4>& values = normals->GetDirectArray();
            const int count = values.GetCount();
            if (count > 0 && zel.FieldReadBegin("Normals")) {
                const size_t triples = static_cast<size_t>(zel.FieldReadGetCount() / 3);
                for (size_t k = 0; k < triples && k < indexes.size(); ++k) {
                    const double x = zel.FieldReadD();
                    const double y = zel.FieldReadD();
                    const double z = zel.FieldReadD();
                    const int index = indexes[k];
                    // Checked against the number of normals, not of points, since the two counts
                    // come from different arrays.
                    if (index < 0 || index >= count) {
                        bad = true;
                        continue;
                    }
                    KZelVector4 normal = values.GetAt(index);
                    normal[0] += x;
                    normal[1] += y;
                    normal[2] += z;
                    values.SetAt(index, normal);
                }
                zel.FieldReadEnd();
            }
        }
    }
    if (bad)
        reader.mError.SetLastErrorID(KZelReader::eFileCorrupted);
    return true;
}

bool KZel6Geometry::ReadShapes(Reader& reader, KZelGeometry& geometry)
{
    // The option defaults to true, so shapes are read unless the caller turned them off.
    if (!reader.BoolOption("Shape", true))
        return true;
    KZel& zel = *reader.mZel;
    // Tested before anything is created, so geometry without shapes does not get a deformer.
    if (zel.FieldGetInstanceCount("Shape") <= 0)
        return true;
    KZelBlendShape* blendShape = KZelBlendShape::Create(&reader.mManager, "");
    if (!blendShape)
        return false;
    geometry.AddDeformer(blendShape);
    KString blendShapeName;
    bool first = true;
    bool ok = true;
    while (ok && zel.FieldReadBegin("Shape")) {
        const KString name = WithoutPrefix(zel.FieldReadS());
        // The last dot separates the deformer's name from the channel's. "Face.Smile" gives "Face"
        // and "Smile", "a.b.c" gives "a.b" and "c", and a name without a dot becomes the channel
        // name whole. The shape itself keeps the full name.
        const int dot = name.ReverseFind('.');
        const KString channelName = dot >= 0 ? name.Mid(static_cast<size_t>(dot) + 1) : name;
        // Only the first record may name the deformer. If that one has no dot, the name stays
        // empty even when later records have one.
        if (first && dot >= 0)
            blendShapeName = name.Left(static_cast<size_t>(dot));
        first = false;
        KZelShape* shape = KZelShape::Create(&reader.mManager, name.Buffer());
        KZelBlendShapeChannel* channel = shape ? KZelBlendShapeChannel::Create(&reader.mManager, channelName.Buffer())
                                               : nullptr;
        if (!shape || !channel) {
            // The channel may have failed after the shape was made, so the shape is removed here.
            // The field is still closed below before `ok` ends the loop.
            if (shape)
                shape->Destroy();
            ok = false;
        } else {
            // A record without a block still becomes a channel, whose shape has received no
            // points.
            if (zel.FieldReadBlockBegin()) {
                ReadShapeDeltas(reader, *shape, geometry);
                zel.FieldReadBlockEnd();
            }
            // The shape is attached only after the channel has been accepted. If either step fails
            // both objects are destroyed, but the loop goes on with the next record and `ok` stays
            // true.
            if (!blendShape->AddBlendShapeChannel(channel) || !channel->AddTargetShape(shape, 100.0)) {
                shape->Destroy();
                channel->Destroy();
            }
        }
        zel.FieldReadEnd();
    }
    blendShape->SetName(blendShapeName.Buffer());
    // The deformer was attached before its channels were known, so one that ended up with none is
    // removed again. Channels added before a failed creation are kept, even though the result is
    // then false.
    if (blendShape->GetBlendShapeChannelCount() == 0)
        blendShape->Destroy();
    return ok;
}

} // namespace zelsdk_2012_0
