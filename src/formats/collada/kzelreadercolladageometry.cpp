// The Collada reader's geometry: meshes and lines of "geometry" elements, their sources and
// vertex inputs, and the material binding of their instances.

#include "formats/collada/kzelreadercollada.h"

#include "formats/collada/zelcolladaelement.h"
#include "formats/collada/zelcolladasource.h"
#include "geometry/kzelgeometry.h"
#include "geometry/kzellayer.h"
#include "geometry/kzellayerelement.h"
#include "geometry/kzellayerelementarray.h"
#include "geometry/kzelline.h"
#include "geometry/kzelmesh.h"
#include "geometry/kzelsurfacematerial.h"
#include "math/kzelcolor.h"
#include "math/kzelvector4.h"
#include "scene/kzelglobalsettings.h"
#include "scene/kzelnode.h"
#include "scene/kzelscene.h"
#include "scene/kzelsystemunit.h"

#include <algorithm>
#include <climits>
#include <cmath>
#include <cstring>
#include <iterator>
#include <map>
#include <set>
#include <vector>

namespace zelsdk_2012_0 {

using namespace ZEL_COLLADA;

namespace {

typedef KZelLayerElement E;

// The primitives that make polygons; strips and fans are read as their triangles.
const std::set<KString>& PolygonPrimitives()
{
    // ReadMesh and ReadPolygons both select by this set. A tag added here also needs its own
    // branch in ReadPolygons, or each of its <p> elements would be read as one polygon.
    static const std::set<KString> tags = {"polygons", "polylist", "triangles", "tristrips", "trifans"};
    return tags;
}

// ReadVerticesInputs and AppendRows write through a plain double pointer into arrays of these
// types, so padding or another member in one of them would shift every row after the first.
static_assert(sizeof(KZelVector4) == 4 * sizeof(double), "control points are rows of four doubles");
static_assert(sizeof(KZelColor) == 4 * sizeof(double), "colours are rows of four doubles");
static_assert(sizeof(KZelVector2) == 2 * sizeof(double), "texture coordinates are rows of two doubles");

KString Quoted(const KString& text) { return KString("\"") + text + "\""; }

KString Tag(xmlNode* element)
{
    KString tag;
    return GetElementName(element, tag);
}

// The index array of an element of the kinds the primitives fill.
KZelLayerElementArrayTemplate<int>* IndexArrayOf(KZelLayerElement* element, int type)
{
    // The type chooses the cast, so it must match the element's real value type. Callers use the
    // result without a null test, which limits them to the five kinds listed; the same holds for
    // DirectArrayOf.
    switch (type) {
    case E::eNormal:
    case E::eBinormal:
    case E::eTangent:
        return &static_cast<KZelLayerElementTemplate<KZelVector4>*>(element)->GetIndexArray();
    case E::eVertexColor:
        return &static_cast<KZelLayerElementTemplate<KZelColor>*>(element)->GetIndexArray();
    case E::eUVSet:
        return &static_cast<KZelLayerElementTemplate<KZelVector2>*>(element)->GetIndexArray();
    default:
        return nullptr;
    }
}

KZelLayerElementArray* DirectArrayOf(KZelLayerElement* element, int type)
{
    switch (type) {
    case E::eNormal:
    case E::eBinormal:
    case E::eTangent:
        return &static_cast<KZelLayerElementTemplate<KZelVector4>*>(element)->GetDirectArray();
    case E::eVertexColor:
        return &static_cast<KZelLayerElementTemplate<KZelColor>*>(element)->GetDirectArray();
    case E::eUVSet:
        return &static_cast<KZelLayerElementTemplate<KZelVector2>*>(element)->GetDirectArray();
    default:
        return nullptr;
    }
}

// The source's rows written into the array from row first on, the array grown to hold them;
// the count of rows, or -1 when the array cannot take them.
template <typename Value>
int AppendRows(KZelLayerElementArray& array, SourceElementContentAccessor<Value>& content, int first,
               int valuesPerItem, int rowSize, EZelType rowType, KZelSdkManager* manager)
{
    const int rows = content.mCount;
    // Written as a subtraction because first + rows could itself overflow an int.
    if (rows > INT_MAX - first)
        return -1;
    array.SetCount(first + rows);
    if (rows == 0)
        return 0;
    // The size is read back because SetCount's own result is not looked at; an array that did not
    // grow must not be written to.
    if (array.GetCount() != first + rows)
        return -1;
    void* block = array.GetLocked(KZelLayerElementArray::eReadWriteLock, rowType);
    if (!block)
        return -1;
    // The offset is counted in doubles: after 10 rows of four, writing begins at double 40. The
    // product is formed as size_t so that large arrays do not overflow an int.
    double* out = static_cast<double*>(block) + static_cast<size_t>(first) * rowSize;
    // Each item gives valuesPerItem values to a row that is rowSize doubles wide, for example
    // three of a normal into a row of four, with 1.0 passed as the default value.
    content.GetArray(out, rows * rowSize, 0, valuesPerItem, content.mStride, 0, valuesPerItem, rowSize, 1.0, manager);
    array.Release(&block, rowType);
    return rows;
}

// A one-way reader of the integers of an index list. A token that is no integer ends it.
class IndexReader
{
public:
    explicit IndexReader(xmlNode* element) : mContent(element) {}
    bool Next(int& value)
    {
        // Kept for two uses: the quick path scans from here, and after a failed read the same
        // place shows what stopped the parser.
        const char* before = mContent.mPointer;
        // The common token, a few plain digits, read here; any other goes through the parser.
        if (!mStopped && before) {
            const char* p = before;
            while (*p == ' ' || (*p >= '\t' && *p <= '\r'))
                ++p;
            const char* digits = p;
            unsigned number = 0;
            // Nine digits at most keep the number within 999999999, which fits an int. A tenth
            // digit makes the test below fail, and the whole token goes to the parser.
            while (*p >= '0' && *p <= '9' && p - digits < 9)
                number = number * 10 + unsigned(*p++ - '0');
            // A sign leaves no digits here, and a point after the digits means that the token is
            // no integer; both are left to the parser with the pointer unmoved.
            if (p != digits && !(*p >= '0' && *p <= '9') && *p != '.') {
                // The accessor's own pointer is moved on by hand, so that quick reads and GetNext
                // can follow each other on the same text.
                mContent.mPointer = const_cast<char*>(p);
                value = static_cast<int>(number);
                return true;
            }
        }
        if (mStopped || !mContent.GetNext(&value)) {
            if (!mStopped && before) {
                // Only white space left is the normal end; anything else is a bad token.
                while (*before == ' ' || (*before >= '\t' && *before <= '\r'))
                    ++before;
                // For "1 2" followed by blanks this stays false, while for "1 2 x" it becomes true
                // after the 2. Callers use it to tell a list that was broken off from one that
                // simply ended.
                mBad = *before != '\0';
            }
            mStopped = true;
            return false;
        }
        return true;
    }
    bool IsBad() const { return mBad; }

private:
    ElementContentAccessor mContent;
    bool mStopped = false;
    bool mBad = false;
};

// A layer element that receives one index per polygon vertex, with its indices kept aside
// until every primitive is read.
struct CornerElement
{
    KZelLayerElement* mElement = nullptr;
    int mType = 0;
    // Grows in step with the polygon vertices of the mesh: entry n belongs to corner n. Where a
    // primitive does not fill the element, zeros hold the places.
    std::vector<int> mIndices;
    std::map<xmlNode*, std::pair<int, int>> mSources; ///< source -> first value, value count
};

// One input of a primitive: the place of its index in a corner and the element it fills
// (none: the index is passed over).
struct PrimitiveInput
{
    int mOffset = 0;
    CornerElement* mElement = nullptr;
    // The sources of an element lie one after another in its direct array. If this input's source
    // begins at 100, its index 5 is stored as 105, and an index is valid from 0 to mCount - 1.
    int mFirst = 0;
    int mCount = 0;
};

// What a primitive's reading found wrong, reported once per primitive.
struct PrimitiveReport
{
    int mDropped = 0;
    bool mIncomplete = false;
    // Set for polylists alone: a negative size in <vcount>, or a <p> that holds fewer or more
    // indices than the sizes ask for.
    bool mBadCount = false;
};

} // namespace

// ---- Instances and material binding ------------------------------------------------------------

bool KZelReaderCollada::ReadInstanceGeometry(xmlNode* child, NodeReadState& state)
{
    if (!state.mCurrent)
        return false;
    // The bindings are needed before the geometry because ReadPolygons writes their indices into
    // it. They count only for the instance that has the geometry made: later instances get the
    // finished object, and their bindings then affect just their own node's material list.
    MaterialBindings bindings;
    ReadBindMaterial(state.mCurrent, child, bindings);
    KZelGeometry* geometry = ReadGeometry(GetURLId(child), bindings);
    if (!geometry)
        return false;
    state.mCurrent->SetName(geometry->GetName());
    state.mCurrent->SetNodeAttribute(geometry);
    return true;
}

// Fills the node's material list and pairs each symbol with its place in that list. An instance
// that binds nothing is a success with empty bindings and leaves the node's materials as they are.
// The common technique is preferred over any other.
bool KZelReaderCollada::ReadBindMaterial(KZelNode* node, xmlNode* instance, MaterialBindings& bindings)
{
    if (!node || !instance)
        return false;
    xmlNode* binding = FindChildElement(instance, "bind_material");
    xmlNode* technique = FindChildElement(binding, "technique_common");
    if (!technique)
        technique = FindChildElement(binding, "technique");
    if (!technique)
        return true;
    KArrayTemplate<xmlNode*> instances;
    FindChildElements(technique, "instance_material", instances);
    // The list is rebuilt from empty, so the indices in the bindings are those of this instance's
    // materials and not of an earlier one on the same node.
    node->RemoveAllMaterials();
    for (int i = 0; i < instances.GetCount(); ++i) {
        xmlNode* material = instances.GetAt(i);
        KZelObject* object = GetLibraryObject(*FindLibrary("library_materials"), GetTargetId(material));
        if (!object || !object->Is(KZelSurfaceMaterial::ClassId))
            continue;
        // A material bound a second time (two symbols, or two materials of one effect) is
        // already the node's: its symbol names the place it has.
        KZelSurfaceMaterial* surface = static_cast<KZelSurfaceMaterial*>(object);
        int index = node->AddMaterial(surface);
        // Runs only when AddMaterial gave no index, and stops at the first match. If symbols "a"
        // and "b" lead to one material at place 0, both are bound to 0.
        for (int m = 0; index < 0 && m < node->GetMaterialCount(); ++m)
            if (node->GetMaterial(m) == surface)
                index = m;
        if (index >= 0)
            bindings.push_back(MaterialBinding{GetAttributeText(material, "symbol"), index});
    }
    return true;
}

// ---- Geometry elements ----------------------------------------------------------------------------

KZelGeometry* KZelReaderCollada::ReadGeometry(const KString& id, const MaterialBindings& bindings)
{
    // Returns the geometry made earlier for this ID or makes it now. Success is remembered in the
    // index and failure in mFailedGeometries, because a null object in the index also describes an
    // element that was not read yet, or a morph target that ReadMorph destroyed and that may be
    // read again.
    const auto found = mElementIndex.find({KString("geometry"), id});
    if (found == mElementIndex.end())
        return nullptr;
    if (KZelObject* made = found->second.mObject)
        return made->Is(KZelGeometry::ClassId) ? static_cast<KZelGeometry*>(made) : nullptr;
    xmlNode* element = found->second.mElement;
    // A geometry that failed once fails again: it is not read at every instance.
    if (mFailedGeometries.count(element))
        return nullptr;

    double factor = 1.0;
    KZelGeometry* geometry = nullptr;
    for (xmlNode* child = element->children; child; child = child->next) {
        if (child->type != XML_ELEMENT_NODE)
            continue;
        if (IsElement(child, "mesh")) {
            KZelGeometry* read = ReadMesh(child, bindings);
            // With several meshes in one element, the last one that can be read is kept and the
            // one before it is destroyed. A later mesh that fails leaves the earlier one standing.
            if (read && geometry)
                geometry->Destroy();
            if (read)
                geometry = read;
        } else if (IsElement(child, "asset")) {
            xmlNode* unitElement = FindChildElement(child, "unit");
            if (!unitElement)
                continue;
            KZelSystemUnit unit(1.0);
            ReadUnit(unit, unitElement);
            // The target unit is that of mGlobalSettings when it is set, and otherwise that of the
            // scene.
            const KZelSystemUnit documentUnit =
                mGlobalSettings ? mGlobalSettings->GetSystemUnit() : mScene->GetGlobalSettings().GetSystemUnit();
            factor = unit.GetConversionFactorTo(documentUnit);
            // A factor of zero would collapse the geometry into a point, a negative one would
            // mirror it, and NaN or infinity would spoil every point, so such units count as 1.
            if (!std::isfinite(factor) || factor <= 0.0) {
                AddNotificationWarning(KString("The unit of the geometry element with ID ") + Quoted(id) +
                                       " is not usable: its points keep their values.");
                factor = 1.0;
            }
        } else {
            AddNotificationWarning(KString("Unrecognized <geometry> element: ") + Tag(child));
        }
    }
    if (!geometry) {
        mFailedGeometries.insert(element);
        return nullptr;
    }
    // Scaling waits until all children are read, as the asset may stand before or after the mesh.
    // Only x, y and z are multiplied: a factor of 100 takes an x of 1.5 to 150 and leaves the
    // fourth component alone.
    if (factor != 1.0) {
        KZelVector4* points = geometry->GetControlPoints();
        for (int i = 0; points && i < geometry->GetControlPointsCount(); ++i)
            for (int axis = 0; axis < 3; ++axis)
                points[i][axis] *= factor;
    }
    found->second.mObject = geometry;
    return geometry;
}

// Makes a line object when the mesh has lines but no polygons, and a mesh otherwise. The order for
// a mesh is fixed: the points first, since polygon indices are checked against their count, then
// the polygons, and last the completion of the layers, which needs the final numbers of corners
// and polygons.
KZelGeometry* KZelReaderCollada::ReadMesh(xmlNode* mesh, const MaterialBindings& bindings)
{
    KArrayTemplate<xmlNode*> polygons;
    FindChildElementsInSet(mesh, PolygonPrimitives(), polygons);
    const bool lines = FindChildElement(mesh, "lines") != nullptr;
    const bool strips = FindChildElement(mesh, "linestrips") != nullptr;
    if (polygons.GetCount() == 0 && (lines || strips))
        return ReadLines(mesh, !lines);
    // One geometry is one mesh or one line: the polygons are what a mixed mesh is made of.
    if (lines || strips)
        AddNotificationWarning(KString("The <lines> and <linestrips> of mesh ") +
                               Quoted(GetAttributeText(mesh->parent, "id")) +
                               " are not read: the mesh keeps its polygons.");
    KZelMesh* target = KZelMesh::Create(mScene, "");
    if (!target)
        return nullptr;
    NameAfterElement(target, GetAttributeText(mesh->parent, "name"), GetAttributeText(mesh->parent, "id"));
    // ReadPolygons takes layer 0 for the material element without creating it, so it has to exist
    // before.
    if (target->GetLayerCount() == 0)
        target->CreateLayer();
    ReadVerticesInputs(FindChildElement(mesh, "vertices"), target);
    // A mesh without any polygon element passes here and is kept with its points alone. Refusals
    // come from primitives that declare no polygons at all, bad offsets or sets, or sources that
    // cannot be found.
    if (!ReadPolygons(mesh, target, bindings)) {
        // A geometry refused is not kept half made.
        target->Destroy();
        return nullptr;
    }
    CompleteLayerElements(target, GetAttributeText(mesh->parent, "id"));
    return target;
}

// Builds one line object out of all the primitives of one kind; when a mesh has both, ReadMesh
// asks for the <lines>. Only the point indices are used, and the inputs for other values just
// widen the stride.
KZelGeometry* KZelReaderCollada::ReadLines(xmlNode* mesh, bool strips)
{
    const KString id = GetAttributeText(mesh->parent, "id");
    KZelLine* line = KZelLine::Create(mScene, "");
    if (!line)
        return nullptr;
    NameAfterElement(line, GetAttributeText(mesh->parent, "name"), id);
    ReadVerticesInputs(FindChildElement(mesh, "vertices"), line);
    const int points = line->GetControlPointsCount();
    // Ends the current polyline at the last point index; refused when it has no new point.
    auto close = [line]() {
        // The end is marked by the position of the last index added. An empty index array has
        // none, and position -1 must not be passed.
        if (line->GetIndexArraySize() > 0)
            line->AddEndPoint(line->GetIndexArraySize() - 1);
    };
    const char* tag = strips ? "linestrips" : "lines";
    for (xmlNode* primitive = FindChildElement(mesh, tag); primitive; primitive = FindChildElement(mesh, tag, primitive)) {
        // The offset -1 stands for a VERTEX input not found yet. The stride is one more than the
        // largest offset, since inputs may share an offset or leave gaps.
        int vertexOffset = -1, stride = 1;
        for (xmlNode* input = FindChildElement(primitive, "input"); input;
             input = FindChildElement(primitive, "input", input)) {
            int offset = 0;
            GetAttribute(input, "offset", &offset);
            if (offset < 0 || offset > kMaxInputOffset) {
                AddNotificationError(KString("The input offset ") + KString(offset) + " of mesh " + id +
                                     " is outside 0 to " + KString(kMaxInputOffset) + ".");
                line->Destroy();
                return nullptr;
            }
            if (IsAttributeEqual(input, "semantic", "VERTEX"))
                vertexOffset = offset;
            stride = std::max(stride, offset + 1);
        }
        if (vertexOffset < 0) {
            AddNotificationError(KString("No vertices defined in mesh ") + id);
            line->Destroy();
            return nullptr;
        }
        PrimitiveReport report;
        for (xmlNode* p = FindChildElement(primitive, "p"); p; p = FindChildElement(primitive, "p", p)) {
            IndexReader reader(p);
            std::vector<int> vertices;
            int value = 0, position = 0;
            while (reader.Next(value)) {
                // With a stride of 2 and the vertex at offset 0, the list "0 5 1 6" gives points 0
                // and 1. A position other than 0 at the end shows that the list stopped within a
                // group.
                if (position == vertexOffset)
                    vertices.push_back(value);
                position = (position + 1) % stride;
            }
            report.mIncomplete = report.mIncomplete || reader.IsBad() || position != 0;
            auto valid = [points](int point) { return point >= 0 && point < points; };
            if (strips) {
                // A bad index splits the strip and does not discard it: with four points, "0 1 99
                // 2 3" becomes the two polylines 0-1 and 2-3.
                for (int point : vertices) {
                    if (valid(point)) {
                        line->AddPointIndex(point);
                    } else {
                        ++report.mDropped;
                        close();
                    }
                }
                close();
                continue;
            }
            report.mIncomplete = report.mIncomplete || vertices.size() % 2 != 0;
            int previousEnd = -1;
            // Segments are joined when one starts where the last ended: the pairs "0 1", "1 2" and
            // "5 6" become the polylines 0-1-2 and 5-6.
            for (size_t i = 0; i + 1 < vertices.size(); i += 2) {
                const int start = vertices[i], end = vertices[i + 1];
                if (!valid(start) || !valid(end)) {
                    ++report.mDropped;
                    // Forgetting the last end makes the next good segment open a new polyline, so
                    // that nothing is joined across the gap.
                    previousEnd = -1;
                    continue;
                }
                if (start != previousEnd) {
                    close();
                    line->AddPointIndex(start);
                }
                line->AddPointIndex(end);
                previousEnd = end;
            }
        }
        if (report.mDropped > 0)
            AddNotificationWarning(KString(report.mDropped) + " segments of a <" + tag + "> element of mesh " +
                                   Quoted(id) + " name points it does not have: they are not read.");
        if (report.mIncomplete)
            AddNotificationWarning(KString("The <p> of a <") + tag + "> element of mesh " + Quoted(id) +
                                   " ends inside a segment: the incomplete one is not read.");
    }
    // Segments close a polyline only when the next one begins, so the last of them is still open
    // here.
    close();
    CompleteLayerElements(line, id);
    return line;
}

// Works primitive by primitive: it resolves the inputs to layer elements, reads and checks
// corners, and collects polygons in blocks, while the value indices gather in the CornerElement
// records. These are written to the mesh once at the end, when the number of corners is known. On
// false the mesh may be half filled, and ReadMesh destroys it.
bool KZelReaderCollada::ReadPolygons(xmlNode* mesh, KZelMesh* target, const MaterialBindings& bindings)
{
    const KString id = GetAttributeText(mesh->parent, "id");
    KArrayTemplate<xmlNode*> primitives;
    FindChildElementsInSet(mesh, PolygonPrimitives(), primitives);
    if (primitives.GetCount() == 0)
        return true;
    // A long long, because the counts of several primitives can add up to more than an int holds.
    // Negative counts are taken as zero so that they do not cancel others.
    long long total = 0;
    for (int i = 0; i < primitives.GetCount(); ++i) {
        int count = 0;
        GetAttribute(primitives.GetAt(i), "count", &count);
        total += std::max(count, 0);
    }
    if (total == 0)
        return false;

    // With several primitives, only the semantics all of them have are kept.
    std::set<KString> common;
    for (int i = 0; i < primitives.GetCount(); ++i) {
        std::set<KString> semantics;
        for (xmlNode* input = FindChildElement(primitives.GetAt(i), "input"); input;
             input = FindChildElement(primitives.GetAt(i), "input", input))
            semantics.insert(GetAttributeText(input, "semantic"));
        // The first primitive's semantics start the set and each later one can only shrink it. If
        // one has NORMAL and TEXCOORD and the next just NORMAL, the texture coordinates are
        // dropped for the whole mesh, though their indices are still read past.
        if (i == 0) {
            common = semantics;
            continue;
        }
        std::set<KString> kept;
        std::set_intersection(common.begin(), common.end(), semantics.begin(), semantics.end(),
                              std::inserter(kept, kept.begin()));
        common.swap(kept);
    }

    KZelLayer* layer0 = target->GetLayer(0);
    KZelLayerElementMaterial* materials = nullptr;
    if (!bindings.empty() && layer0) {
        materials = layer0->GetMaterials();
        if (!materials) {
            materials = static_cast<KZelLayerElementMaterial*>(layer0->CreateLayerElementOfType(E::eMaterial));
            layer0->SetMaterials(materials);
        }
    }
    // A single binding serves all primitives whatever symbols they name. Several primitives with
    // several bindings need an index for each polygon instead.
    const bool allSame = primitives.GetCount() == 1 || bindings.size() == 1;
    if (materials) {
        // The indices refer to the node's material list as ReadBindMaterial built it. Old ones are
        // cleared, and in the all-same case exactly one takes their place.
        materials->SetReferenceMode(E::eIndexToDirect);
        materials->SetMappingMode(allSame ? E::eAllSame : E::eByPolygon);
        materials->GetIndexArray().Clear();
        if (allSame)
            materials->GetIndexArray().Add(bindings.front().mMaterial);
    }

    // Shared by all primitives, so that an element filled by several of them keeps one run of
    // values and indices. Pointers to the records are held in the inputs, which is sound because a
    // std::map does not move its entries as it grows.
    std::map<KZelLayerElement*, CornerElement> elements;
    std::set<KString> unsupported;
    const int points = target->GetControlPointsCount();
    for (int primitiveIndex = 0; primitiveIndex < primitives.GetCount(); ++primitiveIndex) {
        xmlNode* primitive = primitives.GetAt(primitiveIndex);
        const KString tag = Tag(primitive);
        int material = -1;
        if (materials && bindings.size() > 1) {
            const KString symbol = GetAttributeText(primitive, "material");
            // The loop runs backwards without stopping, so if a symbol is bound twice, the
            // earliest binding is the one that remains. A symbol without a binding leaves the
            // material at -1.
            for (auto bound = bindings.rbegin(); bound != bindings.rend(); ++bound)
                if (bound->mSymbol == symbol)
                    material = bound->mMaterial;
            // A lone primitive maps all its polygons to its own material, not to the first.
            if (allSame)
                materials->GetIndexArray().SetAt(0, material);
        }

        std::vector<PrimitiveInput> inputs;
        std::set<CornerElement*> used;
        int vertexOffset = -1, stride = 1;
        for (xmlNode* input = FindChildElement(primitive, "input"); input;
             input = FindChildElement(primitive, "input", input)) {
            const KString semantic = GetAttributeText(input, "semantic");
            PrimitiveInput entry;
            GetAttribute(input, "offset", &entry.mOffset);
            if (entry.mOffset < 0 || entry.mOffset > kMaxInputOffset) {
                AddNotificationError(KString("The input offset ") + KString(entry.mOffset) + " of mesh " + id +
                                     " is outside 0 to " + KString(kMaxInputOffset) + ".");
                return false;
            }
            stride = std::max(stride, entry.mOffset + 1);
            // The vertex input is not listed among the inputs. Its index becomes the first number
            // of each corner and is checked against the points rather than against a source.
            if (semantic == "VERTEX") {
                vertexOffset = entry.mOffset;
                continue;
            }
            std::pair<int, int> info(-1, 0);
            GetLayerElementInfo(semantic, info);
            // GetLayerElementInfo leaves the -1 for a semantic it does not know. Otherwise the
            // pair holds the layer element type and the number of values read from each item.
            if (info.first < 0) {
                if (unsupported.insert(semantic).second)
                    AddNotificationWarning(KString("The input semantic ") + Quoted(semantic) + " of mesh " +
                                           Quoted(id) + " is not supported: its indices are passed over.");
                // An entry without an element keeps its column in the corner, but its index is
                // neither checked nor stored.
                inputs.push_back(entry);
                continue;
            }
            if (!common.count(semantic)) {
                inputs.push_back(entry);
                continue;
            }
            int set = 0;
            GetAttribute(input, "set", &set);
            if (set < 0 || set > kMaxInputSet) {
                AddNotificationError(KString("The input set ") + KString(set) + " of mesh " + id + " is outside 0 to " +
                                     KString(kMaxInputSet) + ".");
                return false;
            }
            const KString fragment = GetSourceId(input);
            xmlNode* source = FindChildElementByAttribute(mesh, "id", fragment.Buffer(), "");
            if (!source || !IsElement(source, "source")) {
                AddNotificationError(KString("source") + " \"" + fragment + "\" not found as <" + "source" +
                                     "> for <input>");
                return false;
            }
            // The set number is the layer number, so the missing layers up to it are created: set
            // 2 on a mesh with one layer adds layers 1 and 2. The limit on the set just above
            // bounds this loop.
            while (target->GetLayerCount() <= set)
                if (target->CreateLayer() < 0)
                    return false;
            KZelLayer* layer = target->GetLayer(set);
            const E::ELayerElementType type = static_cast<E::ELayerElementType>(info.first);
            KZelLayerElement* element = layer->GetLayerElementOfType(type);
            if (!element)
                element = layer->CreateLayerElementOfType(type);
            if (!element)
                return false;
            CornerElement& corner = elements[element];
            if (!corner.mElement) {
                // The element's values so far (those of the vertices) give way to the corners'.
                corner.mElement = element;
                corner.mType = type;
                DirectArrayOf(element, type)->Clear();
                IndexArrayOf(element, type)->Clear();
            }
            // Two inputs filling one element in the same primitive would add two indices per
            // corner and shift all that follow, so only the first is let through.
            if (!used.insert(&corner).second) {
                AddNotificationWarning(KString("The input semantic ") + Quoted(semantic) + " of mesh " + Quoted(id) +
                                       " is given twice for one set: the second is passed over.");
                inputs.push_back(entry);
                continue;
            }
            // A source shared by several primitives is appended once and found here the next time.
            // A new one goes behind the values already there: after 100 rows, it begins at 100.
            auto known = corner.mSources.find(source);
            if (known == corner.mSources.end()) {
                const int first = DirectArrayOf(element, type)->GetCount();
                if (type == E::eUVSet)
                    ReadLayerElementUVs(element, source, info.second);
                else if (type == E::eVertexColor)
                    ReadLayerElementColors(element, source, info.second);
                else
                    ReadLayerElementVectors(element, source, info.second);
                // The count is measured from the array and not taken from the source, so it is
                // right even when the rows could not be added. With a count of 0, each index into
                // this input is refused later.
                const int count = std::max(DirectArrayOf(element, type)->GetCount() - first, 0);
                known = corner.mSources.emplace(source, std::make_pair(first, count)).first;
            }
            entry.mElement = &corner;
            entry.mFirst = known->second.first;
            entry.mCount = known->second.second;
            inputs.push_back(entry);
        }
        std::stable_sort(inputs.begin(), inputs.end(),
                         [](const PrimitiveInput& a, const PrimitiveInput& b) { return a.mOffset < b.mOffset; });
        if (vertexOffset < 0) {
            AddNotificationError(KString("No vertices defined in mesh ") + id);
            return false;
        }
        // Elements that earlier primitives did not fill keep their places for those corners.
        const size_t cornersBefore = static_cast<size_t>(target->GetPolygonVertexCount());
        // This can happen although only common semantics are kept, since the semantics are
        // compared without their sets. If the first primitive made 300 corners and only the second
        // has TEXCOORD of set 1, that element begins with 300 zeros.
        for (CornerElement* corner : used)
            corner->mIndices.resize(std::max(corner->mIndices.size(), cornersBefore), 0);

        if (tag == "triangles") {
            // Room for the triangles the element counts, but never for more than its text could
            // hold (each index takes a digit and a separator): the count alone is not trusted.
            int declared = 0;
            GetAttribute(primitive, "count", &declared);
            // The text is measured only as far as the count needs: the rest would not raise the room.
            const size_t enough = 6 * static_cast<size_t>(stride) * static_cast<size_t>(std::max(declared, 0));
            // Each strnlen gets only what is still missing up to enough, so the sum never passes
            // it and a very long text is not walked to its end.
            size_t bytes = 0;
            for (xmlNode* p = FindChildElement(primitive, "p"); p && bytes < enough; p = FindChildElement(primitive, "p", p))
                for (xmlNode* text = p->children; text && bytes < enough; text = text->next)
                    if (text->type == XML_TEXT_NODE && text->content)
                        bytes += strnlen(reinterpret_cast<const char*>(text->content), enough - bytes);
            // The 1 allows for a last index without a separator. "0 1 2" has 5 bytes and a stride
            // of 1, so (5 / 2 + 1) / 3 gives one triangle. The result only sizes the reservation:
            // the reading loop goes by the text of <p>, not by the declared count.
            const size_t most = (bytes / 2 + 1) / (3 * static_cast<size_t>(stride));
            const size_t triangles = std::min(static_cast<size_t>(std::max(declared, 0)), most);
            const size_t polygonsBefore = static_cast<size_t>(target->GetPolygonCount());
            // The reserving calls take int, so a sum beyond INT_MAX goes without a reservation and
            // the arrays grow as they are filled.
            if (triangles > 0 && cornersBefore + 3 * triangles <= static_cast<size_t>(INT_MAX)) {
                target->ReservePolygonCount(static_cast<int>(polygonsBefore + triangles));
                target->ReservePolygonVertexCount(static_cast<int>(cornersBefore + 3 * triangles));
                for (CornerElement* corner : used)
                    corner->mIndices.reserve(corner->mIndices.size() + 3 * triangles);
            }
        }

        PrimitiveReport report;
        std::vector<int> corners; // per corner: the point, then one index per input
        // With three inputs a corner takes four places: the point, then the three indices in the
        // order of the sorted inputs.
        const size_t perCorner = 1 + inputs.size();
        // One corner's indices; false when the list ended before it was whole.
        auto readCorner = [&](IndexReader& reader) {
            // The offsets were checked against kMaxInputOffset, so the stride fits this array. All
            // places are read, including those no input uses, to reach the next corner properly.
            int values[kMaxInputOffset + 1];
            for (int position = 0; position < stride; ++position) {
                if (!reader.Next(values[position])) {
                    // Ending at position 0 is the normal end of the list. Ending further in, or at
                    // a token that is no integer, means that something was cut off.
                    report.mIncomplete = report.mIncomplete || position > 0 || reader.IsBad();
                    return false;
                }
            }
            corners.push_back(values[vertexOffset]);
            for (const PrimitiveInput& input : inputs)
                corners.push_back(values[input.mOffset]);
            return true;
        };
        // Polygons made a block at a time: one by one, millions of them cost more than reading
        // them. Where layer 0 records materials or textures by polygon, each begins on its own.
        constexpr size_t kPendingPolygons = 4096;
        // Both lists live for one primitive only. The sizes tell where one polygon ends and the
        // next begins in the flat list of points.
        std::vector<int> pendingCorners, pendingSizes;
        auto flush = [&]() {
            if (pendingSizes.empty())
                return;
            const KZelLayer* layer = target->GetLayer(0);
            const bool recording = layer && (layer->GetMaterials() || layer->GetTextures(E::eDiffuseTextures));
            if (material == -1 && !recording) {
                target->AppendPolygons(pendingCorners.data(), pendingSizes.data(), static_cast<int>(pendingSizes.size()));
            } else {
                const int* corner = pendingCorners.data();
                for (const int size : pendingSizes) {
                    target->BeginPolygon(material, -1, -1, false);
                    for (int c = 0; c < size; ++c)
                        target->AddPolygon(*corner++);
                    target->EndPolygon();
                }
            }
            pendingCorners.clear();
            pendingSizes.clear();
        };
        // The corners read into a polygon, unless one names a point or value that does not exist.
        auto commit = [&]() {
            const size_t cornerCount = corners.size() / perCorner;
            // The polygon is checked in full before anything is stored. Storing corner by corner
            // could leave value indices behind for a polygon that is then refused, and every later
            // corner would get the wrong values. An empty corner list is refused too, but not
            // counted as dropped.
            bool valid = cornerCount > 0;
            for (size_t c = 0; valid && c < cornerCount; ++c) {
                const int* corner = &corners[c * perCorner];
                valid = corner[0] >= 0 && corner[0] < points;
                for (size_t i = 0; valid && i < inputs.size(); ++i)
                    valid = !inputs[i].mElement || (corner[1 + i] >= 0 && corner[1 + i] < inputs[i].mCount);
            }
            if (!valid) {
                report.mDropped += cornerCount > 0 ? 1 : 0;
                corners.clear();
                return;
            }
            for (size_t c = 0; c < cornerCount; ++c) {
                const int* corner = &corners[c * perCorner];
                pendingCorners.push_back(corner[0]);
                // The indices go to their elements at once while the polygon itself may still be
                // pending. Both sides are added in the same order, so they match again after the
                // flush.
                for (size_t i = 0; i < inputs.size(); ++i)
                    if (inputs[i].mElement)
                        inputs[i].mElement->mIndices.push_back(inputs[i].mFirst + corner[1 + i]);
            }
            pendingSizes.push_back(static_cast<int>(cornerCount));
            corners.clear();
            if (pendingSizes.size() >= kPendingPolygons)
                flush();
        };

        if (tag == "triangles") {
            // Triangles, the common case, go straight to their arrays: no corner list between.
            struct Filled
            {
                std::vector<int>* mIndices;
                int mOffset, mFirst, mCount;
            };
            // Leaves out the inputs without an element, so that the loops over each triangle touch
            // only columns that are checked and stored.
            std::vector<Filled> filled;
            for (const PrimitiveInput& input : inputs)
                if (input.mElement)
                    filled.push_back({&input.mElement->mIndices, input.mOffset, input.mFirst, input.mCount});
            const int values = 3 * stride;
            for (xmlNode* p = FindChildElement(primitive, "p"); p; p = FindChildElement(primitive, "p", p)) {
                IndexReader reader(p);
                for (;;) {
                    int triangle[3 * (kMaxInputOffset + 1)];
                    int read = 0;
                    while (read < values && reader.Next(triangle[read]))
                        ++read;
                    if (read < values) {
                        // A few indices too many at the end of the list, or a bad token, are
                        // reported; a list that ends exactly after a triangle is not.
                        report.mIncomplete = report.mIncomplete || read > 0 || reader.IsBad();
                        break;
                    }
                    bool valid = true;
                    for (int c = 0; c < 3; ++c) {
                        const int* corner = triangle + c * stride;
                        valid = valid && corner[vertexOffset] >= 0 && corner[vertexOffset] < points;
                        for (const Filled& input : filled)
                            valid = valid && corner[input.mOffset] >= 0 && corner[input.mOffset] < input.mCount;
                    }
                    // All the indices of the triangle were already taken from the list, so the
                    // next one starts in the right place.
                    if (!valid) {
                        ++report.mDropped;
                        continue;
                    }
                    // With a stride of 2, the vertex at offset 0 and normals at offset 1, the list
                    // "0 4 1 5 2 6" adds points 0, 1, 2 and normal indices 4, 5, 6, each raised by
                    // mFirst.
                    for (int c = 0; c < 3; ++c) {
                        const int* corner = triangle + c * stride;
                        pendingCorners.push_back(corner[vertexOffset]);
                        for (const Filled& input : filled)
                            input.mIndices->push_back(input.mFirst + corner[input.mOffset]);
                    }
                    pendingSizes.push_back(3);
                    if (pendingSizes.size() >= kPendingPolygons)
                        flush();
                }
            }
        }
        for (xmlNode* p = FindChildElement(primitive, "p"); p && tag != "triangles"; p = FindChildElement(primitive, "p", p)) {
            IndexReader reader(p);
            if (tag == "polylist") {
                ElementContentAccessor counts(FindChildElement(primitive, "vcount"));
                int size = 0;
                // Each size takes that many corners from <p>: "4 3" makes a quad and then a
                // triangle out of seven corners.
                while (counts.GetNext(&size)) {
                    // Sizes below 1 take no corners, so the reading stays in step. A zero is
                    // passed over in silence, while a negative size is reported.
                    if (size < 1) {
                        report.mBadCount = report.mBadCount || size < 0;
                        continue;
                    }
                    int read = 0;
                    while (read < size && readCorner(reader))
                        ++read;
                    // The list ran out inside a polygon. Its corners are cleared because commit
                    // would otherwise make a smaller polygon of them.
                    if (read < size) {
                        report.mBadCount = true;
                        corners.clear();
                        break;
                    }
                    commit();
                }
                // One more index after the last polygon is enough to show that <p> holds more than
                // the sizes account for.
                int extra = 0;
                if (reader.Next(extra))
                    report.mBadCount = true;
            } else if (tag == "tristrips" || tag == "trifans") {
                while (readCorner(reader)) {
                }
                std::vector<int> run;
                // commit takes its polygon from corners, so the whole run is moved aside and each
                // triangle is copied back in turn.
                run.swap(corners);
                const int runCorners = static_cast<int>(run.size() / perCorner);
                // A run of n corners gives n - 2 triangles, and fewer than three corners give
                // none. Corners 0 1 2 3 make (0, 1, 2) and (2, 1, 3) as a strip, and (0, 1, 2) and
                // (0, 2, 3) as a fan.
                for (int t = 0; t + 2 < runCorners; ++t) {
                    // A strip turns every other triangle round to keep one winding; a fan
                    // shares its first corner.
                    int picks[3] = {t, t + 1, t + 2};
                    if (tag == "trifans")
                        picks[0] = 0;
                    else if (t % 2 == 1)
                        std::swap(picks[0], picks[1]);
                    // A triangle with a repeated point is a join between strips, not a face.
                    const int a = run[picks[0] * perCorner], b = run[picks[1] * perCorner];
                    const int c = run[picks[2] * perCorner];
                    if (a == b || b == c || a == c)
                        continue;
                    for (int pick : picks)
                        corners.insert(corners.end(), run.begin() + pick * perCorner,
                                       run.begin() + (pick + 1) * perCorner);
                    commit();
                }
            } else {
                // Each <p> of a <polygons> element is one polygon, so all its corners are gathered
                // before the single commit.
                while (readCorner(reader)) {
                }
                commit();
            }
        }
        // The last, partly filled block must go out here: the pending lists end with this
        // primitive, and the next one takes its starting corner from the mesh's polygon vertex
        // count.
        flush();

        if (report.mDropped > 0)
            AddNotificationWarning(KString(report.mDropped) + " polygons of a <" + tag + "> element of mesh " +
                                   Quoted(id) + " index past its points or the values of its sources: they are not read.");
        if (report.mIncomplete)
            AddNotificationWarning(KString("The <p> of a <") + tag + "> element of mesh " + Quoted(id) +
                                   " ends inside a polygon: the incomplete polygon is not read.");
        if (report.mBadCount)
            AddNotificationWarning(KString("The <vcount> and the <p> of a <polylist> element of mesh ") + Quoted(id) +
                                   " do not agree: only whole polygons are read.");
    }

    // Every element filled by corners holds one index per corner of the mesh.
    const size_t cornerCount = static_cast<size_t>(target->GetPolygonVertexCount());
    for (auto& entry : elements) {
        CornerElement& corner = entry.second;
        // Elements that the last primitives did not fill are still short, and the missing corners
        // get index 0.
        corner.mIndices.resize(cornerCount, 0);
        // An element whose sources gave no values would have indices pointing at nothing, so it
        // gets a single value for index 0 to name.
        KZelLayerElementArray* direct = DirectArrayOf(corner.mElement, corner.mType);
        if (direct->GetCount() == 0 && cornerCount > 0)
            direct->SetCount(1);
        KZelLayerElementArrayTemplate<int>* indices = IndexArrayOf(corner.mElement, corner.mType);
        indices->SetCount(static_cast<int>(cornerCount));
        if (cornerCount == 0)
            continue;
        // The indices are copied as one block under a single lock. If the lock is refused, the
        // array stays as SetCount left it and the next element is tried.
        void* block = indices->GetLocked(KZelLayerElementArray::eWriteLock, eZelTypeInt);
        if (!block)
            continue;
        std::memcpy(block, corner.mIndices.data(), cornerCount * sizeof(int));
        indices->Release(&block, eZelTypeInt);
    }
    return true;
}

// ---- Sources ---------------------------------------------------------------------------------

bool KZelReaderCollada::ReadVerticesInputs(xmlNode* vertices, KZelGeometryBase* geometry)
{
    // These inputs belong to the points themselves: value i goes with point i, with no index list
    // between. Because the points have to be there before any primitive is read, both ReadMesh and
    // ReadLines call this first.
    for (xmlNode* input = FindChildElement(vertices, "input"); input; input = FindChildElement(vertices, "input", input)) {
        const KString semantic = GetAttributeText(input, "semantic");
        xmlNode* source = FindInputSource(vertices, semantic.Buffer(), mSourceIndex);
        SourceElementContentAccessor<double> content(source);
        const int count = content.mCount;
        if (content.IsTruncated())
            AddNotificationWarning(KString("The accessor of the source ") + Quoted(GetAttributeText(source, "id")) +
                                   " counts more items than its array holds: " + KString(count) + " are read.");
        auto layer0 = [geometry]() {
            // A line arrives here without a layer, since only ReadMesh creates one beforehand.
            if (geometry->GetLayerCount() == 0)
                geometry->CreateLayer();
            return geometry->GetLayer(0);
        };
        if (semantic == "POSITION") {
            geometry->InitControlPoints(count);
            // Three coordinates are read for each point into rows of four doubles. The size passed
            // comes from the geometry's own point count, so the write stays within what
            // InitControlPoints made.
            if (KZelVector4* points = geometry->GetControlPoints())
                content.GetArray(reinterpret_cast<double*>(points), geometry->GetControlPointsCount() * 4, 0, 3,
                                 content.mStride, 0, 3, 4, 1.0, mManager);
        } else if (semantic == "NORMAL") {
            // The normals are created first, and only then is layer 0 asked for them; without them
            // there the input is passed over.
            geometry->InitNormals(count);
            KZelLayer* layer = geometry->GetLayer(0);
            if (KZelLayerElementNormal* normals = layer ? layer->GetNormals() : nullptr)
                AppendRows(normals->GetDirectArray(), content, 0, 3, 4, eZelTypeDouble4, mManager);
        } else if (semantic == "COLOR" || semantic == "TEXCOORD") {
            const bool colors = semantic == "COLOR";
            KZelLayer* layer = layer0();
            if (!layer)
                continue;
            KZelLayerElement* element = colors ? static_cast<KZelLayerElement*>(layer->GetVertexColors())
                                               : static_cast<KZelLayerElement*>(layer->GetUVs(E::eDiffuseTextures));
            if (!element && colors) {
                KZelLayerElementVertexColor* created = KZelLayerElementVertexColor::Create(geometry, "");
                layer->SetVertexColors(created);
                element = created;
            } else if (!element) {
                KZelLayerElementUV* created = KZelLayerElementUV::Create(geometry, "");
                layer->SetUVs(created, E::eDiffuseTextures);
                element = created;
            }
            if (!element)
                continue;
            // One value per point, used without indices. When a primitive later brings indexed
            // values for the same element, ReadPolygons clears these, and the mapping changes to
            // one per polygon vertex.
            element->SetMappingMode(E::eByVertice);
            element->SetReferenceMode(E::eDirect);
            const int type = colors ? E::eVertexColor : E::eUVSet;
            KZelLayerElementArray* direct = DirectArrayOf(element, type);
            // The rows are written from 0, so values of an earlier input of the same kind are
            // removed and not mixed with the new ones.
            direct->Clear();
            AppendRows(*direct, content, 0, colors ? 3 : 2, colors ? 4 : 2, colors ? eZelTypeDouble4 : eZelTypeDouble2,
                       mManager);
        } else {
            AddNotificationError(semantic + " not supported in vertices element");
        }
    }
    return true;
}

namespace {

// The source appended to a corner element's values; the element maps by polygon vertex
// through indices.
template <typename Value>
KZelLayerElementArray* AppendLayerElementSource(KZelReaderCollada& reader, KZelSdkManager* manager,
                                                KZelLayerElement* element, int type, xmlNode* source,
                                                int valuesPerItem, int rowSize, EZelType rowType)
{
    if (!element)
        return nullptr;
    SourceElementContentAccessor<Value> content(source);
    if (content.IsTruncated())
        reader.AddNotificationWarning(KString("The accessor of the source ") + Quoted(GetAttributeText(source, "id")) +
                                      " counts more items than its array holds: " + KString(content.mCount) +
                                      " are read.");
    // Set at every call, as the element may still carry the by-point, direct mapping that
    // ReadVerticesInputs gave it.
    element->SetMappingMode(E::eByPolygonVertex);
    element->SetReferenceMode(E::eIndexToDirect);
    KZelLayerElementArray* direct = DirectArrayOf(element, type);
    // Rows go behind those already present, which is why ReadPolygons notes the count before the
    // call. The smaller of the two widths is read: a texture coordinate of three values keeps its
    // first two in a row of two.
    AppendRows(*direct, content, direct->GetCount(), std::min(valuesPerItem, rowSize), rowSize, rowType, manager);
    // Only the values are in place now. The index array returned is filled by ReadPolygons after
    // the last primitive.
    return IndexArrayOf(element, type);
}

} // namespace

KZelLayerElementArray* KZelReaderCollada::ReadLayerElementUVs(KZelLayerElement* element, xmlNode* source,
                                                              int valuesPerItem)
{
    return AppendLayerElementSource<KZelVector2>(*this, mManager, element, E::eUVSet, source, valuesPerItem, 2,
                                                 eZelTypeDouble2);
}

KZelLayerElementArray* KZelReaderCollada::ReadLayerElementColors(KZelLayerElement* element, xmlNode* source,
                                                                 int valuesPerItem)
{
    return AppendLayerElementSource<KZelColor>(*this, mManager, element, E::eVertexColor, source, valuesPerItem, 4,
                                               eZelTypeDouble4);
}

KZelLayerElementArray* KZelReaderCollada::ReadLayerElementVectors(KZelLayerElement* element, xmlNode* source,
                                                                  int valuesPerItem)
{
    // Normals, binormals and tangents share their value type: any of the three reaches them.
    return AppendLayerElementSource<KZelVector4>(*this, mManager, element, E::eNormal, source, valuesPerItem, 4,
                                                 eZelTypeDouble4);
}

// Makes every layer element of the handled kinds long enough for its mapping and brings stray
// indices back into range, so that later users can look up a value for each point or corner. It
// must run after the polygons are complete, since the needed sizes are taken from them. Nothing is
// ever shortened.
void KZelReaderCollada::CompleteLayerElements(KZelGeometryBase* geometry, const KString& id)
{
    // A line is no mesh, so it counts 0 corners and 0 polygons, and elements mapped by those need
    // nothing.
    const KZelMesh* mesh = geometry->Is(KZelMesh::ClassId) ? static_cast<KZelMesh*>(geometry) : nullptr;
    const int points = geometry->GetControlPointsCount();
    const int corners = mesh ? mesh->GetPolygonVertexCount() : 0;
    const int polygons = mesh ? mesh->GetPolygonCount() : 0;
    bool completed = false;
    auto complete = [&](KZelLayerElement* element, int type) {
        if (!element)
            return;
        int needed = 0;
        switch (element->GetMappingMode()) {
        case E::eByVertice:
            needed = points;
            break;
        case E::eByPolygonVertex:
            needed = corners;
            break;
        case E::eByPolygon:
            needed = polygons;
            break;
        case E::eAllSame:
            needed = 1;
            break;
        // Any other mapping has no size to check against, so its element is left untouched.
        default:
            return;
        }
        KZelLayerElementArray* direct = DirectArrayOf(element, type);
        // A direct element is read by position, so its length alone matters: with 8 points and 6
        // normals it grows to 8.
        if (element->GetReferenceMode() == E::eDirect) {
            if (direct->GetCount() < needed) {
                direct->SetCount(needed);
                completed = true;
            }
            return;
        }
        KZelLayerElementArrayTemplate<int>* indices = IndexArrayOf(element, type);
        if (indices->GetCount() < needed) {
            indices->SetCount(needed);
            completed = true;
        }
        // This comes before the range check, which replaces bad indices by 0 and so needs at least
        // one value to be there.
        if (indices->GetCount() > 0 && direct->GetCount() == 0) {
            direct->SetCount(1);
            completed = true;
        }
        const int values = direct->GetCount();
        const int count = indices->GetCount();
        // One locked pass: a lock per index costs more than the check on millions of corners.
        int* block = count > 0 ? indices->GetLocked(KZelLayerElementArray::eReadWriteLock) : nullptr;
        const bool locked = block != nullptr;
        for (int i = 0; locked && i < count; ++i) {
            // Index 0 is the fallback: with 10 values, an index of 12 or of -1 becomes 0.
            if (block[i] < 0 || block[i] >= values) {
                block[i] = 0;
                completed = true;
            }
        }
        if (locked)
            indices->Release(&block);
        // Does the same check one index at a time when the array could not be locked.
        for (int i = 0; !locked && i < count; ++i) {
            const int index = indices->GetAt(i);
            if (index < 0 || index >= values) {
                indices->SetAt(i, 0);
                completed = true;
            }
        }
    };
    for (int l = 0; l < geometry->GetLayerCount(); ++l) {
        KZelLayer* layer = geometry->GetLayer(l);
        complete(layer->GetNormals(), E::eNormal);
        complete(layer->GetBinormals(), E::eBinormal);
        complete(layer->GetTangents(), E::eTangent);
        complete(layer->GetVertexColors(), E::eVertexColor);
        // Walks the enumerators by value, so it relies on the texture channels standing in one
        // unbroken run between these two. All of them hold UV values, which is why eUVSet is
        // passed as the type.
        for (int channel = E::eDiffuseTextures; channel <= E::eVectorDisplacementTextures; ++channel)
            complete(layer->GetUVs(static_cast<E::ELayerElementType>(channel)), E::eUVSet);
    }
    // One flag serves all layers and elements, so a geometry gets at most one such warning.
    if (completed)
        AddNotificationWarning(KString("The layer elements of geometry ") + Quoted(id) +
                               " hold fewer values than its points and polygons need: the missing ones are zero.");
}

} // namespace zelsdk_2012_0
