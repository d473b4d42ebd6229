/*
 * Implements the control-point list, the per-layer element shortcuts, the bounding box and the
 * binary content that geometries share. Points live in mControlPoints; normals, tangents,
 * binormals and UVs live in elements hung on the container's layers, so most element calls first
 * find or append a layer and then work on its slot. Initialisers go through VectorsIn, which may
 * create, while getters go through VectorsOf, FindUV or ElementOf, which only look. Content is
 * written as points and then layers, and must be read back in that order. The bounding box is a
 * stored result: editing points does not refresh it, so ComputeBBox has to run afterwards.
 */
#include "geometry/kzelgeometrybase.h"

#include "core/kzelstream.h"
#include "geometry/kzellayerstream.h"
#include "object/kzeldatatype.h"

#include <cfloat>
#include <climits>
#include <cstring>

namespace zelsdk_2012_0 {

namespace {

typedef KZelLayerElement E;
typedef KZelLayerElementTemplate<KZelVector4> VectorElement;

// Both ends are part of the range, so the channel loops below compare with <=.
const int kFirstChannel = E::LAYERELEMENT_TYPE_TEXTURE_START_INDEX;
const int kLastChannel = E::LAYERELEMENT_TYPE_TEXTURE_END_INDEX;

/// The first points read; each later read doubles what arrived, so the list never holds more
/// than twice the points that came.
const int kFirstPointsRead = 2048;

// Without an element the caller's pointer is set to null, so it never keeps a stale array; with a
// null out nothing is written. The result is true exactly when an array was handed over.
bool DirectOf(VectorElement* element, KZelLayerElementArrayTemplate<KZelVector4>** out)
{
    if (!out)
        return false;
    *out = element ? &element->GetDirectArray() : nullptr;
    return *out != nullptr;
}

// A Direct element maps straight from position to value, so it is treated as having no index array
// and gives null and false, just like a missing element.
bool IndicesOf(VectorElement* element, KZelLayerElementArrayTemplate<int>** out)
{
    if (!out)
        return false;
    *out = element && element->GetReferenceMode() != E::eDirect ? &element->GetIndexArray() : nullptr;
    return *out != nullptr;
}

} // namespace

bool KZelGeometryBase::ConstructProperties(bool forceSet)
{
    KZelObjectClass<KZelGeometryBase, KZelLayerContainer>::ConstructProperties(forceSet);
    // The same zero box that ComputeBBox stores for a geometry without points.
    const zelVectorTemplate3<double> origin(0.0, 0.0, 0.0);
    BBoxMin.InitWithDefault(this, "BBoxMin", DTDouble3, origin, forceSet);
    BBoxMax.InitWithDefault(this, "BBoxMax", DTDouble3, origin, forceSet);
    return true;
}

// Appends at most one layer, whatever the index: asking for 5 when two layers exist gives the new
// layer 2. Callers must use the returned layer and not look the index up again.
KZelLayer* KZelGeometryBase::LayerOrNew(int index)
{
    if (KZelLayer* layer = GetLayer(index))
        return layer;
    return GetLayer(CreateLayer());
}

KZelLayerElementNormal* KZelGeometryBase::NormalsOfLayer0() const
{
    const KZelLayer* layer = GetLayer(0);
    return layer ? const_cast<KZelLayer*>(layer)->GetNormals() : nullptr;
}

// ---------------------------------------------------------------------------------------
// Control points

void KZelGeometryBase::InitControlPoints(int count)
{
    // Clearing first drops the old values; growing or shrinking the list in place would keep the
    // leading points.
    mControlPoints.Clear();
    if (count > 0)
        mControlPoints.AddMultiple(static_cast<size_t>(count));
}

void KZelGeometryBase::SetControlPointCount(int count)
{
    if (count >= 0)
        mControlPoints.SetCount(count);
}

void KZelGeometryBase::SetControlPointAt(const KZelVector4& point, int index)
{
    // INT_MAX is refused because the new count, index + 1, would overflow.
    if (index < 0 || index == INT_MAX)
        return;
    if (index >= mControlPoints.GetCount())
        mControlPoints.SetCount(index + 1);
    // Checked again because growing can fail; the point is then dropped instead of being written
    // past the end.
    if (index < mControlPoints.GetCount())
        mControlPoints[index] = point;
}

KZelVector4 KZelGeometryBase::GetControlPointAt(int index) const
{
    return index >= 0 && index < mControlPoints.GetCount() ? mControlPoints[index] : KZelVector4();
}

void KZelGeometryBase::SetControlPointAt(const KZelVector4& point, const KZelVector4& normal, int index,
                                         bool searchDirectArray)
{
    // Tested before the point is written, so without a normal element neither half of the pair
    // changes.
    if (!NormalsOfLayer0())
        return;
    SetControlPointAt(point, index);
    SetControlPointNormalAt(normal, index, searchDirectArray);
}

// A Direct element takes the normal at the index itself. Otherwise the normal gets a position in
// the direct array and the index array refers to it: with three stored normals and no match, the
// new one lands at position 3 and indices[index] becomes 3.
void KZelGeometryBase::SetControlPointNormalAt(const KZelVector4& normal, int index, bool searchDirectArray)
{
    KZelLayerElementNormal* normals = NormalsOfLayer0();
    if (!normals || index < 0 || index == INT_MAX)
        return;
    KZelLayerElementArrayTemplate<KZelVector4>& direct = normals->GetDirectArray();
    if (normals->GetReferenceMode() == E::eDirect) {
        if (index >= direct.GetCount())
            direct.SetCount(index + 1);
        direct.SetAt(index, normal);
        return;
    }
    // The search is linear in the stored normals, so filling a large geometry with it costs
    // quadratic time; without it each call appends, even for equal normals. The normal the index
    // referred to before stays stored, since other indices may share it.
    int position = searchDirectArray ? direct.Find(normal) : -1;
    if (position < 0)
        position = direct.Add(normal);
    if (position < 0)
        return;
    KZelLayerElementArrayTemplate<int>& indices = normals->GetIndexArray();
    if (index >= indices.GetCount())
        indices.SetCount(index + 1);
    indices.SetAt(index, position);
}

int KZelGeometryBase::MemoryUsage() const
{
    // 32 is the size of a point, four doubles. sizeof(*this) covers this class only, so members of
    // derived classes are not counted.
    int size = static_cast<int>(sizeof(*this)) + 32 * mControlPoints.GetCount();
    for (int i = 0; i < GetLayerCount(); ++i)
        size += GetLayer(i)->MemoryUsage();
    return size;
}

// ---------------------------------------------------------------------------------------
// Elements across the layers

KZelLayerElement* KZelGeometryBase::CreateElement(ELayerElementType type)
{
    KZelLayerElement* created = nullptr;
    bool anyCreated = false;
    for (int i = 0; i < GetLayerCount(); ++i) {
        KZelLayer* layer = GetLayer(i);
        if (layer->GetLayerElementOfType(type))
            continue;
        // User data comes out null: the layer cannot make it, and that is no creation.
        if (KZelLayerElement* element = layer->CreateLayerElementOfType(type)) {
            created = element;
            anyCreated = true;
        }
    }
    if (anyCreated)
        return created;
    KZelLayer* layer = GetLayer(CreateLayer());
    return layer ? layer->CreateLayerElementOfType(type) : nullptr;
}

// Matches by pointer and stops at the first hit, so an element set in several layers keeps its
// other slots.
bool KZelGeometryBase::RemoveElement(ELayerElementType type, KZelLayerElement* element)
{
    for (int i = 0; i < GetLayerCount(); ++i) {
        KZelLayer* layer = GetLayer(i);
        if (layer->GetLayerElementOfType(type) == element) {
            layer->SetLayerElementOfType(nullptr, type);
            return true;
        }
    }
    return false;
}

// The index counts only layers that have the type: if layers 0 and 2 have normals, index 1 means
// layer 2.
KZelLayerElement* KZelGeometryBase::ElementOf(ELayerElementType type, int index) const
{
    const KZelLayer* layer = GetLayer(index, type);
    return layer ? const_cast<KZelLayer*>(layer)->GetLayerElementOfType(type) : nullptr;
}

// ---------------------------------------------------------------------------------------
// UV sets

KZelLayerElementUV* KZelGeometryBase::FindUV(int n, const char* name) const
{
    int seen = 0;
    for (int i = 0; i < GetLayerCount(); ++i) {
        KZelLayer* layer = const_cast<KZelLayer*>(GetLayer(i));
        for (int channel = kFirstChannel; channel <= kLastChannel; ++channel) {
            KZelLayerElementUV* uvs = layer->GetUVs(static_cast<ELayerElementType>(channel));
            if (!uvs)
                continue;
            // seen advances only when counting: for n = 1 the first set compares 0 and moves on,
            // the second compares 1 and is returned.
            if (name ? std::strcmp(uvs->GetName(), name) == 0 : seen++ == n)
                return uvs;
        }
    }
    return nullptr;
}

KZelLayerElementUV* KZelGeometryBase::CreateElementUV(const char* name)
{
    // A null name is looked up as an empty one, because FindUV would take null as a request for
    // the set at index 0 and report a clash with any existing set.
    if (FindUV(0, name ? name : ""))
        return nullptr;
    KZelLayerElementUV* created = nullptr;
    for (int i = 0; i < GetLayerCount(); ++i) {
        KZelLayer* layer = GetLayer(i);
        // Only the diffuse channel matters here: a layer with UVs on another channel still gets a
        // new set. Each creation replaces created, so the name below goes to the highest layer's
        // element.
        if (!layer->GetUVs(E::eDiffuseTextures))
            created = static_cast<KZelLayerElementUV*>(layer->CreateLayerElementOfType(E::eDiffuseTextures, true));
    }
    if (!created) {
        KZelLayer* layer = GetLayer(CreateLayer());
        created = layer ? static_cast<KZelLayerElementUV*>(layer->CreateLayerElementOfType(E::eDiffuseTextures, true))
                        : nullptr;
    }
    if (created)
        created->SetName(name);
    return created;
}

// Searches all texture channels, not only the diffuse one that CreateElementUV fills, since a set
// may sit on any of them.
bool KZelGeometryBase::RemoveElementUV(KZelLayerElementUV* element)
{
    for (int i = 0; i < GetLayerCount(); ++i) {
        KZelLayer* layer = GetLayer(i);
        for (int channel = kFirstChannel; channel <= kLastChannel; ++channel) {
            const ELayerElementType type = static_cast<ELayerElementType>(channel);
            if (layer->GetUVs(type) == element) {
                layer->SetUVs(nullptr, type);
                return true;
            }
        }
    }
    return false;
}

KZelLayerElementUV* KZelGeometryBase::GetElementUV(int index) { return index >= 0 ? FindUV(index, nullptr) : nullptr; }

const KZelLayerElementUV* KZelGeometryBase::GetElementUV(int index) const
{
    return index >= 0 ? FindUV(index, nullptr) : nullptr;
}

// The null test keeps a null name from reaching FindUV, where it would select the first set
// instead of none.
KZelLayerElementUV* KZelGeometryBase::GetElementUV(const char* name) { return name ? FindUV(0, name) : nullptr; }

const KZelLayerElementUV* KZelGeometryBase::GetElementUV(const char* name) const
{
    return name ? FindUV(0, name) : nullptr;
}

int KZelGeometryBase::GetElementUVCount() const
{
    int count = 0;
    for (int i = 0; i < GetLayerCount(); ++i)
        count += GetLayer(i)->GetUVSetCount();
    return count;
}

void KZelGeometryBase::GetUVSetNames(KStringList& names) const
{
    names.Clear();
    for (int i = 0; i < GetLayerCount(); ++i) {
        const KArrayTemplate<const KZelLayerElementUV*> sets = GetLayer(i)->GetUVSets();
        for (int s = 0; s < sets.GetCount(); ++s)
            names.Add(sets[s]->GetName());
    }
}

// ---------------------------------------------------------------------------------------
// Normals, tangents and binormals

KZelLayerElementTemplate<KZelVector4>* KZelGeometryBase::VectorsIn(ELayerElementType type, int layerIndex,
                                                                   const char* name)
{
    KZelLayer* layer = LayerOrNew(layerIndex);
    if (!layer)
        return nullptr;
    if (KZelLayerElement* element = layer->GetLayerElementOfType(type))
        return static_cast<VectorElement*>(element);
    KZelLayerElement* made = layer->CreateLayerElementOfType(type);
    if (made)
        made->SetName(name);
    return static_cast<VectorElement*>(made);
}

void KZelGeometryBase::InitVectors(ELayerElementType type, int count, int layerIndex, const char* name)
{
    VectorElement* element = VectorsIn(type, layerIndex, name);
    if (!element)
        return;
    const int points = GetControlPointsCount();
    // With 8 control points, a count of 24 maps by polygon vertex and gives 24 values; a count of
    // 8, 0 or less maps by control point and gives 8.
    element->SetMappingMode(count > 0 && count != points ? E::eByPolygonVertex : E::eByVertice);
    // Old indices are dropped while the element is still in an indexed mode, before it turns
    // Direct.
    if (element->GetReferenceMode() != E::eDirect)
        element->GetIndexArray().Clear();
    element->SetReferenceMode(E::eDirect);
    // Emptied before resizing so that no earlier vector survives in the new array.
    element->GetDirectArray().Clear();
    element->GetDirectArray().SetCount(count > 0 ? count : points);
}

void KZelGeometryBase::InitVectorsFrom(ELayerElementType type, KZelGeometryBase* source, int layerIndex)
{
    const VectorElement* original = source ? source->VectorsOf(type, layerIndex) : nullptr;
    // Leaving before VectorsIn means that a source without the element adds no layer or element
    // here.
    if (!original)
        return;
    // The normals of layer 0 keep an empty name; tangents and binormals take the source's.
    VectorElement* element = VectorsIn(type, layerIndex, type == E::eNormal ? "" : original->GetName());
    if (element)
        *element = *original;
}

void KZelGeometryBase::InitNormals(int count) { InitVectors(E::eNormal, count, 0, ""); }

void KZelGeometryBase::InitNormals(KZelGeometryBase* source) { InitVectorsFrom(E::eNormal, source, 0); }

void KZelGeometryBase::InitTangents(int count, int layerIndex, const char* name)
{
    InitVectors(E::eTangent, count, layerIndex, name);
}

void KZelGeometryBase::InitTangents(KZelGeometryBase* source, int layerIndex)
{
    InitVectorsFrom(E::eTangent, source, layerIndex);
}

void KZelGeometryBase::InitBinormals(int count, int layerIndex, const char* name)
{
    InitVectors(E::eBinormal, count, layerIndex, name);
}

void KZelGeometryBase::InitBinormals(KZelGeometryBase* source, int layerIndex)
{
    InitVectorsFrom(E::eBinormal, source, layerIndex);
}

// The looking counterpart of VectorsIn: it creates nothing, so the const getters can use it. The
// same three types are the only valid ones.
VectorElement* KZelGeometryBase::VectorsOf(ELayerElementType type, int layerIndex) const
{
    const KZelLayer* layer = GetLayer(layerIndex);
    return layer ? static_cast<VectorElement*>(const_cast<KZelLayer*>(layer)->GetLayerElementOfType(type)) : nullptr;
}

bool KZelGeometryBase::GetNormals(KZelLayerElementArrayTemplate<KZelVector4>** normals) const
{
    return DirectOf(VectorsOf(E::eNormal, 0), normals);
}

bool KZelGeometryBase::GetNormalsIndices(KZelLayerElementArrayTemplate<int>** indices) const
{
    return IndicesOf(VectorsOf(E::eNormal, 0), indices);
}

bool KZelGeometryBase::GetTangents(KZelLayerElementArrayTemplate<KZelVector4>** tangents, int layerIndex) const
{
    return DirectOf(VectorsOf(E::eTangent, layerIndex), tangents);
}

bool KZelGeometryBase::GetTangentsIndices(KZelLayerElementArrayTemplate<int>** indices, int layerIndex) const
{
    return IndicesOf(VectorsOf(E::eTangent, layerIndex), indices);
}

bool KZelGeometryBase::GetBinormals(KZelLayerElementArrayTemplate<KZelVector4>** binormals, int layerIndex) const
{
    return DirectOf(VectorsOf(E::eBinormal, layerIndex), binormals);
}

bool KZelGeometryBase::GetBinormalsIndices(KZelLayerElementArrayTemplate<int>** indices, int layerIndex) const
{
    return IndicesOf(VectorsOf(E::eBinormal, layerIndex), indices);
}

// ---------------------------------------------------------------------------------------
// Bounding box

void KZelGeometryBase::ComputeBBox()
{
    // The limits start inverted so that the first point replaces both.
    zelVectorTemplate3<double> low(FLT_MAX, FLT_MAX, FLT_MAX);
    zelVectorTemplate3<double> high(-FLT_MAX, -FLT_MAX, -FLT_MAX);
    for (int i = 0; i < mControlPoints.GetCount(); ++i) {
        const KZelVector4& point = mControlPoints[i];
        for (int axis = 0; axis < 3; ++axis) {
            // Two separate tests, not an else-if: a single point with x = 2 must set both low and
            // high to 2. w takes no part.
            if (point[axis] < low[axis])
                low[axis] = point[axis];
            if (point[axis] > high[axis])
                high[axis] = point[axis];
        }
    }
    // Without points the inverted start limits would otherwise be stored.
    if (mControlPoints.GetCount() == 0) {
        low = zelVectorTemplate3<double>(0.0, 0.0, 0.0);
        high = low;
    }
    BBoxMin.Set(low);
    BBoxMax.Set(high);
}

// ---------------------------------------------------------------------------------------
// Content, copy

bool KZelGeometryBase::ContentWriteTo(KZelStream& stream) const
{
    const int points = mControlPoints.GetCount();
    if (!ZelLayerWriteInt(stream, points))
        return false;
    if (points > 0 &&
        !ZelLayerWriteBytes(stream, mControlPoints.GetArray(), static_cast<size_t>(points) * sizeof(KZelVector4)))
        return false;
    if (!ZelLayerWriteInt(stream, GetLayerCount()))
        return false;
    for (int i = 0; i < GetLayerCount(); ++i) {
        if (!GetLayer(i)->ContentWriteTo(stream))
            return false;
    }
    return true;
}

bool KZelGeometryBase::ContentReadFrom(const KZelStream& stream)
{
    int32_t points = 0;
    // A bad count returns before the old points are dropped.
    if (!ZelLayerReadInt(stream, points) || points < 0)
        return false;
    mControlPoints.SetCount(0);
    int step = kFirstPointsRead;
    // Growing in steps keeps a damaged count from reserving memory for points that never come. For
    // 10000 points the list grows to 2048, 4096, 8192 and then 10000.
    while (mControlPoints.GetCount() < points) {
        const int have = mControlPoints.GetCount();
        // Comparing the remainder with step, instead of adding first, keeps have + step below
        // points, so it cannot overflow.
        const int next = points - have > step ? have + step : points;
        step = next;
        mControlPoints.SetCount(next);
        // A count that did not change as asked means the storage is missing, and reading would
        // write past it.
        if (mControlPoints.GetCount() != next)
            return false;
        const size_t bytes = static_cast<size_t>(next - have) * sizeof(KZelVector4);
        if (!ZelLayerReadBytes(stream, mControlPoints.GetArray() + have, bytes)) {
            // Drops the whole last step, even if part of its bytes arrived; the earlier steps
            // stay.
            mControlPoints.SetCount(have);
            return false;
        }
    }
    int32_t layers = 0;
    if (!ZelLayerReadInt(stream, layers) || layers < 0)
        return false;
    for (int i = 0; i < layers; ++i) {
        // Existing layers are read into in place and missing ones appended, so layer i of the
        // stream lands at index i. Layers beyond the stream's count stay; ContentClear beforehand
        // removes them.
        KZelLayer* layer = LayerOrNew(i);
        if (!layer || !layer->ContentReadFrom(stream))
            return false;
    }
    return true;
}

void KZelGeometryBase::ContentClear()
{
    // The bounding box properties are not reset here; they keep their values until ComputeBBox
    // runs.
    mControlPoints.Clear();
    ClearLayers();
}

KZelObject& KZelGeometryBase::Copy(const KZelObject& other)
{
    // The cast below relies on this test; a refused source leaves the points and layers as they
    // were.
    if (!Copyable(other))
        return *this;
    KZelObjectClass<KZelGeometryBase, KZelLayerContainer>::Copy(other);
    mControlPoints = static_cast<const KZelGeometryBase&>(other).mControlPoints;
    return *this;
}

} // namespace zelsdk_2012_0
