/*
 * Keeps a patch's grid settings (types, counts, steps, closed and capped flags, surface mode) and
 * writes them to and reads them from a stream. The points belong to the geometry base class, whose
 * part is copied, written and read after the patch's own fields. InitControlPoints and
 * ContentReadFrom both refuse a grid whose number of points does not fit an int.
 */
#include "geometry/kzelpatch.h"

#include "geometry/kzellayerstream.h"

#include <climits>
#include <cstdint>

namespace zelsdk_2012_0 {

namespace {

// Tested before the cast to EPatchType, so that a stream value outside eBezier to eLinear does not
// reach a member.
bool IsPatchType(int32_t type) { return type >= KZelPatch::eBezier && type <= KZelPatch::eLinear; }

bool FitsGrid(int32_t uCount, int32_t vCount)
{
    // The product is taken in 64 bits, so 65536 x 65536 is seen as too large instead of wrapping
    // to 0 in 32 bits.
    return uCount >= 0 && vCount >= 0 && static_cast<int64_t>(uCount) * vCount <= INT_MAX;
}

bool WriteFlag(KZelStream& stream, bool flag)
{
    const uint8_t byte = flag ? 1 : 0;
    return ZelLayerWriteBytes(stream, &byte, 1);
}

/// Any byte but 0 is true.
bool ReadFlag(const KZelStream& stream, bool& flag)
{
    uint8_t byte = 0;
    if (!ZelLayerReadBytes(stream, &byte, 1))
        return false;
    flag = byte != 0;
    return true;
}

} // namespace

void KZelPatch::Reset()
{
    mUType = mVType = eLinear;
    mUCount = mVCount = 0;
    mUStep = mVStep = 0;
    mUClosed = mVClosed = false;
    mUCappedBottom = mUCappedTop = false;
    mVCappedBottom = mVCappedTop = false;
    mSurfaceMode = KZelGeometry::ESurfaceMode(4);
}

void KZelPatch::Destruct(bool recursive, bool dependents)
{
    Reset();
    KZelObjectClass<KZelPatch, KZelGeometry>::Destruct(recursive, dependents);
}

KZelObject& KZelPatch::Copy(const KZelObject& other)
{
    if (!Copyable(other))
        return *this;
    const KZelPatch& source = static_cast<const KZelPatch&>(other);
    // Sets the counts to 0 and the types to linear, which is what remains if InitControlPoints
    // refuses the source's grid below.
    Reset();
    mSurfaceMode = source.mSurfaceMode;
    mUStep = source.mUStep;
    mVStep = source.mVStep;
    mUClosed = source.mUClosed;
    mVClosed = source.mVClosed;
    mUCappedBottom = source.mUCappedBottom;
    mUCappedTop = source.mUCappedTop;
    mVCappedBottom = source.mVCappedBottom;
    mVCappedTop = source.mVCappedTop;
    InitControlPoints(source.mUCount, source.mUType, source.mVCount, source.mVType);
    return KZelObjectClass<KZelPatch, KZelGeometry>::Copy(other);
}

void KZelPatch::InitControlPoints(int uCount, EPatchType uType, int vCount, EPatchType vType)
{
    // A refused grid leaves counts, types and points as they were; past this test the int product
    // below cannot overflow.
    if (!FitsGrid(uCount, vCount))
        return;
    mUCount = uCount;
    mVCount = vCount;
    mUType = uType;
    mVType = vType;
    KZelGeometryBase::InitControlPoints(uCount * vCount);
}

void KZelPatch::SetStep(int uStep, int vStep)
{
    mUStep = uStep;
    mVStep = vStep;
}

void KZelPatch::SetClosed(bool u, bool v)
{
    mUClosed = u;
    mVClosed = v;
}

void KZelPatch::SetUCapped(bool bottom, bool top)
{
    mUCappedBottom = bottom;
    mUCappedTop = top;
}

void KZelPatch::SetVCapped(bool bottom, bool top)
{
    mVCappedBottom = bottom;
    mVCappedTop = top;
}

bool KZelPatch::ContentWriteTo(KZelStream& stream) const
{
    // The order of the fields is the format: ContentReadFrom reads them back by position, so a
    // change here needs the same change there. The chain stops at the first write that fails.
    return ZelLayerWriteInt(stream, mUType) && ZelLayerWriteInt(stream, mVType) && ZelLayerWriteInt(stream, mUCount) &&
           ZelLayerWriteInt(stream, mVCount) && ZelLayerWriteInt(stream, mUStep) && ZelLayerWriteInt(stream, mVStep) &&
           WriteFlag(stream, mUClosed) && WriteFlag(stream, mVClosed) && WriteFlag(stream, mUCappedBottom) &&
           WriteFlag(stream, mUCappedTop) && WriteFlag(stream, mVCappedBottom) && WriteFlag(stream, mVCappedTop) &&
           ZelLayerWriteInt(stream, mSurfaceMode) && KZelObjectClass<KZelPatch, KZelGeometry>::ContentWriteTo(stream);
}

bool KZelPatch::ContentReadFrom(const KZelStream& stream)
{
    // Each member is set as soon as its own value is accepted, so a return of false leaves the
    // fields read before it changed.
    int32_t value = 0;
    if (!ZelLayerReadInt(stream, value) || !IsPatchType(value))
        return false;
    mUType = static_cast<EPatchType>(value);
    if (!ZelLayerReadInt(stream, value) || !IsPatchType(value))
        return false;
    mVType = static_cast<EPatchType>(value);
    int32_t uCount = 0;
    int32_t vCount = 0;
    // The sign is tested here because the U count is stored before the V count is known.
    if (!ZelLayerReadInt(stream, uCount) || uCount < 0)
        return false;
    mUCount = uCount;
    // Needed before the points are read, as it also keeps uCount * vCount in the final comparison
    // within an int.
    if (!ZelLayerReadInt(stream, vCount) || !FitsGrid(uCount, vCount))
        return false;
    mVCount = vCount;
    if (!ZelLayerReadInt(stream, mUStep) || !ZelLayerReadInt(stream, mVStep) || !ReadFlag(stream, mUClosed) ||
        !ReadFlag(stream, mVClosed) || !ReadFlag(stream, mUCappedBottom) || !ReadFlag(stream, mUCappedTop) ||
        !ReadFlag(stream, mVCappedBottom) || !ReadFlag(stream, mVCappedTop) || !ZelLayerReadInt(stream, value))
        return false;
    mSurfaceMode = static_cast<KZelGeometry::ESurfaceMode>(value);
    // The geometry's content brings the points, which grow only as their bytes arrive; a
    // grid they do not fill is refused.
    return KZelObjectClass<KZelPatch, KZelGeometry>::ContentReadFrom(stream) &&
           GetControlPointsCount() == uCount * vCount;
}

} // namespace zelsdk_2012_0
