/*
 * Defines the global data type handles and translates between them, their value types and the type
 * words. The globals start out invalid; KZelTypesInit registers one type per table row with the
 * manager and stores the handle in the row's global, and KZelTypesRelease destroys the registered
 * types and makes the globals invalid again. The lookup tables hold the addresses of the globals,
 * not copies, so they follow both steps without being rebuilt. Lookup by value type is a plain
 * array index, lookup by word a binary search over an order computed at compile time, and the way
 * back to a word a linear scan.
 */
#include "object/kzeldatatype.h"

#include "manager/kzelsdkmanager.h"

#include <array>
#include <cstddef>

namespace zelsdk_2012_0 {

// Has no row in kBuiltInTypes and is const, so it stays invalid throughout; the lookups below
// return it when nothing matches.
const KZelDataType DTNone;
// Every global from here to DTAlias is assigned through its row in kBuiltInTypes. A new one needs
// both the definition here and a row there, or it stays invalid.
KZelDataType DTByte;
KZelDataType DTUByte;
KZelDataType DTShort;
KZelDataType DTUShort;
KZelDataType DTUInteger;
KZelDataType DTLongLong;
KZelDataType DTULongLong;
KZelDataType DTHalfFloat;
KZelDataType DTBool;
KZelDataType DTInteger;
KZelDataType DTFloat;
KZelDataType DTDouble;
KZelDataType DTDouble2;
KZelDataType DTDouble3;
KZelDataType DTDouble4;
KZelDataType DTDouble44;
KZelDataType DTEnum;
KZelDataType DTStringList;
KZelDataType DTTime;
KZelDataType DTTimeCode;
KZelDataType DTReference;
KZelDataType DTString;
KZelDataType DTCharPtr;
KZelDataType DTAction;
KZelDataType DTEvent;
KZelDataType DTCompound;
KZelDataType DTBlob;
KZelDataType DTDistance;
KZelDataType DTDateTime;
KZelDataType DTColor3;
KZelDataType DTColor4;
KZelDataType DTReferenceObject;
KZelDataType DTReferenceProperty;
KZelDataType DTReal;
// Many of the types from here on share a value type and differ only by registered name:
// DTVector3D, DTTranslation and DTRotation are all eZelTypeDouble3. Code that must tell them apart
// has to compare the data types, not the value types.
KZelDataType DTVector3D;
KZelDataType DTVector4D;
KZelDataType DTTranslation;
KZelDataType DTRotation;
KZelDataType DTScaling;
KZelDataType DTQuaternion;
KZelDataType DTLocalTranslation;
KZelDataType DTLocalRotation;
KZelDataType DTLocalScaling;
KZelDataType DTLocalQuaternion;
KZelDataType DTTransformMatrix;
KZelDataType DTTranslationMatrix;
KZelDataType DTRotationMatrix;
KZelDataType DTScalingMatrix;
KZelDataType DTMaterialEmissive;
KZelDataType DTMaterialEmissiveFactor;
KZelDataType DTMaterialAmbient;
KZelDataType DTMaterialAmbientFactor;
KZelDataType DTMaterialDiffuse;
KZelDataType DTMaterialDiffuseFactor;
KZelDataType DTMaterialNormalMap;
KZelDataType DTMaterialBump;
KZelDataType DTMaterialTransparentColor;
KZelDataType DTMaterialTransparencyFactor;
KZelDataType DTMaterialSpecular;
KZelDataType DTMaterialSpecularFactor;
KZelDataType DTMaterialShininess;
KZelDataType DTMaterialReflection;
KZelDataType DTMaterialReflectionFactor;
KZelDataType DTMaterialDisplacement;
KZelDataType DTMaterialVectorDisplacement;
KZelDataType DTMaterialCommonFactor;
KZelDataType DTMaterialCommonTexture;
KZelDataType DTUrl;
KZelDataType DTXRefUrl;
KZelDataType DTLayerElementUndefined;
KZelDataType DTLayerElementNormal;
KZelDataType DTLayerElementBinormal;
KZelDataType DTLayerElementTangent;
KZelDataType DTLayerElementMaterial;
KZelDataType DTLayerElementTexture;
KZelDataType DTLayerElementPolygonGroup;
KZelDataType DTLayerElementUV;
KZelDataType DTLayerElementVertexColor;
KZelDataType DTLayerElementSmoothing;
KZelDataType DTLayerElementCrease;
KZelDataType DTLayerElementHole;
KZelDataType DTLayerElementUserData;
KZelDataType DTLayerElementVisibility;
KZelDataType DTIntensity;
KZelDataType DTConeAngle;
KZelDataType DTFog;
KZelDataType DTShape;
KZelDataType DTFieldOfView;
KZelDataType DTFieldOfViewX;
KZelDataType DTFieldOfViewY;
KZelDataType DTOpticalCenterX;
KZelDataType DTOpticalCenterY;
KZelDataType DTRoll;
KZelDataType DTCameraIndex;
KZelDataType DTTimeWarp;
KZelDataType DTVisibility;
KZelDataType DTVisibilityInheritance;
KZelDataType DTTranslationUV;
KZelDataType DTScalingUV;
KZelDataType DTTextureRotation;
KZelDataType DTHSB;
KZelDataType DTOrientation;
KZelDataType DTLookAt;
KZelDataType DTOcclusion;
KZelDataType DTWeight;
KZelDataType DTIKReachTranslation;
KZelDataType DTIKReachRotation;
KZelDataType DTPresets;
KZelDataType DTStatistics;
KZelDataType DTUnits;
KZelDataType DTWarning;
KZelDataType DTWeb;
KZelDataType DTTextLine;
KZelDataType DTAlias;

namespace {

// One type to register: where its handle is stored, the name it is registered under and its value
// type.
struct BuiltInType
{
    // Points to a non-const global because init and release assign through it, although the rows
    // themselves are const.
    KZelDataType* mGlobal;
    // The name given to the registry, which can differ from the type word in kFormatNames:
    // DTDouble is registered as "Number", but its word is "double".
    const char* mName;
    EZelType mType;
};

// Registration order is part of the interface: the registry's indexes follow it.
const BuiltInType kBuiltInTypes[] = {
    {&DTByte, "Byte", eZelTypeChar},
    {&DTUByte, "UByte", eZelTypeUChar},
    {&DTShort, "Short", eZelTypeShort},
    {&DTUShort, "UShort", eZelTypeUShort},
    {&DTUInteger, "UInteger", eZelTypeUInt},
    {&DTLongLong, "LongLong", eZelTypeInt64},
    {&DTULongLong, "ULongLong", eZelTypeUInt64},
    {&DTHalfFloat, "HalfFloat", eZelTypeHalfFloat},
    {&DTBool, "Bool", eZelTypeBool},
    {&DTInteger, "Integer", eZelTypeInt},
    {&DTFloat, "Float", eZelTypeFloat},
    {&DTDouble, "Number", eZelTypeDouble},
    {&DTDouble2, "Vector2", eZelTypeDouble2},
    {&DTDouble3, "Vector", eZelTypeDouble3},
    {&DTDouble4, "Vector4", eZelTypeDouble4},
    {&DTDouble44, "Matrix", eZelTypeDouble44},
    {&DTEnum, "Enum", eZelTypeEnum},
    {&DTStringList, "stringlist", eZelTypeEnum},
    {&DTTime, "Time", eZelTypeTime},
    {&DTTimeCode, "TimeCode", eZelTypeDouble3},
    {&DTReference, "Reference", eZelTypeReference},
    {&DTString, "KString", eZelTypeString},
    {&DTCharPtr, "charptr", eZelTypeString},
    {&DTAction, "Action", eZelTypeBool},
    {&DTEvent, "event", eZelTypeNone},
    {&DTCompound, "Compound", eZelTypeNone},
    {&DTBlob, "Blob", eZelTypeBlob},
    {&DTDistance, "Distance", eZelTypeDistance},
    {&DTDateTime, "DateTime", eZelTypeDateTime},
    {&DTColor3, "Color", eZelTypeDouble3},
    {&DTColor4, "ColorAndAlpha", eZelTypeDouble4},
    {&DTReferenceObject, "object", eZelTypeReference},
    {&DTReferenceProperty, "ReferenceProperty", eZelTypeReference},
    {&DTReal, "Real", eZelTypeDouble},
    {&DTVector3D, "Vector3D", eZelTypeDouble3},
    {&DTVector4D, "Vector4D", eZelTypeDouble4},
    {&DTTranslation, "Translation", eZelTypeDouble3},
    {&DTRotation, "Rotation", eZelTypeDouble3},
    {&DTScaling, "Scaling", eZelTypeDouble3},
    {&DTQuaternion, "Quaternion", eZelTypeDouble4},
    {&DTLocalTranslation, "Lcl Translation", eZelTypeDouble3},
    {&DTLocalRotation, "Lcl Rotation", eZelTypeDouble3},
    {&DTLocalScaling, "Lcl Scaling", eZelTypeDouble3},
    {&DTLocalQuaternion, "Lcl Quaternion", eZelTypeDouble4},
    {&DTTransformMatrix, "Matrix Transformation", eZelTypeDouble44},
    {&DTTranslationMatrix, "Matrix Translation", eZelTypeDouble44},
    {&DTRotationMatrix, "Matrix Rotation", eZelTypeDouble44},
    {&DTScalingMatrix, "Matrix Scaling", eZelTypeDouble44},
    {&DTMaterialEmissive, "Emissive", eZelTypeDouble3},
    {&DTMaterialEmissiveFactor, "EmissiveFactor", eZelTypeDouble},
    {&DTMaterialAmbient, "Ambient", eZelTypeDouble3},
    {&DTMaterialAmbientFactor, "AmbientFactor", eZelTypeDouble},
    {&DTMaterialDiffuse, "Diffuse", eZelTypeDouble3},
    {&DTMaterialDiffuseFactor, "DiffuseFactor", eZelTypeDouble},
    {&DTMaterialNormalMap, "NormalMap", eZelTypeDouble3},
    {&DTMaterialBump, "Bump", eZelTypeDouble},
    {&DTMaterialTransparentColor, "Transparent", eZelTypeDouble3},
    {&DTMaterialTransparencyFactor, "TransparencyFactor", eZelTypeDouble},
    {&DTMaterialSpecular, "Specular", eZelTypeDouble3},
    {&DTMaterialSpecularFactor, "SpecularFactor", eZelTypeDouble},
    {&DTMaterialShininess, "Shininess", eZelTypeDouble},
    {&DTMaterialReflection, "Reflection", eZelTypeDouble3},
    {&DTMaterialReflectionFactor, "ReflectionFactor", eZelTypeDouble},
    {&DTMaterialDisplacement, "Displacement", eZelTypeDouble3},
    {&DTMaterialVectorDisplacement, "VectorDisplacement", eZelTypeDouble3},
    {&DTMaterialCommonFactor, "Unknown Factor", eZelTypeDouble},
    {&DTMaterialCommonTexture, "Unknown texture", eZelTypeDouble3},
    {&DTUrl, "Url", eZelTypeString},
    {&DTXRefUrl, "XRefUrl", eZelTypeString},
    {&DTLayerElementUndefined, "LayerElementUndefined", eZelTypeNone},
    {&DTLayerElementNormal, "LayerElementNormal", eZelTypeDouble4},
    {&DTLayerElementBinormal, "LayerElementBinormal", eZelTypeDouble4},
    {&DTLayerElementTangent, "LayerElementTangent", eZelTypeDouble4},
    {&DTLayerElementMaterial, "LayerElementMaterial", eZelTypeReference},
    {&DTLayerElementTexture, "LayerElementTexture", eZelTypeReference},
    {&DTLayerElementPolygonGroup, "LayerElementPolygonGroup", eZelTypeInt},
    {&DTLayerElementUV, "LayerElementUV", eZelTypeDouble2},
    {&DTLayerElementVertexColor, "LayerElementVertexColor", eZelTypeDouble4},
    {&DTLayerElementSmoothing, "LayerElementSmoothing", eZelTypeInt},
    {&DTLayerElementCrease, "LayerElementCrease", eZelTypeDouble},
    {&DTLayerElementHole, "LayerElementHole", eZelTypeBool},
    {&DTLayerElementUserData, "LayerElementUserData", eZelTypeReference},
    {&DTLayerElementVisibility, "LayerElementVisibility", eZelTypeBool},
    {&DTIntensity, "Intensity", eZelTypeDouble},
    {&DTConeAngle, "Cone angle", eZelTypeDouble},
    {&DTFog, "Fog", eZelTypeDouble},
    {&DTShape, "Shape", eZelTypeDouble},
    {&DTFieldOfView, "FieldOfView", eZelTypeDouble},
    {&DTFieldOfViewX, "FieldOfViewX", eZelTypeDouble},
    {&DTFieldOfViewY, "FieldOfViewY", eZelTypeDouble},
    {&DTOpticalCenterX, "OpticalCenterX", eZelTypeDouble},
    {&DTOpticalCenterY, "OpticalCenterY", eZelTypeDouble},
    {&DTRoll, "Roll", eZelTypeDouble},
    {&DTCameraIndex, "Camera Index", eZelTypeInt},
    {&DTTimeWarp, "TimeWarp", eZelTypeDouble},
    {&DTVisibility, "Visibility", eZelTypeDouble},
    {&DTVisibilityInheritance, "Visibility Inheritance", eZelTypeBool},
    {&DTTranslationUV, "Translation UV", eZelTypeDouble3},
    {&DTScalingUV, "Scaling UV", eZelTypeDouble3},
    {&DTTextureRotation, "TextureRotation", eZelTypeDouble3},
    {&DTHSB, "HSB", eZelTypeDouble3},
    {&DTOrientation, "Orientation", eZelTypeDouble3},
    {&DTLookAt, "Look at", eZelTypeDouble3},
    {&DTOcclusion, "Occlusion", eZelTypeDouble},
    {&DTWeight, "Weight", eZelTypeDouble},
    {&DTIKReachTranslation, "IK Reach Translation", eZelTypeDouble},
    {&DTIKReachRotation, "IK Reach Rotation", eZelTypeDouble},
    {&DTPresets, "Presets", eZelTypeEnum},
    {&DTStatistics, "Statistics", eZelTypeString},
    {&DTUnits, "Units", eZelTypeString},
    {&DTWarning, "Warning", eZelTypeString},
    {&DTWeb, "Web", eZelTypeString},
    {&DTTextLine, "TextLine", eZelTypeString},
    {&DTAlias, "Alias", eZelTypeEnum},
};

// Indexed directly by EZelType, so the order must follow the enum's values. Each value type gets
// one plain representative: eZelTypeDouble3 leads to DTDouble3, not to DTColor3 or DTTranslation.
// A new value type needs its entry here, because a slot without an initializer would be a null
// pointer that GetZelDataType dereferences.
const KZelDataType* const kBasicTypes[kZelTypeCount] = {
    &DTNone,     &DTByte,   &DTUByte,   &DTShort,  &DTUShort,    &DTUInteger, &DTLongLong, &DTULongLong,
    &DTHalfFloat, &DTBool,  &DTInteger, &DTFloat,  &DTDouble,     &DTDouble2,  &DTDouble3,  &DTDouble4,
    &DTDouble44, &DTEnum,   &DTString,  &DTTime,   &DTReference,  &DTBlob,     &DTDistance, &DTDateTime,
};

// Ties a data type to the word used for it. Not every built-in type has a row; those without one,
// such as DTUrl, get their word through mValueType.
struct FormatName
{
    // Read at the time of the lookup, so it yields whatever handle the global holds then,
    // including an invalid one before KZelTypesInit.
    const KZelDataType* mType;
    // Returned to callers as it is, so it must be a string literal or other storage that lasts for
    // the whole run.
    const char* mName;
    EZelType mValueType; // the registered type of mType, known also while it is invalid
};

// Searched in this order when a data type asks for its type word.
constexpr FormatName kFormatNames[] = {
    {&DTByte, "Byte", eZelTypeChar},
    {&DTUByte, "UByte", eZelTypeUChar},
    {&DTShort, "Short", eZelTypeShort},
    {&DTUShort, "UShort", eZelTypeUShort},
    {&DTUInteger, "UInteger", eZelTypeUInt},
    {&DTLongLong, "LongLong", eZelTypeInt64},
    {&DTULongLong, "ULongLong", eZelTypeUInt64},
    {&DTHalfFloat, "HalfFloat", eZelTypeHalfFloat},
    {&DTAction, "Action", eZelTypeBool},
    {&DTBool, "bool", eZelTypeBool},
    {&DTInteger, "int", eZelTypeInt},
    {&DTColor3, "ColorRGB", eZelTypeDouble3},
    {&DTColor4, "ColorRGBA", eZelTypeDouble4},
    {&DTTime, "KTime", eZelTypeTime},
    {&DTTimeCode, "KTimeCode", eZelTypeDouble3},
    {&DTEnum, "enum", eZelTypeEnum},
    {&DTDouble, "double", eZelTypeDouble},
    {&DTDouble2, "Vector2D", eZelTypeDouble2},
    {&DTDouble3, "Vector3D", eZelTypeDouble3},
    {&DTDouble4, "Vector4D", eZelTypeDouble4},
    {&DTReferenceProperty, "ReferenceProperty", eZelTypeReference},
    {&DTString, "KString", eZelTypeString},
    {&DTReferenceObject, "object", eZelTypeReference},
    {&DTEvent, "event", eZelTypeNone},
    {&DTStringList, "stringlist", eZelTypeEnum},
    {&DTFloat, "float", eZelTypeFloat},
    {&DTCharPtr, "charptr", eZelTypeString},
    {&DTBlob, "Blob", eZelTypeBlob},
    {&DTDouble44, "matrix4x4", eZelTypeDouble44},
    {&DTCompound, "Compound", eZelTypeNone},
    {&DTDistance, "Distance", eZelTypeDistance},
    {&DTPresets, "Presets", eZelTypeEnum},
    {&DTStatistics, "Statistics", eZelTypeString},
    {&DTUnits, "Units", eZelTypeString},
    {&DTWarning, "Warning", eZelTypeString},
    {&DTDateTime, "DateTime", eZelTypeDateTime},
    {&DTWeb, "Web", eZelTypeString},
    {&DTTextLine, "TextLine", eZelTypeString},
    {&DTAlias, "Alias", eZelTypeEnum},
    {&DTVisibilityInheritance, "Visibility Inheritance", eZelTypeBool},
};

// Changes only A to Z and passes other bytes through, so the result does not depend on the locale.
// It is constexpr because the sort below runs at compile time, where the library's tolower cannot
// be used.
constexpr char LowerAscii(char c) { return c >= 'A' && c <= 'Z' ? static_cast<char>(c - 'A' + 'a') : c; }

// Returns -1, 0 or 1 for the order of two words without regard to ASCII case. Both must be
// non-null and null-terminated.
constexpr int CompareNoCase(const char* left, const char* right)
{
    for (;; ++left, ++right) {
        // Compared as unsigned, so bytes above 127 sort after ASCII whether or not plain char is
        // signed.
        const unsigned char a = static_cast<unsigned char>(LowerAscii(*left));
        const unsigned char b = static_cast<unsigned char>(LowerAscii(*right));
        // Testing a alone for the terminator is enough, since both are equal when that test
        // matters. A word that is a prefix of the other sorts first: "KTime" against "KTimeCode"
        // meets 0 against 'c' and gives -1.
        if (a != b || a == 0)
            return a < b ? -1 : (a > b ? 1 : 0);
    }
}

constexpr size_t kFormatNameCount = sizeof(kFormatNames) / sizeof(kFormatNames[0]);

// The format table's indexes in case-insensitive name order, for the binary search.
constexpr std::array<int, kFormatNameCount> SortFormatNames()
{
    std::array<int, kFormatNameCount> order{};
    for (size_t i = 0; i < kFormatNameCount; ++i) {
        // Insertion sort: the slots before i are already in order, larger names move up one slot,
        // and i drops into the gap. With the first three rows, Byte and UByte give 0, 1; then
        // Short moves UByte up and the order becomes 0, 2, 1.
        size_t j = i;
        for (; j > 0 && CompareNoCase(kFormatNames[order[j - 1]].mName, kFormatNames[i].mName) > 0; --j)
            order[j] = order[j - 1];
        order[j] = static_cast<int>(i);
    }
    return order;
}

// Sorts indexes rather than the rows, because ZelDataTypeToFormatPropertyType relies on the order
// in which kFormatNames is written.
constexpr std::array<int, kFormatNameCount> kFormatNameOrder = SortFormatNames();

// Looks only at neighbours, which suffices because the sorted order puts equal words next to each
// other.
constexpr bool NamesAreDistinct()
{
    for (size_t i = 1; i < kFormatNameCount; ++i) {
        if (CompareNoCase(kFormatNames[kFormatNameOrder[i - 1]].mName, kFormatNames[kFormatNameOrder[i]].mName) == 0)
            return false;
    }
    return true;
}

// With two equal words the binary search would return whichever it happened to probe first. Adding
// a row named "Bool", for example, stops the build because "bool" is already there.
static_assert(NamesAreDistinct(), "a type word found without regard to case must name one data type");

} // namespace

// A null name creates nothing and returns an invalid type; otherwise the new type wraps the handle
// made from the name and value type.
KZelDataType KZelDataType::Create(const char* name, EZelType type)
{
    if (!name)
        return KZelDataType();
    return KZelDataType(KZelPropertyHandle::Create(name, type));
}

// Works like the overload above, but passes the base's handle instead of a value type, so the new
// type is derived from an existing one.
KZelDataType KZelDataType::Create(const char* name, const KZelDataType& base)
{
    if (!name)
        return KZelDataType();
    return KZelDataType(KZelPropertyHandle::Create(name, base.mTypeInfoHandle));
}

// Acts only when the handle reports that it is a root. Other copies of the same type are not reset
// by this, which is why KZelTypesRelease clears the globals itself.
void KZelDataType::Destroy()
{
    if (mTypeInfoHandle.IsRoot())
        mTypeInfoHandle.Destroy();
}

// Registers the rows in table order and returns false if at least one type came out invalid. A
// failure does not end the loop, so every global is still assigned, and nothing already registered
// is undone.
bool KZelTypesInit(KZelSdkManager& manager)
{
    bool complete = true;
    for (const BuiltInType& row : kBuiltInTypes) {
        *row.mGlobal = manager.CreateZelDataType(row.mName, row.mType);
        // Once false, this stays false. The creation stands in its own statement above, so the
        // short-circuit cannot skip it.
        complete = complete && row.mGlobal->Valid();
    }
    return complete;
}

// Walks the manager's registry rather than the table, so types registered in addition to the
// built-in ones are destroyed too. The globals are reset only after that.
void KZelTypesRelease(KZelSdkManager& manager)
{
    // Destroy works on the local copy's handle and does not call the manager, so the loop removes
    // no entries and the indexes keep their meaning.
    for (int i = 0; i < manager.GetZelDataTypeCount(); ++i) {
        KZelDataType registered = manager.GetZelDataType(i);
        registered.Destroy();
    }
    // Invalid rather than naming freed pages until the next first manager.
    for (const BuiltInType& row : kBuiltInTypes)
        *row.mGlobal = KZelDataType();
}

// Returns a reference to the global itself, so what the caller sees changes with KZelTypesInit and
// KZelTypesRelease.
const KZelDataType& GetZelDataType(EZelType type)
{
    // The conversion to a signed int lets one check reject both negative values and those from
    // kZelTypeCount upwards; either gives DTNone.
    const int index = static_cast<int>(type);
    return index >= 0 && index < kZelTypeCount ? *kBasicTypes[index] : DTNone;
}

// Tries the exact data type first and falls back to the value type, so a type without a row of its
// own still gets a usable word.
const char* ZelDataTypeToFormatPropertyType(const KZelDataType& type)
{
    // Invalid types skip this pass: before KZelTypesInit the table's globals are invalid as well,
    // and a comparison with them would say nothing about the type.
    if (type.Valid()) {
        for (const FormatName& entry : kFormatNames) {
            if (*entry.mType == type)
                return entry.mName;
        }
    }
    // The first row with the value type wins, so moving rows in kFormatNames can change the
    // result. DTUrl has no row, but its eZelTypeString reaches "KString" before "charptr" or
    // "Statistics".
    const EZelType valueType = type.GetType();
    for (const FormatName& entry : kFormatNames) {
        if (entry.mValueType == valueType)
            return entry.mName;
    }
    // Every value type used in kBuiltInTypes occurs in the format table, so this is left for
    // values outside that set.
    return "unknown";
}

// Finds the data type of a type word in any letter case; null and unmatched words give DTNone. It
// knows the words of kFormatNames, not the registered names: "Number" finds nothing, and
// "Vector3D" gives DTDouble3 rather than DTVector3D.
const KZelDataType& FormatPropertyTypeToZelDataType(const char* name)
{
    if (!name)
        return DTNone;
    // A match, if there is one, lies in the half-open range from low up to but excluding high. For
    // "INT" among the 40 rows, the search probes sorted slots 20, 10, 15, 18, 17 and 16, where
    // "int" yields DTInteger.
    size_t low = 0;
    size_t high = kFormatNameCount;
    while (low < high) {
        const size_t middle = (low + high) / 2;
        const FormatName& entry = kFormatNames[kFormatNameOrder[middle]];
        const int order = CompareNoCase(entry.mName, name);
        if (order == 0)
            return *entry.mType;
        // A negative order means the entry sorts before the name, so middle itself is ruled out.
        // Leaving out the + 1 would loop forever once low and middle are equal.
        if (order < 0)
            low = middle + 1;
        else
            high = middle;
    }
    return DTNone;
}

} // namespace zelsdk_2012_0
