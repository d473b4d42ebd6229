// Host geometry out to SDK geometry: the kind's own structure, then the control points,
// layers and blend shapes every kind shares. Host floats become SDK doubles.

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
#include "plugin/host/kmesh.h"
#include "plugin/zelamgeometry.h"
#include "scene/kzelscene.h"

#include <algorithm>

namespace sdk = zelsdk_2012_0;
using E = sdk::KZelLayerElement;

namespace {

/// The texture channels in the order the export walks them.
constexpr int kExportChannels[] = {14, 28, 29, 16, 17, 18, 19, 15, 20, 23, 21, 22, 24, 25, 26, 27};

// Keeps w, and serves the shape points and shape normals; Point serves the geometry's own points
// and normals, where w is fixed at 1.
sdk::KZelVector4 Vector4(const KLayerFloat4& v)
{
    return sdk::KZelVector4(v.mData[0], v.mData[1], v.mData[2], v.mData[3]);
}

sdk::KZelVector4 Point(const KLayerFloat4& v) { return sdk::KZelVector4(v.mData[0], v.mData[1], v.mData[2], 1.0); }

// SDK counts are int, so a longer host array is cut at the largest int instead of wrapping to a
// negative count.
int Size(size_t size) { return size > 0x7fffffff ? 0x7fffffff : static_cast<int>(size); }

template <typename T>
void FillIndices(sdk::KZelLayerElementArrayTemplate<int>& target, const std::vector<T>& indices)
{
    // The loop also stops at the count the SDK array reports afterwards, so nothing is written
    // past the end if SetCount gave fewer entries than asked.
    const int count = Size(indices.size());
    target.SetCount(count);
    for (int i = 0; i < count && i < target.GetCount(); ++i)
        target.SetAt(i, indices[static_cast<size_t>(i)]);
}

/// Name, mapping and reference mode (the SDK element may keep its own), then the arrays that
/// the resulting reference mode uses, the direct one through convert.
template <typename Sdk, typename Host, typename Convert>
void ExportElement(Sdk* target, const Host* source, Convert convert)
{
    // The reference mode is written and then read back, and the value read decides which arrays
    // are filled. If the host says index-to-direct but the SDK element stays direct, only the
    // direct array is written, in line with what the element reports.
    target->SetName(source->GetName());
    target->SetMappingMode(static_cast<E::EMappingMode>(source->GetMappingMode()));
    target->SetReferenceMode(static_cast<E::EReferenceMode>(source->GetReferenceMode()));
    if (target->GetReferenceMode() != E::eDirect)
        FillIndices(target->GetIndexArray(), source->GetIndexArray());
    // In pure index mode the element has no direct values of its own, so the work ends with the
    // indices.
    if (target->GetReferenceMode() == E::eIndex)
        return;
    const auto& values = source->GetDirectArray();
    auto& direct = target->GetDirectArray();
    const int count = Size(values.size());
    direct.SetCount(count);
    for (int i = 0; i < count && i < direct.GetCount(); ++i)
        direct.SetAt(i, convert(values[static_cast<size_t>(i)]));
}

/// The SDK layer's element of the kind, made with an empty name and set on it when missing.
template <typename Sdk, typename Get, typename Set>
Sdk* SdkElement(sdk::KZelGeometry* geometry, Get get, Set set)
{
    // Create can fail, and then null is returned with nothing set on the layer. Callers test the
    // result and leave out that one element, while the rest of the layer is still exported.
    Sdk* element = get();
    if (!element) {
        element = Sdk::Create(geometry, "");
        if (element)
            set(element);
    }
    return element;
}

// Each kind follows the same path: if the host layer has the element, find or make the SDK one,
// then fill it. Kinds the host lacks are not created. The from layer is used without a test and
// must not be null.
void ExportLayer(sdk::KZelGeometry* target, sdk::KZelLayer* layer, const KLayer* from)
{
    if (const auto* e = from->GetNormals()) {
        if (auto* s = SdkElement<sdk::KZelLayerElementNormal>(
                target, [&] { return layer->GetNormals(); },
                [&](sdk::KZelLayerElementNormal* n) { layer->SetNormals(n); }))
            ExportElement(s, e, Point);
    }
    if (const auto* e = from->GetVertexColors()) {
        if (auto* s = SdkElement<sdk::KZelLayerElementVertexColor>(
                target, [&] { return layer->GetVertexColors(); },
                [&](sdk::KZelLayerElementVertexColor* n) { layer->SetVertexColors(n); }))
            ExportElement(s, e, [](const KLayerFloat4& c) {
                return sdk::KZelColor(c.mData[0], c.mData[1], c.mData[2], c.mData[3]);
            });
    }
    // ExportElement is passed over because the host's reference mode plays no part: the mode is
    // fixed, and the index array is written whatever the host says. The -1 entries that mean "no
    // material" go out unchanged.
    if (const auto* e = from->GetMaterials()) {
        // Materials are always indices into the node's materials.
        if (auto* s = SdkElement<sdk::KZelLayerElementMaterial>(
                target, [&] { return layer->GetMaterials(); },
                [&](sdk::KZelLayerElementMaterial* n) { layer->SetMaterials(n); })) {
            s->SetName(e->GetName());
            s->SetMappingMode(static_cast<E::EMappingMode>(e->GetMappingMode()));
            s->SetReferenceMode(E::eIndexToDirect);
            FillIndices(s->GetIndexArray(), e->GetIndexArray());
        }
    }
    // Smoothing is held as bytes in the host and widened to int here, the reverse of the narrowing
    // on import.
    if (const auto* e = from->GetSmoothing()) {
        if (auto* s = SdkElement<sdk::KZelLayerElementSmoothing>(
                target, [&] { return layer->GetSmoothing(); },
                [&](sdk::KZelLayerElementSmoothing* n) { layer->SetSmoothing(n); }))
            ExportElement(s, e, [](uint8_t value) { return static_cast<int>(value); });
    }
    // Any nonzero byte counts as visible; the import writes only 0 or 1.
    if (const auto* e = from->GetVisibility()) {
        if (auto* s = SdkElement<sdk::KZelLayerElementVisibility>(
                target, [&] { return layer->GetVisibility(); },
                [&](sdk::KZelLayerElementVisibility* n) { layer->SetVisibility(n); }))
            ExportElement(s, e, [](uint8_t value) { return value != 0; });
    }
    if (const auto* e = from->GetPolygonGroups()) {
        if (auto* s = SdkElement<sdk::KZelLayerElementPolygonGroup>(
                target, [&] { return layer->GetPolygonGroups(); },
                [&](sdk::KZelLayerElementPolygonGroup* n) { layer->SetPolygonGroups(n); }))
            ExportElement(s, e, [](int value) { return value; });
    }
    // Textures and UVs share the channel number, which is cast straight to the SDK's element type.
    // The two are independent, so a channel with UVs but no texture still exports its UVs.
    for (int channel : kExportChannels) {
        const auto type = static_cast<E::ELayerElementType>(channel);
        if (const auto* e = from->GetTextures(channel)) {
            if (auto* s = SdkElement<sdk::KZelLayerElementTexture>(
                    target, [&] { return layer->GetTextures(type); },
                    [&](sdk::KZelLayerElementTexture* n) { layer->SetTextures(type, n); })) {
                s->SetName(e->GetName());
                s->SetMappingMode(static_cast<E::EMappingMode>(e->GetMappingMode()));
                s->SetReferenceMode(static_cast<E::EReferenceMode>(e->GetReferenceMode()));
                // Host texture indices already count among the node's textures, which is how
                // ImportTextures stores them, so they are written without translation. The
                // element's direct array is not filled here.
                if (s->GetReferenceMode() != E::eDirect)
                    FillIndices(s->GetIndexArray(), e->GetIndexArray());
                // Blend mode and alpha apply in every reference mode, so they sit outside the
                // index test. Alpha is clamped as on import: 1.7 goes out as 1.
                s->SetBlendMode(static_cast<sdk::KZelLayerElementTexture::EBlendMode>(e->GetBlendMode()));
                s->SetAlpha(std::min(1.0, std::max(0.0, e->GetAlpha())));
            }
        }
        if (const auto* e = from->GetUVs(channel)) {
            if (auto* s = SdkElement<sdk::KZelLayerElementUV>(
                    target, [&] { return layer->GetUVs(type); },
                    [&](sdk::KZelLayerElementUV* n) { layer->SetUVs(n, type); }))
                ExportElement(s, e, [](const KLayerFloat2& uv) { return sdk::KZelVector2(uv.mData[0], uv.mData[1]); });
        }
    }
}

// Changes the host's shapes for a moment, so the source cannot be const and must not be read by
// other code meanwhile.
void ExportShapes(sdk::KZelGeometry* target, KGeometryBase* source)
{
    const int count = source->GetControlPointCount();
    sdk::KZelScene* scene = target->GetScene();
    for (int k = 0; k < source->GetShapeCount(); ++k) {
        // From the expansion below to the compression at the end of the loop body there must be no
        // early exit, or the host would be left with an expanded shape. Both calls need the same
        // base arrays and count. That is why failures below are handled with nested tests and not
        // with continue.
        KShape* shape = source->GetShape(k);
        // The host keeps its shapes compressed: expanded for the copy, compressed again after.
        KShape::Expand(shape, source->GetControlPoints(), source->GetNormals(), count);
        // A target that belongs to no scene still gets its shapes, made through its SDK manager.
        sdk::KZelShape* made = scene ? sdk::KZelShape::Create(scene, shape->GetName())
                                     : sdk::KZelShape::Create(target->GetZelSdkManager(), shape->GetName());
        if (made) {
            // The shape's own count is read after expansion, when its arrays hold whole points,
            // and it sizes both the SDK points and the normals.
            const int points = shape->GetControlPointCount();
            made->InitControlPoints(points);
            sdk::KZelVector4* to = made->GetControlPoints();
            const KLayerFloat4* from = shape->GetControlPoints();
            for (int i = 0; to && from && i < points; ++i)
                to[i] = Vector4(from[i]);
            if (shape->HasNormals() && shape->GetNormals()) {
                // The normal array is fetched only after InitNormals has been asked to make it. If
                // it is still missing, the shape goes out with points alone.
                made->InitNormals(points);
                sdk::KZelLayerElementArrayTemplate<sdk::KZelVector4>* normals = nullptr;
                if (made->GetNormals(&normals) && normals) {
                    for (int i = 0; i < points && i < normals->GetCount(); ++i)
                        normals->SetAt(i, Vector4(shape->GetNormals()[i]));
                }
            }
            // A negative answer means the geometry did not take the shape. It is destroyed then,
            // as otherwise it would stay behind attached to nothing.
            if (target->AddShape(made, source->GetShapeName(k)) < 0)
                made->Destroy();
        }
        KShape::Compress(shape, source->GetControlPoints(), source->GetNormals(), count);
    }
}

// Writes polygons before any control points exist; ZelAM_ExportGeometryLayers adds the points
// afterwards, and the corner indices refer to those.
sdk::KZelMesh* ExportMesh(sdk::KZelScene* scene, KMesh* source, const char* name)
{
    sdk::KZelMesh* mesh = sdk::KZelMesh::Create(scene, name);
    if (!mesh)
        return nullptr;
    const std::vector<int>& vertices = source->GetPolygonVertices();
    const int vertexCount = Size(vertices.size());
    // Both totals are known up front, so room is reserved once. They are upper limits, since
    // polygons skipped below add nothing.
    mesh->ReservePolygonCount(source->GetPolygonCount());
    mesh->ReservePolygonVertexCount(vertexCount);
    // The same subtraction test as on import: with 8 vertices, a polygon of size 4 may start at 4
    // but not at 5. A polygon of size 0 passes and gives an empty begin and end pair.
    for (const KMeshPolygon& polygon : source->GetPolygons()) {
        // A record outside the host's index array has no corners to give.
        if (polygon.mIndex < 0 || polygon.mSize < 0 || polygon.mIndex > vertexCount - polygon.mSize)
            continue;
        // Only the group is taken from the host polygon here. Materials reach the mesh later, as a
        // layer element through ExportLayer.
        mesh->BeginPolygon(-1, -1, polygon.mGroup, false);
        for (int c = 0; c < polygon.mSize; ++c)
            mesh->AddPolygon(vertices[static_cast<size_t>(polygon.mIndex + c)]);
        mesh->EndPolygon();
    }
    return mesh;
}

// Shared by NURBS and NURBS surfaces. The enum casts go through Sdk::ENurbType, so each SDK class
// uses its own type.
template <typename Sdk, typename Host>
void ExportGrid(Sdk* target, Host* source)
{
    // The SDK takes unsigned orders. A negative host value is raised to 0 first, because -1 cast
    // directly would become 4294967295.
    target->SetOrder(static_cast<unsigned>(std::max(source->GetUOrder(), 0)),
                     static_cast<unsigned>(std::max(source->GetVOrder(), 0)));
    target->SetStep(source->GetUStep(), source->GetVStep());
    target->SetSurfaceMode(static_cast<sdk::KZelGeometry::ESurfaceMode>(source->GetSurfaceMode()));
    target->SetApplyFlipUV(source->GetApplyFlipUV());
    target->SetApplyFlipLinks(source->GetApplyFlipLinks());
    target->InitControlPoints(source->GetUCount(), static_cast<typename Sdk::ENurbType>(source->GetUType()),
                              source->GetVCount(), static_cast<typename Sdk::ENurbType>(source->GetVType()));
    // The knot pointers are fetched after InitControlPoints, which lays out the grid they belong
    // to. The copy stops at the shorter side: 9 host knots into room for 8 writes the first 8, and
    // a null pointer skips the direction.
    double* u = target->GetUKnotVector();
    for (int i = 0; u && i < source->GetUKnotCount() && i < target->GetUKnotCount(); ++i)
        u[i] = source->GetUKnotVector()[static_cast<size_t>(i)];
    double* v = target->GetVKnotVector();
    for (int i = 0; v && i < source->GetVKnotCount() && i < target->GetVKnotCount(); ++i)
        v[i] = source->GetVKnotVector()[static_cast<size_t>(i)];
}

sdk::KZelNurb* ExportNurb(sdk::KZelScene* scene, KNurb* source, const char* name)
{
    sdk::KZelNurb* nurb = sdk::KZelNurb::Create(scene, name);
    if (!nurb)
        return nullptr;
    ExportGrid(nurb, source);
    // One multiplicity per control point in each direction. The SDK vector is bounded by its grid
    // count and the host vector by its own size, as either may be the shorter.
    int* u = nurb->GetUMultiplicityVector();
    for (int i = 0; u && i < nurb->GetUCount() && i < Size(source->GetUMultiplicityVector().size()); ++i)
        u[i] = source->GetUMultiplicityVector()[static_cast<size_t>(i)];
    int* v = nurb->GetVMultiplicityVector();
    for (int i = 0; v && i < nurb->GetVCount() && i < Size(source->GetVMultiplicityVector().size()); ++i)
        v[i] = source->GetVMultiplicityVector()[static_cast<size_t>(i)];
    return nurb;
}

// Adds just the flip-normals flag to what ExportGrid carries; a surface has no multiplicities to
// copy here.
sdk::KZelNurbsSurface* ExportNurbsSurface(sdk::KZelScene* scene, KNurbsSurface* source, const char* name)
{
    sdk::KZelNurbsSurface* surface = sdk::KZelNurbsSurface::Create(scene, name);
    if (!surface)
        return nullptr;
    ExportGrid(surface, source);
    surface->SetFlipNormals(source->GetFlipNormals());
    return surface;
}

sdk::KZelNurbsCurve* ExportNurbsCurve(sdk::KZelScene* scene, KNurbsCurve* source, const char* name)
{
    sdk::KZelNurbsCurve* curve = sdk::KZelNurbsCurve::Create(scene, name);
    if (!curve)
        return nullptr;
    // Order and dimension are set before the points are laid out, in the same sequence as the
    // import. The knots follow, since they are bounded by the knot count the curve reports after
    // that.
    curve->SetOrder(source->GetOrder());
    curve->SetDimension(static_cast<sdk::KZelNurbsCurve::EDimension>(source->GetDimension()));
    curve->SetStep(source->GetStep());
    curve->InitControlPoints(source->GetControlPointCount(),
                             static_cast<sdk::KZelNurbsCurve::EType>(source->GetType()));
    double* knots = curve->GetKnotVector();
    for (int i = 0; knots && i < source->GetKnotCount() && i < curve->GetKnotCount(); ++i)
        knots[i] = source->GetKnotVector()[static_cast<size_t>(i)];
    return curve;
}

sdk::KZelLine* ExportLine(sdk::KZelScene* scene, KLine* source, const char* name)
{
    sdk::KZelLine* line = sdk::KZelLine::Create(scene, name);
    if (!line)
        return nullptr;
    // The array is sized before the values are written by position, and the end points follow once
    // it is filled, the order the import uses as well.
    line->SetIndexArraySize(source->GetIndexArraySize());
    sdk::KArrayTemplate<int>& indices = *line->GetIndexArray();
    for (int i = 0; i < source->GetIndexArraySize() && i < indices.GetCount(); ++i)
        indices[i] = source->GetIndexArray()[static_cast<size_t>(i)];
    // End points are positions in the index array, not control-point numbers; the host has already
    // refused those outside its array.
    for (int point : source->GetEndPoints())
        line->AddEndPoint(point);
    return line;
}

// No knots or orders, so the surface mode, steps, closed and capped flags and the grid make up the
// whole patch.
sdk::KZelPatch* ExportPatch(sdk::KZelScene* scene, KPatch* source, const char* name)
{
    sdk::KZelPatch* patch = sdk::KZelPatch::Create(scene, name);
    if (!patch)
        return nullptr;
    patch->SetSurfaceMode(static_cast<sdk::KZelGeometry::ESurfaceMode>(source->GetSurfaceMode()));
    patch->SetStep(source->GetUStep(), source->GetVStep());
    patch->SetClosed(source->GetUClosed(), source->GetVClosed());
    patch->SetUCapped(source->GetUCappedBottom(), source->GetUCappedTop());
    patch->SetVCapped(source->GetVCappedBottom(), source->GetVCappedTop());
    patch->InitControlPoints(source->GetUCount(), static_cast<sdk::KZelPatch::EPatchType>(source->GetUType()),
                             source->GetVCount(), static_cast<sdk::KZelPatch::EPatchType>(source->GetVType()));
    return patch;
}

// A checked downcast: null when the object's class is not T. The geometry itself must not be null;
// both callers test that first.
template <typename T>
T* As(KGeometry* geometry)
{
    return geometry->Is(T::ClassId) ? static_cast<T*>(geometry) : nullptr;
}

} // namespace

// Makes the same decision as the switch in ZelAM_CreateSdkGeometry without touching a scene. The
// two lists of kinds must be kept in step. True is no promise, since creating the SDK object can
// still fail.
bool ZelAM_CanCreateSdkGeometry(KModelPolymesh* model)
{
    KGeometry* source = model ? model->GetGeometry() : nullptr;
    if (!source)
        return false;
    switch (source->GetAttributeType()) {
    case sdk::KZelNodeAttribute::eAttributeMesh: return As<KMesh>(source) != nullptr;
    case sdk::KZelNodeAttribute::eAttributeNurb: return As<KNurb>(source) != nullptr;
    case sdk::KZelNodeAttribute::eAttributePatch: return As<KPatch>(source) != nullptr;
    case sdk::KZelNodeAttribute::eAttributeNurbsCurve: return As<KNurbsCurve>(source) != nullptr;
    case sdk::KZelNodeAttribute::eAttributeNurbsSurface: return As<KNurbsSurface>(source) != nullptr;
    case sdk::KZelNodeAttribute::eAttributeLine: return As<KLine>(source) != nullptr;
    default: return false;
    }
}

sdk::KZelGeometry* ZelAM_CreateSdkGeometry(sdk::KZelScene* scene, KModelPolymesh* model)
{
    KGeometry* source = model ? model->GetGeometry() : nullptr;
    if (!scene || !source)
        return nullptr;
    // Held in a local for the whole function, because the exporters receive a pointer into its
    // buffer.
    const KString name = source->GetObjectFullName();
    sdk::KZelGeometry* made = nullptr;
    // The kind is the one the host geometry reports; its class must agree.
    switch (source->GetAttributeType()) {
    // If the reported type and the class disagree, no exporter runs, made stays null and the
    // caller gets null, just as for an unlisted kind.
    case sdk::KZelNodeAttribute::eAttributeMesh:
        if (auto* mesh = As<KMesh>(source))
            made = ExportMesh(scene, mesh, name.Buffer());
        break;
    case sdk::KZelNodeAttribute::eAttributeNurb:
        if (auto* nurb = As<KNurb>(source))
            made = ExportNurb(scene, nurb, name.Buffer());
        break;
    case sdk::KZelNodeAttribute::eAttributePatch:
        if (auto* patch = As<KPatch>(source))
            made = ExportPatch(scene, patch, name.Buffer());
        break;
    case sdk::KZelNodeAttribute::eAttributeNurbsCurve:
        if (auto* curve = As<KNurbsCurve>(source))
            made = ExportNurbsCurve(scene, curve, name.Buffer());
        break;
    case sdk::KZelNodeAttribute::eAttributeNurbsSurface:
        if (auto* surface = As<KNurbsSurface>(source))
            made = ExportNurbsSurface(scene, surface, name.Buffer());
        break;
    case sdk::KZelNodeAttribute::eAttributeLine:
        if (auto* line = As<KLine>(source))
            made = ExportLine(scene, line, name.Buffer());
        break;
    default: break;
    }
    // The kind's exporter has to come first: it creates the object and lays out its grid, and the
    // shared content is then written into that.
    if (made)
        ZelAM_ExportGeometryLayers(made, source);
    return made;
}

// Can be called on its own for an SDK geometry that already exists; layers it has are reused and
// only the missing ones are created.
void ZelAM_ExportGeometryLayers(sdk::KZelGeometry* target, KGeometryBase* source)
{
    if (!target || !source)
        return;
    const int count = source->GetControlPointCount();
    target->InitControlPoints(count);
    sdk::KZelVector4* points = target->GetControlPoints();
    const KLayerFloat4* from = source->GetControlPoints();
    // Bounded by the host count and by the count the SDK reports after InitControlPoints, so a
    // target with fewer points gets the leading ones.
    for (int i = 0; points && from && i < count && i < target->GetControlPointsCount(); ++i)
        points[i] = Point(from[i]);
    for (int l = 0; l < source->GetLayerCount(); ++l) {
        // Adds layers until number l exists. If one cannot be created the export ends at once,
        // leaving out the remaining layers and all shapes but keeping the points and layers
        // already written.
        while (target->GetLayerCount() <= l) {
            if (target->CreateLayer() < 0)
                return;
        }
        // A layer the SDK does not hand back is passed over, and the following ones are still
        // tried.
        if (sdk::KZelLayer* layer = target->GetLayer(l))
            ExportLayer(target, layer, source->GetLayer(l));
    }
    // Shapes are separate objects that the target only refers to, so they are added once its own
    // points and layers are complete.
    ExportShapes(target, source);
}
