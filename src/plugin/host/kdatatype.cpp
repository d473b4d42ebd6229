/*
 * Defines the single instance of each host data type and the table that lists them. A type is a
 * name, a storage kind and a component count, and the last two decide how many raw bytes a value
 * takes. Types with the same layout, such as Translation and Scaling, remain distinct because a
 * type is known by its address. Name lookup walks the table, so it finds only what is listed
 * there.
 */
#include "plugin/host/kdatatype.h"

#include <cstring>

// Only the number kind scales with the component count; the other kinds have a fixed size or none.
size_t KDataType::GetRawSize() const
{
    switch (mKind) {
    case eNumber:
        // For example, Bool takes 8 bytes, Vector 3 * 8 = 24 and a matrix type 16 * 8 = 128.
        return sizeof(double) * static_cast<size_t>(mComponents);
    case eInt64:
    case eUInt64:
    case eTime:
        return 8;
    case eFloat:
        return sizeof(float);
    // Texts, text lists, references and eNone end up here. A new kind that has a raw value needs
    // its own case, or its size is reported as 0.
    default:
        return 0;
    }
}

// Bool, Integer and Enum values are held as a double, so their raw size is 8 and not that of the
// matching C++ type. The constructor is constexpr and its arguments are constants, so these
// objects are ready before any dynamic initialisation runs.
const KDataType KDataTypeBool::DataType("Bool", KDataType::eNumber, 1);
const KDataType KDataTypeInteger::DataType("Integer", KDataType::eNumber, 1);
// The 64-bit integers have kinds of their own because a double holds whole numbers exactly only up
// to 2^53.
const KDataType KDataTypeInt64::DataType("Int64", KDataType::eInt64, 1);
const KDataType KDataTypeUInt64::DataType("UInt64", KDataType::eUInt64, 1);
// The one type with a 4-byte raw value; Number and Real are doubles of 8 bytes.
const KDataType KDataTypeFloat::DataType("Float", KDataType::eFloat, 1);
const KDataType KDataTypeNumber::DataType("Number", KDataType::eNumber, 1);
const KDataType KDataTypeReal::DataType("Real", KDataType::eNumber, 1);
const KDataType KDataTypeEnum::DataType("Enum", KDataType::eNumber, 1);
// Text kinds carry a component count of 0, and their raw size is 0 whatever the length of the
// text.
const KDataType KDataTypeStringList::DataType("StringList", KDataType::eTextList, 0);
const KDataType KDataTypeString::DataType("String", KDataType::eText, 0);
// Time and TimeCode share one kind and so the same 8-byte raw value; only name and address tell
// them apart.
const KDataType KDataTypeTime::DataType("Time", KDataType::eTime, 1);
const KDataType KDataTypeTimeCode::DataType("TimeCode", KDataType::eTime, 1);
// Compound, Action and Event hold no value, which gives them raw size 0.
const KDataType KDataTypeCompound::DataType("Compound", KDataType::eNone, 0);
const KDataType KDataTypeAction::DataType("Action", KDataType::eNone, 0);
const KDataType KDataTypeEvent::DataType("Event", KDataType::eNone, 0);
const KDataType KDataTypeObject::DataType("Object", KDataType::eReference, 0);
const KDataType KDataTypeReference::DataType("Reference", KDataType::eReference, 0);
// The alpha makes a fourth component: Color takes 24 raw bytes and ColorAndAlpha 32, so a buffer
// sized for one does not fit the other.
const KDataType KDataTypeColor::DataType("Color", KDataType::eNumber, 3);
const KDataType KDataTypeColorAndAlpha::DataType("ColorAndAlpha", KDataType::eNumber, 4);
const KDataType KDataTypeColorHSB::DataType("ColorHSB", KDataType::eNumber, 3);
const KDataType KDataTypeVector2::DataType("Vector2", KDataType::eNumber, 2);
const KDataType KDataTypeVector::DataType("Vector", KDataType::eNumber, 3);
const KDataType KDataTypeVector4::DataType("Vector4", KDataType::eNumber, 4);
const KDataType KDataTypeLclTranslation::DataType("LclTranslation", KDataType::eNumber, 3);
const KDataType KDataTypeLclRotation::DataType("LclRotation", KDataType::eNumber, 3);
const KDataType KDataTypeLclScaling::DataType("LclScaling", KDataType::eNumber, 3);
// Quaternions have four components (32 bytes), while the rotation types beside them have three (24
// bytes).
const KDataType KDataTypeLclQuaternion::DataType("LclQuaternion", KDataType::eNumber, 4);
const KDataType KDataTypeTranslation::DataType("Translation", KDataType::eNumber, 3);
const KDataType KDataTypeRotation::DataType("Rotation", KDataType::eNumber, 3);
const KDataType KDataTypeScaling::DataType("Scaling", KDataType::eNumber, 3);
const KDataType KDataTypeQuaternion::DataType("Quaternion", KDataType::eNumber, 4);
const KDataType KDataTypeOrientation::DataType("Orientation", KDataType::eNumber, 3);
const KDataType KDataTypeLookAt::DataType("LookAt", KDataType::eNumber, 3);
const KDataType KDataTypeIntensity::DataType("Intensity", KDataType::eNumber, 1);
const KDataType KDataTypeConeAngle::DataType("ConeAngle", KDataType::eNumber, 1);
const KDataType KDataTypeFog::DataType("Fog", KDataType::eNumber, 1);
const KDataType KDataTypeShape::DataType("Shape", KDataType::eNumber, 1);
const KDataType KDataTypeFieldOfView::DataType("FieldOfView", KDataType::eNumber, 1);
const KDataType KDataTypeFieldOfViewX::DataType("FieldOfViewX", KDataType::eNumber, 1);
const KDataType KDataTypeFieldOfViewY::DataType("FieldOfViewY", KDataType::eNumber, 1);
const KDataType KDataTypeOpticalCenterX::DataType("OpticalCenterX", KDataType::eNumber, 1);
const KDataType KDataTypeOpticalCenterY::DataType("OpticalCenterY", KDataType::eNumber, 1);
const KDataType KDataTypeRoll::DataType("Roll", KDataType::eNumber, 1);
const KDataType KDataTypeCameraIndex::DataType("CameraIndex", KDataType::eNumber, 1);
const KDataType KDataTypeTimeWarp::DataType("TimeWarp", KDataType::eNumber, 1);
const KDataType KDataTypeVisibility::DataType("Visibility", KDataType::eNumber, 1);
// The UV types have two components, 16 bytes, unlike Translation and Scaling with three.
const KDataType KDataTypeTranslationUV::DataType("TranslationUV", KDataType::eNumber, 2);
const KDataType KDataTypeScalingUV::DataType("ScalingUV", KDataType::eNumber, 2);
const KDataType KDataTypeOcclusion::DataType("Occlusion", KDataType::eNumber, 1);
const KDataType KDataTypeWeight::DataType("Weight", KDataType::eNumber, 1);
// Both IKReach types are single numbers despite the Translation and Rotation in their names, and
// so is TextureRotation below.
const KDataType KDataTypeIKReachTranslation::DataType("IKReachTranslation", KDataType::eNumber, 1);
const KDataType KDataTypeIKReachRotation::DataType("IKReachRotation", KDataType::eNumber, 1);
const KDataType KDataTypeTextureRotation::DataType("TextureRotation", KDataType::eNumber, 1);
// All four matrix types hold 16 doubles, whichever part of a transform they are named after.
const KDataType KDataTypeMatrixTranslation::DataType("MatrixTranslation", KDataType::eNumber, 16);
const KDataType KDataTypeMatrixScaling::DataType("MatrixScaling", KDataType::eNumber, 16);
const KDataType KDataTypeMatrixRotation::DataType("MatrixRotation", KDataType::eNumber, 16);
const KDataType KDataTypeMatrixTransformation::DataType("MatrixTransformation", KDataType::eNumber, 16);

namespace {

// A type defined above but left out here still works through its own static, yet neither
// KDataType_GetAll nor KDataType_Find would report it. The order has no effect on lookup, since no
// two names are equal.
const KDataType* const kAll[] = {
    &KDataTypeBool::DataType,
    &KDataTypeInteger::DataType,
    &KDataTypeInt64::DataType,
    &KDataTypeUInt64::DataType,
    &KDataTypeFloat::DataType,
    &KDataTypeNumber::DataType,
    &KDataTypeReal::DataType,
    &KDataTypeEnum::DataType,
    &KDataTypeStringList::DataType,
    &KDataTypeString::DataType,
    &KDataTypeTime::DataType,
    &KDataTypeTimeCode::DataType,
    &KDataTypeCompound::DataType,
    &KDataTypeAction::DataType,
    &KDataTypeEvent::DataType,
    &KDataTypeObject::DataType,
    &KDataTypeReference::DataType,
    &KDataTypeColor::DataType,
    &KDataTypeColorAndAlpha::DataType,
    &KDataTypeColorHSB::DataType,
    &KDataTypeVector2::DataType,
    &KDataTypeVector::DataType,
    &KDataTypeVector4::DataType,
    &KDataTypeLclTranslation::DataType,
    &KDataTypeLclRotation::DataType,
    &KDataTypeLclScaling::DataType,
    &KDataTypeLclQuaternion::DataType,
    &KDataTypeTranslation::DataType,
    &KDataTypeRotation::DataType,
    &KDataTypeScaling::DataType,
    &KDataTypeQuaternion::DataType,
    &KDataTypeOrientation::DataType,
    &KDataTypeLookAt::DataType,
    &KDataTypeIntensity::DataType,
    &KDataTypeConeAngle::DataType,
    &KDataTypeFog::DataType,
    &KDataTypeShape::DataType,
    &KDataTypeFieldOfView::DataType,
    &KDataTypeFieldOfViewX::DataType,
    &KDataTypeFieldOfViewY::DataType,
    &KDataTypeOpticalCenterX::DataType,
    &KDataTypeOpticalCenterY::DataType,
    &KDataTypeRoll::DataType,
    &KDataTypeCameraIndex::DataType,
    &KDataTypeTimeWarp::DataType,
    &KDataTypeVisibility::DataType,
    &KDataTypeTranslationUV::DataType,
    &KDataTypeScalingUV::DataType,
    &KDataTypeOcclusion::DataType,
    &KDataTypeWeight::DataType,
    &KDataTypeIKReachTranslation::DataType,
    &KDataTypeIKReachRotation::DataType,
    &KDataTypeTextureRotation::DataType,
    &KDataTypeMatrixTranslation::DataType,
    &KDataTypeMatrixScaling::DataType,
    &KDataTypeMatrixRotation::DataType,
    &KDataTypeMatrixTransformation::DataType,
};

} // namespace

const KDataType* const* KDataType_GetAll(int& count)
{
    // The count is taken from the array itself, so a new entry needs no change here. The caller
    // gets a pointer to the static table and must not free it.
    count = static_cast<int>(sizeof(kAll) / sizeof(kAll[0]));
    return kAll;
}

const KDataType* KDataType_Find(const char* name)
{
    // A linear search over whole names: "Vector" does not stop at "Vector2", and "vector" finds
    // nothing.
    for (const KDataType* type : kAll) {
        // A null name is tested before strcmp can see it; it matches no entry, and the result is
        // null.
        if (name && std::strcmp(type->GetName(), name) == 0)
            return type;
    }
    return nullptr;
}
