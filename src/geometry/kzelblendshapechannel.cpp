/*
 * Keeps a list of full weights in step with the target shapes, which exist only as source
 * connections. The weight at index i belongs to the i-th connected shape, so adding, removing and
 * copying must change both sides together. SetFullWeightsCount alone changes one side, which is
 * why the other methods check the weight count before they index the list.
 */
#include "geometry/kzelblendshapechannel.h"

#include "geometry/kzelblendshape.h"
#include "geometry/kzeldeformerutils.h"
#include "geometry/kzelshape.h"
#include "object/kzeldatatype.h"

#include <vector>

namespace zelsdk_2012_0 {

void KZelBlendShapeChannel::Construct(const KZelBlendShapeChannel* from)
{
    KZelObjectClass<KZelBlendShapeChannel, KZelSubDeformer>::Construct(static_cast<const KZelObject*>(from));
    // Reset writes DeformPercent and drops connections, so it has to follow the base construction.
    Reset();
}

bool KZelBlendShapeChannel::ConstructProperties(bool forceSet)
{
    KZelObjectClass<KZelBlendShapeChannel, KZelSubDeformer>::ConstructProperties(forceSet);
    DeformPercent.InitWithDefault(this, "DeformPercent", DTDouble, 0.0, forceSet,
                                  ZelPropertyFlags::eZelAnimatable | ZelPropertyFlags::eZelAnimated);
    return true;
}

bool KZelBlendShapeChannel::AddTargetShape(KZelShape* shape, double fullWeight)
{
    // The weight goes in first because it is easily taken back if the connection is then refused.
    if (mShapeFullWeightArray.Add(fullWeight) < 0)
        return false;
    if (ConnectSrcObject(shape))
        return true;
    // A weight without its target would pair every later weight with the wrong target.
    mShapeFullWeightArray.RemoveLast();
    return false;
}

KZelShape* KZelBlendShapeChannel::RemoveTargetShape(KZelShape* shape)
{
    if (GetTargetShapeIndex(shape) < 0)
        return nullptr;
    // Records the order before disconnecting, since the connection call does not tell which
    // position was removed.
    std::vector<KZelShape*> before;
    for (int i = 0; i < GetTargetShapeCount(); ++i)
        before.push_back(GetTargetShape(i));
    if (!DisconnectSrcObject(shape))
        return nullptr;
    // The weight that goes is the one of the connection that went, so that a shape targeted
    // twice leaves every other target with its own weight.
    int gone = 0;
    // The first position that differs is the removed one. With targets A, B, A and weights 10, 20,
    // 30, losing the first A leaves B, A, which differs at 0, so 10 goes; losing the last leaves
    // A, B, the loop ends at 2, and 30 goes. The count is now smaller than before, which keeps the
    // index into the old list in range.
    while (gone < GetTargetShapeCount() && GetTargetShape(gone) == before[static_cast<size_t>(gone)])
        ++gone;
    // SetFullWeightsCount may have left fewer weights than targets, in which case there is none to
    // remove.
    if (gone < mShapeFullWeightArray.GetCount())
        mShapeFullWeightArray.RemoveAt(gone);
    return shape;
}

int KZelBlendShapeChannel::GetTargetShapeCount() const { return GetSrcObjectCount(KZelShape::ClassId); }

KZelShape* KZelBlendShapeChannel::GetTargetShape(int index)
{
    return index >= 0 ? KZelCheckedCast<KZelShape>(GetSrcObject(KZelShape::ClassId, index)) : nullptr;
}

const KZelShape* KZelBlendShapeChannel::GetTargetShape(int index) const
{
    return const_cast<KZelBlendShapeChannel*>(this)->GetTargetShape(index);
}

int KZelBlendShapeChannel::GetTargetShapeIndex(KZelShape* shape)
{
    if (!shape)
        return -1;
    for (int i = GetTargetShapeCount() - 1; i >= 0; --i) {
        if (GetTargetShape(i) == shape)
            return i;
    }
    return -1;
}

double* KZelBlendShapeChannel::GetTargetShapeFullWeights() { return mShapeFullWeightArray.GetArray(); }

void KZelBlendShapeChannel::SetFullWeightsCount(int count)
{
    // A negative count is ignored and leaves the weights as they are.
    if (count >= 0)
        mShapeFullWeightArray.SetCount(count);
}

KZelBlendShape* KZelBlendShapeChannel::GetBlendShapeDeformer()
{
    return KZelCheckedCast<KZelBlendShape>(GetDstObject(KZelBlendShape::ClassId, 0));
}

bool KZelBlendShapeChannel::SetBlendShapeDeformer(KZelBlendShape* blendShape)
{
    return ZelReplaceFirstDstObject(*this, KZelBlendShape::ClassId, blendShape);
}

void KZelBlendShapeChannel::Reset()
{
    DeformPercent.Set(0.0);
    mShapeFullWeightArray.Clear();
    DisconnectAllSrcObject(KZelShape::ClassId);
}

KZelObject& KZelBlendShapeChannel::Copy(const KZelObject& other)
{
    if (!Copyable(other))
        return *this;
    const KZelBlendShapeChannel& source = static_cast<const KZelBlendShapeChannel&>(other);
    Reset();
    KZelObjectClass<KZelBlendShapeChannel, KZelSubDeformer>::Copy(other);
    DeformPercent.Set(source.DeformPercent.Get());
    // Each target is cloned, so the two channels do not share shapes. A target that cannot be
    // copied is skipped along with its weight, which keeps the remaining pairs aligned.
    for (int i = 0; i < source.GetTargetShapeCount(); ++i) {
        const KZelShape* target = source.GetTargetShape(i);
        KZelShape* copy = target ? KZelShape::Create(GetZelSdkManager(), "") : nullptr;
        if (!copy)
            continue;
        copy->Copy(*target);
        // A source target that has no weight of its own gets 0; source weights beyond the last
        // target are not carried over.
        AddTargetShape(copy, i < source.mShapeFullWeightArray.GetCount() ? source.mShapeFullWeightArray[i] : 0.0);
    }
    return *this;
}

} // namespace zelsdk_2012_0
