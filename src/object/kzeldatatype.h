#ifndef ZEL_OBJECT_KZELDATATYPE_H
#define ZEL_OBJECT_KZELDATATYPE_H

#include "object/kzelpropertyhandle.h"
#include "object/zeltypes.h"

namespace zelsdk_2012_0 {

class KZelSdkManager;

/// What a property holds: a name ("Lcl Translation", "Intensity") and the EZelType that
/// stores its value. A data type is a plain value over the root of a property page of its
/// own (its type page); copies share the page and compare equal. The default data type is
/// invalid: no page, the name "" and EZelType 0. Only Destroy frees the page, after which
/// every other copy names freed memory.
class KZelDataType
{
public:
    constexpr KZelDataType() = default;
    KZelDataType(const KZelPropertyHandle& typeInfoHandle) : mTypeInfoHandle(typeInfoHandle) {}

    /// A new type page whose root has the name and type, registered nowhere. Invalid for a
    /// null name or when memory runs out.
    static KZelDataType Create(const char* name, EZelType type);
    /// As above, the root typed by the base's type page: it reports the base's EZelType but
    /// is not the base.
    static KZelDataType Create(const char* name, const KZelDataType& base);
    /// Frees the type page and makes this data type invalid; nothing for an invalid one.
    void Destroy();

    EZelType GetType() const { return mTypeInfoHandle.GetType(); }
    const char* GetName() const { return mTypeInfoHandle.GetName(); }
    const KZelPropertyHandle& GetTypeInfoHandle() const { return mTypeInfoHandle; }
    bool Valid() const { return mTypeInfoHandle.Valid(); }

    bool operator==(const KZelDataType& other) const { return mTypeInfoHandle == other.mTypeInfoHandle; }
    bool operator!=(const KZelDataType& other) const { return mTypeInfoHandle != other.mTypeInfoHandle; }
    /// The same data type; base types are not followed.
    bool Is(const KZelDataType& other) const { return *this == other; }

private:
    KZelPropertyHandle mTypeInfoHandle;
};

// The built-in data types. DTNone is never registered and always usable; the others are
// valid from the first manager's creation until the last manager's destruction, invalid
// outside it. A copy does not follow later changes of the global it was taken from.
extern const KZelDataType DTNone;
extern KZelDataType DTByte;
extern KZelDataType DTUByte;
extern KZelDataType DTShort;
extern KZelDataType DTUShort;
extern KZelDataType DTUInteger;
extern KZelDataType DTLongLong;
extern KZelDataType DTULongLong;
extern KZelDataType DTHalfFloat;
extern KZelDataType DTBool;
extern KZelDataType DTInteger;
extern KZelDataType DTFloat;
extern KZelDataType DTDouble;
extern KZelDataType DTDouble2;
extern KZelDataType DTDouble3;
extern KZelDataType DTDouble4;
extern KZelDataType DTDouble44;
extern KZelDataType DTEnum;
extern KZelDataType DTStringList;
extern KZelDataType DTTime;
extern KZelDataType DTTimeCode;
extern KZelDataType DTReference;
extern KZelDataType DTString;
extern KZelDataType DTCharPtr;
extern KZelDataType DTAction;
extern KZelDataType DTEvent;
extern KZelDataType DTCompound;
extern KZelDataType DTBlob;
extern KZelDataType DTDistance;
extern KZelDataType DTDateTime;
extern KZelDataType DTColor3;
extern KZelDataType DTColor4;
extern KZelDataType DTReferenceObject;
extern KZelDataType DTReferenceProperty;
extern KZelDataType DTReal;
extern KZelDataType DTVector3D;
extern KZelDataType DTVector4D;
extern KZelDataType DTTranslation;
extern KZelDataType DTRotation;
extern KZelDataType DTScaling;
extern KZelDataType DTQuaternion;
extern KZelDataType DTLocalTranslation;
extern KZelDataType DTLocalRotation;
extern KZelDataType DTLocalScaling;
extern KZelDataType DTLocalQuaternion;
extern KZelDataType DTTransformMatrix;
extern KZelDataType DTTranslationMatrix;
extern KZelDataType DTRotationMatrix;
extern KZelDataType DTScalingMatrix;
extern KZelDataType DTMaterialEmissive;
extern KZelDataType DTMaterialEmissiveFactor;
extern KZelDataType DTMaterialAmbient;
extern KZelDataType DTMaterialAmbientFactor;
extern KZelDataType DTMaterialDiffuse;
extern KZelDataType DTMaterialDiffuseFactor;
extern KZelDataType DTMaterialNormalMap;
extern KZelDataType DTMaterialBump;
extern KZelDataType DTMaterialTransparentColor;
extern KZelDataType DTMaterialTransparencyFactor;
extern KZelDataType DTMaterialSpecular;
extern KZelDataType DTMaterialSpecularFactor;
extern KZelDataType DTMaterialShininess;
extern KZelDataType DTMaterialReflection;
extern KZelDataType DTMaterialReflectionFactor;
extern KZelDataType DTMaterialDisplacement;
extern KZelDataType DTMaterialVectorDisplacement;
extern KZelDataType DTMaterialCommonFactor;
extern KZelDataType DTMaterialCommonTexture;
extern KZelDataType DTUrl;
extern KZelDataType DTXRefUrl;
extern KZelDataType DTLayerElementUndefined;
extern KZelDataType DTLayerElementNormal;
extern KZelDataType DTLayerElementBinormal;
extern KZelDataType DTLayerElementTangent;
extern KZelDataType DTLayerElementMaterial;
extern KZelDataType DTLayerElementTexture;
extern KZelDataType DTLayerElementPolygonGroup;
extern KZelDataType DTLayerElementUV;
extern KZelDataType DTLayerElementVertexColor;
extern KZelDataType DTLayerElementSmoothing;
extern KZelDataType DTLayerElementCrease;
extern KZelDataType DTLayerElementHole;
extern KZelDataType DTLayerElementUserData;
extern KZelDataType DTLayerElementVisibility;
extern KZelDataType DTIntensity;
extern KZelDataType DTConeAngle;
extern KZelDataType DTFog;
extern KZelDataType DTShape;
extern KZelDataType DTFieldOfView;
extern KZelDataType DTFieldOfViewX;
extern KZelDataType DTFieldOfViewY;
extern KZelDataType DTOpticalCenterX;
extern KZelDataType DTOpticalCenterY;
extern KZelDataType DTRoll;
extern KZelDataType DTCameraIndex;
extern KZelDataType DTTimeWarp;
extern KZelDataType DTVisibility;
extern KZelDataType DTVisibilityInheritance;
extern KZelDataType DTTranslationUV;
extern KZelDataType DTScalingUV;
extern KZelDataType DTTextureRotation;
extern KZelDataType DTHSB;
extern KZelDataType DTOrientation;
extern KZelDataType DTLookAt;
extern KZelDataType DTOcclusion;
extern KZelDataType DTWeight;
extern KZelDataType DTIKReachTranslation;
extern KZelDataType DTIKReachRotation;
extern KZelDataType DTPresets;
extern KZelDataType DTStatistics;
extern KZelDataType DTUnits;
extern KZelDataType DTWarning;
extern KZelDataType DTWeb;
extern KZelDataType DTTextLine;
extern KZelDataType DTAlias;

/// Registers the built-in data types with the manager's registry, in their fixed order, and
/// makes the globals name them. False when one could not be registered.
bool KZelTypesInit(KZelSdkManager& manager);
/// Destroys every registered data type, built-in or not, and makes the globals invalid.
void KZelTypesRelease(KZelSdkManager& manager);

/// The basic data type of a value type (DTDouble for eZelTypeDouble); DTNone for a type
/// outside the 24.
const KZelDataType& GetZelDataType(EZelType type);

/// The type word the native files store for a property that is not animatable: the entry
/// of the data type itself, else of the first listed data type with its EZelType, else
/// "unknown".
const char* ZelDataTypeToFormatPropertyType(const KZelDataType& type);
/// The data type of a stored type word, compared without regard to case; DTNone for any
/// other text, null included.
const KZelDataType& FormatPropertyTypeToZelDataType(const char* name);

} // namespace zelsdk_2012_0

#endif
