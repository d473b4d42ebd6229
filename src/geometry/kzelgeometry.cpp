/*
 * Manages what hangs on a geometry: its deformers and weighted maps as object connections, and an
 * optional pivot matrix that it owns. Deformers can be addressed by position among all of them or
 * among those of one type, and a bad index records an error. ApplyPivot bakes the pivot into the
 * control points, matching blend shape targets and first-layer normals. Copy replaces the
 * deformers with clones, then rebuilds the blend shapes separately, and takes the pivot last.
 */
#include "geometry/kzelgeometry.h"

#include "core/kzelmemoryallocator.h"
#include "geometry/kzelblendshape.h"
#include "geometry/kzelblendshapechannel.h"
#include "geometry/kzelgeometryweightedmap.h"
#include "geometry/kzelshape.h"
#include "math/kmeuler.h"

#include <cmath>
#include <vector>

namespace zelsdk_2012_0 {

namespace {

const char* kGeometryErrorTexts[KZelGeometry::eErrorCount] = {
    "Parameter out of range.", "Parameter is NULL.",   "Shape already added.", "Shape name is invalid.",
    "Shape name is already used.", "No shape curve found.", "Unknown error."};

/// The point (x, y, z) through the affine matrix as a row vector; w is kept.
void TransformPoint(const KZelXMatrix& m, KZelVector4& point)
{
    // The coordinates are saved first because the loop overwrites the point while later columns
    // still need the old values. Row 3 is the translation: with no rotation or scaling and a row 3
    // of (1, 2, 3), the point (1, 1, 1) becomes (2, 3, 4).
    const double x = point[0];
    const double y = point[1];
    const double z = point[2];
    for (int column = 0; column < 3; ++column)
        point[column] = x * m.Get(0, column) + y * m.Get(1, column) + z * m.Get(2, column) + m.Get(3, column);
}

void TransformPoints(const KZelXMatrix& m, KZelVector4* points, int count)
{
    for (int i = 0; i < count; ++i)
        TransformPoint(m, points[i]);
}

/// The rotation of the matrix alone (its axes normalised), as a 4x4 block whose 3x3 part is
/// read; false when an axis has no length, or a value is not finite, to take it from.
bool RotationOf(const KZelXMatrix& m, double rotation[16])
{
    double scaling[3];
    KgeAMatrixGetScaling(scaling, m);
    for (double s : scaling) {
        // An axis scaled to zero has no direction left, so no rotation can be taken from it.
        if (s == 0.0 || !std::isfinite(s))
            return false;
    }
    double angles[3];
    KgeAMatrixToEulerXYZ(angles, m);
    for (double a : angles) {
        if (!std::isfinite(a))
            return false;
    }
    for (int i = 0; i < 16; ++i)
        rotation[i] = i % 5 == 0 ? 1.0 : 0.0;
    KgeEulerXYZToRMatrix(rotation, angles);
    return true;
}

} // namespace

KZelGeometry::KZelGeometry(KZelSdkManager& manager, const char* name)
    : KZelObjectClass<KZelGeometry, KZelGeometryBase>(manager, name), mPivot(nullptr),
      mError(kGeometryErrorTexts, eErrorCount)
{
}

KZelGeometry::~KZelGeometry()
{
    ReleasePivot();
    ClearTemporaryShapeNames();
}

void KZelGeometry::ReleasePivot()
{
    ZelSdkFreeObject(mPivot);
    // Clearing the pointer lets Destruct and then the destructor both call this without freeing
    // the matrix twice.
    mPivot = nullptr;
}

void KZelGeometry::Destruct(bool recursive, bool dependents)
{
    ReleasePivot();
    ClearTemporaryShapeNames();
    KZelObjectClass<KZelGeometry, KZelGeometryBase>::Destruct(recursive, dependents);
}

// ---------------------------------------------------------------------------------------
// Deformers

KZelDeformer* KZelGeometry::OutOfRange() const
{
    // Returning null from here lets the lookups record the error and fail in one statement.
    mError.SetLastErrorID(eIndexOutOfRange);
    return nullptr;
}

int KZelGeometry::AddDeformer(KZelDeformer* deformer)
{
    if (!deformer)
        return -1;
    // Read before connecting, so it is the position the new deformer takes: with two already
    // present, the result is 2.
    const int index = GetDeformerCount();
    return ConnectSrcObject(deformer) ? index : -1;
}

KZelDeformer* KZelGeometry::RemoveDeformer(int index)
{
    // A bad index gives null and records the error inside GetDeformer. A deformer that is found is
    // only disconnected, so the caller receives it still alive.
    KZelDeformer* deformer = GetDeformer(index);
    if (deformer)
        DisconnectSrcObject(deformer);
    return deformer;
}

int KZelGeometry::GetDeformerCount() const { return GetSrcObjectCount(KZelDeformer::ClassId); }

int KZelGeometry::GetDeformerCount(KZelDeformer::EDeformerType type) const
{
    // eUnidentified acts as "any type" here and in the typed GetDeformer, not as a type to match.
    if (type == KZelDeformer::eUnidentified)
        return GetDeformerCount();
    int count = 0;
    for (int i = 0; i < GetDeformerCount(); ++i) {
        const KZelDeformer* deformer = KZelCheckedCast<KZelDeformer>(GetSrcObject(KZelDeformer::ClassId, i));
        count += deformer && deformer->GetDeformerType() == type ? 1 : 0;
    }
    return count;
}

KZelDeformer* KZelGeometry::GetDeformer(int index) const
{
    if (index < 0 || index >= GetDeformerCount())
        return OutOfRange();
    return KZelCheckedCast<KZelDeformer>(GetSrcObject(KZelDeformer::ClassId, index));
}

KZelDeformer* KZelGeometry::GetDeformer(int index, KZelDeformer::EDeformerType type) const
{
    if (type == KZelDeformer::eUnidentified)
        return GetDeformer(index);
    int seen = 0;
    for (int i = 0; index >= 0 && i < GetDeformerCount(); ++i) {
        KZelDeformer* deformer = KZelCheckedCast<KZelDeformer>(GetSrcObject(KZelDeformer::ClassId, i));
        // The index counts matches only, and seen advances only after the type test passes. With
        // skin, blend shape, skin, blend shape, index 1 of eBlendShape finds the deformer at
        // position 3. A negative index skips the loop and ends as out of range.
        if (deformer && deformer->GetDeformerType() == type && seen++ == index)
            return deformer;
    }
    return OutOfRange();
}

void KZelGeometry::ClearShape()
{
    // Collected before any is disconnected, since each disconnection would shift the positions of
    // those that follow. The blend shapes are detached, not destroyed.
    std::vector<KZelDeformer*> blendShapes;
    for (int i = 0; i < GetDeformerCount(KZelDeformer::eBlendShape); ++i)
        blendShapes.push_back(GetDeformer(i, KZelDeformer::eBlendShape));
    for (KZelDeformer* blendShape : blendShapes)
        DisconnectSrcObject(blendShape);
}

// ---------------------------------------------------------------------------------------
// Weighted maps

KZelGeometryWeightedMap* KZelGeometry::GetSourceGeometryWeightedMap()
{
    return KZelCheckedCast<KZelGeometryWeightedMap>(GetSrcObject(KZelGeometryWeightedMap::ClassId, 0));
}

int KZelGeometry::GetDestinationGeometryWeightedMapCount() const
{
    return GetDstObjectCount(KZelGeometryWeightedMap::ClassId);
}

KZelGeometryWeightedMap* KZelGeometry::GetDestinationGeometryWeightedMap(int index)
{
    // Only the lower bound is tested here; the index is otherwise passed to the connection lookup
    // as it is.
    if (index < 0)
        return nullptr;
    return KZelCheckedCast<KZelGeometryWeightedMap>(GetDstObject(KZelGeometryWeightedMap::ClassId, index));
}

// ---------------------------------------------------------------------------------------
// Pivot

void KZelGeometry::SetPivot(KZelXMatrix& pivot)
{
    // The matrix is allocated on the first call and reused afterwards. A null mPivot stands for
    // the identity, which is what GetPivot then returns.
    if (!mPivot)
        mPivot = ZelSdkAllocObject<KZelXMatrix>();
    if (mPivot)
        *mPivot = pivot;
}

KZelXMatrix& KZelGeometry::GetPivot(KZelXMatrix& pivot) const
{
    if (mPivot)
        pivot = *mPivot;
    else
        pivot.SetIdentity();
    return pivot;
}

void KZelGeometry::ApplyPivot()
{
    if (!mPivot)
        return;
    // The pivot is read but not cleared, so calling this again moves the points once more.
    const KZelXMatrix& pivot = *mPivot;
    const int points = GetControlPointsCount();
    TransformPoints(pivot, GetControlPoints(), points);

    for (int b = 0; b < GetDeformerCount(KZelDeformer::eBlendShape); ++b) {
        KZelBlendShape* blendShape = static_cast<KZelBlendShape*>(GetDeformer(b, KZelDeformer::eBlendShape));
        for (int c = 0; blendShape && c < blendShape->GetBlendShapeChannelCount(); ++c) {
            KZelBlendShapeChannel* channel = blendShape->GetBlendShapeChannel(c);
            for (int t = 0; channel && t < channel->GetTargetShapeCount(); ++t) {
                KZelShape* target = channel->GetTargetShape(t);
                // Targets hold whole positions, so they have to move with the base points. One
                // with a different number of points is left as it was.
                if (target && target->GetControlPointsCount() == points)
                    TransformPoints(pivot, target->GetControlPoints(), points);
            }
        }
    }

    KZelLayerElementNormal* normals = NormalsOfLayer0();
    double rotation[16];
    // Normals take only the rotation, because translation and scaling must not change a
    // direction's length. When no rotation can be taken, the points have already moved and the
    // normals stay unchanged.
    if (!normals || !RotationOf(pivot, rotation))
        return;
    KZelLayerElementArrayTemplate<KZelVector4>& values = normals->GetDirectArray();
    const int count = values.GetCount();
    // An empty array is not locked. Once a block is obtained, no path leaves the function before
    // the Release below.
    KZelVector4* block = count > 0 ? values.GetLocked(KZelLayerElementArray::eReadWriteLock) : nullptr;
    if (!block)
        return;
    for (int i = 0; i < count; ++i) {
        KZelVector4& normal = block[i];
        const double x = normal[0];
        const double y = normal[1];
        const double z = normal[2];
        // The same row-vector product as for points but without the translation row: the normal
        // (0, 1, 0) becomes elements 4, 5 and 6 of the rotation.
        for (int column = 0; column < 3; ++column)
            normal[column] = x * rotation[column] + y * rotation[4 + column] + z * rotation[8 + column];
    }
    values.Release(&block);
}

// ---------------------------------------------------------------------------------------
// Copy

KZelObject& KZelGeometry::Copy(const KZelObject& other)
{
    if (!Copyable(other))
        return *this;
    KZelObjectClass<KZelGeometry, KZelGeometryBase>::Copy(other);
    const KZelGeometry* source = static_cast<const KZelGeometry*>(&other);
    // Has to run before CopyShapes: it removes and destroys every deformer present, which would
    // include blend shapes already rebuilt.
    CopyDeformers(source);
    CopyShapes(source);
    CopyPivot(source);
    return *this;
}

void KZelGeometry::CopyDeformers(const KZelGeometry* source)
{
    // Gathered first so that disconnecting does not disturb the positions still to be read.
    std::vector<KZelDeformer*> previous;
    for (int i = 0; i < GetDeformerCount(); ++i)
        previous.push_back(GetDeformer(i));
    for (KZelDeformer* deformer : previous) {
        if (!deformer)
            continue;
        // Unlike ClearShape, this destroys the old deformers, so pointers to them held elsewhere
        // become invalid after a copy.
        DisconnectSrcObject(deformer);
        deformer->Destroy();
    }
    for (int i = 0; source && i < source->GetDeformerCount(); ++i) {
        const KZelDeformer* deformer = source->GetDeformer(i);
        KZelObject* clone = deformer ? deformer->Clone(KZelObject::eZelCloneCopy) : nullptr;
        if (KZelDeformer* copy = KZelCheckedCast<KZelDeformer>(clone))
            ConnectSrcObject(copy);
    }
}

void KZelGeometry::CopyShapes(const KZelGeometry* source)
{
    for (int b = 0; b < GetDeformerCount(KZelDeformer::eBlendShape); ++b) {
        KZelBlendShape* blendShape = static_cast<KZelBlendShape*>(GetDeformer(b, KZelDeformer::eBlendShape));
        for (int c = 0; blendShape && c < blendShape->GetBlendShapeChannelCount(); ++c) {
            KZelBlendShapeChannel* channel = blendShape->GetBlendShapeChannel(c);
            // Counts down so that destroying a target cannot shift the ones still to visit; a null
            // channel starts at -1 and skips the loop.
            for (int t = channel ? channel->GetTargetShapeCount() - 1 : -1; t >= 0; --t) {
                if (KZelShape* target = channel->GetTargetShape(t))
                    target->Destroy();
            }
        }
    }
    // Detaches the blend shapes that CopyDeformers has just cloned; the loop below builds their
    // replacements. As these are connected last, a source order of blend shape, skin becomes skin,
    // blend shape in the copy.
    ClearShape();
    KZelSdkManager* manager = GetZelSdkManager();
    for (int b = 0; source && b < source->GetDeformerCount(KZelDeformer::eBlendShape); ++b) {
        KZelBlendShape* original = static_cast<KZelBlendShape*>(source->GetDeformer(b, KZelDeformer::eBlendShape));
        KZelBlendShape* blendShape = original ? KZelBlendShape::Create(manager, original->GetName()) : nullptr;
        if (!blendShape)
            continue;
        AddDeformer(blendShape);
        for (int c = 0; c < original->GetBlendShapeChannelCount(); ++c) {
            KZelBlendShapeChannel* from = original->GetBlendShapeChannel(c);
            KZelBlendShapeChannel* channel = from ? KZelBlendShapeChannel::Create(manager, from->GetName()) : nullptr;
            if (!channel)
                continue;
            blendShape->AddBlendShapeChannel(channel);
            // The copy deforms as much as its source.
            channel->DeformPercent.Set(from->DeformPercent.Get());
            const double* weights = from->GetTargetShapeFullWeights();
            for (int t = 0; t < from->GetTargetShapeCount(); ++t) {
                KZelShape* target = from->GetTargetShape(t);
                KZelShape* shape = target ? KZelShape::Create(manager, target->GetName()) : nullptr;
                if (!shape)
                    continue;
                // Each target is a new shape filled from the source's, so later edits to one
                // geometry's targets do not reach the other's.
                shape->Copy(*target);
                // A list shorter than the targets (a caller's SetFullWeightsCount) gives 0.
                const bool weighted = weights && t < from->GetTargetShapeFullWeightsCount();
                channel->AddTargetShape(shape, weighted ? weights[t] : 0.0);
            }
        }
    }
}

void KZelGeometry::CopyPivot(const KZelGeometry* source)
{
    KZelXMatrix pivot;
    if (source)
        source->GetPivot(pivot);
    // An existing matrix is overwritten even with the identity, so a source without a pivot resets
    // this one.
    if (mPivot) {
        *mPivot = pivot;
        return;
    }
    KZelXMatrix identity;
    // Without a matrix of its own, the geometry allocates one only for a pivot that differs from
    // the identity, since null already means that.
    if (pivot != identity)
        SetPivot(pivot);
}

} // namespace zelsdk_2012_0
