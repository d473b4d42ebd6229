#include "geometry/kzelnurbssurface.h"

#include "geometry/kzelnurbsutils.h"
#include "scene/kzelnode.h"

#include <vector>

namespace zelsdk_2012_0 {

void KZelNurbsSurface::Reset()
{
    mUOrder = mVOrder = 0;
    mUCount = mVCount = 0;
    mUStep = mVStep = 0;
    mUType = mVType = eOpen;
    mUKnots.Clear();
    mVKnots.Clear();
    mSurfaceMode = KZelGeometry::ESurfaceMode(4);
    mApplyFlipUV = false;
    mApplyFlipLinks = false;
    mFlipNormals = false;
}

void KZelNurbsSurface::Destruct(bool recursive, bool dependents)
{
    Reset();
    KZelObjectClass<KZelNurbsSurface, KZelGeometry>::Destruct(recursive, dependents);
}

KZelObject& KZelNurbsSurface::Copy(const KZelObject& other)
{
    if (!Copyable(other))
        return *this;
    const KZelNurbsSurface& source = static_cast<const KZelNurbsSurface&>(other);
    Reset();
    mApplyFlipUV = source.mApplyFlipUV;
    mApplyFlipLinks = source.mApplyFlipLinks;
    mSurfaceMode = source.mSurfaceMode;
    mUOrder = source.mUOrder;
    mVOrder = source.mVOrder;
    mUStep = source.mUStep;
    mVStep = source.mVStep;
    InitControlPoints(source.mUCount, source.mUType, source.mVCount, source.mVType);
    ZelNurbsCopyKnots(mUKnots, source.mUKnots);
    ZelNurbsCopyKnots(mVKnots, source.mVKnots);
    mFlipNormals = source.mFlipNormals;

    std::vector<KZelNode*> previous;
    for (int i = 0; i < GetCurveOnSurfaceCount(); ++i)
        previous.push_back(GetCurveOnSurface(i));
    for (KZelNode* curve : previous)
        DisconnectSrcObject(curve);
    for (int i = 0; i < source.GetCurveOnSurfaceCount(); ++i) {
        const KZelNode* curve = source.GetCurveOnSurface(i);
        KZelObject* clone = curve ? curve->Clone(KZelObject::eZelCloneCopy, nullptr) : nullptr;
        KZelNode* node = dynamic_cast<KZelNode*>(clone);
        if (node && !IsConnectedSrcObject(node) && ConnectSrcObject(node))
            continue;
        if (clone)
            clone->Destroy();
    }
    return KZelObjectClass<KZelNurbsSurface, KZelGeometry>::Copy(other);
}

void KZelNurbsSurface::SetOrder(unsigned int uOrder, unsigned int vOrder)
{
    mUOrder = static_cast<int>(uOrder);
    mVOrder = static_cast<int>(vOrder);
}

void KZelNurbsSurface::SetStep(int uStep, int vStep)
{
    mUStep = uStep;
    mVStep = vStep;
}

void KZelNurbsSurface::InitControlPoints(int uCount, ENurbType uType, int vCount, ENurbType vType)
{
    const KZelNurbsDirection u{mUOrder, ZelSurfaceForm(uType), uCount, &mUKnots};
    const KZelNurbsDirection v{mVOrder, ZelSurfaceForm(vType), vCount, &mVKnots};
    if (!ZelNurbsInitGrid(*this, u, v))
        return;
    mUCount = uCount;
    mVCount = vCount;
    mUType = uType;
    mVType = vType;
}

int KZelNurbsSurface::GetUKnotCount() const { return ZelNurbsKnotCount(mUCount, mUOrder, ZelSurfaceForm(mUType)); }

int KZelNurbsSurface::GetVKnotCount() const { return ZelNurbsKnotCount(mVCount, mVOrder, ZelSurfaceForm(mVType)); }

int KZelNurbsSurface::GetUSpanCount() const
{
    return GetControlPointsCount() == 0 ? -1 : ZelNurbsSpanCount(mUCount, mUOrder, ZelSurfaceForm(mUType));
}

int KZelNurbsSurface::GetVSpanCount() const
{
    return GetControlPointsCount() == 0 ? -1 : ZelNurbsSpanCount(mVCount, mVOrder, ZelSurfaceForm(mVType));
}

bool KZelNurbsSurface::IsRational() const { return ZelNurbsIsRational(GetControlPoints(), GetControlPointsCount()); }

bool KZelNurbsSurface::IsValidKnots() const
{
    return ZelNurbsKnotsValid(mUKnots, GetUKnotCount(), mUOrder) && ZelNurbsKnotsValid(mVKnots, GetVKnotCount(), mVOrder);
}

void KZelNurbsSurface::AddCurveOnSurface(KZelNode* curve)
{
    if (curve && !IsConnectedSrcObject(curve))
        ConnectSrcObject(curve);
}

bool KZelNurbsSurface::RemoveCurveOnSurface(KZelNode* curve) { return curve && DisconnectSrcObject(curve); }

KZelNode* KZelNurbsSurface::GetCurveOnSurface(int index)
{
    return dynamic_cast<KZelNode*>(GetSrcObject(KZelNode::ClassId, index));
}

const KZelNode* KZelNurbsSurface::GetCurveOnSurface(int index) const
{
    return dynamic_cast<const KZelNode*>(GetSrcObject(KZelNode::ClassId, index));
}

int KZelNurbsSurface::GetCurveOnSurfaceCount() const { return GetSrcObjectCount(KZelNode::ClassId); }

} // namespace zelsdk_2012_0
