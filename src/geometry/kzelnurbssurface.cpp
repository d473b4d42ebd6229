/*
 * Adds to the NURBS grid a normal-flip flag and a set of curve nodes, which are held as source
 * connections and not in a list of their own. The curve methods therefore query the connections on
 * each call, and an index counts among the connected nodes. Copy replaces the grid, the flag and
 * the curves, then hands over to the base class.
 */
#include "geometry/kzelnurbssurface.h"

#include "geometry/kzelnurbsutils.h"
#include "scene/kzelnode.h"

#include <vector>

namespace zelsdk_2012_0 {

void KZelNurbsSurface::Reset()
{
    ResetGrid();
    mFlipNormals = false;
}

void KZelNurbsSurface::Destruct(bool recursive, bool dependents)
{
    Reset();
    KZelObjectClass<KZelNurbsSurface, KZelNurbsGrid>::Destruct(recursive, dependents);
}

KZelObject& KZelNurbsSurface::Copy(const KZelObject& other)
{
    if (!Copyable(other))
        return *this;
    const KZelNurbsSurface& source = static_cast<const KZelNurbsSurface&>(other);
    CopyGrid(source);
    mFlipNormals = source.mFlipNormals;

    // Collected before any is disconnected, because disconnecting changes the connections that the
    // index runs over.
    std::vector<KZelNode*> previous;
    for (int i = 0; i < GetCurveOnSurfaceCount(); ++i)
        previous.push_back(GetCurveOnSurface(i));
    for (KZelNode* curve : previous)
        DisconnectSrcObject(curve);
    for (int i = 0; i < source.GetCurveOnSurfaceCount(); ++i) {
        const KZelNode* curve = source.GetCurveOnSurface(i);
        // Cloned so that the two surfaces do not share curve nodes.
        KZelObject* clone = curve ? curve->Clone(KZelObject::eZelCloneCopy, nullptr) : nullptr;
        KZelNode* node = dynamic_cast<KZelNode*>(clone);
        if (node && !IsConnectedSrcObject(node) && ConnectSrcObject(node))
            continue;
        // Only a clone that was just connected is kept; one that is not a node, was connected
        // already or could not be connected is destroyed.
        if (clone)
            clone->Destroy();
    }
    return KZelObjectClass<KZelNurbsSurface, KZelNurbsGrid>::Copy(other);
}

void KZelNurbsSurface::InitControlPoints(int uCount, ENurbType uType, int vCount, ENurbType vType)
{
    InitGrid(uCount, uType, vCount, vType);
}

bool KZelNurbsSurface::IsRational() const { return ZelNurbsIsRational(GetControlPoints(), GetControlPointsCount()); }

bool KZelNurbsSurface::IsValidKnots() const
{
    return KnotsValid();
}

void KZelNurbsSurface::AddCurveOnSurface(KZelNode* curve)
{
    // A null or already connected curve is ignored.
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
