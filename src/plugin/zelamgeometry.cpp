// SDK geometry into host geometry: the kind's own structure, then the control points,
// layers and blend shapes every kind shares. Indices taken from the SDK side are checked
// against the host arrays they fill; a bad one is skipped, leaving the host entry as made.

#include "geometry/kzelgeometry.h"
#include "geometry/kzellayer.h"
#include "geometry/kzellayerelement.h"
#include "geometry/kzelline.h"
#include "geometry/kzelmesh.h"
#include "geometry/kzelnurb.h"
#include "geometry/kzelnurbscurve.h"
#include "geometry/kzelnurbssurface.h"
#include "geometry/kzelpatch.h"
#include "geometry/kzelshape.h"
#include "geometry/kzeltexture.h"
#include "plugin/host/kmesh.h"
#include "plugin/zelam.h"
#include "plugin/zelamgeometry.h"
#include "scene/kzelnode.h"

#include <algorithm>

namespace sdk = zelsdk_2012_0;
using E = sdk::KZelLayerElement;

namespace {

// Keeps the fourth component, unlike Point. The control points of the host geometry go through
// here, so whatever w the SDK point carries survives the import.
KLayerFloat4 Float4(const sdk::KZelVector4& v)
{
    return KLayerFloat4{{static_cast<float>(v[0]), static_cast<float>(v[1]), static_cast<float>(v[2]),
                         static_cast<float>(v[3])}};
}

// Drops the source's fourth component and writes 1. Normals and blend-shape points use it, so (0,
// 0, 1, 0) arrives as (0, 0, 1, 1).
KLayerFloat4 Point(const sdk::KZelVector4& v)
{
    return KLayerFloat4{{static_cast<float>(v[0]), static_cast<float>(v[1]), static_cast<float>(v[2]), 1.0f}};
}

// A negative count reads as an empty array. Callers cast the result to size_t, where -1 would turn
// into a huge allocation.
template <typename T>
int Count(const sdk::KZelLayerElementArrayTemplate<T>& array)
{
    return std::max(array.GetCount(), 0);
}

/// Name, mapping and reference mode, then the index array when the SDK element uses one and
/// the direct array through convert when it uses one.
template <typename Host, typename Sdk, typename Convert>
void CopyElement(Host* host, const Sdk* source, Convert convert)
{
    // The three reference modes decide what is copied: direct fills only the direct array, index
    // only the index array, and index-to-direct both. Nothing is expanded: direct values {A, B}
    // with indices {0, 1, 1, 0} stay two values and four indices. An array the mode does not use
    // is left as the host element had it.
    host->SetName(source->GetName());
    host->SetMappingMode(source->GetMappingMode());
    host->SetReferenceMode(source->GetReferenceMode());
    if (source->GetReferenceMode() != E::eDirect) {
        const auto& indices = source->GetIndexArray();
        // Sized in one step and then written by position, so entries of an element that was
        // already on the layer do not linger.
        host->GetIndexArray().assign(static_cast<size_t>(Count(indices)), 0);
        for (int i = 0; i < Count(indices); ++i)
            host->GetIndexArray()[static_cast<size_t>(i)] = indices.GetAt(i);
    }
    if (source->GetReferenceMode() != E::eIndex) {
        const auto& values = source->GetDirectArray();
        auto& target = host->GetDirectArray();
        // Emptied first because the element may be one the layer already held; without this a
        // second import would append to the old values.
        target.clear();
        target.reserve(static_cast<size_t>(Count(values)));
        for (int i = 0; i < Count(values); ++i)
            target.push_back(convert(values.GetAt(i)));
    }
}

/// The host layer's element of the kind, made with an empty name and set on it when missing.
template <typename Host, typename Get, typename Set>
Host* HostElement(KGeometryBase* geometry, Get get, Set set)
{
    // An element already on the layer is reused, so importing into a host that has layers refills
    // its elements in place. A new one is handed to the layer through set before it is filled.
    Host* element = get();
    if (!element) {
        element = Host::Create(geometry, "");
        set(element);
    }
    return element;
}

/// Control-point indices that lie within [0, count).
bool Within(const int* values, int size, int count)
{
    // An empty run passes, so a polygon of size 0 whose start lies within the index array is kept.
    for (int i = 0; i < size; ++i) {
        if (values[i] < 0 || values[i] >= count)
            return false;
    }
    return true;
}

// Builds the polygons only; the control points and layers follow in ImportGeometryContent. The
// caller receives a newly allocated mesh.
KMesh* ImportMesh(sdk::KZelMesh* source, const char* name)
{
    // The host always draws with normals: a mesh that has none gets them computed.
    const sdk::KZelLayer* layer0 = source->GetLayer(0);
    // This writes the normals into the SDK mesh itself, so it has to happen before
    // ImportGeometryContent reads that mesh's layers. Only layer 0 is looked at; normals on a
    // higher layer do not stop the computation.
    if (!layer0 || !layer0->GetNormals())
        source->ComputeVertexNormals(false);
    auto* mesh = new KMesh(name);
    const int* vertices = source->GetPolygonVertices();
    // Without a vertex array the count is 0, which makes the copy below an empty range and rejects
    // every polygon that has corners.
    const int vertexCount = vertices ? source->GetPolygonVertexCount() : 0;
    mesh->GetPolygonVertices().assign(vertices, vertices + vertexCount);
    // ImportGeometryContent later gives the host this same number of points, so corners checked
    // against it here are valid in the finished host mesh.
    const int points = source->GetControlPointsCount();
    for (int p = 0; p < source->GetPolygonCount(); ++p) {
        // The end of the run is tested by subtraction, since adding index and size could overflow
        // on bad input. With 8 vertices and size 4 the last accepted start is 4; a start of 5
        // exceeds 8 - 4 and is dropped.
        const KMeshPolygon polygon{source->GetPolygonVertexIndex(p), source->GetPolygonSize(p),
                                   source->GetPolygonGroup(p)};
        // A polygon outside the index array, or with a corner outside the points, is skipped.
        if (polygon.mIndex < 0 || polygon.mSize < 0 || polygon.mIndex > vertexCount - polygon.mSize ||
            !Within(vertices + polygon.mIndex, polygon.mSize, points))
            continue;
        // The vertex array was copied whole, so a kept polygon's start index stays right even when
        // an earlier polygon was dropped.
        mesh->GetPolygons().push_back(polygon);
    }
    return mesh;
}

// The part NURBS and NURBS surfaces have in common. Both host classes must offer the same setters
// and the same grid form of InitControlPoints for the template to compile.
template <typename Host, typename Sdk>
void ImportGrid(Host* host, const Sdk* source)
{
    host->SetOrder(source->GetUOrder(), source->GetVOrder());
    host->SetStep(source->GetUStep(), source->GetVStep());
    host->SetSurfaceMode(source->GetSurfaceMode());
    host->SetApplyFlipUV(source->GetApplyFlipUV());
    host->SetApplyFlipLinks(source->GetApplyFlipLinks());
    host->InitControlPoints(source->GetUCount(), source->GetNurbUType(), source->GetVCount(), source->GetNurbVType());
    // The knots are assigned after the grid is laid out, so the SDK's values replace whatever
    // InitControlPoints left there. A null knot vector leaves the host's own in place, and a
    // negative knot count gives an empty one.
    const double* u = source->GetUKnotVector();
    const double* v = source->GetVKnotVector();
    if (u)
        host->GetUKnotVector().assign(u, u + std::max(source->GetUKnotCount(), 0));
    if (v)
        host->GetVKnotVector().assign(v, v + std::max(source->GetVKnotCount(), 0));
}

KNurb* ImportNurb(sdk::KZelNurb* source, const char* name)
{
    auto* nurb = new KNurb(name);
    ImportGrid(nurb, source);
    // Multiplicities run one per control point in their direction, hence the lengths UCount and
    // VCount and not the knot counts. As with the knots, a null vector keeps the host's.
    const int* u = source->GetUMultiplicityVector();
    const int* v = source->GetVMultiplicityVector();
    if (u)
        nurb->GetUMultiplicityVector().assign(u, u + std::max(source->GetUCount(), 0));
    if (v)
        nurb->GetVMultiplicityVector().assign(v, v + std::max(source->GetVCount(), 0));
    return nurb;
}

KNurbsSurface* ImportNurbsSurface(sdk::KZelNurbsSurface* source, const char* name)
{
    auto* surface = new KNurbsSurface(name);
    ImportGrid(surface, source);
    surface->SetFlipNormals(source->GetFlipNormals());
    return surface;
}

// The one-directional counterpart of ImportGrid: a single order, step, type and knot vector, with
// the knots again assigned after InitControlPoints.
KNurbsCurve* ImportNurbsCurve(sdk::KZelNurbsCurve* source, const char* name)
{
    auto* curve = new KNurbsCurve(name);
    curve->SetOrder(source->GetOrder());
    curve->SetDimension(source->GetDimension());
    curve->SetStep(source->GetStep());
    curve->InitControlPoints(source->GetControlPointsCount(), source->GetType());
    const double* knots = source->GetKnotVector();
    if (knots)
        curve->GetKnotVector().assign(knots, knots + std::max(source->GetKnotCount(), 0));
    return curve;
}

KLine* ImportLine(sdk::KZelLine* source, const char* name)
{
    auto* line = new KLine(name);
    // The size is set first because the loop writes by position, and the end points come last
    // because they are checked against this array.
    line->SetIndexArraySize(source->GetIndexArraySize());
    for (int i = 0; i < source->GetIndexArraySize(); ++i)
        line->GetIndexArray()[static_cast<size_t>(i)] = source->GetPointIndexAt(i);
    // The host refuses an end point outside its index array.
    for (int i = 0; i < source->GetEndPointCount(); ++i)
        line->AddEndPoint(source->GetEndPointAt(i));
    return line;
}

// A patch has no knots or order to carry; its settings and the two-directional grid are all that
// is its own.
KPatch* ImportPatch(sdk::KZelPatch* source, const char* name)
{
    auto* patch = new KPatch(name);
    patch->SetSurfaceMode(source->GetSurfaceMode());
    patch->SetStep(source->GetUStep(), source->GetVStep());
    patch->SetClosed(source->GetUClosed(), source->GetVClosed());
    patch->SetUCapped(source->GetUCappedBottom(), source->GetUCappedTop());
    patch->SetVCapped(source->GetVCappedBottom(), source->GetVCappedTop());
    patch->InitControlPoints(source->GetUCount(), source->GetPatchUType(), source->GetVCount(),
                             source->GetPatchVType());
    return patch;
}

// CopyElement does not fit here: the host keeps only indices, checked against the node's material
// count, and no direct array is copied.
void ImportMaterials(KGeometryBase* geometry, KLayer* layer, const sdk::KZelLayerElementMaterial* source,
                     const sdk::KZelNode* node)
{
    auto* host = HostElement<KLayerElementMaterial>(
        geometry, [&] { return layer->GetMaterials(); }, [&](KLayerElementMaterial* e) { layer->SetMaterials(e); });
    host->SetName(source->GetName());
    host->SetMappingMode(source->GetMappingMode());
    host->SetReferenceMode(source->GetReferenceMode());
    if (source->GetReferenceMode() != E::eDirect) {
        const auto& indices = source->GetIndexArray();
        std::vector<int>& target = host->GetIndexArray();
        // Filled with -1 first, so each index rejected below already reads as "no material". With
        // two materials on the node, {0, 1, 2, -5} becomes {0, 1, -1, -1}. Without a node the
        // count is -1 and the upper bound is not applied, so 2 would stay.
        target.assign(static_cast<size_t>(Count(indices)), -1);
        // The model gets the node's materials: an index past them names none and stays -1.
        const int materials = node ? node->GetMaterialCount() : -1;
        for (int i = 0; i < Count(indices); ++i) {
            const int index = indices.GetAt(i);
            if (index >= -1 && (materials < 0 || index < materials))
                target[static_cast<size_t>(i)] = index;
        }
    }
    // One material for the whole geometry must name a slot, so -1 becomes 0: an all-same index of
    // 5 on a node with two materials is first turned into -1 and then into 0. This runs for direct
    // mode too, on whatever indices the host element already had.
    std::vector<int>& indices = host->GetIndexArray();
    if (host->GetMappingMode() == KLayerElement::eAllSame && !indices.empty() && indices[0] == -1)
        indices[0] = 0;
}

/// The texture channels in the order the host walks them.
constexpr int kImportChannels[] = {14, 16, 17, 18, 19, 15, 20, 23, 21, 22, 24, 25, 26, 27, 28, 29};

// Needs the host's control points and normals in place, since they fill the gaps of each shape and
// are the base it is compressed against.
void ImportShapes(KGeometryBase* host, sdk::KZelGeometry* source)
{
    const int count = host->GetControlPointCount();
    for (int k = 0; k < source->GetShapeCount(); ++k) {
        sdk::KZelShape* shape = source->GetShape(k);
        if (!shape)
            continue;
        // Only normals by control point, stored directly, line up with the host's points.
        const sdk::KZelLayer* layer0 = shape->GetLayer(0);
        // Normals in any other layout are treated as absent, and the host shape is then made
        // without a normal array.
        const sdk::KZelLayerElementNormal* normals = layer0 ? layer0->GetNormals() : nullptr;
        if (normals && (normals->GetReferenceMode() != E::eDirect || normals->GetMappingMode() != E::eByVertice))
            normals = nullptr;
        const char* name = source->GetShapeName(k);
        auto* target = new KShape(name);
        target->Init(count, normals != nullptr, false);
        // A shape shorter than its geometry leaves the other points where the geometry has them.
        const sdk::KZelVector4* points = shape->GetControlPoints();
        // Missing points count as a shape of length 0. With 10 host points and 8 shape points,
        // entries 8 and 9 repeat the host's position; points beyond the host's count are ignored.
        const int shapePoints = points ? std::max(shape->GetControlPointsCount(), 0) : 0;
        for (int i = 0; i < count; ++i) {
            const KLayerFloat4 base = host->GetControlPoints()[i];
            target->GetControlPoints()[i] =
                i < shapePoints ? Point(points[i]) : KLayerFloat4{{base.mData[0], base.mData[1], base.mData[2], 1.0f}};
        }
        // A normal the shape lacks comes from the host. If the host has none either, the entry
        // stays as Init made it.
        const KLayerFloat4* baseNormals = host->GetNormals();
        for (int i = 0; normals && i < count; ++i) {
            if (i < Count(normals->GetDirectArray()))
                target->GetNormals()[i] = Point(normals->GetDirectArray().GetAt(i));
            else if (baseNormals)
                target->GetNormals()[i] = baseNormals[i];
        }
        // Compression comes after both arrays are complete. ExportShapes expands against the
        // host's points and normals again, so changing those arrays afterwards would change what
        // the shape expands to.
        KShape::Compress(target, host->GetControlPoints(), host->GetNormals(), count);
        host->AddShape(target, name);
    }
}

} // namespace

KGeometry* ZelAM::ImportGeometry(sdk::KZelGeometry* geometry)
{
    if (!geometry)
        return nullptr;
    const char* name = geometry->GetName();
    KGeometry* host = nullptr;
    // The attribute type alone justifies the static casts below. A kind not listed leaves through
    // the default before anything is allocated, so host is set after the switch.
    switch (geometry->GetAttributeType()) {
    case sdk::KZelNodeAttribute::eAttributeMesh: host = ImportMesh(static_cast<sdk::KZelMesh*>(geometry), name); break;
    case sdk::KZelNodeAttribute::eAttributeNurb: host = ImportNurb(static_cast<sdk::KZelNurb*>(geometry), name); break;
    case sdk::KZelNodeAttribute::eAttributePatch:
        host = ImportPatch(static_cast<sdk::KZelPatch*>(geometry), name);
        break;
    case sdk::KZelNodeAttribute::eAttributeNurbsCurve:
        host = ImportNurbsCurve(static_cast<sdk::KZelNurbsCurve*>(geometry), name);
        break;
    case sdk::KZelNodeAttribute::eAttributeNurbsSurface:
        host = ImportNurbsSurface(static_cast<sdk::KZelNurbsSurface*>(geometry), name);
        break;
    case sdk::KZelNodeAttribute::eAttributeLine: host = ImportLine(static_cast<sdk::KZelLine*>(geometry), name); break;
    default: return nullptr;
    }
    // Runs after the kind's own structure, which has already called its own InitControlPoints;
    // this step then fills in the points.
    ImportGeometryContent(host, geometry);
    return host;
}

// Works on a KGeometryBase, so it also serves a host that was not made by ImportGeometry. Points
// come first, then layers, then shapes, as the shapes read both.
void ZelAM::ImportGeometryContent(KGeometryBase* host, sdk::KZelGeometry* source)
{
    if (!host || !source)
        return;
    const int count = std::max(source->GetControlPointsCount(), 0);
    host->InitControlPoints(count);
    const sdk::KZelVector4* points = source->GetControlPoints();
    for (int i = 0; points && i < count; ++i)
        host->GetControlPoints()[i] = Float4(points[i]);

    // Material and texture indices are resolved against the first node that holds the geometry; it
    // may be null, which ImportMaterials allows for.
    sdk::KZelNode* node = source->GetNode(0);
    for (int l = 0; l < source->GetLayerCount(); ++l) {
        // Creates every layer up to number l before looking at the SDK one. A null SDK layer thus
        // leaves an empty host layer, and the later layers keep their numbers.
        while (host->GetLayerCount() <= l)
            host->CreateLayer();
        KLayer* layer = host->GetLayer(l);
        sdk::KZelLayer* from = source->GetLayer(l);
        if (!from)
            continue;
        if (const auto* e = from->GetNormals()) {
            CopyElement(HostElement<KLayerElementNormal>(
                            host, [&] { return layer->GetNormals(); },
                            [&](KLayerElementNormal* h) { layer->SetNormals(h); }),
                        e, Point);
        }
        if (const auto* e = from->GetVertexColors()) {
            CopyElement(HostElement<KLayerElementVertexColor>(
                            host, [&] { return layer->GetVertexColors(); },
                            [&](KLayerElementVertexColor* h) { layer->SetVertexColors(h); }),
                        e, [](const sdk::KZelColor& c) {
                            return KLayerFloat4{{static_cast<float>(c[0]), static_cast<float>(c[1]),
                                                 static_cast<float>(c[2]), static_cast<float>(c[3])}};
                        });
        }
        if (const auto* e = from->GetMaterials())
            ImportMaterials(host, layer, e, node);
        if (const auto* e = from->GetSmoothing()) {
            CopyElement(HostElement<KLayerElementSmoothing>(
                            host, [&] { return layer->GetSmoothing(); },
                            [&](KLayerElementSmoothing* h) { layer->SetSmoothing(h); }),
                        e, [](int value) { return static_cast<uint8_t>(value); });
        }
        if (const auto* e = from->GetVisibility()) {
            CopyElement(HostElement<KLayerElementVisibility>(
                            host, [&] { return layer->GetVisibility(); },
                            [&](KLayerElementVisibility* h) { layer->SetVisibility(h); }),
                        e, [](bool value) { return static_cast<uint8_t>(value ? 1 : 0); });
        }
        if (const auto* e = from->GetPolygonGroups()) {
            CopyElement(HostElement<KLayerElementPolygonGroup>(
                            host, [&] { return layer->GetPolygonGroups(); },
                            [&](KLayerElementPolygonGroup* h) { layer->SetPolygonGroups(h); }),
                        e, [](int value) { return value; });
        }
        // The channel number doubles as the SDK's element type, so the same value selects the
        // source element and the host slot. A channel may have textures, UVs, both or neither.
        for (int channel : kImportChannels) {
            const auto type = static_cast<E::ELayerElementType>(channel);
            if (auto* e = from->GetTextures(type))
                ImportTextures(host, layer, e, channel, node);
            if (const auto* e = from->GetUVs(type)) {
                CopyElement(HostElement<KLayerElementUV>(
                                host, [&] { return layer->GetUVs(channel); },
                                [&](KLayerElementUV* h) { layer->SetUVs(h, channel); }),
                            e, [](const sdk::KZelVector2& uv) {
                                return KLayerFloat2{{static_cast<float>(uv[0]), static_cast<float>(uv[1])}};
                            });
            }
        }
    }
    // Kept last so that the points and layer normals the shapes are compared with are final.
    ImportShapes(host, source);
}

void ZelAM::ImportTextures(KGeometryBase* host, KLayer* layer, sdk::KZelLayerElementTexture* source, int channel,
                           sdk::KZelNode* node) const
{
    auto* target = HostElement<KLayerElementTexture>(
        host, [&] { return layer->GetTextures(channel); },
        [&](KLayerElementTexture* h) { layer->SetTextures(channel, h); });
    // The names, modes, blend mode and alpha are set before the direct-mode exit, so they are
    // carried even when there are no indices to translate.
    target->SetName(source->GetName());
    target->SetMappingMode(source->GetMappingMode());
    target->SetReferenceMode(source->GetReferenceMode());
    target->SetBlendMode(source->GetBlendMode());
    // Held to the range 0 to 1: 1.7 becomes 1 and -0.2 becomes 0.
    target->SetAlpha(std::min(1.0, std::max(0.0, source->GetAlpha())));
    if (source->GetReferenceMode() == E::eDirect)
        return;
    // Each index names a texture of the element; the host wants its place among the node's.
    const auto& indices = source->GetIndexArray();
    const auto& textures = source->GetDirectArray();
    std::vector<int>& positions = target->GetIndexArray();
    // With element textures {A, B} and indices {1, 0, 7}, the result is the node position of B,
    // that of A, and -1, since 7 names no texture of the element. The host element's direct array
    // is not filled.
    positions.assign(static_cast<size_t>(Count(indices)), -1);
    for (int i = 0; i < Count(indices); ++i) {
        const int index = indices.GetAt(i);
        if (index >= 0 && index < Count(textures))
            positions[static_cast<size_t>(i)] = GetTextureIndex(node, textures.GetAt(index));
    }
}
