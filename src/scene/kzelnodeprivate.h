#ifndef ZEL_SCENE_KZELNODEPRIVATE_H
#define ZEL_SCENE_KZELNODEPRIVATE_H
// Internal: not part of the interface.

#include "core/kstring.h"
#include "math/kzellimits.h"
#include "object/zeltypes.h"
#include "scene/kzelnode.h"

#include <cstdint>

namespace zelsdk_2012_0 {

/// One pivot set's values. Each vector is its own block, made on its first store; an absent
/// one reads as its default.
class KZelNode::KPivotSetData
{
public:
    enum EVector
    {
        eRotationOffset,
        eRotationPivot,
        ePreRotation,
        ePostRotation,
        eScalingOffset,
        eScalingPivot,
        eGeometricTranslation,
        eGeometricRotation,
        eGeometricScaling,
        eVectorCount
    };

    KPivotSetData() = default;
    ~KPivotSetData() { Reset(); }
    KPivotSetData(const KPivotSetData&) = delete;
    KPivotSetData& operator=(const KPivotSetData&) = delete;

    /// Frees the vectors and puts every value back to its default; the state copy becomes 1.
    void Reset();
    /// The stored vector or the field's default.
    const KZelVector4& GetVector(EVector field) const;
    /// False, nothing stored, when the vector's block cannot be had.
    bool SetVector(EVector field, const KZelVector4& value);
    /// (0, 0, 0, 1), or (1, 1, 1, 1) for the geometric scaling.
    static const KZelVector4& DefaultVector(EVector field);
    /// The record every set without one reads.
    static const KPivotSetData& Defaults();

    int32_t mRotationOrder = 0;
    bool mRotationSpaceForLimitOnly = false;
    int32_t mQuaternionInterpolation = 0;
    int32_t mPivotState = ePivotInactive;

private:
    KZelVector4* mVectors[eVectorCount] = {};
};

/// Per pivot set: its record (made on the first write that stores a value), its state, and
/// whether it still holds the defaults. A set that does not hold them has a record.
struct KZelNode::KPivotSetTable
{
    struct KSet
    {
        KPivotSetData* mRecord = nullptr;
        int32_t mState = ePivotInactive;
        bool mHoldsDefaults = true;
    };

    KPivotSetTable() = default;
    ~KPivotSetTable();
    KPivotSetTable(const KPivotSetTable&) = delete;
    KPivotSetTable& operator=(const KPivotSetTable&) = delete;

    /// Both sets hold defaults again, state 1; records are reset and kept.
    void Reset();
    /// The set's values: its record, or the shared defaults.
    const KPivotSetData& Read(EPivotSet set) const;
    /// The set's record for a store, made when missing, its state copy refreshed; the set no
    /// longer holds defaults. Null when memory runs out (the set is left as it was).
    KPivotSetData* Write(EPivotSet set);

    KSet mSets[2];
};

struct KZelNode::KPrivateData
{
    /// Throws std::bad_alloc when the limits' blocks cannot be had.
    explicit KPrivateData(KZelNode* node);
    ~KPrivateData();
    KPrivateData(const KPrivateData&) = delete;
    KPrivateData& operator=(const KPrivateData&) = delete;

    KPivotSetTable mPivots;
    KZelNode* mNode;
    KAMTransform mTransform;
    KArrayTemplate<KString*> mChildNames;
    KZelVector4 mPostTargetRotation;
    KZelVector4 mTargetUpVector;
    int mShadingMode = eHardShading;
    bool mMultiLayer = false;
    int mMultiTakeMode = eMultiTake;
    KZelNodeLimits mLimits;
    KArrayTemplate<KZelNode_internal::KZelLinkToCharacter> mCharacterLinks;
    /// The poses with an entry for the node, one record per entry.
    KArrayTemplate<KZelPose*> mHoldingPoses;
};

/// One row of the node's property catalogue, which both builds every node's properties and
/// describes them.
struct KZelNodePropertyRow
{
    const char* mName;
    /// The global data type (valid while a manager lives).
    const KZelDataType* mDataType;
    EZelType mValueType;
    /// bool, int and double rows use the first value.
    double mDefault[3];
    bool mAnimatable;
    const char* const* mEnumTexts;
    int mEnumCount;
    /// The node's member bound to the property.
    KZelProperty& (*mMember)(KZelNode& node);
};

/// The 71 rows in creation order.
const KZelNodePropertyRow* ZelNodePropertyCatalogue(int& count);

} // namespace zelsdk_2012_0

#endif
