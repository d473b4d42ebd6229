/*
 * Checks the data type registry that a manager holds: its order, names, value types, lookups by
 * name and by value type, and the separate set of words used for types in the file format. Static
 * tables pair each global type with what is expected of it, and the tests walk those tables
 * against the manager that the fixture supplies. The tables hold pointers to the globals, since
 * they are built before a manager exists and a copy made then would stay invalid. The later tests
 * create types directly and through the manager, which shows that only the second way adds to the
 * registry. Exact counts such as 114 rely on each test starting with nothing but the built-in
 * types.
 */
#include "../support/managerfixture.h"

#include "manager/kzelsdkmanager.h"
#include "object/kzeldatatype.h"

#include <gtest/gtest.h>

#include <cctype>
#include <string>

using namespace zelsdk_2012_0;

namespace {

// Taken while no manager exists: a copy never follows its global.
const KZelDataType sBoolCopiedAtLoad = DTBool;

// One expected registry entry; its position in the table is the index it must have in the
// registry.
struct Registered
{
    // Dereferenced only inside a test, when the manager has given the global its value.
    const KZelDataType* mGlobal;
    const char* mName;
    // Does not identify a row, because several types share a value type: both Enum and stringlist
    // have 17, and Vector, Color and Translation all have 14.
    int mType;
};

// The registry's order, names and value types.
const Registered kRegistered[] = {
    {&DTByte, "Byte", 1}, {&DTUByte, "UByte", 2}, {&DTShort, "Short", 3}, {&DTUShort, "UShort", 4},
    {&DTUInteger, "UInteger", 5}, {&DTLongLong, "LongLong", 6}, {&DTULongLong, "ULongLong", 7},
    {&DTHalfFloat, "HalfFloat", 8}, {&DTBool, "Bool", 9}, {&DTInteger, "Integer", 10}, {&DTFloat, "Float", 11},
    {&DTDouble, "Number", 12}, {&DTDouble2, "Vector2", 13}, {&DTDouble3, "Vector", 14}, {&DTDouble4, "Vector4", 15},
    {&DTDouble44, "Matrix", 16}, {&DTEnum, "Enum", 17}, {&DTStringList, "stringlist", 17}, {&DTTime, "Time", 19},
    {&DTTimeCode, "TimeCode", 14}, {&DTReference, "Reference", 20}, {&DTString, "KString", 18},
    {&DTCharPtr, "charptr", 18}, {&DTAction, "Action", 9}, {&DTEvent, "event", 0}, {&DTCompound, "Compound", 0},
    {&DTBlob, "Blob", 21}, {&DTDistance, "Distance", 22}, {&DTDateTime, "DateTime", 23}, {&DTColor3, "Color", 14},
    {&DTColor4, "ColorAndAlpha", 15}, {&DTReferenceObject, "object", 20},
    {&DTReferenceProperty, "ReferenceProperty", 20}, {&DTReal, "Real", 12}, {&DTVector3D, "Vector3D", 14},
    {&DTVector4D, "Vector4D", 15}, {&DTTranslation, "Translation", 14}, {&DTRotation, "Rotation", 14},
    {&DTScaling, "Scaling", 14}, {&DTQuaternion, "Quaternion", 15}, {&DTLocalTranslation, "Lcl Translation", 14},
    {&DTLocalRotation, "Lcl Rotation", 14}, {&DTLocalScaling, "Lcl Scaling", 14},
    {&DTLocalQuaternion, "Lcl Quaternion", 15}, {&DTTransformMatrix, "Matrix Transformation", 16},
    {&DTTranslationMatrix, "Matrix Translation", 16}, {&DTRotationMatrix, "Matrix Rotation", 16},
    {&DTScalingMatrix, "Matrix Scaling", 16}, {&DTMaterialEmissive, "Emissive", 14},
    {&DTMaterialEmissiveFactor, "EmissiveFactor", 12}, {&DTMaterialAmbient, "Ambient", 14},
    {&DTMaterialAmbientFactor, "AmbientFactor", 12}, {&DTMaterialDiffuse, "Diffuse", 14},
    {&DTMaterialDiffuseFactor, "DiffuseFactor", 12}, {&DTMaterialNormalMap, "NormalMap", 14},
    {&DTMaterialBump, "Bump", 12}, {&DTMaterialTransparentColor, "Transparent", 14},
    {&DTMaterialTransparencyFactor, "TransparencyFactor", 12}, {&DTMaterialSpecular, "Specular", 14},
    {&DTMaterialSpecularFactor, "SpecularFactor", 12}, {&DTMaterialShininess, "Shininess", 12},
    {&DTMaterialReflection, "Reflection", 14}, {&DTMaterialReflectionFactor, "ReflectionFactor", 12},
    {&DTMaterialDisplacement, "Displacement", 14}, {&DTMaterialVectorDisplacement, "VectorDisplacement", 14},
    {&DTMaterialCommonFactor, "Unknown Factor", 12}, {&DTMaterialCommonTexture, "Unknown texture", 14},
    {&DTUrl, "Url", 18}, {&DTXRefUrl, "XRefUrl", 18}, {&DTLayerElementUndefined, "LayerElementUndefined", 0},
    {&DTLayerElementNormal, "LayerElementNormal", 15}, {&DTLayerElementBinormal, "LayerElementBinormal", 15},
    {&DTLayerElementTangent, "LayerElementTangent", 15}, {&DTLayerElementMaterial, "LayerElementMaterial", 20},
    {&DTLayerElementTexture, "LayerElementTexture", 20},
    {&DTLayerElementPolygonGroup, "LayerElementPolygonGroup", 10}, {&DTLayerElementUV, "LayerElementUV", 13},
    {&DTLayerElementVertexColor, "LayerElementVertexColor", 15},
    {&DTLayerElementSmoothing, "LayerElementSmoothing", 10}, {&DTLayerElementCrease, "LayerElementCrease", 12},
    {&DTLayerElementHole, "LayerElementHole", 9}, {&DTLayerElementUserData, "LayerElementUserData", 20},
    {&DTLayerElementVisibility, "LayerElementVisibility", 9}, {&DTIntensity, "Intensity", 12},
    {&DTConeAngle, "Cone angle", 12}, {&DTFog, "Fog", 12}, {&DTShape, "Shape", 12},
    {&DTFieldOfView, "FieldOfView", 12}, {&DTFieldOfViewX, "FieldOfViewX", 12},
    {&DTFieldOfViewY, "FieldOfViewY", 12}, {&DTOpticalCenterX, "OpticalCenterX", 12},
    {&DTOpticalCenterY, "OpticalCenterY", 12}, {&DTRoll, "Roll", 12}, {&DTCameraIndex, "Camera Index", 10},
    {&DTTimeWarp, "TimeWarp", 12}, {&DTVisibility, "Visibility", 12},
    {&DTVisibilityInheritance, "Visibility Inheritance", 9}, {&DTTranslationUV, "Translation UV", 14},
    {&DTScalingUV, "Scaling UV", 14}, {&DTTextureRotation, "TextureRotation", 14}, {&DTHSB, "HSB", 14},
    {&DTOrientation, "Orientation", 14}, {&DTLookAt, "Look at", 14}, {&DTOcclusion, "Occlusion", 12},
    {&DTWeight, "Weight", 12}, {&DTIKReachTranslation, "IK Reach Translation", 12},
    {&DTIKReachRotation, "IK Reach Rotation", 12}, {&DTPresets, "Presets", 17}, {&DTStatistics, "Statistics", 18},
    {&DTUnits, "Units", 18}, {&DTWarning, "Warning", 18}, {&DTWeb, "Web", 18}, {&DTTextLine, "TextLine", 18},
    {&DTAlias, "Alias", 17},
};

// Pairs a type with a format word. The main table expects the pair to hold in both directions,
// while the fallback table further down uses the same struct for type to word only.
struct FormatName
{
    const KZelDataType* mType;
    const char* mName;
};

// These words are a different set from the registry names. DTDouble is "Number" in the registry
// but "double" here, and "Vector3D" here means DTDouble3, although the registry gives that name to
// DTVector3D. Where rows share a value type, the earlier one supplies the word for unlisted types:
// Action stands before bool, so an unlisted type of value type 9 is written as "Action".
const FormatName kFormatNames[] = {
    {&DTByte, "Byte"}, {&DTUByte, "UByte"}, {&DTShort, "Short"}, {&DTUShort, "UShort"}, {&DTUInteger, "UInteger"},
    {&DTLongLong, "LongLong"}, {&DTULongLong, "ULongLong"}, {&DTHalfFloat, "HalfFloat"}, {&DTAction, "Action"},
    {&DTBool, "bool"}, {&DTInteger, "int"}, {&DTColor3, "ColorRGB"}, {&DTColor4, "ColorRGBA"}, {&DTTime, "KTime"},
    {&DTTimeCode, "KTimeCode"}, {&DTEnum, "enum"}, {&DTDouble, "double"}, {&DTDouble2, "Vector2D"},
    {&DTDouble3, "Vector3D"}, {&DTDouble4, "Vector4D"}, {&DTReferenceProperty, "ReferenceProperty"},
    {&DTString, "KString"}, {&DTReferenceObject, "object"}, {&DTEvent, "event"}, {&DTStringList, "stringlist"},
    {&DTFloat, "float"}, {&DTCharPtr, "charptr"}, {&DTBlob, "Blob"}, {&DTDouble44, "matrix4x4"},
    {&DTCompound, "Compound"}, {&DTDistance, "Distance"}, {&DTPresets, "Presets"}, {&DTStatistics, "Statistics"},
    {&DTUnits, "Units"}, {&DTWarning, "Warning"}, {&DTDateTime, "DateTime"}, {&DTWeb, "Web"},
    {&DTTextLine, "TextLine"}, {&DTAlias, "Alias"}, {&DTVisibilityInheritance, "Visibility Inheritance"},
};

// Returns a copy of the text with each character passed through the given function. Callers use
// c_str() on the temporary within the same expression, which keeps the buffer alive for the
// lookup.
std::string Recased(const char* text, int (*change)(int))
{
    std::string result(text);
    // The character goes through unsigned char because toupper and tolower are undefined for
    // negative values other than EOF, and plain char may be signed.
    for (char& c : result)
        c = static_cast<char>(change(static_cast<unsigned char>(c)));
    return result;
}

using DataTypes = zeltest::ManagerTest;

} // namespace

TEST_F(DataTypes, RegistryHoldsTheBuiltInTypesInOrder)
{
    // This and the next check are assertions that end the test, because the loop indexes both the
    // registry and the table up to 113. A new built-in type needs a new row and a change to each
    // 114 here.
    ASSERT_EQ(KZelSdkManager::GetZelDataTypeCount(), 114);
    ASSERT_EQ(sizeof(kRegistered) / sizeof(kRegistered[0]), 114u);
    for (int i = 0; i < 114; ++i) {
        const Registered& row = kRegistered[i];
        SCOPED_TRACE(row.mName);
        const KZelDataType& entry = mManager->GetZelDataType(i);
        // Checked apart from equality because invalid types can compare equal: the out-of-range
        // lookups below equal DTNone, which is itself invalid.
        EXPECT_TRUE(entry.Valid());
        EXPECT_EQ(entry, *row.mGlobal);
        EXPECT_STREQ(entry.GetName(), row.mName);
        EXPECT_EQ(entry.GetType(), static_cast<EZelType>(row.mType));
        // Lookup by name ignores case, so "LCL TRANSLATION" and "lcl translation" both find
        // DTLocalTranslation. It also proves that no two built-in names differ only in case, since
        // the later one would then find the earlier type.
        EXPECT_EQ(mManager->GetZelDataTypeFromName(Recased(row.mName, &std::toupper).c_str()), *row.mGlobal);
        EXPECT_EQ(mManager->GetZelDataTypeFromName(Recased(row.mName, &std::tolower).c_str()), *row.mGlobal);
    }
    // The indices just outside the valid range of 0 to 113 give DTNone rather than failing.
    EXPECT_EQ(mManager->GetZelDataType(-1), DTNone);
    EXPECT_EQ(mManager->GetZelDataType(114), DTNone);
}

TEST_F(DataTypes, UnknownNamesGiveNone)
{
    // Apart from case, the whole name must match: a doubled space, an added letter or a leading
    // space is enough to miss. "double" and "Vector2D" are format words, which this lookup does
    // not know.
    for (const char* name : {"Lcl  Translation", "Numbers", "", "double", "Vector2D", " Bool"})
        EXPECT_EQ(mManager->GetZelDataTypeFromName(name), DTNone) << name;
    EXPECT_EQ(mManager->GetZelDataTypeFromName(nullptr), DTNone);
    EXPECT_FALSE(DTNone.Valid());
    // An invalid type still answers with an empty string, not null, so its name can go straight to
    // string functions.
    EXPECT_STREQ(DTNone.GetName(), "");
    EXPECT_EQ(DTNone.GetType(), eZelTypeNone);
}

TEST_F(DataTypes, EachValueTypeHasItsBasicDataType)
{
    // Indexed by value type, so position 12 holds DTDouble. The loop below reads up to
    // kZelTypeCount, so a new value type needs its row here at the matching position.
    const KZelDataType* const expected[] = {
        &DTNone,      &DTByte,    &DTUByte,   &DTShort,     &DTUShort, &DTUInteger, &DTLongLong, &DTULongLong,
        &DTHalfFloat, &DTBool,    &DTInteger, &DTFloat,     &DTDouble, &DTDouble2,  &DTDouble3,  &DTDouble4,
        &DTDouble44,  &DTEnum,    &DTString,  &DTTime,      &DTReference, &DTBlob,  &DTDistance, &DTDateTime,
    };
    for (int type = 0; type < kZelTypeCount; ++type) {
        EXPECT_EQ(GetZelDataType(static_cast<EZelType>(type)), *expected[type]) << type;
        if (type != eZelTypeNone) {
            EXPECT_EQ(GetZelDataType(static_cast<EZelType>(type)).GetType(), type);
        }
    }
    // Many types share this value type, among them Real and Intensity; the basic one is the one
    // registered as "Number".
    EXPECT_STREQ(GetZelDataType(eZelTypeDouble).GetName(), "Number");
    // The first value past the end and a negative one are both turned away with DTNone.
    EXPECT_EQ(GetZelDataType(static_cast<EZelType>(kZelTypeCount)), DTNone);
    EXPECT_EQ(GetZelDataType(static_cast<EZelType>(-1)), DTNone);
}

TEST_F(DataTypes, FormatNamesMapBothWays)
{
    for (const FormatName& row : kFormatNames) {
        SCOPED_TRACE(row.mName);
        // Writing gives the word in its exact case, while reading it back accepts any case.
        EXPECT_STREQ(ZelDataTypeToFormatPropertyType(*row.mType), row.mName);
        EXPECT_EQ(FormatPropertyTypeToZelDataType(row.mName), *row.mType);
        EXPECT_EQ(FormatPropertyTypeToZelDataType(Recased(row.mName, &std::toupper).c_str()), *row.mType);
        EXPECT_EQ(FormatPropertyTypeToZelDataType(Recased(row.mName, &std::tolower).c_str()), *row.mType);
    }
    // Unlisted types take the word of the first listed type of their value type.
    KZelDataType custom = mManager->CreateZelDataType("Custom Text", eZelTypeString);
    // DTVector3D has value type 14, shared by the listed DTColor3, DTTimeCode and DTDouble3.
    // DTColor3 is listed first, so the word is "ColorRGB". The mapping therefore loses detail:
    // reading that word back gives DTColor3, not DTVector3D. DTNone gets "event" because both have
    // value type 0.
    const FormatName fallbacks[] = {
        {&DTLocalTranslation, "ColorRGB"}, {&DTVector3D, "ColorRGB"},
        {&DTLayerElementHole, "Action"},   {&DTReal, "double"},
        {&DTNone, "event"},                {&DTLayerElementUndefined, "event"},
        {&DTDouble44, "matrix4x4"},        {&DTTransformMatrix, "matrix4x4"},
        {&custom, "KString"},
    };
    for (const FormatName& row : fallbacks)
        EXPECT_STREQ(ZelDataTypeToFormatPropertyType(*row.mType), row.mName) << row.mType->GetName();
    // The first two are registry names, not format words; the others are near misses, including
    // one with a trailing space.
    for (const char* name : {"Lcl Translation", "Number", "", "Vector3", "Vector3D ", "KStrin"})
        EXPECT_EQ(FormatPropertyTypeToZelDataType(name), DTNone) << name;
    EXPECT_EQ(FormatPropertyTypeToZelDataType(nullptr), DTNone);
}

TEST_F(DataTypes, CopiesShareOnePageAndOnlyDestroyFreesIt)
{
    const KZelDataType copy = DTIntensity;
    EXPECT_EQ(copy, DTIntensity);
    EXPECT_TRUE(copy.Is(DTIntensity));
    // DTBool is valid by now, yet the copy taken at load still holds the empty value it was made
    // from.
    EXPECT_FALSE(sBoolCopiedAtLoad.Valid());

    // Equality follows the page and not the contents: the same name and value type made twice give
    // two different types.
    KZelDataType first = KZelDataType::Create("Twin", eZelTypeDouble);
    KZelDataType second = KZelDataType::Create("Twin", eZelTypeDouble);
    EXPECT_NE(first, second);
    // A base type passes on its value type only; the result is a type of its own, and Is does not
    // see it as DTDouble.
    KZelDataType derived = KZelDataType::Create("Derived", DTDouble);
    EXPECT_EQ(derived.GetType(), eZelTypeDouble);
    EXPECT_FALSE(derived.Is(DTDouble));
    EXPECT_EQ(mManager->GetZelDataTypeFromName("Twin"), DTNone) << "made, not registered";

    // The loop goes through pointers so that Destroy acts on the variables themselves, which must
    // then read as invalid with an empty name.
    for (KZelDataType* type : {&first, &second, &derived}) {
        type->Destroy();
        EXPECT_FALSE(type->Valid());
        EXPECT_STREQ(type->GetName(), "");
    }
    first.Destroy(); // already invalid: nothing happens
    // Creation fails with an invalid type when the name is null or the base type is invalid.
    EXPECT_FALSE(KZelDataType::Create(nullptr, eZelTypeInt).Valid());
    EXPECT_FALSE(KZelDataType::Create("NoBase", DTNone).Valid());
}

TEST_F(DataTypes, RegisteringKeepsTheFirstTypeOfAName)
{
    // The name differs from the built-in "Bool" only in case. It is still accepted and takes index
    // 114, so the count becomes 115, but the lookup by name keeps finding the earlier DTBool. The
    // new type can be reached only by its index or by the returned value.
    const KZelDataType again = mManager->CreateZelDataType("bool", eZelTypeInt);
    ASSERT_TRUE(again.Valid());
    EXPECT_EQ(KZelSdkManager::GetZelDataTypeCount(), 115);
    EXPECT_EQ(mManager->GetZelDataType(114), again);
    EXPECT_EQ(mManager->GetZelDataTypeFromName("Bool"), DTBool);

    const KZelDataType mine = mManager->CreateZelDataType("My Type", eZelTypeDouble3);
    EXPECT_EQ(mManager->GetZelDataTypeFromName("MY TYPE"), mine);
    EXPECT_EQ(mine.GetType(), eZelTypeDouble3);

    // A null or empty name is refused and leaves the registry alone, so the final count is 114
    // plus the two types registered above, 116.
    EXPECT_FALSE(mManager->CreateZelDataType(nullptr, eZelTypeInt).Valid());
    EXPECT_FALSE(mManager->CreateZelDataType("", eZelTypeInt).Valid());
    EXPECT_EQ(KZelSdkManager::GetZelDataTypeCount(), 116);
}
