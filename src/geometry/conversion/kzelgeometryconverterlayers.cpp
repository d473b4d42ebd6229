// The layer data of rebuilt polygons: sizing the arrays that follow polygons, carrying a
// source polygon's values onto its triangles, and the material reference-mode switch.

#include "geometry/conversion/kzelgeometryconverter.h"

#include "geometry/conversion/kzelgeometryconverterinternal.h"
#include "geometry/kzellayer.h"
#include "geometry/kzelmesh.h"
#include "geometry/kzelsurfacematerial.h"
#include "geometry/kzeltexture.h"

#include <algorithm>
#include <utility>
#include <vector>

namespace zelsdk_2012_0 {

// Layer data is reached through slots, each leading to an element and to the one array that holds
// its values. ResizePolygon first makes room in the target; UpdatePolygon then copies one source
// polygon at a time to running positions, since writes outside an array are lost. Both touch only
// elements mapped by polygon or polygon vertex. Material elements in direct mode have no such
// array, so they are first switched to indices and noted in mSwitchedMaterials, from which the
// revert step undoes them. Smoothing that changed from edges to groups goes through
// KCarriedSmoothing instead.
typedef KZelLayerElement E;

namespace zelconversion {

namespace {

// Has to agree with the 7 in kRebuiltSlotCount. The order of the table fixes the slot numbers that
// RebuiltSlot gives out.
constexpr int kPlainSlotCount = 7;
constexpr E::ELayerElementType kPlainSlots[kPlainSlotCount] = {
    E::eNormal, E::eBinormal, E::eTangent, E::eMaterial, E::ePolygonGroup, E::eVertexColor, E::eSmoothing};

// T must be the element's real value type, because the static_cast checks nothing. The const is
// cast away so that one function serves both the source, which is read, and the target, which is
// written.
template <typename T>
KElementArrays ArraysOfTemplate(const KZelLayerElement* element)
{
    auto* typed = static_cast<KZelLayerElementTemplate<T>*>(const_cast<KZelLayerElement*>(element));
    return KElementArrays{&typed->GetDirectArray(), &typed->GetIndexArray()};
}

} // namespace

// After the plain slots come pairs, one per texture channel: slot 7 is the first channel's
// textures, slot 8 its UVs, slot 9 the second channel's textures.
KSlot RebuiltSlot(int i)
{
    if (i < kPlainSlotCount)
        return KSlot{kPlainSlots[i], false};
    const int channel = E::LAYERELEMENT_TYPE_TEXTURE_START_INDEX + (i - kPlainSlotCount) / 2;
    return KSlot{static_cast<E::ELayerElementType>(channel), (i - kPlainSlotCount) % 2 == 1};
}

// Turns the element type known at run time into the template type its arrays are declared with.
KElementArrays ArraysOf(const KZelLayer* layer, const KSlot& slot)
{
    const KZelLayerElement* element = layer ? layer->GetLayerElementOfType(slot.mType, slot.mUV) : nullptr;
    if (!element)
        return KElementArrays();
    switch (slot.mType) {
    case E::eNormal:
    case E::eBinormal:
    case E::eTangent:
        return ArraysOfTemplate<KZelVector4>(element);
    case E::eMaterial:
        return ArraysOfTemplate<KZelSurfaceMaterial*>(element);
    case E::ePolygonGroup:
    case E::eSmoothing:
        return ArraysOfTemplate<int>(element);
    case E::eVertexColor:
        return ArraysOfTemplate<KZelColor>(element);
    case E::eVertexCrease:
    case E::eEdgeCrease:
        return ArraysOfTemplate<double>(element);
    case E::eHole:
    case E::eVisibility:
        return ArraysOfTemplate<bool>(element);
    case E::eUVSet:
        return ArraysOfTemplate<KZelVector2>(element);
    case E::eUserData:
    case E::eUndefined:
        return KElementArrays();
    // A type without a case above is taken for a texture channel, so a new element type of another
    // kind needs its own case.
    default:
        return slot.mUV ? ArraysOfTemplate<KZelVector2>(element) : ArraysOfTemplate<KZelTexture*>(element);
    }
}

KZelLayerElementArray* ValueArrayOf(const KZelLayerElement* element, const KElementArrays& arrays,
                                    E::ELayerElementType type)
{
    if (!element)
        return nullptr;
    // With indices, it is the indices that follow the polygons. The direct values they point at
    // are shared and need no rebuilding.
    if (element->GetReferenceMode() != E::eDirect)
        return arrays.mIndex;
    return type == E::eMaterial ? nullptr : arrays.mDirect;
}

void CopyValue(const KZelLayerElementArray& source, int from, KZelLayerElementArray& target, int to)
{
    // Room for the widest value type, a 4 x 4 matrix of doubles.
    alignas(16) unsigned char value[16 * sizeof(double)] = {};
    // GetAt wants the address of a pointer, hence the extra variable. The bytes start at zero, so
    // a read that finds nothing passes a zero value on.
    void* buffer = value;
    source.GetAt(from, &buffer, source.GetDataType());
    target.SetAt(to, value, target.GetDataType());
}

// The members are set only once the lock is held. Each early return thus leaves a reader whose Get
// answers -1 and whose destructor has nothing to release.
KPolygonMaterials::KPolygonMaterials(const KZelMesh* mesh)
{
    KZelLayerElementArrayTemplate<int>* indices = nullptr;
    const KZelLayer* layer = mesh ? mesh->GetLayer(0) : nullptr;
    const KZelLayerElementMaterial* materials = layer ? layer->GetMaterials() : nullptr;
    if (!materials || materials->GetMappingMode() != E::eByPolygon || !mesh->GetMaterialIndices(&indices))
        return;
    const int count = indices->GetCount();
    if (count <= 0)
        return;
    mIndices = indices->GetLocked(KZelLayerElementArray::eReadLock);
    if (!mIndices)
        return;
    mArray = indices;
    mCount = count;
}

KPolygonMaterials::~KPolygonMaterials()
{
    if (mArray)
        mArray->Release(&mIndices);
}

// Saves one group per source polygon, for layers where the copy maps smoothing by polygon and the
// source by edge. PairOf turns these layers down because the mappings differ, so without this the
// groups would not reach the rebuilt polygons.
KCarriedSmoothing::KCarriedSmoothing(const KZelMesh* copy, const KZelMesh* source)
{
    for (int i = 0; i < copy->GetLayerCount() && i < source->GetLayerCount(); ++i) {
        const KZelLayerElementSmoothing* groups = copy->GetLayer(i) ? copy->GetLayer(i)->GetSmoothing() : nullptr;
        const KZelLayerElementSmoothing* edges = source->GetLayer(i) ? source->GetLayer(i)->GetSmoothing() : nullptr;
        if (!groups || !edges || groups->GetMappingMode() != E::eByPolygon || edges->GetMappingMode() != E::eByEdge)
            continue;
        KLayerGroups layer{i, std::vector<int>(static_cast<size_t>(source->GetPolygonCount()), 0)};
        for (int p = 0; p < source->GetPolygonCount(); ++p)
            layer.mGroups[static_cast<size_t>(p)] = groups->GetDirectArray().GetAt(p);
        mLayers.push_back(std::move(layer));
    }
}

// The polygon must be a valid source polygon, as it indexes the saved groups unchecked. If polygon
// 4 is cut into 3 triangles starting at 10, polygons 10, 11 and 12 all get its group.
void KCarriedSmoothing::Carry(KZelMesh* copy, int polygon, int first, int count) const
{
    for (const KLayerGroups& layer : mLayers) {
        KZelLayerElementSmoothing* groups = copy->GetLayer(layer.mLayer)->GetSmoothing();
        for (int i = 0; groups && i < count; ++i)
            groups->GetDirectArray().SetAt(first + i, layer.mGroups[static_cast<size_t>(polygon)]);
    }
}

// On false the corners may be partly filled or left from an earlier call, so they may be used only
// after true.
bool UsableCorners(const KZelMesh* mesh, int polygon, int controlPointCount, KArrayTemplate<int>& corners)
{
    const int n = mesh->GetPolygonSize(polygon);
    if (n < 3)
        return false;
    corners.Resize(n);
    // Resize may fall short, for instance when memory runs out, and the loop below writes n
    // entries.
    if (corners.GetCount() != n)
        return false;
    for (int k = 0; k < n; ++k) {
        const int point = mesh->GetPolygonVertex(polygon, k);
        if (point < 0 || point >= controlPointCount)
            return false;
        corners[k] = point;
    }
    return true;
}

// Tests the polygon layout first, then the corners, then the layers. With 5 polygons there must be
// 15 polygon vertices, and polygon 3 must start at 9. A mesh without polygons passes the first two
// tests, and its layer arrays that follow polygons must then be empty.
bool HoldsItsTriangles(const KZelMesh& mesh)
{
    const int points = mesh.GetControlPointsCount();
    const int polygons = mesh.GetPolygonCount();
    if (mesh.GetPolygonVertexCount() != 3 * polygons)
        return false;
    for (int p = 0; p < polygons; ++p) {
        if (mesh.GetPolygonSize(p) != 3 || mesh.GetPolygonVertexIndex(p) != 3 * p)
            return false;
    }
    const int* corners = mesh.GetPolygonVertices();
    for (int k = 0; k < 3 * polygons; ++k) {
        if (corners[k] < 0 || corners[k] >= points)
            return false;
    }
    for (int i = 0; i < mesh.GetLayerCount(); ++i) {
        const KZelLayer* layer = mesh.GetLayer(i);
        for (int s = 0; layer && s < kRebuiltSlotCount; ++s) {
            const KSlot slot = RebuiltSlot(s);
            const KZelLayerElement* element = layer->GetLayerElementOfType(slot.mType, slot.mUV);
            if (!element)
                continue;
            if (slot.mType == E::eMaterial && element->GetReferenceMode() == E::eDirect)
                return false;
            // Null for an element without a value array, which then has no count to compare.
            // Elements mapped in other ways, by control point for example, are not measured.
            const KZelLayerElementArray* values = ValueArrayOf(element, ArraysOf(layer, slot), slot.mType);
            const E::EMappingMode mapping = element->GetMappingMode();
            if (values && mapping == E::eByPolygonVertex && values->GetCount() != 3 * polygons)
                return false;
            if (values && mapping == E::eByPolygon && values->GetCount() != polygons)
                return false;
        }
    }
    return true;
}

} // namespace zelconversion

using namespace zelconversion;

namespace {

/// What a source polygon is, for the element routines.
struct KSourcePolygon
{
    int mPolygon;
    int mSize;
    // Corner k of the polygon sits at this position plus k in the mesh's list of polygon vertices.
    int mFirstPolygonVertex;
};

/// The first polygon vertex, from the polygon's first on, whose control point is a given one.
class KCornerLookup
{
public:
    // Sorts the polygon's corners by control point, so that Find can use a binary search. A
    // polygon starting at 10 with points 7, 3, 7, 5 gives (3, 11), (5, 13), (7, 10), (7, 12), and
    // looking up 7 returns 10.
    KCornerLookup(const KZelMesh* source, const KSourcePolygon& polygon)
        : mVertices(source->GetPolygonVertices()), mVertexCount(source->GetPolygonVertexCount()),
          mPolygon(polygon)
    {
        const int end = std::min(mVertexCount, polygon.mFirstPolygonVertex + polygon.mSize);
        for (int p = std::max(0, polygon.mFirstPolygonVertex); p < end; ++p)
            mFirst.emplace_back(mVertices[p], p);
        // Stable, so that a control point met twice keeps its first corner in front.
        std::stable_sort(mFirst.begin(), mFirst.end(),
                         [](const std::pair<int, int>& a, const std::pair<int, int>& b) { return a.first < b.first; });
    }

    /// -1 when there is none below limit (the count of the array read).
    int Find(int point, int limit) const
    {
        const auto at = std::lower_bound(mFirst.begin(), mFirst.end(), point,
                                         [](const std::pair<int, int>& a, int key) { return a.first < key; });
        // A corner at or past the limit has no value in the array read. Later corners on the same
        // point lie further on still, so none of them is tried.
        if (at != mFirst.end() && at->first == point)
            return at->second < limit ? at->second : -1;
        // Not a corner of the polygon: the search runs on past its end.
        const int end = std::min(limit, mVertexCount);
        for (int p = std::max(0, mPolygon.mFirstPolygonVertex + mPolygon.mSize); p < end; ++p) {
            if (mVertices[p] == point)
                return p;
        }
        return -1;
    }

private:
    // Borrowed from the source mesh, whose polygons must not change while the lookup is in use.
    const int* mVertices;
    int mVertexCount;
    KSourcePolygon mPolygon;
    std::vector<std::pair<int, int>> mFirst;
};

/// The arrays of the same slot of a target and a source layer, with the modes of the target
/// element, which is a copy of the source's.
struct KSlotPair
{
    KZelLayerElementArray* mTarget;
    KZelLayerElementArray* mSource;
    E::EMappingMode mMapping;
    /// Material indices: one past the end of the source's reads as no material.
    bool mMaterialIndices;

    void Copy(int from, int to) const
    {
        // The zero that CopyValue gives for a missing source would name the first material, so -1
        // is written instead.
        if (mMaterialIndices && (from < 0 || from >= mSource->GetCount())) {
            const int none = -1;
            mTarget->SetAt(to, &none, eZelTypeInt);
            return;
        }
        CopyValue(*mSource, from, *mTarget, to);
    }
};

/// Both layers' elements in the slot, and the arrays their values live in; false when either
/// layer lacks it or its values are not per polygon data.
bool PairOf(KZelLayer* target, const KZelLayer* source, const KSlot& slot, KSlotPair& pair)
{
    const KZelLayerElement* targetElement = target ? target->GetLayerElementOfType(slot.mType, slot.mUV) : nullptr;
    const KZelLayerElement* sourceElement = source ? source->GetLayerElementOfType(slot.mType, slot.mUV) : nullptr;
    // Values are carried only between elements that map alike: a copy's smoothing converted
    // to groups is carried by its own.
    if (!targetElement || !sourceElement || targetElement->GetMappingMode() != sourceElement->GetMappingMode() ||
        targetElement->GetReferenceMode() != sourceElement->GetReferenceMode())
        return false;
    pair.mTarget = ValueArrayOf(targetElement, ArraysOf(target, slot), slot.mType);
    // The target's reference mode says which source array is read.
    pair.mSource = ValueArrayOf(targetElement, ArraysOf(source, slot), slot.mType);
    pair.mMapping = targetElement->GetMappingMode();
    pair.mMaterialIndices = slot.mType == E::eMaterial;
    // A material element in direct mode has no value array and fails here, which is why its mode
    // is switched before polygons are rebuilt.
    return pair.mTarget && pair.mSource;
}

// The corners are offsets within the polygon, three for each of its n - 2 triangles. For a quad
// starting at 8 with corners 0, 1, 2, 0, 2, 3, the values at 8, 9, 10, 8, 10, 11 go to six places
// in a row from polygonVertexStart. Values by polygon are repeated once per triangle.
void UpdateLayerElementFromStrip(const KSlotPair& pair, const KSourcePolygon& polygon, const int* corners,
                                 int polygonVertexStart, int polygonStart)
{
    const int n = polygon.mSize;
    if (n < 3)
        return;
    if (pair.mMapping == E::eByPolygonVertex) {
        for (int i = 0; i < 3 * (n - 2); ++i) {
            // A triangle keeps its corner order and does not read the array, which may then be
            // null.
            const int corner = n == 3 ? i : corners[i];
            pair.Copy(polygon.mFirstPolygonVertex + corner, polygonVertexStart + i);
        }
    } else if (pair.mMapping == E::eByPolygon) {
        for (int i = 0; i < n - 2; ++i)
            pair.Copy(polygon.mPolygon, polygonStart + i);
    }
}

// Here the triangles hold control point indices, not offsets within the polygon, so the lookup has
// to turn each one back into a polygon vertex before its value can be copied.
void UpdateLayerElementFromTriangles(const KSlotPair& pair, const KSourcePolygon& polygon, const int* triangles,
                                     const KCornerLookup& lookup, int polygonVertexStart, int polygonStart,
                                     int triangleCount)
{
    if (polygon.mSize < 3)
        return;
    if (pair.mMapping == E::eByPolygonVertex) {
        // A triangle left whole is copied by position. Should two of its corners share a control
        // point, each keeps its own value, where the lookup would give both the first one's.
        if (polygon.mSize == 3 && triangleCount == 1) {
            for (int k = 0; k < 3; ++k)
                pair.Copy(polygon.mFirstPolygonVertex + k, polygonVertexStart + k);
            return;
        }
        // A single triangle of a larger polygon is looked up too: its corners need not be
        // the polygon's first three.
        const int limit = pair.mSource->GetCount();
        // When Find answers -1, Copy writes -1 for a material and a zero value for other types.
        for (int i = 0; i < 3 * triangleCount; ++i)
            pair.Copy(lookup.Find(triangles[i], limit), polygonVertexStart + i);
    } else if (pair.mMapping == E::eByPolygon) {
        for (int i = 0; i < triangleCount; ++i)
            pair.Copy(polygon.mPolygon, polygonStart + i);
    }
}

/// The polygon's record, or false for one that does not exist.
bool SourcePolygonOf(const KZelMesh* source, int polygon, KSourcePolygon& record)
{
    // A null source leaves size and start at -1, so the test below rejects it along with polygons
    // the mesh does not have.
    record = KSourcePolygon{polygon, source ? source->GetPolygonSize(polygon) : -1,
                            source ? source->GetPolygonVertexIndex(polygon) : -1};
    return record.mSize >= 0 && record.mFirstPolygonVertex >= 0;
}

/// Calls visit(pair) for each slot that both meshes' layers of the same index hold.
template <typename Visit>
void ForEachSlotPair(KZelMesh* target, const KZelMesh* source, Visit visit)
{
    // Layers are matched by index alone, and one that is absent on either side is passed over.
    for (int i = 0; i < target->GetLayerCount(); ++i) {
        KZelLayer* targetLayer = target->GetLayer(i);
        const KZelLayer* sourceLayer = source->GetLayer(i);
        for (int s = 0; targetLayer && sourceLayer && s < kRebuiltSlotCount; ++s) {
            KSlotPair pair;
            if (PairOf(targetLayer, sourceLayer, RebuiltSlot(s), pair))
                visit(pair);
        }
    }
}

/// The count of values an element of the mapping holds on the mesh.
int CountFor(const KZelMesh* mesh, E::EMappingMode mapping)
{
    switch (mapping) {
    case E::eByVertice:
        return mesh->GetControlPointsCount();
    case E::eByPolygonVertex:
        return mesh->GetPolygonVertexCount();
    case E::eByPolygon:
        return mesh->GetPolygonCount();
    case E::eByEdge:
        return mesh->GetMeshEdgeCount();
    case E::eAllSame:
        return 1;
    // Other mappings count as holding no values, so a material element mapped that way is given an
    // empty index array when it is switched.
    default:
        return 0;
    }
}

/// Whether the element is still one of the mesh's layers' material elements.
bool HoldsMaterials(const KZelMesh* mesh, const KZelLayerElementMaterial* element)
{
    // Only addresses are compared and the element is not read, so the question may be asked about
    // an element that has since been destroyed.
    for (int i = 0; i < mesh->GetLayerCount(); ++i) {
        const KZelLayer* layer = mesh->GetLayer(i);
        if (layer && layer->GetMaterials() == element)
            return true;
    }
    return false;
}

} // namespace

// Sizes the value arrays for the polygons about to be written: two quads cut into four triangles
// need 12 values by polygon vertex and 4 by polygon. For an element with indices only the index
// array changes size. Elements mapped in other ways keep their count, even with clear set.
void KZelGeometryConverter::ResizePolygon(KZelMesh* mesh, int polygonVertexCount, int polygonCount, bool clear)
{
    for (int i = 0; mesh && i < mesh->GetLayerCount(); ++i) {
        const KZelLayer* layer = mesh->GetLayer(i);
        for (int s = 0; layer && s < kRebuiltSlotCount; ++s) {
            const KSlot slot = RebuiltSlot(s);
            const KZelLayerElement* element = layer->GetLayerElementOfType(slot.mType, slot.mUV);
            KZelLayerElementArray* values = ValueArrayOf(element, ArraysOf(layer, slot), slot.mType);
            if (!values)
                continue;
            int count = -1;
            if (element->GetMappingMode() == E::eByPolygonVertex)
                count = polygonVertexCount;
            else if (element->GetMappingMode() == E::eByPolygon)
                count = polygonCount;
            if (count < 0)
                continue;
            // Emptying first keeps old values from staying in front of the new ones where Resize
            // would preserve them.
            if (clear)
                values->Clear();
            values->Resize(count);
        }
    }
}

// Carries one source polygon onto the triangles of its strip and moves both positions past them,
// ready for the next call. A polygon that is turned down moves neither, so it leaves no gap in the
// target.
void KZelGeometryConverter::UpdatePolygon(KZelMesh* target, const KZelMesh* source, int sourcePolygon, int* corners,
                                          int& polygonVertexStart, int& polygonStart)
{
    KSourcePolygon polygon;
    if (!target || !source || !SourcePolygonOf(source, sourcePolygon, polygon) || polygon.mSize < 3)
        return;
    // Only a polygon of four or more corners reads its strip.
    if (polygon.mSize > 3 && !corners)
        return;
    ForEachSlotPair(target, source, [&](const KSlotPair& pair) {
        UpdateLayerElementFromStrip(pair, polygon, corners, polygonVertexStart, polygonStart);
    });
    // Moved once, after all slots, because each slot writes at the same positions. A hexagon adds
    // 12 polygon vertices and 4 polygons.
    polygonVertexStart += 3 * polygon.mSize - 6;
    polygonStart += polygon.mSize - 2;
}

// For triangles given by control point, in a number the caller states, since a cut need not yield
// n - 2 of them. Both start positions stay as they were passed, unlike in the strip overload, so
// the caller moves them on.
void KZelGeometryConverter::UpdatePolygon(KZelMesh* target, const KZelMesh* source, int sourcePolygon,
                                          int* triangles, int& polygonVertexStart, int& polygonStart,
                                          int triangleCount)
{
    KSourcePolygon polygon;
    if (!target || !source || !SourcePolygonOf(source, sourcePolygon, polygon) || polygon.mSize < 3 ||
        triangleCount <= 0 || !triangles)
        return;
    // Built once per polygon and shared by the slots, as the sorting does not depend on the
    // element.
    const KCornerLookup lookup(source, polygon);
    ForEachSlotPair(target, source, [&](const KSlotPair& pair) {
        UpdateLayerElementFromTriangles(pair, polygon, triangles, lookup, polygonVertexStart, polygonStart,
                                        triangleCount);
    });
}

// Switches the first direct material element it finds and returns, so one call changes at most one
// element. False means that none was in direct mode or that the index array could not be resized.
bool KZelGeometryConverter::ConvertMaterialReferenceMode(KZelMesh* mesh) const
{
    for (int i = 0; mesh && i < mesh->GetLayerCount(E::eMaterial); ++i) {
        KZelLayer* layer = mesh->GetLayer(i, E::eMaterial);
        KZelLayerElementMaterial* materials = layer ? layer->GetMaterials() : nullptr;
        if (!materials || materials->GetReferenceMode() != E::eDirect)
            continue;
        const int count = CountFor(mesh, materials->GetMappingMode());
        KZelLayerElementArrayTemplate<int>& indices = materials->GetIndexArray();
        indices.Resize(count);
        // An index array in use elsewhere cannot take the identity: the element stays direct.
        if (indices.GetCount() != count)
            return false;
        // Index j points at direct value j, so the element still gives the same materials as
        // before. For three polygons mapped by polygon the indices are 0, 1, 2; for a single
        // material on the whole mesh there is just 0.
        if (int* block = count > 0 ? indices.GetLocked(KZelLayerElementArray::eReadWriteLock) : nullptr) {
            for (int j = 0; j < count; ++j)
                block[j] = j;
            indices.Release(&block);
        }
        materials->SetReferenceMode(E::eIndexToDirect);
        // This record is what the revert step searches, so a switch made without it could not be
        // undone there.
        mSwitchedMaterials.Add(KSwitchedMaterials{mesh, materials});
        return true;
    }
    return false;
}

// Undoes one switch per call, the latest recorded for this mesh, by searching from the end of the
// list. Records of other meshes are left in place.
void KZelGeometryConverter::RevertMaterialReferenceModeConversion(KZelMesh* mesh) const
{
    for (int i = mSwitchedMaterials.GetCount() - 1; mesh && i >= 0; --i) {
        const KSwitchedMaterials switched = mSwitchedMaterials[i];
        if (switched.mMesh != mesh)
            continue;
        // The record goes before the element is checked, so one whose element has left the mesh is
        // dropped too and cannot be met again by a later call.
        mSwitchedMaterials.RemoveAt(i);
        if (!HoldsMaterials(mesh, switched.mElement))
            return;
        switched.mElement->SetReferenceMode(E::eDirect);
        // In direct mode the indices are no longer read, so the array that the switch filled is
        // emptied.
        switched.mElement->GetIndexArray().Resize(0);
        return;
    }
}

} // namespace zelsdk_2012_0
