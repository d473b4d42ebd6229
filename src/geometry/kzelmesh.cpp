/*
 * Builds, reads and edits a polygon mesh whose corners lie in one flat array, with each polygon
 * record giving its start and size there. BeginPolygon opens a record and AddPolygon adds corners
 * to the newest one, so they must be called in that order; elements on layer 0 take material,
 * texture and UV indices as the polygons arrive. Lookups turn a polygon and corner into a flat
 * position, then follow the element's mapping and reference modes to a value. Removal marks
 * polygons, corners and edges first, trims the layer elements by those marks, and compacts the
 * mesh arrays last.
 */
#include "geometry/kzelmesh.h"

#include "geometry/kzelmeshinternal.h"

#include <algorithm>
#include <climits>
#include <cstdint>
#include <cstring>
#include <unordered_map>
#include <utility>
#include <vector>

namespace zelsdk_2012_0 {

namespace {

typedef KZelLayerElement E;

const int kFirstChannel = E::LAYERELEMENT_TYPE_TEXTURE_START_INDEX;
const int kLastChannel = E::LAYERELEMENT_TYPE_TEXTURE_END_INDEX;

bool IsChannel(int type) { return type >= kFirstChannel && type <= kLastChannel; }

bool ThroughIndices(const KZelLayerElement& element)
{
    return element.GetReferenceMode() == E::eIndex || element.GetReferenceMode() == E::eIndexToDirect;
}

/// The index array takes count entries and the value in the last. Building adds one entry at
/// a time: that case appends, so that the array grows by doubling, and counts the array once.
void StoreLast(KZelLayerElementArrayTemplate<int>& indices, int count, int value)
{
    if (count <= 0)
        return;
    if (indices.GetCount() == count - 1) {
        indices.InsertAt(count - 1, value);
        return;
    }
    // Any other length is first forced to count: with two entries and a count of 5, entries 2 and
    // 3 are whatever SetCount makes them and entry 4 takes the value. A longer array is cut.
    indices.SetCount(count);
    indices.SetAt(count - 1, value);
}

/// Records the value of the newest polygon in an element that maps by polygon through indices.
template <typename Element>
void RecordPolygonIndex(Element* element, int polygons, int value)
{
    // An element with another mapping or reference mode is left untouched, and the index passed
    // for it is dropped.
    if (element && element->GetMappingMode() == E::eByPolygon && ThroughIndices(*element))
        StoreLast(element->GetIndexArray(), polygons, value);
}

/// Index-to-direct, with an index array of zeros sized for the mapping: by polygon, or by
/// control point where points is not negative; any other mode maps all same through one.
template <typename Element>
void SetUpIndices(Element* element, E::EMappingMode mode, int polygons, int points)
{
    element->SetReferenceMode(E::eIndexToDirect);
    KZelLayerElementArrayTemplate<int>& indices = element->GetIndexArray();
    // Cleared first so that no entry of an earlier mapping survives the SetCount below.
    indices.Clear();
    if (mode == E::eByPolygon || (mode == E::eByVertice && points >= 0)) {
        element->SetMappingMode(mode);
        indices.SetCount(mode == E::eByPolygon ? polygons : points);
        return;
    }
    // Texture elements come here for eByVertice too, since InitTextureIndices passes -1 as the
    // number of points.
    element->SetMappingMode(E::eAllSame);
    indices.SetCount(1);
}

/// The element's index array when it reads its values through indices; false without one.
template <typename Element>
bool IndexArrayOf(Element* element, KZelLayerElementArrayTemplate<int>** indices)
{
    if (!indices)
        return false;
    *indices = element && ThroughIndices(*element) ? &element->GetIndexArray() : nullptr;
    // On failure the caller's pointer has been set to null, so it does not keep an array from an
    // earlier call.
    return *indices != nullptr;
}

/// The two arrays of an element of any value type.
struct ElementArrays
{
    KZelLayerElementArray* mDirect = nullptr;
    KZelLayerElementArray* mIndex = nullptr;
};

// Writes the result only when the element's value type matches, which lets ArraysOf try one type
// after another on the same struct. A null element matches no type.
template <typename T>
bool ArraysAs(KZelLayerElement* element, ElementArrays& arrays)
{
    KZelLayerElementTemplate<T>* typed = dynamic_cast<KZelLayerElementTemplate<T>*>(element);
    if (typed)
        arrays = ElementArrays{&typed->GetDirectArray(), &typed->GetIndexArray()};
    return typed != nullptr;
}

ElementArrays ArraysOf(KZelLayerElement* element)
{
    ElementArrays arrays;
    // The chain stops at the first type that matches. An element of a type not listed leaves both
    // pointers null, which ZelRemoveMarkedValues treats as an empty array.
    ArraysAs<bool>(element, arrays) || ArraysAs<int>(element, arrays) || ArraysAs<double>(element, arrays) ||
        ArraysAs<KZelVector2>(element, arrays) || ArraysAs<KZelVector4>(element, arrays) ||
        ArraysAs<KZelColor>(element, arrays) || ArraysAs<KZelSurfaceMaterial*>(element, arrays) ||
        ArraysAs<KZelTexture*>(element, arrays) || ArraysAs<void*>(element, arrays);
    return arrays;
}

/// Removes one polygon's entries from an element mapped by polygon or by polygon vertex.
void RemovePolygonEntries(KZelLayerElement* element, int polygon, int first, int size)
{
    const E::EMappingMode mapping = element ? element->GetMappingMode() : E::eNoMappingInformation;
    const bool byPolygon = mapping == E::eByPolygon;
    // Mapped by polygon, one entry goes, at the polygon's own number; mapped by polygon vertex,
    // one entry goes for each corner, starting at the first.
    const int from = byPolygon ? polygon : first;
    const int count = byPolygon ? 1 : size;
    // For a polygon out of range GetPolygonSize gives -1, which the count test stops here when the
    // mapping is by polygon vertex.
    if ((!byPolygon && mapping != E::eByPolygonVertex) || from < 0 || count <= 0)
        return;
    // The marks end right after the last entry to remove, and entries beyond them are kept.
    // Starting at 4 with 3 corners gives seven marks, the last three set.
    KZelMeshMarks marks(static_cast<size_t>(from) + static_cast<size_t>(count), 0);
    std::fill(marks.begin() + from, marks.end(), 1);
    ZelRemoveMarkedEntries(element, marks);
}

} // namespace

// ---------------------------------------------------------------------------------------
// Life cycle

void KZelMesh::Reset()
{
    // The edge accelerators are ended while the polygons they were built from still exist.
    EndGetMeshEdgeVertices();
    EndAddMeshEdgeIndex();
    mPolygons.Clear();
    mPolygonVertices.Clear();
    mEdgeArray.Clear();
    mControlPoints.Clear();
    ClearLayers();
    mSmoothness = 0;
    mPreviewDivisionLevels = 0;
    mRenderDivisionLevels = 0;
    mDisplaySubdivisions = false;
    mBoundaryRule = 0;
    mPreserveBorders = false;
    mPreserveHardEdges = false;
    mPropagateEdgeHardness = false;
}

KZelMesh::~KZelMesh() { DropEdgeTable(); }

void KZelMesh::Destruct(bool recursive, bool dependents)
{
    Reset();
    KZelObjectClass<KZelMesh, KZelGeometry>::Destruct(recursive, dependents);
}

KZelObject& KZelMesh::Copy(const KZelObject& other)
{
    if (!Copyable(other))
        return *this;
    KZelObjectClass<KZelMesh, KZelGeometry>::Copy(other);
    const KZelMesh& source = static_cast<const KZelMesh&>(other);
    // The accelerators describe polygons this mesh no longer has.
    EndGetMeshEdgeVertices();
    EndAddMeshEdgeIndex();
    mPolygons = source.mPolygons;
    mPolygonVertices = source.mPolygonVertices;
    mEdgeArray = source.mEdgeArray;
    mSmoothness = source.mSmoothness;
    mPreviewDivisionLevels = source.mPreviewDivisionLevels;
    mRenderDivisionLevels = source.mRenderDivisionLevels;
    mDisplaySubdivisions = source.mDisplaySubdivisions;
    mBoundaryRule = source.mBoundaryRule;
    mPreserveBorders = source.mPreserveBorders;
    mPreserveHardEdges = source.mPreserveHardEdges;
    mPropagateEdgeHardness = source.mPropagateEdgeHardness;
    return *this;
}

// ---------------------------------------------------------------------------------------
// Building

void KZelMesh::BeginPolygon(int material, int texture, int group, bool recordTexture)
{
    DropEdgeTable();
    // The record starts where the corner array ends, with size 0, and AddPolygon raises the size.
    // If the record cannot be added, no element is touched, so their index arrays do not run ahead
    // of the polygons.
    if (mPolygons.Add(KPolygon{mPolygonVertices.GetCount(), 0, group}) < 0)
        return;
    if (KZelLayer* layer = FirstLayer())
        RecordPolygonElements(layer, material, texture, recordTexture);
}

void KZelMesh::BeginPolygonExt(int material, int* textures)
{
    DropEdgeTable();
    if (mPolygons.Add(KPolygon{mPolygonVertices.GetCount(), 0, -1}) < 0)
        return;
    KZelLayer* layer = FirstLayer();
    if (!layer)
        return;
    // Texture recording is switched off here because the loop below records the texture channels,
    // the diffuse one included.
    RecordPolygonElements(layer, material, -1, false);
    // The array is indexed by the channel's enumerator itself, so the caller must supply
    // kLastChannel + 1 entries, although those below kFirstChannel are not read. A null array
    // records no texture.
    for (int channel = kFirstChannel; textures && channel <= kLastChannel; ++channel)
        PolySetTexture(layer, textures[channel], static_cast<ELayerElementType>(channel));
}

void KZelMesh::RecordPolygonElements(KZelLayer* layer, int material, int texture, bool recordTexture)
{
    KZelLayerElementMaterial* materials = layer->GetMaterials();
    // A new element maps nothing: InitMaterialIndices makes it take the materials.
    if (!materials && GetPolygonCount() == 1 && material != -1)
        materials = static_cast<KZelLayerElementMaterial*>(layer->CreateLayerElementOfType(E::eMaterial));
    // The new polygon is already counted, so its index lands in entry GetPolygonCount() - 1. A
    // null element is skipped.
    RecordPolygonIndex(materials, GetPolygonCount(), material);
    if (recordTexture)
        PolySetTexture(layer, texture, E::eDiffuseTextures);
}

void KZelMesh::PolySetTexture(KZelLayer* layer, int texture, ELayerElementType channel)
{
    if (!layer || !IsChannel(channel))
        return;
    KZelLayerElementTexture* textures = layer->GetTextures(channel);
    // The element is made only when the first polygon names a texture. If a channel is first named
    // by the second polygon and nothing else has made its element, the index is dropped.
    if (!textures && GetPolygonCount() == 1 && texture != -1) {
        textures = KZelLayerElementTexture::Create(this, "");
        layer->SetTextures(channel, textures);
    }
    RecordPolygonIndex(textures, GetPolygonCount(), texture);
}

void KZelMesh::AddPolygon(int controlPoint, int uvIndex)
{
    DropEdgeTable();
    // Without an open polygon a corner would belong to none.
    if (mPolygons.GetCount() == 0 || mPolygonVertices.Add(controlPoint) < 0)
        return;
    // An index of -1 means the corner has no UV. Any other index is stored at the place of the
    // corner just added, and only when the UVs map by polygon vertex through indices; in other
    // modes it is dropped.
    if (uvIndex != -1) {
        KZelLayerElementUV* uvs = MakeUVs(E::eDiffuseTextures);
        if (uvs && uvs->GetMappingMode() == E::eByPolygonVertex && uvs->GetReferenceMode() == E::eIndexToDirect)
            StoreLast(uvs->GetIndexArray(), mPolygonVertices.GetCount(), uvIndex);
    }
    // The size grows only once the corner is in the array, so a failed add leaves the record as it
    // was. A polygon opened at 4 covers positions 4 to 6 after three calls.
    ++mPolygons[mPolygons.GetCount() - 1].mSize;
}

// Adds many polygons, in bulk when it can. If layer 0 has elements that take indices, if the
// corners would not fit an int, or if the bulk add fails, it goes through BeginPolygon and
// AddPolygon one corner at a time instead. The corners array must hold as many values as the
// positive sizes add up to.
void KZelMesh::AppendPolygons(const int* corners, const int* sizes, int polygons)
{
    if (!corners || !sizes || polygons <= 0)
        return;
    KZelLayer* layer = FirstLayer();
    // These two elements are the ones that matter, because BeginPolygon called with -1 for
    // material and texture creates neither and writes to no other.
    const bool recording = layer && (layer->GetMaterials() || layer->GetTextures(E::eDiffuseTextures));
    // Summed in 64 bits, as many int sizes together can pass INT_MAX. Negative sizes count as 0.
    int64_t total = 0;
    for (int p = 0; p < polygons; ++p)
        total += sizes[p] > 0 ? sizes[p] : 0;
    const int oldPolygons = mPolygons.GetCount();
    const int oldCorners = mPolygonVertices.GetCount();
    // Corner positions are ints, so old and new corners together must stay within INT_MAX.
    // Subtracting on the right keeps the test itself from overflowing.
    if (!recording && total <= INT_MAX - oldCorners) {
        DropEdgeTable();
        const auto copyCorners = [&](int* added) {
            std::memcpy(added, corners, static_cast<size_t>(total) * sizeof(int));
        };
        const auto placePolygons = [&](KPolygon* added) {
            // Starts run on from the existing corners: sizes 3 and 4 added after 10 corners give
            // records at 10 and 13.
            int start = oldCorners;
            for (int p = 0; p < polygons; ++p) {
                const int size = sizes[p] > 0 ? sizes[p] : 0;
                added[p] = KPolygon{start, size, -1};
                start += size;
            }
        };
        if (mPolygonVertices.AppendFilled(static_cast<size_t>(total), copyCorners) &&
            mPolygons.AppendFilled(static_cast<size_t>(polygons), placePolygons))
            return;
        // The corners may have gone in before the polygons failed. Both arrays return to their old
        // lengths, or the loop below would add the same polygons behind leftovers.
        mPolygons.Resize(oldPolygons);
        mPolygonVertices.Resize(oldCorners);
    }
    // Elements that map by polygon take each polygon's index as it begins.
    for (int p = 0; p < polygons; ++p) {
        // A size of 0 or less still opens a polygon, one without corners, so the polygon count
        // matches that of the bulk path.
        BeginPolygon(-1, -1, -1, true);
        for (int k = 0; k < sizes[p]; ++k)
            AddPolygon(*corners++);
    }
}

namespace {

/// The array cut back to count, with the storage it had before the room was added, or the
/// least that holds count; none when it had none and keeps nothing.
template <class T>
void CutRoom(KArrayTemplate<T>& array, int count, int capacity)
{
    if (count == 0 && capacity == 0) {
        array.Clear();
        return;
    }
    // With room for 8 before, keeping 5 values reserves 8 and keeping 10 reserves 10.
    array.Reserve(std::max(capacity, count));
    array.Resize(count);
}

} // namespace

// First half of a bulk build: appends count unwritten slots to both arrays and notes in room the
// lengths and storage they had before. After true, the caller writes polygons and corners into the
// slots and passes the same room to KeepBuiltPolygons, which cuts the rest. False means that
// elements on layer 0 need their indices recorded polygon by polygon, or that the slots could not
// be added.
bool KZelMesh::OpenPolygonRoom(int count, KPolygonRoom& room)
{
    // GetLayer looks without creating, so a refused or abandoned build does not leave a new layer
    // behind. KeepBuiltPolygons calls FirstLayer once there are polygons to keep.
    KZelLayer* layer = GetLayer(0);
    if (layer && (layer->GetMaterials() || layer->GetTextures(E::eDiffuseTextures)))
        return false;
    // Reserve(0) is called for its result, the storage held now, which CutRoom needs to undo the
    // growth. It has to be read before the slots are added.
    room = KPolygonRoom{mPolygonVertices.GetCount(), mPolygons.GetCount(), mPolygonVertices.Reserve(0),
                        mPolygons.Reserve(0)};
    if (count <= 0)
        return true;
    // Slots the build leaves unwritten are cut before anyone reads them.
    const size_t slots = static_cast<size_t>(count);
    if (mPolygonVertices.AppendFilled(slots, [](int*) {}) && mPolygons.AppendFilled(slots, [](KPolygon*) {}))
        return true;
    // One array may have grown before the other failed; keeping zero polygons cuts both back.
    KeepBuiltPolygons(room, KBuiltPolygons{0, 0});
    return false;
}

// Second half of the bulk build: keeps the slots that were written and gives the others back. With
// nothing kept, the arrays return to their old lengths and the edge table stays, since the
// polygons are the same as before.
void KZelMesh::KeepBuiltPolygons(const KPolygonRoom& room, KBuiltPolygons built)
{
    const int roomPolygons = mPolygons.GetCount() - room.mPolygons;
    // The caller's counts are limited to the slots that exist: 10 polygons reported for a room of
    // 8 keep 8. Without a polygon no corner is kept either, as it would belong to none.
    const int polygons = built.mPolygons > 0 ? std::min(built.mPolygons, roomPolygons) : 0;
    const int corners = polygons > 0 ? std::clamp(built.mCorners, 0, mPolygonVertices.GetCount() - room.mCorners) : 0;
    if (polygons > 0) {
        // AppendPolygons makes layer 0 as it takes polygons.
        FirstLayer();
        DropEdgeTable();
    }
    CutRoom(mPolygonVertices, room.mCorners + corners, room.mCornerCapacity);
    CutRoom(mPolygons, room.mPolygons + polygons, room.mPolygonCapacity);
}

void KZelMesh::ReservePolygonCount(int count)
{
    DropEdgeTable();
    mPolygons.Reserve(count);
}

void KZelMesh::ReservePolygonVertexCount(int count)
{
    // Reserving can drop corners that existing polygons still name, so edge data built from them
    // must go too. CornerPosition then answers -1 for those corners.
    DropEdgeTable();
    mPolygonVertices.Reserve(count);
}

// ---------------------------------------------------------------------------------------
// Reading

int KZelMesh::GetPolygonSize(int polygon) const
{
    return polygon >= 0 && polygon < mPolygons.GetCount() ? mPolygons[polygon].mSize : -1;
}

int KZelMesh::GetPolygonVertexIndex(int polygon) const
{
    return polygon >= 0 && polygon < mPolygons.GetCount() ? mPolygons[polygon].mIndex : -1;
}

// Turns a polygon and corner into a position in the flat corner array: corner 2 of a polygon that
// starts at 10 is position 12. GetPolygonVertex, LookUp and the UV index methods build on it and
// rely on -1 for whatever lies out of range.
int KZelMesh::CornerPosition(int polygon, int corner) const
{
    if (polygon < 0 || polygon >= mPolygons.GetCount() || corner < 0 || corner >= mPolygons[polygon].mSize)
        return -1;
    // Dropped polygon vertices (ReservePolygonVertexCount) leave corners that lead nowhere.
    const int64_t position = static_cast<int64_t>(mPolygons[polygon].mIndex) + corner;
    // The sum was made in 64 bits, so a start near INT_MAX fails this test instead of wrapping
    // round.
    return position >= 0 && position < mPolygonVertices.GetCount() ? static_cast<int>(position) : -1;
}

int KZelMesh::GetPolygonVertex(int polygon, int corner) const
{
    const int position = CornerPosition(polygon, corner);
    return position >= 0 ? mPolygonVertices[position] : -1;
}

int KZelMesh::GetPolygonGroup(int polygon) const
{
    return polygon >= 0 && polygon < mPolygons.GetCount() ? mPolygons[polygon].mGroup : -1;
}

void KZelMesh::SetPolygonGroup(int polygon, int group)
{
    if (polygon >= 0 && polygon < mPolygons.GetCount())
        mPolygons[polygon].mGroup = group;
}

bool KZelMesh::IsTriangleMesh() const
{
    // A mesh without polygons passes and counts as a triangle mesh.
    for (int p = 0; p < mPolygons.GetCount(); ++p) {
        if (mPolygons[p].mSize != 3)
            return false;
    }
    return true;
}

// ---------------------------------------------------------------------------------------
// Per-corner values

template <typename T>
bool KZelMesh::LookUp(const KZelLayerElementTemplate<T>* element, int polygon, int corner, T& value) const
{
    // A null element takes the same way out as a bad corner, so callers can pass on the result of
    // a failed element search.
    const int position = element ? CornerPosition(polygon, corner) : -1;
    if (position < 0)
        return false;
    int index = -1;
    // The mapping mode chooses the entry. For corner 1 of polygon 2, which starts at 7, the
    // position is 8, and the entry is the control point stored at 8, the number 8, or the number
    // 2.
    switch (element->GetMappingMode()) {
    case E::eByVertice:
        index = mPolygonVertices[position];
        break;
    case E::eByPolygonVertex:
        index = position;
        break;
    case E::eByPolygon:
        index = polygon;
        break;
    // Modes such as all same or by edge have no entry per corner here and answer false.
    default:
        return false;
    }
    // In an indirect mode the number found so far is a place in the index array, and what stands
    // there is the place of the value: if entry 8 holds 3, value 3 is read. Both steps are range
    // checked, and the output is not written on failure.
    if (element->GetReferenceMode() != E::eDirect) {
        const KZelLayerElementArrayTemplate<int>& indices = element->GetIndexArray();
        if (index < 0 || index >= indices.GetCount())
            return false;
        index = indices.GetAt(index);
    }
    const KZelLayerElementArrayTemplate<T>& values = element->GetDirectArray();
    if (index < 0 || index >= values.GetCount())
        return false;
    value = values.GetAt(index);
    return true;
}

// Gathers the values of all corners in polygon order, or none: one corner without a value empties
// the array and answers false. With an element but no polygons the answer is true and the array is
// empty.
template <typename T>
bool KZelMesh::LookUpAll(const KZelLayerElementTemplate<T>* element, KArrayTemplate<T>& values) const
{
    values.Clear();
    if (!element)
        return false;
    for (int p = 0; p < mPolygons.GetCount(); ++p) {
        for (int corner = 0; corner < mPolygons[p].mSize; ++corner) {
            T value;
            if (!LookUp(element, p, corner, value) || values.Add(value) < 0) {
                values.Clear();
                return false;
            }
        }
    }
    return true;
}

bool KZelMesh::GetPolygonVertexNormal(int polygon, int corner, KZelVector4& normal) const
{
    return LookUp<KZelVector4>(NormalsOfLayer0(), polygon, corner, normal);
}

bool KZelMesh::GetPolygonVertexNormals(KArrayTemplate<KZelVector4>& normals) const
{
    return LookUpAll<KZelVector4>(NormalsOfLayer0(), normals);
}

bool KZelMesh::GetPolygonVertexUV(int polygon, int corner, const char* uvSetName, KZelVector2& uv) const
{
    return LookUp<KZelVector2>(GetElementUV(uvSetName), polygon, corner, uv);
}

bool KZelMesh::GetPolygonVertexUVs(const char* uvSetName, KArrayTemplate<KZelVector2>& uvs) const
{
    return LookUpAll<KZelVector2>(GetElementUV(uvSetName), uvs);
}

// ---------------------------------------------------------------------------------------
// UVs, textures and materials

KZelLayerElementUV* KZelMesh::UVsOf(ELayerElementType channel) const
{
    const KZelLayer* layer = GetLayer(0);
    return layer ? const_cast<KZelLayer*>(layer)->GetUVs(channel) : nullptr;
}

KZelLayerElementUV* KZelMesh::MakeUVs(ELayerElementType channel)
{
    // The channel is checked before FirstLayer, so a type that is not a texture channel does not
    // cause a layer to be made.
    KZelLayer* layer = IsChannel(channel) ? FirstLayer() : nullptr;
    if (!layer)
        return nullptr;
    if (KZelLayerElementUV* uvs = layer->GetUVs(channel))
        return uvs;
    return static_cast<KZelLayerElementUV*>(layer->CreateLayerElementOfType(channel, true));
}

// Answers null unless the UVs map by polygon vertex through indices, because only then is a
// corner's flat position also the place of its UV index. GetTextureUVIndex and SetTextureUVIndex
// depend on this.
KZelLayerElementArrayTemplate<int>* KZelMesh::UVIndicesOf(ELayerElementType channel) const
{
    KZelLayerElementUV* uvs = UVsOf(channel);
    if (!uvs || uvs->GetMappingMode() != E::eByPolygonVertex || uvs->GetReferenceMode() != E::eIndexToDirect)
        return nullptr;
    return &uvs->GetIndexArray();
}

void KZelMesh::InitTextureUV(int count, ELayerElementType channel)
{
    if (KZelLayerElementUV* uvs = MakeUVs(channel)) {
        uvs->GetDirectArray().Clear();
        uvs->GetDirectArray().SetCount(count);
    }
}

void KZelMesh::InitTextureUVIndices(KZelLayerElement::EMappingMode mode, ELayerElementType channel)
{
    KZelLayerElementUV* uvs = MakeUVs(channel);
    if (!uvs)
        return;
    uvs->Clear();
    switch (mode) {
    case E::eByPolygonVertex:
        uvs->SetMappingMode(E::eByPolygonVertex);
        uvs->SetReferenceMode(E::eIndexToDirect);
        return;
    // These modes are set up to read the UVs directly, without indices; modes not listed end as no
    // mapping at all.
    case E::eByVertice:
    case E::eAllSame:
        uvs->SetMappingMode(mode);
        break;
    default:
        uvs->SetMappingMode(E::eNoMappingInformation);
        break;
    }
    uvs->SetReferenceMode(E::eDirect);
}

void KZelMesh::AddTextureUV(KZelVector2 uv, ELayerElementType channel)
{
    // Nothing is created here: the element must already exist, for example from InitTextureUV, or
    // the UV is dropped.
    if (KZelLayerElementUV* uvs = UVsOf(channel))
        uvs->GetDirectArray().Add(uv);
}

bool KZelMesh::GetTextureUV(KZelLayerElementArrayTemplate<KZelVector2>** uvs, ELayerElementType channel)
{
    if (!uvs)
        return false;
    KZelLayerElementUV* element = UVsOf(channel);
    *uvs = element ? &element->GetDirectArray() : nullptr;
    return element != nullptr;
}

int KZelMesh::GetTextureUVCount(ELayerElementType channel)
{
    KZelLayerElementUV* uvs = UVsOf(channel);
    return uvs ? uvs->GetDirectArray().GetCount() : 0;
}

KArrayTemplate<KZelMesh::ELayerElementType> KZelMesh::GetAllChannelUV(int layer)
{
    const KZelLayer* found = GetLayer(layer);
    return found ? found->GetUVSetChannels() : KArrayTemplate<ELayerElementType>();
}

int KZelMesh::GetUVLayerCount() const
{
    int count = 0;
    // A layer counts once however many UV sets it has.
    for (int i = 0; i < GetLayerCount(); ++i)
        count += GetLayer(i)->GetUVSetCount() > 0 ? 1 : 0;
    return count;
}

int KZelMesh::GetTextureUVIndex(int polygon, int corner, ELayerElementType channel)
{
    KZelLayerElementArrayTemplate<int>* indices = UVIndicesOf(channel);
    const int position = indices ? CornerPosition(polygon, corner) : -1;
    return position >= 0 && position < indices->GetCount() ? indices->GetAt(position) : -1;
}

void KZelMesh::SetTextureUVIndex(int polygon, int corner, int uvIndex, ELayerElementType channel)
{
    KZelLayerElementArrayTemplate<int>* indices = UVIndicesOf(channel);
    const int position = indices ? CornerPosition(polygon, corner) : -1;
    if (position < 0)
        return;
    // A short index array is first lengthened to one entry per corner, so that SetAt lands inside
    // it: with 12 corners and 4 entries, writing position 9 first grows it to 12.
    if (indices->GetCount() < mPolygonVertices.GetCount())
        indices->SetCount(mPolygonVertices.GetCount());
    indices->SetAt(position, uvIndex);
}

void KZelMesh::InitMaterialIndices(KZelLayerElement::EMappingMode mode)
{
    KZelLayer* layer = FirstLayer();
    KZelLayerElementMaterial* materials = layer ? layer->GetMaterials() : nullptr;
    if (layer && !materials)
        materials = static_cast<KZelLayerElementMaterial*>(layer->CreateLayerElementOfType(E::eMaterial));
    // The array is sized for the polygons and control points present now. Polygons begun later
    // extend a by-polygon array through RecordPolygonIndex.
    if (materials)
        SetUpIndices(materials, mode, GetPolygonCount(), GetControlPointsCount());
}

bool KZelMesh::GetMaterialIndices(KZelLayerElementArrayTemplate<int>** indices) const
{
    const KZelLayer* layer = GetLayer(0);
    return IndexArrayOf(layer ? const_cast<KZelLayer*>(layer)->GetMaterials() : nullptr, indices);
}

void KZelMesh::InitTextureIndices(KZelLayerElement::EMappingMode mode, ELayerElementType channel)
{
    KZelLayer* layer = IsChannel(channel) ? FirstLayer() : nullptr;
    if (!layer)
        return;
    KZelLayerElementTexture* textures = layer->GetTextures(channel);
    if (!textures) {
        textures = KZelLayerElementTexture::Create(this, "");
        layer->SetTextures(channel, textures);
    }
    InitTextureIndices(textures, mode);
}

void KZelMesh::InitTextureIndices(KZelLayerElementTexture* element, KZelLayerElement::EMappingMode mode)
{
    if (element)
        SetUpIndices(element, mode, GetPolygonCount(), -1);
}

bool KZelMesh::GetTextureIndices(KZelLayerElementArrayTemplate<int>** indices, ELayerElementType channel) const
{
    const KZelLayer* layer = GetLayer(0);
    return IndexArrayOf(layer ? const_cast<KZelLayer*>(layer)->GetTextures(channel) : nullptr, indices);
}

// ---------------------------------------------------------------------------------------
// Removing polygons

void ZelRemoveMarkedValues(KZelLayerElementArray* array, const KZelMeshMarks& marks)
{
    // Works on raw bytes of the type's size, so one routine serves arrays of any value type.
    // Entries beyond the end of the marks are kept.
    const int count = array ? array->GetCount() : 0;
    if (count <= 0)
        return;
    const EZelType type = array->GetDataType();
    char* values = static_cast<char*>(array->GetLocked(KZelLayerElementArray::eReadWriteLock, type));
    if (!values)
        return;
    const size_t size = KZelLayerElementArray::GetElementSize(type);
    // Kept values slide down in order: a, b, c, d with the second marked become a, c, d. The write
    // place never passes the read place, so no value is overwritten before it has been read.
    int kept = 0;
    for (int i = 0; i < count; ++i) {
        if (static_cast<size_t>(i) < marks.size() && marks[static_cast<size_t>(i)])
            continue;
        if (kept != i)
            std::memcpy(values + static_cast<size_t>(kept) * size, values + static_cast<size_t>(i) * size, size);
        ++kept;
    }
    // The lock is given up before the count changes, so no pointer into the block is in use when
    // SetCount runs.
    void* block = values;
    array->Release(&block, type);
    if (kept != count)
        array->SetCount(kept);
}

void ZelRemoveMarkedEntries(KZelLayerElement* element, const KZelMeshMarks& marks)
{
    if (!element)
        return;
    // Only index entries go, since several may share one value: with indices 0, 1, 0, removing the
    // last must leave value 0 for the first.
    if (element->GetReferenceMode() != E::eDirect) {
        ZelRemoveMarkedValues(ArraysOf(element).mIndex, marks);
        return;
    }
    // User data has several direct arrays; the same marks are applied to each so that they stay
    // parallel.
    if (KZelLayerElementUserData* userData = dynamic_cast<KZelLayerElementUserData*>(element)) {
        for (int i = 0; i < userData->GetDirectArrayCount(); ++i)
            ZelRemoveMarkedValues(userData->GetDirectArrayVoid(i), marks);
        return;
    }
    ZelRemoveMarkedValues(ArraysOf(element).mDirect, marks);
}

// Answers the polygon's number, or -1 when it is out of range. Each call runs the whole pass of
// RemovePolygons, so several polygons are removed more cheaply with one call to that method.
int KZelMesh::RemovePolygon(int polygon)
{
    if (polygon < 0 || polygon >= mPolygons.GetCount())
        return -1;
    KArrayTemplate<int> one;
    if (one.Add(polygon) < 0)
        return -1;
    RemovePolygons(one);
    return polygon;
}

namespace {

/// The entries of an element mapped by polygon or by polygon vertex that removed polygons
/// had.
void RemoveRemovedEntries(KZelLayerElement* element, const KZelMeshMarks& polygons, const KZelMeshMarks& corners)
{
    if (!element)
        return;
    if (element->GetMappingMode() == E::eByPolygon)
        ZelRemoveMarkedEntries(element, polygons);
    else if (element->GetMappingMode() == E::eByPolygonVertex)
        ZelRemoveMarkedEntries(element, corners);
}

} // namespace

// Each entry must be a valid polygon number of this mesh, because it is used as an index without a
// check. Duplicates do no harm, as marking a polygon twice changes nothing. The numbers all refer
// to the mesh before the call, so their order does not matter.
void KZelMesh::RemovePolygons(const KArrayTemplate<int>& polygons)
{
    if (polygons.GetCount() == 0)
        return;
    DropEdgeTable();
    // Removal only shortens index arrays: Direct materials get one first.
    for (int i = 0; i < GetLayerCount(); ++i)
        ConvertDirectToIndexToDirect(i);

    const int total = mPolygonVertices.GetCount();
    KZelMeshMarks gonePolygons(static_cast<size_t>(mPolygons.GetCount()), 0);
    KZelMeshMarks goneCorners(static_cast<size_t>(total), 0);
    // Tells which removed polygon a corner belonged to, so that an edge starting there can find
    // its polygon. Corners that stay hold -1 and are not looked up.
    std::vector<int> owner(static_cast<size_t>(total), -1);
    for (int i = 0; i < polygons.GetCount(); ++i) {
        const int p = polygons[i];
        gonePolygons[static_cast<size_t>(p)] = 1;
        const KPolygon& record = mPolygons[p];
        // The range is cut to the corners that exist: a record at 90 with size 20 in an array of
        // 100 marks positions 90 to 99.
        const int first = record.mIndex < 0 ? 0 : record.mIndex > total ? total : record.mIndex;
        const int size = record.mSize < 0 ? 0 : record.mSize > total - first ? total - first : record.mSize;
        for (int v = first; v < first + size; ++v) {
            goneCorners[static_cast<size_t>(v)] = 1;
            owner[static_cast<size_t>(v)] = p;
        }
    }

    // An edge that starts in a removed polygon moves to the first corner of the polygons that
    // stay that joins the same pair, or goes.
    KZelMeshMarks goneEdges(static_cast<size_t>(mEdgeArray.GetCount()), 0);
    // Pairs each affected entry of the edge array with the key of the two control points it joins;
    // the map then leads from that key to a corner that stays, or to -1 while none is found.
    std::vector<std::pair<int, uint64_t>> movedEdges;
    std::unordered_map<uint64_t, int> moved;
    for (int e = 0; e < mEdgeArray.GetCount(); ++e) {
        const int v = mEdgeArray[e];
        if (v < 0 || v >= total || !goneCorners[static_cast<size_t>(v)])
            continue;
        const int p = owner[static_cast<size_t>(v)];
        const int corner = v - mPolygons[p].mIndex;
        const int size = mPolygons[p].mSize;
        // The remainder closes the polygon: in a quad, corner 3 pairs with corner 0.
        const uint64_t key = ZelMeshPairKey(GetPolygonVertex(p, corner), GetPolygonVertex(p, (corner + 1) % size));
        movedEdges.emplace_back(e, key);
        moved.emplace(key, -1);
    }
    // Two edges on the same pair share one map entry, so this counts distinct pairs, not edges.
    // The search ends as soon as it reaches 0.
    size_t unfound = moved.size();
    for (int q = 0; q < mPolygons.GetCount() && unfound > 0; ++q) {
        // A removed polygon gets size 0, so none of its corners can be chosen as an edge's new
        // start.
        const int size = gonePolygons[static_cast<size_t>(q)] ? 0 : mPolygons[q].mSize;
        for (int i = 0; i < size && unfound > 0; ++i) {
            auto found = moved.find(ZelMeshPairKey(GetPolygonVertex(q, i), GetPolygonVertex(q, (i + 1) % size)));
            if (found != moved.end() && found->second < 0) {
                // This is still a position in the old numbering. The last loop shifts it together
                // with the edges that did not move.
                found->second = mPolygons[q].mIndex + i;
                --unfound;
            }
        }
    }
    for (const std::pair<int, uint64_t>& edge : movedEdges) {
        const int to = moved[edge.second];
        if (to >= 0)
            mEdgeArray[edge.first] = to;
        else
            goneEdges[static_cast<size_t>(edge.first)] = 1;
    }

    // The element arrays still use the old numbering, which the marks follow, so they must be
    // trimmed by these marks and not by shifted positions.
    for (int l = 0; l < GetLayerCount(); ++l) {
        KZelLayer* layer = GetLayer(l);
        for (int type = E::eNormal; type <= E::eVisibility; ++type) {
            // Slot 6 repeats the UVs of channel 14, which the channel walk below handles.
            if (type == E::eUVSet)
                continue;
            KZelLayerElement* element = layer->GetLayerElementOfType(static_cast<ELayerElementType>(type));
            if (!element)
                continue;
            if (type == E::eMaterial) {
                // Only the indices: the values mirror the node's materials.
                if (ThroughIndices(*element))
                    RemoveRemovedEntries(element, gonePolygons, goneCorners);
                continue;
            }
            RemoveRemovedEntries(element, gonePolygons, goneCorners);
            // Entries mapped by edge run parallel to the edge array. An edge that moved to another
            // corner keeps its entry; one that found no corner loses it.
            if (element->GetMappingMode() == E::eByEdge)
                ZelRemoveMarkedEntries(element, goneEdges);
        }
        for (int channel = kFirstChannel; channel <= kLastChannel; ++channel) {
            const ELayerElementType type = static_cast<ELayerElementType>(channel);
            RemoveRemovedEntries(layer->GetTextures(type), gonePolygons, goneCorners);
            RemoveRemovedEntries(layer->GetUVs(type), gonePolygons, goneCorners);
        }
    }

    // Every position after a removed one moves down by the removed ones before it.
    std::vector<int> before(static_cast<size_t>(total) + 1, 0);
    // A running sum: with corners 3 to 5 of 9 removed, the count is 0 before position 3 and 3
    // before position 6, so position 6 becomes 3.
    for (int v = 0; v < total; ++v)
        before[static_cast<size_t>(v) + 1] = before[static_cast<size_t>(v)] + goneCorners[static_cast<size_t>(v)];
    // The sum has one entry more than there are corners, so an empty polygon that starts at the
    // very end can be shifted too. Positions outside the array use the count at the nearer end.
    auto shifted = [&before, total](int v) {
        return v - before[static_cast<size_t>(v < 0 ? 0 : v > total ? total : v)];
    };

    int* vertices = mPolygonVertices.GetArray();
    int kept = 0;
    for (int v = 0; v < total; ++v) {
        if (!goneCorners[static_cast<size_t>(v)])
            vertices[kept++] = vertices[v];
    }
    mPolygonVertices.SetCount(kept);
    kept = 0;
    for (int p = 0; p < mPolygons.GetCount(); ++p) {
        if (gonePolygons[static_cast<size_t>(p)])
            continue;
        KPolygon record = mPolygons[p];
        // Only the start changes; size and group are carried over. Of three triangles with the
        // middle one removed, the last moves from 6 to 3.
        record.mIndex = shifted(record.mIndex);
        mPolygons[kept++] = record;
    }
    mPolygons.SetCount(kept);
    kept = 0;
    for (int e = 0; e < mEdgeArray.GetCount(); ++e) {
        // Edges moved above and edges left in place are both in the old numbering here, so one
        // shift serves both.
        if (!goneEdges[static_cast<size_t>(e)])
            mEdgeArray[kept++] = shifted(mEdgeArray[e]);
    }
    mEdgeArray.SetCount(kept);
}

void KZelMesh::RemoveUVIndex(KZelLayerElementUV* element, int polygon, int firstPolygonVertex)
{
    // The size is read from the mesh, so the polygon must still be there. RemovePolygons trims the
    // elements on the mesh's layers itself; doing both for the same element would take out entries
    // of another polygon.
    RemovePolygonEntries(element, polygon, firstPolygonVertex, GetPolygonSize(polygon));
}

void KZelMesh::RemoveTextureIndex(KZelLayerElementTexture* element, int polygon, int firstPolygonVertex)
{
    // For an element mapped by polygon, the entry at the polygon's number goes and the first
    // polygon vertex is not used.
    RemovePolygonEntries(element, polygon, firstPolygonVertex, GetPolygonSize(polygon));
}

} // namespace zelsdk_2012_0
