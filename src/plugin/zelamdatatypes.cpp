// The two data-type tables. They are walked in order and the first match wins: several SDK
// types share a host type, so the tables do not invert everywhere.

#include "plugin/zelamdatatypes.h"

#include "plugin/host/kdatatype.h"

#include <iterator>

namespace sdk = zelsdk_2012_0;

namespace {

// Either table holds addresses only, so filling it reads no type object; the SDK side is first
// dereferenced during a look-up.
struct TypePair
{
    // Going to the host, this side is compared by value through the SDK type's own equality;
    // coming back, it is copied out to the caller.
    const sdk::KZelDataType* mSdk;
    // Coming from the host, this side is compared by address, so a host type matches only when it
    // is the very object named in the row.
    const KDataType* mHost;
};

// SDK to host, DTNone excepted (it answers null before the table is read).
const TypePair kToHost[] = {
    {&sdk::DTBool, &KDataTypeBool::DataType},
    {&sdk::DTInteger, &KDataTypeInteger::DataType},
    {&sdk::DTLongLong, &KDataTypeInt64::DataType},
    {&sdk::DTULongLong, &KDataTypeUInt64::DataType},
    {&sdk::DTFloat, &KDataTypeFloat::DataType},
    {&sdk::DTDouble, &KDataTypeNumber::DataType},
    {&sdk::DTEnum, &KDataTypeEnum::DataType},
    {&sdk::DTStringList, &KDataTypeStringList::DataType},
    {&sdk::DTString, &KDataTypeString::DataType},
    {&sdk::DTCharPtr, &KDataTypeString::DataType},
    {&sdk::DTTime, &KDataTypeTime::DataType},
    {&sdk::DTTimeCode, &KDataTypeTimeCode::DataType},
    {&sdk::DTCompound, &KDataTypeCompound::DataType},
    {&sdk::DTAction, &KDataTypeAction::DataType},
    {&sdk::DTEvent, &KDataTypeEvent::DataType},
    {&sdk::DTReferenceObject, &KDataTypeObject::DataType},
    {&sdk::DTReferenceProperty, &KDataTypeReference::DataType},
    {&sdk::DTColor3, &KDataTypeColor::DataType},
    {&sdk::DTColor4, &KDataTypeColorAndAlpha::DataType},
    {&sdk::DTReal, &KDataTypeNumber::DataType},
    {&sdk::DTDouble2, &KDataTypeVector2::DataType},
    {&sdk::DTLocalTranslation, &KDataTypeLclTranslation::DataType},
    {&sdk::DTLocalRotation, &KDataTypeLclRotation::DataType},
    {&sdk::DTLocalScaling, &KDataTypeLclScaling::DataType},
    {&sdk::DTTranslation, &KDataTypeTranslation::DataType},
    {&sdk::DTRotation, &KDataTypeRotation::DataType},
    {&sdk::DTScaling, &KDataTypeScaling::DataType},
    {&sdk::DTVector3D, &KDataTypeVector::DataType},
    {&sdk::DTDouble3, &KDataTypeVector::DataType},
    {&sdk::DTQuaternion, &KDataTypeQuaternion::DataType},
    {&sdk::DTLocalQuaternion, &KDataTypeLclQuaternion::DataType},
    {&sdk::DTVector4D, &KDataTypeVector4::DataType},
    {&sdk::DTDouble4, &KDataTypeVector4::DataType},
    {&sdk::DTIntensity, &KDataTypeIntensity::DataType},
    {&sdk::DTConeAngle, &KDataTypeConeAngle::DataType},
    {&sdk::DTFog, &KDataTypeFog::DataType},
    {&sdk::DTShape, &KDataTypeShape::DataType},
    {&sdk::DTFieldOfView, &KDataTypeFieldOfView::DataType},
    {&sdk::DTFieldOfViewX, &KDataTypeFieldOfViewX::DataType},
    {&sdk::DTFieldOfViewY, &KDataTypeFieldOfViewY::DataType},
    {&sdk::DTOpticalCenterX, &KDataTypeOpticalCenterX::DataType},
    {&sdk::DTOpticalCenterY, &KDataTypeOpticalCenterY::DataType},
    {&sdk::DTRoll, &KDataTypeRoll::DataType},
    {&sdk::DTCameraIndex, &KDataTypeCameraIndex::DataType},
    {&sdk::DTTimeWarp, &KDataTypeTimeWarp::DataType},
    {&sdk::DTVisibility, &KDataTypeVisibility::DataType},
    {&sdk::DTTranslationUV, &KDataTypeTranslationUV::DataType},
    {&sdk::DTScalingUV, &KDataTypeScalingUV::DataType},
    {&sdk::DTOrientation, &KDataTypeOrientation::DataType},
    {&sdk::DTLookAt, &KDataTypeLookAt::DataType},
    {&sdk::DTOcclusion, &KDataTypeOcclusion::DataType},
    {&sdk::DTWeight, &KDataTypeWeight::DataType},
    {&sdk::DTIKReachTranslation, &KDataTypeIKReachTranslation::DataType},
    {&sdk::DTIKReachRotation, &KDataTypeIKReachRotation::DataType},
    {&sdk::DTTextureRotation, &KDataTypeTextureRotation::DataType},
};

// Host to SDK, null excepted.
const TypePair kToSdk[] = {
    {&sdk::DTReal, &KDataTypeReal::DataType},
    {&sdk::DTDouble, &KDataTypeNumber::DataType},
    {&sdk::DTInteger, &KDataTypeInteger::DataType},
    {&sdk::DTLongLong, &KDataTypeInt64::DataType},
    {&sdk::DTULongLong, &KDataTypeUInt64::DataType},
    {&sdk::DTAction, &KDataTypeAction::DataType},
    {&sdk::DTIntensity, &KDataTypeIntensity::DataType},
    {&sdk::DTConeAngle, &KDataTypeConeAngle::DataType},
    {&sdk::DTFog, &KDataTypeFog::DataType},
    {&sdk::DTShape, &KDataTypeShape::DataType},
    {&sdk::DTFieldOfView, &KDataTypeFieldOfView::DataType},
    {&sdk::DTFieldOfViewX, &KDataTypeFieldOfViewX::DataType},
    {&sdk::DTFieldOfViewY, &KDataTypeFieldOfViewY::DataType},
    {&sdk::DTOpticalCenterX, &KDataTypeOpticalCenterX::DataType},
    {&sdk::DTOpticalCenterY, &KDataTypeOpticalCenterY::DataType},
    {&sdk::DTRoll, &KDataTypeRoll::DataType},
    {&sdk::DTCameraIndex, &KDataTypeCameraIndex::DataType},
    {&sdk::DTTimeWarp, &KDataTypeTimeWarp::DataType},
    {&sdk::DTVisibility, &KDataTypeVisibility::DataType},
    {&sdk::DTBool, &KDataTypeBool::DataType},
    {&sdk::DTEnum, &KDataTypeEnum::DataType},
    {&sdk::DTOcclusion, &KDataTypeOcclusion::DataType},
    {&sdk::DTWeight, &KDataTypeWeight::DataType},
    {&sdk::DTIKReachTranslation, &KDataTypeIKReachTranslation::DataType},
    {&sdk::DTIKReachRotation, &KDataTypeIKReachRotation::DataType},
    {&sdk::DTTextureRotation, &KDataTypeTextureRotation::DataType},
    {&sdk::DTDouble2, &KDataTypeVector2::DataType},
    {&sdk::DTVector3D, &KDataTypeVector::DataType},
    {&sdk::DTColor3, &KDataTypeColor::DataType},
    {&sdk::DTTranslationUV, &KDataTypeTranslationUV::DataType},
    {&sdk::DTScalingUV, &KDataTypeScalingUV::DataType},
    {&sdk::DTHSB, &KDataTypeColorHSB::DataType},
    {&sdk::DTTranslation, &KDataTypeTranslation::DataType},
    {&sdk::DTRotation, &KDataTypeRotation::DataType},
    {&sdk::DTScaling, &KDataTypeScaling::DataType},
    {&sdk::DTLocalTranslation, &KDataTypeLclTranslation::DataType},
    {&sdk::DTLocalRotation, &KDataTypeLclRotation::DataType},
    {&sdk::DTLocalScaling, &KDataTypeLclScaling::DataType},
    {&sdk::DTOrientation, &KDataTypeOrientation::DataType},
    {&sdk::DTLookAt, &KDataTypeLookAt::DataType},
    {&sdk::DTVector4D, &KDataTypeVector4::DataType},
    {&sdk::DTColor4, &KDataTypeColorAndAlpha::DataType},
    {&sdk::DTQuaternion, &KDataTypeQuaternion::DataType},
    {&sdk::DTLocalQuaternion, &KDataTypeLclQuaternion::DataType},
    {&sdk::DTTime, &KDataTypeTime::DataType},
    {&sdk::DTTimeCode, &KDataTypeTimeCode::DataType},
    {&sdk::DTTranslationMatrix, &KDataTypeMatrixTranslation::DataType},
    {&sdk::DTScalingMatrix, &KDataTypeMatrixScaling::DataType},
    {&sdk::DTRotationMatrix, &KDataTypeMatrixRotation::DataType},
    {&sdk::DTTransformMatrix, &KDataTypeMatrixTransformation::DataType},
    {&sdk::DTFloat, &KDataTypeFloat::DataType},
    {&sdk::DTStringList, &KDataTypeStringList::DataType},
    {&sdk::DTCharPtr, &KDataTypeString::DataType},
    {&sdk::DTCompound, &KDataTypeCompound::DataType},
    {&sdk::DTEvent, &KDataTypeEvent::DataType},
    {&sdk::DTReferenceObject, &KDataTypeObject::DataType},
    {&sdk::DTReferenceProperty, &KDataTypeReference::DataType},
};

// The fallback for SDK types without a row in kToHost, and the only road for a bare type code. It
// answers plain host types: the ones with a meaning of their own, such as colour, translation or
// visibility, are reached only through the table.
const KDataType* HostTypeOfCode(sdk::EZelType code)
{
    switch (code) {
    case sdk::eZelTypeInt64:
        return &KDataTypeInt64::DataType;
    case sdk::eZelTypeUInt64:
        return &KDataTypeUInt64::DataType;
    case sdk::eZelTypeBool:
        return &KDataTypeBool::DataType;
    case sdk::eZelTypeInt:
        return &KDataTypeInteger::DataType;
    case sdk::eZelTypeFloat:
        return &KDataTypeFloat::DataType;
    // A double becomes the host's Number type, just as DTDouble and DTReal do in kToHost;
    // KDataTypeReal takes part only in the host-to-SDK direction.
    case sdk::eZelTypeDouble:
        return &KDataTypeNumber::DataType;
    // Two components is the widest vector answered by code; types of three or four components need
    // a row in the table.
    case sdk::eZelTypeDouble2:
        return &KDataTypeVector2::DataType;
    case sdk::eZelTypeEnum:
        return &KDataTypeEnum::DataType;
    // DTString and DTCharPtr both lead to this host type in the table, so a string known only by
    // its code ends in the same place.
    case sdk::eZelTypeString:
        return &KDataTypeString::DataType;
    case sdk::eZelTypeTime:
        return &KDataTypeTime::DataType;
    case sdk::eZelTypeReference:
        return &KDataTypeReference::DataType;
    // Null is an ordinary answer: ZelAM_ToHostDataType hands it on to its caller, and
    // ZelAM_AddHostDataTypeForCode then leaves its list alone.
    default:
        return nullptr;
    }
}

} // namespace

// Going to the host and back can change the type. DTDouble3 becomes KDataTypeVector, which returns
// as DTVector3D; DTReal becomes KDataTypeNumber, which returns as DTDouble; DTString returns as
// DTCharPtr. A caller that needs the exact SDK type afterwards has to keep it itself.
const KDataType* ZelAM_ToHostDataType(const sdk::KZelDataType& sdkType)
{
    // DTNone has to leave here, because it has no row and would otherwise be looked up by its code
    // like a real type.
    if (sdkType == sdk::DTNone)
        return nullptr;
    // Row order matters only where two listed SDK types compare equal; the upper row then decides.
    for (const TypePair& pair : kToHost)
        if (*pair.mSdk == sdkType)
            return pair.mHost;
    // DTHSB and the four matrix types have rows only in kToSdk, so on this road their code
    // decides, unless one of them equals a type listed above.
    return HostTypeOfCode(sdkType.GetType());
}

// The search is by address and the result is a copy of the table's SDK type, so changing it does
// not touch the shared object.
sdk::KZelDataType ZelAM_ToZelDataType(const KDataType* hostType)
{
    // Null skips the table and ends at DTNone, as an unlisted type does, so the caller cannot tell
    // the two cases apart by the result.
    if (hostType)
        for (const TypePair& pair : kToSdk)
            if (pair.mHost == hostType)
                return *pair.mSdk;
    return sdk::DTNone;
}

// Can be called repeatedly on one list: giving the integer code twice leaves a single
// KDataTypeInteger in it. Entries already in the list are neither moved nor removed.
void ZelAM_AddHostDataTypeForCode(KArrayTemplate<const KDataType*, 0>& list, int typeCode)
{
    // The range is tested on the plain number, before the cast to the enumeration: 23 goes on to
    // the switch, while -1 and 24 leave the list as it was.
    if (typeCode < 0 || typeCode > 23)
        return;
    // Only the code decides: a type made for it matches none of the SDK's own types.
    const KDataType* hostType = HostTypeOfCode(static_cast<sdk::EZelType>(typeCode));
    // Null is tested first so that it never enters the list. A negative index from Find means not
    // present, and what is compared is the host type, not the code.
    if (hostType && list.Find(hostType) < 0)
        list.Add(hostType);
}
