// Tessellation of NURBS and patches into triangle meshes, and meshes kept beside a surface.

#include "core/kzelmemoryallocator.h"
#include "core/kzelweightedmapping.h"
#include "geometry/conversion/kzelgeometryconverter.h"
#include "geometry/conversion/kzelgeometryconverterinternal.h"
#include "geometry/conversion/kzelsurfaceevaluator.h"
#include "geometry/kzellayer.h"
#include "geometry/kzelmesh.h"
#include "geometry/kzelnurb.h"
#include "geometry/kzelnurbssurface.h"
#include "geometry/kzelpatch.h"
#include "manager/kzelsdkmanager.h"
#include "scene/kzelnode.h"

#include <climits>

namespace zelsdk_2012_0 {

typedef KZelLayerElement E;

namespace zelconversion {

// The counts are kept because the callers size the mesh from them. Their product is formed in 64
// bits, so two large counts cannot wrap round to a small, plausible one.
bool KSurfaceSampler::Counted()
{
    mUCount = mEvaluator->GetUCount();
    mVCount = mEvaluator->GetVCount();
    const unsigned long long samples = static_cast<unsigned long long>(mUCount) * mVCount;
    return samples != 0 && samples <= KZELSurfaceEvaluator::kMaxSamples;
}

namespace {

/// step x factor when it is a usable step.
bool ScaledStep(int step, int factor, int& scaled)
{
    // Multiplied in 64 bits: a step of 65536 with a factor of 65536 would wrap to 0 in 32 bits,
    // while here it is above INT_MAX and refused. scaled is written only on success.
    const long long value = static_cast<long long>(step) * factor;
    if (value < 1 || value > INT_MAX)
        return false;
    scaled = static_cast<int>(value);
    return true;
}

/// The direction's knot vector holds what its count, order and form ask.
bool DirectionUsable(int order, int count, int knotCount, int storedKnots)
{
    // The evaluator keeps four basis values per position, hence the limit of 4 on the order.
    // storedKnots must cover knotCount because the evaluator reads that many knots through a bare
    // pointer.
    return order >= 1 && order <= 4 && count >= order && knotCount > 0 && storedKnots >= knotCount;
}

} // namespace

} // namespace zelconversion

using namespace zelconversion;

// Each step of the surface is multiplied by stepFactor. The evaluator keeps bare pointers to the
// surface's points and to the sampler's own weight and scratch arrays, so surface and sampler must
// both outlive the evaluation. After a false return the sampler may be partly filled and must not
// be evaluated.
bool KZelGeometryConverter::MakeSampler(const KZelNurbsGrid* nurb, int stepFactor, KSurfaceSampler& sampler)
{
    int uStep = 0;
    int vStep = 0;
    if (!nurb || !ScaledStep(nurb->GetUStep(), stepFactor, uStep) || !ScaledStep(nurb->GetVStep(), stepFactor, vStep))
        return false;
    const int uCount = nurb->GetUCount();
    const int vCount = nurb->GetVCount();
    // A grid of 5 by 4 must come with exactly 20 control points, since the evaluator finds a point
    // at row x uCount + column without checking the array's end.
    if (!DirectionUsable(nurb->GetUOrder(), uCount, nurb->GetUKnotCount(), nurb->mUKnots.GetCount()) ||
        !DirectionUsable(nurb->GetVOrder(), vCount, nurb->GetVKnotCount(), nurb->mVKnots.GetCount()) ||
        static_cast<long long>(uCount) * vCount != nurb->GetControlPointsCount())
        return false;
    sampler.mEvaluator.reset(KZELNURBSurfaceEvaluatorCreate(static_cast<unsigned int>(nurb->GetUOrder()),
                                                            static_cast<unsigned int>(nurb->GetVOrder())));
    KZELSurfaceEvaluator* evaluator = sampler.mEvaluator.get();
    if (!evaluator)
        return false;
    const int count = nurb->GetControlPointsCount();
    const KZelVector4* points = nurb->GetControlPoints();
    // The weight is the fourth coordinate of each point, but the evaluator reads weights from an
    // array of their own. The scratch array takes three doubles per control point, for the
    // weighted x, y and z.
    sampler.mWeights.resize(static_cast<size_t>(count));
    sampler.mScratch.resize(3 * static_cast<size_t>(count));
    for (int c = 0; c < count; ++c)
        sampler.mWeights[static_cast<size_t>(c)] = points[c][3];
    // Closed and periodic forms both wrap; each keeps the knot vector of its own layout.
    evaluator->SetUType(nurb->mUForm == KZelNurb::eOpen ? 0 : 1);
    evaluator->SetVType(nurb->mVForm == KZelNurb::eOpen ? 0 : 1);
    evaluator->SetUStep(uStep);
    evaluator->SetVStep(vStep);
    evaluator->SetControlPoints(nurb->GetControlPoints(), uCount, vCount);
    evaluator->SetNurbsArray(1, nurb->GetUKnotVector());
    evaluator->SetNurbsArray(2, nurb->GetVKnotVector());
    evaluator->SetNurbsArray(0, sampler.mWeights.data());
    evaluator->SetNurbsArray(5, sampler.mScratch.data());
    // The cast holds because this evaluator came from KZELNURBSurfaceEvaluatorCreate. The knot
    // counts must be set before Counted, which needs them to count the spans.
    static_cast<KZELNURBSurfaceEvaluator*>(evaluator)->SetKnotCounts(nurb->GetUKnotCount(), nurb->GetVKnotCount());
    return sampler.Counted();
}

// Works as the NURBS overload does, but without weights or knots: the two patch types choose the
// basis matrices. The evaluator points at the patch's own control points, so the patch must
// outlive the evaluation.
bool KZelGeometryConverter::MakeSampler(const KZelPatch* patch, int stepFactor, KSurfaceSampler& sampler)
{
    int uStep = 0;
    int vStep = 0;
    if (!patch || !ScaledStep(patch->GetUStep(), stepFactor, uStep) || !ScaledStep(patch->GetVStep(), stepFactor, vStep))
        return false;
    const KZelPatch::EPatchType uType = patch->GetPatchUType();
    const KZelPatch::EPatchType vType = patch->GetPatchVType();
    if (uType < KZelPatch::eBezier || uType > KZelPatch::eLinear || vType < KZelPatch::eBezier ||
        vType > KZelPatch::eLinear ||
        static_cast<long long>(patch->GetUCount()) * patch->GetVCount() != patch->GetControlPointsCount())
        return false;
    sampler.mEvaluator.reset(ZELCreateGeneralUniformSurface(uType, vType));
    KZELSurfaceEvaluator* evaluator = sampler.mEvaluator.get();
    if (!evaluator)
        return false;
    evaluator->SetUType(patch->GetUClosed() ? 1 : 0);
    evaluator->SetVType(patch->GetVClosed() ? 1 : 0);
    // Replaces the step of 4 that ZELCreateGeneralUniformSurface sets.
    evaluator->SetUStep(uStep);
    evaluator->SetVStep(vStep);
    evaluator->SetControlPoints(patch->GetControlPoints(), patch->GetUCount(), patch->GetVCount());
    return sampler.Counted();
}

// Sizes the target for count samples, lets the evaluator write into it and, when a mapping is
// given, has it filled with the control points' influence on the samples. On false the target may
// be half built, and the callers here destroy it.
bool KZelGeometryConverter::SampleInto(KZelGeometryBase* target, KZELSurfaceEvaluator* evaluator, int count,
                                       KZelWeightedMapping* mapping)
{
    target->InitControlPoints(count);
    target->InitNormals(0);
    KZelLayerElementArrayTemplate<KZelVector4>* normals = nullptr;
    // The sizes are read back before the evaluator gets the addresses, because it writes its
    // samples with no bounds check of its own.
    if (target->GetControlPointsCount() != count || !target->GetNormals(&normals) || !normals ||
        normals->GetCount() != count)
        return false;
    // The evaluator writes straight into the normals' storage, which stays where it is.
    KZelVector4* storage = normals->GetLocked(KZelLayerElementArray::eReadLock);
    KZelVector4* destination = storage;
    normals->Release(&storage);
    if (!destination)
        return false;
    evaluator->SetDestinationPoints(target->GetControlPoints());
    evaluator->SetDestinationNormals(destination);
    // The evaluator writes x, y and z only; the fourth coordinate of points and normals is set to
    // 1 here.
    InitializeWeightInControlPoints(target);
    InitializeWeightInNormals(target);
    evaluator->Evaluate(mapping);
    return !mapping || evaluator->MappingComplete();
}

// uCount and vCount are the size of the control grid, handed on for the shapes; the sample counts
// come from the sampler. Returns null, with the mesh destroyed, when the mapping or the samples
// cannot be made.
KZelMesh* KZelGeometryConverter::Tessellate(const KZelGeometry* surface, KSurfaceSampler& sampler, int uCount,
                                            int vCount)
{
    KZelMesh* mesh = CreateMeshFromParametricSurface(surface);
    if (!mesh)
        return nullptr;
    const int count = static_cast<int>(sampler.mUCount * sampler.mVCount);
    KZelWeightedMapping mapping(surface->GetControlPointsCount(), count);
    KZELSurfaceEvaluator* evaluator = sampler.mEvaluator.get();
    if (mapping.GetElementCount(KZelWeightedMapping::eDestination) != count ||
        !SampleInto(mesh, evaluator, count, &mapping)) {
        mesh->Destroy();
        return nullptr;
    }
    ConvertShapes(surface, mesh, evaluator, uCount, vCount);
    // The clusters are converted through the mapping that SampleInto has filled, so this cannot
    // move ahead of it.
    ConvertClusters(surface, mesh, &mapping);
    TriangulateContinuousSurface(mesh, evaluator, sampler.mUCount, sampler.mVCount, false);
    return mesh;
}

KZelMesh* KZelGeometryConverter::TriangulateNurb(const KZelNurb* nurb)
{
    KSurfaceSampler sampler;
    if (!MakeSampler(nurb, 1, sampler))
        return nullptr;
    return Tessellate(nurb, sampler, nurb->GetUCount(), nurb->GetVCount());
}

KZelMesh* KZelGeometryConverter::TriangulatePatch(const KZelPatch* patch)
{
    KSurfaceSampler sampler;
    if (!MakeSampler(patch, 1, sampler))
        return nullptr;
    return Tessellate(patch, sampler, patch->GetUCount(), patch->GetVCount());
}

// Unlike Tessellate, this converts no shapes or clusters and hands the mesh on together with its
// mapping. The mapping is therefore allocated rather than local, and after the hand-over neither
// is freed here. A null node, a factor below 1 or an attribute other than a NURB or a patch gives
// false.
bool KZelGeometryConverter::AddTriangulatedMeshGeometry(KZelNode* node, int stepFactor)
{
    KZelGeometry* geometry = node && stepFactor > 0 ? node->GetGeometry() : nullptr;
    if (!geometry)
        return false;
    KSurfaceSampler sampler;
    bool made = false;
    if (geometry->GetAttributeType() == KZelNodeAttribute::eAttributeNurb)
        made = MakeSampler(static_cast<KZelNurb*>(geometry), stepFactor, sampler);
    else if (geometry->GetAttributeType() == KZelNodeAttribute::eAttributePatch)
        made = MakeSampler(static_cast<KZelPatch*>(geometry), stepFactor, sampler);
    if (!made)
        return false;
    KZelMesh* mesh = CreateMeshFromParametricSurface(geometry);
    if (!mesh)
        return false;
    const int count = static_cast<int>(sampler.mUCount * sampler.mVCount);
    KZelWeightedMapping* mapping = ZelSdkAllocObject<KZelWeightedMapping>(geometry->GetControlPointsCount(), count);
    if (!mapping || mapping->GetElementCount(KZelWeightedMapping::eDestination) != count ||
        !SampleInto(mesh, sampler.mEvaluator.get(), count, mapping)) {
        ZelSdkFreeObject(mapping);
        mesh->Destroy();
        return false;
    }
    TriangulateContinuousSurface(mesh, sampler.mEvaluator.get(), sampler.mUCount, sampler.mVCount, false);
    return AddAlternateGeometry(node, geometry, mesh, mapping, true);
}

// Joins neighbouring samples into two triangles per grid cell. The triangles share the sample
// points, numbered row by row with U fastest, while each cell adds four UVs of its own. reverse
// turns the winding round.
void KZelGeometryConverter::TriangulateContinuousSurface(KZelMesh* mesh, KZELSurfaceEvaluator* evaluator,
                                                         unsigned int uCount, unsigned int vCount, bool reverse)
{
    if (!mesh || !evaluator || uCount == 0 || vCount == 0 ||
        static_cast<unsigned long long>(uCount) * vCount > KZELSurfaceEvaluator::kMaxSamples)
        return;
    if (mesh->GetLayerCount() == 0)
        mesh->CreateLayer();
    KZelLayer* layer = mesh->GetLayer(0);
    if (!layer)
        return;
    // The UVs go where AddPolygon records their indices: layer 0's diffuse element.
    KZelLayerElementUV* uvs = layer->GetUVs(E::eDiffuseTextures);
    if (!uvs) {
        uvs = KZelLayerElementUV::Create(mesh, "");
        if (!uvs)
            return;
        layer->SetUVs(uvs, E::eDiffuseTextures);
    }
    uvs->SetMappingMode(E::eByPolygonVertex);
    uvs->SetReferenceMode(E::eIndexToDirect);
    KZelLayerElementArrayTemplate<KZelVector2>& direct = uvs->GetDirectArray();

    const int a = static_cast<int>(uCount);
    const int b = static_cast<int>(vCount);
    const bool closedU = evaluator->mUType == 1;
    const bool closedV = evaluator->mVType == 1;
    // The number of cells across: 9 samples of an open direction and 8 of a closed one both give
    // 8. A single open sample gives 0, but then no cell is visited and nothing is divided by it.
    const double du = closedU ? a : a - 1;
    const double dv = closedV ? b : b - 1;
    auto cell = [&](int u, int v) {
        // Only a closed direction gets as far as its last sample. With a = 8 and u = 7 the next
        // column is 0, while its UV is (7 + 1) / 8 = 1, so the texture does not run back to 0
        // across the seam.
        const bool wrapU = u == a - 1;
        const bool wrapV = v == b - 1;
        const int row1 = wrapV ? 0 : v + 1;
        const int column1 = wrapU ? 0 : u + 1;
        const int p00 = v * a + u;
        const int p10 = v * a + column1;
        const int p01 = row1 * a + u;
        const int p11 = row1 * a + column1;
        const KZelVector2 uv00(u / du, v / dv);
        const KZelVector2 uv10((u + 1) / du, v / dv);
        const KZelVector2 uv01(u / du, (v + 1) / dv);
        const KZelVector2 uv11((u + 1) / du, (v + 1) / dv);
        // Indices start after the UVs already in the element, so each cell refers to its own four.
        const int first = direct.GetCount();
        int i00 = first;
        int i10 = first + 1;
        int i01 = first + 2;
        int i11 = first + 3;
        if (wrapU) {
            // The cells that close a row keep their UVs in the order (p00, p11, p01, p10).
            i11 = first + 1;
            i10 = first + 3;
        }
        const KZelVector2* order[4] = {&uv00, &uv10, &uv01, &uv11};
        if (wrapU) {
            order[1] = &uv11;
            order[3] = &uv10;
        }
        for (const KZelVector2* uv : order)
            direct.Add(*uv);
        // With a = 3 the cell at u = 0, v = 0 has the points 0, 1, 3 and 4: the triangles are (0,
        // 3, 1) and (1, 3, 4), or (0, 1, 3) and (1, 4, 3) when reversed.
        const int triangles[2][3][2] = {
            {{p00, i00}, {reverse ? p10 : p01, reverse ? i10 : i01}, {reverse ? p01 : p10, reverse ? i01 : i10}},
            {{p10, i10}, {reverse ? p11 : p01, reverse ? i11 : i01}, {reverse ? p01 : p11, reverse ? i01 : i11}},
        };
        for (const auto& triangle : triangles) {
            mesh->BeginPolygon(-1, -1, -1, true);
            for (const auto& corner : triangle)
                mesh->AddPolygon(corner[0], corner[1]);
            mesh->EndPolygon();
        }
    };
    // A closed direction has one more line of cells, which joins the last samples to the first.
    const int rows = closedV ? b : b - 1;
    const int columns = closedU ? a : a - 1;
    for (int v = 0; v < rows; ++v) {
        for (int u = 0; u < columns; ++u)
            cell(u, v);
    }
}

KZelMesh* KZelGeometryConverter::CreateMeshFromParametricSurface(const KZelGeometry* geometry)
{
    KZelMesh* mesh = geometry ? KZelMesh::Create(mManager, "") : nullptr;
    if (!mesh)
        return nullptr;
    mesh->CopyLayers(geometry);
    mesh->CopyPivot(geometry);
    return mesh;
}

void KZelGeometryConverter::InitializeWeightInControlPoints(KZelGeometryBase* geometry)
{
    KZelVector4* points = geometry ? geometry->GetControlPoints() : nullptr;
    for (int i = 0; points && i < geometry->GetControlPointsCount(); ++i)
        points[i][3] = 1.0;
}

// Only the first layer that has normals is changed; layers before it without normals are passed
// over.
void KZelGeometryConverter::InitializeWeightInNormals(KZelLayerContainer* container)
{
    for (int i = 0; container && i < container->GetLayerCount(); ++i) {
        KZelLayerElementNormal* normals = container->GetLayer(i)->GetNormals();
        if (!normals)
            continue;
        KZelLayerElementArrayTemplate<KZelVector4>& array = normals->GetDirectArray();
        // The count is read before the lock: a locked array answers none.
        const int count = array.GetCount();
        KZelVector4* values = array.GetLocked(KZelLayerElementArray::eReadWriteLock);
        for (int k = 0; values && k < count; ++k)
            values[k][3] = 1.0;
        if (values)
            array.Release(&values);
        return;
    }
}

} // namespace zelsdk_2012_0
