// Conversions between NURBS, NURBS surfaces and patches: U and V exchanged with the links
// that follow them, one NURBS class into the other, and patches into NURBS.

#include "core/kzelmemoryallocator.h"
#include "geometry/conversion/kzelgeometryconverter.h"
#include "geometry/conversion/kzelgeometryconverterinternal.h"
#include "geometry/kzelblendshape.h"
#include "geometry/kzelblendshapechannel.h"
#include "geometry/kzelcluster.h"
#include "geometry/kzelnurb.h"
#include "geometry/kzelnurbscurve.h"
#include "geometry/kzelnurbssurface.h"
#include "geometry/kzelpatch.h"
#include "geometry/kzelshape.h"
#include "geometry/kzelskin.h"
#include "manager/kzelsdkmanager.h"
#include "scene/kzelnode.h"

#include <cstring>
#include <utility>
#include <vector>

namespace zelsdk_2012_0 {

using namespace zelconversion;

namespace {

// Exchanges the U and V directions of NURBS grids, turns one NURBS class into the other and builds
// NURBS from patches. The work is done on the shared base KZelNurbsGrid: Flip exchanges the
// directions and the data that follows them, CopySurfaceFields carries a grid from one class to
// the other, and FillFromPatch sets up a grid from a patch. The conversions create new objects,
// and the in-place variants then hand the result to CopyAnimationCurves together with the node.
// Orders have to be set before the control points are initialized, because they size the knot
// vectors.
template <typename T>
void Exchange(KArrayTemplate<T>& a, KArrayTemplate<T>& b)
{
    KArrayTemplate<T> held = a;
    a = b;
    b = held;
}

/// The node's geometry when it is of the type.
KZelGeometry* GeometryOfType(KZelNode* node, KZelNodeAttribute::EAttributeType type)
{
    // The callers cast the result with static_cast, so this comparison of the attribute type is
    // what makes their cast valid.
    KZelGeometry* geometry = node ? node->GetGeometry() : nullptr;
    return geometry && geometry->GetAttributeType() == type ? geometry : nullptr;
}

/// Form 0 periodic and 1 closed stay; anything else is open.
int KeptForm(int form) { return form == 0 || form == 1 ? form : 2; }

// The form travels as a plain int because each class has an enum of its own for it. A target of
// neither class is left unchanged.
void InitGridOf(KZelNurbsGrid* target, int uCount, int uForm, int vCount, int vForm)
{
    if (auto* nurb = KZelCheckedCast<KZelNurb>(target))
        nurb->InitControlPoints(uCount, KZelNurb::ENurbType(uForm), vCount, KZelNurb::ENurbType(vForm));
    else if (auto* surface = KZelCheckedCast<KZelNurbsSurface>(target))
        surface->InitControlPoints(uCount, KZelNurbsSurface::ENurbType(uForm), vCount,
                                   KZelNurbsSurface::ENurbType(vForm));
}

// The fourth component of a control point is its rational weight; with 1 everywhere the grid is
// not rational.
void SetWeightsToOne(KZelGeometryBase* geometry)
{
    KZelVector4* points = geometry->GetControlPoints();
    for (int i = 0; points && i < geometry->GetControlPointsCount(); ++i)
        points[i][3] = 1.0;
}

/// A patch direction as a NURBS direction: order and form, or false for a type that has none.
bool PatchDirection(KZelPatch::EPatchType type, bool closed, int count, int& order, int& form)
{
    // A Bezier direction is open even when the patch says closed. The other two types take the
    // flag into account, the B-spline as periodic and the linear one as closed.
    switch (type) {
    case KZelPatch::eBezier:
        order = 4;
        form = KZelNurb::eOpen;
        break;
    case KZelPatch::eBSpline:
        order = 4;
        form = closed ? KZelNurb::ePeriodic : KZelNurb::eOpen;
        break;
    case KZelPatch::eLinear:
        order = 2;
        form = closed ? KZelNurb::eClosed : KZelNurb::eOpen;
        break;
    default:
        return false;
    }
    // A direction needs at least as many points as its order: a B-spline direction with 3 points
    // is refused, one with 4 is accepted.
    return count >= order;
}

/// The knots of a patch direction of that type, n of them.
void FillPatchKnots(double* knots, int n, KZelPatch::EPatchType type)
{
    if (!knots || n <= 0)
        return;
    int i = 0;
    if (type == KZelPatch::eBSpline) {
        // Evenly spaced knots without repeats at the ends, so n = 5 gives 0, 1, 2, 3, 4.
        for (; i < n; ++i)
            knots[i] = i;
        return;
    }
    if (type == KZelPatch::eLinear) {
        // The end values are doubled and the ones between rise by 1: n = 6 gives 0, 0, 1, 2, 3, 3.
        knots[i++] = 0;
        for (int value = 0; i < n - 1; ++i)
            knots[i] = value++;
        knots[n - 1] = n - 3;
        return;
    }
    // Bezier: 0 four times, each inner value three times, the last four times; knots left
    // over by a count that is not 3k + 1 repeat the last value.
    const int k = (n - 5) / 3;
    for (int r = 0; r < 4 && i < n; ++r)
        knots[i++] = 0;
    for (int value = 1; value < k; ++value) {
        for (int r = 0; r < 3 && i < n; ++r)
            knots[i++] = value;
    }
    for (; i < n; ++i)
        knots[i] = k;
}

} // namespace

// ---------------------------------------------------------------------------------------
// U and V exchanged

void KZelGeometryConverter::FlipControlPoints(KZelGeometryBase* geometry, int uCount, int vCount) const
{
    // The counts are those of the new layout, so callers exchange the directions first. The
    // product is formed in long long so that large counts cannot overflow before the comparison. A
    // null geometry, or one with another number of points, is left alone, which lets Flip pass
    // target shapes unchecked.
    if (!geometry || uCount <= 0 || vCount <= 0 ||
        static_cast<long long>(uCount) * vCount != geometry->GetControlPointsCount())
        return;
    KZelVector4* points = geometry->GetControlPoints();
    const std::vector<KZelVector4> old(points, points + geometry->GetControlPointsCount());
    for (int i = 0; i < vCount; ++i) {
        // Transposes the grid from a copy, since writing in place would overwrite points still to
        // be read. With uCount 2 and vCount 3, old points 0 to 5 end up in the order 0, 3, 1, 4,
        // 2, 5.
        for (int j = 0; j < uCount; ++j)
            points[i * uCount + j] = old[static_cast<size_t>(j) * vCount + i];
    }
}

bool KZelGeometryConverter::FlipNurbsCurve(KZelNurbsCurve* curve) const
{
    if (!curve || curve->GetDimension() != KZelNurbsCurve::e2D)
        return false;
    KZelVector4* points = curve->GetControlPoints();
    // A 2D curve on a surface has U as its first coordinate and V as its second, so it follows the
    // exchange by swapping the two. Curves of another dimension do not live in that plane and are
    // not touched.
    for (int i = 0; points && i < curve->GetControlPointsCount(); ++i)
        std::swap(points[i][0], points[i][1]);
    return false;
}

// Exchanges what describes the two directions but leaves the control points in their old layout,
// so FlipControlPoints has to follow with the new counts. The multiplicities are exchanged for
// KZelNurb alone, the class that has them.
void KZelGeometryConverter::ExchangeDirections(KZelNurbsGrid* grid) const
{
    std::swap(grid->mUOrder, grid->mVOrder);
    std::swap(grid->mUForm, grid->mVForm);
    std::swap(grid->mUCount, grid->mVCount);
    std::swap(grid->mUStep, grid->mVStep);
    Exchange(grid->mUKnots, grid->mVKnots);
    if (auto* nurb = KZelCheckedCast<KZelNurb>(grid))
        Exchange(nurb->mUMultiplicity, nurb->mVMultiplicity);
}

void KZelGeometryConverter::Flip(KZelNurbsGrid* grid, bool flipUV, bool flipLinks) const
{
    // The counts are read before the exchange because the cluster indices below still refer to the
    // old layout.
    const int u = grid->GetUCount();
    const int v = grid->GetVCount();
    if (flipUV) {
        ExchangeDirections(grid);
        FlipControlPoints(grid, grid->GetUCount(), grid->GetVCount());
    }
    KZelSkin* skin = KZelCheckedCast<KZelSkin>(grid->GetDeformer(0, KZelDeformer::eSkin));
    for (int c = 0; flipLinks && skin && c < skin->GetClusterCount(); ++c) {
        KZelCluster* cluster = skin->GetCluster(c);
        int* indices = cluster ? cluster->GetControlPointIndices() : nullptr;
        for (int i = 0; indices && i < cluster->GetControlPointIndicesCount(); ++i) {
            // An index outside the grid has no place in the other layout: it stays.
            if (indices[i] >= 0 && indices[i] < u * v)
                indices[i] = (indices[i] % u) * v + indices[i] / u;
        }
    }
    if (!flipUV && !flipLinks)
        return;
    for (int b = 0; b < grid->GetDeformerCount(KZelDeformer::eBlendShape); ++b) {
        KZelBlendShape* blendShape = BlendShapeOf(grid, b);
        for (int d = 0; blendShape && d < blendShape->GetBlendShapeChannelCount(); ++d) {
            KZelBlendShapeChannel* channel = blendShape->GetBlendShapeChannel(d);
            // The counts are read from the grid again, so after flipUV they are the exchanged
            // ones, which is the layout FlipControlPoints expects.
            for (int k = 0; channel && k < channel->GetTargetShapeCount(); ++k)
                FlipControlPoints(channel->GetTargetShape(k), grid->GetUCount(), grid->GetVCount());
        }
    }
}

// The flip is applied to a new nurb and the caller gets that one, or null when there is no input
// or the creation fails. Unlike the result of FlipNurbsSurface, it has an empty name and is not
// connected to a node here.
KZelNurb* KZelGeometryConverter::FlipNurb(KZelNurb* nurb, bool flipUV, bool flipLinks)
{
    KZelNurb* copy = nurb ? KZelNurb::Create(mManager, "") : nullptr;
    if (!copy)
        return nullptr;
    copy->Copy(*nurb);
    copy->SetName("");
    Flip(copy, flipUV, flipLinks);
    return copy;
}

void KZelGeometryConverter::FlipCurvesOnSurface(KZelNurbsSurface* surface) const
{
    for (int i = 0; i < surface->GetCurveOnSurfaceCount(); ++i) {
        if (KZelNode* curve = surface->GetCurveOnSurface(i))
            FlipNurbsCurve(curve->GetNurbsCurve());
    }
}

// The curves on the surface are given in its U and V, so they are flipped along with it when
// either flag is set. The result is connected to the first node of the source, if there is one.
KZelNurbsSurface* KZelGeometryConverter::FlipNurbsSurface(KZelNurbsSurface* surface, bool flipUV, bool flipLinks)
{
    KZelNurbsSurface* copy = surface ? KZelNurbsSurface::Create(mManager, surface->GetName()) : nullptr;
    if (!copy)
        return nullptr;
    copy->Copy(*surface);
    Flip(copy, flipUV, flipLinks);
    if (flipUV || flipLinks)
        FlipCurvesOnSurface(copy);
    if (KZelNode* node = surface->GetNode(0))
        copy->ConnectDstObject(node);
    return copy;
}

// ---------------------------------------------------------------------------------------
// One NURBS class into the other

void KZelGeometryConverter::CopySurfaceFields(KZelNurbsGrid* target, const KZelNurbsGrid* source)
{
    // Works in both directions between the two classes, since it reads and writes through their
    // common base.
    const int uForm = KeptForm(source->mUForm);
    const int vForm = KeptForm(source->mVForm);
    // The orders first: they size the knot vectors.
    target->SetOrder(static_cast<unsigned int>(source->GetUOrder()), static_cast<unsigned int>(source->GetVOrder()));
    InitGridOf(target, source->GetUCount(), uForm, source->GetVCount(), vForm);
    const int count = target->GetControlPointsCount();
    // The block copy relies on equal point counts; if the target could not be set up to the same
    // size, its points are left as InitGridOf made them.
    if (count == source->GetControlPointsCount() && count > 0)
        std::memcpy(static_cast<void*>(target->GetControlPoints()), source->GetControlPoints(),
                    sizeof(KZelVector4) * static_cast<size_t>(count));
    // InitGridOf sizes the target's knot vectors for the kept form, and that length may differ
    // from the source's, so the copy stops at the shorter one.
    for (int i = 0; i < target->mUKnots.GetCount() && i < source->mUKnots.GetCount(); ++i)
        target->mUKnots[i] = source->mUKnots[i];
    for (int i = 0; i < target->mVKnots.GetCount() && i < source->mVKnots.GetCount(); ++i)
        target->mVKnots[i] = source->mVKnots[i];
    target->SetStep(source->GetUStep(), source->GetVStep());
    target->SetApplyFlipLinks(source->GetApplyFlipLinks());
    target->SetApplyFlipUV(source->GetApplyFlipUV());
    target->CopyDeformers(source);
    target->CopyShapes(source);
    target->CopyLayers(source);
    target->CopyPivot(source);
}

KZelNurb* KZelGeometryConverter::ConvertNurbsSurfaceToNurb(KZelNurbsSurface* surface)
{
    KZelNurb* nurb = surface ? KZelNurb::Create(mManager, surface->GetName()) : nullptr;
    if (!nurb)
        return nullptr;
    // Exchanging U and V reverses the surface normal, because U cross V is the negative of V cross
    // U. A surface whose normals are already marked as flipped is therefore copied directly, and
    // any other is exchanged first in a temporary copy.
    if (surface->GetFlipNormals()) {
        CopySurfaceFields(nurb, surface);
    } else {
        // The copy is dropped at once, so it is not connected to the surface's node.
        KZelNurbsSurface* exchanged = KZelNurbsSurface::Create(mManager, surface->GetName());
        if (!exchanged) {
            nurb->Destroy();
            return nullptr;
        }
        exchanged->Copy(*surface);
        Flip(exchanged, true, true);
        FlipCurvesOnSurface(exchanged);
        CopySurfaceFields(nurb, exchanged);
        exchanged->Destroy();
    }
    // Comes after the copy of the points, which brought the surface's weights along; each weight
    // of the resulting nurb is 1.
    SetWeightsToOne(nurb);
    return nurb;
}

// Exchanges U and V in a temporary nurb in every case, leaving the given one as it was. The
// weights are carried over, unlike in ConvertNurbsSurfaceToNurb.
KZelNurbsSurface* KZelGeometryConverter::ConvertNurbToNurbsSurface(KZelNurb* nurb)
{
    KZelNurbsSurface* surface = nurb ? KZelNurbsSurface::Create(mManager, nurb->GetName()) : nullptr;
    KZelNurb* exchanged = surface ? KZelNurb::Create(mManager, "") : nullptr;
    // One test covers both creations: exchanged is null as well when the surface could not be
    // made, and a surface made in vain is destroyed.
    if (!exchanged) {
        if (surface)
            surface->Destroy();
        return nullptr;
    }
    exchanged->Copy(*nurb);
    Flip(exchanged, true, true);
    CopySurfaceFields(surface, exchanged);
    exchanged->Destroy();
    return surface;
}

// A node without a geometry of the right type gives false before anything is created. Otherwise
// the result is that of CopyAnimationCurves, and the other in-place conversions follow the same
// pattern.
bool KZelGeometryConverter::ConvertNurbsSurfaceToNurbInPlace(KZelNode* node)
{
    auto* source = static_cast<KZelNurbsSurface*>(GeometryOfType(node, KZelNodeAttribute::eAttributeNurbsSurface));
    KZelNurb* nurb = source ? ConvertNurbsSurfaceToNurb(source) : nullptr;
    return nurb && CopyAnimationCurves(node, nurb);
}

bool KZelGeometryConverter::ConvertNurbToNurbsSurfaceInPlace(KZelNode* node)
{
    auto* source = static_cast<KZelNurb*>(GeometryOfType(node, KZelNodeAttribute::eAttributeNurb));
    KZelNurbsSurface* surface = source ? ConvertNurbToNurbsSurface(source) : nullptr;
    return surface && CopyAnimationCurves(node, surface);
}

// ---------------------------------------------------------------------------------------
// Patches

bool KZelGeometryConverter::FillFromPatch(KZelNurbsGrid* target, KZelPatch* patch)
{
    int uOrder = 0;
    int vOrder = 0;
    int uForm = 0;
    int vForm = 0;
    const KZelPatch::EPatchType uType = patch->GetPatchUType();
    const KZelPatch::EPatchType vType = patch->GetPatchVType();
    // Both directions are checked before the target is touched, so an unsupported type or too few
    // points costs no partial setup.
    if (!PatchDirection(uType, patch->GetUClosed(), patch->GetUCount(), uOrder, uForm) ||
        !PatchDirection(vType, patch->GetVClosed(), patch->GetVCount(), vOrder, vForm))
        return false;
    target->CopyDeformers(patch);
    target->CopyShapes(patch);
    target->CopyLayers(patch);
    target->CopyPivot(patch);
    target->SetOrder(static_cast<unsigned int>(uOrder), static_cast<unsigned int>(vOrder));
    InitGridOf(target, patch->GetUCount(), uForm, patch->GetVCount(), vForm);
    target->SetStep(patch->GetUStep(), patch->GetVStep());
    const int count = target->GetControlPointsCount();
    // The knots and points are written as whole blocks below, so the target must have got exactly
    // the sizes asked for. On failure it is left half filled, and the two callers destroy it.
    if (count <= 0 || count != patch->GetControlPointsCount() || target->mUKnots.GetCount() != target->GetUKnotCount() ||
        target->mVKnots.GetCount() != target->GetVKnotCount())
        return false;
    FillPatchKnots(target->GetUKnotVector(), target->GetUKnotCount(), uType);
    FillPatchKnots(target->GetVKnotVector(), target->GetVKnotCount(), vType);
    std::memcpy(static_cast<void*>(target->GetControlPoints()), patch->GetControlPoints(),
                sizeof(KZelVector4) * static_cast<size_t>(count));
    // Has to follow the block copy, which overwrites the fourth component with the patch's own.
    SetWeightsToOne(target);
    return true;
}

// Gives null for a null patch, a failed creation or a patch that FillFromPatch refuses; in the
// last case the unfinished nurb is destroyed here.
KZelNurb* KZelGeometryConverter::CreateNurbFromPatch(KZelPatch* patch)
{
    KZelNurb* nurb = patch ? KZelNurb::Create(mManager, "") : nullptr;
    if (nurb && !FillFromPatch(nurb, patch)) {
        nurb->Destroy();
        return nullptr;
    }
    return nurb;
}

KZelNurbsSurface* KZelGeometryConverter::CreateNurbsSurfaceFromPatch(KZelPatch* patch)
{
    KZelNurbsSurface* surface = patch ? KZelNurbsSurface::Create(mManager, "") : nullptr;
    if (surface && !FillFromPatch(surface, patch)) {
        surface->Destroy();
        return nullptr;
    }
    return surface;
}

KZelNurb* KZelGeometryConverter::ConvertPatchToNurb(KZelPatch* patch)
{
    KZelNurb* nurb = CreateNurbFromPatch(patch);
    // FillFromPatch sets just the nurb's own weights to 1, not those of its target shapes. This
    // call runs on the finished nurb, after the shapes have been copied.
    if (nurb)
        CheckForZeroWeightInShape(nurb);
    return nurb;
}

KZelNurbsSurface* KZelGeometryConverter::ConvertPatchToNurbsSurface(KZelPatch* patch)
{
    KZelNurbsSurface* surface = CreateNurbsSurfaceFromPatch(patch);
    if (surface)
        CheckForZeroWeightInShape(surface);
    return surface;
}

bool KZelGeometryConverter::ConvertPatchToNurbInPlace(KZelNode* node)
{
    auto* source = static_cast<KZelPatch*>(GeometryOfType(node, KZelNodeAttribute::eAttributePatch));
    KZelNurb* nurb = source ? ConvertPatchToNurb(source) : nullptr;
    return nurb && CopyAnimationCurves(node, nurb);
}

bool KZelGeometryConverter::ConvertPatchToNurbsSurfaceInPlace(KZelNode* node)
{
    auto* source = static_cast<KZelPatch*>(GeometryOfType(node, KZelNodeAttribute::eAttributePatch));
    KZelNurbsSurface* surface = source ? ConvertPatchToNurbsSurface(source) : nullptr;
    return surface && CopyAnimationCurves(node, surface);
}

} // namespace zelsdk_2012_0
