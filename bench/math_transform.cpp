// Node transform evaluation: degrees of freedom through the transform model to global matrices,
// down a chain of nodes, and the public matrix operations it leans on.

#include "math/kamlimit.h"
#include "math/kamtransform.h"
#include "math/kgekernels.h"
#include "math/kgematrix.h"
#include "math/kgetransformutils.h"
#include "math/kmeuler.h"
#include "math/kzelmatrix.h"
#include "math/kzelxmatrix.h"

#include <benchmark/benchmark.h>

#include <vector>

using namespace zelsdk_2012_0;

namespace {

// Sets up nodes with varied transform settings, composes their global matrices from parent to
// child, and times that chain, its inverse, rotation blending and the public matrix classes. Each
// node's transform is given a pointer to the limit stored beside it, so a node must not move in
// memory while its transform is in use. Chain therefore sizes its vector up front, and returning
// the vector leaves the elements where they are. EvaluateGlobal needs the parent's finished
// matrix, so a chain is evaluated from the root down.
struct Node {
    KAMLimit limit;
    KAMTransform transform;
    KgeTVector t;
    KgeRVector r;
    KgeSVector s;
};

// A chain of nodes with pivots, offsets, pre- and post-rotations, rotation orders and active
// rotation limits spread over it, all of one inherit type.
std::vector<Node> Chain(int count, kAMInheritType type)
{
    std::vector<Node> nodes(count);
    for (int i = 0; i < count; ++i) {
        Node& n = nodes[i];
        n.transform.SetRLimit(&n.limit);
        // Limits are off for nodes 0, 3, 6 and so on, and on for the rest.
        n.limit.SetActive(i % 3 != 0);
        n.transform.SetInheritType(type);
        n.transform.SetRPivot(KgeTVector(0.1 * i, 0.2, -0.3));
        n.transform.SetSPivot(KgeTVector(0.5, 0.0, 0.25 * (i % 4)));
        n.transform.SetROffset(KgeTVector(1.0, 0.0, 0.0));
        n.transform.SetPreRM(KgeRVector(0.0, 5.0 * (i % 5), 0.0));
        n.transform.SetPostRM(KgeRVector(0.0, 0.0, i % 2 ? 10.0 : 0.0));
        // Uses the even orders 0 to 10: node 4 gets 8 and node 6 starts again at 0.
        n.transform.GetRotationSpace().GetRotationOrder().SetOrder(2 * (i % 6));
        n.t = KgeTVector(1.0, 0.5 * i, -0.25);
        n.r = KgeRVector(3.0 * i, -2.0 * i, 15.0);
        n.s = KgeSVector(1.0 + 0.01 * i, 1.0, 0.98);
    }
    return nodes;
}

// One node's global matrix from its degrees of freedom and its parent's global matrix, the way
// the evaluator composes it: local rotation and scaling, the pivot translation, then the
// parent's rotation and scale-shear by the inherit type.
void EvaluateGlobal(KgeAMatrix& global, const Node& n, const KgeAMatrix* parent)
{
    KgeRMatrix lrm;
    // Rotation comes first because the translation below needs it, together with the scaling, to
    // account for the pivots.
    n.transform.DoF2LRM(lrm, n.r);
    const KgeSMatrix lsm(n.s[0], n.s[1], n.s[2]);
    KgeTVector lt;
    n.transform.DoF2LT(lt, n.t, lrm, lsm);
    // Without a parent, local and global are the same, so the local parts go straight into the
    // result.
    if (!parent) {
        n.transform.GTRSM2GX(global, lt, lrm, lsm);
        return;
    }
    KgeRVector parentAngles;
    // Going through XYZ angles gives a pure rotation whatever order the parent node uses; GX2GSM
    // then needs it to separate the parent's scale and shear.
    KgeAMatrixToEulerXYZ(parentAngles, *parent);
    const KgeRMatrix prm(parentAngles);
    KgeSMatrix pgsm;
    n.transform.GX2GSM(pgsm, *parent, prm);
    KgeRMatrix grm;
    KgeRMatrixMult(grm, prm, lrm);
    KgeSMatrix gsm;
    n.transform.LSM2GSM(gsm, pgsm, lsm, lrm);
    KgeTVector gt;
    // Applies only the parent's 3x3 part, scale included; the next line adds the parent's
    // translation from elements 12 to 14. Without that, the node would be placed relative to the
    // origin.
    KgeTVectorMultRMatrix(gt, *parent, lt);
    KgeTVectorAdd(gt, gt, static_cast<const double*>(*parent) + 12);
    n.transform.GTRSM2GX(global, gt, grm, gsm);
}

void BM_ChainGlobalTransforms(benchmark::State& state)
{
    const std::vector<Node> nodes = Chain(64, static_cast<kAMInheritType>(state.range(0)));
    std::vector<KgeAMatrix> globals(nodes.size());
    for (auto _ : state) {
        EvaluateGlobal(globals[0], nodes[0], nullptr);
        // Each step reads the matrix written just before it, so the order is fixed, and keeping
        // the last one alive keeps the whole chain.
        for (size_t i = 1; i < nodes.size(); ++i)
            EvaluateGlobal(globals[i], nodes[i], &globals[i - 1]);
        benchmark::DoNotOptimize(globals.back());
    }
    state.SetItemsProcessed(state.iterations() * static_cast<int64_t>(nodes.size()));
}
BENCHMARK(BM_ChainGlobalTransforms)->Arg(eInheritRrSs)->Arg(eInheritRSrs)->Arg(eInheritRrs);

// The way back: a global matrix to local degrees of freedom.
void BM_GlobalToLocal(benchmark::State& state)
{
    const std::vector<Node> nodes = Chain(2, eInheritRrSs);
    KgeAMatrix parent, global;
    EvaluateGlobal(parent, nodes[0], nullptr);
    EvaluateGlobal(global, nodes[1], &parent);
    const KAMTransform& transform = nodes[1].transform;
    for (auto _ : state) {
        KgeAMatrix inverse, local;
        transform.GX2GXInv(inverse, parent);
        // Multiplying by the parent's inverse on the left removes the parent, leaving the node's
        // local matrix.
        KgeAMatrixMult(local, inverse, global);
        KgeTVector lt, dof;
        KgeRMatrix lrm;
        KgeSVector ls;
        KgeSetRightHandTRMS(lt, lrm, ls, local);
        KgeRVector r;
        transform.LRM2DoF(r, lrm);
        // Needs the rotation and scale split out above, mirroring what DoF2LT took on the way
        // forward.
        transform.LT2DoF(dof, lt, lrm, KgeSMatrix(ls[0], ls[1], ls[2]));
        benchmark::DoNotOptimize(dof);
        benchmark::DoNotOptimize(r);
    }
}
BENCHMARK(BM_GlobalToLocal);

void BM_BlendRotation(benchmark::State& state)
{
    Node n = Chain(1, eInheritRrSs)[0];
    // n is copied out of a temporary vector, so its transform must be pointed at n's own limit,
    // not at one that is gone.
    n.transform.SetRLimit(&n.limit);
    n.limit.SetActive(state.range(0) != 0);
    const KgeRVector a(10, 20, 30), b(-40, 170, 5);
    KgeRVector out;
    for (auto _ : state) {
        n.transform.BlendR(out, a, b, 0.3, 0.7);
        benchmark::DoNotOptimize(out);
    }
}
BENCHMARK(BM_BlendRotation)->Arg(0)->Arg(1);

void BM_XMatrixTRSInverseProduct(benchmark::State& state)
{
    KZelXMatrix parent(KZelVector4(1, 2, 3), KZelVector4(10, 20, 30), KZelVector4(1, 2, 3));
    KZelXMatrix local;
    for (auto _ : state) {
        // Both the local matrix and the parent's inverse are recomputed in each iteration, so the
        // figure covers composition, inversion and product.
        local.SetTRS(KZelVector4(4, 5, 6), KZelVector4(-5, 15, 25), KZelVector4(2, 2, 2));
        KZelXMatrix relative = parent.Inverse() * local;
        benchmark::DoNotOptimize(relative);
    }
}
BENCHMARK(BM_XMatrixTRSInverseProduct);

void BM_XMatrixDecompose(benchmark::State& state)
{
    // The scale has determinant 1 * -2 * 3 = -6, a reflection, which no rotation alone can
    // represent.
    const KZelXMatrix m(KZelVector4(1, 2, 3), KZelVector4(10, 20, 30), KZelVector4(1, -2, 3));
    for (auto _ : state) {
        benchmark::DoNotOptimize(m.GetT());
        benchmark::DoNotOptimize(m.GetR());
        benchmark::DoNotOptimize(m.GetS());
    }
}
BENCHMARK(BM_XMatrixDecompose);

void BM_GeneralMatrixInverse(benchmark::State& state)
{
    KZelMatrix m(KZelVector4(1, 2, 3), KZelVector4(10, 20, 30), KZelVector4(1, 2, 3));
    // Nonzero entries in the last column make the matrix non-affine, so an inverse that assumes 0,
    // 0, 0, 1 there would be wrong.
    m.Set(0, 3, 0.01);
    m.Set(2, 3, -0.02);
    for (auto _ : state)
        benchmark::DoNotOptimize(m.Inverse());
}
BENCHMARK(BM_GeneralMatrixInverse);

} // namespace
