/*
 * Edits a set of polylines, checking each index before storing it: point indices against the
 * control point count, end points against the index array and the last end point. SetPointIndexAt
 * and AddPointIndex both pass on to AddEndPoint, so control points must exist before the indices
 * that name them, and end points must be given in rising order.
 */
#include "geometry/kzelline.h"

namespace zelsdk_2012_0 {

bool KZelLine::ConstructProperties(bool forceSet)
{
    KZelObjectClass<KZelLine, KZelGeometry>::ConstructProperties(forceSet);
    Renderable.InitWithDefault(this, "Renderable", false, forceSet);
    return true;
}

void KZelLine::Reset()
{
    mControlPoints.Clear();
    mIndexArray.Clear();
    mEndPointArray.Clear();
    ClearLayers();
}

void KZelLine::Destruct(bool recursive, bool dependents)
{
    Reset();
    KZelObjectClass<KZelLine, KZelGeometry>::Destruct(recursive, dependents);
}

KZelObject& KZelLine::Copy(const KZelObject& other)
{
    if (!Copyable(other))
        return *this;
    KZelObjectClass<KZelLine, KZelGeometry>::Copy(other);
    const KZelLine& source = static_cast<const KZelLine&>(other);
    mIndexArray = source.mIndexArray;
    mEndPointArray = source.mEndPointArray;
    return *this;
}

void KZelLine::SetIndexArraySize(int count)
{
    if (count >= 0)
        mIndexArray.SetCount(count);
}

int KZelLine::GetPointIndexAt(int position) const
{
    return position >= 0 && position < mIndexArray.GetCount() ? mIndexArray[position] : -1;
}

bool KZelLine::SetPointIndexAt(int controlPoint, int position, bool asEndPoint)
{
    if (position < 0 || position >= mIndexArray.GetCount() || controlPoint < 0 ||
        controlPoint >= GetControlPointsCount())
        return false;
    mIndexArray[position] = controlPoint;
    // The point index stays written even when the end point is refused: with a last end point of
    // 4, marking position 2 stores the point and answers false.
    return asEndPoint ? AddEndPoint(position) : true;
}

bool KZelLine::AddPointIndex(int controlPoint, bool asEndPoint)
{
    // Add comes last in the condition, so a point out of range never reaches the array.
    if (controlPoint < 0 || controlPoint >= GetControlPointsCount() || mIndexArray.Add(controlPoint) < 0)
        return false;
    return asEndPoint ? AddEndPoint(mIndexArray.GetCount() - 1) : true;
}

bool KZelLine::AddEndPoint(int position)
{
    if (position < 0 || position >= mIndexArray.GetCount())
        return false;
    // Comparing with the last entry is enough to keep the whole array strictly increasing: after 2
    // and 5, positions 3 and 5 are refused and 6 is taken.
    if (mEndPointArray.GetCount() > 0 && position <= mEndPointArray.GetLast())
        return false;
    return mEndPointArray.Add(position) >= 0;
}

int KZelLine::GetEndPointAt(int index) const
{
    return index >= 0 && index < mEndPointArray.GetCount() ? mEndPointArray[index] : -1;
}

} // namespace zelsdk_2012_0
