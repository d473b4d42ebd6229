// The curves of an Acclaim motion read: made per bone, keyed frame by frame, then filtered.

#include "formats/motion/kzelasfscene.h"

#include "animation/filters/kfcurvefilterconstantkeyreducer.h"
#include "animation/filters/kfcurvefiltergimblekiller.h"
#include "animation/filters/kfcurvefilterunroll.h"
#include "animation/kfcurve.h"
#include "animation/kzelanimcurve.h"
#include "formats/motion/kzelasfmath.h"
#include "scene/kzelscene.h"

namespace zelsdk_2012_0 {

using namespace asfmath;

namespace {

// Indexed by the same slot number as mCurves, so the order here must stay that of the curve slots:
// 0 to 2 translation, 3 to 5 rotation. A bone "hip" gets "hip_tx" for slot 0 and "hip_rx" for slot
// 3.
const char* const kCurveSuffixes[6] = {"_tx", "_ty", "_tz", "_rx", "_ry", "_rz"};

/// The rotation filters of the global curve settings; 0 is none.
enum ERotationFilter
{
    eGimbleKiller = 1,
    eUnroll = 2
};

// Takes the slot by reference and leaves it null, so a second call on the same slot does nothing.
void DestroyCurve(KZelAnimCurve*& curve)
{
    if (curve)
        curve->Destroy();
    curve = nullptr;
}

void ReduceConstantKeys(KZelAnimCurve** curves)
{
    if (!KFCURVE_GetUseConstantKeyReducer())
        return;
    float values[3] = {};
    // Has to run before the filter, because afterwards a flat curve has no key left to ask. In a
    // flat curve the first key speaks for all of them.
    for (int c = 0; c < 3; ++c)
        values[c] = curves[c] && curves[c]->KeyGetCount() > 0 ? curves[c]->KeyGetValue(0) : 0.0f;
    KZelAnimCurveFilterConstantKeyReducer reducer;
    reducer.Apply(curves, 3);
    // The reducer empties a flat curve without keeping its value, which a curve without keys
    // evaluates to: the value goes to the curve as its own, as the curve engine's reducer does.
    for (int c = 0; c < 3; ++c) {
        // A curve that kept keys is left alone; one emptied from keys of 12.5 gets 12.5 as its own
        // value.
        KFCurve* engine = curves[c] && curves[c]->KeyGetCount() == 0 ? curves[c]->GetKFCurve() : nullptr;
        if (engine)
            engine->SetValue(values[c]);
    }
}

} // namespace

void KZelAsfNode::DestroyCurves()
{
    for (KZelAnimCurve*& curve : mCurves)
        DestroyCurve(curve);
    for (int i = 0; i < mChildren.GetCount(); ++i)
        mChildren[i]->DestroyCurves();
}

void KZelAsfNode::CreateCurves(KZelScene* scene)
{
    mScene = scene;
    for (KZelAnimCurve*& curve : mCurves)
        DestroyCurve(curve);
    // One dof of a kind is enough to make all three curves of that kind, because the axis matrices
    // in AddFrameKeys can spread a single dof over x, y and z. A bone with only eRX gets three
    // rotation curves and no translation curves.
    const bool translation = HasDof(eTX) || HasDof(eTY) || HasDof(eTZ);
    const bool rotation = HasDof(eRX) || HasDof(eRY) || HasDof(eRZ);
    for (int c = 0; c < 6; ++c) {
        if (c < eCurveRX ? translation : rotation) {
            KString name(mName);
            name += kCurveSuffixes[c];
            mCurves[c] = KZelAnimCurve::Create(scene, name.Buffer());
        }
    }
    for (int i = 0; i < mChildren.GetCount(); ++i)
        mChildren[i]->CreateCurves(scene);
}

void KZelAsfNode::AddFrameKeys(const double* values, KTime time, double lengthFactor, double angleFactor,
                               bool tInOffset, bool rInPreRotation)
{
    KZelVector4 t(0.0, 0.0, 0.0, 1.0);
    KZelVector4 angles(0.0, 0.0, 0.0, 0.0);
    KgeRMatrix q;
    // The values come in the order of mDofs, and the caller must supply at least mDofCount of
    // them. The rotation product q grows in that same order, so the order of the dofs decides the
    // resulting rotation.
    for (int i = 0; i < mDofCount; ++i) {
        const int dof = mDofs[i];
        // Relies on the translation kinds being the lowest dof numbers, which also serve as
        // indexes into t.
        if (dof <= eTZ) {
            t[dof] += lengthFactor * values[i];
            continue;
        }
        const double w = angleFactor * values[i];
        switch (dof) {
        case eRZ:
            angles[2] += w;
            q = Product(q, XyzMatrix(0.0, 0.0, w));
            break;
        case eRY:
            angles[1] += w;
            q = Product(q, XyzMatrix(0.0, w, 0.0));
            break;
        case eRX:
            angles[0] += w;
            q = Product(q, XyzMatrix(w, 0.0, 0.0));
            break;
        default:
            break;
        }
    }

    KZelVector4 p;
    // The offset from the parent is part of the key here. In the other branch SetupRotation puts
    // it on the node, so the key holds the motion alone.
    if (!tInOffset) {
        p = Times(Times(t, mAxisMatrix) + mParentOffset, mParentInverseAxisMatrix);
    } else {
        p = Times(t, mAxisMatrix);
        if (mParent)
            p = Times(p, mParent->mInverseAxisMatrix);
    }
    const int code = GetRotationOrderCode();
    // With the axes in the node's pre-rotation the angles are keyed as read. Otherwise the bone's
    // and the parent's axes are multiplied into the rotation, which is then split again in the
    // bone's own order.
    const KZelVector4 r =
        rInPreRotation ? angles : EulerAngles(Product(Product(q, mAxisMatrix), mParentInverseAxisMatrix), code);

    KZelAnimCurveKey key;
    for (int c = 0; c < 6; ++c) {
        const double value = c < eCurveRX ? p[c] : r[c - eCurveRX];
        key.Set(time, static_cast<float>(value));
        if (mCurves[c])
            mCurves[c]->KeyAdd(time, key);
    }
}

// Has to follow the last AddFrameKeys, since it judges curves by their final key count. Looking at
// the first curve of a group is enough: CreateCurves makes the three together and AddFrameKeys
// keys them together.
void KZelAsfNode::FinishCurves()
{
    KZelAnimCurve** translation = mCurves + eCurveTX;
    if (translation[0]) {
        if (translation[0]->KeyGetCount() <= 1) {
            for (int c = 0; c < 3; ++c)
                DestroyCurve(translation[c]);
        } else {
            ReduceConstantKeys(translation);
        }
    }
    KZelAnimCurve** rotation = mCurves + eCurveRX;
    if (rotation[0]) {
        if (rotation[0]->KeyGetCount() <= 1) {
            for (int c = 0; c < 3; ++c)
                DestroyCurve(rotation[c]);
        } else {
            // The rotation filter comes before the reducer, as it works on the three curves
            // together and the reducer may empty one of them.
            switch (KFCURVE_GetRotationFilterToApply()) {
            case eUnroll: {
                KZelAnimCurveFilterUnroll unroll;
                unroll.SetRotationOrder(GetRotationOrderCode());
                unroll.Apply(rotation, 3);
                break;
            }
            case eGimbleKiller: {
                KZelAnimCurveFilterGimbleKiller killer;
                killer.Apply(rotation, 3);
                break;
            }
            default:
                break;
            }
            ReduceConstantKeys(rotation);
        }
    }
    for (int i = 0; i < mChildren.GetCount(); ++i)
        mChildren[i]->FinishCurves();
}

} // namespace zelsdk_2012_0
